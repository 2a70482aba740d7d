#pragma once
// Names of the value kinds of the parameter table (the raw encoding of a parameter word). The
// table, the protocol and every layer above name kinds only through these.

enum : int {
    KIND_PLAIN = 0,
    KIND_SWITCH = 1,
    KIND_PAN = 2,
    KIND_GAIN = 3,
    KIND_GATE_THRESHOLD = 4,  // shown 0 .. -120 dB
    KIND_THRESHOLD = 9,       // sign and magnitude tenths of a dB
    KIND_ATTACK = 10,
    KIND_RATIO = 11,
    KIND_RELEASE = 12,
    KIND_MAKEUP = 13,  // level words 13..15
    KIND_FADER = 14,
    KIND_SEND = 15,
    KIND_HP_SHAPE = 16,  // filter words
    KIND_LP_SHAPE = 17,
    KIND_HP_FREQ = 18,
    KIND_LP_FREQ = 19,
    KIND_BAND_FREQ = 20,
    KIND_BAND_GAIN = 21,
    KIND_BAND_Q = 22,
    KIND_EFFECT_TYPE = 23,
    KIND_EFFECT_PARAM1 = 24,
    KIND_EFFECT_PARAM2 = 25,
    KIND_PROGRAM = 26,
    KIND_DELAY = 32,
    KIND_POLARITY = 33,
    KIND_SHIFT = 34,
    KIND_SETTING = 37,
};

// Kinds 0 .. KIND_COUNT - 1; the numbers between the named ones carry no descriptor.
inline constexpr int KIND_COUNT = KIND_SETTING + 1;

constexpr bool kind_is_level(int kind) {
    return kind >= KIND_MAKEUP && kind <= KIND_SEND;
}
constexpr bool kind_is_frequency(int kind) {
    return kind >= KIND_HP_FREQ && kind <= KIND_BAND_FREQ;
}
