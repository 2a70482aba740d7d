/*
 * Holds the implementation that receives the engine's news for the system pages, and the default
 * bodies that log each call. The engine asks system_hooks_get() for the receiver and calls a
 * method on it; a derived object overrides the calls it wants and inherits the logging for the
 * rest.
 */
#include "protocol/system_hooks.h"

#include "core/hook_slot.h"
#include "core/log.h"
#include "protocol/kv.h"

namespace {
hook_slot<system_hooks> slot;
}  // namespace

// The object must outlive its time in the slot; install null before destroying it.
void system_hooks_set(system_hooks* hooks) {
    slot.set(hooks);
}

system_hooks& system_hooks_get() {
    return slot.get();
}

// The defaults stand in for screens that are not built: they only say what they received.
// A log must never show a password.

void system_hooks::network_apply(const char* key, const char* value) {
    // The key decides the masking, so the value is replaced before it reaches the log.
    log_debug("[hook] network_apply %s='%s'\n", key, kv_is_secret_key(key) ? "***" : value);
}
void system_hooks::network_saved() {
    log_debug("[hook] network_saved\n");
}
void system_hooks::network_save_failed(const char* result) {
    log_debug("[hook] network_save_failed '%s'\n", result);
}
void system_hooks::network_wifi_list(std::span<const std::string> names) {
    log_debug("[hook] network_wifi_list %zu\n", names.size());
}
void system_hooks::device_name_show(const char* name) {
    log_debug("[hook] device_name_show '%s'\n", name);
}
void system_hooks::firmware_show(const char* version) {
    log_debug("[hook] firmware_show '%s'\n", version);
}
void system_hooks::password_changed(bool ok) {
    log_debug("[hook] password_changed %d\n", ok);
}
void system_hooks::lock_result(bool ok) {
    log_debug("[hook] lock_result %d\n", ok);
}
void system_hooks::factory_reset_done() {
    log_debug("[hook] factory_reset_done\n");
}
void system_hooks::copy_wait_clear() {
    log_debug("[hook] copy_wait_clear\n");
}
