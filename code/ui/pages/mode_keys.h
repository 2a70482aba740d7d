#pragma once
// The panel's four mode keys: recall or save of modes 1..4, with the key's lamp blinking
// while it runs. They work whether or not the mode page has been built.
#include <cstdint>

inline constexpr uint32_t MODE_BLINK_PERIOD_MS = 200;
inline constexpr int MODE_BLINK_TICKS = 10;

// Panel mode keys k = 0..3 (mode k + 1); true when the recall or save started.
bool mode_key_recall(int k);
bool mode_key_save(int k);
bool mode_key_blink_running();

// Drops the blink (tests start fresh).
void mode_keys_reset();
