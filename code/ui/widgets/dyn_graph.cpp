/*
 * Draws a black plot with a labelled grid, a filled curve and draggable round handles, once for a
 * compressor curve and once for a gate envelope. The shared base owns layout, painting and mouse
 * handling, and asks the derived graph for its points, handles, hit test and drag through virtual
 * calls. A size or font change recomputes the plot, then the grid, then the curve points, because
 * each step uses the one before. Setters repaint directly, while drags change the curve, emit a
 * signal and leave the repaint to a timer that pauses itself after each tick.
 */
#include "widgets/dyn_graph.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "core/assets.h"
#include "kit/paint_util.h"
#include "kit/theme.h"

namespace {

constexpr int GRAPH_RADIUS = 3;
constexpr int LABEL_FONT_PX = 14;
constexpr uint16_t COLOR_GRID_OUTER = 0x630C;
constexpr uint16_t COLOR_GRID_INNER = 0x4208;

// Falls back when the grid is null or has fewer than two entries, as the first and last lines
// frame the plot. The entries are copied into a vector that the graph owns.
std::vector<eq_grid_entry> grid_or(const eq_grid_entry* grid, int count,
                                   const eq_grid_entry* fallback, int fallback_count) {
    if (grid && count >= 2) return {grid, grid + count};
    return {fallback, fallback + fallback_count};
}

QColor with_opa(QColor c, int opa) {
    c.setAlpha(opa);
    return c;
}

}  // namespace

// ---- Shared part --------------------------------------------------------------------------

dyn_graph_base::dyn_graph_base(QWidget* parent, std::vector<eq_grid_entry> x_grid,
                               std::vector<eq_grid_entry> y_grid, const char* label_text)
    : QWidget(parent),
      x_grid_(std::move(x_grid)),
      y_grid_(std::move(y_grid)),
      label_text_(label_text),
      color_(palette_main(PALETTE_LIGHT_BLUE)) {
    setFont(font_get(LABEL_FONT_PX));
    resize(DYN_GRAPH_W, DYN_GRAPH_H);
}

dyn_graph_base::~dyn_graph_base() {
    // The timer's callback holds this, so it has to go before the graph does.
    ui_timer_delete(timer_);
}

// Called at the end of the derived constructors, not from the base one: relayout() makes virtual
// calls, which would not reach the derived class while the base is still being built.
void dyn_graph_base::start() {
    started_ = true;
    relayout();
    // The first tick draws what the page set right after creation; then the timer waits.
    timer_ = ui_timer_create(DYN_GRAPH_REDRAW_MS, -1, [this] { on_timer(); });
    redraw_pending_ = true;
}

int dyn_graph_base::bottom_band(int label_h) const {
    return label_h;
}

void dyn_graph_base::relayout() {
    // The font and size set while the derived graph is still being built wait for start().
    if (!started_) return;
    const QFontMetrics fm(font());
    const int label_w = fm.horizontalAdvance(QString::fromLatin1(label_text_));
    const int label_h = fm.height();
    // The width of the sample text reserves room for the y labels, whatever they really say. The
    // plot size found here is then used to place the grid lines, and the curve points come last.
    plot_ = dyn_plot_layout(width(), height(), label_w, label_h, bottom_band(label_h), x_grid_,
                            y_grid_);
    dyn_place_grid(x_grid_, plot_.plot_w);
    dyn_place_grid(y_grid_, plot_.plot_h);
    place_points();
    update();
}

void dyn_graph_base::resizeEvent(QResizeEvent*) {
    relayout();
}

void dyn_graph_base::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) relayout();
    QWidget::changeEvent(e);
}

void dyn_graph_base::set_enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    update();
}

void dyn_graph_base::set_color(const QColor& c) {
    color_ = c;
    update();
}

// Calls made before the next tick share one repaint, so a fast drag does not repaint for each
// mouse event.
void dyn_graph_base::schedule_redraw() {
    redraw_pending_ = true;
    // A reset of the kit drops every timer; the graph outlives that in tests.
    if (!ui_timer_exists(timer_))
        timer_ = ui_timer_create(DYN_GRAPH_REDRAW_MS, -1, [this] { on_timer(); });
    ui_timer_set_paused(timer_, false);
}

void dyn_graph_base::on_timer() {
    update();
    redraw_pending_ = false;
    // The timer repeats without end, so it is paused here and acts as a one-shot until
    // schedule_redraw() wakes it.
    ui_timer_set_paused(timer_, true);
}

