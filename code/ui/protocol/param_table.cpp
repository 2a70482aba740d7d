/*
 * Holds the parameter values and turns one user write into stores on every strip that must follow
 * it. Compile-time tables map an id to block, index, sub and kind; param_id does the reverse.
 * param_set passes the lock check, then write_rules, which sends each change through param_store:
 * value, watchers, write observer, pending mark. param_put changes the value and tells the
 * watchers but sets no mark, so reported values are not queued for sending back. Link groups are a
 * cache built from group numbers in the table, and follow a change only after link_groups_rebuild.
 */
#include "protocol/param_table.h"

#include <algorithm>
#include <array>

#include "core/app_state.h"
#include "core/hook_slot.h"
#include "model/strip_model.h"
#include "platform/wake.h"

namespace {

// ---- Static description, generated from the per-strip sub-parameter kinds ----------

constexpr int8_t UNASSIGNED = -1;

// Kind of each channel sub-parameter 0..57; bands 38..53, four words each.
constexpr std::array<int8_t, PARAM_CHANNEL_SUBS> CHANNEL_KINDS = [] {
    std::array<int8_t, PARAM_CHANNEL_SUBS> k{};
    const int8_t head[38] = {
        KIND_PLAIN,    KIND_PLAIN,    KIND_SWITCH,  KIND_GATE_THRESHOLD, KIND_GAIN,
        KIND_POLARITY, KIND_PLAIN,    KIND_PAN,     KIND_FADER,          KIND_SEND,
        KIND_SEND,     KIND_SEND,     KIND_SEND,    KIND_SEND,           KIND_SEND,
        KIND_SEND,     KIND_SEND,     KIND_SEND,    KIND_SEND,           KIND_SEND,
        KIND_SEND,     KIND_SEND,     KIND_SEND,    KIND_PLAIN,          KIND_PLAIN,
        KIND_SWITCH,   KIND_RATIO,    KIND_ATTACK,  KIND_RELEASE,        KIND_THRESHOLD,
        UNASSIGNED,    KIND_MAKEUP,   KIND_SWITCH,  KIND_SWITCH,         KIND_HP_SHAPE,
        KIND_HP_FREQ,  KIND_LP_SHAPE, KIND_LP_FREQ,
    };
    for (int s = 0; s < 38; ++s)
        k[s] = head[s];
    for (int b = 0; b < 4; ++b) {
        k[38 + 4 * b] = KIND_PLAIN;
        k[39 + 4 * b] = KIND_BAND_FREQ;
        k[40 + 4 * b] = KIND_BAND_GAIN;
        k[41 + 4 * b] = KIND_BAND_Q;
    }
    // These words belong to the strip's stride of 58 ids but carry no meaning, so META gives them
    // an empty record.
    for (int s = 54; s <= 57; ++s)
        k[s] = UNASSIGNED;
    return k;
}();

// Fills all 48 words without a gap: 20 single words, then seven bands of four, the last one at
// 44..47.
constexpr std::array<int8_t, PARAM_AUX_SUBS> AUX_KINDS = [] {
    std::array<int8_t, PARAM_AUX_SUBS> k{};
    const int8_t head[20] = {
        KIND_FADER,     KIND_POLARITY, KIND_PLAIN,   KIND_SHIFT,    KIND_PLAIN,
        KIND_DELAY,     KIND_SWITCH,   KIND_RATIO,   KIND_ATTACK,   KIND_RELEASE,
        KIND_THRESHOLD, KIND_MAKEUP,   KIND_SEND,    KIND_SEND,     KIND_SWITCH,
        KIND_SWITCH,    KIND_HP_SHAPE, KIND_HP_FREQ, KIND_LP_SHAPE, KIND_LP_FREQ,
    };
    for (int s = 0; s < 20; ++s)
        k[s] = head[s];
    for (int b = 0; b < 7; ++b) {
        k[20 + 4 * b] = KIND_PLAIN;
        k[21 + 4 * b] = KIND_BAND_FREQ;
        k[22 + 4 * b] = KIND_BAND_GAIN;
        k[23 + 4 * b] = KIND_BAND_Q;
    }
    return k;
}();

// The four bands end at 35. Words 36..39 and 43..44 are unassigned but still count towards the
// stride of 45, which places the second effect at 2133.
constexpr std::array<int8_t, PARAM_EFFECT_SUBS> EFFECT_KINDS = [] {
    std::array<int8_t, PARAM_EFFECT_SUBS> k{};
    k[0] = KIND_FADER;
    k[1] = KIND_PLAIN;
    for (int s = 2; s <= 13; ++s)
        k[s] = KIND_SEND;
    k[14] = KIND_SWITCH;
    k[15] = KIND_SWITCH;
    k[16] = KIND_HP_SHAPE;
    k[17] = KIND_HP_FREQ;
    k[18] = KIND_LP_SHAPE;
    k[19] = KIND_LP_FREQ;
    for (int b = 0; b < 4; ++b) {
        k[20 + 4 * b] = KIND_PLAIN;
        k[21 + 4 * b] = KIND_BAND_FREQ;
        k[22 + 4 * b] = KIND_BAND_GAIN;
        k[23 + 4 * b] = KIND_BAND_Q;
    }
    for (int s = 36; s <= 39; ++s)
        k[s] = UNASSIGNED;
    k[40] = KIND_EFFECT_TYPE;
    k[41] = KIND_EFFECT_PARAM1;
    k[42] = KIND_EFFECT_PARAM2;
    k[43] = UNASSIGNED;
    k[44] = UNASSIGNED;
    return k;
}();

constexpr std::array<int8_t, PARAM_DCA_SUBS> DCA_KINDS = {
    KIND_SWITCH, KIND_FADER, KIND_SWITCH, KIND_SWITCH, KIND_PLAIN,
    KIND_PLAIN,  KIND_PLAIN, KIND_PLAIN,  KIND_PLAIN,
};

// Kinds of ids outside the strip blocks. META calls it for each id first, and the block layouts
// then overwrite their own ranges.
constexpr uint8_t global_kind(int id) {
    if (id == PARAM_HEADPHONE) return KIND_SEND;
    if (id == 2055) return KIND_SWITCH;
    if (id >= 2056 && id <= 2087) return KIND_SETTING;
    if (id == 2265 || id == 2266) return KIND_PROGRAM;
    return KIND_PLAIN;
}

struct block_layout {
    int block;
    int first;
    int subs;
    int strips;
    const int8_t* kinds;
};

// The ranges must not overlap, since META fills them one after another: channels 64..1571, aux
// outputs 1572..2051, effects 2088..2177, DCAs 2247..2264.
constexpr block_layout LAYOUTS[] = {
    {BLOCK_CHANNEL, PARAM_CHANNEL_FIRST, PARAM_CHANNEL_SUBS, PARAM_CHANNEL_STRIPS,
     CHANNEL_KINDS.data()},
    {BLOCK_EFFECT, PARAM_EFFECT_FIRST, PARAM_EFFECT_SUBS, PARAM_EFFECT_STRIPS, EFFECT_KINDS.data()},
    {BLOCK_AUX, PARAM_AUX_FIRST, PARAM_AUX_SUBS, PARAM_AUX_STRIPS, AUX_KINDS.data()},
    {BLOCK_DCA, PARAM_DCA_FIRST, PARAM_DCA_SUBS, PARAM_DCA_STRIPS, DCA_KINDS.data()},
};

constexpr const block_layout* layout_of(int block) {
    for (const block_layout& l : LAYOUTS)
        if (l.block == block) return &l;
    return nullptr;
}

// Built at compile time, so a lookup is a plain array read. Packing block and index into one byte
// limits blocks to 0..7 and indexes to 0..31: aux output 9 becomes (3 << 5) | 9 = 105.
constexpr std::array<param_meta_entry, PARAM_COUNT> META = [] {
    std::array<param_meta_entry, PARAM_COUNT> m{};
    for (int id = 0; id < PARAM_COUNT; ++id)
        m[id] = {0, 0, global_kind(id), 0};
    for (const block_layout& l : LAYOUTS) {
        for (int index = 0; index < l.strips; ++index) {
            for (int sub = 0; sub < l.subs; ++sub) {
                const int id = l.first + l.subs * index + sub;
                const int8_t kind = l.kinds[sub];
                if (kind == UNASSIGNED) {
                    // An empty record reads as BLOCK_NONE and KIND_PLAIN, so a write to such an id
                    // is stored but finds no partner, group or link. param_id still returns the
                    // id, because it checks ranges only.
                    m[id] = {0, 0, 0, 0};
                } else {
                    m[id] = {static_cast<uint8_t>((l.block << 5) | index),
                             static_cast<uint8_t>(sub), static_cast<uint8_t>(kind), 0};
                }
            }
        }
    }
    return m;
}();

constexpr param_meta_entry META_NONE{0, 0, 0, 0};

// ---- Mutable state --------------------------------------------------------------------

struct group_list {
    uint8_t count = 0;
    std::array<uint8_t, LINK_GROUP_SLOTS> members{};
};

// One group needs at least two slots, so 38 slots can form at most 19 groups and the array of half
// the slot count cannot overflow.
struct link_group_table {
    std::array<uint8_t, LINK_GROUP_SLOTS> group_of{};       // 1 + index into groups, 0 none
    std::array<group_list, LINK_GROUP_SLOTS / 2> groups{};  // every slot of each group
    int count = 0;
};

// The write and read marks are independent, so one id can wait for both. The groups are derived
// from the values and hold what the last rebuild found.
struct table_state {
    std::array<uint16_t, PARAM_COUNT> values{};
    pending_marks<PARAM_COUNT> writes;
    pending_marks<PARAM_COUNT> reads;
    bool read_complete = false;
    link_group_table groups;
};

table_state state;
hook_slot<param_hooks> hooks;
std::array<param_watch*, PARAM_WATCHERS_MAX> watchers{};
param_write_observer* write_observer = nullptr;
int write_origin = -1;  // the id of the surface write under way, else -1

void value_put(int id, uint16_t value) {
    uint16_t& slot = state.values[static_cast<size_t>(id)];
    // An unchanged value ends here, so watchers hear only real changes. The value is stored before
    // they are called, so a watcher that reads the table sees the new one.
    if (slot == value) return;
    slot = value;
    for (param_watch* w : watchers)
        if (w) w->param_changed(static_cast<uint16_t>(id), value);
}

bool id_valid(int id) {
    return id >= 0 && id < PARAM_COUNT;
}

void clear_groups() {
    state.groups = link_group_table{};
}

// Block and index of a link-group slot.
bool group_slot_strip(int slot, int& block, int& index) {
    // The limits 26 and 36 must match link_group_slot, which maps the other way: slot 30 is aux
    // output 4, and slot 37 is effect 1.
    if (slot < 0 || slot >= LINK_GROUP_SLOTS) return false;
    if (slot < 26) {
        block = BLOCK_CHANNEL;
        index = slot;
    } else if (slot < 36) {
        block = BLOCK_AUX;
        index = slot - 26;
    } else {
        block = BLOCK_EFFECT;
        index = slot - 36;
    }
    return true;
}

// For followers of a write. It goes no further than this one id: the follower's own partners,
// groups and links are not looked up, which keeps linked strips from triggering each other without
// end.
void store_notify(int id, uint16_t v) {
    param_store(id, v);
    param_notify(id);
}

void write_rules(int id, uint16_t v, bool quiet);

// Entry of every param_set. While locked nothing is stored, and the id is announced even for a
// quiet write, because the widget has to fall back to the stored value.
void write(int id, uint16_t v, bool quiet) {
    if (!id_valid(id)) return;
    if (surface_locked()) {
        // The widget that asked already moved: it shows the stored value again.
        param_notify(id);
        return;
    }
    // A write made from inside an observer's or a page's reaction joins the outer one.
    const bool outer = write_origin < 0;
    // The observer gets this id as the origin of each store until the outer write ends. If a page
    // reacts to fader 72 by setting another id, that store is reported with origin 72 too, so both
    // belong to one user action.
    if (outer) write_origin = id;
    write_rules(id, v, quiet);
    if (outer) write_origin = -1;
}

// Applies the followers in a fixed order: the id, its coupled partner, the solo clean-up, the id's
// announcement, group members, aux outputs following the main fader, and last the user's stereo
// link. Coupled partners are stored without an announcement, while group members and linked strips
// are announced.
void write_rules(int id, uint16_t v, bool quiet) {
    param_store(id, v);
    const int block = param_block(id);
    const int index = param_index(id);
    const int sub = param_sub(id);
    // DCA words have no partners or groups, so storing and announcing is all they need.
    if (block == BLOCK_DCA) {
        if (!quiet) param_notify(id);
        return;
    }

    if (auto partner = coupled_id(id)) param_store(*partner, v);

    // A configured pair keeps its solo on the left strip's left and the right strip's right.
    const bool pair_solo =
        (block == BLOCK_CHANNEL && sub == CH_SOLO_L) || (block == BLOCK_AUX && sub == AUX_SOLO_L);
    if (pair_solo && strip_is_stereo(block, index)) {
        const uint16_t own =
            param_id(block, index, block == BLOCK_CHANNEL ? int{CH_SOLO_R} : int{AUX_SOLO_R});
        // Clears the two crossed solo words. With channels 2 and 3 as a pair, writing 1 to id 199
        // (solo L of 2) also stores 1 in 258 (solo R of 3); this step then stores 0 in 200 and
        // 257.
        param_store(own, 0);
        if (auto partner = coupled_id(own)) param_store(*partner, 0);
    }

    if (!quiet) param_notify(id);

    if (block >= BLOCK_CHANNEL && block <= BLOCK_AUX) {
        // The list leaves out the written strip itself. Members get the same raw word, flags
        // included, not a relative change.
        const link_members others = link_group_members(link_group_slot(block, index));
        for (int i = 0; i < others.count; ++i) {
            int member_block = 0;
            int member_index = 0;
            group_slot_strip(others.members[i], member_block, member_index);
            // Sub-parameter numbers mean different things in other blocks.
            if (member_block != block) continue;
            store_notify(param_id(member_block, member_index, sub), v);
        }
    }

    if (id == PARAM_MAIN_LEFT_FADER) {
        // Only a write made to the main left fader itself gets here, not one that reaches it as a
        // follower. Bit k selects aux output k: a mask of 5 copies the word to ids 1572 and 1668.
        const uint16_t mask = aux_follow_mask();
        for (int k = 0; k <= 5; ++k) {
            if (mask & (1u << k)) store_notify(param_id(BLOCK_AUX, k, AUX_FADER), v);
        }
    }

    // Pan is left out so that linked channels keep their own positions in the stereo image.
    if (block == BLOCK_CHANNEL && param_kind(id) != KIND_PAN &&
        stereo_link_get(BLOCK_CHANNEL, index)) {
        // Flipping the lowest bit finds the other strip from either side: 4 gives 5 and 5 gives 4.
        const int partner = index ^ 1;
        store_notify(param_id(BLOCK_CHANNEL, partner, sub), v);
        if (sub == CH_SOLO_L) param_store(param_id(BLOCK_CHANNEL, partner, CH_SOLO_R), v);
    }
}

}  // namespace

