#pragma once
// A snapshot (or a scene file) compared with the mixer's state now, strip by strip in the
// surface's own names and units, and the restore of all of it or of chosen strips as one
// undoable action through the table's write path. Free of Qt.
#include <string>
#include <utility>
#include <vector>

#include "history/snapshot_file.h"
#include "scene/scene_preview.h"

// What restoring one strip would change. The strip names of its slot belong to it; the mode
// names and the names of slots without a strip form one group of their own (block 0).
struct snapshot_strip_diff {
    int block = 0;  // BLOCK_CHANNEL..BLOCK_DCA, 0 for the names group
    int index = 0;
    std::string strip;                                     // "CH3", "FX1", "MAIN", or "Names"
    std::vector<scene_change> changes;                     // now -> snapshot
    std::vector<std::pair<int, uint16_t>> values;          // id, the snapshot's value
    std::vector<std::pair<int, std::string>> strip_names;  // slot, the snapshot's name
    std::vector<std::pair<int, std::string>> mode_names;   // mode 1..16, the snapshot's name
};

struct snapshot_compare {
    std::vector<snapshot_strip_diff> strips;  // id order, the names group last
    int param_changes = 0;
    int name_changes = 0;
    bool identical() const { return strips.empty(); }
};

// Whether an id is part of what a restore may write: the strips' own parameters, never
// meters, link status, the lock, the factory reset or the mode number.
bool snapshot_restorable(int id);

// `now`: the mirror (snapshot_capture); `then`: the snapshot. With `with_mode_names` false
// the mode names are left out (a scene file holds none).
snapshot_compare snapshot_compare_build(const snapshot_doc& now, const snapshot_doc& then,
                                        bool with_mode_names = true);

// A scene file as a document to compare: its values where it holds them, the mirror's values
// where it leaves them out, its strip names, the mirror's mode names.
snapshot_doc snapshot_from_scene(const scene_content& file, const snapshot_doc& now);
// A snapshot as a scene file's content (its strip names; the title names when it was taken).
scene_content snapshot_to_scene(const snapshot_doc& doc, const std::string& title);

// Writes the chosen groups (chosen[i] for strips[i]; an empty vector chooses all) through the
// table's write path, names through the name writes, as one undoable action after a snapshot
// of the state it replaces. Refused while the surface is locked. Returns the values written,
// or -1 when refused.
int snapshot_restore(const snapshot_compare& compare, const std::vector<bool>& chosen);
