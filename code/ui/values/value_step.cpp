/*
 * Moves a raw parameter word by one step and places a word on a 0 to 100 scale. value_step reads
 * the stored word, value_step_kind picks the route for its kind, and the result is written back
 * only when it changed. The table, generic and fine steps go from raw word to display value, move
 * within limits, and convert back; the functions in kind_ops replace that route for switches,
 * thresholds, levels and filters. The step tables serve both stepping and value_position, so a
 * change to a table alters the two together.
 */
#include "values/value_step.h"

#include <algorithm>
#include <optional>
#include <span>

#include "protocol/param_table.h"
#include "values/kind_ops.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"

namespace {

constexpr auto RATIO_STEPS_LIST = std::to_array<float>({
    1.0f,  1.1f,  1.2f,  1.3f,  1.4f,  1.5f,  1.6f,  1.7f,  1.8f,  1.9f,  2.0f,  2.5f,
    3.0f,  3.5f,  4.0f,  4.5f,  5.0f,  5.5f,  6.0f,  6.5f,  7.0f,  7.5f,  8.0f,  8.5f,
    9.0f,  9.5f,  10.0f, 10.5f, 11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f,
    15.0f, 15.5f, 16.0f, 16.5f, 17.0f, 17.5f, 18.0f, 18.5f, 19.0f, 19.5f, 20.0f,
});

constexpr auto LEVEL_STEPS_LIST = std::to_array<float>({
    -120.0f, -99.0f, -88.0f, -77.0f, -66.0f, -55.0f, -54.0f, -53.0f, -52.0f, -51.0f, -50.0f, -48.7f,
    -47.5f,  -46.2f, -45.0f, -44.0f, -43.0f, -42.0f, -41.0f, -40.0f, -39.0f, -38.0f, -37.0f, -36.0f,
    -35.0f,  -33.7f, -32.5f, -31.2f, -30.0f, -29.0f, -28.0f, -27.0f, -26.0f, -25.0f, -24.0f, -23.0f,
    -22.0f,  -21.0f, -20.0f, -19.0f, -18.0f, -17.0f, -16.0f, -15.0f, -13.7f, -12.5f, -11.2f, -10.0f,
    -9.5f,   -9.0f,  -8.5f,  -8.0f,  -7.5f,  -7.1f,  -6.7f,  -6.2f,  -5.8f,  -5.4f,  -5.0f,  -4.5f,
    -4.1f,   -3.6f,  -3.2f,  -2.7f,  -2.3f,  -1.8f,  -1.4f,  -0.9f,  -0.5f,  0.0f,   0.5f,   0.9f,
    1.4f,    1.8f,   2.3f,   2.7f,   3.2f,   3.6f,   4.1f,   4.5f,   5.0f,   5.5f,   6.0f,   6.5f,
    7.0f,    7.5f,   8.0f,   8.5f,   9.0f,   9.5f,   10.0f,
});

#include "values/step_tables.inc"

// std::to_array takes its length from the entries, so a table that gains or loses one stops the
// build here until the count in the header follows.
static_assert(RATIO_STEPS_LIST.size() == RATIO_STEP_COUNT);
static_assert(LEVEL_STEPS_LIST.size() == LEVEL_STEP_COUNT);
static_assert(FREQUENCY_STEPS_LIST.size() == FREQUENCY_STEP_COUNT);
static_assert(Q_STEPS_LIST.size() == Q_STEP_COUNT);

}  // namespace

// The sources are constexpr, so these arrays are filled at constant initialisation and can be read
// from other static initialisers.
const std::array<float, RATIO_STEP_COUNT> ratio_steps = RATIO_STEPS_LIST;
const std::array<float, LEVEL_STEP_COUNT> level_steps = LEVEL_STEPS_LIST;
const std::array<float, FREQUENCY_STEP_COUNT> frequency_steps = FREQUENCY_STEPS_LIST;
const std::array<float, Q_STEP_COUNT> q_steps = Q_STEPS_LIST;

