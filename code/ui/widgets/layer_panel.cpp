/*
 * Scrolls a wide content row inside a narrower panel by placing the row at minus scroll_x_. Drags
 * arrive through the panel's own mouse handlers or, for filtered children, through item_event, and
 * both use the same press state. Drags, jumps and animation steps all end in place_content(),
 * which clamps the offset and places the row and the bar. scroll_ended follows a finished
 * animation, a jump or a released drag.
 */
#include "widgets/layer_panel.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cstdlib>

#include "kit/kit_style.h"
#include "kit/theme.h"
#include "widgets/channel_strip.h"

namespace {

constexpr int PANEL_GAP = 1;
constexpr int SCROLLBAR_WIDTH = 5;
constexpr int SCROLLBAR_MARGIN = 7;
constexpr int SCROLLBAR_OPA = 102;
constexpr int SCROLL_ANIM_MIN_MS = 200;
constexpr int SCROLL_ANIM_MAX_MS = 400;

}  // namespace

layer_panel::layer_panel(QWidget* parent) : QWidget(parent), gap_(PANEL_GAP) {
    content_ = new QWidget(this);
    flex_setup(content_, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    // The row's layout requests reach eventFilter this way, which resizes the row when the width
    // it needs has changed.
    content_->installEventFilter(this);
    scrollbar_ = new QWidget(this);
    box_style(scrollbar_, 0, SCROLLBAR_WIDTH, 0, SCROLLBAR_OPA, 0, SCROLLBAR_WIDTH / 2, 0);
    obj_set_bg(scrollbar_, rgb888(PALETTE_GREY_MAIN), SCROLLBAR_OPA);
    scrollbar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    anim_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scroll_x_ = v.toInt();
        place_content();
    });
    connect(&anim_, &QVariantAnimation::finished, this, [this] { emit scroll_ended(); });
}

// Wide enough for every strip at its minimum width, and never narrower than the panel; the
// strips grow to share the row.
int layer_panel::content_width() const {
    int needed = 0, n = 0;
    for (QObject* o : content_->children()) {
        auto* w = item_width_ > 0 ? qobject_cast<QWidget*>(o) : qobject_cast<channel_strip*>(o);
        // isHidden() is false for a strip that merely waits for its parent to be shown, so the
        // width is right before the panel first appears.
        if (!w || w->isHidden()) continue;
        needed += item_width_ > 0 ? item_width_ : LAYER_STRIP_MIN_WIDTH;
        ++n;
    }
    // Four strips at the default gap need 4 * 140 + 3 * 1 = 563 px.
    if (n > 1) needed += (n - 1) * gap_;
    return std::max(width(), needed);
}

int layer_panel::scroll_right() const {
    return content_width() - width() - scroll_x_;
}

void layer_panel::place_content() {
    const int cw = content_width();
    // Clamping here lets callers pass any offset: a drag past an end stops there, and a row that
    // has shrunk pulls the offset back.
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(0, cw - width()));
    content_->setGeometry(-scroll_x_, 0, cw, height());
    if (cw > width() && width() > 0 && scrollbar_shown_) {
        const int track = width() - 2 * SCROLLBAR_MARGIN;
        // The bar is to its track as the panel is to the row, but at least 20 px long. With a
        // panel of 400 and a row of 800, the track is 386 and the bar 193; offset 200 then puts it
        // at 7 + 193 * 200 / 400 = 103.
        const int len = std::max(SCROLLBAR_WIDTH * 4, track * width() / cw);
        const int x = SCROLLBAR_MARGIN + (track - len) * scroll_x_ / std::max(1, cw - width());
        scrollbar_->setGeometry(x, height() - SCROLLBAR_MARGIN - SCROLLBAR_WIDTH, len,
                                SCROLLBAR_WIDTH);
        scrollbar_->show();
        scrollbar_->raise();
    } else {
        scrollbar_->hide();
    }
}

void layer_panel::set_items(int min_width, int gap, bool scrollbar) {
    item_width_ = min_width;
    gap_ = gap;
    scrollbar_shown_ = scrollbar;
    flex_setup(content_, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, gap);
    place_content();
}

