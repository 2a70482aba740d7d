/*
 * Carries calls from the engine, the parameter table, the media module and the status timer to
 * free functions of the pages, kit, OSC server and transport. The hook classes keep no data of
 * their own, apart from the object that holds delayed calls, so state stays in the modules they
 * call. app_wiring_install creates the hook objects as statics and hands out their addresses;
 * control then flows through the virtual methods at run time. The status timer's object is not
 * installed there: app_runtime holds it.
 */
#include "app/app_wiring.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "core/assets.h"
#include "core/lang.h"
#include "history/undo.h"
#include "history/snapshot_taker.h"
#include "kit/ui_kit.h"
#include "link/transport.h"
#include "media/headphone_popup.h"
#include "media/media_scanner.h"
#include "media/player_page.h"
#include "osc/osc_server.h"
#include "pages/device_list_overlay.h"
#include "pages/global_bar.h"
#include "pages/home_page.h"
#include "pages/layer_page.h"
#include "pages/mode_keys.h"
#include "pages/page_framework.h"
#include "pages/scene_transfer.h"
#include "protocol/media_hooks.h"
#include "protocol/mode_lock_hooks.h"
#include "protocol/outbound.h"
#include "protocol/system_hooks.h"
#include "system/history_page.h"
#include "system/lock_dialogs.h"
#include "system/system_pages.h"
#include "system/web_pins_dialog.h"
#include "widgets/text_entry.h"
#include "web/web_access.h"
#include "web/web_server.h"

// ---- Parameter table ----

void app_param_hooks::page_param_changed(uint16_t id, uint16_t value, bool from_data_center) {
    ::page_param_changed(id, value, from_data_center);
}

// The leading :: picks the free function. Without it the name would find this method first, and
// the call would recurse without end; the same holds for the other forwards that share a name.
void app_param_hooks::panel_refresh_soon() {
    ::panel_refresh_soon();
}

bool app_param_hooks::unlock_screen_up() {
    return ::unlock_screen_up();
}

bool app_param_hooks::mode_recall_pending() {
    return ::mode_recall_pending() != 0;
}

// ---- Protocol engine: pages and kit ----

bool app_page_hooks::page_exists() {
    return ::current_page_id() != PAGE_NONE;
}

// Turns PAGE_NONE into -1, so the engine can test for "no page" without knowing the page
// constants.
int app_page_hooks::current_page_id() {
    int id = ::current_page_id();
    return id == PAGE_NONE ? -1 : id;
}

void app_page_hooks::nav_to(int page, int arg) {
    ::nav_to(page, arg);
}

void app_page_hooks::layer_next() {
    page_next_layer();
}

void app_page_hooks::page_key(uint16_t key) {
    ::page_key(key);
}

void app_page_hooks::page_encoder(int control, int16_t value) {
    ::page_encoder(control, value);
}

// The page gets the new text, while the OSC server is told only which slot changed.
void app_page_hooks::strip_name_changed(int slot, const char* name) {
    page_name_changed(slot, name);
    osc_server_strip_name_changed(slot);
}

// Names no slot, so both pages that list strips refresh their names; unlike strip_name_changed, it
// sends nothing to the OSC server.
void app_page_hooks::strip_names_refresh() {
    home_page_refresh_names();
    layer_page_refresh_names();
}

void app_page_hooks::mode_name_changed(int mode, const char* name) {
    page_mode_name_changed(mode, name);
    osc_server_mode_name_changed(mode);
}

// This does more than hide a box: each call through the hook also tells the snapshot taker that a
// full read is done.
void app_page_hooks::loading_box_hide() {
    ::loading_box_hide();
    // The engine hides the loading box when a full read has finished: keep what it read.
    snapshot_full_read_done();
}

