#pragma once
// Common parts of the benches that run the whole surface in this process, offscreen, against
// the simulator over loopback UDP: clocks, the program's own event loop, medians, and the
// start up to the end of the full read.
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sim_process.h"
#include "surface_session.h"

namespace bench {

// The Qt application of a bench, offscreen, given the program's name alone.
class offscreen_app {
  public:
    explicit offscreen_app(char** argv)
        : app_((qputenv("QT_QPA_PLATFORM", "offscreen"), argc_), argv) {}

  private:
    int argc_ = 1;
    QApplication app_;
};

// "RUNS [SECONDS]" from the command line: how many measured windows, and how long each is.
struct windows {
    int runs = 5;
    int seconds = 10;
};
inline windows windows_of(int argc, char** argv) {
    windows w;
    if (argc > 1) w.runs = std::max(1, std::atoi(argv[1]));
    if (argc > 2) w.seconds = std::max(1, std::atoi(argv[2]));
    return w;
}

inline double seconds_of(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The program's own loop (not QTest's polling wait) for `ms` milliseconds.
inline void run_event_loop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Starts the simulator and the surface for it, presses "Connect" and waits for the full read;
// false, with the reason printed, when the surface did not come online.
inline bool surface_online(sim_process& sim, e2e::surface_session& surface) {
    if (!sim.start({})) {
        std::fprintf(stderr, "qxr90-sim did not start from %s\n", QX_BINARY_DIR);
        return false;
    }
    const auto port = static_cast<uint16_t>(sim.udp_port);
    surface.start(port, e2e::loopback_discovery(port));
    if (!surface.connect_first_device(3000) || !surface.wait_read_finished(8000)) {
        std::fprintf(stderr, "the surface did not come online\n");
        return false;
    }
    return true;
}

}  // namespace bench
