#pragma once
// Common parts of the benches that run the whole surface in this process, offscreen, against
// the simulator over loopback UDP: clocks, the program's own event loop, medians, and the
// start up to the end of the full read.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "link/frame.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
#include "sim_process.h"
#include "surface_session.h"

namespace bench {

// The virtual X display of a windowed bench run; its server's process id, 0 when none runs.
inline pid_t x_server_pid = 0;
// The X server's CPU over each measured window, in percent of one core (windowed runs).
inline std::vector<double> x_server_percent;

// CPU seconds (user and system) a process of ours has used so far, from /proc; 0 when gone.
inline double process_cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // Fields after the command's closing bracket: state is field 3, utime 14, stime 15.
    const char* at = stat.c_str() + close + 2;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(at, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) !=
        2)
        return 0;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Starts Xvfb on a free display number at the screen's size and points DISPLAY at it; false
// when it did not come up within two seconds.
inline bool start_x_server() {
    for (int display = 90; display < 110; ++display) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
        const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
        struct stat st {};
        if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
        const std::string name = ":" + std::to_string(display);
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int tries = 0; tries < 200; ++tries) {
            if (stat(socket.c_str(), &st) == 0) {
                x_server_pid = pid;
                qputenv("DISPLAY", name.c_str());
                usleep(100 * 1000);  // the server accepts once its socket is listening
                return true;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;
            usleep(10 * 1000);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return false;
}

inline void stop_x_server() {
    if (x_server_pid <= 0) return;
    kill(x_server_pid, SIGTERM);
    waitpid(x_server_pid, nullptr, 0);
    x_server_pid = 0;
}

// "window" among the words after RUNS and SECONDS: the bench shows a real X window on a
// virtual display (Xvfb, xcb platform) instead of drawing offscreen.
inline bool windowed_of(int argc, char** argv) {
    for (int k = 3; k < argc; ++k)
        if (std::strcmp(argv[k], "window") == 0) return true;
    return false;
}

// The platform before the application: offscreen, or xcb on a virtual display just started.
inline const char* choose_platform(bool windowed) {
    if (windowed && !start_x_server()) {
        std::fprintf(stderr, "Xvfb did not start (apt-get install xvfb)\n");
        std::exit(1);
    }
    qputenv("QT_QPA_PLATFORM", windowed ? "xcb" : "offscreen");
    return windowed ? "windowed (Xvfb, xcb)" : "offscreen";
}

// The Qt application of a bench, offscreen (or windowed on a virtual display), given the
// program's name alone.
class offscreen_app {
  public:
    explicit offscreen_app(char** argv, bool windowed = false)
        : platform_(choose_platform(windowed)), app_(argc_, argv) {}
    ~offscreen_app() { stop_x_server(); }
    const char* platform() const { return platform_; }

  private:
    int argc_ = 1;
    const char* platform_;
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
        const double x0 = x_server_pid > 0 ? process_cpu_seconds(x_server_pid) : 0;
        const double cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = seconds_of(CLOCK_MONOTONIC);
        run_event_loop(seconds * 1000);
        const double cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double wall = seconds_of(CLOCK_MONOTONIC) - wall0;
        getrusage(RUSAGE_SELF, &u1);
        const double user = seconds_of(u1.ru_utime) - seconds_of(u0.ru_utime);
        const double sys = seconds_of(u1.ru_stime) - seconds_of(u0.ru_stime);
        percent.push_back(100.0 * cpu / wall);
        char x_share[64] = "";
        if (x_server_pid > 0) {
            x_server_percent.push_back(100.0 * (process_cpu_seconds(x_server_pid) - x0) / wall);
            std::snprintf(x_share, sizeof x_share, ", X server %.2f %%", x_server_percent.back());
        }
        std::printf(
            "run %d: %.2f %% of one core (cpu %.3f s = user %.3f + sys %.3f, over %.2f s)%s%s\n",
            r + 1, percent.back(), cpu, user, sys, wall, x_share,
            app.link_online && read_complete() ? "" : " [link went offline]");
        std::fflush(stdout);
    }
    return percent;
}

// The summary's tail for a windowed run: the X server's median beside the program's.
inline std::string x_server_summary() {
    if (x_server_percent.empty()) return "";
    char text[64];
    std::snprintf(text, sizeof text, "; X server: median %.2f %%", median(x_server_percent));
    return text;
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
