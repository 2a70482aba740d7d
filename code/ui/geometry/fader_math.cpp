/*
 * Converts fader levels to knob positions and pixel rows, and drag points back to levels. Drawing
 * runs from level through taper_value_to_pos and fader_pos_to_y to the knob and lit rectangles; a
 * drag runs through taper_pos_to_value. Both directions share one taper table, and the pixel
 * functions depend on a fader_geometry that fader_layout computed for the current size.
 */
#include "geometry/fader_math.h"

// Positions are evenly spaced but levels are not, which gives the range near 0 dB more travel. 0
// dB is entry 48, so it sits at 48 * 1000 / 60 = 800. Equal neighbours would make interpolate
// divide by zero.
const int32_t fader_db_table[FADER_TAPER_COUNT] = {
    -1200, -1100, -1000, -900, -800, -700, -600, -500, -483, -467, -450, -433, -417,
    -400,  -386,  -371,  -357, -343, -329, -314, -300, -283, -267, -250, -233, -217,
    -200,  -183,  -167,  -150, -133, -117, -100, -93,  -86,  -79,  -71,  -64,  -57,
    -50,   -44,   -39,   -33,  -28,  -22,  -17,  -11,  -6,   0,    7,    14,   21,
    29,    36,    43,    50,   60,   70,   80,   90,   100};

const int32_t fader_scale_marks[FADER_MARK_COUNT] = {-1200, -500, -400, -300, -200,
                                                     -100,  -50,  0,    50,   100};

namespace {

// Position between entries lo and lo + 1, in single precision as the scale was tuned with.
int32_t interpolate(int32_t value, const int32_t* table, int32_t lo, int32_t c) {
    const float a = static_cast<float>(lo) / static_cast<float>(c);
    const float b = static_cast<float>(lo + 1) / static_cast<float>(c);
    const float r = a + (b - a) * static_cast<float>(value - table[lo]) /
                            static_cast<float>(table[lo + 1] - table[lo]);
    // Truncates: level 3 lies between entries 48 (0) and 49 (7), so r is about 0.8071 and the
    // position 807.
    return static_cast<int32_t>(r * 1000.0f);
}

}  // namespace

int32_t taper_value_to_pos(int32_t value, const int32_t* table, int32_t count) {
    if (table == nullptr || count < 2) return 0;
    const int32_t c = count - 1;
    int32_t d;
    if (value <= table[0]) {
        d = 0;
    } else if (value >= table[c]) {
        d = c;
    } else {
        d = 1;
        while (d < c && !(table[d - 1] <= value && value <= table[d]))
            ++d;
        // Picks the nearer entry, the upper one on a tie. The comparisons below then interpolate
        // on whichever side of it the value lies.
        if (value - table[d - 1] < table[d] - value) --d;
    }
    if (value == table[d]) return d * 1000 / c;
    if (value < table[d]) return d == 0 ? 0 : interpolate(value, table, d - 1, c);
    return d == c ? 1000 : interpolate(value, table, d, c);
}

int32_t taper_pos_to_value(int32_t pos, const int32_t* table, int32_t count) {
    if (table == nullptr || count < 1) return 0;
    const int32_t f = count - 1;
    if (f == 0) return table[0];
    if (pos < 0) pos = 0;
    if (pos > FADER_POS_MAX) pos = FADER_POS_MAX;
    const int32_t g = static_cast<int32_t>(f * pos / 1000.0);
    // The top position has no next entry to interpolate towards.
    if (g >= f) return table[f];
    // Integer steps that truncate: position 807 gives g = 48 and 7 * 7 * 60 / 1000 = 2, so a level
    // need not survive the round trip exactly.
    return table[g] + (table[g + 1] - table[g]) * (pos - g * 1000 / f) * f / 1000;
}

const int32_t* fader_mark_positions() {
    static const auto positions = [] {
        // The struct lets the lambda return the array by value; the static keeps the returned
        // pointer valid between calls.
        struct table {
            int32_t pos[FADER_MARK_COUNT];
        } t{};
        for (int i = 0; i < FADER_MARK_COUNT; ++i)
            t.pos[i] = taper_value_to_pos(fader_scale_marks[i], fader_db_table, FADER_TAPER_COUNT);
        return t;
    }();
    return positions.pos;
}

fader_geometry fader_layout(int width, int height, int pad_top, int pad_bottom, int knob_w,
                            int knob_h, int text_w) {
    fader_geometry g;
    g.tick_len = 10;
    g.label_gap = 4;
    const int gap = (knob_w - g.tick_len - 4) / 2;
    g.tick_gap = static_cast<int16_t>(gap < 4 ? 4 : gap);
    // Right of centre, so that the numbers and the track are centred as one group.
    g.track_x1 = static_cast<int16_t>((width + text_w + g.label_gap) / 2 - 2);
    g.track_x2 = static_cast<int16_t>(g.track_x1 + 3);
    g.track_y1 = static_cast<int16_t>(pad_top);
    g.track_y2 = static_cast<int16_t>(height - pad_bottom - 1);
    // Half a knob inside each padding, so for height 200, knob_h 40 and no padding the travel is
    // 20..180.
    g.travel_top = static_cast<int16_t>(knob_h / 2 + g.track_y1);
    g.travel_bottom = static_cast<int16_t>(height - knob_h / 2 - pad_bottom);
    return g;
}

int fader_pos_to_y(const fader_geometry& g, int32_t pos) {
    return g.travel_bottom - (g.travel_bottom - g.travel_top + 1) * pos / 1000;
}

int fader_center_x(const fader_geometry& g) {
    // The track is four pixels wide, so this is the third of them, track_x1 + 2.
    return (g.track_x1 + g.track_x2 + 1) / 2;
}

fader_rect fader_knob_rect(const fader_geometry& g, int knob_w, int knob_h, int32_t value) {
    const int y = fader_pos_to_y(g, taper_value_to_pos(value, fader_db_table, FADER_TAPER_COUNT));
    const int x1 = fader_center_x(g) - knob_w / 2;
    const int y1 = y - knob_h / 2;
    return {x1, y1, x1 + knob_w - 1, y1 + knob_h - 1};
}

fader_rect fader_lit_rect(const fader_geometry& g, int knob_w, int knob_h, int32_t value) {
    const fader_rect k = fader_knob_rect(g, knob_w, knob_h, value);
    // Undoes the subtraction in fader_knob_rect to get the knob's centre row again.
    const int y1 = k.y1 + knob_h / 2;
    return {g.track_x1, y1, g.track_x2, y1 < g.travel_bottom ? g.travel_bottom : y1 - 1};
}

bool fader_drag_value(const fader_geometry& g, int local_y, int32_t* value) {
    const int travel = g.travel_bottom - g.travel_top;
    // Guards the division; value is left untouched on failure.
    if (travel <= 0) return false;
    // May fall outside 0..1000 when the finger passes the ends; taper_pos_to_value clamps it. With
    // travel 20..180, y = 52 gives 128 * 1000 / 160 = 800, which is 0 dB.
    const int32_t pos = (g.travel_bottom - local_y) * 1000 / travel;
    *value = taper_pos_to_value(pos, fader_db_table, FADER_TAPER_COUNT);
    return true;
}
