/*
 * Keeps a set of filter bands and draws their summed response over a grid, with one draggable
 * handle for each. A band's notify hook leads to schedule(), and on the next timer tick
 * recompute() refreshes stale responses and the sum that paintEvent() reads from its cache.
 * relayout() derives plot_ and columns_ from size and font, so it has to run before painting or
 * hit tests. A press picks selected_, moves write into that band and call the page's handler, and
 * the release lets go of it.
 */
#include "widgets/eq_graph.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "core/assets.h"
#include "kit/paint_util.h"

namespace {

constexpr int GRAPH_RADIUS = 3;
constexpr int INFO_RADIUS = 3;
constexpr int INFO_TEXT_INSET = 4;
constexpr int LABEL_FONT_PX = 14;

QColor with_opa(const QColor& c, int opa) {
    QColor out = c;
    out.setAlpha(opa);
    return out;
}

// A 1-px line of `len` pixels from (x, y), along x or along y, 4 on and 5 off.
void dashed_line(QPainter& p, int x, int y, int len, bool horizontal, const QColor& c) {
    // The last dash is cut at the end of the line: a length of 20 starts dashes at 0, 9 and 18,
    // and the third is 2 pixels long.
    const int period = EQ_GRAPH_DASH_ON + EQ_GRAPH_DASH_OFF;
    for (int k = 0; k < len; k += period) {
        const int n = std::min(EQ_GRAPH_DASH_ON, len - k);
        if (horizontal)
            p.fillRect(x + k, y, n, 1, c);
        else
            p.fillRect(x, y + k, 1, n, c);
    }
}

// Two entries are the minimum because the first and last serve as the ends of the axis and as the
// frame of the plot. The result is only a view of the chosen table.
std::span<const eq_grid_entry> grid_or_default(const eq_grid_entry* grid, int count,
                                               const eq_grid_entry* fallback, int fallback_count) {
    if (grid && count >= 2) return {grid, static_cast<size_t>(count)};
    return {fallback, static_cast<size_t>(fallback_count)};
}

}  // namespace

eq_graph::eq_graph(QWidget* parent, const eq_grid_entry* x_grid, int x_count,
                   const eq_grid_entry* y_grid, int y_count)
    : QWidget(parent), color_(palette_main(PALETTE_RED)), bg_(rgb565(COLOR_BLACK)) {
    // The grids are copied because relayout() writes pixel positions into them. They have to be
    // filled before setFont(), since a font change can reach changeEvent() at once and run
    // relayout(), which reads the first and last y entry.
    const auto xs = grid_or_default(x_grid, x_count, EQ_GRAPH_X_GRID, EQ_GRAPH_X_GRID_COUNT);
    const auto ys = grid_or_default(y_grid, y_count, EQ_GRAPH_Y_GRID, EQ_GRAPH_Y_GRID_COUNT);
    x_grid_.assign(xs.begin(), xs.end());
    y_grid_.assign(ys.begin(), ys.end());
    setFont(font_get(LABEL_FONT_PX));
    resize(EQ_GRAPH_W, EQ_GRAPH_H);
    // Called directly because Qt holds back the resize event of a widget that is not shown yet.
    relayout();
    // The first tick draws the curves of the bands the page adds right after creation.
    timer_ = ui_timer_create(EQ_GRAPH_RECOMPUTE_MS, -1, [this] { on_timer(); });
    scheduled_ = true;
}

eq_graph::~eq_graph() {
    ui_timer_delete(timer_);
}

void eq_graph::on_band_changed(eq_band& band) {
    static_cast<eq_graph*>(band.graph)->schedule();
}

// Ids count from 1 across all kinds, so -1 stays free for a refusal. Each band has its own heap
// allocation, so the returned pointer and selected_ stay valid when bands_ grows. A cut filter
// would replace the one in its slot, which is why add_hpf() and add_lpf() check the slot first.
eq_band* eq_graph::adopt(eq_band band) {
    band.id = ++next_id_;
    band.graph = this;
    band.notify = &eq_graph::on_band_changed;
    band.dirty = true;
    auto owned = std::make_unique<eq_band>(std::move(band));
    eq_band* raw = owned.get();
    if (raw->kind == EQ_KIND_HPF)
        hpf_ = std::move(owned);
    else if (raw->kind == EQ_KIND_LPF)
        lpf_ = std::move(owned);
    else
        bands_.push_back(std::move(owned));
    schedule();
    update();
    return raw;
}

