#pragma once
// A virtual list of text rows with its own kinetic scrolling and one selected row (the
// player's folder and song browser). A tap selects the row under the finger; a drag scrolls,
// glides on with the finger's speed and springs back when pulled past either end.
#include <cstdint>
#include <functional>
#include <list>

#include <QColor>
#include <QString>
#include <QWidget>

#include "kit/click_tracker.h"
#include "kit/ui_anim.h"

// Longest row text kept, in characters.
inline constexpr int TEXT_LIST_TEXT_MAX = 63;
// Movement before a press turns into a drag.
inline constexpr int TEXT_LIST_SCROLL_LIMIT = 10;
// Spring-back from either end; the settle of a list shorter than its view.
inline constexpr uint32_t TEXT_LIST_SPRING_MS = 200;
inline constexpr uint32_t TEXT_LIST_SHORT_SETTLE_MS = 500;
// Momentum glide after a flick; its speed is measured in pixels per input period.
inline constexpr uint32_t TEXT_LIST_GLIDE_MS = 1000;
inline constexpr uint32_t TEXT_LIST_VELOCITY_PERIOD_MS = 30;
// Rows one wheel notch scrolls (a fine notch: one).
inline constexpr int TEXT_LIST_WHEEL_ROWS = 3;
// Text inset from the left edge of a row.
inline constexpr int TEXT_LIST_TEXT_X = 4;
inline constexpr int TEXT_LIST_SEPARATOR_OPA = 102;

struct text_row {
    QString text;  // at most TEXT_LIST_TEXT_MAX characters
    void* user = nullptr;
    QString suffix;  // drawn right after the text ("Music" + "(12)")
    char16_t icon = 0;  // a symbol glyph drawn before the text (0: none)
};

class text_list : public QWidget {
    Q_OBJECT
  public:
    // Called after a tap selected a row.
    using activate_fn = std::function<void(text_list* list, int index, text_row* row)>;

    explicit text_list(QWidget* parent = nullptr);

    void set_activate(activate_fn fn) { on_activate_ = std::move(fn); }
    void set_row_height(int h);
    int row_height() const { return row_h_; }
    int view_height() const { return view_h_; }

    // Index -1 (or past the end) appends; returns the new row's index.
    int add(int index, const QString& text, void* user = nullptr);
    void set_suffix(int index, const QString& suffix);
    // A symbol glyph (core/assets.h) in a column of its own before the row's text.
    void set_icon(int index, char16_t glyph);
    text_row* row(int index);
    text_row* next(const text_row* r);
    int count() const { return count_; }
    int selected() const { return selected_; }
    // Ignored unless 0 <= i < count; emits valueChanged.
    void select(int index);
    // Drops every row; emits valueChanged.
    void clear();

    int32_t offset() const { return offset_; }
    bool animating() const { return anim_.running(); }
    // Brings a row that is wholly off screen to the top (or the last page to the bottom).
    void scroll_to(int index);
    void page_up();
    void page_down();
    // The animation callbacks: set the offset, or move it by d within the ends.
    void set_offset(int32_t v);
    void scroll_by(int32_t d);

    // Look: padding on every side, background (alpha 0: none), text colour.
    void set_padding(int all);
    void set_background(const QColor& c);
    void set_text_color(const QColor& c);

    QSize sizeHint() const override { return {400, 300}; }

  signals:
    // The selection changed, or the list was cleared.
    void valueChanged(int selected);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    using row_iter = std::list<text_row>::iterator;
    row_iter iter_at(int index);
    int32_t end_offset() const;  // offset that shows the last row at the bottom, at most 0
    void update_view();
    void settle();
    void note_motion(int y);
    int32_t velocity() const;
    int row_at(QPoint p) const;
    void wheel_scroll(int step, bool fine);

    activate_fn on_activate_;
    std::list<text_row> rows_;
    int count_ = 0;
    int selected_ = -1;
    int row_h_ = 0;
    int view_h_ = 0;
    int pad_ = 0;
    int32_t offset_ = 0;
    // First visible row, its index (-1 none) and where it starts relative to the content top.
    row_iter first_row_;
    int first_index_ = -1;
    int32_t first_shift_ = 0;
    // The last row handed out, so that walking with next() costs one step.
    row_iter cursor_;
    bool cursor_valid_ = false;

    click_tracker click_;
    int press_y_ = 0;
    int32_t press_offset_ = 0;
    bool dragging_ = false;
    int32_t drag_limit_ = 0;
    int32_t last_velocity_ = 0;
    struct motion_sample {
        uint32_t ms;
        int y;
    };
    static constexpr int MOTION_SAMPLES = 8;
    motion_sample motion_[MOTION_SAMPLES] = {};
    int motion_count_ = 0;
    int32_t glide_done_ = 0;
    ui_anim anim_;

    QColor bg_ = Qt::transparent;
    QColor text_color_;
};

// Names used by the pages.
text_list* text_list_create(QWidget* parent);
inline void text_list_set_activate(text_list* l, text_list::activate_fn fn) {
    l->set_activate(std::move(fn));
}
inline void text_list_set_row_height(text_list* l, int h) {
    l->set_row_height(h);
}
inline int text_list_add(text_list* l, int index, const char* text, void* user) {
    return l->add(index, QString::fromUtf8(text), user);
}
inline text_row* text_list_row(text_list* l, int i) {
    return l->row(i);
}
inline text_row* text_list_next(text_list* l, const text_row* r) {
    return l->next(r);
}
inline int text_list_count(const text_list* l) {
    return l->count();
}
inline int text_list_selected(const text_list* l) {
    return l->selected();
}
inline void text_list_select(text_list* l, int i) {
    l->select(i);
}
inline void text_list_clear(text_list* l) {
    l->clear();
}
inline void text_list_scroll_to(text_list* l, int i) {
    l->scroll_to(i);
}
inline void text_list_page_up(text_list* l) {
    l->page_up();
}
inline void text_list_page_down(text_list* l) {
    l->page_down();
}
inline void text_list_set_offset(text_list* l, int32_t v) {
    l->set_offset(v);
}
inline void text_list_scroll_by(text_list* l, int32_t d) {
    l->scroll_by(d);
}
