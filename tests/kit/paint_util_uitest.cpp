#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "kit/paint_util.h"

namespace {

struct glow_case {
    const char* what;
    QRect rect;
    int radius;
    QColor color;
    qreal dpr;
};

// The glow painted one way onto a dark ground; `cached` picks the cached-picture path.
QImage glow_on_ground(const glow_case& c, bool cached) {
    QImage img(QSize(120, 400) * c.dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(c.dpr);
    img.fill(QColor(0x20, 0x20, 0x28));
    QPainter p(&img);
    if (cached)
        paint_glow_rect(p, c.rect, c.radius, c.color, 24);
    else
        paint_glow_layers(p, c.rect, c.radius, c.color, 24);
    return img;
}

int largest_difference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(pa) - qRed(pb)),
                              std::abs(qGreen(pa) - qGreen(pb)), std::abs(qBlue(pa) - qBlue(pb))});
        }
    return worst;
}

}  // namespace

// A fader's lit track at any level, a lamp too short for the picture and a wide bar look the
// same whether the glow comes from the cached picture or is drawn layer by layer.
TEST(glow, the_cached_glow_looks_like_the_glow_drawn_layer_by_layer) {
    const glow_case cases[] = {
        {"tall track", QRect(50, 30, 8, 300), 4, QColor(0x00, 0xC0, 0xFF), 1.0},
        {"track lit one step", QRect(50, 317, 8, 13), 4, QColor(0x00, 0xC0, 0xFF), 1.0},
        {"track at the bottom", QRect(50, 320, 8, 4), 2, QColor(0xFF, 0x40, 0x40), 1.0},
        {"knob while dragged", QRect(30, 100, 50, 90), 6, QColor(0x40, 0xFF, 0x60), 1.0},
        {"wide bar", QRect(20, 200, 80, 10), 5, QColor(0xFF, 0xC0, 0x00), 1.0},
        {"tall track, density 2", QRect(50, 30, 8, 300), 4, QColor(0x00, 0xC0, 0xFF), 2.0},
    };
    for (const glow_case& c : cases) {
        const QImage layered = glow_on_ground(c, false);
        const QImage cached = glow_on_ground(c, true);
        EXPECT_LE(largest_difference(layered, cached), 2) << c.what;
        // Something was drawn: the rect's middle carries its colour.
        const QPoint mid = c.rect.center() * c.dpr;
        EXPECT_EQ(cached.pixelColor(mid).rgb(), c.color.rgb()) << c.what;
    }
}
