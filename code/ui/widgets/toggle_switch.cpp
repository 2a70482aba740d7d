/*
 * Paints the pill and its knob from the button's checked state, which QAbstractButton flips on a
 * click.
 */
#include "widgets/toggle_switch.h"

#include <QPainter>

#include "kit/theme.h"

toggle_switch::toggle_switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

QRect toggle_switch::knob_rect() const {
    // At 50 by 28 the knob is 28 - 2 * 3 = 22 wide and starts at x 3 when off, 50 - 3 - 22 = 25
    // when on.
    const int d = height() - 2 * TOGGLE_SWITCH_KNOB_INSET;
    const int x = isChecked() ? width() - TOGGLE_SWITCH_KNOB_INSET - d : TOGGLE_SWITCH_KNOB_INSET;
    return {x, TOGGLE_SWITCH_KNOB_INSET, d, d};
}

void toggle_switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QColor track = isChecked() ? rgb888(PALETTE_BLUE_MAIN) : rgb888(PALETTE_GREY_LIGHTEN_2);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(track);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setBrush(rgb565(COLOR_WHITE));
    p.drawEllipse(knob_rect());
}
