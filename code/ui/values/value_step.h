#pragma once
// Stepping a parameter by the wheel, encoders, arrows and knobs, over fixed tables of
// musically spaced values where the kind has one; and the position of a value on its range.
#include <array>
#include <cstdint>

constexpr int RATIO_STEP_COUNT = 47;
constexpr int LEVEL_STEP_COUNT = 91;
constexpr int FREQUENCY_STEP_COUNT = 238;
constexpr int Q_STEP_COUNT = 67;

// Values in the kind's display unit, ascending.
extern const std::array<float, RATIO_STEP_COUNT> ratio_steps;
extern const std::array<float, LEVEL_STEP_COUNT> level_steps;
extern const std::array<float, FREQUENCY_STEP_COUNT> frequency_steps;
extern const std::array<float, Q_STEP_COUNT> q_steps;

// What a step changes: the value; for level words the off flag (bit 14) or the on flag
// (bit 15); for filter words the shape (value mode) or the slope (off-flag mode).
enum : int {
    STEP_MODE_VALUE = 0,
    STEP_MODE_OFF_FLAG = 1,
    STEP_MODE_SLOPE = 1,
    STEP_MODE_ON_FLAG = 2,
};

// Index of the entry of table[0..n-1] nearest to x; a tie goes to the upper entry.
int nearest_index(const float* table, int n, double x);

// Raw value after one step of a raw value of the kind. Only the sign of delta counts
// (0 steps up), except for effect parameters, which move by the whole delta, and for the
// filter shape. effect_type is the strip's effect type (effect parameters only). A fine step
// of a value (mode STEP_MODE_VALUE) whose kind has fine steps moves by the descriptor's fine
// step instead of along the table; other kinds step as without it.
uint16_t value_step_kind(int kind, uint16_t raw, int delta, int mode, int effect_type,
                         bool fine = false);
// Whether a fine step of the kind differs from its plain step.
bool value_has_fine_step(int kind);

// Steps parameter id and writes the result with param_set when it differs from the stored
// value; returns the result.
uint16_t value_step(int id, int delta, int mode, bool fine = false);

// Position 0..100 of a raw value on its kind's range (arcs and bars).
int value_position(int kind, uint16_t raw);
