/*
 * Lists what differs between two documents, grouped by strip, and writes chosen groups back. The
 * compare keeps each raw snapshot value and name beside its display text, and the restore writes
 * from those stored copies without comparing again, so it acts on the list as it was built. Scene
 * files are first turned into a full document, filled up from the current state, so the same
 * compare serves both.
 */
#include "history/snapshot_compare.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "core/lang.h"
#include "history/snapshot_taker.h"
#include "history/undo.h"
#include "model/strip_model.h"
#include "protocol/engine.h"
#include "protocol/outbound.h"

namespace {

// Finds the group for a block and index or appends it. The map holds positions, not pointers,
// because push_back may move the groups; for the same reason a returned reference holds only until
// the next call. The final reordering makes the positions stale, so no lookup may follow it.
snapshot_strip_diff& group_of(std::vector<snapshot_strip_diff>& strips,
                              std::map<std::pair<int, int>, size_t>& at, int block, int index) {
    const auto key = std::make_pair(block, index);
    if (auto it = at.find(key); it != at.end()) return strips[it->second];
    at[key] = strips.size();
    snapshot_strip_diff g;
    g.block = block;
    g.index = index;
    g.strip = block == 0 ? tr("名称") : strip_long_name(block, index);
    strips.push_back(std::move(g));
    return strips.back();
}

// An empty name reads as such rather than as nothing.
std::string shown(const std::string& name) {
    return name.empty() ? tr("(无)") : name;
}

}  // namespace

bool snapshot_restorable(int id) {
    // Takes the block numbers from BLOCK_CHANNEL to BLOCK_DCA as one unbroken range.
    const int block = param_block(id);
    return block >= BLOCK_CHANNEL && block <= BLOCK_DCA && !param_is_volatile(id);
}

snapshot_compare snapshot_compare_build(const snapshot_doc& now, const snapshot_doc& then,
                                        bool with_mode_names) {
    snapshot_compare c;
    std::map<std::pair<int, int>, size_t> at;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t a = now.values[static_cast<size_t>(id)];
        const uint16_t b = then.values[static_cast<size_t>(id)];
        if (a == b || !snapshot_restorable(id)) continue;
        snapshot_strip_diff& g = group_of(c.strips, at, param_block(id), param_index(id));
        g.changes.push_back(scene_param_change(id, now.values, then.values));
        g.values.emplace_back(id, b);
        ++c.param_changes;
    }
    // The names after the values, each with its strip when the slot has one.
    for (int slot = 0; slot < STRIP_NAME_SLOTS; ++slot) {
        const std::string& a = now.strip_names[static_cast<size_t>(slot)];
        const std::string& b = then.strip_names[static_cast<size_t>(slot)];
        if (a == b) continue;
        const strip_entry* e = strip_table_entry(slot);
        // A slot without an entry, or whose entry is of another type, goes to group 0, where the
        // slot number in the label tells its names apart.
        const bool strip = e && e->type >= BLOCK_CHANNEL && e->type <= BLOCK_DCA;
        snapshot_strip_diff& g = group_of(c.strips, at, strip ? e->type : 0, strip ? e->index : 0);
        std::string label = tr("名称");
        if (!strip) label += " #" + std::to_string(slot);
        g.changes.push_back({label, shown(a), shown(b)});
        g.strip_names.emplace_back(slot, b);
        ++c.name_changes;
    }
    for (int m = 0; with_mode_names && m < MODE_COUNT; ++m) {
        const std::string& a = now.mode_names[static_cast<size_t>(m)];
        const std::string& b = then.mode_names[static_cast<size_t>(m)];
        if (a == b) continue;
        snapshot_strip_diff& g = group_of(c.strips, at, 0, 0);
        char label[64];
        std::snprintf(label, sizeof label, tr("模式%d"), m + 1);
        g.changes.push_back({label, shown(a), shown(b)});
        // Slot 0 is stored as mode 1, and the restore passes that number on unchanged.
        g.mode_names.emplace_back(m + 1, b);
        ++c.name_changes;
    }
    // The names group goes last, the strips stay in id order.
    std::stable_partition(c.strips.begin(), c.strips.end(),
                          [](const snapshot_strip_diff& g) { return g.block != 0; });
    return c;
}

snapshot_doc snapshot_from_scene(const scene_content& file, const snapshot_doc& now) {
    // Starting from a copy of now makes whatever the file leaves out equal on both sides, so it
    // gives no difference and a restore leaves it alone.
    snapshot_doc d = now;
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (!file.absent[static_cast<size_t>(id)])
            d.values[static_cast<size_t>(id)] = file.values[static_cast<size_t>(id)];
    for (int k = 0; k < STRIP_NAME_SLOTS && k < SCENE_NAME_SLOTS; ++k)
        d.strip_names[static_cast<size_t>(k)] = file.names[static_cast<size_t>(k)];
    d.cause = file.title;
    return d;
}

scene_content snapshot_to_scene(const snapshot_doc& doc, const std::string& title) {
    scene_content s;
    s.title = title.substr(0, SCENE_NAME_SIZE - 1);
    s.values = doc.values;
    for (int k = 0; k < STRIP_NAME_SLOTS && k < SCENE_NAME_SLOTS; ++k)
        s.names[static_cast<size_t>(k)] = doc.strip_names[static_cast<size_t>(k)];
    return s;
}

int snapshot_restore(const snapshot_compare& compare, const std::vector<bool>& chosen) {
    // The lock is tested first, so a refusal takes no snapshot.
    if (surface_locked()) return -1;
    // What the restore replaces is kept first, so the restore itself can be gone back on.
    snapshot_before(SNAPSHOT_CAUSE_RESTORE);
    undo_action_scope action("restore");
    int written = 0;
    for (size_t i = 0; i < compare.strips.size(); ++i) {
        // Groups beyond the end of a shorter list count as not chosen: with three groups and
        // {true, false}, only the first is written.
        if (!chosen.empty() && (i >= chosen.size() || !chosen[i])) continue;
        const snapshot_strip_diff& g = compare.strips[i];
        for (const auto& [id, value] : g.values) {
            // The user's write path, as a channel copy writes: recorded for undo, sent, retried.
            param_set_quiet(id, value);
            param_notify(id);
            ++written;
        }
        // Names are not counted, so a restore of names alone returns 0.
        for (const auto& [slot, name] : g.strip_names)
            strip_name_set(slot, name.c_str());
        for (const auto& [mode, name] : g.mode_names)
            mode_name_set(mode, name.c_str());
    }
    return written;
}
