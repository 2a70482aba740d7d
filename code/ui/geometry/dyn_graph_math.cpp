/*
 * Turns grids and processor settings into pixel positions for the compressor and gate graphs, and
 * handle drags back into settings. dyn_plot_layout comes first, since the curve functions work
 * from its dyn_plot. The place functions derive the handle points from the values, the pick
 * functions test a press against those points, and the drag functions change the values and place
 * the points again. Drags measure from the last placed points, so a curve must be placed before it
 * is picked or dragged.
 */
#include "geometry/dyn_graph_math.h"

#include <algorithm>
#include <cmath>

// The tables run in ascending order because the first and last values become the axis range. They
// are const while dyn_place_grid writes px, so placing lines needs a copy.
const eq_grid_entry DYN_DEFAULT_GRID[DYN_DEFAULT_GRID_COUNT] = {
    {-80, "-80"}, {-60, "-60"}, {-40, "-40"}, {-20, "-20"}, {0, "0"}, {20, "20"},
};

const eq_grid_entry GATE_DEFAULT_Y_GRID[GATE_DEFAULT_Y_GRID_COUNT] = {
    {-60, "-60"}, {-50, "-50"}, {-40, "-40"}, {-30, "-30"}, {-20, "-20"}, {-10, "-10"}, {0, "0"},
};

const eq_grid_entry LIMITER_X_GRID[LIMITER_GRID_COUNT] = {
    {-80, "-80"}, {-70, ""},    {-60, "-60"}, {-50, ""}, {-40, "-40"},
    {-30, ""},    {-20, "-20"}, {-10, ""},    {0, "0"},  {10, "10"},
};

const eq_grid_entry LIMITER_Y_GRID[LIMITER_GRID_COUNT] = {
    {-80, ""},    {-70, "-70"}, {-60, "-60"}, {-50, "-50"}, {-40, "-40"},
    {-30, "-30"}, {-20, "-20"}, {-10, "-10"}, {0, "0"},     {10, "10"},
};

const eq_grid_entry GATE_Y_GRID[GATE_Y_GRID_COUNT] = {
    {-120, ""}, {-100, "-100"}, {-80, "-80"}, {-60, "-60"}, {-40, "-40"}, {-20, "-20"}, {0, "0"},
};

dyn_plot dyn_plot_layout(int w, int h, int label_w, int label_h, int bottom_band,
                         std::span<const eq_grid_entry> x_grid,
                         std::span<const eq_grid_entry> y_grid) {
    dyn_plot p;
    p.label_w = label_w;
    p.label_h = label_h;
    if (!x_grid.empty()) {
        p.xmin = x_grid.front().value;
        p.xmax = x_grid.back().value;
    }
    if (!y_grid.empty()) {
        p.ymin = y_grid.front().value;
        p.ymax = y_grid.back().value;
    }
    p.plot_x = label_w + DYN_GRAPH_LABEL_GAP + DYN_GRAPH_PAD;
    p.plot_y = label_h / 2 + DYN_GRAPH_PAD;
    // Half a label height stays free at the right, room for a handle on the edge. A 320 x 240
    // graph with 24 x 14 labels and a 14-row band gives 281 x 215 at (30, 9); squaring makes it
    // 215 x 215 and moves plot_x by 33 to 63.
    p.plot_w = std::max(0, w - label_h / 2 - DYN_GRAPH_PAD - p.plot_x);
    p.plot_h = std::max(0, h - bottom_band - DYN_GRAPH_PAD - p.plot_y);
    // Square, so that one pixel means as many dB on both axes; the spare room is split evenly.
    if (p.plot_w < p.plot_h) {
        const int spare = p.plot_h - p.plot_w;
        p.plot_h = p.plot_w;
        p.extra_y_top = spare / 2;
        p.plot_y += p.extra_y_top;
    } else if (p.plot_h < p.plot_w) {
        const int spare = p.plot_w - p.plot_h;
        p.plot_w = p.plot_h;
        p.extra_x_left = spare / 2;
        p.plot_x += p.extra_x_left;
    }
    return p;
}

void dyn_place_grid(std::span<eq_grid_entry> grid, int size) {
    if (grid.empty()) return;
    const double first = grid.front().value;
    const double span = grid.back().value - first;
    for (eq_grid_entry& e : grid)
        e.px = span != 0 ? static_cast<int32_t>(std::lround(size * (e.value - first) / span)) : 0;
    // Pins the last line to the plot's far edge. With size 200 and a grid of -80 .. 20, the -20
    // line lands at 120 and the 20 line at 200.
    grid.back().px = size + grid.front().px;
}

