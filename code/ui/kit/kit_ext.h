#pragma once
// The kit's record of one object: local style, size rules, placement, state and click
// handlers, kept in a child object that also filters the widget's events (paints the box,
// detects clicks, places floating children). Shared by the kit's own files only.
#include <QColor>
#include <QObject>
#include <climits>
#include <functional>
#include <vector>

#include "kit/click_tracker.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"

class QWidget;

namespace kit_detail {

inline constexpr int SIZE_UNSET = INT_MIN;
inline constexpr int PCT_MAX = 1000;

inline bool size_is_pct(int v) {
    return v >= 0 && (v & SIZE_SPEC) && (v & (SIZE_SPEC - 1)) <= PCT_MAX;
}
inline int size_pct_value(int v) {
    return v & (SIZE_SPEC - 1);
}

struct click_entry {
    QObject* owner;  // null for obj_on_click
    std::function<void()> fn;
    QMetaObject::Connection connection;  // for buttons
};

class obj_ext final : public QObject {
  public:
    explicit obj_ext(QWidget* w);
    ~obj_ext() override;

    QWidget* widget;
    int width = SIZE_UNSET;
    int height = SIZE_UNSET;
    int grow = 0;
    int pad[4] = {0, 0, 0, 0};  // top, bottom, left, right
    bool floating = false;
    bool aligned = false;
    int align = ALIGN_DEFAULT;
    int x_ofs = 0;
    int y_ofs = 0;

    QColor bg = Qt::black;
    int bg_opa = OPA_TRANSP;
    QColor bg_checked;
    int bg_checked_opa = -1;
    QColor bg_pressed;
    int bg_pressed_opa = -1;
    int border_width = 0;
    QColor border_color = rgb888(PALETTE_GREY_LIGHTEN_2);
    int border_opa = OPA_COVER;
    int radius = 0;

    bool checked = false;
    click_tracker click;
    std::vector<click_entry> clicks;

    bool has_box() const {
        return bg_opa > 0 || border_width > 0 || bg_checked_opa > 0 || bg_pressed_opa > 0;
    }
    bool takes_clicks() const;
    void apply_margins();
    void paint_box();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

obj_ext* ext_find(const QWidget* w);
obj_ext* ext_of(QWidget* w);  // made on first use

// Click handlers by owner (null: obj_on_click); a button's clicked() calls them.
void add_click(QWidget* obj, QObject* owner, std::function<void()> fn);
void remove_clicks(QWidget* obj, QObject* owner);

// Layout side (kit_layout.cpp).
void place_free_child(QWidget* c);
void place_free_children(QWidget* parent);
// A negative size is a grow factor (one per object, shared by width and height).
void set_size_rule(QWidget* obj, int w, int h, bool set_w, bool set_h);

}  // namespace kit_detail
