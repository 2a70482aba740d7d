#pragma once

// Wakes the user-interface thread: safe from any thread, and a no-op until wake_init has run.
void wake_ui();

// Creates the wake-up channel (an eventfd) once; returns its descriptor, which the host
// watches. Later calls return the same descriptor.
int wake_init();

// Consumes pending wake-ups; returns how many were pending (0 when none or not initialised).
unsigned wake_drain();
