/*
 * Keeps an effect's live type and parameters in step with its program table after a parameter
 * write. The caller stores the new value first, then calls sim_effects_written, which copies table
 * words to the live effect when its program number changed, or copies a live edit back into the
 * table while a user program is loaded. Each value it changes is stored at once and listed in
 * `changed`.
 */
#include "sim_effects.h"

#include "protocol/param_table.h"
#include "sim_engine.h"

namespace {

constexpr int EFFECTS = PARAM_EFFECT_STRIPS;
constexpr int TYPES_PER_EFFECT = 16;
constexpr int WORD_TYPE = 0;
constexpr int WORD_PARAM1 = 1;
constexpr int WORD_PARAM2 = 2;

// The effect a program-number id belongs to, or -1.
int effect_of_program_id(uint16_t id) {
    const int e = id - PARAM_EFFECT_PROGRAM_FIRST;
    return e >= 0 && e < EFFECTS ? e : -1;
}

void put(sim_state& s, uint16_t id, uint16_t value,
         std::vector<std::pair<uint16_t, uint16_t>>& changed) {
    s.params[id] = value;
    changed.emplace_back(id, value);
}

}  // namespace

uint16_t sim_program_word(int effect, int program) {
    // Programs count from 1, so program 3 starts 5 * 2 = 10 words into its effect's table.
    const int first = effect == 0 ? PARAM_PROGRAM_TABLE_1 : PARAM_PROGRAM_TABLE_2;
    return static_cast<uint16_t>(first + SIM_PROGRAM_WORDS * (program - 1));
}

void sim_effects_written(sim_state& s, uint16_t id, uint16_t old_value,
                         std::vector<std::pair<uint16_t, uint16_t>>& changed) {
    if (const int e = effect_of_program_id(id); e >= 0) {
        const int p = s.params[id];
        if (p == old_value) return;                    // a resend of the loaded program
        if (p < 1 || p > SIM_EFFECT_PROGRAMS) return;  // no such program: only stored
        const uint16_t w = sim_program_word(e, p);
        const int local = s.params[w + WORD_TYPE];
        if (local < 1 || local > TYPES_PER_EFFECT) return;
        // The table holds the type within the effect, the live parameter adds an offset: local
        // type 4 of effect 1 becomes 16 * 1 + 4 = 20.
        put(s, param_id(BLOCK_EFFECT, e, FX_TYPE),
            static_cast<uint16_t>(TYPES_PER_EFFECT * e + local), changed);
        put(s, param_id(BLOCK_EFFECT, e, FX_PARAM1), s.params[w + WORD_PARAM1], changed);
        put(s, param_id(BLOCK_EFFECT, e, FX_PARAM2), s.params[w + WORD_PARAM2], changed);
        return;
    }
    // Edits of a loaded user program's type and parameters are kept in that program.
    if (param_block(id) != BLOCK_EFFECT) return;
    const int e = param_index(id), sub = param_sub(id);
    if (e < 0 || e >= EFFECTS) return;
    const int p = s.params[PARAM_EFFECT_PROGRAM_FIRST + e];
    // With a built-in program loaded, an edit changes the live value only.
    if (p < SIM_USER_PROGRAM_FIRST || p > SIM_EFFECT_PROGRAMS) return;
    const uint16_t w = sim_program_word(e, p);
    const uint16_t v = s.params[id];
    if (sub == FX_TYPE) {
        // Takes the load's offset off again: 20 on effect 1 gives 4.
        const int local = v - TYPES_PER_EFFECT * e;
        if (local >= 1 && local <= TYPES_PER_EFFECT)
            put(s, w + WORD_TYPE, static_cast<uint16_t>(local), changed);
    } else if (sub == FX_PARAM1) {
        put(s, w + WORD_PARAM1, v, changed);
    } else if (sub == FX_PARAM2) {
        put(s, w + WORD_PARAM2, v, changed);
    }
}
