/*
 * Draws a filled, bordered box and a rectangle with a soft glow, using the caller's painter. Both
 * save and restore its state, so pens, brushes and hints don't carry over into later drawing.
 */
#include "widgets/paint_util.h"

#include <algorithm>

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
        const qreal half = look.border_width / 2.0;
        // The pen straddles its path, so the path moves in by half its width to keep the border
        // inside r. Border 2 with radius 4 gives an inset of 1 and a path radius of 3.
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

void paint_glow_rect(QPainter& p, const QRect& r, int radius, const QColor& color, int width) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const int reach = width / 2;
    if (reach > 0) {
        // Stacked layers: about half the colour at the edge, fading to nothing at `reach`.
        QColor layer = color;
        layer.setAlphaF(color.alphaF() * 0.056);
        p.setBrush(layer);
        // Points nearer the edge lie under more layers. Width 20 gives ten, which for an opaque
        // colour build up to 1 - 0.944^10, about 0.44.
        for (int i = reach; i >= 1; --i) {
            const QRectF g = QRectF(r).adjusted(-i, -i, i, i);
            p.drawRoundedRect(g, radius + i, radius + i);
        }
    }
    p.setBrush(color);
    p.drawRoundedRect(QRectF(r), radius, radius);
    p.restore();
}
