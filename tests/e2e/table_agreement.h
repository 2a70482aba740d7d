#pragma once
// Compares the surface's parameter table with a data center's (the simulator's dump).
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/param_table.h"

// Empty when they agree on every id but the level meters, which move with time; otherwise how
// many differ and the first twenty as "id:surface/data-center".
inline std::string table_disagreement(const std::vector<uint16_t>& theirs) {
    if (theirs.size() != PARAM_COUNT)
        return "the data center's table has " + std::to_string(theirs.size()) + " values";
    std::string out;
    int n = 0;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        if (param_is_volatile(id) || param_get(id) == theirs[static_cast<size_t>(id)]) continue;
        if (++n <= 20)
            out += " " + std::to_string(id) + ":" + std::to_string(param_get(id)) + "/" +
                   std::to_string(theirs[static_cast<size_t>(id)]);
    }
    return n == 0 ? "" : std::to_string(n) + " ids differ (id:surface/data center):" + out;
}