void dyn_graph_base::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const dyn_plot& g = plot_;
    const int e = g.label_h;
    paint_box(p, rect(), {rgb565(COLOR_BLACK), Qt::transparent, 0, GRAPH_RADIUS, {}});
    p.setRenderHint(QPainter::Antialiasing, false);

    // Axis texts: each y label right-aligned left of the plot on the line of its own value (the
    // lowest with its bottom on the line), x labels centred under their lines.
    p.setPen(rgb565(COLOR_WHITE));
    const int label_x = g.extra_x_left + DYN_GRAPH_PAD;
    for (const eq_grid_entry& entry : y_grid_) {
        if (!entry.label[0]) continue;
        const int y = g.bottom() - entry.px;
        const bool lowest = entry.px <= 0;
        // With e = 16 and the line at y = 100, a normal label box starts at 92 and is centred on
        // the line; the lowest starts at 85 and its last row is 100, so it stays clear of the band
        // for the x labels.
        const QRect box(label_x, lowest ? y - e + 1 : y - e / 2, g.label_w, e);
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(entry.label));
    }
    for (const eq_grid_entry& entry : x_grid_) {
        if (!entry.label[0]) continue;
        const int x = g.plot_x + entry.px;
        // The box reaches one label width to each side of the line: with label_w = 24 and x = 100
        // it covers 76 to 124.
        const QRect box(x - g.label_w, g.bottom() + 1, 2 * g.label_w + 1, e);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(entry.label));
    }

    // Grid: the first and last line of each axis frame the plot in a lighter grey.
    const QColor outer = rgb565(COLOR_GRID_OUTER), inner = rgb565(COLOR_GRID_INNER);
    for (size_t j = 0; j < x_grid_.size(); j++) {
        const bool edge = j == 0 || j + 1 == x_grid_.size();
        p.fillRect(g.plot_x + x_grid_[j].px, g.plot_y, 1, g.plot_h + 1, edge ? outer : inner);
    }
    for (size_t j = 0; j < y_grid_.size(); j++) {
        const bool edge = j == 0 || j + 1 == y_grid_.size();
        p.fillRect(g.plot_x, g.bottom() - y_grid_[j].px, g.plot_w + 1, 1, edge ? outer : inner);
    }

    // Curve: per segment the area below it down to the bottom, then its 1-px line.
    p.save();
    // The extra pixel counts both end lines, as a span of plot_w has plot_w + 1 columns. The clip
    // also trims the fill, whose polygons run down to the widget's bottom edge.
    p.setClipRect(QRect(g.plot_x, g.plot_y, g.plot_w + 1, g.plot_h + 1));
    const std::vector<dyn_point> pts = outline();
    const QColor fill = with_opa(color_, enabled_ ? DYN_GRAPH_FILL_OPA_ON : DYN_GRAPH_FILL_OPA_OFF);
    const int floor_y = height();
    for (size_t i = 0; i + 1 < pts.size(); i++) {
        const dyn_point a = pts[i], b = pts[i + 1];
        // A segment that does not advance in x has no area to fill. A vertical step still gets its
        // line in the loop below.
        if (b.x <= a.x) continue;
        const QPolygon area(
            {QPoint(a.x, a.y), QPoint(b.x, b.y), QPoint(b.x, floor_y), QPoint(a.x, floor_y)});
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPolygon(area);
    }
    // A disabled graph keeps the fill, at its own opacity, but loses the line.
    if (enabled_) {
        p.setPen(QPen(color_, 1));
        for (size_t i = 0; i + 1 < pts.size(); i++)
            p.drawLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    }
    p.restore();

    // Handles, allowed half a circle beyond the plot.
    const int r = g.radius();
    p.save();
    p.setClipRect(QRect(g.plot_x - r, g.plot_y - r, g.plot_w + 2 * r + 2, g.plot_h + 2 * r + 2));
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor ring = enabled_ ? palette_main(PALETTE_ORANGE) : palette_main(PALETTE_GREY);
    for (const handle& h : handles()) {
        // The half pixel puts the centre in the middle of the handle's pixel: for x = 50 and r =
        // 10 the circle runs from 40.5 to 60.5, centred on 50.5.
        const QRectF circle(h.at.x - r + 0.5, h.at.y - r + 0.5, 2 * r, 2 * r);
        p.setPen(QPen(ring, 1));
        p.setBrush(rgb565(COLOR_BLACK));
        p.drawEllipse(circle);
        p.setPen(rgb565(COLOR_WHITE));
        p.drawText(QRect(h.at.x - r, h.at.y - r, 2 * r + 1, 2 * r + 1), Qt::AlignCenter,
                   QString(QChar::fromLatin1(h.letter)));
    }
    p.restore();
}

void dyn_graph_base::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    // Mode 0 means no drag. Another button, a disabled graph and a press that hits no handle all
    // end up there.
    const int mode = e->button() == Qt::LeftButton && enabled_ ? pick(at.x(), at.y()) : 0;
    if (!mode) {
        // Elsewhere the press goes on to the container.
        e->ignore();
        return;
    }
    e->accept();
    drag_mode_ = mode;
    update();
    schedule_redraw();
}

void dyn_graph_base::mouseMoveEvent(QMouseEvent* e) {
    if (!drag_mode_) {
        e->ignore();
        return;
    }
    e->accept();
    const QPoint at = e->position().toPoint();
    // The mode picked at the press stays in force, so the handle follows even when the pointer
    // runs off it. Coordinates are passed on unclamped and may lie outside the plot.
    drag(drag_mode_, at.x(), at.y());
    // Emitted after the curve has changed, so a slot reads the new values. The setters do not emit
    // it, so a slot may write values back without causing a loop.
    emit valueChanged();
    schedule_redraw();
}

