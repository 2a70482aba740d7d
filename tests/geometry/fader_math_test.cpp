/*
 * Checks the fader's arithmetic without a window, in two stages. The taper turns a level in tenths
 * of a dB into a position from 0 to 1000 and back, through a table of levels whose entries are
 * evenly spaced in position. The geometry then turns positions into pixel rows for the knob, the
 * lit track and drags, all from one layout computed beforehand. Levels and rows outside the range
 * are held to its ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "geometry/fader_math.h"

namespace {

// Serves both directions: in is a level and out a position for value_to_pos, and the other way
// round for pos_to_value.
struct taper_row {
    const char* name;
    int32_t in;
    int32_t out;
};

std::string row_name(const testing::TestParamInfo<taper_row>& info) {
    return info.param.name;
}

class value_to_pos : public testing::TestWithParam<taper_row> {};

TEST_P(value_to_pos, maps_level_to_position) {
    EXPECT_EQ(taper_value_to_pos(GetParam().in, fader_db_table, FADER_TAPER_COUNT), GetParam().out);
}

// With 61 entries a segment is 1000 / 60, about 16.7 positions, and fractions are cut off. -1120
// is four fifths of the way from -1200 to -1100, and 0.8 * 16.7 gives 13. Level 0 is entry 48,
// which is exactly 800.
INSTANTIATE_TEST_SUITE_P(
    fader_taper, value_to_pos,
    testing::Values(taper_row{"off_at_bottom", -1200, 0}, taper_row{"below_off", -3000, 0},
                    taper_row{"top", 100, 1000}, taper_row{"above_top", 400, 1000},
                    taper_row{"unity_at_800", 0, 800}, taper_row{"entry_minus_25dB", -250, 383},
                    taper_row{"entry_minus_50dB", -500, 116},
                    taper_row{"tie_goes_to_upper_entry", -1150, 8},
                    taper_row{"nearer_upper_entry", -1120, 13},
                    taper_row{"nearer_lower_entry", -1180, 3},
                    taper_row{"just_above_unity", 3, 807}),
    row_name);

class pos_to_value : public testing::TestWithParam<taper_row> {};

TEST_P(pos_to_value, maps_position_to_level) {
    EXPECT_EQ(taper_pos_to_value(GetParam().in, fader_db_table, FADER_TAPER_COUNT), GetParam().out);
}

// Position 383 falls just short of entry 23 at 383.3, so it is still read in segment 22, 0.98 of
// the way along, and comes out as that entry's -250. Position 16 is 0.96 into the first segment:
// -1200 + 96 = -1104.
INSTANTIATE_TEST_SUITE_P(
    fader_taper, pos_to_value,
    testing::Values(taper_row{"bottom", 0, -1200}, taper_row{"below_bottom", -7, -1200},
                    taper_row{"top", 1000, 100}, taper_row{"above_top", 1700, 100},
                    taper_row{"unity", 800, 0}, taper_row{"inside_segment_22", 383, -250},
                    taper_row{"segment_start", 500, -133}, taper_row{"last_segment", 999, 99},
                    taper_row{"first_segment", 16, -1104}),
    row_name);

// The conversion works from the nearest entry, which may be the one above or below the level. This
// guards against a step past either neighbour when that choice switches midway.
TEST(fader_taper, every_level_between_two_entries_lies_between_their_positions) {
    for (int i = 0; i + 1 < FADER_TAPER_COUNT; ++i) {
        const int32_t lo = taper_value_to_pos(fader_db_table[i], fader_db_table, 61);
        const int32_t hi = taper_value_to_pos(fader_db_table[i + 1], fader_db_table, 61);
        for (int32_t v = fader_db_table[i]; v <= fader_db_table[i + 1]; ++v) {
            const int32_t p = taper_value_to_pos(v, fader_db_table, 61);
            EXPECT_GE(p, lo) << "level " << v;
            EXPECT_LE(p, hi) << "level " << v;
        }
    }
}

TEST(fader_taper, positions_and_levels_never_go_backwards) {
    int32_t last = -1;
    // The range goes past both ends of the table, so the clamped parts and their joins are covered
    // too.
    for (int32_t v = -1300; v <= 200; ++v) {
        const int32_t p = taper_value_to_pos(v, fader_db_table, FADER_TAPER_COUNT);
        EXPECT_GE(p, last) << "level " << v;
        last = p;
    }
    int32_t last_value = -100000;
    for (int32_t p = 0; p <= 1000; ++p) {
        const int32_t v = taper_pos_to_value(p, fader_db_table, FADER_TAPER_COUNT);
        EXPECT_GE(v, last_value) << "position " << p;
        last_value = v;
    }
}

TEST(fader_taper, works_with_any_increasing_table_and_tolerates_empty_ones) {
    const int32_t table[] = {0, 10, 100};
    // Three entries make two segments of 500 positions, and 5 is halfway through the first.
    EXPECT_EQ(taper_value_to_pos(5, table, 3), 250);  // tie -> upper entry, interpolated below
    EXPECT_EQ(taper_value_to_pos(100, table, 3), 1000);
    // Position 750 is halfway from 10 to 100.
    EXPECT_EQ(taper_pos_to_value(750, table, 3), 55);
    // Fewer than two entries make no segment to interpolate in, so the result is 0, as it is for a
    // null table.
    EXPECT_EQ(taper_value_to_pos(5, table, 0), 0);
    EXPECT_EQ(taper_value_to_pos(5, table, 1), 0);
    EXPECT_EQ(taper_pos_to_value(500, table, 1), 0);
    EXPECT_EQ(taper_pos_to_value(500, nullptr, 3), 0);
}

TEST(fader_taper, scale_marks_span_the_whole_travel) {
    const int32_t* pos = fader_mark_positions();
    EXPECT_EQ(pos[0], 0);
    // The eighth mark is 0 dB, the level that the taper puts at 800.
    EXPECT_EQ(pos[7], 800);
    EXPECT_EQ(pos[FADER_MARK_COUNT - 1], 1000);
}

TEST(fader_geometry, lays_out_track_ticks_and_travel_from_the_knob_size) {
    const fader_geometry g = fader_layout(130, 400, 16, 16, 40, 70, 27);
    EXPECT_EQ(g.tick_len, 10);
    EXPECT_EQ(g.label_gap, 4);
    EXPECT_EQ(g.tick_gap, 13);
    EXPECT_EQ(g.track_x1, 78);
    EXPECT_EQ(g.track_x2, 81);
    EXPECT_EQ(g.track_y1, 16);
    EXPECT_EQ(g.track_y2, 383);
    // The knob's centre stays half a knob inside the track: 16 + 35 = 51 at the top and 383 - 34 =
    // 349 at the bottom.
    EXPECT_EQ(g.travel_top, 51);
    EXPECT_EQ(g.travel_bottom, 349);
    EXPECT_EQ(fader_layout(130, 400, 16, 16, 10, 70, 27).tick_gap, 4);  // never below 4
}

TEST(fader_geometry, places_the_knob_by_level) {
    const fader_geometry g = fader_layout(130, 400, 16, 16, 40, 70, 27);
    const fader_rect bottom = fader_knob_rect(g, 40, 70, -1200);
    // Both edges are inclusive and the size is even, so the centre has 35 rows above it and 34
    // below, which makes 70.
    EXPECT_EQ(bottom.y1, 349 - 35);
    EXPECT_EQ(bottom.y2, 349 + 34);
    EXPECT_EQ(bottom.x1, 80 - 20);
    EXPECT_EQ(bottom.x2, 80 + 19);
    EXPECT_EQ(fader_knob_rect(g, 40, 70, -5000).y1, bottom.y1);
    EXPECT_EQ(fader_knob_rect(g, 40, 70, 100).y1, 50 - 35);
    EXPECT_EQ(fader_knob_rect(g, 40, 70, 900).y1, 50 - 35);
    // Rows are counted up from travel_bottom over 299 rows, both ends of the travel included: 800
    // gives 239, and 349 - 239 = 110. Position 1000 gives row 50.
    EXPECT_EQ(fader_pos_to_y(g, 800), 110);
}

TEST(fader_geometry, the_lit_track_runs_from_the_knob_down_to_the_off_mark_and_no_further) {
    const fader_geometry g = fader_layout(130, 400, 16, 16, 40, 70, 27);
    const int off_mark = fader_pos_to_y(g, fader_mark_positions()[0]);
    ASSERT_EQ(off_mark, g.travel_bottom);
    struct row {
        int32_t level;
        int top;  // the knob centre
    };
    for (const row r : {row{100, 50}, row{0, 110}, row{-100, fader_pos_to_y(g, 533)}}) {
        SCOPED_TRACE(r.level);
        const fader_rect lit = fader_lit_rect(g, 40, 70, r.level);
        EXPECT_EQ(lit.y1, r.top);
        EXPECT_EQ(lit.y2, off_mark);
        EXPECT_LT(lit.y2, g.track_y2);  // the track's rounded end below stays unlit
        EXPECT_EQ(lit.x1, g.track_x1);
        EXPECT_EQ(lit.x2, g.track_x2);
    }
    // At the bottom the knob's centre is on the off mark itself, which would leave one row lit. An
    // inverted rectangle stands for nothing to draw.
    for (const int32_t off : {FADER_LEVEL_OFF, -5000}) {
        const fader_rect lit = fader_lit_rect(g, 40, 70, off);
        EXPECT_LT(lit.y2, lit.y1) << off;  // nothing lit at the bottom
    }
}

TEST(fader_geometry, drag_point_gives_level_and_clamps_at_the_ends) {
    const fader_geometry g = fader_layout(130, 400, 16, 16, 40, 70, 27);
    // Starts at a value that none of the checks expect, so a call that left it unwritten would
    // show.
    int32_t v = 1;
    ASSERT_TRUE(fader_drag_value(g, g.travel_top, &v));
    EXPECT_EQ(v, 100);
    ASSERT_TRUE(fader_drag_value(g, -200, &v));
    EXPECT_EQ(v, 100);
    ASSERT_TRUE(fader_drag_value(g, g.travel_bottom, &v));
    EXPECT_EQ(v, -1200);
    ASSERT_TRUE(fader_drag_value(g, 5000, &v));
    EXPECT_EQ(v, -1200);
    // A fader no taller than its knob has no travel; a drag must not divide by zero.
    const fader_geometry flat = fader_layout(130, 102, 16, 16, 40, 70, 27);
    // The track is 102 - 32 = 70 rows, exactly the knob's height, so both ends of the travel meet
    // at row 51.
    ASSERT_EQ(flat.travel_top, flat.travel_bottom);
    EXPECT_FALSE(fader_drag_value(flat, 40, &v));
}

}  // namespace
