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

    const std::vector<double> percent = bench::cpu_windows(runs, seconds);
    std::printf(
        "surface cpu, layer page with moving meters: median %.2f %% of one core over %d "
        "runs of %d s\n",
        median(percent), runs, seconds);
    for (int i = 3; i < argc; ++i)
        if (std::string(argv[i]) == "census") bench::print_paint_census(2);
    surface.stop();
    sim.stop();
    return 0;
}
