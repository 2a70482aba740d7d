/*
 * Holds one constant row of function pointers, step tables and flags per value kind, and hands out
 * a row by kind number. Parsing looks up the row, calls the entries that are set and applies the
 * plain rule itself where one is null. Nothing here changes at run time, so the rows carry no
 * state between calls.
 */
#include "values/value_kinds.h"

#include <array>

#include "protocol/param_table.h"
#include "values/kind_ops.h"
#include "values/value_parse.h"
#include "values/value_step.h"

namespace {

using namespace kind_ops;

// Rows are filled in order, and a row copied from another takes only what was set before the copy.
// A kind given no row keeps the member defaults and so acts as plain.
constexpr std::array<kind_behaviour, KIND_COUNT> BEHAVIOURS = [] {
    std::array<kind_behaviour, KIND_COUNT> t{};
    t[KIND_PLAIN] = {};
    t[KIND_SWITCH] = {.step = step_switch};
    t[KIND_PAN] = {
        .display = display_pan,
        .from_display = from_display_pan,
        .text = text_pan,
        .read = read_balance,
    };
    t[KIND_GAIN] = {.read = read_number};
    t[KIND_GATE_THRESHOLD] = {
        .display = display_negated,
        .from_display = from_display_negated,
        .read = read_db,
    };
    // The word is a sign bit plus tenths: -20.5 is stored as 0x80CD, so raw words do not ascend
    // with the values they show.
    t[KIND_THRESHOLD] = {
        .display = display_sign_magnitude_tenths,
        .from_display = from_display_sign_magnitude_tenths,
        .read = read_db,
        .step = step_threshold,
        .positioned = false,
    };
    t[KIND_ATTACK] = {
        .display = display_tenths_single,
        .from_display = from_display_tenths,
        .read = read_ms,
    };
    t[KIND_RATIO] = {
        .display = display_tenths,
        .from_display = from_display_tenths,
        .text = text_ratio,
        .read = read_ratio,
        .steps = ratio_steps,
        .fine_steps = true,  // 0.1 all the way up
    };
    t[KIND_RELEASE] = t[KIND_ATTACK];
    // Typing merges the stored LEVEL_FLAGS bits back into the new word, so a new level leaves them
    // as they were.
    t[KIND_MAKEUP] = {
        .display = display_level,
        .from_display = from_display_level,
        .text = text_level,
        .read = read_db,
        .names = names_level,  // "-∞"
        .step = step_level,
        .kept_flags = LEVEL_FLAGS,
    };
    t[KIND_FADER] = t[KIND_MAKEUP];
    t[KIND_FADER].steps = level_steps;
    t[KIND_FADER].fine_steps = true;  // 0.1 dB
    // Must follow the two fader lines above, or sends would lack the step table and fine steps.
    t[KIND_SEND] = t[KIND_FADER];  // the fader's table, so a step may take a send above 0 dB
    t[KIND_SEND].in_range = in_range_of_fader;
    t[KIND_HP_SHAPE] = {
        .text = text_filter_shape,
        .names = names_filter_shape,
        .step = step_filter_shape,
        .in_range = in_range_filter_code,
        .filter_side = 0,
    };
    t[KIND_LP_SHAPE] = t[KIND_HP_SHAPE];
    // The side picks the half of filter_codes that shape names are looked up in; a copied 0 would
    // offer high-pass codes.
    t[KIND_LP_SHAPE].filter_side = 1;
    // Values below 100 are held as tenths with the top bit set: 19.6 becomes 196 | 0x8000.
    t[KIND_HP_FREQ] = {
        .display = display_frequency,
        .from_display = from_display_frequency,
        .text = text_frequency,
        .read = read_frequency,
        .names = names_range_ends,                       // "OFF"
        .steps = std::span(frequency_steps).first(237),  // 19.6 .. 20000
    };
    t[KIND_LP_FREQ] = t[KIND_HP_FREQ];
    t[KIND_LP_FREQ].steps = std::span(frequency_steps).subspan(1, 237);  // 19.7 .. 20600
    t[KIND_BAND_FREQ] = t[KIND_HP_FREQ];
    t[KIND_BAND_FREQ].steps = std::span(frequency_steps).subspan(1, 236);  // 19.7 .. 20000
    t[KIND_BAND_GAIN] = {
        .display = display_band_gain,
        .from_display = from_display_band_gain,
        .text = text_band_gain,
        .read = read_db,
        .positioned = false,
    };
    t[KIND_BAND_Q] = {
        .display = display_hundredths,
        .from_display = from_display_hundredths,
        .read = read_number,
        .steps = q_steps,
        .fine_steps = true,  // 0.01
    };
    t[KIND_EFFECT_TYPE] = {.text = text_effect_type, .names = names_whole_range};
    // Parsing tests effect_param first and then goes by the strip's effect type, so no reader is
    // set here.
    t[KIND_EFFECT_PARAM1] = {.effect_param = 1};
    t[KIND_EFFECT_PARAM2] = {.effect_param = 2};
    t[KIND_PROGRAM] = {};
    t[KIND_DELAY] = {
        .display = display_signed_tenths,
        .from_display = from_display_signed_tenths,
        .read = read_ms,
    };
    t[KIND_POLARITY] = {.text = text_polarity, .names = names_whole_range};
    t[KIND_SHIFT] = {.text = text_shift, .names = names_whole_range};
    t[KIND_SETTING] = {};
    return t;
}();

}  // namespace

// The reference points into the static table and stays valid; negative or too large kinds get the
// plain row.
const kind_behaviour& kind_behaviour_of(int kind) {
    if (kind < 0 || kind >= KIND_COUNT) return BEHAVIOURS[KIND_PLAIN];
    return BEHAVIOURS[static_cast<size_t>(kind)];
}
