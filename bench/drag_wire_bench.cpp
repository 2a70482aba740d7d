// A fader dragged on the layer page to the write datagram on the wire: the whole surface in
// this process, offscreen, linked to the simulator over loopback. The mouse holds CH1's knob
// and moves it one step at a time, 30..50 ms apart (so the moves fall at every phase of the
// 20 ms write tick); t0 just before the move event is delivered, t1 when the type-3 frame
// carrying the new level is handed to the UDP socket (a wrapper around the engine's link).
//   qxr90-drag-wire-bench [RUNS [MOVES]]   (default 3 runs of 100 moves)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QTest>
#include <cstdio>
#include <random>
#include <vector>

#include "surface_bench.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/widget_test_util.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int moves = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;
    const bench::offscreen_app qapp(argv);
    sim_process sim;
    e2e::surface_session surface;
    if (!bench::surface_online(sim, surface) || !surface.show_layer(0)) return 1;
    channel_strip* ch1 = surface.strip(STRIP_CHANNEL, 0);
    if (!ch1) return 1;
    fader* f = ch1->strip_fader();
    bench::timed_link link;
    protocol_io_set(&link);
    link.id = param_id(BLOCK_CHANNEL, 0, CH_FADER);

    std::mt19937 rng(11);
    std::uniform_int_distribution<int> gap_ms(30, 50);
    std::vector<double> medians, all;
    for (int r = 0; r < runs; ++r) {
        QPoint at = e2e::knob_centre(f);
        widget_test::press(f, at);
        std::vector<double> ms;
        int unsent = 0;
        for (int k = 0; k < moves; ++k) {
            // Up and down by 6 px: a new level every time, inside the travel.
            at += QPoint(0, (k / 10) % 2 ? 6 : -6);
            const uint16_t before = param_get(link.id);
            link.found = false;
            const auto t0 = bench::bench_clock::now();
            widget_test::move(f, at);
            link.value = param_get(link.id);
            if (link.value == before) continue;  // the move fell inside one level
            if (bench::run_until([&] { return link.found; }, 1000))
                ms.push_back(std::chrono::duration<double, std::milli>(link.seen - t0).count());
            else
                ++unsent;
            bench::run_event_loop(gap_ms(rng));
        }
        widget_test::release(f, at);
        bench::run_event_loop(300);
        medians.push_back(bench::percentile(ms, 0.5));
        all.insert(all.end(), ms.begin(), ms.end());
        std::printf("run %d: %.2f ms median, p90 %.2f ms, max %.2f ms over %zu moves, %d unsent\n",
                    r + 1, bench::percentile(ms, 0.5), bench::percentile(ms, 0.9),
                    bench::percentile(ms, 1.0), ms.size(), unsent);
        std::fflush(stdout);
    }
    std::printf(
        "fader drag -> write frame on the wire: median %.2f ms, p90 %.2f ms over %zu moves\n",
        bench::percentile(all, 0.5), bench::percentile(all, 0.9), all.size());
    protocol_io_set(nullptr);
    surface.stop();
    sim.stop();
    return 0;
}
