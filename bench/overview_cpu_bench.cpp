// CPU used by the surface while the send overview is shown with all its meters live: the
// whole surface runs in this process, offscreen, linked over loopback UDP to the simulator
// (a separate process, not counted). The overview is opened with effect 1's input button and
// then, as the output page's input button does, given the main output as destination, so
// every tile is shown with two send levels (18 tiles, 20 meters). "fx" keeps the effect as
// destination (16 channel tiles, one send level each); "page" measures the effect page alone,
// the overview closed again (what the page below the overlay costs by itself).
// "window" shows a real X window on a virtual display (Xvfb, xcb) and counts the X server too.
//   qxr90-overview-cpu-bench [RUNS [SECONDS [fx|page] [window] [census]]]
// (defaults: 5 windows of 10 s).
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QTest>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pages/effect_page.h"
#include "pages/send_overview.h"
#include "surface_bench.h"
#include "widgets/image_view.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"
#include "widgets/strip_tile.h"

namespace {

constexpr int MAIN_OUTPUT = 8;

bool has_arg(int argc, char** argv, const char* word) {
    for (int k = 3; k < argc; ++k)
        if (std::strcmp(argv[k], word) == 0) return true;
    return false;
}

// Every shown tile's first meter has shown a level at least once.
bool all_meters_moved(const send_overview_state* ov, std::vector<bool>& moved) {
    moved.resize(ov->tiles.size());
    bool all = true;
    for (size_t k = 0; k < ov->tiles.size(); ++k) {
        if (ov->tiles[k]->isHidden()) continue;
        if (ov->tiles[k]->meter(false)->value() > 0) moved[k] = true;
        all = all && moved[k];
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const auto [runs, seconds] = bench::windows_of(argc, argv);
    const bool effect_destination = has_arg(argc, argv, "fx");
    const bench::offscreen_app qapp(argv, bench::windowed_of(argc, argv));

    sim_process sim;
    e2e::surface_session surface;
    if (!bench::surface_online(sim, surface)) return 1;

    nav_to(PAGE_EFX, 0);
    QCoreApplication::processEvents();
    effect_page_state* fx = effect_page_state_get();
    if (!fx) {
        std::fprintf(stderr, "the effect page did not open\n");
        return 1;
    }
    widget_test::click(fx->input_button);
    QCoreApplication::processEvents();
    send_overview_state* ov = send_overview_of(page_host_current(fx->sub_host).second);
    if (!ov || !ov->page->isVisible()) {
        std::fprintf(stderr, "the send overview did not open\n");
        return 1;
    }
    if (!effect_destination) send_overview_set_destination(STRIP_AUX, MAIN_OUTPUT);
    std::vector<bool> moved;
    if (!QTest::qWaitFor([&] { return all_meters_moved(ov, moved); }, 5000)) {
        std::fprintf(stderr, "not every meter of the overview moved\n");
        return 1;
    }
    int tiles = 0, meters = 0;
    for (strip_tile* t : ov->tiles) {
        if (t->isHidden()) continue;
        ++tiles;
        meters += 1 + !t->meter(true)->isHidden();
    }
    std::printf("send overview for %s: %d tiles, %d meters, all moving\n",
                effect_destination ? "effect 1" : "the main output", tiles, meters);

    const bool page_alone = has_arg(argc, argv, "page");
    if (page_alone) {
        widget_test::click(ov->back);
        QCoreApplication::processEvents();
        std::printf("overview closed: the effect page alone\n");
    }
    bench::run_event_loop(1000);

    const std::vector<double> percent = bench::cpu_windows(runs, seconds);
    std::printf(
        "surface cpu, send overview (%s) with live meters, %s: median %.2f %% of one core over "
        "%d runs of %d s%s\n",
        page_alone           ? "closed, effect page alone"
        : effect_destination ? "effect"
                             : "main output",
        qapp.platform(), bench::median(percent), runs, seconds, bench::x_server_summary().c_str());
    if (has_arg(argc, argv, "census")) bench::print_paint_census(2);
    surface.stop();
    sim.stop();
    return 0;
}
