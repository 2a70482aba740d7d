#pragma once
// What each value kind does on the surface, one row per kind: how its raw words read as
// display values and texts, how typed text and steps become raw words, and which words it may
// hold. The kinds themselves are named next to the parameter table; this header passes the
// names on. The rows are in value_kinds.cpp; a row leaves out what a plain kind does.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/param_kinds.h"

struct kind_behaviour {
    // Display value of a raw word. Plain: the word.
    double (*display)(int kind, uint16_t raw) = nullptr;
    // Raw word of a display value, held to what the word can hold. Plain: the value truncated.
    uint16_t (*from_display)(int kind, double x) = nullptr;
    // Text as shown, in the shared text buffer; bare leaves out a unit. Plain: the display value
    // with the descriptor's decimals and unit.
    const char* (*text)(int kind, uint16_t raw, bool bare) = nullptr;
    // Reader of a typed display value. Plain: none, a typed integer is the raw word.
    std::optional<float> (*read)(const char* text) = nullptr;
    // Adds the words the kind shows by a name, which typing the name gives back. Plain: none.
    void (*names)(int kind, uint16_t stored, std::vector<uint16_t>& out) = nullptr;
    // One step of a raw word in a step mode. Plain: to the next entry of `steps` or by the
    // descriptor's fine step, in the direction of delta, held to the descriptor's limits.
    uint16_t (*step)(int kind, uint16_t raw, int delta, int mode) = nullptr;
    // Whether the kind can hold a raw word. Plain: its scaled display value lies within the
    // descriptor's limits.
    bool (*in_range)(int kind, uint16_t raw) = nullptr;
    // Musically spaced values that steps walk, ascending, in display units.
    std::span<const float> steps{};
    // Whether a fine step (Ctrl on the wheel) walks the descriptor's fine step instead of
    // `steps`: where the table is coarser than the fine step and the word holds it evenly.
    bool fine_steps = false;
    // Bits of the stored word that typing and stepping keep.
    uint16_t kept_flags = 0;
    // 0 or 1: a filter shape word of the high-pass or the low-pass side; -1 for other kinds.
    int8_t filter_side = -1;
    // 1 or 2: effect parameter 1 or 2, whose range and text follow the effect type of its strip.
    int8_t effect_param = 0;
    // Whether arcs and bars show where a value lies on the range; otherwise at its start.
    bool positioned = true;
};

// The row of a kind; kinds without a row of their own behave as KIND_PLAIN.
const kind_behaviour& kind_behaviour_of(int kind);
