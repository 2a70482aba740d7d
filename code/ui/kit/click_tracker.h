#pragma once
// Click detection shared by every widget that takes taps: a press and a release of the left
// button, both on the widget, make one click. A press with another button starts nothing, and
// another button's release leaves a press as it is; a release beside the widget ends the press
// without a click.
#include <QObject>
#include <functional>

class QMouseEvent;
class QRect;
class QWidget;

class click_tracker {
  public:
    enum release_result {
        NOT_PRESSED,  // no press of ours: the event belongs to someone else
        PRESS_ENDED,  // the press ended beside the widget
        CLICKED,
    };

    // True when the event starts a press (left button).
    bool press(const QMouseEvent& e);
    // Ends the press once the finger has left `area` (the click is lost); true when it ended.
    bool leave(const QMouseEvent& e, const QRect& area);
    release_result release(const QMouseEvent& e, const QRect& area);
    bool pressed() const { return pressed_; }

  private:
    bool pressed_ = false;
};

// A click_tracker on a widget's own presses and releases: takes those of a click, calls
// `on_click` on a click and `on_press` whenever the pressed state changes; every other event
// goes on to the widget and, ignored there, to its parents. A filter switched off starts no
// press.
class click_filter final : public QObject {
  public:
    click_filter(QWidget* widget, std::function<void()> on_click,
                 std::function<void()> on_press = {});

    void set_enabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    bool pressed() const { return tracker_.pressed(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget_;
    std::function<void()> on_click_;
    std::function<void()> on_press_;
    click_tracker tracker_;
    bool enabled_ = true;
};
