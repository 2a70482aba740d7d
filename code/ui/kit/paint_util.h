#pragma once
// Small painting helpers shared by the custom widgets.
#include <algorithm>

#include <QColor>
#include <QMargins>
#include <QPainter>
#include <QRect>

// The look of a plain box: background, border and padding (the border lies inside the box).
struct box_look {
    QColor bg = Qt::transparent;      // alpha is the opacity
    QColor border = Qt::transparent;  // alpha is the opacity
    int border_width = 0;
    int radius = 0;
    QMargins padding;
};

// Fills and outlines a box; the border is drawn inside r.
void paint_box(QPainter& p, const QRect& r, const box_look& look);

// A rounded rectangle filled with `color` and surrounded by a soft glow `width` pixels wide
// that fades out over width / 2 pixels beyond the edge (a centred blurred shadow).
// A tall rect's glow comes from a cached picture of its ends; the rest is drawn layer by
// layer, as paint_glow_layers does.
void paint_glow_rect(QPainter& p, const QRect& r, int radius, const QColor& color, int width);
void paint_glow_layers(QPainter& p, const QRect& r, int radius, const QColor& color, int width);

// Radius that rounds the short sides of r into half circles.
inline int circle_radius(const QRect& r) {
    return std::min(r.width(), r.height()) / 2;
}