void layer_panel::scroll_to(int x, bool animate) {
    x = std::clamp(x, 0, std::max(0, content_width() - width()));
    // Stopping early does not emit finished, so a replaced animation sends no scroll_ended of its
    // own.
    anim_.stop();
    if (!animate || x == scroll_x_) {
        scroll_x_ = x;
        place_content();
        emit scroll_ended();
        return;
    }
    const int distance = std::abs(x - scroll_x_);
    // One millisecond per pixel within the limits: 50 px take 200 ms, 300 px take 300 ms and 900
    // px take 400 ms.
    anim_.setDuration(std::clamp(distance, SCROLL_ANIM_MIN_MS, SCROLL_ANIM_MAX_MS));
    anim_.setStartValue(scroll_x_);
    anim_.setEndValue(x);
    anim_.start();
}

void layer_panel::scroll_to_view(QWidget* child, bool animate) {
    // Only a direct child has its geometry in the row's coordinates, which are the ones scroll_x_
    // counts in.
    if (!child || child->parentWidget() != content_) return;
    const QRect r = child->geometry();
    // The offset moves just far enough, and not at all for a child already in view. In a 400 px
    // panel at offset 0, a child covering 420 to 559 gives 560 - 400 = 160.
    int x = scroll_x_;
    if (r.left() < x)
        x = r.left();
    else if (r.right() + 1 > x + width())
        x = r.right() + 1 - width();
    scroll_to(x, animate);
}

void layer_panel::resizeEvent(QResizeEvent*) {
    // The row is at least as wide as the panel, so a resize can change both its width and the
    // largest offset. It is placed before size_changed, so listeners read current values.
    place_content();
    emit size_changed();
}

void layer_panel::drag_over_items() {
    // Qt keeps a single registration per filter object, so calling this again after adding
    // children does not deliver events twice.
    for (QObject* o : content_->children())
        if (o->isWidgetType()) o->installEventFilter(this);
}

bool layer_panel::item_event(QWidget* item, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            anim_.stop();
            pressed_ = true;
            dragging_ = false;
            // Measured in the panel's coordinates because the item moves along with the scroll; in
            // its own, the drag would be thrown off by the movement it causes.
            press_x_ = item->mapTo(this, e->position().toPoint()).x();
            press_scroll_ = scroll_x_;
            return false;
        }
        case QEvent::MouseMove: {
            if (!pressed_) return false;
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int dx = item->mapTo(this, at).x() - press_x_;
            if (!dragging_ && std::abs(dx) > LAYER_SCROLL_THRESHOLD) {
                dragging_ = true;
                // The release will be swallowed below, so the button has to be lifted here or it
                // would stay down.
                if (auto* b = qobject_cast<QAbstractButton*>(item)) b->setDown(false);
            }
            if (!dragging_) return false;
            // Counted from the press, not from the last move, so errors don't add up: pressed at
            // offset 100 and dragged 30 px left, the row goes to 130.
            scroll_x_ = press_scroll_ - dx;
            place_content();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!pressed_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            pressed_ = false;
            if (!dragging_) return false;
            dragging_ = false;
            emit scroll_ended();
            return true;  // a scroll, not a tap
        }
        default:
            return false;
    }
}

bool layer_panel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != content_ && watched->parent() == content_)
        return item_event(static_cast<QWidget*>(watched), event);
    // A strip added, shown or hidden changes the width the row needs.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        const int cw = content_width();
        if (cw != content_->width()) place_content();
    }
    return false;
}

// Drags that reach the panel (presses beside the strips' controls) scroll it once they have
// moved a few pixels.
void layer_panel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    anim_.stop();
    pressed_ = true;
    dragging_ = false;
    press_x_ = static_cast<int>(e->position().x());
    press_scroll_ = scroll_x_;
}

void layer_panel::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) {
        e->ignore();
        return;
    }
    const int dx = static_cast<int>(e->position().x()) - press_x_;
    // The eleventh pixel starts the scroll, and the row then catches up with the whole distance.
    if (!dragging_ && std::abs(dx) > LAYER_SCROLL_THRESHOLD) dragging_ = true;
    if (!dragging_) return;
    scroll_x_ = press_scroll_ - dx;
    place_content();
}

void layer_panel::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressed_ = false;
    if (dragging_) emit scroll_ended();
    dragging_ = false;
}