// ---- Static description ---------------------------------------------------------------

const param_meta_entry& param_meta(int id) {
    return id_valid(id) ? META[id] : META_NONE;
}
int param_block(int id) {
    return param_meta(id).block_index >> 5;
}
int param_index(int id) {
    return param_meta(id).block_index & 0x1F;
}
int param_sub(int id) {
    return param_meta(id).sub;
}
int param_kind(int id) {
    return param_meta(id).kind;
}

// PARAM_ID_NONE is itself a valid table id, so param_get and param_store accept it. A caller that
// may pass a bad index has to compare the result with it first.
uint16_t param_id(int block, int index, int sub) {
    const block_layout* l = layout_of(block);
    if (l == nullptr || index < 0 || index >= l->strips || sub < 0 || sub >= l->subs)
        return PARAM_ID_NONE;
    return static_cast<uint16_t>(l->first + l->subs * index + sub);
}

bool param_is_volatile(int id) {
    return id >= PARAM_VOLATILE_FIRST && id <= PARAM_VOLATILE_LAST;
}

// ---- Kind descriptors -------------------------------------------------------------------

const kind_info kind_infos[KIND_COUNT] = {
    /* KIND_PLAIN */ {1, 1, 0, 65535, 0, nullptr, 0, 0, 0},
    /* KIND_SWITCH */ {1, 1, 0, 1, 0, nullptr, 100, 0, 0},
    /* KIND_PAN */ {1, 1, -100, 100, 0, nullptr, 0, 0, 0},
    /* KIND_GAIN */ {1, 1, 0, 45, 0, nullptr, 5, 0, 0},
    /* KIND_GATE_THRESHOLD */ {1, 1, -120, 0, 0, "dB", 5, 0, 0},
    /* 5 */ {},
    /* 6 */ {},
    /* 7 */ {},
    /* 8 */ {},
    /* KIND_THRESHOLD */ {10, 5, -800, 100, 1, "dB", 5, 0, 0},
    /* KIND_ATTACK */ {10, 1, 30, 10000, 1, "mS", 1, 0, 0},
    /* KIND_RATIO */ {10, 1, 10, 200, 1, nullptr, 5, 0, 0},
    /* KIND_RELEASE */ {10, 10, 100, 50000, 0, "mS", 1, 0, 0},
    /* KIND_MAKEUP */ {10, 1, 0, 200, 1, "dB", 0, 0, 0},
    /* KIND_FADER */ {10, 1, -1200, 100, 1, "dB", 1, 0, 0},
    /* KIND_SEND */ {10, 1, -1200, 0, 1, "dB", 1, 0, 0},
    /* KIND_HP_SHAPE */ {1, 1, 0, 65535, 0, nullptr, 100, 0, 0},
    /* KIND_LP_SHAPE */ {1, 1, 0, 65535, 0, nullptr, 100, 0, 0},
    /* KIND_HP_FREQ */ {10, 1, 196, 200000, 0, "Hz", 0, 0, 0},
    /* KIND_LP_FREQ */ {10, 1, 197, 206000, 0, "Hz", 0, 0, 0},
    /* KIND_BAND_FREQ */ {10, 1, 197, 200000, 0, "Hz", 0, 0, 0},
    /* KIND_BAND_GAIN */ {10, 1, -120, 120, 1, "dB", 0, 0, 0},
    /* KIND_BAND_Q */ {100, 1, 60, 2808, 2, nullptr, 0, 0, 0},
    /* KIND_EFFECT_TYPE */ {1, 1, 1, 32, 0, nullptr, 0, 0, 0},
    /* KIND_EFFECT_PARAM1 */ {1, 1, 0, 65535, 0, nullptr, 0, 0, 0},
    /* KIND_EFFECT_PARAM2 */ {1, 1, 0, 65535, 0, nullptr, 0, 0, 0},
    /* KIND_PROGRAM */ {1, 1, 1, 32, 0, nullptr, 0, 0, 0},
    /* 27 */ {},
    /* 28 */ {},
    /* 29 */ {},
    /* 30 */ {},
    /* 31 */ {},
    /* KIND_DELAY */ {10, 1, 0, 400, 1, "mS", 1, 0, 0},
    /* KIND_POLARITY */ {1, 1, 0, 1, 0, nullptr, 50, 0, 0},
    /* KIND_SHIFT */ {1, 1, 0, 3, 0, nullptr, 20, 0, 0},
    /* 35 */ {},
    /* 36 */ {},
    /* KIND_SETTING */ {1, 1, 0, 100, 0, nullptr, 5, 0, 0},
};