void dyn_graph_base::mouseReleaseEvent(QMouseEvent* e) {
    if (!drag_mode_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    drag_mode_ = 0;
    update();
}

// ---- Compressor ---------------------------------------------------------------------------

dyn_graph::dyn_graph(QWidget* parent, const eq_grid_entry* x_grid, int x_count,
                     const eq_grid_entry* y_grid, int y_count)
    : dyn_graph_base(parent, grid_or(x_grid, x_count, DYN_DEFAULT_GRID, DYN_DEFAULT_GRID_COUNT),
                     grid_or(y_grid, y_count, DYN_DEFAULT_GRID, DYN_DEFAULT_GRID_COUNT), "888"),
      x_first_(x_grid && x_count >= 2 ? x_grid[0].value : DYN_DEFAULT_GRID[0].value) {
    // Must come last, since start() places the points and needs x_first_ already set. That value
    // is chosen by the same test as in grid_or, so it belongs to the grid in use.
    start();
}

// Moves the points at once but leaves the timer alone; the curve is placed again from its stored
// values whenever the layout changes.
void dyn_graph::set_threshold(double db) {
    curve_.threshold = db;
    place_points();
    update();
}

void dyn_graph::set_ratio(double r) {
    curve_.ratio = r;
    place_points();
    update();
}

void dyn_graph::place_points() {
    dyn_curve_place(plot_, x_first_, curve_);
}

std::vector<dyn_point> dyn_graph::outline() const {
    return {curve_.p0, curve_.p1, curve_.p2};
}

// Handles are painted in this order, so where the two overlap R covers T.
std::vector<dyn_graph_base::handle> dyn_graph::handles() const {
    return {{curve_.p1, 'T'}, {curve_.p2, 'R'}};
}

int dyn_graph::pick(int x, int y) const {
    return dyn_curve_pick(plot_, curve_, x, y);
}

// Changes the curve in place; mode is the nonzero value that pick() returned at the press.
void dyn_graph::drag(int mode, int x, int y) {
    dyn_curve_drag(plot_, x_first_, curve_, mode, x, y);
}

dyn_graph* dyn_graph_create(QWidget* parent, const eq_grid_entry* x_grid, int x_count,
                            const eq_grid_entry* y_grid, int y_count) {
    return new dyn_graph(parent, x_grid, x_count, y_grid, y_count);
}

// ---- Gate ---------------------------------------------------------------------------------

namespace {

// Without a usable x grid the time grid is built from the y line count. The caller passes the
// count of the y grid really chosen, so a rejected y grid counts as the default one.
std::vector<eq_grid_entry> gate_x_grid(const eq_grid_entry* x_grid, int x_count, int y_count) {
    if (x_grid && x_count >= 2) return {x_grid, x_grid + x_count};
    return gate_time_grid(y_count);
}

}  // namespace

gate_graph::gate_graph(QWidget* parent, const eq_grid_entry* x_grid, int x_count,
                       const eq_grid_entry* y_grid, int y_count)
    : dyn_graph_base(parent,
                     gate_x_grid(x_grid, x_count,
                                 y_grid && y_count >= 2 ? y_count : GATE_DEFAULT_Y_GRID_COUNT),
                     grid_or(y_grid, y_count, GATE_DEFAULT_Y_GRID, GATE_DEFAULT_Y_GRID_COUNT),
                     "8888") {
    start();
}

int gate_graph::bottom_band(int label_h) const {
    // Without x labels the plot keeps only half a line below it.
    return grid_has_labels(x_grid()) ? label_h : label_h / 2;
}

void gate_graph::set_level(double db) {
    // The level is held as a float, so a double such as -40.1 is rounded here and may not compare
    // equal later.
    curve_.level = static_cast<float>(db);
    place_points();
    update();
}

void gate_graph::set_attack(double v) {
    curve_.attack = v;
    place_points();
    update();
}

void gate_graph::set_hold(double v) {
    curve_.hold = v;
    place_points();
    update();
}

void gate_graph::set_release(double v) {
    curve_.release = v;
    place_points();
    update();
}

void gate_graph::place_points() {
    gate_curve_place(plot_, curve_);
}

// Four points give three segments, one more than the compressor's curve.
std::vector<dyn_point> gate_graph::outline() const {
    return {curve_.p0, curve_.p1, curve_.p2, curve_.p3};
}

// The inner points carry the handles; the two ends of the outline cannot be grabbed by a mark of
// their own.
std::vector<dyn_graph_base::handle> gate_graph::handles() const {
    return {{curve_.p1, 'D'}, {curve_.p2, 'T'}};
}

int gate_graph::pick(int x, int y) const {
    return gate_curve_pick(plot_, curve_, x, y);
}

void gate_graph::drag(int mode, int x, int y) {
    gate_curve_drag(plot_, curve_, mode, x, y);
}

gate_graph* gate_graph_create(QWidget* parent, const eq_grid_entry* x_grid, int x_count,
                              const eq_grid_entry* y_grid, int y_count) {
    return new gate_graph(parent, x_grid, x_count, y_grid, y_count);
}
