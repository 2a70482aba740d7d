#pragma once
// What the value box and the parameter tile share: a framed box with a title band, its
// default colours per state, and the widget-kind tag by which pages recognise either box.
#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;
class QWidget;

inline constexpr int FRAMED_BOX_BORDER = 2;
inline constexpr int FRAMED_BOX_RADIUS = 4;
inline constexpr int FRAMED_BOX_BAND_MIN = 32;

// Widget-kind tags, read with widget_kind().
inline constexpr int WIDGET_KIND_NONE = 0;
inline constexpr int WIDGET_KIND_PARAM_TILE = 100;
inline constexpr int WIDGET_KIND_VALUE_BOX = 101;

struct framed_box_colors {
    QColor bg;         // behind the title band
    QColor border;     // frame, and the value box's bars between rows
    QColor indicator;  // the tile's line under the band
    QColor items;      // item rows, the tile's value area
    QColor selected;   // the selected item row
    QColor item_text;  // the tile's value
};

// The default look, unchecked or checked.
framed_box_colors framed_box_defaults(bool checked);

// Title band height for a title font: one line, at least FRAMED_BOX_BAND_MIN.
int framed_box_band_height(const QFont& title_font);

// Frame with background, border and radius.
void paint_framed_box(QPainter& p, const QRect& r, const framed_box_colors& c);

// The small built-in face for texts that need more than one line in a row.
QFont framed_box_small_font();

void set_widget_kind(QWidget* w, int kind);
int widget_kind(const QWidget* w);
