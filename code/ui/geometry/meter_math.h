#pragma once
// Level-meter law, zones and update rule, free of Qt.
#include <array>
#include <cstdint>

inline constexpr int32_t METER_STEP_UNITS = 10;  // meter units per lit step
inline constexpr int32_t METER_FALL = 5;         // most a meter falls per update

// Lit steps 0..12 by level byte (a signed level -128..-1 is read as 128..255).
extern const std::array<uint8_t, 256> meter_segment_table;

// The next meter value: rises to the reading at once, falls by at most METER_FALL.
int32_t meter_next_value(int32_t current, uint8_t level_byte);

// Zone tops of a range, counted from 0: green up to green_top, yellow up to yellow_top.
struct meter_zones {
    int32_t green_top;
    int32_t yellow_top;
};
meter_zones meter_zone_tops(int32_t min, int32_t max);

// Pixel heights of the red (top), yellow and green (bottom) zones of a meter h pixels high;
// false when any of them would be empty.
struct meter_bands {
    int32_t red_h, yellow_h, green_h;
};
bool meter_band_heights(int32_t min, int32_t max, meter_zones zones, int32_t h, meter_bands* out);

// Lit rows, counted from the bottom, for a value on a meter of h rows.
int32_t meter_lit_rows(int32_t value, int32_t min, int32_t max, int32_t h);
