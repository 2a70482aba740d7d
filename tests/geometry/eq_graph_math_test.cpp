// EQ graph geometry without a window: the plot of a 304 x 140 graph, grid placement, column
// mapping, the curve raster, drag targets, handle picking, the info box and its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/eq_graph_math.h"
#include "values/eq_math.h"

namespace {

// "888" in a 14-pixel face measures about this much; the numbers below follow from it.
constexpr int LABEL_W = 24;
constexpr int LABEL_H = 16;

// With the 304 x 140 default size this gives plot_x 30, plot_y 2, plot_w 264 and plot_h 120. The
// row and column numbers in the drag, hit and info box tests rest on these values, so a change to
// the label sizes moves them too.
eq_plot default_plot() {
    return eq_plot_layout(EQ_GRAPH_W, EQ_GRAPH_H, LABEL_W, LABEL_H, -12, 12);
}

TEST(eq_graph_math, plot_of_the_default_graph_leaves_room_for_the_labels) {
    const eq_plot p = default_plot();
    EXPECT_EQ(p.plot_x, LABEL_W + 4 + 2);
    EXPECT_EQ(p.plot_y, 2);  // the top label's upper half lies in the handles' room
    EXPECT_EQ(p.plot_w, EQ_GRAPH_W - LABEL_H / 2 - 2 - p.plot_x);
    EXPECT_EQ(p.plot_h, EQ_GRAPH_H - p.plot_y - LABEL_H - 2);
    // The inset is a handle's reach of 16 rows plus one spare. It puts +12 dB at row 19 and -12 dB
    // at row 105 of the widget, so 24 dB are spread over 86 row steps.
    EXPECT_EQ(p.inset, LABEL_H + 1);
    EXPECT_EQ(p.y0, p.plot_h / 2);  // 0 dB halfway on a symmetric axis
    // The top label stays inside the widget.
    EXPECT_GE(eq_plot_db_to_y(p, 12) - LABEL_H / 2, 0);
}

TEST(eq_graph_math, every_column_frequency_maps_back_onto_its_own_column) {
    // 264 is the default plot width. The single column and the very narrow and wide plots check
    // that rounding in the logarithmic mapping never moves a frequency to a neighbouring column.
    for (int n : {1, 7, 264, 304, 1000}) {
        const std::vector<eq_column> cols = eq_columns(n);
        for (int j = 0; j < n; j++)
            ASSERT_EQ(eq_plot_freq_to_col(n, cols[static_cast<size_t>(j)].f), j)
                << "column " << j << " of " << n;
    }
    // 14 Hz lies near the low end of the axis, left of the 20 mark, and still belongs to the first
    // column.
    EXPECT_EQ(eq_plot_freq_to_col(264, 14), 0);
}

TEST(eq_graph_math, x_grid_frames_the_plot_and_spaces_the_decades_logarithmically) {
    const eq_plot p = default_plot();
    std::vector<eq_grid_entry> grid(EQ_GRAPH_X_GRID, EQ_GRAPH_X_GRID + EQ_GRAPH_X_GRID_COUNT);
    eq_plot_place_x_grid(grid, p.plot_w);
    // The two outer lines frame the plot from outside: its columns are 0 to plot_w - 1, so the
    // frame takes -1 and plot_w.
    EXPECT_EQ(grid.front().px, -1);
    EXPECT_EQ(grid.back().px, p.plot_w);
    // Positions named on the screen description, as fractions of the plot width.
    const struct {
        const char* label;
        double fraction;
    } named[] = {{"20", .05}, {"50", .17}, {"100", .26}, {"200", .36}, {"500", .48},
                 {"1K", .57}, {"2K", .67}, {"5K", .79},  {"10K", .88}, {"20K", .98}};
    // Equal ratios take equal widths: 100, 1K and 10K lie at .26, .57 and .88, which is .31 of the
    // width per decade. The tolerance of 0.01 is about two and a half columns of 264.
    for (const auto& want : named) {
        const auto it = std::find_if(grid.begin(), grid.end(), [&](const eq_grid_entry& e) {
            return std::string(e.label) == want.label;
        });
        // This must stop the test, because the next line dereferences the iterator.
        ASSERT_NE(it, grid.end()) << want.label;
        EXPECT_NEAR(double(it->px) / p.plot_w, want.fraction, 0.01) << want.label;
    }
}

TEST(eq_graph_math, y_grid_puts_each_value_on_its_own_row_even_when_not_symmetric) {
    const eq_grid_entry asymmetric[] = {{-30, "dB"}, {-20, "-20"}, {-10, "-10"},
                                        {0, "0"},    {6, "+6"},    {12, "+12"}};
    // From -30 to 12 the zero line is 12/42 of the way down the scale instead of halfway, so code
    // that assumed a symmetric axis would fail here.
    const eq_plot p = eq_plot_layout(EQ_GRAPH_W, EQ_GRAPH_H, LABEL_W, LABEL_H, -30, 12);
    std::vector<eq_grid_entry> grid(std::begin(asymmetric), std::end(asymmetric));
    eq_plot_place_y_grid(grid, p);
    // Grid positions count from the top of the plot while eq_plot_db_to_y counts from the top of
    // the widget, hence the added plot_y.
    for (size_t j = 0; j < grid.size(); j++)
        EXPECT_EQ(p.plot_y + grid[j].px, eq_plot_db_to_y(p, grid[j].value)) << grid[j].label;
    EXPECT_EQ(p.plot_y + grid[3].px, p.zero_row());
}

TEST(eq_graph_math, a_handle_anywhere_on_the_scale_lies_wholly_inside_the_plot) {
    for (const int h : {EQ_GRAPH_H, 200, 290}) {
        const eq_plot p = eq_plot_layout(EQ_GRAPH_W, h, LABEL_W, LABEL_H, -12, 12);
        const int e = p.label_h;
        for (const double gain : {-12.0, -11.9, 0.0, 11.9, 12.0}) {
            eq_band band{};
            band.kind = EQ_KIND_PEAK;
            band.freq = 1000;
            band.gain = gain;
            const eq_point c = eq_plot_handle_center(p, band);
            // A handle reaches e rows to both sides of its centre. In the default plot +12 dB
            // gives 19 - 16 = 3, below the plot's first row 2, and -12 dB gives 105 + 16 = 121,
            // the last row before bottom().
            EXPECT_GE(c.y - e, p.plot_y) << h << " " << gain;
            EXPECT_LT(c.y + e, p.bottom()) << h << " " << gain;
        }
        // A drag to the far rows gives the ends of the scale, and back onto their rows.
        const std::vector<eq_column> cols = eq_columns(p.plot_w);
        // Rows 0 and h lie outside the scale, so the gain is held to its ends instead of being
        // extrapolated.
        EXPECT_EQ(eq_plot_drag(p, cols, EQ_KIND_PEAK, p.plot_x + 10, 0).gain, 12);
        EXPECT_EQ(eq_plot_drag(p, cols, EQ_KIND_PEAK, p.plot_x + 10, h).gain, -12);
        // Row to gain to row must be exact, or a held handle would jump away from the finger. It
        // is tightest at height 290, where one row is worth only about 0.1 dB, so a gain off by
        // little more than 0.05 dB would land on the next row.
        for (int y = p.plot_y + p.inset; y <= p.bottom() - p.inset; ++y)
            ASSERT_EQ(eq_plot_db_to_y(p, eq_plot_drag(p, cols, EQ_KIND_PEAK, p.plot_x, y).gain), y)
                << h << " row " << y;
    }
}

TEST(eq_graph_math, db_rows_grow_upwards_from_the_plot_bottom) {
    const eq_plot p = default_plot();
    EXPECT_EQ(eq_plot_db_to_y(p, 12), p.plot_y + p.inset);
    EXPECT_EQ(eq_plot_db_to_y(p, -12), p.bottom() - p.inset);
    EXPECT_EQ(eq_plot_db_to_y(p, 0), p.zero_row());
    // Sums are in hundredths of a dB: 600 must land on the same pixel as 6 dB.
    EXPECT_EQ(eq_plot_sum_to_px(p, 600), eq_plot_db_to_px(p, 6));
}

// One curve, given as a row per column, with the runs expected for it. Rows grow downwards, so a
// smaller number is higher on the screen, and y1 and y2 are both inclusive with y1 never below y2
// on the screen.
struct raster_case {
    // Becomes the suffix of the test's name, so it has to be unique in its suite and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<int> rows;
    int zero_row;
    bool line_on, fill_on;
    std::vector<eq_raster_run> want;
};

class eq_raster : public testing::TestWithParam<raster_case> {};

TEST_P(eq_raster, draws_the_staircase_and_the_fill) {
    const raster_case& c = GetParam();
    const std::vector<eq_raster_run> got =
        eq_curve_raster(c.rows, c.zero_row, c.line_on, c.fill_on);
    // The loop indexes both lists by the same i, so unequal lengths must end the test first. Order
    // counts as well: within a column the line's runs come before the fill.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].x, c.want[i].x) << "run " << i;
        EXPECT_EQ(got[i].y1, c.want[i].y1) << "run " << i;
        EXPECT_EQ(got[i].y2, c.want[i].y2) << "run " << i;
        EXPECT_EQ(got[i].fill, c.want[i].fill) << "run " << i;
    }
}

