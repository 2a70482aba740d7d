/*
 * Draws a scrolling list of text rows and turns presses, drags and wheel notches into selection or
 * movement. offset_ is the position of row 0 relative to the top of the view: 0 at the start,
 * negative when scrolled down, positive while pulled past the top. Each offset change goes through
 * update_view, which keeps first_row_, first_index_ and first_shift_ in step for painting. A press
 * records the starting offset, moves past a threshold drag the list, and the release either
 * activates a row or lets settle() animate the rest.
 */
#include "widgets/text_list.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "core/assets.h"
#include "core/clock.h"
#include "core/wheel_route.h"
#include "kit/paint_util.h"
#include "kit/theme.h"
#include "widgets/text_fit.h"

namespace {

// Motion older than this says nothing about the speed at release: a finger that rested first
// lets go without a glide.
constexpr uint32_t VELOCITY_WINDOW_MS = 50;

// Cut after `max` characters without splitting a surrogate pair.
QString cut_chars(const QString& text, int max) {
    // Counts a surrogate pair as one character. With max = 2, a text of one letter, one pair and
    // another letter is cut at i = 3, after the complete pair.
    int chars = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isLowSurrogate()) continue;
        if (chars == max) return text.left(i);
        ++chars;
    }
    return text;
}

// Distance covered by a speed that falls along the ease-out path (1 - t)^3: its integral.
double glide_path(double t) {
    // Scaled to end at 1: the plain integral is (1 - (1 - t)^4) / 4, and settle() puts that 4 into
    // its distance. Halfway, at t = 0.5, 1 - 1/16 = 0.9375 of the way is done.
    const double u = 1.0 - t;
    return 1.0 - u * u * u * u;
}

}  // namespace

text_list::text_list(QWidget* parent) : QWidget(parent), text_color_(rgb565(COLOR_WHITE)) {
    row_h_ = QFontMetrics(font()).height();
    first_row_ = rows_.end();
    cursor_ = rows_.end();
    wheel_handler_set(this, [this](const wheel_notch& n) {
        wheel_scroll(n.step, n.fine);
        return true;
    });
}

// A notch away from the user shows earlier rows: three rows, or one when fine. The list takes
// its notches at either end too, so nothing behind it moves.
void text_list::wheel_scroll(int step, bool fine) {
    // A drag computes the offset from where the press began, so its next move would undo a wheel
    // step.
    if (dragging_) return;
    anim_.stop();
    const int rows = fine ? 1 : TEXT_LIST_WHEEL_ROWS;
    scroll_by((step > 0 ? 1 : -1) * rows * row_h_);
}

void text_list::set_row_height(int h) {
    // update_view and row_at divide by the row height, so zero and negative heights are refused.
    if (h <= 0) return;
    row_h_ = h;
    update_view();
    update();
}

// Walks from the nearer end: with 10 rows, index 8 is reached by two steps back from end(). An
// index equal to count_ gives end(), which add() uses to append.
text_list::row_iter text_list::iter_at(int index) {
    if (index < count_ / 2) {
        auto it = rows_.begin();
        std::advance(it, index);
        return it;
    }
    auto it = rows_.end();
    std::advance(it, index - count_);
    return it;
}

int text_list::add(int index, const QString& text, void* user) {
    if (index < 0 || index > count_) index = count_;
    const row_iter it = rows_.insert(
        iter_at(index), text_row{cut_chars(text, TEXT_LIST_TEXT_MAX), user, QString()});
    ++count_;
    // Rows keep their identity: the selected and the first visible row move down with the insert.
    if (selected_ >= index) ++selected_;
    // first_row_ still points to the same row, whose index is now one higher. update_view walks by
    // the difference between old and new index, so the two must agree: with first_index_ 3 and an
    // insert at 0 it becomes 4, and an unchanged offset then steps back one row.
    if (first_index_ >= index) ++first_index_;
    if (count_ == 1) {
        offset_ = 0;
        first_row_ = it;
        first_index_ = 0;
        first_shift_ = 0;
    }
    update_view();
    update();
    return index;
}

void text_list::set_suffix(int index, const QString& suffix) {
    if (text_row* r = row(index)) {
        r->suffix = suffix;
        update();
    }
}

