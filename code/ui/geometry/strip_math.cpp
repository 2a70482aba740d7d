/*
 * Formats levels and pans as text, places one, two or four meters beside the fader, and unpacks a
 * membership mask into flags per section. The functions don't depend on each other;
 * members_from_mask also asks the strip model which channels are stereo.
 */
#include "geometry/strip_math.h"

#include <cstdio>

#include "model/strip_model.h"

std::string strip_level_text(int32_t tenths_db) {
    if (tenths_db < -1199) return "-∞";
    char text[32];
    std::snprintf(text, sizeof text, "%.1fdB", tenths_db / 10.0);
    return text;
}

std::string strip_pan_text(int32_t pan) {
    char text[32];
    if (pan < 0)
        std::snprintf(text, sizeof text, "L %d%%", static_cast<int>(-pan));
    else if (pan > 0)
        std::snprintf(text, sizeof text, "R %d%%", static_cast<int>(pan));
    else
        return "L = R";
    return text;
}

meter_arrangement meter_arrange(int layout, int row_w, int travel_top, int travel_bottom) {
    meter_arrangement a{};
    // With the extra rows in h, the meters cover travel_top - 1 to travel_bottom inclusive, the
    // same range that fader_pos_to_y returns for 0..1000.
    const int y = travel_top - 1;
    const int h = travel_bottom - travel_top + 2;
    if (layout == METER_LAYOUT_FOUR) {
        a.count = 4;
        a.area_pct = 24;
        a.area_w = row_w * a.area_pct / 100;
        a.pad_x = 0;
        // The 8 pixels are the gaps 2 + 4 + 2. A row of 300 gives an area of 72 and w = 16, so the
        // meters start at 0, 18, 38 and 56 and the last ends at 72.
        const int w = (a.area_w - 8) / 4;
        // Two pairs: 2 px within a pair, 4 px between the pairs.
        const int xs[4] = {0, w + 2, 2 * w + 6, 3 * w + 8};
        for (int i = 0; i < 4; ++i)
            a.meters[i] = {xs[i], y, w, h};
    } else if (layout == METER_LAYOUT_TWO) {
        a.count = 2;
        a.area_pct = 16;
        a.area_w = row_w * a.area_pct / 100;
        a.pad_x = 0;
        const int w = (a.area_w - 4) / 2;
        a.meters[0] = {0, y, w, h};
        a.meters[1] = {w + 4, y, w, h};
    } else {
        a.count = 1;
        a.area_pct = 16;
        a.area_w = row_w * a.area_pct / 100;
        a.pad_x = 4;
        a.meters[0] = {a.pad_x, y, a.area_w - 2 * a.pad_x, h};
    }
    return a;
}

member_view members_from_mask(uint32_t lo, uint32_t hi) {
    member_view v{};
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const uint64_t mask = (static_cast<uint64_t>(hi) << 32) | lo;
    // Taken from the whole mask, so bits that belong to no section below, such as the DCAs, still
    // set it.
    v.any = mask != 0;
    for (int bit = 0; bit < 64; ++bit) {
        if (!(mask >> bit & 1)) continue;
        // Slot numbering: channels 0..25, effects 26..27, aux outputs 28..37, DCAs 38..39.
        if (bit >= STRIP_SLOT_AUX && bit < STRIP_SLOT_AUX + MEMBER_OUT_COUNT) {
            v.out[bit - STRIP_SLOT_AUX] = v.out_section = true;
        } else if (bit >= STRIP_SLOT_EFFECT && bit < STRIP_SLOT_EFFECT + MEMBER_EFX_COUNT) {
            v.efx[bit - STRIP_SLOT_EFFECT] = v.efx_section = true;
        } else if (bit < MEMBER_IN_COUNT) {
            // The right half of a configured pair is shown by its left half's label.
            if (bit > 0 && strip_is_stereo(STRIP_CHANNEL, bit - 1)) continue;
            v.in[bit] = v.in_section = true;
        }
    }
    return v;
}
