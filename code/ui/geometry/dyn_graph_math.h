#pragma once
// Geometry of the two dynamics graphs, free of Qt so that it tests without a display: the
// square plot, the grid lines, the transfer curve of a compressor (knee "T", end "R") and the
// envelope of a gate (attack "D", hold "T", release), and what a drag of a handle does to them.
// Coordinates are the widget's own pixels.
#include <span>
#include <vector>

#include "geometry/eq_graph_math.h"

inline constexpr int DYN_GRAPH_W = 320;
inline constexpr int DYN_GRAPH_H = 240;
inline constexpr int DYN_GRAPH_PAD = 2;
inline constexpr int DYN_GRAPH_LABEL_GAP = 4;
inline constexpr int DYN_GRAPH_FILL_OPA_ON = 153;
inline constexpr int DYN_GRAPH_FILL_OPA_OFF = 76;
inline constexpr double DYN_RATIO_MIN = 1.0;
inline constexpr double DYN_RATIO_MAX = 20.0;
// Hold and release a drag leaves never go below this, whatever the handle's position.
inline constexpr double GATE_MIN_SPAN = 2.0;
// The gate's generated time axis runs 0 .. GATE_TIME_SPAN.
inline constexpr int GATE_TIME_SPAN = 5000;

// Default grids: compressor -80 .. 20 on both axes, gate -60 .. 0 dB.
inline constexpr int DYN_DEFAULT_GRID_COUNT = 6;
extern const eq_grid_entry DYN_DEFAULT_GRID[DYN_DEFAULT_GRID_COUNT];
inline constexpr int GATE_DEFAULT_Y_GRID_COUNT = 7;
extern const eq_grid_entry GATE_DEFAULT_Y_GRID[GATE_DEFAULT_Y_GRID_COUNT];

// The marks the dynamics editors give their graphs.
inline constexpr int LIMITER_GRID_COUNT = 10;
extern const eq_grid_entry LIMITER_X_GRID[LIMITER_GRID_COUNT];
extern const eq_grid_entry LIMITER_Y_GRID[LIMITER_GRID_COUNT];
inline constexpr int GATE_Y_GRID_COUNT = 7;
extern const eq_grid_entry GATE_Y_GRID[GATE_Y_GRID_COUNT];

struct dyn_point {
    int x = 0, y = 0;
    bool operator==(const dyn_point&) const = default;
};

struct dyn_plot {
    int label_w = 0, label_h = 0;  // size of the widest axis text; label_h / 2 is the handle radius
    int extra_x_left = 0, extra_y_top = 0;  // spare room given away to make the plot square
    int plot_x = 0, plot_y = 0, plot_w = 0, plot_h = 0;
    double xmin = 0, xmax = 1, ymin = 0, ymax = 1;

    int right() const { return plot_x + plot_w; }
    int bottom() const { return plot_y + plot_h; }
    int radius() const { return label_h / 2; }
};

// The square plot of a w x h graph whose widest axis text measures label_w x label_h, with a
// band of `bottom_band` rows for the x labels; xmin..ymax are the grids' first and last values.
dyn_plot dyn_plot_layout(int w, int h, int label_w, int label_h, int bottom_band,
                         std::span<const eq_grid_entry> x_grid,
                         std::span<const eq_grid_entry> y_grid);

// Offsets of the lines inside the plot, the first at 0 and the last at `size`.
void dyn_place_grid(std::span<eq_grid_entry> grid, int size);

// The gate's time axis when none is given: n entries i * 5000 / (n - 1), without labels.
std::vector<eq_grid_entry> gate_time_grid(int n);

bool grid_has_labels(std::span<const eq_grid_entry> grid);

// Whether (x, y) lies within the handle radius of c in both axes.
bool dyn_hit(const dyn_plot& p, dyn_point c, int x, int y);

// ---- Compressor ---------------------------------------------------------------------------

struct dyn_curve {
    double threshold = -20;  // dB
    double ratio = 2;
    dyn_point p0, p1, p2;  // start, knee, end
};

// The start on the unity line, the knee at the threshold and the end at the plot's right edge,
// rising one pixel for every `ratio` pixels beyond the knee.
void dyn_curve_place(const dyn_plot& p, double x_first, dyn_curve& c);

enum dyn_drag_mode { DYN_DRAG_NONE = 0, DYN_DRAG_THRESHOLD = 1, DYN_DRAG_RATIO = 2 };

// The handle a press at (x, y) takes: the knee first, then the end.
int dyn_curve_pick(const dyn_plot& p, const dyn_curve& c, int x, int y);

// One drag step of a held handle to (x, y). Threshold and ratio change only when they move by a
// tenth or more; the ratio only when the point is above the knee, and stays within 1 .. 20.
// Returns whether a value changed (the points are then placed again).
bool dyn_curve_drag(const dyn_plot& p, double x_first, dyn_curve& c, int mode, int x, int y);

// ---- Gate ---------------------------------------------------------------------------------

struct gate_curve {
    double level = -40;  // dB
    double attack = 80;  // the attack point lies at attack * 10 on the time axis
    double hold = 1000;
    double release = 1500;
    dyn_point p0, p1, p2, p3;  // start, attack, end of hold, end of release
};

// Time at column x (plot coordinates truncated toward zero where they are pixels).
double gate_time_at(const dyn_plot& p, int x);
double gate_level_at(const dyn_plot& p, int y);
void gate_curve_place(const dyn_plot& p, gate_curve& c);

enum gate_drag_mode {
    GATE_DRAG_NONE = 0,
    GATE_DRAG_ATTACK = 1,
    GATE_DRAG_HOLD = 2,
    GATE_DRAG_RELEASE = 3
};

// The handle a press at (x, y) takes: attack, then hold, then release.
int gate_curve_pick(const dyn_plot& p, const gate_curve& c, int x, int y);

// One drag step of a held handle to (x, y); the points are placed again.
void gate_curve_drag(const dyn_plot& p, gate_curve& c, int mode, int x, int y);
