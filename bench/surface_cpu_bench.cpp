// CPU used by the surface while the layer page (or the home page) is shown and its meters
// follow the data center: the whole surface runs in this process, offscreen, linked over
// loopback UDP to the simulator (a separate process, so its own CPU is not counted). The
// process's CPU time (all threads: user-interface thread and UDP reader) is taken over each
// window, nothing subtracted, and given in percent of one core.
//   qxr90-surface-cpu-bench [RUNS [SECONDS [home] [window] [census] [WxH] [shot=FILE]]]
// (defaults: 5 windows of 10 s). "home" measures the home page, all its tiles' meters live;
// "window" shows a real X window on a virtual display (Xvfb, xcb platform) and counts the X
// server's CPU beside the program's; "census" adds a window that counts paint events by widget
// class; WxH (e.g. 1024x600) sizes the window, so that the screen is drawn scaled; shot=FILE
// saves the window as drawn at the end (PNG), every meter painted over in magenta, so that
// pictures of two builds compare equal apart from the levels.
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pages/home_page.h"
#include "surface_bench.h"
#include "widgets/level_meter.h"

using bench::median;
using bench::run_event_loop;

namespace {

bool has_word(int argc, char** argv, const char* word) {
    for (int k = 3; k < argc; ++k)
        if (std::string(argv[k]) == word) return true;
    return false;
}

// The home page's shown meters, and how many of them have shown a level since the page opened.
struct home_meters {
    int shown = 0;
    int moved = 0;
};

home_meters count_home_meters(std::vector<bool>& moved) {
    home_meters n;
    const home_page_state* st = home_page_state_get();
    if (!st) return n;
    moved.resize(st->tiles.size() * 2);
    for (size_t t = 0; t < st->tiles.size(); ++t)
        for (int which = 0; which < 2; ++which) {
            level_meter* m = st->tiles[t]->meter(which);
            if (!m || m->isHidden()) continue;
            ++n.shown;
            if (m->value() > 0) moved[t * 2 + static_cast<size_t>(which)] = true;
            n.moved += moved[t * 2 + static_cast<size_t>(which)];
        }
    return n;
}

// The window as drawn, with each shown meter's place (and a pixel round it) painted over.
bool save_shot(host_window* window, const char* file) {
    QImage shot = window->grab().toImage();
    QPainter p(&shot);
    const double s = window->scale();
    const QPointF origin = window->surface_origin();
    for (level_meter* m : window->surface()->findChildren<level_meter*>()) {
        if (!m->isVisible()) continue;
        const QRectF r(QPointF(m->mapTo(window->surface(), QPoint(0, 0))) * s + origin,
                       QSizeF(m->size()) * s);
        p.fillRect(r.toAlignedRect().adjusted(-1, -1, 1, 1), Qt::magenta);
    }
    p.end();
    return shot.save(QString::fromLocal8Bit(file));
}

}  // namespace

int main(int argc, char** argv) {
    const auto [runs, seconds] = bench::windows_of(argc, argv);
    const bool home = has_word(argc, argv, "home");
    const bench::offscreen_app qapp(argv, bench::windowed_of(argc, argv));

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
    if (home) {
        nav_to(PAGE_HOME, 0);
        QCoreApplication::processEvents();
        std::vector<bool> moved;
        const bool all = bench::run_until(
            [&] {
                const home_meters n = count_home_meters(moved);
                return n.shown > 0 && n.moved == n.shown;
            },
            5000);
        const home_meters n = count_home_meters(moved);
        if (current_page_id() != PAGE_HOME || n.shown == 0) {
            std::fprintf(stderr, "the home page did not show with its meters\n");
            return 1;
        }
        std::printf("home page: %zu tiles, %d meters, %d of them moving%s\n",
                    home_page_state_get()->tiles.size(), n.shown, n.moved, all ? "" : " (not all)");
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
        "surface cpu, %s page with moving meters, %s: median %.2f %% of one core over %d "
        "runs of %d s%s\n",
        home ? "home" : "layer", qapp.platform(), median(percent), runs, seconds,
        bench::x_server_summary().c_str());
    if (has_word(argc, argv, "census")) bench::print_paint_census(2);
    for (int i = 3; i < argc; ++i)
        if (std::strncmp(argv[i], "shot=", 5) == 0 && !save_shot(surface.window(), argv[i] + 5))
            std::fprintf(stderr, "could not save %s\n", argv[i] + 5);
    surface.stop();
    sim.stop();
    return 0;
}