std::vector<eq_grid_entry> gate_time_grid(int n) {
    std::vector<eq_grid_entry> grid;
    // At least two entries keep the divisor n - 1 above zero. The division is in integers: n = 4
    // gives 0, 1666, 3333 and 5000.
    if (n < 2) n = 2;
    for (int i = 0; i < n; i++)
        grid.push_back({static_cast<double>(i * GATE_TIME_SPAN / (n - 1)), "", 0});
    return grid;
}

bool grid_has_labels(std::span<const eq_grid_entry> grid) {
    return std::any_of(grid.begin(), grid.end(), [](const eq_grid_entry& e) { return e.label[0]; });
}

bool dyn_hit(const dyn_plot& p, dyn_point c, int x, int y) {
    const int r = p.radius();
    return std::abs(x - c.x) <= r && std::abs(y - c.y) <= r;
}

// ---- Compressor ---------------------------------------------------------------------------

namespace {

// Height above the plot's bottom of the unity line (output = input) at column x of the plot,
// through the pixel points of -10 dB and 0 dB.
double unity_height(const dyn_plot& p, double x) {
    // Works from two points instead of assuming a 45 degree line, because the axes may cover
    // different ranges. On a 200 pixel plot with -80 .. 20 on both axes the points are (140, 140)
    // and (160, 160), so column 120 has height 120.
    const double xs = p.plot_w / (p.xmax - p.xmin);
    const double ys = p.plot_h / (p.ymax - p.ymin);
    const double ax = (-10 - p.xmin) * xs, ah = (-10 - p.ymin) * ys;
    const double bx = (0 - p.xmin) * xs, bh = (0 - p.ymin) * ys;
    if (bx == ax) return bh;
    return bh + (x - bx) * (bh - ah) / (bx - ax);
}

int round_px(double v) {
    return static_cast<int>(std::lround(v));
}

int tenths(double v) {
    // Truncates toward zero, so -20.04 and -20.0 both give -200 and count as the same value.
    return static_cast<int>(std::trunc(10 * v));
}

}  // namespace

void dyn_curve_place(const dyn_plot& p, double x_first, dyn_curve& c) {
    // Without a width or a range there is no scale to divide by, so the points collapse onto the
    // lower left corner.
    if (p.plot_w <= 0 || p.xmax == p.xmin || p.ymax == p.ymin) {
        c.p0 = c.p1 = c.p2 = {p.plot_x, p.bottom()};
        return;
    }
    const double span = p.xmax - p.xmin;
    c.p0.x = p.plot_x + round_px(p.plot_w * (x_first - p.xmin) / span);
    c.p0.y = p.bottom() - round_px(unity_height(p, c.p0.x - p.plot_x));
    c.p1.x = p.plot_x + round_px(p.plot_w * (c.threshold - p.xmin) / span);
    // Taken at the rounded column, so that the knee handle sits on the drawn unity line.
    const double knee_h = unity_height(p, c.p1.x - p.plot_x);
    c.p1.y = p.bottom() - round_px(knee_h);
    c.p2.x = p.right();
    // A ratio of zero or less would divide by zero or turn the slope round, so it counts as 1.
    // With the knee 120 pixels up and 80 pixels left to the edge, ratio 2 ends the curve at 160.
    const double ratio = c.ratio > 0 ? c.ratio : DYN_RATIO_MIN;
    c.p2.y = p.bottom() - round_px((c.p2.x - c.p1.x) / ratio + knee_h);
}

int dyn_curve_pick(const dyn_plot& p, const dyn_curve& c, int x, int y) {
    if (dyn_hit(p, c.p1, x, y)) return DYN_DRAG_THRESHOLD;
    if (dyn_hit(p, c.p2, x, y)) return DYN_DRAG_RATIO;
    return DYN_DRAG_NONE;
}

