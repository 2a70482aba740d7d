/*
 * Checks how a meter turns a signed level byte into lit rows. A table gives 0 to 12 steps for the
 * level, the step rule moves the shown value towards ten times that number, and the zone functions
 * divide the range and the pixel height into green, yellow and red. The shown value is passed in
 * and returned by the caller on each update, so the fall can be followed call by call.
 */
#include <gtest/gtest.h>

#include "geometry/meter_math.h"

namespace {

struct segment_row {
    const char* name;
    int level;  // signed level byte
    int steps;
};

class meter_segments : public testing::TestWithParam<segment_row> {};

TEST_P(meter_segments, lights_the_steps_of_the_level_law) {
    // The table is indexed by the unsigned byte, so -31 reads entry 225; without the cast a
    // negative level would index before the table.
    EXPECT_EQ(meter_segment_table[static_cast<uint8_t>(GetParam().level)], GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    meter_law, meter_segments,
    testing::Values(segment_row{"most_negative", -128, 0}, segment_row{"minus_31", -31, 0},
                    segment_row{"minus_30", -30, 1}, segment_row{"minus_21", -21, 1},
                    segment_row{"minus_20", -20, 2}, segment_row{"minus_11", -11, 2},
                    segment_row{"minus_10", -10, 3}, segment_row{"minus_8", -8, 3},
                    segment_row{"minus_7", -7, 4}, segment_row{"minus_5", -5, 4},
                    segment_row{"minus_4", -4, 5}, segment_row{"minus_3", -3, 5},
                    segment_row{"minus_2", -2, 6}, segment_row{"minus_1", -1, 6},
                    segment_row{"zero", 0, 7}, segment_row{"one", 1, 7}, segment_row{"two", 2, 8},
                    segment_row{"three", 3, 8}, segment_row{"four", 4, 9}, segment_row{"six", 6, 9},
                    segment_row{"seven", 7, 10}, segment_row{"nine", 9, 10},
                    segment_row{"ten", 10, 11}, segment_row{"thirteen", 13, 11},
                    segment_row{"fourteen", 14, 12}, segment_row{"most_positive", 127, 12}),
    [](const testing::TestParamInfo<segment_row>& info) { return info.param.name; });

TEST(meter_step_rule, rises_at_once_to_the_reading) {
    EXPECT_EQ(meter_next_value(0, 0), 70);  // level 0: the whole green zone
    EXPECT_EQ(meter_next_value(0, 14), 120);
    // The reading for -31 is 0, below the shown 30, so the value drops by 5 instead of jumping.
    EXPECT_EQ(meter_next_value(30, static_cast<uint8_t>(-31)), 25);
    EXPECT_EQ(meter_next_value(70, 14), 120);
}

TEST(meter_step_rule, falls_by_five_per_update_after_a_peak) {
    const uint8_t silence = static_cast<uint8_t>(-128);
    int32_t v = meter_next_value(0, 127);
    ASSERT_EQ(v, 120);
    int updates = 0;
    // The limit of 100 ends the loop even if the value stops falling; 120 / 5 = 24 updates are
    // expected.
    while (v > 0 && updates < 100) {
        const int32_t next = meter_next_value(v, silence);
        EXPECT_EQ(next, v - 5);
        v = next;
        ++updates;
    }
    EXPECT_EQ(updates, 24);
    EXPECT_EQ(v, 0);
    // A reading above the falling value stops the fall there.
    EXPECT_EQ(meter_next_value(72, 0), 70);
    // The reading is 70 again, but 90 - 5 = 85 is still above it, so the full step applies.
    EXPECT_EQ(meter_next_value(90, 0), 85);
}

TEST(meter_zones, follow_the_range) {
    EXPECT_EQ(meter_zone_tops(0, 120).green_top, 70);
    EXPECT_EQ(meter_zone_tops(0, 120).yellow_top, 110);
    // The tops scale with the range and are cut to whole numbers: 100 * 70 / 120 = 58.3 and 100 *
    // 110 / 120 = 91.7.
    EXPECT_EQ(meter_zone_tops(0, 100).green_top, 58);
    EXPECT_EQ(meter_zone_tops(0, 100).yellow_top, 91);
}

TEST(meter_zones, split_the_height_and_refuse_empty_zones) {
    meter_bands b{};
    ASSERT_TRUE(meter_band_heights(0, 120, {70, 110}, 120, &b));
    EXPECT_EQ(b.green_h, 70);
    EXPECT_EQ(b.yellow_h, 40);
    EXPECT_EQ(b.red_h, 10);
    ASSERT_TRUE(meter_band_heights(0, 120, {70, 110}, 5, &b));
    // However the rounding falls, the three heights must add up to the full height, or a row would
    // be left unpainted.
    EXPECT_EQ(b.green_h + b.yellow_h + b.red_h, 5);
    EXPECT_FALSE(meter_band_heights(0, 120, {70, 110}, 0, &b));
    // In two rows the green top falls at 1.17 and the yellow top at 1.83, both row 1 once cut.
    EXPECT_FALSE(meter_band_heights(0, 120, {70, 110}, 2, &b));    // no yellow row
    EXPECT_FALSE(meter_band_heights(0, 120, {70, 120}, 120, &b));  // no red row
    EXPECT_FALSE(meter_band_heights(5, 5, {0, 0}, 120, &b));
}

TEST(meter_zones, lit_rows_grow_with_the_value) {
    EXPECT_EQ(meter_lit_rows(60, 0, 120, 240), 120);
    EXPECT_EQ(meter_lit_rows(0, 0, 120, 240), 0);
    EXPECT_EQ(meter_lit_rows(120, 0, 120, 240), 240);
    // An empty range must give 0 rows rather than divide by zero.
    EXPECT_EQ(meter_lit_rows(50, 50, 50, 240), 0);
}

}  // namespace
