// Show control through the surface: the whole surface in this process, offscreen, linked to
// the simulator over loopback, with the OSC server started as "-osc PORT" starts it.
//  1. latency: a cue program's /ch/3/fader set (t0 just before its sendto) to the type-3 write
//     frame carrying that level handed to the UDP socket (t1, a wrapper around the engine's
//     link); sets spaced 30..50 ms so they fall at every phase of the 20 ms timers;
//  2. burst: 1,000 sets of /ch/4/fader in one second from a second thread, each a different
//     level; counts the values the table took (in order, through the table's announcements),
//     the last value, and the longest gap of a 5 ms timer on the window's thread meanwhile.
//   qxr90-osc-bench [SETS]     (default 200 latency samples)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "app/app_osc.h"
#include "osc/osc_client.h"
#include "osc/osc_server.h"
#include "protocol/messages.h"
#include "sim_process.h"
#include "surface_bench.h"
#include "surface_session.h"

namespace {

using bench::bench_clock;
using bench::percentile;
using bench::timed_link;

// The table's announcements, forwarded to the program's hooks; records one id's values.
class recording_hooks final : public param_hooks {
  public:
    explicit recording_hooks(param_hooks& next) : next_(next) {}
    uint16_t id = 0;
    std::vector<uint16_t> values;
    void page_param_changed(uint16_t i, uint16_t v, bool dc) override {
        if (i == id) values.push_back(v);
        next_.page_param_changed(i, v, dc);
    }
    void panel_refresh_soon() override { next_.panel_refresh_soon(); }
    bool unlock_screen_up() override { return next_.unlock_screen_up(); }
    bool mode_recall_pending() override { return next_.mode_recall_pending(); }

  private:
    param_hooks& next_;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int sets = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    QApplication qapp(argc, argv);
    sim_process sim;
    if (!sim.start({})) {
        std::printf("qxr90-sim did not start\n");
        return 1;
    }
    QTimer drain;
    QObject::connect(&drain, &QTimer::timeout, [&] {
        for (int k = 0; k < 200 && !sim.read_line(0).empty(); ++k) {
        }
    });
    drain.start(20);
    e2e::surface_session surface;
    surface.start(static_cast<uint16_t>(sim.udp_port),
                  e2e::loopback_discovery(static_cast<uint16_t>(sim.udp_port)));
    if (!surface.connect_first_device(3000) || !surface.wait_read_finished(8000) ||
        !surface.show_layer(0)) {
        std::printf("the surface did not come online\n");
        return 1;
    }
    {
        e2e::loopback_socket probe;
        osc_settings_get().port = probe.port();
    }
    app_osc osc;
    osc_test::client cue;
    if (!osc.running() || !cue.ok()) {
        std::printf("the OSC server did not start\n");
        return 1;
    }
    cue.target(osc_server_port());
    timed_link link;
    protocol_io_set(&link);

    // 1. Latency of single sets.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> gap_ms(30, 50);
    std::vector<double> ms;
    int lost = 0;
    link.id = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    for (int k = 0; k < sets; ++k) {
        const float db = (k % 2) ? -10.0f : -20.0f;
        link.value = static_cast<uint16_t>((param_get(link.id) & LEVEL_FLAGS) |
                                           (db < -15 ? LEVEL_UNITY - 200 : LEVEL_UNITY - 100));
        link.found = false;
        const auto t0 = bench_clock::now();
        cue.send_float("/ch/3/fader", db);
        // The event loop as the program runs it (QTest::qWaitFor sleeps 10 ms between looks).
        if (bench::run_until([&] { return link.found; }, 1000))
            ms.push_back(std::chrono::duration<double, std::milli>(link.seen - t0).count());
        else
            ++lost;
        QTest::qWait(gap_ms(rng));
    }
    std::printf(
        "OSC set -> write frame on the wire, %zu sets: p50 %.2f ms, p90 %.2f ms, "
        "p99 %.2f ms, max %.2f ms, not sent within 1 s: %d\n",
        ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.99),
        percentile(ms, 1.0), lost);

    // 2. A thousand sets in one second.
    constexpr int BURST = 1000;
    recording_hooks hooks(param_hooks_get());
    hooks.id = param_id(BLOCK_CHANNEL, 3, CH_FADER);
    param_hooks_set(&hooks);
    const osc_counters before = osc_server_counters();
    link.write_times.clear();
    link.count_writes = true;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        osc_test::client burst;
        burst.target(osc_server_port());
        const auto start = bench_clock::now();
        for (int k = 0; k < BURST; ++k) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * k));
            burst.send_float("/ch/4/fader", -100.0f + 0.1f * static_cast<float>(k));
        }
        done = true;
    });
    QElapsedTimer since;
    since.start();
    qint64 last = 0, longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = since.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    beat.start(5);
    // A burst that never completes shows in the counts printed below.
    (void)QTest::qWaitFor([&] { return done.load(); }, 5000);
    (void)QTest::qWaitFor(
        [&] {
            return osc_server_counters().writes - before.writes >= static_cast<uint32_t>(BURST);
        },
        2000);
    QTest::qWait(200);
    beat.stop();
    sender.join();
    link.count_writes = false;
    // The data center's rule: most write frames in any second and within any 5 ms.
    size_t most_second = 0, most_5ms = 0;
    const auto& at = link.write_times;
    for (size_t i = 0, j = 0, k = 0; i < at.size(); ++i) {
        while (j < at.size() && at[j] - at[i] < std::chrono::seconds(1))
            ++j;
        while (k < at.size() && at[k] - at[i] < std::chrono::milliseconds(5))
            ++k;
        most_second = std::max(most_second, j - i);
        most_5ms = std::max(most_5ms, k - i);
    }
    std::printf("burst write frames: %zu in all, at most %zu in any second, %zu within 5 ms\n",
                at.size(), most_second, most_5ms);
    int in_order = 0;
    for (size_t k = 0; k < hooks.values.size(); ++k)
        if ((hooks.values[k] & LEVEL_BITS) == static_cast<uint16_t>(200 + k)) ++in_order;
    std::printf(
        "burst of %d sets in 1 s: %u taken, %zu announced, %d in order, last level %u "
        "(expected %d), errors %u, longest gap of a 5 ms timer %lld ms\n",
        BURST, osc_server_counters().writes - before.writes, hooks.values.size(), in_order,
        param_get(hooks.id) & LEVEL_BITS, 200 + BURST - 1,
        osc_server_counters().errors - before.errors, static_cast<long long>(longest));
    param_hooks_set(nullptr);
    protocol_io_set(nullptr);
    surface.stop();
    return 0;
}
