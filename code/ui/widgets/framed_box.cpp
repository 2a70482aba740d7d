/*
 * Gives framed boxes their default colours, band height, frame and small font, and tags widgets
 * with an integer kind held in a dynamic property. A box keeps a colour set per state and passes
 * the current one to paint_framed_box before drawing its contents on top.
 */
#include "widgets/framed_box.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QVariant>
#include <QWidget>

#include "kit/paint_util.h"
#include "kit/theme.h"

namespace {

constexpr char KIND_PROPERTY[] = "qx_widget_kind";
constexpr int SMALL_FONT_PX = 14;

}  // namespace

framed_box_colors framed_box_defaults(bool checked) {
    framed_box_colors c;
    // Unchecked, the alpha is 0, so paint_box skips the fill and whatever lies behind shows
    // through.
    c.bg = checked ? rgb565(COLOR_CHECKED_RED) : QColor(Qt::transparent);
    c.border = rgb565(checked ? COLOR_PRESSED_RED : COLOR_BUTTON_BORDER);
    c.indicator = rgb565(COLOR_BUTTON_BORDER);
    c.items = rgb565(COLOR_BUTTON);
    c.selected = rgb565(checked ? COLOR_PRESSED_RED : COLOR_BUTTON);
    c.item_text = rgb565(checked ? COLOR_PRESSED_RED : COLOR_WHITE);
    return c;
}

int framed_box_band_height(const QFont& title_font) {
    return std::max(QFontMetrics(title_font).height(), FRAMED_BOX_BAND_MIN);
}

void paint_framed_box(QPainter& p, const QRect& r, const framed_box_colors& c) {
    paint_box(p, r, {c.bg, c.border, FRAMED_BOX_BORDER, FRAMED_BOX_RADIUS, {}});
}

QFont framed_box_small_font() {
    QFont f;
    f.setPixelSize(SMALL_FONT_PX);
    return f;
}

void set_widget_kind(QWidget* w, int kind) {
    if (w) w->setProperty(KIND_PROPERTY, kind);
}

int widget_kind(const QWidget* w) {
    // A null widget and an untagged one both read as WIDGET_KIND_NONE.
    if (!w) return WIDGET_KIND_NONE;
    const QVariant v = w->property(KIND_PROPERTY);
    return v.isValid() ? v.toInt() : WIDGET_KIND_NONE;
}
