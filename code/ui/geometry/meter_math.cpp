/*
 * Turns raw level bytes into meter values, and those into pixel rows. A byte picks its step count
 * from a table built at compile time, meter_next_value weighs that against the previous value, and
 * the remaining functions split and scale a range with integer division.
 */
#include "geometry/meter_math.h"

namespace {

struct segment_row {
    int lo, hi, steps;  // signed level bytes lo..hi light `steps`
};

// The rows must cover -128..127 without a gap, as a level left out would stay at 0 steps.
constexpr segment_row SEGMENT_ROWS[] = {
    {-128, -31, 0}, {-30, -21, 1}, {-20, -11, 2}, {-10, -8, 3}, {-7, -5, 4},
    {-4, -3, 5},    {-2, -1, 6},   {0, 1, 7},     {2, 3, 8},    {4, 6, 9},
    {7, 9, 10},     {10, 13, 11},  {14, 127, 12},
};

constexpr std::array<uint8_t, 256> build_segment_table() {
    std::array<uint8_t, 256> t{};
    for (const segment_row& r : SEGMENT_ROWS)
        for (int level = r.lo; level <= r.hi; ++level)
            t[static_cast<uint8_t>(level)] = static_cast<uint8_t>(r.steps);
    return t;
}

}  // namespace

constinit const std::array<uint8_t, 256> meter_segment_table = build_segment_table();

int32_t meter_next_value(int32_t current, uint8_t level_byte) {
    // Byte 251 is level -5, so 4 steps and a target of 40: from 60 the meter falls to 55, from 42
    // it stops at 40.
    const int32_t target = meter_segment_table[level_byte] * METER_STEP_UNITS;
    const int32_t fallen = current - METER_FALL;
    return target > fallen ? target : fallen;
}

meter_zones meter_zone_tops(int32_t min, int32_t max) {
    return {(max - min) * 7 / 12, (max - min) * 11 / 12};
}

bool meter_band_heights(int32_t min, int32_t max, meter_zones zones, int32_t h, meter_bands* out) {
    if (h <= 0 || max <= min) return false;
    const int32_t green_h = (zones.green_top - min) * h / (max - min);
    const int32_t yellow_h = (zones.yellow_top - zones.green_top) * h / (max - min);
    if (green_h <= 0 || yellow_h <= 0) return false;
    // Red takes the rounding remainder, so the heights add up to h: zones 70 and 110 of 0..120 at
    // h = 100 give 58, 33 and 9.
    const int32_t red_h = h - green_h - yellow_h;
    if (red_h <= 0) return false;
    *out = {red_h, yellow_h, green_h};
    return true;
}

int32_t meter_lit_rows(int32_t value, int32_t min, int32_t max, int32_t h) {
    if (max <= min) return 0;
    const int32_t rows = (value - min) * h / (max - min);
    return rows < 0 ? 0 : (rows > h ? h : rows);
}
