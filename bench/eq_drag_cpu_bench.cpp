// CPU used by the surface while a band of the input page's EQ graph is dragged without pause:
// the whole surface runs in this process, offscreen, linked over loopback UDP to the
// simulator (a separate process, not counted), on channel 1's input page opened from the layer
// page. A timer moves the held handle every 16 ms (a 60 Hz touch screen) back and forth across
// the graph, so every move writes frequency and gain, the data center acknowledges them, and
// the graph recomputes and repaints. The process's CPU time (all threads) over each window is
// given in percent of one core.
//   qxr90-eq-drag-cpu-bench [RUNS [SECONDS]]   (defaults: 5 windows of 10 s)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pages/input_page.h"
#include "surface_bench.h"
#include "widgets/eq_graph.h"
#include "widgets/strip_parts.h"

using bench::median;
using bench::run_event_loop;
using bench::seconds_of;

namespace {

constexpr int MOVE_MS = 16;

}  // namespace

int main(int argc, char** argv) {
    const auto [runs, seconds] = bench::windows_of(argc, argv);
    const bench::offscreen_app qapp(argv);

    sim_process sim;
    e2e::surface_session surface;
    if (!bench::surface_online(sim, surface)) return 1;
    if (!surface.show_layer(0) || !surface.strip(STRIP_CHANNEL, 0)) {
        std::fprintf(stderr, "the layer page did not show\n");
        return 1;
    }
    widget_test::click(surface.strip(STRIP_CHANNEL, 0)->enter_button());
    run_event_loop(500);
    input_page_state* st = input_page_state_get();
    if (current_page_id() != PAGE_INPUT || !st) {
        std::fprintf(stderr, "the input page did not open\n");
        return 1;
    }
    eq_graph* graph = st->graph;
    const eq_point c = graph->handle_center(*graph->band(1));
    const QPoint start(static_cast<int>(c.x), static_cast<int>(c.y));
    widget_test::press(graph, start);
    if (!graph->dragging()) {
        std::fprintf(stderr, "the band handle was not taken\n");
        return 1;
    }
    // Back and forth across most of the plot, up and down a little: every move changes both.
    int tick = 0;
    const int w = graph->width(), h = graph->height();
    QTimer mover;
    mover.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        ++tick;
        const double phase = tick * 0.05;
        const QPoint at(static_cast<int>(w * (0.5 + 0.4 * std::sin(phase))),
                        static_cast<int>(h * (0.5 + 0.3 * std::sin(phase * 1.7))));
        widget_test::move(graph, at);
    });
    mover.start(MOVE_MS);
    run_event_loop(1000);

    std::vector<double> percent;
    for (int r = 0; r < runs; ++r) {
        const int ticks0 = tick;
        const int recomputes0 = graph->recompute_count();
        const double cpu0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
        const double wall0 = seconds_of(CLOCK_MONOTONIC);
        run_event_loop(seconds * 1000);
        const double cpu = seconds_of(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double wall = seconds_of(CLOCK_MONOTONIC) - wall0;
        percent.push_back(100.0 * cpu / wall);
        std::printf(
            "run %d: %.2f %% of one core (cpu %.3f s over %.2f s; %d moves, %d "
            "recomputations)%s\n",
            r + 1, percent.back(), cpu, wall, tick - ticks0, graph->recompute_count() - recomputes0,
            graph->dragging() && app.link_online ? "" : " [drag or link lost]");
        std::fflush(stdout);
    }
    mover.stop();
    widget_test::release(graph, start);
    std::printf(
        "surface cpu, input page with a band dragged every %d ms: median %.2f %% of one "
        "core over %d runs of %d s\n",
        MOVE_MS, median(percent), runs, seconds);
    surface.stop();
    sim.stop();
    return 0;
}