// A step between two columns is shared at half its height, and an odd row goes to the right
// column. From 40 to 45, five rows are left to cover: the left column adds 41 to 42 and the right
// one draws 43 to 45. A step of one halves to zero, so the left column adds nothing. The fill
// joins the curve's row and the zero row, whichever is higher, and ignores the steps.
INSTANTIATE_TEST_SUITE_P(
    cases, eq_raster,
    testing::Values(
        raster_case{"flat_on_zero_is_a_line_and_a_one_pixel_fill",
                    {50, 50},
                    50,
                    true,
                    true,
                    {{0, 50, 50, false}, {0, 50, 50, true}, {1, 50, 50, false}, {1, 50, 50, true}}},
        raster_case{"one_row_step_sets_one_pixel",
                    {50, 49},
                    60,
                    true,
                    false,
                    {{0, 50, 50, false}, {1, 49, 49, false}}},
        raster_case{"a_rise_of_four_splits_two_and_two",
                    {50, 46},
                    60,
                    true,
                    false,
                    {{0, 50, 50, false}, {0, 48, 49, false}, {1, 46, 47, false}}},
        raster_case{"a_fall_of_five_splits_two_and_three",
                    {40, 45},
                    60,
                    true,
                    false,
                    {{0, 40, 40, false}, {0, 41, 42, false}, {1, 43, 45, false}}},
        raster_case{"a_curve_below_zero_fills_up_to_it",
                    {70},
                    60,
                    true,
                    true,
                    {{0, 70, 70, false}, {0, 60, 70, true}}},
        raster_case{"fill_only_draws_no_line",
                    {40, 45},
                    60,
                    false,
                    true,
                    {{0, 40, 60, true}, {1, 45, 60, true}}}),
    [](const testing::TestParamInfo<raster_case>& i) { return std::string(i.param.name); });