void app_page_hooks::identity_notice(const char* text) {
    // Without an overlay the notice is dropped, not kept for later.
    if (!notice_overlay()) return;
    notice_label()->setText(QString::fromUtf8(tr(text)));
    notice_overlay()->show();
    // Raised after showing, so that sibling widgets do not cover it.
    notice_overlay()->raise();
}

// ---- Media module and player page ----

int app_media_hooks::player_source() {
    return media_play_device();
}

void app_media_hooks::headphone_refresh() {
    headphone_popup_show();
}

void app_media_hooks::media_frame(const uint8_t* frame, int len) {
    media_on_frame(frame, len);
}

void app_media_hooks::media_tick() {
    ::media_tick();
}

// ---- Lock ----

void app_mode_lock_hooks::lock_state_changed(bool locked) {
    ::lock_state_changed(locked);
}

// ---- Mode keys ----

bool app_mode_lock_hooks::mode_key_recall(int k) {
    return ::mode_key_recall(k);
}

bool app_mode_lock_hooks::mode_key_save(int k) {
    return ::mode_key_save(k);
}

bool app_mode_lock_hooks::mode_key_blink_running() {
    return ::mode_key_blink_running();
}

// ---- Status timer ----

void app_status_ops::param_request(uint16_t id) {
    ::param_request(id);
}

void app_status_ops::param_request_span(uint16_t first, uint16_t last) {
    ::param_request_span(first, last);
}

bool app_status_ops::device_list_is_open() {
    return ::device_list_is_open();
}

void app_status_ops::loading_box_show() {
    ::loading_box_show();
}

void app_status_ops::global_bar_set_link(bool online) {
    ::global_bar_set_link(online);
}

void app_status_ops::identity_request() {
    ::identity_request();
}

// fn runs once from the event loop, after this method has returned, even when ms is 0.
void app_status_ops::call_later(uint32_t ms, std::function<void()> fn) {
    QTimer::singleShot(static_cast<int>(ms), &later_, std::move(fn));
}

void app_status_ops::full_read() {
    ::full_read();
}

void app_status_ops::transport_close() {
    ::transport_close();
}

// ---- Installation ----

namespace {
// An undone import goes back through the mode page's scene transfer.
struct app_undo_mode_ops final : undo_mode_ops {
    bool mode_replace(int mode, std::shared_ptr<const scene_content> expected,
                      std::shared_ptr<const scene_content> content, bool redo) override {
        return scene_mode_replace(mode, std::move(expected), std::move(content), redo);
    }
};
}  // namespace

// The setters receive plain addresses, so the hook objects are static and outlive this function.
// core_state_reset sets several of these hooks back to null, and they stay unset until this runs
// again.
void app_wiring_install() {
    static app_param_hooks table_hooks;
    static app_page_hooks screen_hooks;
    static app_media_hooks media;
    param_hooks_set(&table_hooks);
    undo_install();
    static app_undo_mode_ops undo_modes;
    undo_mode_ops_set(&undo_modes);
    page_hooks_set(&screen_hooks);
    static app_mode_lock_hooks lock_hooks;
    static system_page_hooks system_pages;
    mode_lock_hooks_set(&lock_hooks);
    system_hooks_set(&system_pages);
    media_init();
    player_page_register();
    media_hooks_set(&media);
    page_services services;
    // The edit box and its icon live on the top layer, not on the page, so changing pages would
    // leave them behind; they are ended before the navigation.
    services.before_navigation = [] {
        text_entry_cancel();
        text_entry_hide_icon();
    };
    page_services_set(services);
    snapshot_result_set(history_write_notice);
    // The PIN dialog of the system page stores through the web remote.
    web_pin_ops pins;
    pins.set = [](int row, std::string_view pin) { return web_pin_set(row, pin); };
    pins.is_set = [](int row) { return web_pin_is_set(row); };
    // The settings are read at each call, so the dialog gets the address for the current values,
    // not for those at installation.
    pins.address = [] { return web_address(web_settings_get()); };
    web_pin_ops_set(std::move(pins));
}