namespace {

int direction(int delta) {
    return delta < 0 ? -1 : 1;
}

// Works in 64 bits so that a 32-bit scaled value plus a step or a large delta cannot overflow
// before it is limited.
int64_t limited(int64_t v, int64_t lo, int64_t hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// To the table entry next to the nearest one; the entries searched for the current value are
// also those a step may land on.
uint16_t table_step(int kind, uint16_t raw, int delta) {
    const std::span<const float> table = kind_behaviour_of(kind).steps;
    const int n = static_cast<int>(table.size());
    const double x = value_display(kind, raw);
    // A value between entries first snaps to the nearest one. In the level table -9.8 is nearest
    // to -10.0, so a step up gives -9.5 and a step down -11.2. At either end the index is held,
    // and the value stays on the last entry.
    const int i =
        static_cast<int>(limited(nearest_index(table.data(), n, x) + direction(delta), 0, n - 1));
    return value_from_display(kind, table[static_cast<size_t>(i)]);
}

uint16_t generic_step(int kind, uint16_t raw, int delta) {
    const kind_info& info = kind_info_of(kind);
    // Value, step and limits are all in scaled units here, so repeated steps add whole numbers and
    // gather no float error.
    const int64_t s = limited(
        int64_t{scaled_of(kind, value_display(kind, raw))} + int64_t{direction(delta)} * info.step,
        info.min, info.max);
    return value_from_display(kind, unscaled_of(kind, static_cast<int32_t>(s)));
}

// The fine step, by the descriptor's fine step, within the descriptor's limits or the ends of
// the kind's table where they reach further (a send steps above 0 dB along the fader's table).
uint16_t fine_step(int kind, uint16_t raw, int delta) {
    const kind_info& info = kind_info_of(kind);
    const kind_behaviour& b = kind_behaviour_of(kind);
    int64_t lo = info.min, hi = info.max;
    // The table can only widen the limits. Its first and last entries serve as its lowest and
    // highest values, which holds because the tables ascend.
    if (!b.steps.empty()) {
        lo = std::min<int64_t>(lo, scaled_of(kind, b.steps.front()));
        hi = std::max<int64_t>(hi, scaled_of(kind, b.steps.back()));
    }
    const int64_t now = scaled_of(kind, value_display(kind, raw));
    const int64_t s = limited(now + int64_t{direction(delta)} * info.step, lo, hi);
    const uint16_t next = value_from_display(kind, unscaled_of(kind, static_cast<int32_t>(s)));
    // The kept flags come from the old word and the other bits from the new one: with a mask of
    // 0xC000, raw 0x8123 and next 0x0130 give 0x8130.
    return static_cast<uint16_t>((next & ~b.kept_flags) | (raw & b.kept_flags));
}

// The plain step: along the kind's table where it has one, else by its fine step; flag bits the
// kind keeps stay as they are.
uint16_t plain_step(int kind, uint16_t raw, int delta) {
    const kind_behaviour& b = kind_behaviour_of(kind);
    const uint16_t next =
        b.steps.empty() ? generic_step(kind, raw, delta) : table_step(kind, raw, delta);
    return static_cast<uint16_t>((next & ~b.kept_flags) | (raw & b.kept_flags));
}

// Touches no bit but the flag. Setting a flag that is set, or clearing one that is clear, returns
// raw itself, so value_step has nothing to write.
uint16_t level_flag_step(uint16_t raw, uint16_t flag, int delta) {
    return static_cast<uint16_t>(delta > 0 ? (raw | flag) : (raw & ~flag));
}

// Searches from the given slope in one direction for an enabled one. A start outside the table
// ends the loop at once with -1, so callers may pass slope + 1 or slope - 1 without checking the
// ends.
int enabled_slope(int side, int from, int dir) {
    for (int slope = from; slope >= 0 && slope < FILTER_SLOPES; slope += dir) {
        if (filter_codes[side][slope].enabled) return slope;
    }
    return -1;
}

// Moves by the whole delta and stops at the ends: raw 3 with delta -5 gives 0.
uint16_t effect_param_step(uint16_t raw, int delta, int max) {
    return static_cast<uint16_t>(limited(int64_t{raw} + delta, 0, max));
}

}  // namespace

int nearest_index(const float* table, int n, double x) {
    // x != x is true only for NaN, which would fail each comparison below; it gets index 0 like an
    // empty table.
    if (table == nullptr || n <= 0 || x != x) return 0;
    if (x <= table[0]) return 0;
    if (x >= table[n - 1]) return n - 1;
    for (int i = 1; i < n; i++) {
        const double lo = table[i - 1];
        const double hi = table[i];
        // The strict comparison sends a tie upwards: 2.25 between 2.0 and 2.5 is 0.25 from both
        // and yields the index of 2.5.
        if (lo <= x && x <= hi) return (hi - x > x - lo) ? i - 1 : i;
    }
    return n - 1;
}

uint16_t value_step_kind(int kind, uint16_t raw, int delta, int mode, int effect_type, bool fine) {
    const kind_behaviour& b = kind_behaviour_of(kind);
    // Effect parameters leave first, so mode and fine have no effect on them. The fine step is
    // limited to value mode so that flag and slope steps still reach the kind's own function.
    if (b.effect_param)
        return effect_param_step(raw, delta, effect_param_max(effect_type, b.effect_param));
    if (fine && b.fine_steps && mode == STEP_MODE_VALUE) return fine_step(kind, raw, delta);
    return b.step ? b.step(kind, raw, delta, mode) : plain_step(kind, raw, delta);
}

bool value_has_fine_step(int kind) {
    return kind_behaviour_of(kind).fine_steps;
}

uint16_t value_step(int id, int delta, int mode, bool fine) {
    // An id outside the table is neither read nor written. The 0 returned then cannot be told from
    // a real word of 0.
    if (id < 0 || id > PARAM_LAST) return 0;
    const int kind = param_kind(id);
    const uint16_t stored = param_get(id);
    const uint16_t next = value_step_kind(kind, stored, delta, mode, strip_effect_type(id), fine);
    if (next != stored) param_set(id, next);
    return next;
}

int value_position(int kind, uint16_t raw) {
    const kind_behaviour& b = kind_behaviour_of(kind);
    if (!b.steps.empty()) {
        const int n = static_cast<int>(b.steps.size());
        const int i = nearest_index(b.steps.data(), n, value_display(kind, raw));
        // The position follows the table index, not the value, so an arc moves evenly with each
        // step. In the ratio table 4.0 is entry 14 of 0..46, and 1400 / 46 gives 30. A table needs
        // at least two entries for this division.
        return i * 100 / (n - 1);
    }
    if (!b.positioned) return 0;
    const kind_info& info = kind_info_of(kind);
    // Equal limits would make the division below divide by zero.
    if (info.min == info.max) return 0;
    // Kinds without a table are placed linearly: with limits -150 and 150, a scaled 75 gives 225 *
    // 100 / 300 = 75.
    const int64_t s = scaled_of(kind, value_display(kind, raw));
    // Values outside the kind's range (never written by this surface) stay on the scale.
    return static_cast<int>(limited((s - info.min) * 100 / (int64_t{info.max} - info.min), 0, 100));
}

// ---- Steps of the kinds that differ from the plain step --------------------------------------

namespace kind_ops {

// The current word does not matter: a step up gives 1 and a step down 0, so repeated steps do not
// toggle.
uint16_t step_switch(int, uint16_t, int delta, int) {
    return delta >= 0 ? 1 : 0;
}

// Threshold: to the next multiple of 0.5 dB in the step's direction.
uint16_t step_threshold(int kind, uint16_t raw, int delta, int) {
    const kind_info& info = kind_info_of(kind);
    // From here on the value is in tenths of a dB, so 0.5 dB is 5. Integer division rounds towards
    // zero, which is why negative values are floored separately: -103 becomes -((103 + 4) / 5) * 5
    // = -105.
    const int64_t s = value_round(10 * value_display(kind, raw));
    const int64_t floor5 = (s >= 0 ? s / 5 : -((-s + 4) / 5)) * 5;  // largest multiple <= s
    int64_t next = 0;
    if (delta >= 0) {
        next = floor5 + 5;
    } else {
        // Off the grid, the floor already is the next multiple down, so -103 goes to -105. On the
        // grid a full step is needed, so -100 also goes to -105.
        next = floor5 == s ? s - 5 : floor5;
    }
    next = limited(next, info.min, info.max);
    // The word is sign and magnitude, not two's complement: -105 is stored as 0x8000 | 105 =
    // 0x8069.
    return static_cast<uint16_t>(next < 0 ? (0x8000 | -next) : next);
}

// A level word steps its value, its off flag or its on flag.
uint16_t step_level(int kind, uint16_t raw, int delta, int mode) {
    switch (mode) {
        case STEP_MODE_ON_FLAG:
            return level_flag_step(raw, LEVEL_ON_FLAG, delta);
        case STEP_MODE_OFF_FLAG:
            return level_flag_step(raw, LEVEL_OFF_FLAG, delta);
        case STEP_MODE_VALUE:
            return plain_step(kind, raw, delta);
        default:
            // An unknown mode returns the word unchanged, so nothing is written.
            return raw;
    }
}

// A filter word steps its shape or, in slope mode, to the next enabled slope.
uint16_t step_filter_shape(int kind, uint16_t raw, int delta, int mode) {
    const int side = kind_behaviour_of(kind).filter_side;
    const std::optional<filter_pos> pos = filter_decode(raw, side);
    // A word that does not decode has no shape or slope to step from, so a step in any mode or
    // direction lands on this first code.
    if (!pos) return filter_codes[side][0].codes[0];  // 12 dB Butterworth
    int shape = pos->shape;
    int slope = pos->slope;
    if (mode == STEP_MODE_VALUE) {
        shape = static_cast<int>(limited(int64_t{shape} + delta, 0, FILTER_SHAPES - 1));
    } else if (mode == STEP_MODE_SLOPE) {
        if (delta > 0) {
            const int above = enabled_slope(side, slope + 1, 1);
            // With nothing enabled above, the search runs down from the top and finds the highest
            // enabled slope, so stepping stops there instead of wrapping. The downward case
            // mirrors this from slope 0.
            slope = above >= 0 ? above : enabled_slope(side, FILTER_SLOPES - 1, -1);
        } else {
            const int below = enabled_slope(side, slope - 1, -1);
            slope = below >= 0 ? below : enabled_slope(side, 0, 1);
        }
    } else {
        return raw;
    }
    // Shape and slope change separately, and the word is looked up again from both, so a shape
    // step keeps the slope and a slope step keeps the shape.
    return filter_codes[side][slope].codes[shape];
}

}  // namespace kind_ops
