#pragma once
// The words behind a strip's mute and listen (solo) buttons, shared by the strip pages and the
// remote control, so both read and write them alike.
#include <cstdint>

#include "protocol/param_table.h"

// The sub-parameters behind a strip's buttons and fader, by block: the "on" word (a DCA's on
// switch, which is no mute), the listen send and the fader level.
struct strip_subs {
    uint8_t on;
    uint8_t listen;
    uint8_t fader;
};
constexpr strip_subs strip_subs_of(int block) {
    switch (block) {
        case BLOCK_CHANNEL:
            return {CH_ON, CH_SOLO_L, CH_FADER};
        case BLOCK_EFFECT:
            return {FX_ON, FX_SOLO_L, FX_FADER};
        case BLOCK_AUX:
            return {AUX_ON, AUX_SOLO_L, AUX_FADER};
        default:
            return {DCA_ON, DCA_LISTEN, DCA_FADER};
    }
}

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
