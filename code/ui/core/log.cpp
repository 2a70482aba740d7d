/*
 * Prints to standard output with a flush after each call; one atomic flag, first set from the
 * environment, decides whether log_debug prints.
 */
#include "core/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Read by the reader threads' dumps as well as the user-interface thread.
std::atomic<bool> debug_on{log_debug_from_env()};
}  // namespace

void log_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

void log_line(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void log_debug(const char* fmt, ...) {
    // Tested before any formatting, so a disabled note costs little more than an atomic load.
    if (!debug_on.load(std::memory_order_relaxed)) return;
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

void log_set_debug(bool on) {
    debug_on.store(on, std::memory_order_relaxed);
}

bool log_debug_enabled() {
    return debug_on.load(std::memory_order_relaxed);
}

bool log_debug_from_env() {
    const char* v = std::getenv("QXR90_DEBUG");
    // Exactly "0" means off, so "00" or "no" turns the level on.
    return v && *v && std::strcmp(v, "0") != 0;
}
