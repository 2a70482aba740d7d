/*
 * Turns left-button events on a widget into clicks: a press arms the tracker, and a release inside
 * the area counts as a click. click_filter feeds the tracker from the widget's events, runs the
 * callbacks and swallows the events it handles.
 */
#include "kit/click_tracker.h"

#include <QMouseEvent>
#include <QWidget>

bool click_tracker::press(const QMouseEvent& e) {
    if (e.button() != Qt::LeftButton) return false;
    pressed_ = true;
    return true;
}

// Once the pointer is found outside, the press is over: moving back in does not revive it, and the
// release that follows gives NOT_PRESSED.
bool click_tracker::leave(const QMouseEvent& e, const QRect& area) {
    if (!pressed_ || area.contains(e.position().toPoint())) return false;
    pressed_ = false;
    return true;
}

click_tracker::release_result click_tracker::release(const QMouseEvent& e, const QRect& area) {
    if (!pressed_ || e.button() != Qt::LeftButton) return NOT_PRESSED;
    pressed_ = false;
    return area.contains(e.position().toPoint()) ? CLICKED : PRESS_ENDED;
}

click_filter::click_filter(QWidget* widget, std::function<void()> on_click,
                           std::function<void()> on_press)
    : QObject(widget),
      widget_(widget),
      on_click_(std::move(on_click)),
      on_press_(std::move(on_press)) {
    widget->installEventFilter(this);
}

bool click_filter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:  // the second tap of a quick pair is a press too
            // enabled_ is checked only here, so a press already under way still completes after
            // disabling.
            if (!enabled_ || !tracker_.press(*static_cast<QMouseEvent*>(event))) return false;
            if (on_press_) on_press_();
            return true;
        case QEvent::MouseButtonRelease: {
            const auto result =
                tracker_.release(*static_cast<QMouseEvent*>(event), widget_->rect());
            if (result == click_tracker::NOT_PRESSED) return false;
            // Runs for a release outside the widget too, so on_press_ hears both ends of a press.
            if (on_press_) on_press_();
            if (result == click_tracker::CLICKED && on_click_) on_click_();
            return true;
        }
        default:
            return false;
    }
}
