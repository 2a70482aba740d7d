/*
 * Binds the OSC server to one object's lifetime and to the Qt loop; with port 0 or a failed start,
 * no notifier or timer runs.
 */
#include "app/app_osc.h"

#include <QSocketNotifier>
#include <string>

#include "core/log.h"
#include "osc/osc_server.h"

namespace {
constexpr int OSC_TICK_MS = 20;
}

app_osc::app_osc() {
    if (osc_settings_get().port == 0) return;
    std::string why;
    if (!osc_server_start(osc_settings_get(), why)) {
        log_printf("osc: not started: %s\n", why.c_str());
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(osc_server_fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, [] { osc_server_poll(); });
    connect(&timer_, &QTimer::timeout, [] { osc_server_tick(); });
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(OSC_TICK_MS);
}

app_osc::~app_osc() {
    // The notifier goes first, as it must not outlive the descriptor it watches.
    notifier_.reset();
    osc_server_stop();
}

// notifier_ is made only after a successful start, so it doubles as the flag.
bool app_osc::running() const {
    return notifier_ != nullptr;
}
