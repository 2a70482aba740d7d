#pragma once
// Tick-driven timers of the user-interface thread (see core/clock.h).
//
// Timers run on the UI thread from ui_timer_handler(), which an internal Qt timer calls when
// the next one is due; tests advance a manual_clock and call ui_timer_handler() themselves.
// A timer runs when (tick - last run) >= period; repeat_count -1 repeats forever, n > 0 runs n
// times and then deletes the timer.
#include <cstdint>
#include <functional>

class QWidget;

using ui_timer_id = uint32_t;  // 0 is "no timer"
ui_timer_id ui_timer_create(uint32_t period_ms, int repeat_count, std::function<void()> fn);
void ui_timer_delete(ui_timer_id id);
void ui_timer_reset(ui_timer_id id);  // restart the period from now
void ui_timer_set_period(ui_timer_id id, uint32_t period_ms);
void ui_timer_set_paused(ui_timer_id id, bool paused);
bool ui_timer_exists(ui_timer_id id);
void ui_timer_handler();
// Drops every timer (ui_kit_reset: tests start fresh).
void ui_timer_delete_all();

// After delay_ms calls callback(user_data, object) once. When `object` is given and is deleted
// before then, the call is dropped.
void call_later(std::function<void(void* user_data, QWidget* object)> callback, void* user_data,
                QWidget* object, uint32_t delay_ms);

// One call of fn, delay_ms after the first of any number of requests: work that a burst of
// changes needs only once (a layout after several link changes). Deleting it drops the call.
class ui_deferred {
  public:
    ui_deferred(uint32_t delay_ms, std::function<void()> fn);
    ~ui_deferred();
    ui_deferred(const ui_deferred&) = delete;
    ui_deferred& operator=(const ui_deferred&) = delete;

    void request();
    bool pending() const;

  private:
    uint32_t delay_ms_;
    std::function<void()> fn_;
    ui_timer_id timer_ = 0;
};
