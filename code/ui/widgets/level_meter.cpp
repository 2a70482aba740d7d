#include "widgets/level_meter.h"

#include <QPainter>

#include "kit/theme.h"

level_meter::level_meter(QWidget* parent) : QWidget(parent) {
    resize(8, 100);
}

void level_meter::set_range(int32_t min, int32_t max) {
    if (min >= max) return;
    min_ = min;
    max_ = max;
    if (value_ < min_)
        value_ = min_;
    else if (value_ > max_)
        value_ = max_;
    zones_ = meter_zone_tops(min_, max_);
}

void level_meter::set_value(int32_t v) {
    const int32_t clamped = v < min_ ? min_ : (v > max_ ? max_ : v);
    if (clamped == value_) return;  // meters are stepped 50 times a second; most steps hold
    value_ = clamped;
    update();
}

void level_meter::step(uint8_t level_byte) {
    set_value(meter_next_value(value_, level_byte));
}

void level_meter::resizeEvent(QResizeEvent*) {
    build_image();
}

void level_meter::build_image() {
    lit_ = QImage();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    meter_bands b;
    if (width() <= 0 || !meter_band_heights(min_, max_, zones_, height(), &b)) return;
    // 32 bits like the window's backing store, so that blitting it is a plain copy. An RGB565
    // image took Qt's per-line conversion, which Qt hands to its thread pool for tall meters,
    // 50 times a second per meter. The zone colours are the same: rgb565() expands the 5 and
    // 6 bits as Qt's conversion does.
    lit_ = QImage(width(), height(), QImage::Format_RGB32);
    QPainter p(&lit_);
    p.fillRect(0, 0, width(), b.red_h, rgb565(COLOR_METER_RED));
    p.fillRect(0, b.red_h, width(), b.yellow_h, rgb565(COLOR_METER_YELLOW));
    p.fillRect(0, b.red_h + b.yellow_h, width(), b.green_h, rgb565(COLOR_METER_GREEN));
    // With its image the meter paints every pixel, so a step repaints the meter alone, not
    // everything below it (over a dimmed page, the whole page under the meter's rectangle).
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void level_meter::paintEvent(QPaintEvent*) {
    if (lit_.isNull()) return;
    QPainter p(this);
    const int h = lit_.height();
    const int lit_h = meter_lit_rows(value_, min_, max_, h);
    p.fillRect(QRect(0, 0, lit_.width(), h - lit_h), rgb565(COLOR_BLACK));
    if (lit_h > 0)
        p.drawImage(QPoint(0, h - lit_h), lit_, QRect(0, h - lit_h, lit_.width(), lit_h));
}

level_meter* level_meter_create(QWidget* parent) {
    return new level_meter(parent);
}
