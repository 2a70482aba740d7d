#pragma once
// The sixteen stored modes of the simulated data center: what tests can ask of them from the
// command input.
#include <cstdio>

#include "sim_engine.h"

// "mode-dump N": 'mode N begin', 'title=…', 'name K=…' for each non-empty strip name,
// ID=VALUE for every id, 'mode N end'. False for modes outside 1..16.
bool sim_mode_dump(const sim_state& s, int mode, std::FILE* out);
