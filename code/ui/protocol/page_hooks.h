#pragma once
// What the protocol engine hands to the screens: navigation and the front panel's keys and
// controls, name changes, and the kit's notices. The engine never reaches the pages directly:
// the program installs its implementation (app/app_wiring.cpp), tests a recording fake.
// Parameter-changed announcements and the global bar's faders go through param_hooks
// (protocol/param_table.h), which the table shares.
//
// Texts are the system's source texts (Chinese where the user reads them); the implementation
// translates them with tr() before showing them.
#include <cstdint>

struct page_hooks {
    virtual ~page_hooks() = default;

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

    // ---- Notices of the user-interface kit ----
    virtual void loading_box_hide();
    // Full-screen notice on the top layer (identity mismatch).
    virtual void identity_notice(const char* text);
};

// Installs the hooks (not owned); null restores the default, which logs what it receives.
void page_hooks_set(page_hooks* hooks);
page_hooks& page_hooks_get();
