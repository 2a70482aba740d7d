#pragma once
#include <cstdint>
#include <functional>

// Silence after which the link counts as offline.
constexpr uint32_t LINK_SILENCE_MS = 5100;

// What the one-second status timer does to the rest of the system; the application wires
// the real subsystems, tests a recording fake.
struct status_ops {
    virtual ~status_ops() = default;
    virtual void param_request(uint16_t id) = 0;
    virtual void param_request_span(uint16_t first, uint16_t last) = 0;
    virtual bool device_list_is_open() = 0;
    virtual void loading_box_show() = 0;
    virtual void global_bar_set_link(bool online) = 0;
    virtual void identity_request() = 0;
    // Runs fn after ms, or never once this object is gone (fn may use it).
    virtual void call_later(uint32_t ms, std::function<void()> fn) = 0;
    virtual void full_read() = 0;
    virtual void transport_close() = 0;
};

// Body of the one-second status timer: keep-alive polls and the online/offline bookkeeping.
void status_tick(status_ops& ops);

// Records a heartbeat (every type-6 frame from the data center).
void link_heartbeat();

// The UI version text "v1.0.YY.MMDD" of a build date in the compiler's "Mmm dd yyyy" form.
const char* ui_version_text();
const char* ui_version_from_date(const char* date);
