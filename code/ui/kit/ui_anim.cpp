/*
 * Moves an integer from one value to another over time, passing each step to a callback. start()
 * replaces any running animation, and a timer calls step(), which works from elapsed time, so late
 * frames don't lengthen the run.
 */
#include "kit/ui_anim.h"

#include <cmath>

#include "core/clock.h"

double anim_path_linear(double t) {
    return t;
}

double anim_path_ease_out(double t) {
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

ui_anim::~ui_anim() {
    stop();
}

void ui_anim::start(int32_t from, int32_t to, uint32_t time_ms, anim_path path, exec_fn exec,
                    std::function<void()> ready) {
    stop();
    from_ = from;
    to_ = to;
    time_ms_ = time_ms;
    path_ = path ? path : anim_path_linear;
    exec_ = std::move(exec);
    ready_ = std::move(ready);
    start_ms_ = tick_ms();
    // A zero duration delivers the end value and ready inside start(), and never reaches the
    // division in step().
    if (time_ms_ == 0) {
        step();
        return;
    }
    if (exec_) exec_(from_);
    timer_ = ui_timer_create(ANIM_FRAME_MS, -1, [this] { step(); });
}

void ui_anim::stop() {
    ui_timer_delete(timer_);
    timer_ = 0;
}

bool ui_anim::running() const {
    return ui_timer_exists(timer_);
}

void ui_anim::step() {
    const uint32_t elapsed = tick_ms() - start_ms_;
    if (elapsed >= time_ms_) {
        // Stopping after the callbacks would kill an animation they had just started.
        stop();
        // Copies: the callbacks may start this animation again.
        exec_fn exec = exec_;
        std::function<void()> ready = ready_;
        if (exec) exec(to_);
        if (ready) ready();
        return;
    }
    const double p = path_(static_cast<double>(elapsed) / time_ms_);
    // From 100 to 200 at half time, ease-out gives 0.875, and 87.5 rounds to 88, so v is 188.
    const int32_t v = from_ + static_cast<int32_t>(std::lround(p * (to_ - from_)));
    if (exec_) exec_(v);
}