// Replacing empty descriptors with the plain one means a caller never receives a scale or step of
// 0.
const kind_info& kind_info_of(int kind) {
    if (kind < 0 || kind >= KIND_COUNT) return kind_infos[0];
    const kind_info& k = kind_infos[kind];
    const bool all_zero = k.scale == 0 && k.step == 0 && k.min == 0 && k.max == 0 &&
                          k.decimals == 0 && k.unit == nullptr && k.coarse_step == 0 &&
                          k.reserved1 == 0 && k.reserved2 == 0;
    return all_zero ? kind_infos[0] : k;
}

const kind_info& param_kind_info(int id) {
    return kind_info_of(param_kind(id));
}

int param_coarse_step(int id) {
    const int step = param_kind_info(id).coarse_step;
    return step == 0 ? 5 : step;
}

// ---- Hooks ------------------------------------------------------------------------------

void param_hooks_set(param_hooks* h) {
    hooks.set(h);
}
param_hooks& param_hooks_get() {
    return hooks.get();
}

// Asks the hooks only when the mixer's own lock word is 0.
bool surface_locked() {
    return state.values[PARAM_LOCK_STATE] != 0 || hooks.get().unlock_screen_up();
}

// ---- Store operations -------------------------------------------------------------------

uint16_t param_get(int id) {
    return id_valid(id) ? state.values[id] : 0;
}