bool dyn_curve_drag(const dyn_plot& p, double x_first, dyn_curve& c, int mode, int x, int y) {
    if (p.plot_w <= 0) return false;
    x = std::clamp(x, p.plot_x, p.right());
    // The clamp needs at least one row of height. dyn_plot_layout makes both sides equal, so the
    // width test above covers it.
    y = std::clamp(y, p.plot_y + 1, p.bottom());
    bool changed = false;
    if (mode == DYN_DRAG_THRESHOLD) {
        const double t = (x - p.plot_x) * (p.xmax - p.xmin) / p.plot_w + p.xmin;
        if (tenths(t) != tenths(c.threshold)) {
            c.threshold = t;
            changed = true;
        }
    } else if (mode == DYN_DRAG_RATIO && y < c.p1.y) {
        // The remaining width over the rise above the knee, in whole tenths.
        double r = std::trunc(10.0 * (p.right() - c.p1.x) / (c.p1.y - y)) / 10;
        // With 80 pixels right of the knee, a point 30 rows above it gives 2.6, and one 100 rows
        // above gives 0.8, raised to 1.
        r = std::clamp(r, DYN_RATIO_MIN, DYN_RATIO_MAX);
        if (tenths(r) != tenths(c.ratio)) {
            c.ratio = r;
            changed = true;
        }
    }
    // Moving the threshold also moves the end point, so all three points are placed again.
    if (changed) dyn_curve_place(p, x_first, c);
    return changed;
}

// ---- Gate ---------------------------------------------------------------------------------

namespace {

int time_to_px(const dyn_plot& p, double t) {
    return static_cast<int>(std::trunc(p.plot_w * (t - p.xmin) / (p.xmax - p.xmin)));
}

}  // namespace

double gate_time_at(const dyn_plot& p, int x) {
    if (p.plot_w <= 0) return p.xmin;
    return (x - p.plot_x) * (p.xmax - p.xmin) / p.plot_w + p.xmin;
}

double gate_level_at(const dyn_plot& p, int y) {
    if (p.plot_h <= 0) return p.ymin;
    return (p.bottom() - y) * (p.ymax - p.ymin) / p.plot_h + p.ymin;
}

void gate_curve_place(const dyn_plot& p, gate_curve& c) {
    c.p0 = {p.plot_x, p.bottom()};
    if (p.plot_w <= 0 || p.xmax == p.xmin || p.ymax == p.ymin) {
        c.p1 = c.p2 = c.p3 = c.p0;
        return;
    }
    // Hold and release are added to the time read back from the previous point's whole pixel, so
    // rounding carries along the chain. On 200 pixels for 0 .. 5000, the defaults 80, 1000 and
    // 1500 put the points at columns 32, 72 and 132. A long release can end beyond the right edge.
    c.p1.x = p.plot_x + time_to_px(p, c.attack * 10);
    c.p1.y = p.bottom() -
             static_cast<int>(std::trunc(p.plot_h * (c.level - p.ymin) / (p.ymax - p.ymin)));
    c.p2 = {p.plot_x + time_to_px(p, gate_time_at(p, c.p1.x) + c.hold), c.p1.y};
    c.p3 = {p.plot_x + time_to_px(p, gate_time_at(p, c.p2.x) + c.release), p.bottom()};
}

int gate_curve_pick(const dyn_plot& p, const gate_curve& c, int x, int y) {
    if (dyn_hit(p, c.p1, x, y)) return GATE_DRAG_ATTACK;
    if (dyn_hit(p, c.p2, x, y)) return GATE_DRAG_HOLD;
    if (dyn_hit(p, c.p3, x, y)) return GATE_DRAG_RELEASE;
    return GATE_DRAG_NONE;
}

void gate_curve_drag(const dyn_plot& p, gate_curve& c, int mode, int x, int y) {
    if (p.plot_w <= 0 || p.plot_h <= 0) return;
    // Stops one column short of the right edge; the bottom row stays reachable and gives ymin.
    x = std::clamp(x, p.plot_x, p.right() - 1);
    y = std::clamp(y, p.plot_y, p.bottom());
    const double t = gate_time_at(p, x);
    switch (mode) {
        case GATE_DRAG_ATTACK:
            // Hold and release are durations, so their handles shift along with the attack point.
            c.attack = t / 10;
            c.level = gate_level_at(p, y);
            break;
        case GATE_DRAG_HOLD:
            // The attack and hold points share one row, so dragging either sets the level.
            c.level = gate_level_at(p, y);
            // A drag to the left of the attack point would give a negative span and is held at
            // GATE_MIN_SPAN.
            c.hold = std::max(GATE_MIN_SPAN, t - gate_time_at(p, c.p1.x));
            break;
        case GATE_DRAG_RELEASE:
            // The row is ignored, as the release point stays on the plot's bottom.
            c.release = std::max(GATE_MIN_SPAN, t - gate_time_at(p, c.p2.x));
            break;
        default:
            return;
    }
    gate_curve_place(p, c);
}
