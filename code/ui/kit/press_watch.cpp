/*
 * Turns a widget's left-button events into short clicks, long presses and repeats. A press starts
 * the long timer, whose expiry calls on_long and starts the repeat timer; release, sliding off,
 * hiding or another press goes through stop(), which ends both timers.
 */
#include "kit/press_watch.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

press_watch::press_watch(QWidget* widget, handlers h)
    : QObject(widget), widget_(widget), h_(std::move(h)) {
    widget->installEventFilter(this);
}

press_watch::~press_watch() {
    stop();
}

void press_watch::stop() {
    ui_timer_delete(long_timer_);
    ui_timer_delete(repeat_timer_);
    long_timer_ = repeat_timer_ = 0;
    held_ = false;
}

void press_watch::on_long() {
    long_timer_ = 0;
    if (!held_) return;
    // Marks the press as used up, so the release gives no short click. The repeat timer exists
    // before long_press runs, so a handler that hides the widget also ends the repeats through the
    // Hide event.
    long_sent_ = true;
    if (h_.repeat)
        repeat_timer_ = ui_timer_create(LONG_PRESS_REPEAT_MS, -1, [this] {
            if (held_ && h_.repeat) h_.repeat();
        });
    // Last: the handler may hide or move the widget.
    if (h_.long_press) h_.long_press();
}

bool press_watch::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) break;
            stop();
            held_ = true;
            long_sent_ = false;
            long_timer_ = ui_timer_create(LONG_PRESS_MS, 1, [this] { on_long(); });
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Sliding off the widget ends the press: no click, no more repeats.
            if (held_ && !widget_->rect().contains(e->position().toPoint())) stop();
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton || !held_) break;
            const bool on_widget = widget_->rect().contains(e->position().toPoint());
            const bool was_long = long_sent_;
            // Timers and held_ are reset before the handler runs, so it meets an idle watch.
            stop();
            if (on_widget && !was_long && h_.short_click) h_.short_click();
            break;
        }
        case QEvent::Hide:
            stop();
            break;
        default:
            break;
    }
    // False lets the event travel on to the widget.
    return false;
}