std::span<const uint16_t, PARAM_COUNT> param_values() {
    return std::span<const uint16_t, PARAM_COUNT>(state.values);
}

// Adding a watcher twice succeeds without taking a second place, so it is not called twice per
// change. Null is refused with false.
bool param_watch_add(param_watch* watch) {
    if (!watch || std::find(watchers.begin(), watchers.end(), watch) != watchers.end())
        return watch != nullptr;
    auto free = std::find(watchers.begin(), watchers.end(), nullptr);
    if (free == watchers.end()) return false;
    *free = watch;
    return true;
}

// Blanks the place instead of moving the others up, so a watcher may remove itself during a
// callback and the rest keep their turn. The next param_watch_add reuses the gap.
void param_watch_remove(param_watch* watch) {
    std::replace(watchers.begin(), watchers.end(), watch, static_cast<param_watch*>(nullptr));
}

void param_watch_set(param_watch* watch) {
    watchers.fill(nullptr);
    watchers[0] = watch;
}

void param_write_observer_set(param_write_observer* observer) {
    write_observer = observer;
}

// Watchers are still told of a changed value; the write observer is not, and no pending mark is
// set or cleared.
void param_put(int id, uint16_t value) {
    if (id_valid(id)) value_put(id, value);
}

// Does not check the lock; that happens only on the param_set path, so direct callers decide for
// themselves. The id is marked even when the value is unchanged, which sends the same word again.
void param_store(int id, uint16_t value) {
    if (!id_valid(id)) return;
    const uint16_t before = state.values[static_cast<size_t>(id)];
    value_put(id, value);
    // Called after the value is in the table but before the id is marked. Outside a param_set,
    // write_origin is -1.
    if (write_observer && before != value)
        write_observer->surface_write(static_cast<uint16_t>(id), before, value, write_origin);
    // Both reads must come before mark(), which would make the id look as if it had been waiting
    // already. An id still marked with a fresh retry state needs no second wake.
    const uint8_t was = state.writes.state[static_cast<size_t>(id)];
    const bool waiting = state.writes.test(static_cast<size_t>(id)) && was == retry_fresh(was);
    state.writes.mark(static_cast<size_t>(id));
    // The next pass sends it (write_fresh_step) instead of waiting for the tick.
    if (!waiting) wake_ui();
    const int block = param_block(id);
    if (app.local_data_center && block >= BLOCK_CHANNEL && block <= BLOCK_DCA)
        hooks.get().panel_refresh_soon();
}

