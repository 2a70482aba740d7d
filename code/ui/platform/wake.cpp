/*
 * Counts wake-ups in one non-blocking eventfd: wake_init creates it, wake_ui adds one to its
 * counter, and wake_drain reads the total, which sets it back to zero.
 */
#include "platform/wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {
std::atomic<int> wake_fd{-1};
std::once_flag wake_once;
}  // namespace

int wake_init() {
    std::call_once(wake_once, [] {
        wake_fd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), std::memory_order_release);
    });
    return wake_fd.load(std::memory_order_acquire);
}

void wake_ui() {
    int fd = wake_fd.load(std::memory_order_acquire);
    if (fd < 0) return;
    uint64_t one = 1;
    // A full counter only means the UI thread is already due to wake.
    [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

unsigned wake_drain() {
    int fd = wake_fd.load(std::memory_order_acquire);
    if (fd < 0) return 0;
    uint64_t count = 0;
    // With nothing pending the non-blocking read fails at once, which counts as 0.
    if (read(fd, &count, sizeof count) != sizeof count) return 0;
    return static_cast<unsigned>(count);
}
