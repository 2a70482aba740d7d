/*
 * Hands the engine's events on to the pages and dialogs that show them, keeping no state of its
 * own, and gathers their resets into one call.
 */
#include "system/system_pages.h"

#include "history/snapshot_taker.h"
#include "system/copy_page.h"
#include "system/lock_dialogs.h"
#include "system/network_page.h"
#include "system/sys_page.h"
#include "system/web_pins_dialog.h"

void system_page_hooks::network_apply(const char* key, const char* value) {
    network_page_apply(key, value);
}
void system_page_hooks::network_saved() {
    network_page_saved();
}
void system_page_hooks::network_save_failed(const char* result) {
    network_page_save_failed(result);
}
void system_page_hooks::network_wifi_list(std::span<const std::string> names) {
    network_page_wifi_list(names);
}
// The name goes to the snapshot taker as well as to the label, so it is told of the device even
// while the system page does not exist.
void system_page_hooks::device_name_show(const char* name) {
    sys_page_set_device_name(name);
    snapshot_device_seen(name);
}
void system_page_hooks::firmware_show(const char* version) {
    sys_page_set_firmware(version);
}
void system_page_hooks::password_changed(bool ok) {
    password_change_result(ok);
}
void system_page_hooks::lock_result(bool ok) {
    lock_command_result(ok);
}
void system_page_hooks::factory_reset_done() {
    factory_reset_succeeded();
}
// The leading :: picks the free function; without it the method would call itself without end.
void system_page_hooks::copy_wait_clear() {
    ::copy_wait_clear();
}

void system_pages_reset() {
    lock_dialogs_reset();
    web_pins_dialog_reset();
    sys_pages_reset();
    copy_page_reset();
}