int32_t eq_graph::add_hpf(double freq, int32_t code) {
    if (hpf_) return -1;
    return adopt(eq_band_make_cut(EQ_KIND_HPF, freq, code))->id;
}

int32_t eq_graph::add_lpf(double freq, int32_t code) {
    if (lpf_) return -1;
    return adopt(eq_band_make_cut(EQ_KIND_LPF, freq, code))->id;
}

int32_t eq_graph::add_band(double freq, double gain, double q) {
    return adopt(eq_band_make_peak(freq, gain, q))->id;
}

eq_band* eq_graph::band(int index) {
    if (index < 0 || index >= band_count()) return nullptr;
    return bands_[static_cast<size_t>(index)].get();
}

void eq_graph::set_handler(eq_graph_handler handler, void* data) {
    handler_ = handler;
    handler_data_ = data;
}

void eq_graph::set_color(const QColor& c) {
    color_ = c;
    update();
}

void eq_graph::set_background(const QColor& c) {
    bg_ = c;
    update();
}

eq_point eq_graph::handle_center(const eq_band& b) const {
    return eq_plot_handle_center(plot_, b);
}

void eq_graph::schedule() {
    // Changes during a pending tick join it: changes at 0, 30 and 90 ms give one recomputation at
    // about 100 ms. The timer's existence is tested too, because scheduled_ would otherwise stay
    // true with no tick left to clear it.
    if (scheduled_ && ui_timer_exists(timer_)) return;
    scheduled_ = true;
    // A reset of the kit drops every timer; the graph outlives that in tests.
    if (!ui_timer_exists(timer_))
        timer_ = ui_timer_create(EQ_GRAPH_RECOMPUTE_MS, -1, [this] { on_timer(); });
    // Counted from this first change, so that a burst within the period is one recomputation.
    ui_timer_reset(timer_);
    ui_timer_set_paused(timer_, false);
}

// The timer is paused, not deleted, so that schedule() can start the same one again.
void eq_graph::on_timer() {
    recompute(false);
    scheduled_ = false;
    ui_timer_set_paused(timer_, true);
}

// With three bands of which one is dirty, recompute(false) calculates one response but sums all
// three. A response whose length differs from the column count is stale as well. relayout() passes
// true because new columns can outdate clean bands even at equal length.
void eq_graph::recompute(bool all) {
    std::vector<const eq_band*> parts;
    for (eq_band* b : handle_order()) {
        if (all || b->dirty || b->response.size() != columns_.size()) eq_band_compute(*b, columns_);
        parts.push_back(b);
    }
    eq_response_sum(parts, sum_);
    ++recompute_count_;
    update();
}

// The order matters: size and font metrics give plot_, grid positions and columns_ follow from
// plot_, and the responses are computed at those columns.
void eq_graph::relayout() {
    const QFontMetrics fm(font());
    plot_ = eq_plot_layout(width(), height(), fm.horizontalAdvance(QStringLiteral("888")),
                           fm.height(), y_grid_.front().value, y_grid_.back().value);
    eq_plot_place_x_grid(x_grid_, plot_.plot_w);
    eq_plot_place_y_grid(y_grid_, plot_);
    columns_ = eq_columns(plot_.plot_w);
    sum_.assign(columns_.size(), 0);
    recompute(true);
}

void eq_graph::resizeEvent(QResizeEvent*) {
    relayout();
}

void eq_graph::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) relayout();
    QWidget::changeEvent(e);
}

// Summing, painting and the hit test share this order: high-pass, low-pass, then peaking bands as
// added. Later handles are painted over earlier ones, and handle_at() turns a hit index back into
// a band through it.
std::vector<eq_band*> eq_graph::handle_order() const {
    std::vector<eq_band*> order;
    if (hpf_) order.push_back(hpf_.get());
    if (lpf_) order.push_back(lpf_.get());
    for (auto& b : bands_)
        order.push_back(b.get());
    return order;
}

