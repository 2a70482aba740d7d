#include "values/value_range.h"

#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"

namespace {

bool filter_code_of(int side, uint16_t raw) {
    return filter_decode(raw, side).has_value();
}

}  // namespace

bool value_in_range(int kind, uint16_t raw, int effect_type) {
    switch (kind) {
        case KIND_HP_SHAPE:
            return filter_code_of(0, raw);
        case KIND_LP_SHAPE:
            return filter_code_of(1, raw);
        case KIND_EFFECT_PARAM1:
            return effect_type >= 1 && effect_type <= EFFECT_TYPE_COUNT &&
                   raw <= effect_param1_max(effect_type);
        case KIND_EFFECT_PARAM2:
            return effect_type >= 1 && effect_type <= EFFECT_TYPE_COUNT && raw <= 100;
        case KIND_SEND:
            // Typing stops a send at 0 dB, but stepping walks the fader's table up to +10 dB.
            return value_in_range(KIND_FADER, raw);
        default: {
            const kind_info& info = kind_info_of(kind);
            const int32_t s = scaled_of(kind, value_display(kind, raw));
            return s >= info.min && s <= info.max;
        }
    }
}

bool param_value_in_range(int id, uint16_t raw, int effect_type) {
    return value_in_range(param_kind(id), raw, effect_type);
}
