#pragma once
// Local styles of kit objects (box, background, border, radius, text colour), the states they
// draw (checked, pressed) and the clicks that press them.
#include <QColor>
#include <cstdint>
#include <functional>

#include "kit/kit_layout.h"

class QLabel;
class QString;
class QWidget;

inline constexpr int OPA_TRANSP = 0;
inline constexpr int OPA_COVER = 255;

// Padding of all sides (pad >= 0), background opacity and RGB565 colour, radius (>= 0), border
// width, then width and height (see Sizes; width and height share one grow factor).
void box_style(QWidget* obj, int w, int h, int pad, int bg_opa, uint16_t bg_color, int radius,
               int border_width);

// The tile layout of button rows: box_style(obj, w, 100 %, 0, 0, white, 4, 1), flex column,
// main start, cross and track centred, gap g, border colour 0xA514.
void tile_layout(QWidget* obj, int w, int gap);

// A new transparent box of w x h (see Sizes) with no padding or border, laying out its children
// in a flex flow (FLEX_ROW or FLEX_COLUMN) with `main` alignment, `cross` for both the cross
// axis and the tracks, and `gap` between them.
QWidget* flex_box(QWidget* parent, int w, int h, int flow, int main, int cross, int gap);

void obj_set_bg(QWidget* obj, const QColor& color, int opa);
void obj_set_bg_checked(QWidget* obj, const QColor& color, int opa);  // while checked
void obj_set_bg_pressed(QWidget* obj, const QColor& color, int opa);  // while pressed
void obj_set_border(QWidget* obj, int width, const QColor& color, int opa);
void obj_set_radius(QWidget* obj, int radius);
int obj_border_width(const QWidget* obj);
void obj_set_text_color(QWidget* obj, const QColor& color);

// A label that shows its text as it is (Qt::PlainText): names and values from the mixer, from
// files or from the network never render as markup. A label of markup the program builds on
// purpose sets Qt::RichText itself and escapes every outside text it puts in.
QLabel* label_create(const QString& text = {}, QWidget* parent = nullptr);

// Centred text, vertically centred in the label's height (lines = 1 + line breaks).
void label_center_vertically(QLabel* label);

// Hides obj at once and deletes it once the event being handled is done, so that a layer may
// close itself from one of its own click handlers. Null is ignored.
void obj_close_later(QWidget* obj);

// Non-clickable objects pass touches to what lies beneath (their parent).
void obj_set_clickable(QWidget* obj, bool clickable);

// The checked state of any object; a button's own checked state for QAbstractButton.
void obj_set_checked(QWidget* obj, bool checked);
bool obj_checked(const QWidget* obj);

// Calls fn on a short click: press and release on the object (a QAbstractButton's clicked()).
// The click is not passed on to the object's parents.
void obj_on_click(QWidget* obj, std::function<void()> fn);
