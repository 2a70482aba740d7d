#pragma once
// Fader taper and geometry, free of Qt so that they test without a display.
#include <cstdint>

// Levels are tenths of a dB; -1200 and anything below -1199 mean "off" (shown as "-∞").
inline constexpr int32_t FADER_LEVEL_OFF = -1200;
inline constexpr int32_t FADER_LEVEL_MAX = 100;

inline constexpr int FADER_TAPER_COUNT = 61;
inline constexpr int FADER_MARK_COUNT = 10;
inline constexpr int FADER_POS_MAX = 1000;

// Entry i sits at position i * 1000 / 60; strictly increasing.
extern const int32_t fader_db_table[FADER_TAPER_COUNT];
// Levels that carry a scale tick, bottom to top.
extern const int32_t fader_scale_marks[FADER_MARK_COUNT];

// Level -> position 0..1000 over any increasing table; 0 for an empty table.
int32_t taper_value_to_pos(int32_t value, const int32_t* table, int32_t count);
// Position (clamped to 0..1000) -> level; 0 for an empty table.
int32_t taper_pos_to_value(int32_t pos, const int32_t* table, int32_t count);

// Positions of fader_scale_marks on fader_db_table, computed once.
const int32_t* fader_mark_positions();

// Widget-local layout of a fader, recomputed on every size change.
struct fader_geometry {
    int16_t tick_len = 10;
    int16_t tick_gap = 4;
    int16_t label_gap = 4;
    int16_t track_x1 = 0, track_y1 = 0, track_x2 = 0, track_y2 = 0;
    int16_t travel_top = 0;     // knob centre y at position 1000
    int16_t travel_bottom = 0;  // knob centre y at position 0
};

// Inclusive pixel rectangle; empty when x2 < x1 or y2 < y1.
struct fader_rect {
    int x1, y1, x2, y2;
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// text_w is the width of "-00" in the scale font.
fader_geometry fader_layout(int width, int height, int pad_top, int pad_bottom, int knob_w,
                            int knob_h, int text_w);

// Knob centre for a position 0..1000.
int fader_pos_to_y(const fader_geometry& g, int32_t pos);
int fader_center_x(const fader_geometry& g);
fader_rect fader_knob_rect(const fader_geometry& g, int knob_w, int knob_h, int32_t value);

// The lit part of the track: from the knob centre down to the -∞ mark (the knob centre at the
// bottom of its travel), never below it. Empty (y2 < y1) for a level at the bottom.
fader_rect fader_lit_rect(const fader_geometry& g, int knob_w, int knob_h, int32_t value);

// Level under a drag point at local y; false when the fader has no travel to drag along.
bool fader_drag_value(const fader_geometry& g, int local_y, int32_t* value);
