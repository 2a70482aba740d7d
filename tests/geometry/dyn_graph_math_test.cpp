// Dynamics graph geometry without a window: the square plot, grid lines, the compressor's
// knee and end, ratio and threshold drags, and the gate's envelope and its drags.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/dyn_graph_math.h"

namespace {

// "888" and "8888" in a 14-pixel face measure about this much; the numbers below follow.
constexpr int LABEL_W = 24;
constexpr int LABEL4_W = 32;
constexpr int LABEL_H = 16;

struct compressor {
    std::vector<eq_grid_entry> xs, ys;
    dyn_plot p;
    dyn_curve c;
    compressor(int w, int h, const eq_grid_entry* x, int xn, const eq_grid_entry* y, int yn)
        : xs(x, x + xn), ys(y, y + yn) {
        p = dyn_plot_layout(w, h, LABEL_W, LABEL_H, LABEL_H, xs, ys);
        dyn_place_grid(xs, p.plot_w);
        dyn_place_grid(ys, p.plot_h);
        dyn_curve_place(p, xs.front().value, c);
    }
    bool drag(int mode, int x, int y) { return dyn_curve_drag(p, xs.front().value, c, mode, x, y); }
    // Pixel row of an output level and column of an input level.
    int row(double db) const {
        return p.bottom() -
               static_cast<int>(std::lround((db - p.ymin) * p.plot_h / (p.ymax - p.ymin)));
    }
    int col(double db) const {
        return p.plot_x +
               static_cast<int>(std::lround((db - p.xmin) * p.plot_w / (p.xmax - p.xmin)));
    }
};

compressor default_compressor() {
    return compressor(DYN_GRAPH_W, DYN_GRAPH_H, DYN_DEFAULT_GRID, DYN_DEFAULT_GRID_COUNT,
                      DYN_DEFAULT_GRID, DYN_DEFAULT_GRID_COUNT);
}

struct gate {
    std::vector<eq_grid_entry> xs, ys;
    dyn_plot p;
    gate_curve c;
    explicit gate(int w = DYN_GRAPH_W, int h = DYN_GRAPH_H)
        : xs(gate_time_grid(GATE_Y_GRID_COUNT)), ys(GATE_Y_GRID, GATE_Y_GRID + GATE_Y_GRID_COUNT) {
        // No x labels: half a text line below the plot.
        p = dyn_plot_layout(w, h, LABEL4_W, LABEL_H, LABEL_H / 2, xs, ys);
        dyn_place_grid(xs, p.plot_w);
        dyn_place_grid(ys, p.plot_h);
        // The input channel's editor.
        c.level = -80;
        c.attack = 80;
        c.hold = 2300;
        c.release = 1500;
        gate_curve_place(p, c);
    }
    double at_width(int x) const { return double(x - p.plot_x) / p.plot_w; }
};

TEST(dyn_graph_math, plot_is_square_with_the_spare_room_split_evenly) {
    // Wider than high: the spare width goes half to the left.
    const compressor wide = default_compressor();
    EXPECT_EQ(wide.p.plot_w, wide.p.plot_h);
    EXPECT_EQ(wide.p.plot_h, DYN_GRAPH_H - LABEL_H - 2 - (LABEL_H / 2 + 2));
    const int free_w = DYN_GRAPH_W - LABEL_H / 2 - 2 - (LABEL_W + 4 + 2);
    EXPECT_EQ(wide.p.extra_x_left, (free_w - wide.p.plot_h) / 2);
    EXPECT_EQ(wide.p.plot_x, LABEL_W + 4 + 2 + wide.p.extra_x_left);
    EXPECT_EQ(wide.p.extra_y_top, 0);

    // Higher than wide: the spare height goes half above.
    const compressor tall(200, 400, DYN_DEFAULT_GRID, DYN_DEFAULT_GRID_COUNT, DYN_DEFAULT_GRID,
                          DYN_DEFAULT_GRID_COUNT);
    EXPECT_EQ(tall.p.plot_w, tall.p.plot_h);
    EXPECT_GT(tall.p.extra_y_top, 0);
    EXPECT_EQ(tall.p.plot_y, LABEL_H / 2 + 2 + tall.p.extra_y_top);
    EXPECT_EQ(tall.p.extra_x_left, 0);
}

TEST(dyn_graph_math, grid_lines_run_from_the_first_edge_to_the_last) {
    compressor lim(400, 300, LIMITER_X_GRID, LIMITER_GRID_COUNT, LIMITER_Y_GRID,
                   LIMITER_GRID_COUNT);
    ASSERT_EQ(lim.xs.size(), 10u);
    EXPECT_EQ(lim.xs.front().px, 0);
    EXPECT_EQ(lim.xs.back().px, lim.p.plot_w);
    EXPECT_EQ(lim.ys.back().px, lim.p.plot_h);
    for (size_t j = 1; j < lim.xs.size(); j++) {
        const int step = lim.xs[j].px - lim.xs[j - 1].px;
        EXPECT_NEAR(step, lim.p.plot_w / 9.0, 1.0) << "line " << j;
    }
}

TEST(dyn_graph_math, default_curve_has_its_knee_on_the_unity_line_and_ends_at_0_db) {
    const compressor d = default_compressor();
    EXPECT_EQ(d.c.threshold, -20);
    EXPECT_EQ(d.c.ratio, 2);
    // Start at the bottom-left corner: -80 in, -80 out.
    EXPECT_EQ(d.c.p0.x, d.p.plot_x);
    EXPECT_EQ(d.c.p0.y, d.p.bottom());
    // Knee at -20 in, -20 out.
    EXPECT_EQ(d.c.p1.x, d.col(-20));
    EXPECT_EQ(d.c.p1.y, d.row(-20));
    // End at +20 in, 0 out (two dB in for one dB out beyond the knee).
    EXPECT_EQ(d.c.p2.x, d.p.right());
    EXPECT_NEAR(d.c.p2.y, d.row(0), 1);
}

TEST(dyn_graph_math, limiter_defaults_of_a_fresh_channel_draw_a_straight_diagonal) {
    compressor lim(400, 300, LIMITER_X_GRID, LIMITER_GRID_COUNT, LIMITER_Y_GRID,
                   LIMITER_GRID_COUNT);
    lim.c.threshold = 0;
    lim.c.ratio = 1;
    dyn_curve_place(lim.p, lim.xs.front().value, lim.c);
    EXPECT_EQ(lim.c.p0, (dyn_point{lim.p.plot_x, lim.p.bottom()}));
    EXPECT_EQ(lim.c.p1, (dyn_point{lim.col(0), lim.row(0)}));
    EXPECT_NEAR(lim.c.p2.y, lim.p.plot_y, 1);  // R in the top-right corner
}

TEST(dyn_graph_math, end_point_rises_one_pixel_per_ratio_pixels_for_every_ratio) {
    compressor d = default_compressor();
    const int run = d.p.right() - d.c.p1.x;
    for (int r = 1; r <= 20; r++) {
        d.c.ratio = r;
        dyn_curve_place(d.p, d.xs.front().value, d.c);
        EXPECT_NEAR(d.c.p1.y - d.c.p2.y, double(run) / r, 0.5 + 1e-9) << "ratio " << r;
    }
}

TEST(dyn_graph_math, ratio_drag_is_read_above_the_knee_and_held_to_1_to_20) {
    const compressor d = default_compressor();
    const int run = d.p.right() - d.c.p1.x;  // 85 px with these sizes
    struct row {
        int rise;  // pixels above the knee the finger is; <= 0 is at or below it
        double ratio;
        bool changed;
    };
    const row rows[] = {
        {0, 2.0, false},    // on the knee: nothing
        {-10, 2.0, false},  // below the knee: nothing
        {1, 20.0, true},    // steep: held to 20
        {run / 4, std::trunc(10.0 * run / (run / 4)) / 10, true},
        {run / 2, 2.0, false},  // the same tenth: unchanged
        {60, std::trunc(10.0 * run / 60) / 10, true},
        {d.c.p1.y - d.p.plot_y + 40, 1.0, true},  // past the top: read at the top row
    };
    for (const row& r : rows) {
        compressor fresh = default_compressor();
        const bool changed = fresh.drag(DYN_DRAG_RATIO, fresh.c.p2.x, fresh.c.p1.y - r.rise);
        EXPECT_EQ(changed, r.changed) << "rise " << r.rise;
        EXPECT_DOUBLE_EQ(fresh.c.ratio, r.ratio) << "rise " << r.rise;
        EXPECT_GE(fresh.c.ratio, DYN_RATIO_MIN);
        EXPECT_LE(fresh.c.ratio, DYN_RATIO_MAX);
    }
    // Wherever the knee and the finger are, the ratio stays within 1 .. 20.
    for (double t : {-80.0, -40.0, 0.0, 15.0, 19.0}) {
        compressor k = default_compressor();
        k.c.threshold = t;
        dyn_curve_place(k.p, k.xs.front().value, k.c);
        for (int y = k.p.bottom() + 10; y > k.p.plot_y - 10; y -= 3) {
            k.drag(DYN_DRAG_RATIO, k.c.p2.x, y);
            ASSERT_GE(k.c.ratio, DYN_RATIO_MIN) << "threshold " << t << " y " << y;
            ASSERT_LE(k.c.ratio, DYN_RATIO_MAX) << "threshold " << t << " y " << y;
        }
    }
}

TEST(dyn_graph_math, threshold_drag_moves_only_by_whole_tenths) {
    compressor d = default_compressor();
    // The knee's own column reads -20.09 dB, which truncates to the same tenth as -20.
    const dyn_point knee = d.c.p1;
    EXPECT_FALSE(d.drag(DYN_DRAG_THRESHOLD, knee.x, knee.y));
    EXPECT_EQ(d.c.threshold, -20);
    EXPECT_EQ(d.c.p1, knee);
    // One column right is another tenth: the knee follows.
    EXPECT_TRUE(d.drag(DYN_DRAG_THRESHOLD, knee.x + 1, knee.y));
    EXPECT_NEAR(d.c.threshold, -20 + 100.0 / d.p.plot_w, 0.1);
    EXPECT_EQ(d.c.p1.x, knee.x + 1);
    // Beyond the plot the finger is held to its edges.
    EXPECT_TRUE(d.drag(DYN_DRAG_THRESHOLD, -50, knee.y));
    EXPECT_DOUBLE_EQ(d.c.threshold, -80);
    EXPECT_TRUE(d.drag(DYN_DRAG_THRESHOLD, 5000, knee.y));
    EXPECT_DOUBLE_EQ(d.c.threshold, 20);
}

TEST(dyn_graph_math, presses_pick_the_knee_before_the_end_within_half_a_line) {
    const compressor d = default_compressor();
    const int r = LABEL_H / 2;
    EXPECT_EQ(dyn_curve_pick(d.p, d.c, d.c.p1.x + r, d.c.p1.y - r), DYN_DRAG_THRESHOLD);
    EXPECT_EQ(dyn_curve_pick(d.p, d.c, d.c.p1.x + r + 1, d.c.p1.y), DYN_DRAG_NONE);
    EXPECT_EQ(dyn_curve_pick(d.p, d.c, d.c.p2.x - r, d.c.p2.y + r), DYN_DRAG_RATIO);
    EXPECT_EQ(dyn_curve_pick(d.p, d.c, d.c.p0.x, d.c.p0.y), DYN_DRAG_NONE);
}

TEST(dyn_graph_math, generated_time_axis_counts_in_whole_numbers) {
    const std::vector<eq_grid_entry> g = gate_time_grid(7);
    const double expect[] = {0, 833, 1666, 2500, 3333, 4166, 5000};
    ASSERT_EQ(g.size(), 7u);
    for (size_t i = 0; i < g.size(); i++) {
        EXPECT_EQ(g[i].value, expect[i]);
        EXPECT_EQ(g[i].label[0], '\0');
    }
    EXPECT_FALSE(grid_has_labels(g));
    EXPECT_TRUE(grid_has_labels({GATE_Y_GRID, GATE_Y_GRID_COUNT}));
}

TEST(dyn_graph_math, gate_plot_without_time_labels_gains_half_a_line) {
    const std::vector<eq_grid_entry> xs = gate_time_grid(7);
    const std::vector<eq_grid_entry> ys(GATE_Y_GRID, GATE_Y_GRID + GATE_Y_GRID_COUNT);
    const dyn_plot half = dyn_plot_layout(300, 200, LABEL4_W, LABEL_H, LABEL_H / 2, xs, ys);
    const dyn_plot full = dyn_plot_layout(300, 200, LABEL4_W, LABEL_H, LABEL_H, xs, ys);
    EXPECT_EQ(half.plot_h, full.plot_h + LABEL_H / 2);
}

TEST(dyn_graph_math, gate_envelope_of_the_editor_defaults) {
    const gate g;
    EXPECT_EQ(g.c.p0, (dyn_point{g.p.plot_x, g.p.bottom()}));
    // Flat part a third of the way up the -120 .. 0 axis.
    EXPECT_NEAR(g.p.bottom() - g.c.p1.y, g.p.plot_h / 3.0, 1);
    EXPECT_EQ(g.c.p2.y, g.c.p1.y);
    EXPECT_EQ(g.c.p3.y, g.p.bottom());
    // Attack at 800 of 5000, hold ends near 3100, release near 4600.
    EXPECT_NEAR(g.at_width(g.c.p1.x), 0.16, 0.01);
    EXPECT_NEAR(g.at_width(g.c.p2.x), 0.62, 0.01);
    EXPECT_NEAR(g.at_width(g.c.p3.x), 0.92, 0.01);
}

TEST(dyn_graph_math, gate_hold_and_release_never_fall_below_2) {
    gate g;
    const dyn_point p1 = g.c.p1;
    // The hold handle dragged far left of the attack point.
    gate_curve_drag(g.p, g.c, GATE_DRAG_HOLD, p1.x - 40, p1.y);
    EXPECT_DOUBLE_EQ(g.c.hold, GATE_MIN_SPAN);
    EXPECT_GE(g.c.p2.x, g.c.p1.x);
    // The release handle dragged left of the end of hold, and off the plot.
    gate_curve_drag(g.p, g.c, GATE_DRAG_RELEASE, -100, g.p.bottom());
    EXPECT_DOUBLE_EQ(g.c.release, GATE_MIN_SPAN);
    EXPECT_GE(g.c.p3.x, g.c.p2.x);
}

TEST(dyn_graph_math, gate_drags_set_level_and_times_from_the_finger) {
    gate g;
    const int top = g.p.plot_y;
    // The hold handle up to the top: 0 dB, the attack stays.
    gate_curve_drag(g.p, g.c, GATE_DRAG_HOLD, g.c.p2.x, top - 30);
    EXPECT_DOUBLE_EQ(g.c.level, 0);
    EXPECT_DOUBLE_EQ(g.c.attack, 80);
    EXPECT_EQ(g.c.p1.y, top);
    // The attack handle to the bottom-left corner: level -120, attack 0.
    gate_curve_drag(g.p, g.c, GATE_DRAG_ATTACK, g.p.plot_x - 5, g.p.bottom() + 5);
    EXPECT_DOUBLE_EQ(g.c.level, -120);
    EXPECT_DOUBLE_EQ(g.c.attack, 0);
    // Release to the last column of the plot.
    gate_curve_drag(g.p, g.c, GATE_DRAG_RELEASE, g.p.right() + 10, 0);
    EXPECT_NEAR(g.c.p3.x, g.p.right() - 1, 1);
}

TEST(dyn_graph_math, gate_presses_pick_attack_then_hold_then_release) {
    const gate g;
    EXPECT_EQ(gate_curve_pick(g.p, g.c, g.c.p1.x, g.c.p1.y), GATE_DRAG_ATTACK);
    EXPECT_EQ(gate_curve_pick(g.p, g.c, g.c.p2.x, g.c.p2.y), GATE_DRAG_HOLD);
    EXPECT_EQ(gate_curve_pick(g.p, g.c, g.c.p3.x, g.c.p3.y), GATE_DRAG_RELEASE);
    EXPECT_EQ(gate_curve_pick(g.p, g.c, g.c.p0.x, g.c.p0.y), GATE_DRAG_NONE);
}

}  // namespace
