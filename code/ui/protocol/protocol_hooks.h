#pragma once
// What the protocol engine hands to the pages, dialogs, overlays and the media scanner that
// are built on top of it. The engine never reaches those directly: the program installs one
// implementation at start, tests a recording fake. Parameter-changed announcements and the
// global bar's faders go through param_hooks (protocol/param_table.h), which the table shares.
//
// Texts are the system's source texts (Chinese where the user reads them); the implementation
// translates them with tr() before showing them.
#include <cstdint>
#include <span>
#include <string>

struct protocol_hooks {
    virtual ~protocol_hooks() = default;

    // ---- Page framework ----
    // Values are announced only while a current page exists.
    virtual bool page_exists() { return true; }
    // Number of the current page (0 home, 6 player, 7 settings, ...), -1 for none.
    virtual int current_page_id() { return -1; }
    virtual void nav_to(int page, int arg);
    // Front-panel key 7: the next fader layer.
    virtual void layer_next();
    // Panel keys above 7: the layer page's key handler, then the current page's.
    virtual void page_key(uint16_t key);
    // Panel controls: the layer page's encoder handler, then the current page's.
    virtual void page_encoder(int control, int16_t value);
    virtual void strip_name_changed(int slot, const char* name);
    virtual void mode_name_changed(int mode, const char* name);
    // Strip-name reads have all been answered: home and layer pages relabel their strips.
    virtual void strip_names_refresh();

    // ---- Modes ----
    // Panel mode keys k = 0..3 (mode k + 1); true when the recall or save started.
    virtual bool mode_key_recall(int k);
    virtual bool mode_key_save(int k);
    // While a mode key's lamp blinks, panel keys are ignored.
    virtual bool mode_key_blink_running() { return false; }

    // ---- Lock, player, media ----
    // Parameter 2291 changed its truth.
    virtual void lock_state_changed(bool locked);
    // Current source of the player page (5 selects the player's argument 5).
    virtual int player_source() { return 0; }
    // The data center changed the headphone volume after the full read.
    virtual void headphone_refresh();
    // Every type-113 frame, whole.
    virtual void media_frame(const uint8_t* frame, int len);
    // End of every pump pass.
    virtual void media_tick() {}

    // ---- System pages ----
    // A key of a query reply other than DEVNAME, FW_VER and FW_BUILD.
    virtual void network_apply(const char* key, const char* value);
    // A command reply without CMD (network settings stored by the data center).
    virtual void network_saved();
    virtual void network_wifi_list(std::span<const std::string> names);
    virtual void device_name_show(const char* name);
    virtual void firmware_show(const char* version);
    virtual void password_dialog_close();
    // The data center reported a successful factory reset.
    virtual void factory_reset_done();
    // Every write has been acknowledged or given up (copy page's wait flag).
    virtual void copy_wait_clear();

    // ---- User-interface kit ----
    // font_px 0 is the kit's default font.
    virtual void toast(const char* text, uint16_t color, uint32_t duration_ms, int font_px,
                       bool modal);
    virtual void loading_box_hide();
    // Full-screen notice on the top layer (identity mismatch).
    virtual void identity_notice(const char* text);
};

// Installs the hooks (not owned); null restores the default, which logs what it receives
// (secret values masked).
void protocol_hooks_set(protocol_hooks* hooks);
protocol_hooks& protocol_hooks_get();
