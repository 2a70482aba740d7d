/*
 * Paints plain boxes and glowing rounded rectangles through a caller's QPainter, whose state each
 * painting function saves first and restores before it returns. A glow is a stack of faint,
 * growing rounded rectangles under a solid one. For shapes tall and wide enough, paint_glow_rect
 * has glow_image render a short version once and then draws it in three parts, stretching the
 * middle. Other shapes, and paint_glow_layers, draw the stack directly. The pictures sit in one
 * static cache without a lock, so calls must stay on one thread.
 */
#include "kit/paint_util.h"

#include <QImage>
#include <algorithm>
#include <vector>

void paint_box(QPainter& p, const QRect& r, const box_look& look) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, look.radius > 0);
    if (look.bg.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.bg);
        if (look.radius > 0)
            p.drawRoundedRect(QRectF(r), look.radius, look.radius);
        else
            p.fillRect(r, look.bg);
    }
    if (look.border_width > 0 && look.border.alpha() > 0) {
        // A pen paints half its width on each side of its path, so the path moves inwards by that
        // half to keep the border inside r. The radius shrinks equally, which leaves the outer
        // curve at look.radius: width 2 and radius 6 give a path inset by 1 with radius 5.
        const qreal half = look.border_width / 2.0;
        const QRectF inner = QRectF(r).adjusted(half, half, -half, -half);
        QPen pen(look.border, look.border_width);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (look.radius > 0) {
            const qreal rad = std::max<qreal>(0, look.radius - half);
            p.drawRoundedRect(inner, rad, rad);
        } else {
            p.drawRect(inner);
        }
    }
    p.restore();
}

namespace {

void draw_glow_layers(QPainter& p, const QRectF& r, int radius, const QColor& color, int reach) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    if (reach > 0) {
        // Stacked layers: about half the colour at the edge, fading to nothing at `reach`.
        QColor layer = color;
        // Layers overlap, so opacity builds up towards the edge: at reach 12 an opaque colour has
        // 12 layers there, 1 - 0.944^12, about 0.5.
        layer.setAlphaF(color.alphaF() * 0.056);
        p.setBrush(layer);
        for (int i = reach; i >= 1; --i)
            p.drawRoundedRect(r.adjusted(-i, -i, i, i), radius + i, radius + i);
    }
    p.setBrush(color);
    p.drawRoundedRect(r, radius, radius);
}

// Rows of a tall glow between its rounded ends are all alike, so one picture of a short
// glow serves every height: its ends drawn as they are, one middle row stretched between.
// Drawing the layers outright costs a fader about half its paint.
struct glow_picture {
    int w, radius, reach;
    QRgb rgba;
    qreal dpr;
    QImage image;
};

constexpr int GLOW_CACHE_MAX = 16;

// Rows from the rect's top edge to its first straight row.
int glow_end_rows(int radius) {
    return radius + 2;
}

// The reference points into the cache and holds until the next call, which may clear the vector or
// make it grow.
const QImage& glow_image(int w, int radius, const QColor& color, int reach, qreal dpr) {
    static std::vector<glow_picture> cache;
    for (const glow_picture& g : cache)
        if (g.w == w && g.radius == radius && g.reach == reach && g.rgba == color.rgba() &&
            g.dpr == dpr)
            return g.image;
    if (cache.size() >= GLOW_CACHE_MAX) cache.clear();
    const int h = 2 * glow_end_rows(radius) + 1;
    const QSize size(w + 2 * reach, h + 2 * reach);
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        draw_glow_layers(ip, QRectF(reach, reach, w, h), radius, color, reach);
    }
    cache.push_back({w, radius, reach, color.rgba(), dpr, std::move(image)});
    return cache.back().image;
}

}  // namespace

void paint_glow_layers(QPainter& p, const QRect& r, int radius, const QColor& color, int width) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p.save();
    draw_glow_layers(p, QRectF(r), radius, color, width / 2);
    p.restore();
}

void paint_glow_rect(QPainter& p, const QRect& r, int radius, const QColor& color, int width) {
    if (r.width() <= 0 || r.height() <= 0) return;
    const int reach = width / 2;
    const int end = glow_end_rows(radius);
    p.save();
    // Pictures need full corner curves and two ends plus a middle row: radius 6 takes 8 + 8 + 1 =
    // 17 rows.
    if (radius * 2 > r.width() || r.height() < 2 * end + 1) {
        draw_glow_layers(p, QRectF(r), radius, color, reach);
        p.restore();
        return;
    }
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QImage& g = glow_image(r.width(), radius, color, reach, dpr);
    const int gw = r.width() + 2 * reach;
    const int cap = reach + end;  // rows of one end, glow included
    const int x = r.left() - reach;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Target coordinates are logical, but the source rectangle counts image pixels, hence the dpr
    // factors.
    const auto part = [&](int dst_y, int rows, int src_y, int src_rows) {
        p.drawImage(QRectF(x, dst_y, gw, rows), g,
                    QRectF(0, src_y * dpr, gw * dpr, src_rows * dpr));
    };
    // With radius 6, reach 10, top 0 and height 100, cap is 18: picture rows 0-17 go to -10, row
    // 18 fills the 84 rows from 8, and rows 19-36 start at 92.
    part(r.top() - reach, cap, 0, cap);
    part(r.top() + end, r.height() - 2 * end, cap, 1);
    part(r.bottom() + 1 - end, cap, cap + 1, cap);
    p.restore();
}
