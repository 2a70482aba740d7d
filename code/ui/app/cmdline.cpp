/*
 * Reads the command line in two passes and puts the results into the application state, the OSC
 * and web settings, and the start address. early_options acts on the options that end the process
 * or wait for a data center; parse_options loads the settings file and then applies the rest
 * through the OPTIONS table. Both passes walk the same arguments, so each has to step over what
 * the other handles. Throughout, -1 means go on and a value of 0 or more is the exit status.
 */
#include "app/cmdline.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "core/log.h"
#include "core/status.h"
#include "osc/osc_server.h"
#include "values/value_parse.h"
#include "web/web_options.h"

namespace {

uint32_t start_peer = 0;

// The address is stored only after it has parsed, so a refused or missing value leaves start_peer
// as it was.
int apply_ip(const char* value) {
    std::optional<uint32_t> address = value ? device_ipv4(value) : std::nullopt;
    if (!address) {
        log_printf(
            "invalid address '%s' for -ip: give a device's IPv4 address, like 192.0.2.20\n",
            value ? value : "");
        return 1;
    }
    start_peer = *address;
    return -1;
}

// The show-control options; 1 (the reason printed) on a bad or missing value.
int apply_osc(const char* name, const char* text) {
    // A reference to the live settings: the parser is given the field itself, not a copy.
    osc_settings& s = osc_settings_get();
    std::string why;
    bool ok = false;
    // Any name other than -osc and -osc-bind falls through to the allow list, so a new option
    // routed here needs its own branch.
    if (std::strcmp(name, "-osc") == 0)
        ok = osc_parse_port(text, s.port, why);
    else if (std::strcmp(name, "-osc-bind") == 0)
        ok = osc_parse_bind(text, s.bind, why);
    else
        ok = osc_parse_allow(text, s.allow, why);
    if (!ok) log_printf("%s: %s\n", name, why.c_str());
    return ok ? -1 : 1;
}

// The web remote's options; 1 (the reason printed) on a bad or missing value.
int apply_web(const char* name, const char* text) {
    web_settings& s = web_settings_get();
    std::string why;
    const bool ok = std::strcmp(name, "-web") == 0 ? web_parse_port(text, s.port, why)
                                                   : web_parse_bind(text, s.bind, why);
    if (!ok) log_printf("%s: %s\n", name, why.c_str());
    return ok ? -1 : 1;
}

// Lambdas without captures convert to the plain function pointer in apply, which is why the shared
// OSC and web handlers are told the option name again. An entry with a null apply is skipped by
// the second pass, so early_options must handle it.
const cmdline_option OPTIONS[] = {
    {"-ip", "A.B.C.D",
     "connect to the data center at this address at start, without the device list", apply_ip},
    {"-ps", "N", "1: print every frame sent as hex, and each write given up unanswered",
     [](const char* v) {
         // Any nonzero number switches this on; text without leading digits reads as 0 and
         // switches it off.
         app.print_sent_frames = option_int(v) != 0;
         return -1;
     }},
    {"-pr", "N", "1: print every chunk received as hex",
     [](const char* v) {
         app.print_received_frames = option_int(v) != 0;
         return -1;
     }},
    {"-gbar", "N", "0: no global bar",
     [](const char* v) {
         app.show_global_bar = option_int(v) != 0;
         return -1;
     }},
    {"-log6951", "N", "media scanner log level (default 2)",
     [](const char* v) {
         app.scanner_log_level = option_int(v);
         return -1;
     }},
    {"-debug", "N", "1: print developer notes (also QXR90_DEBUG=1 in the environment)",
     [](const char* v) {
         log_set_debug(option_int(v) != 0);
         return -1;
     }},
    {"-osc", "PORT", "show-control (OSC) server on 127.0.0.1:PORT (off by default)",
     [](const char* v) { return apply_osc("-osc", v); }},
    {"-osc-bind", "ADDR", "listen for OSC on ADDR instead (needs -osc-allow)",
     [](const char* v) { return apply_osc("-osc-bind", v); }},
    {"-osc-allow", "LIST", "OSC clients taken, comma-separated IPv4 addresses",
     [](const char* v) { return apply_osc("-osc-allow", v); }},
    {"-web", "PORT", "web remote for monitor mixes on 127.0.0.1:PORT (off by default)",
     [](const char* v) { return apply_web("-web", v); }},
    {"-web-bind", "ADDR", "serve the web remote on ADDR instead (the stage network)",
     [](const char* v) { return apply_web("-web-bind", v); }},
    {"-wdc", nullptr, "wait for a data center on this host before starting", nullptr},
    {"-mkdef", nullptr,
     "write the factory preset file preset.bin into the temporary directory and exit", nullptr},
    {"--help", nullptr, "print this help and exit", nullptr},
    {"--version", nullptr, "print the version and exit", nullptr},
};

// Matches the whole name, case included; an unknown name gives null.
const cmdline_option* find_option(const char* name) {
    for (const cmdline_option& o : OPTIONS)
        if (std::strcmp(o.name, name) == 0) return &o;
    return nullptr;
}

}  // namespace

