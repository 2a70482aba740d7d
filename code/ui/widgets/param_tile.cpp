/*
 * Paints a checkable tile with a title band, a one-pixel line and a value below. Setters store
 * what they get and ask for a repaint; no layout is cached. At each paint the band is measured
 * from the tile's font, the shown children over it are collected, the badge is moved clear of
 * them, and the title gets the room that is left. event() and eventFilter() watch the children so
 * that a change to them brings a new paint.
 */
#include "widgets/param_tile.h"

#include <QChildEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "kit/theme.h"
#include "widgets/text_fit.h"

param_tile::param_tile(QWidget* parent)
    : QAbstractButton(parent),
      title_color_(rgb565(COLOR_WHITE)),
      normal_(framed_box_defaults(false)),
      checked_(framed_box_defaults(true)) {
    setCheckable(true);
    set_widget_kind(this, WIDGET_KIND_PARAM_TILE);
}

void param_tile::set_title(const QString& text) {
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
    // Until this is set, the value is drawn in the tile's own font() and follows its changes.
    value_font_set_ = true;
    update();
}

QRect param_tile::value_area() const {
    const int bw = FRAMED_BOX_BORDER;
    // The extra 1 is the separator row. If the border were 2 and the band 20 high, the band would
    // take rows 2 to 21, the line row 22, and the area rows 23 to 97 of a 100-px tile.
    const int top = bw + band_h() + 1;
    return QRect(bw, top, std::max(0, width() - 2 * bw), std::max(0, height() - bw - top));
}

QRect param_tile::band_rect() const {
    const int bw = FRAMED_BOX_BORDER;
    return QRect(bw, bw, std::max(0, width() - 2 * bw), band_h());
}

std::vector<QRect> param_tile::marks() const {
    std::vector<QRect> out;
    const QRect band = band_rect();
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // isHidden() does not depend on the tile itself being on screen, as isVisible() would, so
        // marks count before the first show too.
        if (w && !w->isHidden() && w->geometry().intersects(band)) out.push_back(w->geometry());
    }
    return out;
}

QRect param_tile::badge_rect() const {
    const int side = PARAM_TILE_BADGE_RIGHT - PARAM_TILE_BADGE_INSET;
    QRect badge(width() - PARAM_TILE_BADGE_RIGHT, PARAM_TILE_BADGE_INSET, side, side);
    // Left of every mark it would run under, so that the pencil never hides it.
    const std::vector<QRect> m = marks();
    // Moving left of one mark can push the badge under another that was already checked, hence the
    // repeated passes. The badge moves only left, so a mark once cleared stays cleared and
    // m.size() + 1 passes are enough. On a 160-px tile the badge starts at 139 to 155; a mark at
    // 130 to 157 sends it to 111 to 127.
    for (size_t pass = 0; pass <= m.size(); ++pass) {
        bool moved = false;
        for (const QRect& r : m) {
            if (!r.intersects(badge)) continue;
            badge.moveRight(r.left() - PARAM_TILE_MARK_GAP - 1);
            moved = true;
        }
        if (!moved) break;
    }
    return badge;
}

param_tile::title_layout param_tile::title_fit() const {
    const QRect band = band_rect();
    std::vector<QRect> taken = marks();
    if (p_) taken.push_back(badge_rect());
    // The room between what lies in the band's left half and what lies in its right half.
    int left = band.left(), right = band.right();
    for (const QRect& r : taken) {
        if (r.center().x() < band.center().x())
            left = std::max(left, r.right() + 1 + PARAM_TILE_MARK_GAP);
        else
            right = std::min(right, r.left() - 1 - PARAM_TILE_MARK_GAP);
    }
    const int room = std::max(0, right - left + 1);
    const text_fit_result fit = text_fit(title_, font(), room);
    title_layout t{{}, fit.font, fit.text};
    const int w = QFontMetrics(t.font).horizontalAdvance(t.text);
    const int h = std::min(band.height(), QFontMetrics(t.font).height());
    // Centred on the band when that clears the marks, else centred in the room.
    int x = band.left() + (band.width() - w) / 2;
    // With a band from 2 to 157 and the badge at 139, the room is 2 to 136, or 135 px. A 60-px
    // title stays centred on the band at 50; a 120-px one would run from 20 to 139, so it is
    // centred in the room instead and starts at 9.
    if (x < left || x + w - 1 > right) x = left + (room - w) / 2;
    t.rect = QRect(x, band.top() + (band.height() - h) / 2, w, h);
    return t;
}

bool param_tile::event(QEvent* e) {
    if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(e)->child();
        // A child can be announced while it is still being constructed, so here it is only tested
        // with isWidgetType() and given a filter; marks() reads its geometry later.
        if (e->type() == QEvent::ChildAdded && child->isWidgetType())
            child->installEventFilter(this);
        else
            child->removeEventFilter(this);
        update();
    }
    return QAbstractButton::event(e);
}

bool param_tile::eventFilter(QObject* watched, QEvent* e) {
    // A mark that appears, goes or moves changes where the title and the badge fit.
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::eventFilter(watched, e);
}

void param_tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const framed_box_colors& c = isChecked() ? checked_ : normal_;
    const QRect band = band_rect();
    paint_framed_box(p, rect(), c);
    const title_layout t = title_fit();
    p.setFont(t.font);
    p.setPen(title_color_);
    p.drawText(t.rect, Qt::AlignCenter, t.text);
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
