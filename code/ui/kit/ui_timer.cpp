/*
 * Keeps the kit timers in one vector and uses a single one-shot QTimer as the alarm for the
 * earliest one due. The alarm calls ui_timer_handler, which runs the due callbacks and sets the
 * alarm again. Callbacks may create or delete timers, so the handler goes by id and looks each
 * entry up afresh. call_later and ui_deferred are one-shot timers on top of this. There is no
 * lock, so one thread must make all the calls.
 */
#include "kit/ui_timer.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <vector>

#include "core/clock.h"

namespace {

struct timer_entry {
    ui_timer_id id;
    uint32_t period;
    int repeat;
    uint32_t last_run;
    bool paused;
    std::function<void()> fn;
};

struct timer_state {
    std::vector<timer_entry> timers;
    ui_timer_id next_id = 1;
    QTimer* driver = nullptr;  // fires when the next timer is due
    bool running = false;
};

timer_state& timer_st() {
    static timer_state s;
    return s;
}

// The pointer holds only until the vector next grows or shrinks.
timer_entry* timer_find(ui_timer_id id) {
    for (auto& t : timer_st().timers)
        if (t.id == id) return &t;
    return nullptr;
}

void timer_schedule() {
    timer_state& s = timer_st();
    if (!s.driver) {
        s.driver = new QTimer();  // lives for the whole run
        s.driver->setSingleShot(true);
        s.driver->setTimerType(Qt::PreciseTimer);
        QObject::connect(s.driver, &QTimer::timeout, [] { ui_timer_handler(); });
    }
    uint32_t now = tick_ms();
    uint32_t next = UINT32_MAX;
    for (const auto& t : s.timers) {
        if (t.paused) continue;
        // With period 100, last run 1000 and now 1030, the alarm is set for 70 ms; an overdue
        // timer gives 0.
        uint32_t elapsed = now - t.last_run;
        next = std::min(next, elapsed >= t.period ? 0u : t.period - elapsed);
    }
    if (next == UINT32_MAX)
        s.driver->stop();
    else
        s.driver->start(static_cast<int>(std::min<uint32_t>(next, INT32_MAX)));
}

}  // namespace

ui_timer_id ui_timer_create(uint32_t period_ms, int repeat_count, std::function<void()> fn) {
    if (!fn || repeat_count == 0) return 0;
    timer_state& s = timer_st();
    ui_timer_id id = s.next_id++;
    if (s.next_id == 0) s.next_id = 1;
    s.timers.push_back({id, period_ms, repeat_count, tick_ms(), false, std::move(fn)});
    timer_schedule();
    return id;
}

// The alarm is left as it is: at worst the handler wakes, finds nothing due and sets it again.
void ui_timer_delete(ui_timer_id id) {
    auto& v = timer_st().timers;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const timer_entry& t) { return t.id == id; }),
            v.end());
}

void ui_timer_reset(ui_timer_id id) {
    if (timer_entry* t = timer_find(id)) {
        t->last_run = tick_ms();
        timer_schedule();
    }
}

void ui_timer_set_period(ui_timer_id id, uint32_t period_ms) {
    if (timer_entry* t = timer_find(id)) {
        t->period = period_ms;
        timer_schedule();
    }
}

void ui_timer_set_paused(ui_timer_id id, bool paused) {
    if (timer_entry* t = timer_find(id)) {
        // last_run stays, so paused time counts: a timer of 100 ms resumed after 500 ms is due at
        // once.
        t->paused = paused;
        timer_schedule();
    }
}

bool ui_timer_exists(ui_timer_id id) {
    return id && timer_find(id);
}

void ui_timer_handler() {
    timer_state& s = timer_st();
    if (s.running) return;
    s.running = true;
    std::vector<ui_timer_id> ids;
    for (const auto& t : s.timers)
        ids.push_back(t.id);
    for (ui_timer_id id : ids) {
        timer_entry* t = timer_find(id);  // an earlier callback may have deleted it
        if (!t || t->paused) continue;
        uint32_t now = tick_ms();
        if (now - t->last_run < t->period) continue;
        // Counted from now, so missed periods are not made up: a 100 ms timer reached at 350 runs
        // once and is next due at 450.
        t->last_run = now;
        // The callback may delete its own timer or add others, which would destroy or move the
        // stored function while it runs.
        std::function<void()> fn = t->fn;
        if (t->repeat > 0 && --t->repeat == 0) ui_timer_delete(id);
        fn();
    }
    s.running = false;
    timer_schedule();
}

void call_later(std::function<void(void*, QWidget*)> callback, void* user_data, QWidget* object,
                uint32_t delay_ms) {
    if (!callback) return;
    QPointer<QWidget> guard(object);
    // A null guard alone could not tell "no object given" from "object deleted since".
    bool had_object = object != nullptr;
    ui_timer_create(delay_ms, 1, [callback, user_data, guard, had_object] {
        if (had_object && !guard) return;  // never hand out a deleted object
        callback(user_data, guard.data());
    });
}

void ui_timer_delete_all() {
    timer_state& s = timer_st();
    s.timers.clear();
    if (s.driver) s.driver->stop();
}

ui_deferred::ui_deferred(uint32_t delay_ms, std::function<void()> fn)
    : delay_ms_(delay_ms), fn_(std::move(fn)) {}

ui_deferred::~ui_deferred() {
    ui_timer_delete(timer_);
}

void ui_deferred::request() {
    if (ui_timer_exists(timer_)) return;
    timer_ = ui_timer_create(delay_ms_, 1, [this] {
        // Cleared before the call: fn_ may call request() again, and clearing afterwards would
        // lose the new id.
        timer_ = 0;
        fn_();
    });
}

bool ui_deferred::pending() const {
    return ui_timer_exists(timer_);
}
