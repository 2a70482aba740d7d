/*
 * Decides from the age of the last heartbeat whether the link is up. link_heartbeat stamps the
 * time and marks the link online; status_tick sends its polls, then compares the age with
 * LINK_SILENCE_MS. app.link_online_shown remembers what was last reported, so the online and
 * offline steps run once per change.
 */
#include "core/status.h"

#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/clock.h"

namespace {
constexpr uint16_t ID_STATUS_WORD = 1;
constexpr uint16_t ID_STATUS_FIRST = 2281;
constexpr uint16_t ID_STATUS_LAST = 2292;
constexpr uint32_t REREAD_DELAY_MS = 1000;

void delayed_reread(status_ops& ops) {
    // A mismatch that stopped the link after this re-read was requested cancels it.
    if (app.identity_mismatch && app.resync_done) return;
    ops.full_read();
    app.resync_done = 1;
}
}  // namespace

void link_heartbeat() {
    app.link_online = 1;
    app.last_heartbeat_ms = tick_ms();
}

void status_tick(status_ops& ops) {
    if (!app.identity_mismatch && !app.local_data_center && app.link_enabled)
        ops.param_request(ID_STATUS_WORD);
    if (!ops.device_list_is_open() && app.link_enabled)
        ops.param_request_span(ID_STATUS_FIRST, ID_STATUS_LAST);

    // The unsigned difference survives the counter's wrap: tick 5 after a heartbeat at 4294967290
    // gives 11.
    uint32_t silence = tick_ms() - app.last_heartbeat_ms;
    if (app.link_online && silence < LINK_SILENCE_MS) {
        if (!app.link_online_shown) {
            ops.loading_box_show();
            ops.global_bar_set_link(true);
            ops.identity_request();
            // The callback keeps a reference to ops, which relies on call_later never running it
            // once ops is gone.
            ops.call_later(REREAD_DELAY_MS, [&ops] { delayed_reread(ops); });
        }
        app.link_online_shown = 1;
        return;
    }
    bool silence_reached = app.link_online;
    app.link_online = 0;
    if (!silence_reached && !app.link_online_shown) return;
    ops.global_bar_set_link(false);
    if (app.link_type == LINK_TCP || app.link_type == LINK_DEMO) ops.transport_close();
    app.link_online_shown = 0;
}

const char* ui_version_from_date(const char* date) {
    static char text[40];
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char word[8] = {0};
    int day = 0, year = 0;
    if (!date || std::sscanf(date, "%7s %d %d", word, &day, &year) != 3) {
        day = 0;
        year = 2000;
    }
    int month = 1;
    for (int m = 0; m < 12; ++m)
        if (std::strcmp(word, months[m]) == 0) month = m + 1;
    // "Feb  3 2025" gives v1.0.25.0203 and a null date v1.0.00.0100. The static buffer is
    // overwritten by the next call.
    std::snprintf(text, sizeof text, "v1.0.%02d.%02d%02d", year - 2000, month, day);
    return text;
}

const char* ui_version_text() {
    return ui_version_from_date(__DATE__);
}