void text_list::set_icon(int index, char16_t glyph) {
    if (text_row* r = row(index)) {
        r->icon = glyph;
        update();
    }
}

// Also leaves the cursor on this row, so that next() can go on from it without a search.
text_row* text_list::row(int index) {
    if (index < 0 || index >= count_) return nullptr;
    cursor_ = iter_at(index);
    cursor_valid_ = true;
    return &*cursor_;
}

text_row* text_list::next(const text_row* r) {
    if (!r) return nullptr;
    // Walking with row(0) and then next() costs one step per row. For a pointer other than the
    // cursor's row the list is searched, and a pointer that isn't in it gives null.
    if (!cursor_valid_ || &*cursor_ != r) {
        cursor_ =
            std::find_if(rows_.begin(), rows_.end(), [r](const text_row& x) { return &x == r; });
        if (cursor_ == rows_.end()) {
            cursor_valid_ = false;
            return nullptr;
        }
    }
    ++cursor_;
    // Past the last row the cursor is marked invalid, so the check above never dereferences end().
    cursor_valid_ = cursor_ != rows_.end();
    return cursor_valid_ ? &*cursor_ : nullptr;
}

void text_list::select(int index) {
    if (index < 0 || index >= count_) return;
    selected_ = index;
    update();
    // Emitted even if the row was already selected, so a repeated tap is reported too.
    emit valueChanged(selected_);
}

void text_list::clear() {
    // A running animation would go on moving the offset after the reset below.
    anim_.stop();
    rows_.clear();
    count_ = 0;
    selected_ = -1;
    offset_ = 0;
    first_row_ = rows_.end();
    first_index_ = -1;
    first_shift_ = 0;
    // The cursor pointed into the rows just removed and must not be dereferenced again.
    cursor_valid_ = false;
    dragging_ = false;
    update();
    emit valueChanged(selected_);
}

// The offset at which the last row ends at the bottom of the view, or 0 if all rows fit. Ten rows
// of 20 in a view of 120 give -80.
int32_t text_list::end_offset() const {
    return std::min<int32_t>(0, view_h_ - row_h_ * count_);
}

void text_list::scroll_to(int index) {
    if (index < 0 || index >= count_) return;
    const int32_t top = offset_ + index * row_h_;
    if (top < view_h_ && top + row_h_ > 0) return;  // already (partly) on screen
    anim_.stop();
    // Puts the row at the top unless that would leave a gap below the last row. With an end offset
    // of -80 and rows of 20, row 2 gives -40, but row 7 stops at -80 instead of -140.
    set_offset(std::max(-index * row_h_, end_offset()));
}

void text_list::page_up() {
    anim_.stop();
    set_offset(std::min<int32_t>(offset_ + view_h_, 0));
}

void text_list::page_down() {
    anim_.stop();
    set_offset(std::max(offset_ - view_h_, end_offset()));
}

// Doesn't clamp, because drags and spring-back animations pass through offsets beyond either end;
// callers that must stay in range clamp first.
void text_list::set_offset(int32_t v) {
    offset_ = v;
    update_view();
    update();
}

void text_list::scroll_by(int32_t d) {
    // end_offset() is never above 0, so the bounds are in the order std::clamp requires.
    set_offset(std::clamp(offset_ + d, end_offset(), int32_t{0}));
}

void text_list::set_padding(int all) {
    pad_ = std::max(0, all);
    view_h_ = std::max(0, height() - 2 * pad_);
    update_view();
    update();
}

void text_list::set_background(const QColor& c) {
    bg_ = c;
    update();
}

void text_list::set_text_color(const QColor& c) {
    text_color_ = c;
    update();
}

