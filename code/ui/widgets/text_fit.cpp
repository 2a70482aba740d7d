/*
 * Chooses a font size for the widest line of a text, then cuts the lines that are still too wide
 * at that size. text_fit does this work, text_fit_draw paints its result, and fit_label uses both
 * with its own width. Nothing is cached, so each paint measures the text again.
 */
#include "widgets/text_fit.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "geometry/text_fit_math.h"

namespace {

QFont at_px(QFont font, int px) {
    // Qt rejects pixel sizes of zero or less, hence the lower bound of 1.
    font.setPixelSize(std::max(1, px));
    return font;
}

// Rounded up from the exact advance, so that a size chosen as fitting is never elided.
int widest_line(const QStringList& lines, const QFont& font) {
    const QFontMetricsF fm(font);
    qreal w = 0;
    for (const QString& line : lines)
        w = std::max(w, fm.horizontalAdvance(line));
    return static_cast<int>(std::ceil(w));
}

}  // namespace

text_fit_result text_fit(const QString& text, const QFont& font, int width, int floor_px) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the size in pixels.
    const int start = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    const int px = text_fit_px(start, floor_px, width,
                               [&](int size) { return widest_line(lines, at_px(font, size)); });
    text_fit_result r{at_px(font, px), text};
    if (text.isEmpty()) return r;
    const QFontMetricsF fm(r.font);
    QStringList shown;
    // The lines share one font size but are cut one by one, so a short line stays whole beside a
    // long one.
    for (const QString& line : lines)
        shown << fm.elidedText(line, Qt::ElideRight, std::max(0, width));
    r.text = shown.join(QLatin1Char('\n'));
    return r;
}

void text_fit_draw(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text,
                   const QFont& font, int floor_px) {
    const text_fit_result fit = text_fit(text, font, r.width(), floor_px);
    p.save();
    p.setFont(fit.font);
    // Only the horizontal part of `align` is kept; a vertical flag from the caller would clash
    // with the centring.
    p.drawText(r, static_cast<int>(align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, fit.text);
    p.restore();
}

fit_label::fit_label(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // names from outside never render as markup
    setText(text);
}

void fit_label::set_fit_floor(int px) {
    floor_px_ = px;
    update();
}

text_fit_result fit_label::shown() const {
    return text_fit(text(), font(), contentsRect().width(), floor_px_);
}

QSize fit_label::minimumSizeHint() const {
    // A zero width lets a layout squeeze the label below its text width; the height stays
    // QLabel's.
    return {0, QLabel::minimumSizeHint().height()};
}

void fit_label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    text_fit_draw(p, contentsRect(), alignment(), text(), font(), floor_px_);
}
