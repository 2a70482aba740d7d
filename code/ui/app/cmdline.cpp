#include "app/cmdline.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "core/app_state.h"
#include "core/log.h"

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

int parse_options(int argc, char** argv) {
    log_line("parsing cmdline...");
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
        } else {
            log_printf("unknow parameter '%s'!\n", a);
            return 1;
        }
    }
    log_line("parse cmdline finished!");
    return -1;
}
