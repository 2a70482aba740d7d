#pragma once
// The UI kit that every page builds on, in one include: box and flex layout, local styles and
// clicks, radio groups, stack views, the screen and top layer, tick-driven timers, the
// overlays and image buffers. New code includes the part it uses.
#include "widgets/image_buffer.h"
#include "widgets/kit_layout.h"
#include "widgets/kit_style.h"
#include "widgets/radio_group.h"
#include "widgets/stack_view.h"
#include "widgets/ui_kit_overlays.h"
#include "widgets/ui_screen.h"
#include "widgets/ui_timer.h"
