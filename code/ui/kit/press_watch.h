#pragma once
// Short clicks, long presses and the repeats of a held press on any widget: a press held
// LONG_PRESS_MS on the widget is a long press, and every LONG_PRESS_REPEAT_MS after that one
// repeat follows until the release. A press released on the widget before the long press is a
// short click. The watch only listens: the widget still gets every event (a button still
// emits clicked() after a long press).
#include <QObject>
#include <cstdint>
#include <functional>

#include "kit/ui_timer.h"

class QWidget;

inline constexpr uint32_t LONG_PRESS_MS = 400;
inline constexpr uint32_t LONG_PRESS_REPEAT_MS = 100;

class press_watch final : public QObject {
  public:
    struct handlers {
        std::function<void()> short_click;
        std::function<void()> long_press;
        std::function<void()> repeat;
    };

    // Lives as long as the widget (it is the widget's child).
    press_watch(QWidget* widget, handlers h);
    ~press_watch() override;

    bool held() const { return held_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void stop();
    void on_long();

    QWidget* widget_;
    handlers h_;
    bool held_ = false;
    bool long_sent_ = false;
    ui_timer_id long_timer_ = 0;
    ui_timer_id repeat_timer_ = 0;
};

// Names used by the pages.
inline press_watch* press_watch_add(QWidget* widget, press_watch::handlers h) {
    return new press_watch(widget, std::move(h));
}
