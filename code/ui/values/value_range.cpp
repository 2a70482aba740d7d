#include "values/value_range.h"

#include "protocol/param_table.h"
#include "values/kind_ops.h"
#include "values/value_format.h"
#include "values/value_kinds.h"

namespace {

// The plain range: the scaled display value within the descriptor's limits.
bool scaled_in_range(int kind, uint16_t raw) {
    const kind_info& info = kind_info_of(kind);
    const int32_t s = scaled_of(kind, value_display(kind, raw));
    return s >= info.min && s <= info.max;
}

}  // namespace

bool value_in_range(int kind, uint16_t raw, int effect_type) {
    const kind_behaviour& b = kind_behaviour_of(kind);
    if (b.effect_param)
        return effect_type >= 1 && effect_type <= EFFECT_TYPE_COUNT &&
               raw <= effect_param_max(effect_type, b.effect_param);
    return b.in_range ? b.in_range(kind, raw) : scaled_in_range(kind, raw);
}

bool param_value_in_range(int id, uint16_t raw, int effect_type) {
    return value_in_range(param_kind(id), raw, effect_type);
}

// ---- Ranges of the kinds that differ from the plain range ------------------------------------

namespace kind_ops {

bool in_range_filter_code(int kind, uint16_t raw) {
    return filter_decode(raw, kind_behaviour_of(kind).filter_side).has_value();
}

// Typing stops a send at 0 dB, but stepping walks the fader's table up to +10 dB.
bool in_range_of_fader(int, uint16_t raw) {
    return scaled_in_range(KIND_FADER, raw);
}

}  // namespace kind_ops
