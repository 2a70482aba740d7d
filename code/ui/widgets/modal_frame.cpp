/*
 * Draws the backdrop of an editor: a translucent black fill over its own rectangle, a glow around
 * a centred panel, and a round button floating in the panel's corner. Mouse presses and releases
 * that reach the frame stop there. Nothing here connects the button's click, so closing is left to
 * whoever takes close_button().
 */
#include "widgets/modal_frame.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/assets.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/paint_util.h"
#include "kit/theme.h"

namespace {

constexpr int CLOSE_BORDER = 2;
constexpr int CLOSE_SYMBOL_PX = 24;
constexpr int PANEL_GAP = 4;

}  // namespace

round_close_button::round_close_button(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

void round_close_button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The 2-px pen is centred on the outline and so reaches 1 px outside r; the inset keeps the
    // ring from being cut at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(rgb888(PALETTE_GREY_MAIN), CLOSE_BORDER));
    p.setBrush(isDown() ? rgb565(COLOR_ERROR) : rgb565(COLOR_BLACK));
    p.drawEllipse(r);
    p.setFont(symbol_font(CLOSE_SYMBOL_PX));
    p.setPen(rgb565(COLOR_SECTION_TITLE));
    p.drawText(rect(), Qt::AlignCenter, QString(QChar(SYMBOL_CLOSE)));
}

modal_frame::modal_frame(QWidget* parent, int w_pct, int h_pct)
    : QWidget(parent), glow_(rgb565(COLOR_OK)) {
    setAttribute(Qt::WA_NoSystemBackground);
    panel_ = new QWidget(this);
    obj_set_floating(panel_, true);
    box_style(panel_, size_pct(w_pct), size_pct(h_pct), MODAL_PANEL_PAD, OPA_COVER, COLOR_BLACK,
              MODAL_PANEL_RADIUS, 0);
    flex_setup(panel_, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_START, PANEL_GAP);
    obj_align(panel_, ALIGN_CENTER, 0, 0);

    close_ = new round_close_button();
    obj_add_floating(close_, panel_);
    obj_set_size(close_, MODAL_CLOSE_SIZE, MODAL_CLOSE_SIZE);
    obj_align(close_, ALIGN_TOP_LEFT, 0, 0);
    close_->raise();
}

void modal_frame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor dim = rgb565(COLOR_BLACK);
    dim.setAlpha(MODAL_DIM_OPA);
    p.fillRect(rect(), dim);
    // The frame draws the glow because a child widget cannot paint outside its own rectangle.
    // panel_ is a direct child, so its geometry is already in frame coordinates.
    paint_glow_rect(p, panel_->geometry(), MODAL_PANEL_RADIUS, glow_, MODAL_GLOW_WIDTH);
}

void modal_frame::mousePressEvent(QMouseEvent* e) {
    e->accept();
}

void modal_frame::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
