/*
 * Keeps at most one heap text behind an atomic pointer; whoever exchanges the pointer out owns the
 * text and frees it.
 */
#include "scene/pending_import.h"

#include <atomic>

namespace {
std::atomic<std::string*> slot{nullptr};
}  // namespace

void pending_import_publish(std::string text) {
    auto* fresh = new std::string(std::move(text));
    // The release half makes the finished text visible to the taker; deleting a null old pointer
    // does nothing.
    delete slot.exchange(fresh, std::memory_order_acq_rel);
}

std::unique_ptr<std::string> pending_import_take() {
    return std::unique_ptr<std::string>(slot.exchange(nullptr, std::memory_order_acq_rel));
}

void pending_import_clear() {
    delete slot.exchange(nullptr, std::memory_order_acq_rel);
}
