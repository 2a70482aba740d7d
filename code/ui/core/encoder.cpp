/*
 * Forwards each step to one installed route and publishes its fine flag only during that call,
 * putting the previous value back for nested steps.
 */
#include "core/encoder.h"

namespace {
std::function<void(int, int)>& route() {
    static std::function<void(int, int)> r;
    return r;
}
bool fine_now = false;
}  // namespace

void encoder_step(int source, int step, bool fine) {
    if (!route()) return;
    const bool outer = fine_now;
    fine_now = fine;
    route()(source, step);
    fine_now = outer;
}

bool encoder_fine() {
    return fine_now;
}

void encoder_set_route(std::function<void(int, int)> r) { route() = std::move(r); }
