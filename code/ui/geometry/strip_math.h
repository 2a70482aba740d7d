#pragma once
// Texts, meter placement and member lists of the channel strip, free of Qt.
#include <cstdint>
#include <string>

// Strip action codes reported to the page.
enum : int {
    STRIP_ACTION_ENTER = 1,
    STRIP_ACTION_MUTE = 2,
    STRIP_ACTION_LISTEN = 3,
    STRIP_ACTION_PHANTOM = 4,
    STRIP_ACTION_NAME = 5,
    STRIP_ACTION_PAN = 6,
    STRIP_ACTION_FADER = 7,
};

// Meter layouts: one, two or four meters beside the fader.
enum : int { METER_LAYOUT_ONE = 0, METER_LAYOUT_TWO = 1, METER_LAYOUT_FOUR = 2 };
inline constexpr int STRIP_METER_MAX = 4;

// "-∞" below -119.9 dB, else "%.1fdB" (tenths of a dB in).
std::string strip_level_text(int32_t tenths_db);
// "L 37%", "R 5%" or "L = R" for a pan value -100..100.
std::string strip_pan_text(int32_t pan);

// Where the meters of a layout sit inside the meter area (area-local pixels).
struct meter_place {
    int x, y, w, h;
};
struct meter_arrangement {
    int count;     // meters in use: 1, 2 or 4
    int area_pct;  // meter area width in percent of the fader row
    int area_w;    // meter area width in pixels
    int pad_x;     // left and right padding of the meter area
    meter_place meters[STRIP_METER_MAX];
};
// travel_top/bottom come from the fader, so the meters span exactly the knob centre's travel.
// An unknown layout is treated as layout 0.
meter_arrangement meter_arrange(int layout, int row_w, int travel_top, int travel_bottom);

// Members shown by a membership mask (bit i = strip slot i).
inline constexpr int MEMBER_IN_COUNT = 26;
inline constexpr int MEMBER_OUT_COUNT = 10;
inline constexpr int MEMBER_EFX_COUNT = 2;
struct member_view {
    bool in[MEMBER_IN_COUNT];
    bool out[MEMBER_OUT_COUNT];
    bool efx[MEMBER_EFX_COUNT];
    bool in_section, out_section, efx_section;
    bool any;  // the mask is not zero (the panel shows its border)
};
member_view members_from_mask(uint32_t lo, uint32_t hi);
