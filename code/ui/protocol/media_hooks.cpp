#include "protocol/media_hooks.h"

#include "core/hook_slot.h"
#include "core/log.h"

namespace {
hook_slot<media_hooks> slot;
}  // namespace

void media_hooks_set(media_hooks* hooks) {
    slot.set(hooks);
}

media_hooks& media_hooks_get() {
    return slot.get();
}

// The defaults stand in for the player that is not built: they only say what they received.

void media_hooks::headphone_refresh() {
    log_debug("[hook] headphone_refresh\n");
}
void media_hooks::media_frame(const uint8_t*, int len) {
    log_debug("[hook] media_frame %d bytes\n", len);
}
