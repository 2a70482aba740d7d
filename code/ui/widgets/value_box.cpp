/*
 * Lays out, paints and hit-tests a titled box of three rows. Painting, presses and item_area()
 * each derive the rectangles afresh from the current size and title font through one layout
 * function, so what is drawn and what reacts to a press still agree after a resize or font change.
 * The setters store a bounded value and schedule a repaint, while the base button class keeps the
 * checked state that picks the colours.
 */
#include "widgets/value_box.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

#include "kit/theme.h"

value_box_geometry value_box_layout(QSize size, int band_h) {
    const int bw = FRAMED_BOX_BORDER;
    const int inner_w = std::max(0, size.width() - 2 * bw);
    const int below = std::max(0, size.height() - 2 * bw - band_h);
    // With a border of 2, a 160 by 200 box and band_h 30, 166 pixels lie below the band, rows get
    // (166 - 6) / 3 = 53 and the band grows to 31. The clamp gives empty rows, not negative
    // heights, when the bars do not fit.
    const int item_h = std::max(0, (below - VALUE_BOX_ITEMS * bw) / VALUE_BOX_ITEMS);
    // Rows stay equal; the band takes the pixels that do not divide.
    const int band = std::max(0, size.height() - 2 * bw - VALUE_BOX_ITEMS * (bw + item_h));
    value_box_geometry g;
    g.band = QRect(bw, bw, inner_w, band);
    int y = bw + band;
    for (QRect& r : g.items) {
        y += bw;
        r = QRect(bw, y, inner_w, item_h);
        y += item_h;
    }
    return g;
}

value_box::value_box(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    set_widget_kind(this, WIDGET_KIND_VALUE_BOX);
}

void value_box::set_title(const QString& text) {
    title_ = text.left(VALUE_BOX_TEXT_MAX);
    update();
}

void value_box::set_item(int i, const QString& text) {
    if (i < 0 || i >= VALUE_BOX_ITEMS) return;
    items_[i] = text.left(VALUE_BOX_TEXT_MAX);
    update();
}

QString value_box::item(int i) const {
    return i >= 0 && i < VALUE_BOX_ITEMS ? items_[i] : QString();
}

void value_box::select(int i) {
    selected_ = std::clamp(i, -1, VALUE_BOX_ITEMS - 1);
    update();
}

value_box_geometry value_box::geometry() const {
    return value_box_layout(size(), framed_box_band_height(font()));
}

QRect value_box::item_area(int i) const {
    return i >= 0 && i < VALUE_BOX_ITEMS ? geometry().items[i] : QRect();
}

void value_box::set_item_font(const QFont& f) {
    item_font_ = f;
    item_font_set_ = true;
    update();
}

void value_box::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const framed_box_colors c = framed_box_defaults(isChecked());
    const value_box_geometry g = geometry();
    paint_framed_box(p, rect(), c);
    p.setPen(rgb565(COLOR_WHITE));
    p.setFont(font());
    p.drawText(g.band, Qt::AlignCenter, title_);
    for (int i = 0; i < VALUE_BOX_ITEMS; ++i) {
        const QRect& r = g.items[i];
        p.fillRect(QRect(r.left(), r.top() - FRAMED_BOX_BORDER, r.width(), FRAMED_BOX_BORDER),
                   c.border);
        p.fillRect(r, i == selected_ ? c.selected : c.items);
        const bool lines = items_[i].contains(QLatin1Char('\n'));
        // An item with a line break takes the small font even when an item font is set.
        p.setFont(lines ? framed_box_small_font() : item_font_set_ ? item_font_ : font());
        p.drawText(r, Qt::AlignCenter, items_[i]);
    }
}

void value_box::mousePressEvent(QMouseEvent* e) {
    // The row is selected before the base class handles the press; a press on the title or a bar
    // leaves the selection alone.
    if (e->button() == Qt::LeftButton) {
        const value_box_geometry g = geometry();
        for (int i = 0; i < VALUE_BOX_ITEMS; ++i)
            if (g.items[i].contains(e->position().toPoint())) select(i);
    }
    QAbstractButton::mousePressEvent(e);
}

value_box* value_box_create(QWidget* parent) {
    return new value_box(parent);
}
