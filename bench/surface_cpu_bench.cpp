// CPU used by the surface while the layer page is shown and its meters follow the data
// center: the whole surface runs in this process, offscreen, linked over loopback UDP to the
// simulator (a separate process, so its own CPU is not counted). The process's CPU time (all
// threads: user-interface thread and UDP reader) is taken over each window, nothing
// subtracted, and given in percent of one core.
//   qxr90-surface-cpu-bench [RUNS [SECONDS [census] [WxH]]]   (defaults: 5 windows of 10 s)
// "census" adds a window that counts paint events by widget class; WxH (e.g. 1024x600) sizes
// the window, so that the screen is drawn scaled.
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "surface_bench.h"

using bench::median;
using bench::run_event_loop;
using bench::seconds_of;

namespace {

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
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

void print_paint_census(int seconds) {
    paint_census census;
    qApp->installEventFilter(&census);
    run_event_loop(seconds * 1000);
    qApp->removeEventFilter(&census);
    std::printf("paint events per second by class (and painted pixels per second):\n");
    for (const auto& [name, n] : census.counts)
        std::printf("  %-20s %8.1f  %10.0f\n", name.c_str(), static_cast<double>(n) / seconds,
                    static_cast<double>(census.pixels[name]) / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const auto [runs, seconds] = bench::windows_of(argc, argv);
    const bench::offscreen_app qapp(argv);

    sim_process sim;
    e2e::surface_session surface;
    if (!bench::surface_online(sim, surface)) return 1;
    for (int i = 3; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
            surface.window()->resize(w, h);
            std::printf("window %d x %d, screen scale %.3f\n", w, h, surface.window()->scale());
        }
    }
    if (!surface.show_layer(0) || !QTest::qWaitFor([&] { return surface.meters_lit(); }, 2000)) {
        std::fprintf(stderr, "the layer page did not show with moving meters\n");
        return 1;
    }
    {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        std::printf("peak RSS after a full read: %.1f MB\n",
                    static_cast<double>(u.ru_maxrss) / 1024);
    }
    run_event_loop(1000);  // the first meter requests and repaints settle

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
    std::printf(
        "surface cpu, layer page with moving meters: median %.2f %% of one core over %d "
        "runs of %d s\n",
        median(percent), runs, seconds);
    for (int i = 3; i < argc; ++i)
        if (std::string(argv[i]) == "census") print_paint_census(2);
    surface.stop();
    sim.stop();
    return 0;
}
