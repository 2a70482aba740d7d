#pragma once
// What the surface calls a parameter: the strip it belongs to and its own name on that strip
// ("CH3" / "EQ2 FREQ"), in the current language. Free of Qt.
#include <cstdint>

// Name of the strip of an id ("CH3", "FX1", "MAIN", "DCA2"), or the global group's name for
// ids outside the strips.
const char* param_strip_label(int id);
// Name of the parameter on its strip; an effect parameter is named by the effect type given
// (its label under that type). Ids without a name read "#<id>".
const char* param_label(int id, int effect_type);
// The value as the surface shows it; an effect parameter under the effect type given.
const char* param_value_label(int id, uint16_t raw, int effect_type);