void param_set(int id, uint16_t value) {
    write(id, value, false);
}
void param_set_quiet(int id, uint16_t value) {
    write(id, value, true);
}

// Announces what the table holds, not what a caller asked for, which is how a refused write puts
// the widget back.
void param_notify(int id) {
    if (!id_valid(id)) return;
    const uint16_t v = state.values[id];
    hooks.get().page_param_changed(static_cast<uint16_t>(id), v, false);
}

void param_request(int id) {
    if (!id_valid(id)) return;
    const size_t i = static_cast<size_t>(id);
    if (param_is_volatile(id) && (surface_locked() || hooks.get().mode_recall_pending())) {
        state.reads.refresh(i);
        return;
    }
    state.reads.mark(i);
}

void param_request_count(int first, int count) {
    if (count <= 0) return;
    // Summed wide: a large count must not wrap the last id around.
    const long long last = static_cast<long long>(first) + count - 1;
    // Only the upper end needs clipping for the cast. First 2600 with a count of 2147483647 sums
    // to 2147486246 and becomes 2618.
    param_request_span(first, static_cast<int>(last > PARAM_LAST ? PARAM_LAST : last));
}

void param_request_span(int first, int last) {
    if (last < first) return;
    // Clipping happens after the order check. A range wholly outside the table ends up with last
    // below first, and the loop does not run.
    if (first < 0) first = 0;
    if (last > PARAM_LAST) last = PARAM_LAST;
    for (int id = first; id <= last; ++id)
        param_request(id);
}