// Finds the first visible row, walking from the previous one when it is known.
void text_list::update_view() {
    if (count_ == 0 || row_h_ <= 0) {
        first_index_ = -1;
        first_row_ = rows_.end();
        first_shift_ = 0;
        return;
    }
    int index = 0;
    int32_t shift = offset_;  // row 0 follows the finger while pulled down
    // With rows of 20 and an offset of -50, index is 2 and shift -10: row 2 starts 10 pixels above
    // the view. Division and remainder both round toward zero, which keeps the shift negative.
    if (offset_ <= -row_h_) {
        index = -offset_ / row_h_;
        shift = offset_ % row_h_;
    }
    // The list is dragged up so far that no row is left in view; -1 makes paintEvent draw only the
    // background.
    if (index >= count_) {
        first_index_ = -1;
        first_row_ = rows_.end();
        first_shift_ = 0;
        return;
    }
    if (first_index_ < 0) {
        first_row_ = iter_at(index);
    } else {
        // Moves only by the change in index, so a small scroll stays cheap in a long list.
        std::advance(first_row_, index - first_index_);
    }
    first_index_ = index;
    first_shift_ = shift;
}

void text_list::resizeEvent(QResizeEvent*) {
    view_h_ = std::max(0, height() - 2 * pad_);
    update_view();
}

void text_list::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (bg_.alpha() > 0) paint_box(p, rect(), {bg_, Qt::transparent, 0, 0, {}});
    if (first_index_ < 0) return;
    const QRect content = rect().adjusted(pad_, pad_, -pad_, -pad_);
    // The first row may start above the content area, and the last may end below it; the clip
    // keeps both out of the padding.
    p.setClipRect(content);
    p.setFont(font());
    QColor separator = palette_main(PALETTE_GREY);
    separator.setAlpha(TEXT_LIST_SEPARATOR_OPA);
    int y = content.top() + first_shift_;
    auto it = first_row_;
    for (int i = first_index_; it != rows_.end() && y <= content.bottom(); ++i, ++it) {
        const QRect r(content.left(), y, content.width(), row_h_);
        if (i == selected_) {
            // Row 0 leaves the list's top line free.
            p.fillRect(i == 0 ? r.adjusted(0, 1, 0, 0) : r, rgb565(COLOR_ROW_SELECTED));
        }
        if (i != count_ - 1) p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), separator);
        p.setPen(text_color_);
        int text_x = TEXT_LIST_TEXT_X;
        if (it->icon) {
            // A row of 40 gives an icon box 30 wide and a symbol size of 16; the text then starts
            // after the box and a second margin.
            const int icon_w = row_h_ * 3 / 4;
            p.setFont(symbol_font(row_h_ * 2 / 5));
            p.drawText(QRect(r.left() + TEXT_LIST_TEXT_X, r.top(), icon_w, r.height()),
                       Qt::AlignCenter, QString(QChar(it->icon)));
            p.setFont(font());
            text_x += icon_w + TEXT_LIST_TEXT_X;
        }
        // File and song names follow the rule of every name: smaller, then cut at the end.
        text_fit_draw(p, r.adjusted(text_x, 0, -TEXT_LIST_TEXT_X, 0), Qt::AlignLeft,
                      it->text + it->suffix, font());
        y += row_h_;
    }
}

int text_list::row_at(QPoint p) const {
    const QRect content = rect().adjusted(pad_, pad_, -pad_, -pad_);
    if (!content.contains(p) || row_h_ <= 0) return -1;
    // Reverses the layout in paintEvent: with rows of 20 and an offset of -50, a point 15 below
    // the content's top gives 65 / 20 = row 3.
    const int32_t y = p.y() - content.top() - offset_;
    // Must come before the division, which rounds toward zero and would turn -5 / 20 into row 0.
    if (y < 0) return -1;  // the gap above a list pulled down
    const int32_t index = y / row_h_;
    return index < count_ ? index : -1;
}

void text_list::note_motion(int y) {
    // When the buffer is full the oldest sample is shifted out, so the samples stay in time order
    // for velocity().
    if (motion_count_ == MOTION_SAMPLES) {
        std::move(motion_ + 1, motion_ + MOTION_SAMPLES, motion_);
        --motion_count_;
    }
    motion_[motion_count_++] = {tick_ms(), y};
}

