#pragma once
// Box and flex layout of kit objects: sizes in pixels, percentages, content or grow factors,
// flex rows and columns, and floating children placed by alignment.
//
// Objects are plain QWidgets. A widget whose parent has a flex layout (flex_setup) joins that
// layout when it is created or reparented, in creation order, unless it was made floating
// (obj_set_floating) first; hidden widgets take no space.
class QWidget;

// ---- Sizes ---------------------------------------------------------------------------------

// A size argument is pixels (0..8191), a percentage of the parent's content area (size_pct),
// SIZE_CONTENT (the widget's size hint), or negative: a flex-grow factor (-1 grows by 1).
inline constexpr int SIZE_SPEC = 0x2000;
inline constexpr int SIZE_CONTENT = SIZE_SPEC | 2001;
constexpr int size_pct(int percent) {
    return SIZE_SPEC | percent;
}

// Flex flows and alignments, numbered as the original widget library numbers them.
enum flex_flow : int {
    FLEX_ROW = 0,
    FLEX_COLUMN = 1,
    FLEX_ROW_WRAP = 4,
    FLEX_COLUMN_WRAP = 5,
    FLEX_ROW_REVERSE = 8,
    FLEX_COLUMN_REVERSE = 9,
};
enum flex_align : int {
    FLEX_START = 0,
    FLEX_END = 1,
    FLEX_CENTER = 2,
    FLEX_SPACE_EVENLY = 3,
    FLEX_SPACE_AROUND = 4,
    FLEX_SPACE_BETWEEN = 5,
};

// Alignment of a floating child inside its parent's content area.
enum obj_align_t : int {
    ALIGN_DEFAULT = 0,
    ALIGN_TOP_LEFT = 1,
    ALIGN_TOP_MID = 2,
    ALIGN_TOP_RIGHT = 3,
    ALIGN_BOTTOM_LEFT = 4,
    ALIGN_BOTTOM_MID = 5,
    ALIGN_BOTTOM_RIGHT = 6,
    ALIGN_LEFT_MID = 7,
    ALIGN_RIGHT_MID = 8,
    ALIGN_CENTER = 9,
};

// ---- Flex layout and sizes -------------------------------------------------------------------

// Flex layout: flow (flex_flow), main/cross/track alignment (flex_align), row and column gap
// (gap >= 0).
void flex_setup(QWidget* obj, int flow, int main, int cross, int track, int gap);

void obj_set_size(QWidget* obj, int w, int h);
void obj_set_width(QWidget* obj, int w);
void obj_set_height(QWidget* obj, int h);
void obj_set_grow(QWidget* obj, int grow);
void obj_set_pad(QWidget* obj, int top, int bottom, int left, int right);
void obj_set_pad_gap(QWidget* obj, int row_gap, int column_gap);  // of a flex layout

// Takes the object out of its parent's flex layout; it then keeps its own position, or the one
// given by obj_align.
void obj_set_floating(QWidget* obj, bool floating);
void obj_align(QWidget* obj, int align, int x_ofs, int y_ofs);

// Gives w to `parent` as a floating child (made floating first, so the layout never takes it).
template <class W>
W* obj_add_floating(W* w, QWidget* parent) {
    obj_set_floating(w, true);
    w->setParent(parent);
    return w;
}

// Lays out obj and everything below it now (a new layout otherwise waits for the event loop).
void obj_update_layout(QWidget* obj);
