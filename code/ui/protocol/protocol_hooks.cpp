/*
 * Keeps one process-wide pointer to the active hook object and supplies default bodies for the
 * hook methods. Callers fetch the object through the getter and call it virtually, so an installed
 * override takes effect on the next fetch. Until something is installed, or after null is passed,
 * calls land in the bodies below, which write one log line and change no state.
 */
#include "protocol/protocol_hooks.h"

#include "core/log.h"
#include "protocol/kv.h"

namespace {
protocol_hooks default_hooks;
// Never null: it starts at the default object and the setter maps null back to it, which is why
// the getter dereferences without a check.
protocol_hooks* installed = &default_hooks;
}  // namespace

// Stores the bare pointer and never deletes it, so the caller must keep the object alive until
// another one, or null, is installed.
void protocol_hooks_set(protocol_hooks* hooks) {
    installed = hooks ? hooks : &default_hooks;
}

protocol_hooks& protocol_hooks_get() {
    return *installed;
}

// The defaults stand in for pages that are not built: they only say what they received.

void protocol_hooks::nav_to(int page, int arg) {
    log_printf("[hook] nav_to %d %d\n", page, arg);
}
void protocol_hooks::layer_next() {
    log_printf("[hook] layer_next\n");
}
void protocol_hooks::page_key(uint16_t key) {
    log_printf("[hook] page_key %u\n", key);
}
void protocol_hooks::page_encoder(int control, int16_t value) {
    log_printf("[hook] page_encoder %d %d\n", control, value);
}
void protocol_hooks::strip_name_changed(int slot, const char* name) {
    log_printf("[hook] strip_name_changed %d '%s'\n", slot, name);
}
void protocol_hooks::mode_name_changed(int mode, const char* name) {
    log_printf("[hook] mode_name_changed %d '%s'\n", mode, name);
}
void protocol_hooks::strip_names_refresh() {
    log_printf("[hook] strip_names_refresh\n");
}
// Returns false because nothing was recalled; the save counterpart below does likewise.
bool protocol_hooks::mode_key_recall(int k) {
    log_printf("[hook] mode_key_recall %d\n", k);
    return false;
}
bool protocol_hooks::mode_key_save(int k) {
    log_printf("[hook] mode_key_save %d\n", k);
    return false;
}
// The bool is promoted to int for %d, so it prints as 0 or 1.
void protocol_hooks::lock_state_changed(bool locked) {
    log_printf("[hook] lock_state_changed %d\n", locked);
}
void protocol_hooks::headphone_refresh() {
    log_printf("[hook] headphone_refresh\n");
}
// Logs the length alone; the frame bytes are never read.
void protocol_hooks::media_frame(const uint8_t*, int len) {
    log_printf("[hook] media_frame %d bytes\n", len);
}
void protocol_hooks::network_apply(const char* key, const char* value) {
    // The key is always printed, but the value becomes *** when kv_is_secret_key matches, keeping
    // it out of the log.
    log_printf("[hook] network_apply %s='%s'\n", key, kv_is_secret_key(key) ? "***" : value);
}
void protocol_hooks::network_saved() {
    log_printf("[hook] network_saved\n");
}
// Only the number of names is logged, 0 for an empty list.
void protocol_hooks::network_wifi_list(std::span<const std::string> names) {
    log_printf("[hook] network_wifi_list %zu\n", names.size());
}
void protocol_hooks::device_name_show(const char* name) {
    log_printf("[hook] device_name_show '%s'\n", name);
}
void protocol_hooks::firmware_show(const char* version) {
    log_printf("[hook] firmware_show '%s'\n", version);
}
void protocol_hooks::password_dialog_close() {
    log_printf("[hook] password_dialog_close\n");
}
void protocol_hooks::factory_reset_done() {
    log_printf("[hook] factory_reset_done\n");
}
void protocol_hooks::copy_wait_clear() {
    log_printf("[hook] copy_wait_clear\n");
}
// The colour is padded to four hex digits, so 31 prints as 0x001F; the two unnamed arguments are
// not logged.
void protocol_hooks::toast(const char* text, uint16_t color, uint32_t duration_ms, int, bool) {
    log_printf("[hook] toast 0x%04X %u '%s'\n", color, duration_ms, text);
}
void protocol_hooks::loading_box_hide() {
    log_printf("[hook] loading_box_hide\n");
}
void protocol_hooks::identity_notice(const char* text) {
    log_printf("[hook] identity_notice '%s'\n", text);
}