// Pixels per input period over the motion of the last VELOCITY_WINDOW_MS.
int32_t text_list::velocity() const {
    if (motion_count_ < 2) return 0;
    const motion_sample& last = motion_[motion_count_ - 1];
    int first = motion_count_ - 1;
    while (first > 0 && last.ms - motion_[first - 1].ms <= VELOCITY_WINDOW_MS)
        --first;
    const uint32_t dt = last.ms - motion_[first].ms;
    // The last sample stands alone in the window if the finger rested before release, so the speed
    // is zero and no glide follows.
    if (dt == 0) return 0;
    const double v = static_cast<double>(last.y - motion_[first].y) * TEXT_LIST_VELOCITY_PERIOD_MS /
                     static_cast<double>(dt);
    return static_cast<int32_t>(std::lround(v));
}

void text_list::mousePressEvent(QMouseEvent* e) {
    if (!click_.press(*e)) {
        e->ignore();
        return;
    }
    anim_.stop();  // a finger on a gliding list holds it
    dragging_ = false;
    drag_limit_ = 0;
    last_velocity_ = 0;
    press_offset_ = offset_;
    press_y_ = e->position().toPoint().y();
    motion_count_ = 0;
    note_motion(press_y_);
    e->accept();
}

void text_list::mouseMoveEvent(QMouseEvent* e) {
    if (!click_.pressed()) {
        e->ignore();
        return;
    }
    e->accept();
    if (count_ == 0) return;
    const int y = e->position().toPoint().y();
    note_motion(y);
    const int s = y - press_y_;
    if (!dragging_) {
        // Smaller moves still count as a tap, so a slightly unsteady finger can select a row.
        if (std::abs(s) < TEXT_LIST_SCROLL_LIMIT) return;
        dragging_ = true;
        drag_limit_ = s > 0 ? TEXT_LIST_SCROLL_LIMIT : -TEXT_LIST_SCROLL_LIMIT;
    }
    last_velocity_ = velocity();
    // Taking off the threshold makes the list start from its old place instead of jumping when the
    // drag begins.
    set_offset(press_offset_ + s - drag_limit_);
}

void text_list::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const click_tracker::release_result result = click_.release(*e, rect());
    if (result == click_tracker::NOT_PRESSED) {
        e->ignore();
        return;
    }
    e->accept();
    if (dragging_) {
        // The release is a sample too: its time shows how long the finger has rested since its
        // last move.
        note_motion(at.y());
        last_velocity_ = velocity();
        dragging_ = false;
        settle();
        return;
    }
    if (result != click_tracker::CLICKED) return;
    const int index = row_at(at);
    if (index < 0) return;
    select(index);
    // valueChanged has gone out by now; if a slot emptied the list, row(index) is null here.
    if (on_activate_) on_activate_(this, index, row(index));
}

// After a drag: spring back from either end, or glide on with the finger's speed.
void text_list::settle() {
    const auto to = [this](int32_t target, uint32_t ms) {
        // Uses set_offset because scroll_by would clamp the first step and jump straight to the
        // end position.
        anim_.start(offset_, target, ms, anim_path_ease_out, [this](int32_t v) { set_offset(v); });
    };
    const int32_t content_h = row_h_ * count_;
    if (offset_ > 0) {
        to(0, TEXT_LIST_SPRING_MS);
    } else if (content_h < view_h_) {
        to(0, TEXT_LIST_SHORT_SETTLE_MS);
    } else if (offset_ + content_h < view_h_) {
        // Ten rows of 20 in a view of 120, dragged to -95, end at 105 and so spring back to -80.
        to(view_h_ - content_h, TEXT_LIST_SPRING_MS);
    } else if (last_velocity_ != 0) {
        // The glide's distance is the integral of the falling speed, whatever the frame rate.
        const double distance = static_cast<double>(last_velocity_) * TEXT_LIST_GLIDE_MS /
                                (4.0 * TEXT_LIST_VELOCITY_PERIOD_MS);
        // The animation reports the total distance so far, so each step moves by the difference:
        // 10 and then 18 scrolls by 8. scroll_by stops the glide at either end.
        glide_done_ = 0;
        anim_.start(0, static_cast<int32_t>(std::lround(distance)), TEXT_LIST_GLIDE_MS, glide_path,
                    [this](int32_t v) {
                        const int32_t d = v - glide_done_;
                        glide_done_ = v;
                        scroll_by(d);
                    });
    }
}

text_list* text_list_create(QWidget* parent) {
    return new text_list(parent);
}
