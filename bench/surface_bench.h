#pragma once
// Common parts of the benches that run the whole surface in this process, offscreen, against
// the simulator over loopback UDP: clocks, the program's own event loop, medians, and the
// start up to the end of the full read.
#include <sys/resource.h>
#include <time.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "link/frame.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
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

// Runs the program's own loop until `done` holds or `limit_ms` passes; QTest's waits sleep
// 10 ms between their passes, which would pace what is measured. `done` is looked at each
// time the loop is about to sleep, so the pass that made it hold is the last, and every 5 ms
// besides in case the loop never sleeps.
template <typename Done>
bool run_until(Done done, int limit_ms) {
    QEventLoop loop;
    const auto look_now = [&] {
        if (done()) loop.quit();
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, look_now);
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, look_now);
    look.start(5);
    QTimer::singleShot(limit_ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

inline double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// The process's CPU time (every thread) over `runs` windows of `seconds` of the program's own
// loop, in percent of one core, each window printed as it ends.
inline std::vector<double> cpu_windows(int runs, int seconds) {
    std::vector<double> percent;
    for (int r = 0; r < runs; ++r) {
        rusage u0{}, u1{};
        getrusage(RUSAGE_SELF, &u0);
        const double cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = seconds_of(CLOCK_MONOTONIC);
        run_event_loop(seconds * 1000);
        const double cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double wall = seconds_of(CLOCK_MONOTONIC) - wall0;
        getrusage(RUSAGE_SELF, &u1);
        const double user = seconds_of(u1.ru_utime) - seconds_of(u0.ru_utime);
        const double sys = seconds_of(u1.ru_stime) - seconds_of(u0.ru_stime);
        percent.push_back(100.0 * cpu / wall);
        std::printf(
            "run %d: %.2f %% of one core (cpu %.3f s = user %.3f + sys %.3f, over %.2f s)%s\n",
            r + 1, percent.back(), cpu, user, sys, wall,
            app.link_online && read_complete() ? "" : " [link went offline]");
        std::fflush(stdout);
    }
    return percent;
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

using bench_clock = std::chrono::steady_clock;

// The engine's link with the moment a write of one id and value leaves for the socket.
class timed_link final : public protocol_io {
  public:
    uint16_t id = 0;
    uint16_t value = 0;
    bench_clock::time_point seen{};
    bool found = false;
    // When each write frame left, while `count_writes` is set.
    bool count_writes = false;
    std::vector<bench_clock::time_point> write_times;
    void send(const uint8_t* frame, int len) override {
        protocol_io::send(frame, len);
        if (len < FRAME_OVERHEAD || frame[2] != MSG_PARAM_WRITE) return;
        if (count_writes) write_times.push_back(bench_clock::now());
        if (found) return;
        for (int at = FRAME_HEADER_SIZE; at + PAIR_SIZE <= frame[1]; at += PAIR_SIZE) {
            if (get_be16(frame + at) == id && get_be16(frame + at + 2) == value) {
                seen = bench_clock::now();
                found = true;
            }
        }
    }
};

// The p-th fraction (0..1) of the samples, nearest rank.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[at];
}

// Paint events per second by widget class over one more window (after the measured ones,
// since counting costs time of its own): where the repainting goes.
class paint_census : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++counts[watched->metaObject()->className()];
            pixels[watched->metaObject()->className()] +=
                static_cast<QPaintEvent*>(event)->rect().width() *
                static_cast<QPaintEvent*>(event)->rect().height();
        }
        return false;
    }
    std::map<std::string, long> counts;
    std::map<std::string, long> pixels;
};

inline void print_paint_census(int seconds) {
    paint_census census;
    qApp->installEventFilter(&census);
    run_event_loop(seconds * 1000);
    qApp->removeEventFilter(&census);
    std::printf("paint events per second by class (and painted pixels per second):\n");
    for (const auto& [name, n] : census.counts)
        std::printf("  %-20s %8.1f  %10.0f\n", name.c_str(), static_cast<double>(n) / seconds,
                    static_cast<double>(census.pixels[name]) / seconds);
}

}  // namespace bench