uint32_t start_peer_get() {
    return start_peer;
}

void start_peer_set(uint32_t address) {
    start_peer = address;
}

std::span<const cmdline_option> cmdline_options() {
    return OPTIONS;
}

void print_version() {
    log_printf("qxr90 %s\n", ui_version_text());
}

void print_help() {
    log_printf(
        "Usage: qxr90 [options]\n"
        "QX-R90 control surface %s: connects to the mixer's data center on UDP port 8086.\n"
        "Without -ip it opens the device list, which finds data centers on the local "
        "networks.\n\nOptions:\n",
        ui_version_text());
    for (const cmdline_option& o : OPTIONS) {
        // Longer text would be cut to 31 characters. The longest entry now, "-osc-allow LIST", has
        // 15 and also fits the 18-character column.
        char head[32];
        std::snprintf(head, sizeof head, "%s%s%s", o.name, o.value ? " " : "",
                      o.value ? o.value : "");
        log_printf("  %-18s %s\n", head, o.help);
    }
    log_printf(
        "\nA display is needed; on a machine without one, run it under Xvfb:\n"
        "  xvfb-run -s '-screen 0 1280x800x24' qxr90\n");
}

// Options act in the order given: "-wdc --help" waits first and then prints the help, while
// "--help -wdc" ends before any waiting.
int early_options(int argc, char** argv, const early_actions& actions) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') continue;
        if (std::strcmp(a, "-mkdef") == 0) {
            if (actions.write_preset) actions.write_preset();
            return 0;
        }
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            print_help();
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            print_version();
            return 0;
        }
        if (std::strcmp(a, "-wdc") == 0) {
            log_printf("waiting datacenter...");
            // A failed wait, or no action to call, only changes the word printed; start-up goes
            // on.
            bool ok = actions.wait_data_center ? actions.wait_data_center() : false;
            log_line(ok ? "ok!" : "error!");
        }
    }
    return -1;
}

// Null reads as 0, which is how a numeric option given last without its value is handled.
int option_int(const char* text) {
    if (!text) return 0;
    const char* p = text;
    // The cast is needed because isspace and isdigit are undefined for negative char values.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    // Takes at most one sign, so "--5" stops at the second one and gives 0.
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        // The limit is one above INT_MAX so that "-2147483648" is read exactly. "9999999999" stops
        // here and is returned as 2147483647; v never grows far enough to overflow long long.
        if (v > static_cast<long long>(INT_MAX) + 1) break;  // saturate, never wrap
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int parse_options(int argc, char** argv) {
    log_line("parsing cmdline...");
    std::string osc_why;
    // The file is loaded before the arguments, so the command line overrides it. A load error is
    // only logged.
    if (!osc_settings_load(osc_settings_get(), osc_why))
        log_printf("nativecfg.ini [osc]: %s\n", osc_why.c_str());
    std::string web_why;
    if (!web_settings_load(web_settings_get(), web_why))
        log_printf("nativecfg.ini [web]: %s\n", web_why.c_str());
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') continue;
        const cmdline_option* o = find_option(a);
        if (!o) {
            log_printf("unknow parameter '%s'!\n", a);
            return 1;
        }
        if (!o->apply) continue;  // handled by the first pass
        // A value option given last reads its missing value as null (0 for numbers).
        const char* value = o->value ? (i + 1 < argc ? argv[++i] : nullptr) : nullptr;
        // Stops at the first refused value; options applied before it keep their effect.
        int status = o->apply(value);
        if (status >= 0) return status;
    }
    // Checked after the loop because port, bind address and allow list may come in any order, or
    // from the file. With port 0 the server is off and the check is skipped.
    if (osc_settings_get().port != 0) {
        osc_why = osc_settings_problem(osc_settings_get());
        if (!osc_why.empty()) {
            log_printf("%s\n", osc_why.c_str());
            return 1;
        }
    }
    log_line("parse cmdline finished!");
    return -1;
}
