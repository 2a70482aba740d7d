#pragma once
// Tick-driven animations of the user-interface thread: a value moved from `from` to `to` over a
// time along a path, sampled by a kit timer (ui_timer.h), so that tests drive them with a
// manual_clock and ui_timer_handler(). The value at a sample depends only on the time elapsed,
// never on how often the timer ran.
#include <cstdint>
#include <functional>

#include "kit/ui_timer.h"

// Progress 0..1 of time 0..1.
using anim_path = double (*)(double t);
double anim_path_linear(double t);
double anim_path_ease_out(double t);  // cubic: fast start, gentle stop

// Sampling period of a running animation (about one frame of a 60 Hz display).
inline constexpr uint32_t ANIM_FRAME_MS = 16;

class ui_anim {
  public:
    using exec_fn = std::function<void(int32_t value)>;

    ui_anim() = default;
    ~ui_anim();
    ui_anim(const ui_anim&) = delete;
    ui_anim& operator=(const ui_anim&) = delete;

    // Replaces any running animation; applies `from` at once. `ready` runs after `to` has been
    // applied. A time of 0 applies `to` at once.
    void start(int32_t from, int32_t to, uint32_t time_ms, anim_path path, exec_fn exec,
               std::function<void()> ready = {});
    // Ends the animation where it is; `ready` is not called.
    void stop();
    bool running() const;

  private:
    void step();

    ui_timer_id timer_ = 0;
    uint32_t start_ms_ = 0;
    uint32_t time_ms_ = 0;
    int32_t from_ = 0;
    int32_t to_ = 0;
    anim_path path_ = anim_path_linear;
    exec_fn exec_;
    std::function<void()> ready_;
};
