/*
 * Checks the texts of a channel strip, the placing of its meters beside the fader, and the
 * decoding of a member mask into inputs, effects and outputs. The mask comes as two 32-bit words,
 * the second one starting at slot 32. The member tests call strip_table_init first, so that the
 * strip table is filled before pairs are looked up.
 */
#include <gtest/gtest.h>

#include <string>

#include "geometry/strip_math.h"
#include "model/strip_model.h"

namespace {

// in is a level in tenths of a dB for level_text and a signed percentage for pan_text.
struct text_row {
    const char* name;
    int32_t in;
    const char* text;
};

std::string row_name(const testing::TestParamInfo<text_row>& info) {
    return info.param.name;
}

class level_text : public testing::TestWithParam<text_row> {};

TEST_P(level_text, shows_tenths_of_a_db) {
    EXPECT_EQ(strip_level_text(GetParam().in), GetParam().text);
}

// -5 is the case that needs care with the sign: -5 / 10 is 0 in integer division, which would lose
// the minus. -1200 is the first level shown as off, and one tenth above it is a number again.
INSTANTIATE_TEST_SUITE_P(
    channel_strip, level_text,
    testing::Values(text_row{"off", -1200, "-∞"}, text_row{"far_below_off", -4000, "-∞"},
                    text_row{"just_above_off", -1199, "-119.9dB"},
                    text_row{"minus_5_5", -55, "-5.5dB"}, text_row{"minus_0_5", -5, "-0.5dB"},
                    text_row{"unity", 0, "0.0dB"}, text_row{"top", 100, "10.0dB"}),
    row_name);

class pan_text : public testing::TestWithParam<text_row> {};

TEST_P(pan_text, names_the_side) {
    EXPECT_EQ(strip_pan_text(GetParam().in), GetParam().text);
}

// The sign picks the side and the text shows the magnitude without it.
INSTANTIATE_TEST_SUITE_P(channel_strip, pan_text,
                         testing::Values(text_row{"left_37", -37, "L 37%"},
                                         text_row{"centre", 0, "L = R"},
                                         text_row{"right_5", 5, "R 5%"},
                                         text_row{"hard_left", -100, "L 100%"},
                                         text_row{"hard_right", 100, "R 100%"}),
                         row_name);

TEST(meter_arrangement, four_meters_form_two_pairs_over_the_knob_travel) {
    const meter_arrangement a = meter_arrange(METER_LAYOUT_FOUR, 125, 51, 349);
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a.area_w, 30);
    EXPECT_EQ(a.pad_x, 0);
    // Meters 5 wide leave 2 columns inside a pair (5 to 6) and 4 between the pairs (12 to 15).
    const int xs[] = {0, 7, 16, 23};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.meters[i].x, xs[i]) << i;
        EXPECT_EQ(a.meters[i].w, 5) << i;
        EXPECT_EQ(a.meters[i].y, 50) << i;
        // Rows 50 to 349 are 300 rows, from one above the given travel top down to its bottom.
        EXPECT_EQ(a.meters[i].h, 300) << i;
    }
}

TEST(meter_arrangement, two_meters_and_one_meter) {
    const meter_arrangement two = meter_arrange(METER_LAYOUT_TWO, 125, 51, 349);
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(two.area_w, 20);
    EXPECT_EQ(two.meters[0].x, 0);
    EXPECT_EQ(two.meters[1].x, 12);
    EXPECT_EQ(two.meters[1].w, 8);
    const meter_arrangement one = meter_arrange(METER_LAYOUT_ONE, 125, 51, 349);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.pad_x, 4);
    EXPECT_EQ(one.meters[0].x, 4);
    EXPECT_EQ(one.meters[0].w, 12);  // the whole meter area inside its padding
    // A layout value of 7 falls back to a single meter.
    EXPECT_EQ(meter_arrange(7, 125, 51, 349).count, 1);
}

TEST(strip_members, right_half_of_a_configured_pair_shows_nothing) {
    strip_table_init();
    ASSERT_TRUE(strip_is_stereo(STRIP_CHANNEL, 14));  // 14/15 is a configured pair
    // Bit 15 alone marks the right half, which is shown through its left partner; any still
    // reports that the mask was not empty.
    const member_view right_only = members_from_mask(1u << 15, 0);
    EXPECT_FALSE(right_only.in_section);
    EXPECT_FALSE(right_only.in[15]);
    EXPECT_TRUE(right_only.any);
    const member_view both = members_from_mask(3u << 14, 0);
    EXPECT_TRUE(both.in[14]);
    EXPECT_FALSE(both.in[15]);
    EXPECT_TRUE(both.in_section);
}

TEST(strip_members, slots_map_to_inputs_outputs_and_effects) {
    strip_table_init();
    const uint32_t follow = 0b100001;  // aux-follow mask: aux outputs 1 and 6
    // The follow mask starts at slot 28, so its bit 5 belongs to slot 33. The left shift drops it
    // from the low word, and the shift by 32 - 28 = 4 puts it at bit 1 of the high word.
    const member_view main = members_from_mask(follow << 28, follow >> 4);
    EXPECT_TRUE(main.out[0]);
    EXPECT_TRUE(main.out[5]);
    EXPECT_TRUE(main.out_section);
    EXPECT_FALSE(main.in_section);
    EXPECT_FALSE(main.efx_section);
    const member_view mixed = members_from_mask((1u << 0) | (1u << 27), 1u << (36 - 32));
    EXPECT_TRUE(mixed.in[0]);
    EXPECT_TRUE(mixed.efx[1]);
    EXPECT_TRUE(mixed.out[8]);  // main output left
    // Slot 38 belongs to none of the three sections, so it shows up in any alone.
    const member_view dca_only = members_from_mask(0, 1u << (38 - 32));
    EXPECT_FALSE(dca_only.in_section || dca_only.out_section || dca_only.efx_section);
    EXPECT_TRUE(dca_only.any);
    EXPECT_FALSE(members_from_mask(0, 0).any);
}

}  // namespace
