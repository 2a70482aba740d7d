/*
 * Checks that stepping a mixer parameter turns its raw 16-bit word into the right next one. The
 * first tests pin entries of the step tables by index, and the expected words in the later rows
 * follow from those entries. Row structs then feed named cases through parameterised suites into
 * nearest_index, value_step_kind and value_position, which get their whole input as arguments. The
 * last tests go through value_step, which works on parameter ids and the shared parameter table,
 * so their fixture resets that state before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core_reset.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_step.h"

namespace {

// GoogleTest calls this for each row to name the test after the row instead of its position. The
// name becomes part of the test's id, so it must be non-empty, unique within its instantiation and
// made of letters, digits and underscores.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// N is deduced from the array, so a table that grows or shrinks is still checked to its end.
template <size_t N>
void expect_ascending(const std::array<float, N>& table) {
    // Starts at 1 because each entry is compared with the one before it. The comparison is strict:
    // two equal neighbours would give a step that changes nothing.
    for (size_t i = 1; i < N; i++)
        EXPECT_LT(table[i - 1], table[i]) << "entry " << i;
}

TEST(values_step_tables, ratio_steps) {
    // Entries 10 and 11 mark the change from fine to half steps. The row ratio_2_up_to_2_5 relies
    // on it: raw 20 is 2.0, entry 10, and one step up gives entry 11, raw 25.
    expect_ascending(ratio_steps);
    EXPECT_FLOAT_EQ(ratio_steps[0], 1.0f);
    EXPECT_FLOAT_EQ(ratio_steps[10], 2.0f);
    EXPECT_FLOAT_EQ(ratio_steps[11], 2.5f);
    EXPECT_FLOAT_EQ(ratio_steps[46], 20.0f);
}

TEST(values_step_tables, level_steps) {
    expect_ascending(level_steps);
    // A level's raw word is (dB + 120) * 10, so this entry is raw 0, the bottom of a fader. The
    // next entry is already -99 dB, a jump of 21 dB in one step.
    EXPECT_FLOAT_EQ(level_steps[0], -120.0f);
    EXPECT_FLOAT_EQ(level_steps[1], -99.0f);
    // Entries 47, 69 and 90 are raw 1100, 1200 and 1300, the words that many fader and send rows
    // start from or end on.
    EXPECT_FLOAT_EQ(level_steps[47], -10.0f);
    EXPECT_FLOAT_EQ(level_steps[69], 0.0f);
    EXPECT_FLOAT_EQ(level_steps[90], 10.0f);
}

TEST(values_step_tables, frequency_steps) {
    expect_ascending(frequency_steps);
    // The first two entries differ by 0.1 Hz and act as separate limits: the high-pass rows go
    // down to 19.6 as their off position, while the low-pass and band rows stop at 19.7.
    const float head[] = {19.6f, 19.7f, 20.0f, 20.6f, 21.2f, 21.9f};
    for (size_t i = 0; i < std::size(head); i++)
        EXPECT_FLOAT_EQ(frequency_steps[i], head[i]);
    EXPECT_FLOAT_EQ(frequency_steps[56], 98.7f);  // last one with a decimal
    // From here on the raw word is plain hertz. Below 100 Hz it is tenths of a hertz with 0x8000
    // set, so a step up from 98.7 goes from 0x8000 | 987 to 102.
    EXPECT_FLOAT_EQ(frequency_steps[57], 102.0f);
    EXPECT_FLOAT_EQ(frequency_steps[58], 105.0f);
    EXPECT_FLOAT_EQ(frequency_steps[234], 19022.0f);
    EXPECT_FLOAT_EQ(frequency_steps[235], 19593.0f);
    // The high-pass and band rows stop at this entry. The low-pass rows go one further, to 20600,
    // which serves as their off position.
    EXPECT_FLOAT_EQ(frequency_steps[236], 20000.0f);
    EXPECT_FLOAT_EQ(frequency_steps[237], 20600.0f);
}

TEST(values_step_tables, q_steps) {
    expect_ascending(q_steps);
    EXPECT_FLOAT_EQ(q_steps[0], 0.6f);
    EXPECT_FLOAT_EQ(q_steps[1], 0.636f);
    EXPECT_FLOAT_EQ(q_steps[2], 0.674f);
    EXPECT_FLOAT_EQ(q_steps[8], 0.956f);
    // Raw Q is in hundredths. Raw 96 is 0.96, nearest to entry 8 (0.956), so one step up lands
    // here and gives 100.
    EXPECT_FLOAT_EQ(q_steps[9], 1.0f);
    EXPECT_FLOAT_EQ(q_steps[10], 1.075f);
    EXPECT_FLOAT_EQ(q_steps[65], 26.487f);
    // Written as raw 2808, since 28.076 rounds to 28.08. The row q_top_stays starts from that
    // rounded word and must still find this last entry.
    EXPECT_FLOAT_EQ(q_steps[66], 28.076f);
}

// One lookup in the small table of the test below: the value searched for and the index expected
// back.
struct nearest_row {
    const char* name;
    double x;
    int index;
};

class nearest_rows : public testing::TestWithParam<nearest_row> {};

TEST_P(nearest_rows, finds_nearest_entry) {
    // The gaps are uneven on purpose: the midpoint between 2 and 4 is exactly 3.0, which a double
    // holds without error, so the tie row tests a true tie.
    const float table[] = {1.0f, 2.0f, 4.0f};
    EXPECT_EQ(nearest_index(table, 3, GetParam().x), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    values_step, nearest_rows,
    testing::Values(nearest_row{"below_first", -5.0, 0}, nearest_row{"on_first", 1.0, 0},
                    nearest_row{"above_last", 9.0, 2}, nearest_row{"nearer_lower", 2.9, 1},
                    nearest_row{"nearer_upper", 3.1, 2}, nearest_row{"tie_goes_up", 3.0, 2},
                    nearest_row{"on_inner_entry", 2.0, 1}),
    row_name<nearest_row>);

TEST(values_step, nearest_index_of_an_empty_table_is_0) {
    // With a count of 0 the null table must not be read.
    EXPECT_EQ(nearest_index(nullptr, 0, 1.0), 0);
    // Comparisons with NaN are false, so no entry can count as nearer than another. The result
    // must still be a usable index.
    EXPECT_EQ(nearest_index(level_steps.data(), LEVEL_STEP_COUNT, std::nan("")), 0);
}

// One call of value_step_kind and the whole word it must return, flag bits included.
struct step_row {
    const char* name;
    int kind;
    // The coding depends on the kind. Levels are tenths of a dB offset by 1200, with flags in
    // 0x8000 and 0x4000. Thresholds are sign and magnitude in tenths: 0x807B is -12.3 because 0x7B
    // is 123.
    uint16_t raw;
    // Table kinds and switches use just its direction, so 40 moves a fader by one entry. Effect
    // parameters and filter shapes add the whole amount and are then limited. Zero counts as up
    // for a fader level and a switch, but clears a fader flag and lowers a filter slope.
    int delta;
    // Picks the part of the word to change. For faders and sends 0 is the level, 1 the 0x4000 flag
    // and 2 the 0x8000 flag; for filter words 0 is the shape and 1 the slope. A fader in mode 3
    // keeps its word.
    int mode;
    // Matters to the effect parameter rows, where it sets the upper limit: type 1 holds parameter
    // 1 to 30. With type 0 the result is 0 whatever the raw value was. Rows of other kinds pass 0.
    int effect_type;
    uint16_t result;
};

class step_rows : public testing::TestWithParam<step_row> {};

TEST_P(step_rows, gives_new_raw_value) {
    const step_row& row = GetParam();
    EXPECT_EQ(value_step_kind(row.kind, row.raw, row.delta, row.mode, row.effect_type), row.result);
}

INSTANTIATE_TEST_SUITE_P(
    values_step, step_rows,
    testing::Values(
        // Faders and sends walk the level table; flags stay.
        step_row{"fader_minus_10_up", KIND_FADER, 1100, 1, 0, 0, 1105},
        step_row{"fader_minus_10_down", KIND_FADER, 1100, -1, 0, 0, 1088},
        step_row{"fader_top_stays", KIND_FADER, 1300, 1, 0, 0, 1300},
        step_row{"fader_minus_10_2_up", KIND_FADER, 1098, 1, 0, 0, 1105},
        step_row{"fader_big_delta_one_entry", KIND_FADER, 1100, 40, 0, 0, 1105},
        step_row{"fader_zero_delta_steps_up", KIND_FADER, 1100, 0, 0, 0, 1105},
        step_row{"fader_bottom_stays", KIND_FADER, 0, -1, 0, 0, 0},
        step_row{"fader_keeps_flags", KIND_FADER, 0xC000 | 1100, 1, 0, 0, 0xC000 | 1105},
        step_row{"send_steps_above_0_db", KIND_SEND, 1200, 1, 0, 0, 1205},
        step_row{"send_top_is_plus_10", KIND_SEND, 1295, 1, 0, 0, 1300},
        step_row{"fader_on_flag_set", KIND_FADER, 1100, 1, 2, 0, 0x8000 | 1100},
        step_row{"fader_on_flag_cleared", KIND_FADER, 0xC000 | 1100, -1, 2, 0, 0x4000 | 1100},
        step_row{"fader_on_flag_zero_delta_clears", KIND_FADER, 0x8000 | 1100, 0, 2, 0, 1100},
        step_row{"send_off_flag_set", KIND_SEND, 0x8000 | 700, 3, 1, 0, 0xC000 | 700},
        step_row{"send_off_flag_cleared", KIND_SEND, 0x4000 | 700, -3, 1, 0, 700},
        step_row{"makeup_generic_tenth", KIND_MAKEUP, 0x8000 | 1250, 1, 0, 0, 0x8000 | 1251},
        step_row{"makeup_top_stays", KIND_MAKEUP, 1400, 1, 0, 0, 1400},
        step_row{"makeup_flag", KIND_MAKEUP, 1250, 1, 1, 0, 0x4000 | 1250},
        step_row{"level_unknown_mode_unchanged", KIND_FADER, 1100, 1, 3, 0, 1100},
        // Threshold in half decibels.
        step_row{"threshold_minus_12_3_up", KIND_THRESHOLD, 0x807B, 1, 0, 0, 0x8078},
        step_row{"threshold_minus_12_3_down", KIND_THRESHOLD, 0x807B, -1, 0, 0, 0x807D},
        step_row{"threshold_minus_12_5_down", KIND_THRESHOLD, 0x807D, -1, 0, 0, 0x8082},
        step_row{"threshold_minus_12_5_up", KIND_THRESHOLD, 0x807D, 1, 0, 0, 0x8078},
        step_row{"threshold_minus_0_2_up_to_0", KIND_THRESHOLD, 0x8002, 1, 0, 0, 0},
        step_row{"threshold_positive_down", KIND_THRESHOLD, 3, -1, 0, 0, 0},
        step_row{"threshold_top_stays", KIND_THRESHOLD, 100, 1, 0, 0, 100},
        step_row{"threshold_bottom_stays", KIND_THRESHOLD, 0x8320, -1, 0, 0, 0x8320},
        // Ratio table.
        step_row{"ratio_3_up", KIND_RATIO, 30, 1, 0, 0, 35},
        step_row{"ratio_3_3_up", KIND_RATIO, 33, 1, 0, 0, 40},
        step_row{"ratio_1_1_down", KIND_RATIO, 11, -1, 0, 0, 10},
        step_row{"ratio_2_up_to_2_5", KIND_RATIO, 20, 1, 0, 0, 25},
        step_row{"ratio_top_stays", KIND_RATIO, 200, 1, 0, 0, 200},
        // Frequency tables by kind.
        step_row{"high_pass_off_up", KIND_HP_FREQ, 0x80C4, 1, 0, 0, 0x80C5},
        step_row{"high_pass_19_7_down_to_off", KIND_HP_FREQ, 0x80C5, -1, 0, 0, 0x80C4},
        step_row{"high_pass_top_is_20000", KIND_HP_FREQ, 20000, 1, 0, 0, 20000},
        step_row{"low_pass_20000_up_to_off", KIND_LP_FREQ, 20000, 1, 0, 0, 20600},
        step_row{"low_pass_bottom_is_19_7", KIND_LP_FREQ, 0x80C5, -1, 0, 0, 0x80C5},
        step_row{"band_top_is_20000", KIND_BAND_FREQ, 19593, 1, 0, 0, 20000},
        step_row{"band_20000_stays", KIND_BAND_FREQ, 20000, 1, 0, 0, 20000},
        step_row{"band_bottom_is_19_7", KIND_BAND_FREQ, 0x80C4, -1, 0, 0, 0x80C5},
        step_row{"band_crosses_100_hz", KIND_BAND_FREQ, 0x8000 | 987, 1, 0, 0, 102},
        step_row{"band_below_100_hz_in_tenths", KIND_BAND_FREQ, 102, -1, 0, 0, 0x8000 | 987},
        // Q table.
        step_row{"q_1_41_up", KIND_BAND_Q, 141, 1, 0, 0, 152},
        step_row{"q_entry_9_is_1", KIND_BAND_Q, 96, 1, 0, 0, 100},
        step_row{"q_bottom_stays", KIND_BAND_Q, 60, -1, 0, 0, 60},
        step_row{"q_top_stays", KIND_BAND_Q, 2808, 1, 0, 0, 2808},
        // Filter words.
        step_row{"filter_slope_up_to_24", KIND_HP_SHAPE, 8, 1, 1, 0, 20},
        step_row{"filter_slope_top_stays", KIND_HP_SHAPE, 20, 1, 1, 0, 20},
        step_row{"filter_shape_up", KIND_HP_SHAPE, 20, 1, 0, 0, 22},
        step_row{"filter_slope_down_to_12", KIND_LP_SHAPE, 23, -1, 1, 0, 11},
        step_row{"filter_slope_zero_delta_down", KIND_LP_SHAPE, 21, 0, 1, 0, 9},
        step_row{"filter_slope_from_disabled_48_down", KIND_HP_SHAPE, 28, -1, 1, 0, 22},
        step_row{"filter_slope_from_disabled_48_up", KIND_HP_SHAPE, 28, 1, 1, 0, 22},
        step_row{"filter_shape_whole_delta_limited", KIND_HP_SHAPE, 8, 5, 0, 0, 12},
        step_row{"filter_shape_below_limited", KIND_LP_SHAPE, 13, -9, 0, 0, 9},
        step_row{"filter_no_code_high_pass", KIND_HP_SHAPE, 0, 1, 0, 0, 8},
        step_row{"filter_no_code_low_pass", KIND_LP_SHAPE, 0, 1, 1, 0, 9},
        step_row{"filter_other_side_code", KIND_HP_SHAPE, 9, 1, 1, 0, 8},
        // Effect parameters move by the whole delta.
        step_row{"effect_param1_limited", KIND_EFFECT_PARAM1, 29, 5, 0, 1, 30},
        step_row{"effect_param1_whole_delta", KIND_EFFECT_PARAM1, 10, 5, 0, 8, 15},
        step_row{"effect_param1_floor", KIND_EFFECT_PARAM1, 2, -5, 0, 8, 0},
        step_row{"effect_param1_no_type", KIND_EFFECT_PARAM1, 20, 1, 0, 0, 0},
        step_row{"effect_param2_limited", KIND_EFFECT_PARAM2, 98, 5, 0, 6, 100},
        step_row{"effect_param2_no_type", KIND_EFFECT_PARAM2, 50, 1, 0, 40, 0},
        // Switches and the generic step.
        step_row{"switch_on", KIND_SWITCH, 0, 1, 0, 0, 1},
        step_row{"switch_zero_delta_on", KIND_SWITCH, 0, 0, 0, 0, 1},
        step_row{"switch_off", KIND_SWITCH, 1, -4, 0, 0, 0},
        step_row{"pan_up", KIND_PAN, 100, 1, 0, 0, 101},
        step_row{"pan_left_down", KIND_PAN, 70, -1, 0, 0, 69},
        step_row{"pan_right_limit", KIND_PAN, 200, 1, 0, 0, 200},
        step_row{"gain_top_stays", KIND_GAIN, 45, 1, 0, 0, 45},
        step_row{"gate_threshold_down", KIND_GATE_THRESHOLD, 40, -1, 0, 0, 41},
        step_row{"gate_threshold_top_stays", KIND_GATE_THRESHOLD, 0, 1, 0, 0, 0},
        step_row{"attack_bottom_stays", KIND_ATTACK, 30, -1, 0, 0, 30},
        step_row{"release_steps_one_ms", KIND_RELEASE, 1000, 1, 0, 0, 1010},
        step_row{"delay_tenth", KIND_DELAY, 45, 1, 0, 0, 46},
        step_row{"eq_gain_tenth", KIND_BAND_GAIN, 500, -1, 0, 0, 499},
        step_row{"eq_gain_top", KIND_BAND_GAIN, 620, 1, 0, 0, 620},
        step_row{"program_bottom", KIND_PROGRAM, 1, -1, 0, 0, 1},
        step_row{"polarity_up", KIND_POLARITY, 0, 1, 0, 0, 1},
        step_row{"shift_top", KIND_SHIFT, 3, 1, 0, 0, 3},
        step_row{"plain_top", KIND_PLAIN, 65535, 1, 0, 0, 65535},
        step_row{"setting_up", KIND_SETTING, 50, 1, 0, 0, 51}),
    row_name<step_row>);

// A fine step (Ctrl on the wheel) walks the descriptor's fine step where the table is coarser:
// levels by 0.1 dB up to the table's +10 dB, ratios by 0.1, Q by 0.01. Flag modes and kinds
// without fine steps step as without it.
struct fine_row {
    // Names may repeat those of step_rows, because the two suites are separate and uniqueness
    // counts within one instantiation.
    const char* name;
    int kind;
    uint16_t raw;
    int delta;
    // As in step_row. Mode 2 still sets the 0x8000 flag, since a fine step affects the level and
    // not the flags.
    int mode;
    uint16_t result;
};

class fine_rows : public testing::TestWithParam<fine_row> {};

TEST_P(fine_rows, gives_new_raw_value) {
    const fine_row& row = GetParam();
    // The 0 is the effect type, which no row here depends on; the last argument asks for the fine
    // step.
    EXPECT_EQ(value_step_kind(row.kind, row.raw, row.delta, row.mode, 0, true), row.result);
}

// The fine step starts from the raw word itself and does not snap to the table: 1100 down gives
// 1099, where the coarse step gives 1088. In fader_keeps_flags the result 0xC001 | 1100 equals
// 0xC000 | 1101, because 1100 is even.
INSTANTIATE_TEST_SUITE_P(
    values_step, fine_rows,
    testing::Values(fine_row{"fader_unity_up_a_tenth", KIND_FADER, 1200, 1, 0, 1201},
                    fine_row{"fader_minus_10_down_a_tenth", KIND_FADER, 1100, -1, 0, 1099},
                    fine_row{"fader_off_up_a_tenth", KIND_FADER, 0, 1, 0, 1},
                    fine_row{"fader_top_stays", KIND_FADER, 1300, 1, 0, 1300},
                    fine_row{"fader_keeps_flags", KIND_FADER, 0xC000 | 1100, 1, 0, 0xC001 | 1100},
                    fine_row{"fader_flag_mode_as_coarse", KIND_FADER, 1100, 1, 2, 0x8000 | 1100},
                    fine_row{"send_above_0_db", KIND_SEND, 1200, 1, 0, 1201},
                    fine_row{"send_top_is_plus_10", KIND_SEND, 1300, 1, 0, 1300},
                    fine_row{"ratio_4_down_a_tenth", KIND_RATIO, 40, -1, 0, 39},
                    fine_row{"ratio_top_stays", KIND_RATIO, 200, 1, 0, 200},
                    fine_row{"q_1_up_a_hundredth", KIND_BAND_Q, 100, 1, 0, 101},
                    fine_row{"q_bottom_stays", KIND_BAND_Q, 60, -1, 0, 60},
                    fine_row{"band_frequency_walks_its_table", KIND_BAND_FREQ, 1019, 1, 0, 1050},
                    fine_row{"threshold_half_db_as_coarse", KIND_THRESHOLD, 0x807B, 1, 0, 0x8078},
                    fine_row{"pan_one_step_as_coarse", KIND_PAN, 100, 1, 0, 101}),
    row_name<fine_row>);

TEST(values_step, kinds_without_fine_steps_step_finely_as_they_step_plainly) {
    // The expected answer, written out by hand. A kind that gains or loses its fine step must be
    // changed here too, or the check on value_has_fine_step fails.
    const int with_fine[] = {KIND_FADER, KIND_SEND, KIND_RATIO, KIND_BAND_Q};
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        const bool fine =
            std::find(std::begin(with_fine), std::end(with_fine), kind) != std::end(with_fine);
        EXPECT_EQ(value_has_fine_step(kind), fine) << "kind " << kind;
        // For these kinds the two calls are meant to differ, and fine_rows covers them.
        if (fine) continue;
        // Includes zero, a negative threshold, a level with a flag and the largest word. Many lie
        // outside a given kind's range, which is fine here: the two calls need to agree, whatever
        // the result is.
        for (uint16_t raw : {0, 1, 60, 100, 500, 1019, 1200, 0x807B, 0x8000 | 1100, 65535})
            for (int delta : {-1, 1})
                for (int mode : {0, 1, 2})
                    EXPECT_EQ(value_step_kind(kind, raw, delta, mode, 1, true),
                              value_step_kind(kind, raw, delta, mode, 1, false))
                        << "kind " << kind << " raw " << raw << " delta " << delta;
    }
}

// A raw word and its place on the kind's range as a whole percentage, 0 at the bottom and 100 at
// the top.
struct position_row {
    const char* name;
    int kind;
    uint16_t raw;
    int position;
};

class position_rows : public testing::TestWithParam<position_row> {};

TEST_P(position_rows, gives_position_on_range) {
    EXPECT_EQ(value_position(GetParam().kind, GetParam().raw), GetParam().position);
}

// Table kinds count entries, not units: 0 dB is entry 69 of 90, and 6900 / 90 cuts down to 76.
// Bands count from 19.7 Hz, so 1019 is 134 of 235 steps, or 57. Kinds without a table use their
// range: gain 15 of 45 gives 33. A gate threshold is reversed, so raw 0 gives 100, and words
// beyond its range stay at 0.
INSTANTIATE_TEST_SUITE_P(
    values_step, position_rows,
    testing::Values(position_row{"fader_unity_entry_69", KIND_FADER, 1200, 76},
                    position_row{"fader_bottom", KIND_FADER, 0, 0},
                    position_row{"send_top", KIND_SEND, 0x8000 | 1300, 100},
                    position_row{"ratio_top", KIND_RATIO, 200, 100},
                    position_row{"high_pass_off", KIND_HP_FREQ, 0x80C4, 0},
                    position_row{"high_pass_20000", KIND_HP_FREQ, 20000, 100},
                    position_row{"low_pass_20600", KIND_LP_FREQ, 20600, 100},
                    position_row{"band_1000", KIND_BAND_FREQ, 1019, 134 * 100 / 235},
                    position_row{"q_entry_9", KIND_BAND_Q, 100, 9 * 100 / 66},
                    position_row{"threshold_always_0", KIND_THRESHOLD, 100, 0},
                    position_row{"eq_gain_always_0", KIND_BAND_GAIN, 620, 0},
                    position_row{"pan_centre", KIND_PAN, 100, 50},
                    position_row{"pan_left", KIND_PAN, 0, 0},
                    position_row{"gain_third", KIND_GAIN, 15, 33},
                    position_row{"gate_threshold_top", KIND_GATE_THRESHOLD, 0, 100},
                    position_row{"gate_threshold_beyond_range", KIND_GATE_THRESHOLD, 500, 0},
                    position_row{"attack_bottom", KIND_ATTACK, 30, 0},
                    position_row{"makeup_half", KIND_MAKEUP, 1300, 50},
                    position_row{"setting_half", KIND_SETTING, 50, 50},
                    position_row{"plain_top", KIND_PLAIN, 65535, 100}),
    row_name<position_row>);

// For tests that use the shared parameter table and its pending writes. Without the reset, a write
// left by one test could make the pending checks of the next one fail.
class values_step_table : public testing::Test {
  protected:
    void SetUp() override { core_state_reset(); }
};

TEST_F(values_step_table, value_step_writes_only_a_changed_value) {
    const int fader = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    param_put(fader, 1300);
    EXPECT_EQ(value_step(fader, 1, 0), 1300);
    // At the top the step gives the same value, so nothing is queued. This also shows that
    // param_put by itself marks no write as pending.
    EXPECT_FALSE(param_write_pending(fader));

    param_put(fader, 0x8000 | 1100);
    // The returned word, the stored word and the pending mark must agree, and the 0x8000 flag must
    // survive the level step.
    EXPECT_EQ(value_step(fader, 1, 0), 0x8000 | 1105);
    EXPECT_EQ(param_get(fader), 0x8000 | 1105);
    EXPECT_TRUE(param_write_pending(fader));
}

TEST_F(values_step_table, value_step_limits_effect_parameters_by_the_strip_type) {
    // value_step has no argument for the effect type, so it has to come from the FX_TYPE of the
    // same strip. All three ids therefore name strip 1.
    const int type = param_id(BLOCK_EFFECT, 1, FX_TYPE);
    const int p1 = param_id(BLOCK_EFFECT, 1, FX_PARAM1);
    const int p2 = param_id(BLOCK_EFFECT, 1, FX_PARAM2);
    param_put(type, 1);
    param_put(p1, 29);
    // 29 + 5 is 34, cut to 30 for type 1.
    EXPECT_EQ(value_step(p1, 5, 0), 30);
    EXPECT_EQ(param_get(p1), 30);

    param_put(type, 16);  // tremolo: parameter 1 up to 127
    // Continues from the stored 30: 30 + 100 is 130, cut to 127.
    EXPECT_EQ(value_step(p1, 100, 0), 127);
    param_put(type, 0);
    param_put(p2, 50);
    EXPECT_EQ(value_step(p2, 1, 0), 0);
}

TEST_F(values_step_table, value_step_of_an_id_beyond_the_table_changes_nothing) {
    // PARAM_COUNT is the first id past the end and -1 the last one before the start. Both must
    // return 0 and queue no write.
    EXPECT_EQ(value_step(PARAM_COUNT, 1, 0), 0);
    EXPECT_EQ(value_step(-1, 1, 0), 0);
    EXPECT_EQ(param_get(PARAM_COUNT), 0);
    EXPECT_FALSE(writes_pending());
}

}  // namespace
