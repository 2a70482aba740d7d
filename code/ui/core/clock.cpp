/*
 * Holds one process-wide tick source that tick_ms prefers over the steady clock, whose
 * milliseconds are cut to 32 bits and so wrap.
 */
#include "core/clock.h"

#include <chrono>

namespace {
std::function<uint32_t()>& source() {
    static std::function<uint32_t()> s;
    return s;
}
}  // namespace

uint32_t tick_ms() {
    if (source()) return source()();
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void tick_set_source(std::function<uint32_t()> s) { source() = std::move(s); }

manual_clock::manual_clock(uint32_t start) : now_(start) {
    tick_set_source([this] { return now_; });
}

// Restores the monotonic clock, not whatever source was installed before.
manual_clock::~manual_clock() { tick_set_source({}); }
