#pragma once
// Which raw words a parameter can hold: the words the surface itself can give it by typing,
// stepping or a reset. Free of Qt.
#include <cstdint>

// Whether `raw` lies in the range of the kind. Effect parameters depend on the effect type of
// their strip: `effect_type` is that type.
bool value_in_range(int kind, uint16_t raw, int effect_type = 0);

// The same for parameter id, whose effect parameters take `effect_type`.
bool param_value_in_range(int id, uint16_t raw, int effect_type);
