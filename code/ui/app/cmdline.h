#pragma once
#include <functional>

// The two passes over the command line.

// Actions the first pass may take; each returns whether it succeeded.
struct early_actions {
    std::function<bool()> write_preset;      // "-mkdef"
    std::function<bool()> wait_data_center;  // "-wdc"
};

// First pass, before anything else is set up. Returns -1 to continue start-up, or the exit
// status when the process must end now ("-mkdef" ends it with 0).
int early_options(int argc, char** argv, const early_actions& actions);

// The show-control options' lines of the help text ("-osc", "-osc-bind", "-osc-allow").
extern const char* const OSC_OPTIONS_HELP;

// Second pass: sets the options of the application state and prints its progress lines.
// Returns -1 to continue, or 1 after an unrecognised option.
int parse_options(int argc, char** argv);

// A signed decimal read from the leading digits of text ("12abc" → 12, "abc" → 0),
// saturated to the 32-bit range.
int option_int(const char* text);
