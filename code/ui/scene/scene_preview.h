#pragma once
// What an import would change in a stored mode: the file compared with the mode as the data
// center holds it, in the surface's own names and units. Free of Qt.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene_file.h"

struct scene_change {
    std::string label;  // parameter or strip name
    std::string before;
    std::string after;
};

// One parameter's change between two whole tables, as the surface shows it: its name and both
// values in the units of each table's effect type; two raw words that read alike get their
// numbers. The history's comparisons show their changes the same way.
scene_change scene_param_change(int id, const std::array<uint16_t, PARAM_COUNT>& before,
                                const std::array<uint16_t, PARAM_COUNT>& after);

struct scene_change_group {
    std::string strip;  // "CH3", "FX1", "MAIN", ...
    std::vector<scene_change> changes;
};

struct scene_preview {
    int target = 0;
    std::string file_title;
    bool title_changes = false;
    std::string stored_title;
    std::vector<scene_change> names;         // strip names that change
    std::vector<scene_change_group> groups;  // parameters, grouped by strip in id order
    int param_changes = 0;
    int absent = 0;  // ids the file left out; they keep the mode's value

    bool identical() const { return !title_changes && names.empty() && param_changes == 0; }
};

// `stored`: the target mode as read from the data center; `file`: the checked file. An id the
// file left out changes nothing.
scene_preview scene_preview_build(int target, const scene_content& stored,
                                  const scene_content& file);
