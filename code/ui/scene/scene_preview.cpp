/*
 * Compares two whole scenes, title and strip names first and then the parameters in id order, and
 * turns the differences into display text. scene_preview_build picks out the ids whose raw values
 * differ and passes both complete tables on to scene_param_change, because the wording of an
 * effect value depends on the type stored under another id of the same table. Neither scene is
 * modified.
 */
#include "scene/scene_preview.h"

#include <cstdio>

#include "model/strip_model.h"
#include "protocol/param_table.h"
#include "values/param_label.h"

namespace {

// The effect type a table gives the effect strip of an id (0 for other strips).
int effect_type_in(const std::array<uint16_t, PARAM_COUNT>& values, int id) {
    if (param_block(id) != BLOCK_EFFECT) return 0;
    // Each effect strip owns PARAM_EFFECT_SUBS consecutive ids, so index 2 has its type at
    // PARAM_EFFECT_FIRST + 2 * PARAM_EFFECT_SUBS + FX_TYPE.
    const int type_id = PARAM_EFFECT_FIRST + PARAM_EFFECT_SUBS * param_index(id) + FX_TYPE;
    return values[static_cast<size_t>(type_id)];
}

std::string slot_label(int slot) {
    const strip_entry* e = strip_table_entry(slot);
    // A slot without a typed table entry falls back to its number, so slot 12 reads "#12".
    if (e && e->type != 0) return strip_long_name(e->type, e->index);
    char b[16];
    std::snprintf(b, sizeof b, "#%d", slot);
    return b;
}

}  // namespace

scene_change scene_param_change(int id, const std::array<uint16_t, PARAM_COUNT>& before,
                                const std::array<uint16_t, PARAM_COUNT>& after) {
    // The id is not checked here; it must lie in 0..PARAM_COUNT-1.
    const uint16_t a = before[static_cast<size_t>(id)];
    const uint16_t b = after[static_cast<size_t>(id)];
    const int type_a = effect_type_in(before, id), type_b = effect_type_in(after, id);
    scene_change c;
    // If the effect type itself changes, the name follows the new type while the old value keeps
    // its old units.
    c.label = param_label(id, type_b);
    c.before = param_value_label(id, a, type_a);
    c.after = param_value_label(id, b, type_b);
    // Two raw words may show the same text (flags the display leaves out).
    if (c.before == c.after) {
        // For example, raw 3 and 7 that both read "On" become "On (3)" and "On (7)".
        c.before += " (" + std::to_string(a) + ")";
        c.after += " (" + std::to_string(b) + ")";
    }
    return c;
}

scene_preview scene_preview_build(int target, const scene_content& stored,
                                  const scene_content& file) {
    scene_preview p;
    p.target = target;
    p.file_title = file.title;
    p.stored_title = stored.title;
    p.title_changes = stored.title != file.title;
    for (int k = 0; k < SCENE_NAME_SLOTS; ++k) {
        const std::string& a = stored.names[static_cast<size_t>(k)];
        const std::string& b = file.names[static_cast<size_t>(k)];
        if (a != b) p.names.push_back({slot_label(k), a, b});
    }
    p.absent = scene_absent_count(file);
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t a = stored.values[static_cast<size_t>(id)];
        const uint16_t b = file.values[static_cast<size_t>(id)];
        // A parsed file holds 0 for an absent id, which would otherwise show as a change to 0.
        if (a == b || file.absent[static_cast<size_t>(id)]) continue;
        const std::string strip = param_strip_label(id);
        // Only the last group is compared, so a strip whose ids were not adjacent would get a
        // second group.
        if (p.groups.empty() || p.groups.back().strip != strip) p.groups.push_back({strip, {}});
        p.groups.back().changes.push_back(scene_param_change(id, stored.values, file.values));
        ++p.param_changes;
    }
    return p;
}
