#include "protocol/mode_lock_hooks.h"

#include "core/hook_slot.h"
#include "core/log.h"

namespace {
hook_slot<mode_lock_hooks> slot;
}  // namespace

void mode_lock_hooks_set(mode_lock_hooks* hooks) {
    slot.set(hooks);
}

mode_lock_hooks& mode_lock_hooks_get() {
    return slot.get();
}

// The defaults stand in for screens that are not built: they only say what they received.

bool mode_lock_hooks::mode_key_recall(int k) {
    log_debug("[hook] mode_key_recall %d\n", k);
    return false;
}
bool mode_lock_hooks::mode_key_save(int k) {
    log_debug("[hook] mode_key_save %d\n", k);
    return false;
}
void mode_lock_hooks::lock_state_changed(bool locked) {
    log_debug("[hook] lock_state_changed %d\n", locked);
}
