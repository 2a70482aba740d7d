#pragma once
#include <functional>

// The stepping control (mouse wheel): source 0 is the wheel, step +1 is one notch away from
// the user. Delivered to whatever the page framework routes it to. `fine` (Ctrl held on the
// wheel) asks for the value's fine step; the receiver reads it with encoder_fine().
void encoder_step(int source, int step, bool fine = false);

// True while a fine step is being delivered.
bool encoder_fine();

// Installs the route for encoder steps (the page framework); empty drops them.
void encoder_set_route(std::function<void(int source, int step)> route);
