#pragma once
// The user interface and the loop that drives the protocol, separated from app_main so that
// end-to-end tests and benches can build the whole surface inside their own process.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

#include "app/app_wiring.h"

class QSocketNotifier;
class host_window;

// Fills the page registry with the program's pages (ids 0..19; 10, 11 and 14 stay free);
// pages not built yet are placeholders that show their name.
void page_registry_init();

// Builds the user interface into the window in its fixed order: strip table, hooks, engine,
// transport, page registry, top layer, notice overlay, global bar, root page host (showing
// the home page); sets app.ui_ready.
void build_ui(host_window* window);

// The last step of start-up: connects to the address of "-ip" (start_peer_get) at once, or
// opens the device list for the user to pick a data center.
void app_link_start();

// The timers of the main loop: the protocol pump every 20 ms and at once on wake_ui, and the
// one-second status timer, due at once.
class app_runtime : public QObject {
  public:
    app_runtime();
    ~app_runtime() override;
    // One pass of the protocol side of the main loop (also run by the timers).
    static void main_loop_step();
    // The longest of those passes since the last reset: how long the window can be kept
    // waiting by incoming traffic.
    static std::chrono::microseconds longest_step();
    static void longest_step_reset();

  private:
    QTimer pump_timer_;
    QTimer status_timer_;
    std::unique_ptr<QSocketNotifier> wake_;
    app_status_ops status_ops_;
};
