/*
 * Builds the interface once, then drives the protocol engine from the Qt event loop. A 20 ms timer
 * and a notifier on the wake descriptor both lead to main_loop_step, so a wake is served without
 * waiting for the next tick. A slower timer does the status and snapshot work. build_ui sets
 * app.ui_ready last, and until then main_loop_step returns without pumping.
 */
#include "app/app_ui.h"

#include <QSocketNotifier>
#include <QVBoxLayout>

#include "app/cmdline.h"
#include "core/app_state.h"
#include "core/encoder.h"
#include "history/snapshot_taker.h"
#include "host/host_window.h"
#include "kit/ui_kit.h"
#include "link/transport.h"
#include "model/strip_model.h"
#include "pages/device_list_overlay.h"
#include "pages/global_bar.h"
#include "pages/page_framework.h"
#include "pages/undo_control.h"
#include "platform/wake.h"
#include "protocol/engine.h"

namespace {

constexpr int PUMP_PERIOD_MS = 20;
constexpr int STATUS_PERIOD_MS = 1000;

std::chrono::microseconds longest_pass{0};

// build_ui passes the length of this list as a literal 8, so the two must change together.
const int ROOT_PAGES[] = {PAGE_HOME, PAGE_HOME_LAYER, PAGE_INPUT,  PAGE_OUTPUT,
                          PAGE_EFX,  PAGE_DCA,        PAGE_PLAYER, PAGE_SETTING};

}  // namespace

void build_ui(host_window* window) {
    wake_init();
    strip_table_init();
    app_wiring_install();
    protocol_init();
    transport_open();
    page_registry_init();
    ui_top_layer_set(window->surface());
    notice_overlay_create();
    if (app.show_global_bar) global_bar_create(window->root());
    undo_shortcuts_install(window);
    page_host* root = page_host_create(window->root(), ROOT_PAGES, 8);
    window->root_layout()->addWidget(root, 1);
    page_root_set(root);
    encoder_set_route(page_encoder);
    nav_to(PAGE_HOME, 0);
    app.ui_ready = 1;
}

void app_link_start() {
    if (start_peer_get())
        device_list_connect(start_peer_get());
    else
        device_list_open();
}

app_runtime::app_runtime() {
    connect(&pump_timer_, &QTimer::timeout, &app_runtime::main_loop_step);
    // A coarse timer fires 19 to 21 ms apart, which shows in the resend spacing.
    pump_timer_.setTimerType(Qt::PreciseTimer);
    pump_timer_.start(PUMP_PERIOD_MS);
    wake_ = std::make_unique<QSocketNotifier>(wake_init(), QSocketNotifier::Read);
    connect(wake_.get(), &QSocketNotifier::activated, [] {
        // Drained before the pump: a wake arriving during the pass leaves the descriptor readable
        // and brings another pass, where draining afterwards would swallow it.
        wake_drain();
        main_loop_step();
    });
    connect(&status_timer_, &QTimer::timeout, [this] {
        status_tick(status_ops_);
        snapshot_tick();
    });
    status_timer_.start(STATUS_PERIOD_MS);
    // The first status tick comes as soon as the event loop runs, not a second later;
    // snapshot_tick still waits for the timer.
    QTimer::singleShot(0, this, [this] { status_tick(status_ops_); });
}

app_runtime::~app_runtime() = default;

void app_runtime::main_loop_step() {
    if (!app.ui_ready) return;
    const auto start = std::chrono::steady_clock::now();
    protocol_pump();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    // Keeps the maximum since the last reset: passes of 300, 900 and 400 us leave 900.
    if (took > longest_pass) longest_pass = took;
}

std::chrono::microseconds app_runtime::longest_step() {
    return longest_pass;
}

void app_runtime::longest_step_reset() {
    longest_pass = std::chrono::microseconds{0};
}
