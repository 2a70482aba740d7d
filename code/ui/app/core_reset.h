#pragma once
// Puts every piece of process-wide state of the Qt-free library back to how a fresh process
// starts, so that each test begins from the same place. Tests call it first thing; the
// program never needs it.
//
// Covered: the link (transports closed, peer and link_config), `app`, the parameter table
// (values, marks, groups, read_complete) and its hooks, the engine (stores, marks, queue,
// lamps, timers, mode names) with its link and its four hook interfaces, the media module's
// state, its scan and its callbacks, the custom strip
// names, the encoder route, the registered languages, the settings file path and pending
// wake-ups.
//
// Not covered, on purpose: the clock, whose override belongs to the manual_clock that
// installed it and goes with it; the fixed strip table, which nothing changes.
void core_state_reset();
