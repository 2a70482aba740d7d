/*
 * Maps EQ bands, levels and gestures onto the graph's pixels and back. eq_plot_layout comes first:
 * it fixes the rectangle, the inset and the dB range that the dB mapping, the hit test, the drag
 * and the info box read. Drawing goes from frequency and dB to columns and rows, while
 * eq_plot_drag goes the other way, taking the frequency from the caller's column table. Everything
 * works on its arguments and constant tables, with no state kept between calls.
 */
#include "geometry/eq_graph_math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

// The order matters: eq_plot_place_x_grid treats the first and last entries as the frame and
// places them by position, not by value. The table is const, so the placing functions, which write
// px, need a copy.
const eq_grid_entry EQ_GRAPH_X_GRID[EQ_GRAPH_X_GRID_COUNT] = {
    {14, "Hz"},   {20, "20"},   {30, ""},   {40, ""},       {50, "50"},     {60, ""},
    {70, ""},     {80, ""},     {90, ""},   {100, "100"},   {200, "200"},   {300, ""},
    {400, ""},    {500, "500"}, {600, ""},  {700, ""},      {800, ""},      {900, ""},
    {1000, "1K"}, {2000, "2K"}, {3000, ""}, {4000, ""},     {5000, "5K"},   {6000, ""},
    {7000, ""},   {8000, ""},   {9000, ""}, {10000, "10K"}, {20000, "20K"}, {24000, ""},
};

const eq_grid_entry EQ_GRAPH_Y_GRID[EQ_GRAPH_Y_GRID_COUNT] = {
    {-12, "dB"}, {-9, ""}, {-6, "-6"}, {-3, ""}, {0, "0"}, {3, ""}, {6, "+6"}, {9, ""}, {12, "+12"},
};

namespace {

// Absorbs the rounding of exp/log so that a column's own frequency maps back onto it.
constexpr double COLUMN_EPSILON = 1e-7;

// Where a drag may take a band, by its kind: a cut filter's outer limit turns it off, and only
// a peaking band takes its gain from the row.
struct eq_drag_limits {
    double freq_min;
    double freq_max;
    bool gain;
};

// Indexed directly by kind, so the rows must stay in the order of the enum; the assertion below
// checks only their number.
constexpr eq_drag_limits EQ_DRAG_LIMITS[] = {
    /* EQ_KIND_HPF */ {EQ_HPF_OFF_FREQ, EQ_BAND_FREQ_MAX, false},
    /* EQ_KIND_LPF */ {EQ_BAND_FREQ_MIN, EQ_LPF_OFF_FREQ, false},
    /* EQ_KIND_PEAK */ {EQ_BAND_FREQ_MIN, EQ_BAND_FREQ_MAX, true},
};
static_assert(std::size(EQ_DRAG_LIMITS) == EQ_KIND_PEAK + 1);

// Kinds outside the table drag as peaking bands.
const eq_drag_limits& drag_limits_of(int32_t kind) {
    const bool known = kind >= 0 && kind < static_cast<int32_t>(std::size(EQ_DRAG_LIMITS));
    return EQ_DRAG_LIMITS[known ? kind : EQ_KIND_PEAK];
}

}  // namespace

eq_plot eq_plot_layout(int w, int h, int label_w, int label_h, double ymin, double ymax) {
    eq_plot p;
    p.label_w = label_w;
    p.label_h = label_h;
    p.ymin = ymin;
    p.ymax = ymax;
    p.plot_x = label_w + EQ_GRAPH_LABEL_GAP + EQ_GRAPH_PAD;
    // The top label's upper half fits in the inset, so the plot starts at the padding.
    p.plot_y = EQ_GRAPH_PAD;
    // With w = 304, h = 140 and an 888 of 20 x 10, plot_x is 20 + 4 + 2 = 26, plot_w is 304 - 5 -
    // 2 - 26 = 271 and plot_h is 140 - 2 - 10 - 2 = 126. A widget too small gives 0, not a
    // negative size.
    p.plot_w = std::max(0, w - label_h / 2 - EQ_GRAPH_PAD - p.plot_x);
    p.plot_h = std::max(0, h - p.plot_y - label_h - EQ_GRAPH_PAD);
    // The quarter cap leaves at least half of a low plot to the dB scale: 20 rows give an inset of
    // 5 and a scale of 10.
    p.inset = std::min(label_h + 1, p.plot_h / 4);
    // Has to come last, because the mapping reads plot_h, inset, ymin and ymax from p.
    p.y0 = eq_plot_db_to_px(p, 0.0);
    return p;
}

