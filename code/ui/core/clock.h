#pragma once
#include <cstdint>
#include <functional>

// Milliseconds of a wrapping 32-bit tick counter; differences are taken as uint32_t.
uint32_t tick_ms();

// Replaces the tick source (tests drive time by hand); an empty function restores the
// monotonic clock.
void tick_set_source(std::function<uint32_t()> source);

// A hand-driven clock for tests: installs itself on construction, restores on destruction.
class manual_clock {
public:
    explicit manual_clock(uint32_t start = 1000);
    ~manual_clock();
    manual_clock(const manual_clock&) = delete;
    manual_clock& operator=(const manual_clock&) = delete;
    uint32_t now() const { return now_; }
    void set(uint32_t ms) { now_ = ms; }
    void advance(uint32_t ms) { now_ += ms; }

private:
    uint32_t now_;
};