struct drag_case {
    const char* name;
    int32_t kind;
    // May lie outside the plot to test clamping, but then want_freq must be set.
    int dx;            // column offset from the plot's left edge
    int dy;            // row offset from the plot's top
    double want_freq;  // 0: the column's own frequency
    double want_gain;
};

class eq_drag : public testing::TestWithParam<drag_case> {};

TEST_P(eq_drag, gives_the_column_frequency_within_the_band_limits) {
    const drag_case& c = GetParam();
    const eq_plot p = default_plot();
    const std::vector<eq_column> cols = eq_columns(p.plot_w);
    const eq_drag_target t = eq_plot_drag(p, cols, c.kind, p.plot_x + c.dx, p.plot_y + c.dy);
    // The column is looked up only when want_freq is 0. Cases with dx -20 or 400 name their
    // frequency, which keeps the index within the 264 columns.
    const double f = c.want_freq > 0 ? c.want_freq : cols[static_cast<size_t>(c.dx)].f;
    // This comparison allows almost no difference, which is why the cases write the lower limit as
    // 19.7f widened to double: that is not the same number as the double 19.7.
    EXPECT_DOUBLE_EQ(t.freq, f);
    EXPECT_DOUBLE_EQ(t.gain, c.want_gain);
}

// The default plot starts at row 2, so dy 60 is row 62, the zero row. Cut filters have no gain, so
// their row is ignored and the gain stays 0. At the edge where a cut would have no effect it takes
// its off frequency, while its other edge has the same limit as a peaking band.
INSTANTIATE_TEST_SUITE_P(
    cases, eq_drag,
    testing::Values(
        drag_case{"band_to_the_top_row_is_plus_12", EQ_KIND_PEAK, 100, -5, 0, 12},
        drag_case{"band_to_the_bottom_row_is_minus_12", EQ_KIND_PEAK, 100, 500, 0, -12},
        drag_case{"band_to_the_middle_is_0", EQ_KIND_PEAK, 100, 60, 0, 0},
        drag_case{"band_to_the_left_edge_stops_at_19_7", EQ_KIND_PEAK, -20, 60,
                  static_cast<double>(19.7f), 0},
        drag_case{"band_to_the_right_edge_stops_at_20000", EQ_KIND_PEAK, 400, 60, 20000, 0},
        drag_case{"high_pass_to_the_left_edge_turns_off", EQ_KIND_HPF, -20, 0, EQ_HPF_OFF_FREQ, 0},
        drag_case{"high_pass_to_the_right_edge_stops_at_20000", EQ_KIND_HPF, 400, 0, 20000, 0},
        drag_case{"high_pass_keeps_gain_0_at_the_top", EQ_KIND_HPF, 100, 0, 0, 0},
        drag_case{"low_pass_to_the_right_edge_turns_off", EQ_KIND_LPF, 400, 100, EQ_LPF_OFF_FREQ,
                  0},
        drag_case{"low_pass_to_the_left_edge_stops_at_19_7", EQ_KIND_LPF, -20, 100,
                  static_cast<double>(19.7f), 0}),
    [](const testing::TestParamInfo<drag_case>& i) { return std::string(i.param.name); });

