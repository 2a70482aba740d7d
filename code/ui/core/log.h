#pragma once

// Diagnostics go to standard output, flushed per call so that lines interleave correctly
// with the reader threads and survive a crash.
void log_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes the text followed by a newline.
void log_line(const char* text);
