/*
 * Passes encoder steps to the one installed route, and drops them while it is empty.
 */
#include "core/encoder.h"

namespace {
std::function<void(int, int)>& route() {
    static std::function<void(int, int)> r;
    return r;
}
}  // namespace

void encoder_step(int source, int step) {
    if (route()) route()(source, step);
}

void encoder_set_route(std::function<void(int, int)> r) { route() = std::move(r); }