// Pixels count upwards from the bottom of the plot but widget rows grow downwards, hence the
// subtraction: with plot_y 10 and plot_h 200, a height of 50 lands on row 160.
std::vector<int> eq_graph::rows_of(std::span<const int32_t> hundredths) const {
    std::vector<int> rows;
    rows.reserve(hundredths.size());
    for (int32_t v : hundredths)
        rows.push_back(plot_.plot_y + plot_.plot_h - eq_plot_sum_to_px(plot_, v));
    return rows;
}

void eq_graph::paint_curve(QPainter& p, std::span<const int32_t> hundredths, const QColor& c,
                           int opa) const {
    const std::vector<int> rows = rows_of(hundredths);
    // Scales 32nds to Qt's 0 to 255 with rounding: 16 gives (4080 + 16) / 32 = 128, and 32 gives
    // 255.
    const QColor fill = with_opa(c, (eq_fill_alpha32(opa) * 255 + 16) / 32);
    for (const eq_raster_run& r : eq_curve_raster(rows, plot_.zero_row(), line_on_, fill_on_))
        p.fillRect(plot_.plot_x + r.x, r.y1, 1, r.y2 - r.y1 + 1, r.fill ? fill : c);
}

void eq_graph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const eq_plot& g = plot_;
    // The text height is also the handle radius: at 16 a handle is 2 * 16 + 1 = 33 pixels across,
    // centred on a whole pixel.
    const int e = g.label_h;
    paint_box(p, rect(), {bg_, Qt::transparent, 0, GRAPH_RADIUS, {}});
    p.setRenderHint(QPainter::Antialiasing, false);

    // Grid: the outer lines frame the plot, solid; the inner ones dashed.
    const QColor outer = rgb565(COLOR_EQ_GRID_OUTER), inner = rgb565(COLOR_EQ_GRID_INNER);
    for (size_t j = 0; j < x_grid_.size(); j++) {
        const int x = g.plot_x + x_grid_[j].px;
        if (j == 0 || j + 1 == x_grid_.size())
            p.fillRect(x, g.plot_y - 1, 1, g.plot_h + 2, outer);
        else
            dashed_line(p, x, g.plot_y, g.plot_h, false, inner);
    }
    for (size_t j = 0; j < y_grid_.size(); j++) {
        const int y = g.plot_y + y_grid_[j].px;
        if (j == 0 || j + 1 == y_grid_.size())
            p.fillRect(g.plot_x - 1, y, g.plot_w + 2, 1, outer);
        else
            dashed_line(p, g.plot_x, y, g.plot_w, true, inner);
    }

    const QRect plot_rect(g.plot_x, g.plot_y, g.plot_w, g.plot_h);
    p.save();
    p.setClipRect(plot_rect);
    paint_curve(p, sum_, color_, fill_opa_);
    if (selected_) {
        const std::vector<int32_t> own(selected_->response.begin(), selected_->response.end());
        paint_curve(p, own, rgb565(COLOR_EQ_HELD_CURVE), EQ_GRAPH_HELD_CURVE_OPA);
    }
    p.restore();

    // Axis texts: dB right-aligned left of the plot, frequencies centred under their lines.
    p.setPen(rgb565(COLOR_WHITE));
    for (const eq_grid_entry& entry : y_grid_) {
        if (!entry.label[0]) continue;
        const int y = g.plot_y + entry.px;
        // The text at the bottom edge ends on its line instead of being centred on it, which keeps
        // it higher above the frequency texts: at height 16 it covers y - 15 to y, the others y -
        // 8 to y + 7.
        const bool lowest = entry.px >= g.plot_h;
        const QRect box(EQ_GRAPH_PAD, lowest ? y - e + 1 : y - e / 2, g.label_w, e);
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(entry.label));
    }
    for (const eq_grid_entry& entry : x_grid_) {
        if (!entry.label[0]) continue;
        const int x = g.plot_x + entry.px;
        const QRect box(x - g.label_w, g.bottom(), 2 * g.label_w + 1, e);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(entry.label));
    }

    // Handles, clipped to the plot.
    p.save();
    p.setClipRect(plot_rect);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Only peaking bands are counted, so the number shown is the index for band() plus one.
    int number = 0;
    for (const eq_band* b : handle_order()) {
        QColor fill;
        QString text;
        if (b->kind == EQ_KIND_HPF) {
            fill = rgb565(COLOR_HIGH_PASS);
            text = QStringLiteral("H");
        } else if (b->kind == EQ_KIND_LPF) {
            fill = rgb565(COLOR_LOW_PASS);
            text = QStringLiteral("L");
        } else {
            fill = with_opa(rgb565(COLOR_EQ_BAND), EQ_GRAPH_BAND_OPA);
            text = QString::number(++number);
        }
        if (b == selected_) fill = with_opa(rgb565(COLOR_EQ_BAND_HELD), EQ_GRAPH_BAND_OPA);
        const eq_point c = handle_center(*b);
        const QRect circle(c.x - e, c.y - e, 2 * e + 1, 2 * e + 1);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        p.setPen(rgb565(COLOR_WHITE));
        p.drawText(circle, Qt::AlignCenter, text);
    }
    p.restore();

    if (selected_ && dragging_) {
        const eq_box b = eq_plot_info_box(g, handle_center(*selected_));
        const QRect box(b.x, b.y, b.w, b.h);
        paint_box(p, box,
                  {with_opa(rgb565(COLOR_EQ_BAND), EQ_GRAPH_INFO_OPA),
                   Qt::transparent,
                   0,
                   INFO_RADIUS,
                   {}});
        p.setPen(rgb565(COLOR_WHITE));
        const QStringList lines =
            QString::fromStdString(eq_info_text(*selected_)).split(QLatin1Char('\n'));
        if (lines.size() == 1) {
            p.drawText(box.adjusted(INFO_TEXT_INSET, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       lines[0]);
        } else {
            for (int i = 0; i < lines.size(); i++)
                p.drawText(QRect(b.x + INFO_TEXT_INSET, b.y + i * e, b.w - INFO_TEXT_INSET, e),
                           Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
        }
    }
}

void eq_graph::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // selected_ and dragging_ are set together here and cleared together on release; a left press
    // beside the handles clears both.
    selected_ = handle_at(e->position().toPoint());
    dragging_ = selected_ != nullptr;
    update();
    // Only a handle takes the press; elsewhere it goes on to the container.
    if (!selected_)
        e->ignore();
    else
        e->accept();
}

