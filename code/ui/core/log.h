#pragma once

// Diagnostics go to standard output, flushed per call so that lines interleave correctly
// with the reader threads and survive a crash.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes the text followed by a newline.
void log_line(const char* text);

// Developer notes (what a hook received, media frames as they arrive): printed like
// log_printf, but only while the debug level is on. Off by default so that the terminal stays
// quiet in normal use; QXR90_DEBUG=1 in the environment or the option "-debug 1" turns it on.
void log_debug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_set_debug(bool on);
bool log_debug_enabled();
// The level the environment asks for (QXR90_DEBUG set, not empty and not "0").
bool log_debug_from_env();
