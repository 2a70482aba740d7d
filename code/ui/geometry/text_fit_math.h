#pragma once
// The one rule for a name in a box too narrow for it, as pure width arithmetic: the font
// shrinks a pixel at a time down to a floor that stays readable, and only then is the text
// cut at its end, so the start of a name always shows. Free of Qt.
#include <functional>

// The largest pixel size from start_px down to floor_px at which width_at(px) fits box_width.
// floor_px when even that is too wide (the caller then cuts the text at its end); start_px
// when the floor lies above it.
int text_fit_px(int start_px, int floor_px, int box_width, const std::function<int(int)>& width_at);
