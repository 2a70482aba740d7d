#pragma once
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

class QFont;
class QLabel;
class QPainter;
class QWidget;

// Building blocks shared by every page: object box and flex layout in one call, local styles,
// radio groups, stack views, the message box, the loading box, the notice overlay, one-shot
// timers and offscreen drawing into images.
//
// Objects are plain QWidgets. A widget whose parent has a flex layout (flex_setup) joins that
// layout when it is created or reparented, in creation order, unless it was made floating
// (obj_set_floating) first; hidden widgets take no space.

// ---- Sizes ---------------------------------------------------------------------------------

// A size argument is pixels (0..8191), a percentage of the parent's content area (size_pct),
// SIZE_CONTENT (the widget's size hint), or negative: a flex-grow factor (-1 grows by 1).
inline constexpr int SIZE_SPEC = 0x2000;
inline constexpr int SIZE_CONTENT = SIZE_SPEC | 2001;
constexpr int size_pct(int percent) {
    return SIZE_SPEC | percent;
}

inline constexpr int OPA_TRANSP = 0;
inline constexpr int OPA_COVER = 255;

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

// ---- Screen and top layer ------------------------------------------------------------------

// Makes `window` the active screen and creates the top layer over it: one transparent widget
// covering the window, kept above every other child. It passes input through except where a
// visible child of it accepts input (a modal message, the text entry). Called once by the host.
void ui_top_layer_set(QWidget* window);
QWidget* ui_screen();     // the active screen (the host window), or null
QWidget* ui_top_layer();  // the top layer, or null before ui_top_layer_set
// Re-reads which children of the top layer take input (after one changed its clickability;
// showing, hiding, moving and resizing them are noticed by themselves).
void ui_top_layer_refresh();
// Raises a child of the screen to the front, below the top layer.
void ui_screen_raise(QWidget* obj);

// Drops the message box, loading box, notice overlay and every kit timer (tests start fresh).
void ui_kit_reset();

// ---- Timers (tick driven, see core/clock.h) --------------------------------------------------

// Timers run on the UI thread from ui_timer_handler(), which an internal Qt timer calls when
// the next one is due; tests advance a manual_clock and call ui_timer_handler() themselves.
// A timer runs when (tick - last run) >= period; repeat_count -1 repeats forever, n > 0 runs n
// times and then deletes the timer.
using ui_timer_id = uint32_t;  // 0 is "no timer"
ui_timer_id ui_timer_create(uint32_t period_ms, int repeat_count, std::function<void()> fn);
void ui_timer_delete(ui_timer_id id);
void ui_timer_reset(ui_timer_id id);  // restart the period from now
void ui_timer_set_period(ui_timer_id id, uint32_t period_ms);
void ui_timer_set_paused(ui_timer_id id, bool paused);
bool ui_timer_exists(ui_timer_id id);
void ui_timer_handler();

// After delay_ms calls callback(user_data, object) once. When `object` is given and is deleted
// before then, the call is dropped.
void call_later(std::function<void(void* user_data, QWidget* object)> callback, void* user_data,
                QWidget* object, uint32_t delay_ms);

// ---- Box, flex layout and local styles -------------------------------------------------------

// Padding of all sides (pad >= 0), background opacity and RGB565 colour, radius (>= 0), border
// width, then width and height (see Sizes; width and height share one grow factor).
void box_style(QWidget* obj, int w, int h, int pad, int bg_opa, uint16_t bg_color, int radius,
               int border_width);

// Flex layout: flow (flex_flow), main/cross/track alignment (flex_align), row and column gap
// (gap >= 0).
void flex_setup(QWidget* obj, int flow, int main, int cross, int track, int gap);

// The tile layout of button rows: box_style(obj, w, 100 %, 0, 0, white, 4, 1), flex column,
// main start, cross and track centred, gap g, border colour 0xA514.
void tile_layout(QWidget* obj, int w, int gap);

void obj_set_size(QWidget* obj, int w, int h);
void obj_set_width(QWidget* obj, int w);
void obj_set_height(QWidget* obj, int h);
void obj_set_grow(QWidget* obj, int grow);
void obj_set_pad(QWidget* obj, int top, int bottom, int left, int right);
void obj_set_pad_gap(QWidget* obj, int row_gap, int column_gap);  // of a flex layout
void obj_set_bg(QWidget* obj, const QColor& color, int opa);
void obj_set_bg_checked(QWidget* obj, const QColor& color, int opa);  // while checked
void obj_set_bg_pressed(QWidget* obj, const QColor& color, int opa);  // while pressed
void obj_set_border(QWidget* obj, int width, const QColor& color, int opa);
void obj_set_radius(QWidget* obj, int radius);
int obj_border_width(const QWidget* obj);
void obj_set_text_color(QWidget* obj, const QColor& color);

// Takes the object out of its parent's flex layout; it then keeps its own position, or the one
// given by obj_align.
void obj_set_floating(QWidget* obj, bool floating);
void obj_align(QWidget* obj, int align, int x_ofs, int y_ofs);

