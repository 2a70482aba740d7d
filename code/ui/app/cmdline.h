#pragma once
#include <cstdint>
#include <functional>
#include <span>

// The two passes over the command line, driven by one table of options that --help prints.

// One option. `value` names the value it takes for --help ("N", "A.B.C.D"), null when it takes
// none. `apply` receives the value (null when it is missing) and returns -1 to go on, or the
// exit status that ends the process; a null `apply` means the first pass handles the option.
struct cmdline_option {
    const char* name;
    const char* value;
    const char* help;
    int (*apply)(const char* value);
};

// Every option of the program, in the order --help lists them.
std::span<const cmdline_option> cmdline_options();

// Actions the first pass may take; each returns whether it succeeded.
struct early_actions {
    std::function<bool()> write_preset;      // "-mkdef"
    std::function<bool()> wait_data_center;  // "-wdc"
};

// First pass, before anything else is set up. Returns -1 to continue start-up, or the exit
// status when the process must end now ("-mkdef", "--help" and "--version" end it with 0).
int early_options(int argc, char** argv, const early_actions& actions);

// Second pass: sets the options of the application state and prints its progress lines.
// Returns -1 to continue, or 1 after an unrecognised option or a value it refuses.
int parse_options(int argc, char** argv);

// "-ip": the data center to connect to at start, in network order; 0 (the default) opens the
// device list instead.
uint32_t start_peer_get();
void start_peer_set(uint32_t address);

// The text of --help and of --version.
void print_help();
void print_version();

// A signed decimal read from the leading digits of text ("12abc" → 12, "abc" → 0),
// saturated to the 32-bit range.
int option_int(const char* text);