eq_band* eq_graph::handle_at(QPoint at) const {
    const std::vector<eq_band*> order = handle_order();
    std::vector<eq_point> centers;
    for (const eq_band* b : order)
        centers.push_back(handle_center(*b));
    const int hit = eq_plot_hit(plot_, centers, at.x(), at.y());
    return hit >= 0 ? order[static_cast<size_t>(hit)] : nullptr;
}

void eq_graph::mouseMoveEvent(QMouseEvent* e) {
    if (!selected_ || !dragging_) {
        e->ignore();
        return;
    }
    e->accept();
    const QPoint at = e->position().toPoint();
    const eq_drag_target t = eq_plot_drag(plot_, columns_, selected_->kind, at.x(), at.y());
    bool changed = eq_band_set_freq(*selected_, t.freq);
    // The setter stands before the || so that it runs every time; the other way round, a changed
    // frequency would skip the gain and a diagonal drag would only move sideways.
    if (selected_->kind == EQ_KIND_PEAK) changed = eq_band_set_gain(*selected_, t.gain) || changed;
    if (!changed) return;
    // The handle and the value box move with this repaint, while the curves wait for the next
    // recomputation. The handler comes last, when the band already holds the new values.
    update();
    if (handler_) handler_(this, selected_, handler_data_);
}

void eq_graph::mouseReleaseEvent(QMouseEvent* e) {
    // Letting go of another button does not end the drag.
    if (!dragging_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    selected_ = nullptr;
    dragging_ = false;
    update();
}

eq_graph* eq_graph_create(QWidget* parent, const eq_grid_entry* x_grid, int x_count,
                          const eq_grid_entry* y_grid, int y_count) {
    return new eq_graph(parent, x_grid, x_count, y_grid, y_count);
}
