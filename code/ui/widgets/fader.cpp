/*
 * Draws a vertical level control with a scale and a knob, and turns knob drags and wheel notches
 * into valueChanged(). The level is kept in value_ in tenths of a dB, and both the painting and
 * the press test work out the knob's place from it and geom_. relayout() fills geom_ on a change
 * of size, font or padding. Wheel notches arrive through the handler registered in the
 * constructor, and a drag ends on release or when the fader is hidden or disabled.
 */
#include "widgets/fader.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "core/assets.h"
#include "core/wheel_route.h"
#include "kit/paint_util.h"
#include "kit/theme.h"
#include "protocol/param_kinds.h"
#include "values/value_format.h"
#include "values/value_parse.h"
#include "values/value_step.h"

namespace {

constexpr int FADER_RADIUS = 8;
constexpr int GLOW_WIDTH = 24;
constexpr int DRAG_RADIUS = 12;
constexpr int FALLBACK_RADIUS = 4;

// Marks are in tenths of a dB, so one of -200 reads "-20"; the first stands for silence and gets
// the infinity sign.
QString mark_text(int i) {
    if (i == 0) return QStringLiteral("-∞");
    return QString::number(fader_scale_marks[i] / 10);
}

}  // namespace

fader::fader(QWidget* parent)
    : QWidget(parent),
      track_color_(rgb565(COLOR_FADER_LIT)),
      bg_(rgb565(COLOR_WHITE)),
      text_color_(palette_darken(PALETTE_GREY, 4)),
      border_color_(palette_lighten(PALETTE_GREY, 2)) {
    fader_mark_positions();
    set_knob_image(FADER_DEFAULT_KNOB);
    wheel_handler_set(this, [this](const wheel_notch& n) { return wheel_step(n.step, n.fine); });
}

// A notch moves the level as a drag would (valueChanged, the page's write path): one entry of
// the fader's level table, or 0.1 dB when fine. Held while dragged or disabled.
bool fader::wheel_step(int step, bool fine) {
    // The result is true on every path, so the caller gets the same answer whether or not the
    // level moved.
    if (dragging_ || !isEnabled()) return true;
    const uint16_t raw = value_from_display(KIND_FADER, value_ / 10.0);
    const uint16_t next = value_step_kind(KIND_FADER, raw, step, STEP_MODE_VALUE, 0, fine);
    // Rounding is needed because the product may fall just short of a whole tenth: -102.9999 would
    // be cut to -102 by a plain cast, while lround gives -103.
    const auto v = static_cast<int32_t>(std::lround(value_display(KIND_FADER, next) * 10));
    if (v == value_) return true;
    value_ = v;
    emit valueChanged(value_);
    update();
    return true;
}

// A missing image still leaves the knob a size, so it can be painted and grabbed as a plain
// rounded box.
void fader::set_knob_image(const QString& path) {
    knob_path_ = path;
    knob_ = res_pixmap(path.toUtf8().constData());
    if (knob_.isNull()) {
        knob_w_ = FADER_FALLBACK_KNOB_W;
        knob_h_ = FADER_FALLBACK_KNOB_H;
    } else {
        // Logical size, so that high-DPI artwork keeps its layout size.
        const QSize s = knob_.deviceIndependentSize().toSize();
        knob_w_ = s.width();
        knob_h_ = s.height();
    }
    update();
}

// No signal is emitted here, so a level written by the page does not come back to it as
// valueChanged().
void fader::set_value(int32_t tenths_db) {
    value_ = tenths_db;
    update();
}

void fader::set_track_color(uint16_t c) {
    set_track_color(rgb565(c));
}

void fader::set_track_color(const QColor& c) {
    track_color_ = c;
    update();
}

void fader::set_padding(int all) {
    pad_ = all;
    relayout();
    update();
}

void fader::set_background(const QColor& c) {
    bg_ = c;
    update();
}

void fader::set_text_color(const QColor& c) {
    text_color_ = c;
    update();
}

void fader::set_border(int width, const QColor& c) {
    border_width_ = width;
    border_color_ = c;
    update();
}

void fader::relayout() {
    const int tw = QFontMetrics(font()).horizontalAdvance(QStringLiteral("-00"));
    geom_ = fader_layout(width(), height(), pad_, pad_, knob_w_, knob_h_, tw);
}

void fader::resizeEvent(QResizeEvent*) {
    // The geometry is renewed before the signal, so that listeners already meet the new layout.
    relayout();
    emit resized();
}

void fader::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange) relayout();
    // Qt sends this event for enabling as well, hence the second test.
    if (e->type() == QEvent::EnabledChange && !isEnabled()) press_lost();
    QWidget::changeEvent(e);
}

void fader::hideEvent(QHideEvent* e) {
    press_lost();
    QWidget::hideEvent(e);
}

