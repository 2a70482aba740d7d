#pragma once
// The EQ graph: a logarithmic 14 Hz .. 24 kHz axis and a dB axis, the summed response of a
// strip's high-pass, low-pass and peaking bands as a filled curve, and one round handle per
// filter that the user drags to change frequency (and gain for peaking bands). While a handle
// is held the graph also shows that filter's own curve and a box with its values. The graph
// owns its bands; the page writes values into them with the eq_band_set_* functions and hears
// of drags through the handler.
#include <cstdint>
#include <memory>
#include <vector>

#include <QColor>
#include <QWidget>

#include "geometry/eq_graph_math.h"
#include "kit/theme.h"
#include "kit/ui_timer.h"
#include "values/eq_math.h"

class eq_graph;

// Called after a drag changed the band (frequency, and gain for a peaking band).
using eq_graph_handler = void (*)(eq_graph* graph, eq_band* band, void* data);

// Bands are recomputed this long after the first of a burst of changes.
inline constexpr uint32_t EQ_GRAPH_RECOMPUTE_MS = 100;

class eq_graph : public QWidget {
    Q_OBJECT
  public:
    // Null grids (or fewer than two entries) take the default tables.
    explicit eq_graph(QWidget* parent = nullptr, const eq_grid_entry* x_grid = nullptr,
                      int x_count = 0, const eq_grid_entry* y_grid = nullptr, int y_count = 0);
    ~eq_graph() override;

    // Band id, or -1 when the graph already has that filter.
    int32_t add_hpf(double freq, int32_t code);
    int32_t add_lpf(double freq, int32_t code);
    int32_t add_band(double freq, double gain, double q);

    eq_band* hpf() { return hpf_.get(); }
    eq_band* lpf() { return lpf_.get(); }
    eq_band* band(int index);  // null when index is out of range
    int band_count() const { return static_cast<int>(bands_.size()); }

    void set_handler(eq_graph_handler handler, void* data);
    void set_color(const QColor& c);
    QColor color() const { return color_; }
    void set_background(const QColor& c);  // black by default; the pages use COLOR_GRAPH_BG

    const eq_plot& plot() const { return plot_; }
    std::span<const eq_grid_entry> x_grid() const { return x_grid_; }
    std::span<const eq_grid_entry> y_grid() const { return y_grid_; }
    // Centre of a band's handle in widget coordinates.
    eq_point handle_center(const eq_band& band) const;
    // The band whose handle is under `at` (widget coordinates; the one a press there takes),
    // or null.
    eq_band* handle_at(QPoint at) const;
    const eq_band* selected() const { return selected_; }
    bool dragging() const { return dragging_; }
    bool recompute_pending() const { return scheduled_; }
    // How often the curves were recomputed (layouts included): the coalescing is observable.
    int recompute_count() const { return recompute_count_; }

    QSize sizeHint() const override { return {EQ_GRAPH_W, EQ_GRAPH_H}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    static void on_band_changed(eq_band& band);
    eq_band* adopt(eq_band band);
    void schedule();
    void on_timer();
    void relayout();
    void recompute(bool all);
    std::vector<eq_band*> handle_order() const;
    std::vector<int> rows_of(std::span<const int32_t> hundredths) const;
    void paint_curve(QPainter& p, std::span<const int32_t> hundredths, const QColor& c,
                     int opa) const;

    eq_graph_handler handler_ = nullptr;
    void* handler_data_ = nullptr;
    int32_t next_id_ = 0;
    bool line_on_ = true;
    bool fill_on_ = true;
    int fill_opa_ = EQ_GRAPH_FILL_OPA;
    QColor color_;
    QColor bg_;
    eq_plot plot_;
    std::vector<eq_column> columns_;
    std::vector<eq_grid_entry> x_grid_;
    std::vector<eq_grid_entry> y_grid_;
    std::unique_ptr<eq_band> hpf_;
    std::unique_ptr<eq_band> lpf_;
    std::vector<std::unique_ptr<eq_band>> bands_;
    std::vector<int32_t> sum_;
    bool scheduled_ = false;
    ui_timer_id timer_ = 0;
    eq_band* selected_ = nullptr;
    bool dragging_ = false;
    int recompute_count_ = 0;
};

// Names used by the pages.
eq_graph* eq_graph_create(QWidget* parent, const eq_grid_entry* x_grid = nullptr, int x_count = 0,
                          const eq_grid_entry* y_grid = nullptr, int y_count = 0);
inline int32_t eq_graph_add_hpf(eq_graph* g, double freq, int32_t code) {
    return g->add_hpf(freq, code);
}
inline int32_t eq_graph_add_lpf(eq_graph* g, double freq, int32_t code) {
    return g->add_lpf(freq, code);
}
inline int32_t eq_graph_add_band(eq_graph* g, double freq, double gain, double q) {
    return g->add_band(freq, gain, q);
}
inline eq_band* eq_graph_get_hpf(eq_graph* g) {
    return g->hpf();
}
inline eq_band* eq_graph_get_lpf(eq_graph* g) {
    return g->lpf();
}
inline eq_band* eq_graph_get_band(eq_graph* g, int index) {
    return g->band(index);
}
inline int eq_graph_band_count(const eq_graph* g) {
    return g->band_count();
}
inline void eq_graph_set_handler(eq_graph* g, eq_graph_handler handler, void* data) {
    g->set_handler(handler, data);
}
inline void eq_graph_set_color(eq_graph* g, uint16_t rgb565_color) {
    g->set_color(rgb565(rgb565_color));
}