int eq_plot_freq_to_col(int plot_w, double f) {
    // Written as a negation so that NaN also ends here, before the logarithm.
    if (!(f > 0)) return 0;
    const double t = (std::log(f) - EQ_LN_FREQ_MIN) / (EQ_LN_FREQ_MAX - EQ_LN_FREQ_MIN);
    // Not clamped: frequencies outside the axis give columns below 0 or past the plot.
    return static_cast<int>(std::floor(plot_w * t + COLUMN_EPSILON));
}

int eq_plot_db_to_px(const eq_plot& p, double db) {
    // An empty dB range would divide by zero below.
    if (p.ymax == p.ymin) return p.inset;
    // With an inset of 11, 104 scale rows and -12..12 dB, +6 dB gives 11 + round(18 * 104 / 24) =
    // 89. Values beyond the range land outside the scale.
    return p.inset +
           static_cast<int>(std::round((db - p.ymin) * eq_plot_scale_h(p) / (p.ymax - p.ymin)));
}

int eq_plot_sum_to_px(const eq_plot& p, int32_t hundredths) {
    return eq_plot_db_to_px(p, hundredths / 100.0);
}

void eq_plot_place_x_grid(std::span<eq_grid_entry> grid, int plot_w) {
    if (grid.empty()) return;
    grid.front().px = eq_plot_freq_to_col(plot_w, grid.front().value) - 1;
    for (size_t j = 1; j + 1 < grid.size(); j++)
        grid[j].px = eq_plot_freq_to_col(plot_w, grid[j].value);
    // Derived from the first line, so the frame is exactly plot_w + 1 apart whatever the last
    // entry's value.
    if (grid.size() > 1) grid.back().px = grid.front().px + plot_w + 1;
}

void eq_plot_place_y_grid(std::span<eq_grid_entry> grid, const eq_plot& p) {
    if (grid.empty()) return;
    for (eq_grid_entry& e : grid)
        e.px = p.plot_h - eq_plot_db_to_px(p, e.value);
}

std::vector<eq_raster_run> eq_curve_raster(std::span<const int> rows, int zero_row, bool line_on,
                                           bool fill_on) {
    std::vector<eq_raster_run> runs;
    if (rows.empty()) return runs;
    // A column adds at most two line runs and one fill run.
    runs.reserve(rows.size() * 3);
    // Starting from its own row gives column 0 no rise, so no run is ever placed at x = -1.
    int prev = rows[0];
    for (size_t i = 0; i < rows.size(); i++) {
        const int x = static_cast<int>(i);
        const int r = rows[i];
        // With both switches off the line is still drawn.
        if (line_on || !fill_on) {
            const int d = std::abs(r - prev);
            const int step = r >= prev ? 1 : -1;
            if (d <= 1) {
                runs.push_back({x, r, r, false});
            } else {
                // A connected staircase: the first half of the rise in the previous column.
                const int half = d / 2;
                // From row 10 to 15, half is 2: the previous column gets rows 11..12 and this one
                // 13..15. The min and max keep y1 <= y2 when the curve goes the other way.
                const int a = prev + step, b = prev + half * step;
                runs.push_back({x - 1, std::min(a, b), std::max(a, b), false});
                const int c = b + step;
                runs.push_back({x, std::min(c, r), std::max(c, r), false});
            }
        }
        if (fill_on) runs.push_back({x, std::min(r, zero_row), std::max(r, zero_row), true});
        prev = r;
    }
    return runs;
}

