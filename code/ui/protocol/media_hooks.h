#pragma once
// What the protocol engine hands to the media player and its scanner. They will live in
// media/, which the engine may not include, so their hooks are declared here. Until they are
// built the default logs what it receives.
#include <cstdint>

struct media_hooks {
    virtual ~media_hooks() = default;

    // Current source of the player page (5 selects the player's argument 5).
    virtual int player_source() { return 0; }
    // The data center changed the headphone volume after the full read.
    virtual void headphone_refresh();
    // Every type-113 frame, whole.
    virtual void media_frame(const uint8_t* frame, int len);
    // End of every pump pass.
    virtual void media_tick() {}
};

// Installs the hooks (not owned); null restores the default.
void media_hooks_set(media_hooks* hooks);
media_hooks& media_hooks_get();
