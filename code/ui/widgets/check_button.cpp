/*
 * Draws a box or radio button over QAbstractButton, which supplies the press, click and checked
 * state. The constructor sizes the widget from its text, and paintEvent reads the live state each
 * time, so no picture or colour is cached. indicator_rect places the indicator and also the start
 * of the text, which keeps painting in step with sizeHint.
 */
#include "widgets/check_button.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/theme.h"

namespace {

constexpr int RING_WIDTH = 2;
constexpr int RADIO_DOT = 12;
constexpr int BOX_RADIUS = 6;
constexpr int PRESSED_RADIUS = 8;

}  // namespace

check_button::check_button(kind k, const QString& text, QWidget* parent)
    : QAbstractButton(parent), kind_(k) {
    // QAbstractButton ignores setChecked until the button is checkable.
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setText(text);
    resize(sizeHint());
}

// With no text the width is 8 + 32 + 0 + 8 = 48. The height stays at 48 until the font is taller
// than 32 px.
QSize check_button::sizeHint() const {
    // Two pixels beyond the advance: eliding measures the glyphs' ink, which may reach past it.
    const int text_w =
        text().isEmpty() ? 0 : CHECK_BUTTON_GAP + fontMetrics().horizontalAdvance(text()) + 2;
    const int h = std::max(CHECK_BUTTON_HEIGHT, fontMetrics().height() + 2 * CHECK_BUTTON_PAD);
    return {CHECK_BUTTON_PAD + CHECK_BUTTON_INDICATOR + text_w + CHECK_BUTTON_PAD, h};
}

QRect check_button::indicator_rect() const {
    return {CHECK_BUTTON_PAD, (height() - CHECK_BUTTON_INDICATOR) / 2, CHECK_BUTTON_INDICATOR,
            CHECK_BUTTON_INDICATOR};
}

QColor check_button::field_color() const {
    return isChecked() ? rgb888(PALETTE_BLUE_MAIN) : rgb565(COLOR_CONTROL);
}

void check_button::nextCheckState() {
    // A tap on the checked radio leaves it checked: one of the pair is always chosen.
    if (kind_ == kind::radio)
        setChecked(true);
    else
        QAbstractButton::nextCheckState();
}

void check_button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(rgb565(COLOR_BUTTON));
        p.drawRoundedRect(rect(), PRESSED_RADIUS, PRESSED_RADIUS);
    }
    const bool on = isChecked();
    // The pen straddles the outline, so the shape is inset by half the ring: 32 px becomes 30, and
    // the stroke fills the indicator exactly.
    const QRectF ind =
        QRectF(indicator_rect())
            .adjusted(RING_WIDTH / 2.0, RING_WIDTH / 2.0, -RING_WIDTH / 2.0, -RING_WIDTH / 2.0);
    // Disabled wins over checked for the ring only; field_color ignores it, so a disabled checked
    // button keeps its blue field.
    const QColor ring = !isEnabled() ? rgb565(COLOR_GREY)
                        : on         ? rgb888(PALETTE_BLUE_MAIN)
                                     : rgb888(PALETTE_GREY_LIGHTEN_2);
    p.setPen(QPen(ring, RING_WIDTH));
    p.setBrush(field_color());
    if (kind_ == kind::radio)
        p.drawEllipse(ind);
    else
        p.drawRoundedRect(ind, BOX_RADIUS, BOX_RADIUS);
    if (on) {
        const QPointF c = ind.center();
        if (kind_ == kind::radio) {
            p.setPen(Qt::NoPen);
            p.setBrush(rgb565(COLOR_WHITE));
            p.drawEllipse(c, RADIO_DOT / 2.0, RADIO_DOT / 2.0);
        } else {
            // The tick is laid out on a 32-unit grid and scaled to the inset shape: 30 / 32 =
            // 0.9375, so its stroke is 3.75 px wide.
            const qreal s = ind.width() / 32.0;
            QPainterPath tick;
            tick.moveTo(c + QPointF(-9 * s, 0));
            tick.lineTo(c + QPointF(-3 * s, 7 * s));
            tick.lineTo(c + QPointF(9 * s, -7 * s));
            p.setPen(QPen(rgb565(COLOR_WHITE), 4 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
    }
    if (text().isEmpty()) return;
    p.setPen(rgb565(isEnabled() ? COLOR_WHITE : COLOR_GREY));
    // QRect::right() is the last pixel inside, hence the + 1: 39 + 1 + 12 = 52.
    const int x = indicator_rect().right() + 1 + CHECK_BUTTON_GAP;
    const QRect text_box(x, 0, width() - x - CHECK_BUTTON_PAD, height());
    p.drawText(text_box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(text(), Qt::ElideRight, text_box.width()));
}
