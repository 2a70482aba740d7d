/*
 * Tries font sizes downward through the caller's width function; the floor is returned without
 * being measured.
 */
#include "geometry/text_fit_math.h"

#include <algorithm>

int text_fit_px(int start_px, int floor_px, int box_width,
                const std::function<int(int)>& width_at) {
    floor_px = std::min(floor_px, start_px);
    for (int px = start_px; px > floor_px; --px)
        if (width_at(px) <= box_width) return px;
    return floor_px;
}
