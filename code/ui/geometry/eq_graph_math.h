#pragma once
// Geometry of the EQ graph, free of Qt so that it tests without a display: the plot rectangle,
// the grid lines, frequency <-> column, dB <-> row, the curve raster, the drag targets, the
// handle and info box positions and the info text. Coordinates are the widget's own pixels.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "values/eq_math.h"

struct eq_grid_entry {
    double value;    // Hz on the x axis, dB on the y axis
    char label[8];   // empty: no text
    int32_t px = 0;  // offset of the line inside the plot, set by the layout
};

inline constexpr int EQ_GRAPH_X_GRID_COUNT = 30;
inline constexpr int EQ_GRAPH_Y_GRID_COUNT = 9;
extern const eq_grid_entry EQ_GRAPH_X_GRID[EQ_GRAPH_X_GRID_COUNT];
extern const eq_grid_entry EQ_GRAPH_Y_GRID[EQ_GRAPH_Y_GRID_COUNT];

inline constexpr int EQ_GRAPH_W = 304;
inline constexpr int EQ_GRAPH_H = 140;
inline constexpr int EQ_GRAPH_PAD = 2;
inline constexpr int EQ_GRAPH_LABEL_GAP = 4;
inline constexpr int EQ_GRAPH_FILL_OPA = 102;
inline constexpr int EQ_GRAPH_HELD_CURVE_OPA = 127;
inline constexpr int EQ_GRAPH_BAND_OPA = 153;
inline constexpr int EQ_GRAPH_INFO_OPA = 76;
inline constexpr int EQ_GRAPH_INFO_W = 65;
inline constexpr int EQ_GRAPH_DASH_ON = 4;
inline constexpr int EQ_GRAPH_DASH_OFF = 5;

// Drag limits. The single-precision values are those the frequency steps of the pages produce.
inline constexpr double EQ_BAND_FREQ_MIN = static_cast<double>(19.7f);
inline constexpr double EQ_BAND_FREQ_MAX = 20000.0;

struct eq_plot {
    int label_w = 0, label_h = 0;  // size of "888"; label_h is also the handle radius E
    int plot_x = 0, plot_y = 0, plot_w = 0, plot_h = 0;
    // Rows of the plot kept above the top of the dB scale and below its bottom, so that a
    // handle at either end lies wholly inside the plot: E + 1.
    int inset = 0;
    int y0 = 0;  // rows from the plot's bottom to 0 dB
    double ymin = -12, ymax = 12;

    int right() const { return plot_x + plot_w; }   // first column past the plot
    int bottom() const { return plot_y + plot_h; }  // first row past the plot
    int zero_row() const { return plot_y + plot_h - y0; }
};

// The plot rectangle of a w x h widget whose "888" measures label_w x label_h.
eq_plot eq_plot_layout(int w, int h, int label_w, int label_h, double ymin, double ymax);

// Column offset inside the plot of frequency f, so that column j's own frequency (eq_columns)
// lands on j; 14 Hz is 0.
int eq_plot_freq_to_col(int plot_w, double f);

// Rows the dB scale spans, from ymin to ymax.
inline int eq_plot_scale_h(const eq_plot& p) {
    return std::max(0, p.plot_h - 2 * p.inset);
}
// Rows above the plot's bottom of a dB value, the scale running from ymin at `inset` rows
// above the bottom to ymax at `inset` rows below the top:
// inset + round((db - ymin) * (plot_h - 2 * inset) / (ymax - ymin)).
int eq_plot_db_to_px(const eq_plot& p, double db);
// The same for a sum in hundredths of a dB.
int eq_plot_sum_to_px(const eq_plot& p, int32_t hundredths);
// Widget row of a dB value; larger values higher.
inline int eq_plot_db_to_y(const eq_plot& p, double db) {
    return p.plot_y + p.plot_h - eq_plot_db_to_px(p, db);
}

// Vertical lines: px of 14 Hz is -1 and of the last entry plot_w (the frame around the plot),
// the others the column of their frequency.
void eq_plot_place_x_grid(std::span<eq_grid_entry> grid, int plot_w);
// Horizontal lines: px is the row from the plot's top, each at the row of its own value, so
// that every label sits on its own line whatever the grid (the first and the last are the
// ends of the scale, inside the plot by its inset).
void eq_plot_place_y_grid(std::span<eq_grid_entry> grid, const eq_plot& p);

// One vertical run of the curve raster: rows y1..y2 (inclusive, y1 <= y2) of column x, drawn
// in the curve's colour (line) or blended at the fill's alpha (fill).
struct eq_raster_run {
    int x;
    int y1, y2;
    bool fill;
};
// The staircase line and the fill down (or up) to zero_row of a curve given as one row per
// column; x is the column index. Line runs of a column come before its fill run.
std::vector<eq_raster_run> eq_curve_raster(std::span<const int> rows, int zero_row, bool line_on,
                                           bool fill_on);

// Fill alpha out of 32 for an opacity 0..255, as the RGB565 blend of the display has it.
inline int eq_fill_alpha32(int opa) {
    return (opa + 4) / 8;
}

struct eq_point {
    int x, y;
};
// Centre of a band's handle (cut filters at 0 dB).
eq_point eq_plot_handle_center(const eq_plot& p, const eq_band& band);
// Index of the first handle whose square of half-side E holds (x, y); -1 for none.
int eq_plot_hit(const eq_plot& p, std::span<const eq_point> centers, int x, int y);

// Frequency and gain a drag to (x, y) gives the band: the column's frequency, held to the
// band's limits (a cut filter's outer limit turns it off); gain from the row for a peaking band
// and 0 for cut filters. columns are the graph's, one per plot column.
struct eq_drag_target {
    double freq;
    double gain;
};
eq_drag_target eq_plot_drag(const eq_plot& p, std::span<const eq_column> columns, int32_t kind,
                            int x, int y);

// The info box beside a held handle: right of it, or left where it would pass the plot's
// right edge; moved up where it would pass the plot's bottom.
struct eq_box {
    int x, y, w, h;
};
eq_box eq_plot_info_box(const eq_plot& p, eq_point handle);

// Text of the info box: the frequency ("OFF" for a cut filter that is off), and for a peaking
// band the gain and Q on two more lines.
std::string eq_info_text(const eq_band& band);
