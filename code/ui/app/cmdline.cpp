#include "app/cmdline.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "core/app_state.h"
#include "core/log.h"
#include "osc/osc_server.h"

int early_options(int argc, char** argv, const early_actions& actions) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') continue;
        if (std::strcmp(a, "-mkdef") == 0) {
            if (actions.write_preset) actions.write_preset();
            return 0;
        }
        if (std::strcmp(a, "-wdc") == 0) {
            log_printf("waiting datacenter...");
            bool ok = actions.wait_data_center ? actions.wait_data_center() : false;
            log_line(ok ? "ok!" : "error!");
        }
    }
    return -1;
}

int option_int(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    long long v = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        v = v * 10 + (*p - '0');
        if (v > static_cast<long long>(INT_MAX) + 1) break;  // saturate, never wrap
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

namespace {

// The show-control options; false (the reason printed) on a bad or missing value.
bool osc_option(const char* name, const char* text) {
    osc_settings& s = osc_settings_get();
    std::string why;
    bool ok = false;
    if (std::strcmp(name, "-osc") == 0)
        ok = osc_parse_port(text, s.port, why);
    else if (std::strcmp(name, "-osc-bind") == 0)
        ok = osc_parse_bind(text, s.bind, why);
    else
        ok = osc_parse_allow(text, s.allow, why);
    if (!ok) log_printf("%s: %s\n", name, why.c_str());
    return ok;
}

}  // namespace

const char* const OSC_OPTIONS_HELP =
    "  -osc PORT          show-control (OSC) server on 127.0.0.1:PORT (off by default)\n"
    "  -osc-bind ADDR     listen for OSC on ADDR instead (needs -osc-allow)\n"
    "  -osc-allow LIST    OSC clients taken, comma-separated IPv4 addresses\n";

int parse_options(int argc, char** argv) {
    log_line("parsing cmdline...");
    std::string osc_why;
    if (!osc_settings_load(osc_settings_get(), osc_why))
        log_printf("nativecfg.ini [osc]: %s\n", osc_why.c_str());
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (a[0] != '-') continue;
        // A value option given last reads its missing value as 0.
        auto value = [&] { return i + 1 < argc ? option_int(argv[++i]) : 0; };
        if (std::strcmp(a, "-ps") == 0) {
            app.print_sent_frames = value() != 0;
        } else if (std::strcmp(a, "-pr") == 0) {
            app.print_received_frames = value() != 0;
        } else if (std::strcmp(a, "-gbar") == 0) {
            app.show_global_bar = value() != 0;
        } else if (std::strcmp(a, "-log6951") == 0) {
            app.scanner_log_level = value();
        } else if (std::strcmp(a, "-wdc") == 0) {
            // handled by the first pass
        } else if (std::strcmp(a, "-osc") == 0 || std::strcmp(a, "-osc-bind") == 0 ||
                   std::strcmp(a, "-osc-allow") == 0) {
            if (!osc_option(a, i + 1 < argc ? argv[++i] : nullptr)) return 1;
        } else {
            log_printf("unknow parameter '%s'!\n", a);
            return 1;
        }
    }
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
