#pragma once
// The words behind a strip's mute and listen (solo) buttons, shared by the strip pages and the
// remote control, so both read and write them alike.
#include <cstdint>

#include "protocol/param_table.h"

// The "on" word of a strip: 0 means muted.
constexpr bool strip_muted(uint16_t on_word) {
    return on_word == 0;
}
constexpr uint16_t strip_mute_word(bool muted) {
    return muted ? 0 : 1;
}

// The listen send (sub 19 of a channel, the left solo send of the others) is lit while audible.
constexpr bool strip_listening(uint16_t solo_word) {
    return level_is_audible(solo_word);
}
// A channel switches its solo send on at unity with the on flag and off by the off flag,
// keeping the level; the other strips at plain unity and zero.
constexpr uint16_t strip_listen_word(int block, bool on, uint16_t stored) {
    if (block == BLOCK_CHANNEL) return on ? LEVEL_ON_UNITY : level_turned_off(stored);
    return on ? LEVEL_UNITY : 0;
}
