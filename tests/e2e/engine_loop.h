#pragma once
// The protocol side of the main loop without Qt: wait for a wake-up or one tick period, then
// one pump pass, until a condition holds or the time limit passes.
#include <poll.h>

#include <chrono>
#include <functional>

#include "platform/wake.h"
#include "protocol/engine.h"

inline bool pump_until(const std::function<bool()>& done, int limit_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (int pass = 0; pass < 100000 && std::chrono::steady_clock::now() < deadline; ++pass) {
        pollfd p{wake_init(), POLLIN, 0};
        poll(&p, 1, static_cast<int>(TICK_PERIOD_MS));
        wake_drain();
        protocol_pump();
        if (done()) return true;
    }
    return false;
}
