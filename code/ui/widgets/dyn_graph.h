#pragma once
// The two small graphs of the dynamics editors. `dyn_graph` draws the static transfer curve of
// a compressor (output level against input level) with a threshold handle "T" at the knee and a
// ratio handle "R" at the end; `gate_graph` draws the envelope of a noise gate as a trapezoid
// over time with handles "D" and "T". Both sit on a black panel with a square plot, grid lines
// and axis numbers, and emit valueChanged() after every drag step of a held handle, changed or
// not, so that the page reads the new values. A disabled graph draws without its line, with a
// fainter fill and grey handles, and ignores presses.
#include <cstdint>
#include <span>
#include <vector>

#include <QColor>
#include <QWidget>

#include "geometry/dyn_graph_math.h"
#include "kit/ui_timer.h"

// While a handle is dragged the picture follows at most this often.
inline constexpr uint32_t DYN_GRAPH_REDRAW_MS = 100;

class dyn_graph_base : public QWidget {
    Q_OBJECT
  public:
    ~dyn_graph_base() override;

    void set_enabled(bool on);
    bool enabled() const { return enabled_; }
    void set_color(const QColor& c);  // curve and fill
    QColor color() const { return color_; }

    const dyn_plot& plot() const { return plot_; }
    std::span<const eq_grid_entry> x_grid() const { return x_grid_; }
    std::span<const eq_grid_entry> y_grid() const { return y_grid_; }
    int drag_mode() const { return drag_mode_; }
    bool redraw_pending() const { return redraw_pending_; }

    QSize sizeHint() const override { return {DYN_GRAPH_W, DYN_GRAPH_H}; }
    QSize minimumSizeHint() const override { return {80, 60}; }

  signals:
    void valueChanged();

  protected:
    // label_text is the widest axis text the layout leaves room for.
    dyn_graph_base(QWidget* parent, std::vector<eq_grid_entry> x_grid,
                   std::vector<eq_grid_entry> y_grid, const char* label_text);

    // Completes construction: the first layout and the redraw timer.
    void start();
    virtual int bottom_band(int label_h) const;
    virtual void place_points() = 0;
    virtual std::vector<dyn_point> outline() const = 0;  // the curve's corners, left to right
    struct handle {
        dyn_point at;
        char letter;
    };
    virtual std::vector<handle> handles() const = 0;
    virtual int pick(int x, int y) const = 0;
    virtual void drag(int mode, int x, int y) = 0;

    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

    dyn_plot plot_;

  private:
    void relayout();
    void schedule_redraw();
    void on_timer();

    std::vector<eq_grid_entry> x_grid_;
    std::vector<eq_grid_entry> y_grid_;
    const char* label_text_;
    bool started_ = false;
    bool enabled_ = true;
    QColor color_;
    int drag_mode_ = 0;
    bool redraw_pending_ = false;
    ui_timer_id timer_ = 0;
};

class dyn_graph : public dyn_graph_base {
    Q_OBJECT
  public:
    // Null grids (or fewer than two entries) take the default -80 .. 20 dB axis.
    explicit dyn_graph(QWidget* parent = nullptr, const eq_grid_entry* x_grid = nullptr,
                       int x_count = 0, const eq_grid_entry* y_grid = nullptr, int y_count = 0);

    void set_threshold(double db);
    void set_ratio(double r);
    double threshold() const { return curve_.threshold; }
    double ratio() const { return curve_.ratio; }
    const dyn_curve& curve() const { return curve_; }

  protected:
    void place_points() override;
    std::vector<dyn_point> outline() const override;
    std::vector<handle> handles() const override;
    int pick(int x, int y) const override;
    void drag(int mode, int x, int y) override;

  private:
    double x_first_;
    dyn_curve curve_;
};

class gate_graph : public dyn_graph_base {
    Q_OBJECT
  public:
    // A null y grid takes -60 .. 0 dB; a null x grid is generated from the y grid's size.
    explicit gate_graph(QWidget* parent = nullptr, const eq_grid_entry* x_grid = nullptr,
                        int x_count = 0, const eq_grid_entry* y_grid = nullptr, int y_count = 0);

    void set_level(double db);  // kept at single precision
    void set_attack(double v);
    void set_hold(double v);
    void set_release(double v);
    double level() const { return static_cast<float>(curve_.level); }
    const gate_curve& curve() const { return curve_; }

  protected:
    int bottom_band(int label_h) const override;
    void place_points() override;
    std::vector<dyn_point> outline() const override;
    std::vector<handle> handles() const override;
    int pick(int x, int y) const override;
    void drag(int mode, int x, int y) override;

  private:
    gate_curve curve_;
};

// Names used by the pages.
dyn_graph* dyn_graph_create(QWidget* parent, const eq_grid_entry* x_grid = nullptr, int x_count = 0,
                            const eq_grid_entry* y_grid = nullptr, int y_count = 0);
inline void dyn_graph_set_enabled(dyn_graph_base* g, bool on) {
    g->set_enabled(on);
}
inline void dyn_graph_set_threshold(dyn_graph* g, double db) {
    g->set_threshold(db);
}
inline void dyn_graph_set_ratio(dyn_graph* g, double r) {
    g->set_ratio(r);
}
inline double dyn_graph_get_threshold(const dyn_graph* g) {
    return g->threshold();
}
inline double dyn_graph_get_ratio(const dyn_graph* g) {
    return g->ratio();
}

gate_graph* gate_graph_create(QWidget* parent, const eq_grid_entry* x_grid = nullptr,
                              int x_count = 0, const eq_grid_entry* y_grid = nullptr,
                              int y_count = 0);
inline void gate_graph_set_level(gate_graph* g, double db) {
    g->set_level(db);
}
inline void gate_graph_set_attack(gate_graph* g, double v) {
    g->set_attack(v);
}
inline void gate_graph_set_hold(gate_graph* g, double v) {
    g->set_hold(v);
}
inline void gate_graph_set_release(gate_graph* g, double v) {
    g->set_release(v);
}
inline double gate_graph_get_level(const gate_graph* g) {
    return g->level();
}