// The partner that must carry the same value by strip configuration, as opposed to the user's
// stereo link bits. Away from solo it is the same word one strip on: channel 2's fader 188 gives
// 246. In a pair the solos cross, left to right. On a single strip solo L drives solo R, but
// writing solo R does not touch solo L.
std::optional<uint16_t> coupled_id(int id) {
    const int block = param_block(id);
    const int index = param_index(id);
    const int sub = param_sub(id);
    switch (block) {
        case BLOCK_AUX:
            if (strip_is_stereo(STRIP_AUX, index)) {
                if (sub == AUX_SOLO_R) return param_id(BLOCK_AUX, index + 1, AUX_SOLO_L);
                if (sub == AUX_SOLO_L) return param_id(BLOCK_AUX, index + 1, AUX_SOLO_R);
                return static_cast<uint16_t>(id + PARAM_AUX_SUBS);
            }
            if (sub == AUX_SOLO_L) return static_cast<uint16_t>(id + 1);
            return std::nullopt;
        case BLOCK_EFFECT:
            if (sub == FX_SOLO_L) return static_cast<uint16_t>(id + 1);
            return std::nullopt;
        case BLOCK_CHANNEL:
            if (strip_is_stereo(STRIP_CHANNEL, index)) {
                // The left main send of a paired channel has no partner, so a write to it leaves
                // the next strip's left send alone.
                if (sub == CH_SEND_MAIN_L) return std::nullopt;
                if (sub == CH_SOLO_L) return param_id(BLOCK_CHANNEL, index + 1, CH_SOLO_R);
                if (sub == CH_SOLO_R) return param_id(BLOCK_CHANNEL, index + 1, CH_SOLO_L);
                return static_cast<uint16_t>(id + PARAM_CHANNEL_SUBS);
            }
            if (sub == CH_SOLO_L) return static_cast<uint16_t>(id + 1);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// ---- Stereo links, DCA membership, aux follow -------------------------------------------

namespace {
int stereo_link_id(int block, int index) {
    if (block == BLOCK_CHANNEL && index >= 0 && index < PARAM_CHANNEL_STRIPS)
        return PARAM_STEREO_LINK_CHANNEL;
    if (block == BLOCK_AUX && index >= 0 && index < PARAM_AUX_STRIPS) return PARAM_STEREO_LINK_AUX;
    return -1;
}
}  // namespace

bool stereo_link_get(int block, int index) {
    const int id = stereo_link_id(block, index);
    if (id < 0) return false;
    // Both strips of a pair share a bit: channels 4 and 5 use bit 2.
    return (param_get(id) >> (index / 2)) & 1u;
}

// Goes through param_set, so a locked surface refuses it. Switching a link on copies no values;
// the strips come together word by word with later writes.
void stereo_link_set(int block, int index, bool on) {
    const int id = stereo_link_id(block, index);
    if (id < 0) return;
    const uint16_t bit = static_cast<uint16_t>(1u << (index / 2));
    const uint16_t old = param_get(id);
    param_set(id, static_cast<uint16_t>(on ? (old | bit) : (old & ~bit)));
}

bool stereo_link_is_left(int block, int index) {
    return stereo_link_get(block, index) && index % 2 == 0;
}

bool dca_member_get(int dca, int slot) {
    if (dca < 0 || dca >= PARAM_DCA_STRIPS || slot < 0 || slot >= DCA_MEMBER_SLOTS) return false;
    // Slot 37 of DCA 1 is bit 5 of its third word: 2260 + 37 / 16 = 2262.
    const int id = param_id(BLOCK_DCA, dca, DCA_MEMBERS) + slot / 16;
    return (param_get(id) >> (slot % 16)) & 1u;
}

// Changes one bit by rewriting its whole 16-bit word, so the other fifteen memberships are sent
// along as the table holds them.
void dca_member_set(int dca, int slot, bool on) {
    if (dca < 0 || dca >= PARAM_DCA_STRIPS || slot < 0 || slot >= DCA_MEMBER_SLOTS) return;
    const int id = param_id(BLOCK_DCA, dca, DCA_MEMBERS) + slot / 16;
    const uint16_t bit = static_cast<uint16_t>(1u << (slot % 16));
    const uint16_t old = param_get(id);
    param_set(id, static_cast<uint16_t>(on ? (old | bit) : (old & ~bit)));
}

uint16_t aux_follow_mask() {
    return param_get(PARAM_AUX_FOLLOW);
}

// ---- Link groups ------------------------------------------------------------------------

int link_group_slot(int block, int index) {
    if (block == BLOCK_CHANNEL && index >= 0 && index < PARAM_CHANNEL_STRIPS) return index;
    if (block == BLOCK_AUX && index >= 0 && index < PARAM_AUX_STRIPS) return 26 + index;
    if (block == BLOCK_EFFECT && index >= 0 && index < PARAM_EFFECT_STRIPS) return 36 + index;
    return -1;
}

// Slots with the same non-zero number form a group, in ascending slot order. If slots 3, 12 and 30
// hold 7 and slot 5 holds 9, the first three become a group and slot 5 gets none. The store
// functions do not call this, so it has to run after group numbers change.
void link_groups_rebuild() {
    clear_groups();
    link_group_table& g = state.groups;
    std::array<bool, LINK_GROUP_SLOTS> visited{};
    for (int slot = 0; slot < LINK_GROUP_SLOTS; ++slot) {
        const uint16_t number = param_get(PARAM_LINK_GROUP_FIRST + slot);
        if (visited[slot] || number == 0) continue;
        group_list all;
        for (int other = slot; other < LINK_GROUP_SLOTS; ++other) {
            if (param_get(PARAM_LINK_GROUP_FIRST + other) != number) continue;
            // Marks the slot as handled even if the group turns out too small, so each number is
            // gathered once, from its lowest slot.
            visited[other] = true;
            all.members[all.count++] = static_cast<uint8_t>(other);
        }
        if (all.count < 2) continue;
        g.groups[g.count++] = all;
        // The count has already been raised, so it equals the group's index plus one, leaving 0 to
        // mean no group.
        for (int i = 0; i < all.count; ++i)
            g.group_of[all.members[i]] = static_cast<uint8_t>(g.count);
    }
}

// Accepts the -1 that link_group_slot gives for other strips and returns an empty list, so callers
// need no check of their own.
link_members link_group_members(int slot) {
    link_members out;
    if (slot < 0 || slot >= LINK_GROUP_SLOTS) return out;
    const int n = state.groups.group_of[slot];
    if (n == 0) return out;
    const group_list& all = state.groups.groups[n - 1];
    for (int i = 0; i < all.count; ++i)
        if (all.members[i] != slot) out.members[out.count++] = all.members[i];
    return out;
}

// ---- Pending marks ----------------------------------------------------------------------

pending_marks<PARAM_COUNT>& param_write_marks() {
    // Hands out the live marks, not a copy: what a scheduler clears here is gone for
    // param_write_pending and for the next param_store as well.
    return state.writes;
}
pending_marks<PARAM_COUNT>& param_read_marks() {
    return state.reads;
}
bool writes_pending() {
    return state.writes.pending;
}
bool reads_pending() {
    return state.reads.pending;
}
bool param_write_pending(int id) {
    return id_valid(id) && state.writes.test(id);
}
bool param_read_pending(int id) {
    return id_valid(id) && state.reads.test(id);
}
uint8_t param_write_state(int id) {
    return id_valid(id) ? state.writes.state[id] : 0;
}
uint8_t param_read_state(int id) {
    return id_valid(id) ? state.reads.state[id] : 0;
}

bool read_complete() {
    return state.read_complete;
}
void read_complete_set(bool on) {
    state.read_complete = on;
}

// Clears the values directly, not through value_put, so watchers hear nothing of the reset before
// they are removed.
void param_table_reset() {
    state.values.fill(0);
    state.writes.reset();
    state.reads.reset();
    state.read_complete = false;
    clear_groups();
    hooks.set(nullptr);
    watchers.fill(nullptr);
    write_observer = nullptr;
    write_origin = -1;
}