// Non-clickable objects pass touches to what lies beneath (their parent).
void obj_set_clickable(QWidget* obj, bool clickable);

// The checked state of any object; a button's own checked state for QAbstractButton.
void obj_set_checked(QWidget* obj, bool checked);
bool obj_checked(const QWidget* obj);

// Calls fn on a short click: press and release on the object (a QAbstractButton's clicked()).
// The click is not passed on to the object's parents.
void obj_on_click(QWidget* obj, std::function<void()> fn);

// Lays out obj and everything below it now (a new layout otherwise waits for the event loop).
void obj_update_layout(QWidget* obj);

// Centred text, vertically centred in the label's height (lines = 1 + line breaks).
void label_center_vertically(QLabel* label);

// ---- Radio group -----------------------------------------------------------------------------

// Checkable objects of which exactly one is checked once the user clicked one; a click on the
// checked member keeps it checked and calls the handler again.
class radio_group : public QObject {
    Q_OBJECT
  public:
    using handler = std::function<void(radio_group* group, QWidget* member)>;

  signals:
    // A member was checked or unchecked (also when a click re-checks the checked member).
    void value_changed(QWidget* member);

  private:
    friend radio_group* radio_group_create(QWidget* const* objects, int n);
    friend void radio_group_add(radio_group*, QWidget* const*, int);
    friend void radio_group_set_handler(radio_group*, handler);
    friend void radio_group_set_user_data(radio_group*, void*);
    friend void* radio_group_get_user_data(const radio_group*);
    friend void radio_group_select(radio_group*, QWidget*);
    friend QWidget* radio_group_selected(const radio_group*);
    friend const std::vector<QWidget*>& radio_group_members(const radio_group*, int*);
    friend void radio_group_free(radio_group*);

    radio_group() = default;
    void attach(QWidget* member);
    void detach(QWidget* member);
    void clicked(QWidget* member);
    void check(QWidget* member, bool on);
    void forget(QObject* member);

    std::vector<QWidget*> members_;  // a destroyed member becomes null
    std::vector<QMetaObject::Connection> connections_;
    int count_ = 0;
    QWidget* checked_ = nullptr;
    handler handler_;
    void* user_data_ = nullptr;
};

radio_group* radio_group_create(QWidget* const* objects, int n);
// Adds members, re-using empty places first; with no objects removes every member.
void radio_group_add(radio_group* group, QWidget* const* objects, int n);
void radio_group_set_handler(radio_group* group, radio_group::handler fn);
void radio_group_set_user_data(radio_group* group, void* data);
void* radio_group_get_user_data(const radio_group* group);
// Checks `member` (null: unchecks) without calling the handler; nothing if already checked.
void radio_group_select(radio_group* group, QWidget* member);
QWidget* radio_group_selected(const radio_group* group);
// The member array (may hold nulls) and, in *count, the number of members present.
const std::vector<QWidget*>& radio_group_members(const radio_group* group, int* count);
// Removes the click handling from the members that still exist and deletes the group.
void radio_group_free(radio_group* group);

// ---- Stack view -------------------------------------------------------------------------------

// A transparent container that shows one of its panels.
class stack_view;
stack_view* stack_view_create(QWidget* parent);
int stack_view_add(stack_view* view, QWidget* panel);  // index of the new panel
void stack_view_show(stack_view* view, QWidget* panel);
void stack_view_show_index(stack_view* view, int index);
QWidget* stack_view_visible(const stack_view* view);
int stack_view_visible_index(const stack_view* view);  // -1 when none
QWidget* stack_view_widget(stack_view* view);          // the container itself

// ---- Message box, loading box, notice overlay -------------------------------------------------

// Shows text in a box centred on the top layer for duration_ms (polled every 100 ms); a modal
// box absorbs every touch meanwhile. font null = the 16-pixel font. Returns the container.
QWidget* toast_show(const char* text, uint16_t text_color, uint32_t duration_ms, const QFont* font,
                    bool modal);
void toast_hide();
bool toast_visible();
const QLabel* toast_label();  // the message label, null before the first message

// The dimming overlay with a spinner that shows loading progress; removed by loading_box_hide,
// or after 10 s, replaced by the modal message "加载失败！".
void loading_box_show();
void loading_box_hide();
bool loading_box_visible();

// Creates the busy overlay and its label hidden (once, at start).
void notice_overlay_create();
QWidget* notice_overlay();
QLabel* notice_label();

// ---- Image buffers and offscreen drawing -------------------------------------------------------

// A zero-filled w x h image, RGB565 (2 bytes a pixel) or with an alpha byte (3 bytes a pixel).
QImage image_buffer_create(int w, int h, bool alpha);
void image_buffer_free(QImage& image);

// A painter that draws into the image (antialiased); offscreen_end finishes and frees it.
// Null for a null image.
QPainter* offscreen_begin(QImage* image);
void offscreen_end(QPainter* context);