eq_point eq_plot_handle_center(const eq_plot& p, const eq_band& band) {
    // A cut filter's stored gain is ignored, which matches the 0 that a drag returns for it.
    const double gain = band.kind == EQ_KIND_PEAK ? band.gain : 0.0;
    return {p.plot_x + eq_plot_freq_to_col(p.plot_w, band.freq), eq_plot_db_to_y(p, gain)};
}

int eq_plot_hit(const eq_plot& p, std::span<const eq_point> centers, int x, int y) {
    const int e = p.label_h;
    for (size_t i = 0; i < centers.size(); i++) {
        const eq_point c = centers[i];
        // Edges count as inside, so a radius of 10 gives a 21 x 21 square. Where squares overlap,
        // the lower index wins.
        if (x >= c.x - e && x <= c.x + e && y >= c.y - e && y <= c.y + e)
            return static_cast<int>(i);
    }
    return -1;
}

eq_drag_target eq_plot_drag(const eq_plot& p, std::span<const eq_column> columns, int32_t kind,
                            int x, int y) {
    // Without columns the clamp below would have an upper bound of -1, under its lower one.
    if (columns.empty() || p.plot_h <= 0) return {0, 0};
    // The column under the finger, so that a handle stays where it is held.
    const int col = std::clamp(x - p.plot_x, 0, static_cast<int>(columns.size()) - 1);
    const int scale = eq_plot_scale_h(p);
    // The inverse of eq_plot_db_to_px, counted from the bottom of the scale. With plot_y 2, plot_h
    // 126 and inset 11, y = 65 gives row 52 of 104, which is 0 dB on a -12..12 scale. The clamp
    // keeps the gain within ymin..ymax.
    const int row = std::clamp(p.plot_y + p.plot_h - p.inset - y, 0, scale);
    const double f = columns[static_cast<size_t>(col)].f;
    const eq_drag_limits& limits = drag_limits_of(kind);
    return {std::clamp(f, limits.freq_min, limits.freq_max),
            limits.gain && scale > 0 ? p.ymin + (p.ymax - p.ymin) * row / scale : 0};
}

eq_box eq_plot_info_box(const eq_plot& p, eq_point handle) {
    const int e = p.label_h;
    eq_box b{handle.x + e + e / 2, handle.y, EQ_GRAPH_INFO_W, 3 * e + 1};
    // For a radius of 10 and a handle at x = 250 the box starts at 265; moved by 96 it starts at
    // 169 and ends before column 234, clear of the handle's square.
    if (b.x + b.w > p.right()) b.x -= 3 * e + EQ_GRAPH_INFO_W + 1;
    if (b.y + b.h > p.bottom()) b.y -= b.h + 1;
    return b;
}

// The precision follows the size of the frequency: 440.6 gives F:441, 2500 gives F:2.5k, 2000
// gives F:2k and 12000 gives F:12.0k.
std::string eq_info_text(const eq_band& band) {
    char text[64];
    const double f = band.freq;
    // Below 20 Hz only a high-pass is off; a band there still works. A low-pass turned off
    // at 20001 Hz shows its frequency, 20.0k.
    const bool off = band.kind == EQ_KIND_HPF && f < 20;
    if (off)
        std::snprintf(text, sizeof text, "OFF");
    else if (f < 100)
        std::snprintf(text, sizeof text, "F:%.1f", f);
    else if (f < 1000)
        std::snprintf(text, sizeof text, "F:%d", static_cast<int>(std::lround(f)));
    else if (f < 10000)
        std::snprintf(text, sizeof text, "F:%.2gk", f / 1000);
    else
        std::snprintf(text, sizeof text, "F:%.1fk", f / 1000);
    // Copied out first, because the buffer is used again for gain and Q.
    std::string s = text;
    if (band.kind == EQ_KIND_PEAK) {
        std::snprintf(text, sizeof text, "\nG:%.1f\nQ:%.2g", band.gain, band.q);
        s += text;
    }
    return s;
}