TEST(eq_graph_math, overlapping_handles_pick_the_first_in_order) {
    const eq_plot p = default_plot();
    const eq_point centers[] = {{100, 60}, {104, 60}, {108, 60}};
    // The point is the exact centre of the second handle, yet the first one, 4 pixels away, wins:
    // order decides, not distance.
    EXPECT_EQ(eq_plot_hit(p, centers, 104, 60), 0);
    EXPECT_EQ(eq_plot_hit(p, centers, 120, 60), 1);  // 16 right of the second, 20 of the first
    // 16 to the right and 16 below the third handle is still a hit, so the target is a square with
    // its edges included, not a circle. The next two points are 17 away on one axis and miss.
    EXPECT_EQ(eq_plot_hit(p, centers, 124, 76), 2);
    EXPECT_EQ(eq_plot_hit(p, centers, 125, 60), -1);
    EXPECT_EQ(eq_plot_hit(p, centers, 100, 77), -1);
}

TEST(eq_graph_math, info_box_sits_right_of_the_handle_and_flips_at_the_edges) {
    const eq_plot p = default_plot();
    const int e = p.label_h;
    const eq_box plain = eq_plot_info_box(p, {100, 30});
    // The gap is one and a half times the handle's reach: 100 + 16 + 8 = 124.
    EXPECT_EQ(plain.x, 100 + e + e / 2);
    EXPECT_EQ(plain.y, 30);
    EXPECT_EQ(plain.w, 65);
    EXPECT_EQ(plain.h, 3 * e + 1);

    // Only 30 columns remain to the right of this handle, too few for the gap of 24 and the width
    // of 65.
    const eq_box flipped = eq_plot_info_box(p, {p.right() - 30, 30});
    EXPECT_LT(flipped.x + flipped.w, p.right() - 30 - e);  // wholly left of the handle
    EXPECT_EQ(flipped.y, 30);

    // A box 49 high that started 5 rows above the bottom would run out of the plot. It moves up
    // only and keeps its column.
    const eq_box raised = eq_plot_info_box(p, {100, p.bottom() - 5});
    EXPECT_EQ(raised.x, plain.x);
    EXPECT_LE(raised.y + raised.h, p.bottom());
}

struct text_case {
    const char* name;
    eq_band band;
    const char* want;
};

class eq_info : public testing::TestWithParam<text_case> {};

TEST_P(eq_info, shows_the_values_of_the_held_band) {
    EXPECT_EQ(eq_info_text(GetParam().band), GetParam().want);
}

// Frequencies show one decimal at 80, none at 400, and one decimal with a "k" at 2500 and above.
// Gain keeps its decimal even when it is zero, Q drops it when whole, and cut filters show the
// frequency alone. Only the high pass reads "OFF"; the low pass at its off frequency reads the
// same as at 20000.
INSTANTIATE_TEST_SUITE_P(
    cases, eq_info,
    testing::Values(
        text_case{"high_pass_off", eq_band_make_cut(EQ_KIND_HPF, EQ_HPF_OFF_FREQ, 20), "OFF"},
        text_case{"high_pass_below_100", eq_band_make_cut(EQ_KIND_HPF, 80, 20), "F:80.0"},
        text_case{"low_pass_off", eq_band_make_cut(EQ_KIND_LPF, EQ_LPF_OFF_FREQ, 21), "F:20.0k"},
        text_case{"low_pass_at_20k", eq_band_make_cut(EQ_KIND_LPF, 20000, 21), "F:20.0k"},
        // A peaking band at its lowest frequency still works: no "OFF".
        text_case{"band_at_its_lowest_frequency",
                  eq_band_make_peak(static_cast<double>(19.7f), 0, 1), "F:19.7\nG:0.0\nQ:1"},
        text_case{"band_at_80", eq_band_make_peak(80, 0, 1), "F:80.0\nG:0.0\nQ:1"},
        text_case{"band_at_400", eq_band_make_peak(400, 3.5, 0.7), "F:400\nG:3.5\nQ:0.7"},
        text_case{"band_at_2500", eq_band_make_peak(2500, -6, 2.5), "F:2.5k\nG:-6.0\nQ:2.5"},
        text_case{"band_at_12000", eq_band_make_peak(12000, 12, 10), "F:12.0k\nG:12.0\nQ:10"}),
    [](const testing::TestParamInfo<text_case>& i) { return std::string(i.param.name); });

}  // namespace
