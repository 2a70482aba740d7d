#pragma once
#include <cstdint>

// Link types, fixed at build time; 5 is entered at run time after an identity mismatch.
enum : uint32_t {
    LINK_SERIAL = 1,
    LINK_UDP = 2,
    LINK_TCP = 3,
    LINK_DEMO = 4,
    LINK_STOPPED = 5,
};

// Process-wide state of the application core. One instance (`app`) serves the program;
// core_state_reset (app/core_reset.h) gives tests a fresh one.
struct app_state {
    uint32_t link_type = QX_LINK_TYPE;
    uint8_t link_enabled = 1;
    uint8_t identity_mismatch = 0;
    uint8_t link_online = 0;
    uint32_t last_heartbeat_ms = 0;
    uint8_t link_online_shown = 0;
    uint8_t resync_done = 0;
    uint8_t local_data_center = 0;
    uint8_t print_sent_frames = 0;
    uint8_t print_received_frames = 0;
    uint8_t show_global_bar = 1;
    int32_t scanner_log_level = 2;
    uint8_t ui_ready = 0;
    uint8_t quit_requested = 0;

    bool operator==(const app_state&) const = default;
};

extern app_state app;
