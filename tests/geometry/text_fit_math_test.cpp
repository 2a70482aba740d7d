/*
 * Runs text_fit_px over a table of text lengths, sizes and boxes, with a simple measuring callback
 * in place of a real font. The callback also counts sizes asked for below the floor, so a row
 * checks both the size returned and how the search got there.
 */
#include <gtest/gtest.h>

#include "geometry/text_fit_math.h"

namespace {

// A stand-in font: every character is 6/10 of the pixel size wide.
int width_of(int chars, int px) {
    // Multiplies before dividing, so only the last fraction is lost: 10 characters at 21 px give
    // 126, which fits a box of 131 where 22 px needs 132.
    return chars * px * 6 / 10;
}

struct fit_row {
    const char* what;
    int chars, start, floor, box;
    int px;
};

// 10 characters: 132 px wide at 22 px, 84 px at the floor of 14.
const fit_row ROWS[] = {
    {"fits_at_its_own_size", 10, 22, 14, 200, 22},
    {"fits_exactly", 10, 22, 14, 132, 22},
    {"one_pixel_short_shrinks_one_step", 10, 22, 14, 131, 21},
    {"shrinks_to_the_largest_size_that_fits", 10, 22, 14, 100, 16},
    {"fits_exactly_at_the_floor", 10, 22, 14, 84, 14},
    {"too_wide_even_at_the_floor_stays_there", 10, 22, 14, 40, 14},
    {"an_empty_box_gives_the_floor", 10, 22, 14, 0, 14},
    {"a_start_below_the_floor_keeps_its_size", 30, 12, 14, 10, 12},
    {"an_empty_text_keeps_its_size", 0, 22, 14, 0, 22},
};

class text_fit_px_rows : public testing::TestWithParam<fit_row> {};

TEST_P(text_fit_px_rows, the_largest_size_from_start_down_to_the_floor_that_fits) {
    const fit_row& r = GetParam();
    int asked_below_floor = 0;
    const int px = text_fit_px(r.start, r.floor, r.box, [&](int size) {
        // With start 12 and floor 14 a single measurement would count here, so that row passes
        // only if 12 comes back unmeasured.
        if (size < r.floor) ++asked_below_floor;
        return width_of(r.chars, size);
    });
    EXPECT_EQ(px, r.px);
    EXPECT_EQ(asked_below_floor, 0) << "never measured below the floor";
}

INSTANTIATE_TEST_SUITE_P(rule, text_fit_px_rows, testing::ValuesIn(ROWS),
                         [](const testing::TestParamInfo<fit_row>& info) {
                             return std::string(info.param.what);
                         });

}  // namespace
