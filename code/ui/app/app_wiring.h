#pragma once
// Connects the Qt-free core (parameter table, protocol engine, status timer) to the pages,
// dialogs and overlays built on top of it. One place, so every cross-layer call is visible.
#include <QObject>

#include "core/status.h"
#include "protocol/media_hooks.h"
#include "protocol/mode_lock_hooks.h"
#include "protocol/page_hooks.h"
#include "protocol/param_table.h"

class QWidget;

// The table's side effects on the pages and the global bar.
class app_param_hooks final : public param_hooks {
  public:
    void page_param_changed(uint16_t id, uint16_t value, bool from_data_center) override;
    void panel_refresh_soon() override;
    bool unlock_screen_up() override;
    bool mode_recall_pending() override;
};

// What the engine hands to the pages and the kit.
class app_page_hooks final : public page_hooks {
  public:
    bool page_exists() override;
    int current_page_id() override;
    void nav_to(int page, int arg) override;
    void layer_next() override;
    void page_key(uint16_t key) override;
    void page_encoder(int control, int16_t value) override;
    void strip_name_changed(int slot, const char* name) override;
    void mode_name_changed(int mode, const char* name) override;
    void strip_names_refresh() override;
    void loading_box_hide() override;
    void identity_notice(const char* text) override;
};

// The media module's frames and tick go to its state machine; the player page answers the
// panel's media key and shows the headphone volume.
class app_media_hooks final : public media_hooks {
  public:
    int player_source() override;
    void headphone_refresh() override;
    void media_frame(const uint8_t* frame, int len) override;
    void media_tick() override;
};

// The lock screen follows parameter 2291; the panel mode keys go to the mode page.
class app_mode_lock_hooks final : public mode_lock_hooks {
  public:
    void lock_state_changed(bool locked) override;
    bool mode_key_recall(int k) override;
    bool mode_key_save(int k) override;
    bool mode_key_blink_running() override;
};

// The status timer's view of the rest of the system.
class app_status_ops final : public status_ops {
  public:
    void param_request(uint16_t id) override;
    void param_request_span(uint16_t first, uint16_t last) override;
    bool device_list_is_open() override;
    void loading_box_show() override;
    void global_bar_set_link(bool online) override;
    void identity_request() override;
    void call_later(uint32_t ms, std::function<void()> fn) override;
    void full_read() override;
    void transport_close() override;

  private:
    QObject later_;  // context of call_later: pending calls die with this object
};

// Installs the hooks above, the defaults of the engine's other hooks and the navigation
// services; called once while the UI is built.
void app_wiring_install();