void fader::press_lost() {
    // The release will never reach a hidden or disabled fader: the drag ends here.
    if (!dragging_) return;
    dragging_ = false;
    update();
}

void fader::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const fader_geometry& g = geom_;
    // Only the parts the repaint reaches: in a scaled window a meter beside the fader repaints
    // a thin edge of it with every step.
    const QRect dirty = e->rect();

    if (bg_.alpha() > 0) paint_box(p, rect(), {bg_, Qt::transparent, 0, FADER_RADIUS, {}});

    // The geometry's end coordinates are inclusive, hence the + 1: from 20 to 27 is 8 pixels.
    const QRect track(g.track_x1, g.track_y1, g.track_x2 - g.track_x1 + 1,
                      g.track_y2 - g.track_y1 + 1);
    if (track.isValid() && dirty.intersects(track)) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(rgb565(COLOR_FADER_TRACK));
        p.drawRoundedRect(QRectF(track), circle_radius(track), circle_radius(track));
    }

    // Scale: ticks on both sides of the track, numbers right-aligned left of the left tick.
    const QFontMetrics fm(font());
    const int line_h = fm.height();
    const int32_t* marks = fader_mark_positions();
    p.setPen(text_color_);
    for (int i = 0; i < FADER_MARK_COUNT; ++i) {
        const int y = fader_pos_to_y(g, marks[i]);
        // A full text height on either side is a generous margin, as a label reaches only half of
        // it: with height 16, a mark at y 100 is skipped once the repaint starts below 116.
        if (y + line_h < dirty.top() || y - line_h > dirty.bottom()) continue;
        const int left_x1 = g.track_x1 - g.tick_gap - g.tick_len;
        p.fillRect(QRect(left_x1, y, g.tick_len + 1, 1), rgb565(COLOR_WHITE));
        p.fillRect(QRect(g.track_x2 + g.tick_gap + 1, y, g.tick_len + 1, 1), rgb565(COLOR_WHITE));
        // In a narrow fader this width can drop to zero or less; the number is then left out and
        // the ticks stay.
        const QRect label(0, y - line_h / 2, left_x1 - g.label_gap, line_h);
        if (label.width() > 0 && dirty.intersects(label))
            p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, mark_text(i));
    }

    // The glow spreads beyond its rectangle, so a repaint that touches only the glow must still
    // draw it. At a width of 24 the test is widened by 24 / 2 + 1 = 13 pixels.
    const int reach = GLOW_WIDTH / 2 + 1;
    const fader_rect k = fader_knob_rect(g, knob_w_, knob_h_, value_);
    const fader_rect l = fader_lit_rect(g, knob_w_, knob_h_, value_);
    const QRect lit(l.x1, l.y1, l.x2 - l.x1 + 1, l.y2 - l.y1 + 1);
    if (lit.height() > 0 && lit.width() > 0 &&
        dirty.intersects(lit.adjusted(-reach, -reach, reach, reach)))
        paint_glow_rect(p, lit, circle_radius(lit), track_color_, GLOW_WIDTH);

    const QRect knob(k.x1, k.y1, knob_w_, knob_h_);
    // One pixel more than for the lit part, because the drag glow surrounds a rectangle one pixel
    // larger than the knob.
    if (dirty.intersects(knob.adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1))) {
        if (dragging_)
            paint_glow_rect(p, knob.adjusted(-1, -1, 1, 1), DRAG_RADIUS, track_color_, GLOW_WIDTH);
        if (!knob_.isNull()) {
            p.drawPixmap(knob, knob_);
        } else if (knob.isValid()) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(palette_main(PALETTE_GREEN));
            p.drawRoundedRect(QRectF(knob), FALLBACK_RADIUS, FALLBACK_RADIUS);
        }
    }

    // The border goes over everything else.
    if (border_width_ > 0)
        paint_box(p, rect(), {Qt::transparent, border_color_, border_width_, FADER_RADIUS, {}});
}

void fader::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const fader_rect k = fader_knob_rect(geom_, knob_w_, knob_h_, value_);
    if (e->button() != Qt::LeftButton || !k.contains(at.x(), at.y())) {
        // Beside the knob: leave the press to the container (it may scroll).
        e->ignore();
        return;
    }
    dragging_ = true;
    e->accept();
    update();
}

void fader::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) {
        e->ignore();
        return;
    }
    e->accept();
    int32_t v;
    // v has no value until fader_drag_value() succeeds, so the comparison has to stay second. A
    // move that leaves the level unchanged emits nothing.
    if (!fader_drag_value(geom_, e->position().toPoint().y(), &v) || v == value_) return;
    value_ = v;
    emit valueChanged(value_);
    update();
}

void fader::mouseReleaseEvent(QMouseEvent* e) {
    if (!dragging_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    dragging_ = false;
    update();
}

fader* fader_create(QWidget* parent) {
    return new fader(parent);
}
