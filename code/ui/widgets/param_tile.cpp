/*
 * Paints a title band, a thin line and a value area inside the shared frame, with separate colours
 * for the unchecked and checked states. Setters store their value and request a repaint;
 * paintEvent picks the colour set by isChecked() and draws from back to front, the badge last.
 * Positions are computed from the current size and font on each use, so a resize leaves nothing
 * stale.
 */
#include "widgets/param_tile.h"

#include <QPainter>

#include "kit/theme.h"

param_tile::param_tile(QWidget* parent)
    : QAbstractButton(parent),
      title_color_(rgb565(COLOR_WHITE)),
      normal_(framed_box_defaults(false)),
      checked_(framed_box_defaults(true)) {
    setCheckable(true);
    set_widget_kind(this, WIDGET_KIND_PARAM_TILE);
}

void param_tile::set_title(const QString& text) {
    // Longer text is cut without an ellipsis, and title() returns the cut text.
    title_ = text.left(PARAM_TILE_TEXT_MAX);
    update();
}

void param_tile::set_value(const QString& text) {
    value_ = text.left(PARAM_TILE_TEXT_MAX);
    update();
}

void param_tile::set_p(bool on) {
    p_ = on;
    update();
}

void param_tile::set_border_color(const QColor& c, bool checked) {
    colors(checked).border = c;
    update();
}

void param_tile::set_background_color(const QColor& c, bool checked) {
    colors(checked).bg = c;
    update();
}

void param_tile::set_value_area_color(const QColor& c, bool checked) {
    colors(checked).items = c;
    update();
}

void param_tile::set_separator_color(const QColor& c, bool checked) {
    colors(checked).indicator = c;
    update();
}

void param_tile::set_value_color(const QColor& c, bool checked) {
    colors(checked).item_text = c;
    update();
}

void param_tile::set_title_color(const QColor& c) {
    title_color_ = c;
    update();
}

void param_tile::set_value_font(const QFont& f) {
    value_font_ = f;
    // Until this flag is set the value follows the widget's own font, including later changes to
    // it.
    value_font_set_ = true;
    update();
}

QRect param_tile::value_area() const {
    const int bw = FRAMED_BOX_BORDER;
    // The extra pixel is the line under the band. With a 32 px band in a 160 x 100 tile, the area
    // starts at 2 + 32 + 1 = 35 and measures 156 x 63.
    const int top = bw + band_h() + 1;
    return QRect(bw, top, std::max(0, width() - 2 * bw), std::max(0, height() - bw - top));
}

QRect param_tile::badge_rect() const {
    // The side is 21 - 4 = 17 px; in a 160 px tile the badge covers x 139 to 155.
    const int side = PARAM_TILE_BADGE_RIGHT - PARAM_TILE_BADGE_INSET;
    return QRect(width() - PARAM_TILE_BADGE_RIGHT, PARAM_TILE_BADGE_INSET, side, side);
}

void param_tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const framed_box_colors& c = isChecked() ? checked_ : normal_;
    const int bw = FRAMED_BOX_BORDER;
    const QRect band(bw, bw, std::max(0, width() - 2 * bw), band_h());
    paint_framed_box(p, rect(), c);
    p.setFont(font());
    p.setPen(title_color_);
    p.drawText(band, Qt::AlignCenter, title_);
    p.fillRect(QRect(band.left(), band.bottom() + 1, band.width(), 1), c.indicator);
    const QRect area = value_area();
    p.fillRect(area, c.items);
    p.setFont(value_font_set_ ? value_font_ : font());
    p.setPen(c.item_text);
    p.drawText(area, Qt::AlignCenter, value_);
    if (p_) {
        const QRect badge = badge_rect();
        p.fillRect(badge, rgb565(COLOR_ERROR));
        p.setFont(framed_box_small_font());
        p.setPen(rgb565(COLOR_WHITE));
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("P"));
    }
}

param_tile* param_tile_create(QWidget* parent) {
    return new param_tile(parent);
}
