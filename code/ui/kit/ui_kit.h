#pragma once
// The UI kit that every page builds on, in one include: box and flex layout, local styles and
// clicks, radio groups, stack views, the screen and top layer, tick-driven timers, the
// overlays and image buffers. New code includes the part it uses.
#include "kit/image_buffer.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/radio_group.h"
#include "kit/stack_view.h"
#include "kit/ui_kit_overlays.h"
#include "kit/ui_screen.h"
#include "kit/ui_timer.h"
