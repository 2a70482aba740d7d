#pragma once
// What the protocol engine hands to the mode keys and the surface lock. Their screens are not
// built yet; until then the default logs what it receives.
struct mode_lock_hooks {
    virtual ~mode_lock_hooks() = default;

    // Panel mode keys k = 0..3 (mode k + 1); true when the recall or save started.
    virtual bool mode_key_recall(int k);
    virtual bool mode_key_save(int k);
    // While a mode key's lamp blinks, panel keys are ignored.
    virtual bool mode_key_blink_running() { return false; }
    // Parameter 2291 changed its truth.
    virtual void lock_state_changed(bool locked);
};

// Installs the hooks (not owned); null restores the default.
void mode_lock_hooks_set(mode_lock_hooks* hooks);
mode_lock_hooks& mode_lock_hooks_get();
