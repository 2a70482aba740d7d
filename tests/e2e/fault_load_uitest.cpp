// The whole surface, with its real event loop and status timer, against a simulator that
// restarts, falls silent or floods it with notifications.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/status.h"
#include "sim_process.h"
#include "surface_session.h"
#include "table_agreement.h"

namespace {

constexpr int CONNECT_LIMIT_MS = 3000;
constexpr int READ_LIMIT_MS = 6000;  // online at the next status tick, re-read 1 s later

class fault_surface : public ::testing::Test {
  protected:
    void SetUp() override {
        drain.setInterval(20);
        drain.callOnTimeout([this] {
            for (int k = 0; sim && k < 200 && !sim->read_line(0).empty(); ++k) {
            }
        });
    }
    void TearDown() override {
        drain.stop();
        surface.stop();
        if (sim) sim->stop();
    }

    // Starts a simulator (on the port of the previous one, if any) and keeps its output
    // pipe drained from the event loop.
    void start_sim(std::vector<std::string> args) {
        const int port = sim ? sim->udp_port : 0;
        if (sim) sim->stop();
        if (port != 0) args.insert(args.end(), {"--port", std::to_string(port)});
        sim = std::make_unique<sim_process>();
        ASSERT_TRUE(sim->start(args)) << "qxr90-sim did not start from " QX_BINARY_DIR;
        drain.start();
    }

    // The program's start, "Connect" in the device list, and the run to the end of the
    // re-read that follows going online.
    void connect_and_read(std::vector<std::string> args) {
        ASSERT_NO_FATAL_FAILURE(start_sim(std::move(args)));
        const auto port = static_cast<uint16_t>(sim->udp_port);
        surface.start(port, e2e::loopback_discovery(port));
        ASSERT_TRUE(surface.connect_first_device(CONNECT_LIMIT_MS));
        ASSERT_TRUE(surface.wait_read_finished(READ_LIMIT_MS))
            << "online " << int(app.link_online) << " complete " << read_complete();
    }

    std::string disagreement() {
        drain.stop();  // the dump's lines are read here
        std::string d = table_disagreement(sim->table());
        drain.start();
        return d;
    }

    std::unique_ptr<sim_process> sim;
    QTimer drain;
    e2e::surface_session surface;
};

bool shown_online() {
    return global_bar_get() && global_bar_get()->link_shown_online();
}

// The data center goes away long enough to be missed, then comes back with its factory
// table: the surface shows the link lost, then online again, and reads everything anew.
TEST_F(fault_surface, a_restarted_data_center_is_missed_then_found_and_read_again) {
    ASSERT_NO_FATAL_FAILURE(connect_and_read({}));
    const uint16_t id = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    const uint16_t moved = LEVEL_ON_FLAG | (LEVEL_UNITY - 123);
    sim->command("set " + std::to_string(id) + " " + std::to_string(moved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return param_get(id) == moved; }, 2000));

    QElapsedTimer down;
    down.start();
    sim->stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !app.link_online && !shown_online(); }, 8000));
    const qint64 offline_after = down.elapsed();
    EXPECT_GE(offline_after, LINK_SILENCE_MS - 1000) << "heartbeats were up to 1 s old";

    bool box_seen = false;
    ASSERT_NO_FATAL_FAILURE(start_sim({}));
    const bool back = QTest::qWaitFor(
        [&] {
            box_seen = box_seen || loading_box_visible();
            return shown_online() && box_seen && read_complete() && !reads_pending() &&
                   !loading_box_visible();
        },
        READ_LIMIT_MS + 2000);
    std::printf(
        "restart: offline %lld ms after the data center stopped; back and read again "
        "%lld ms after it restarted\n",
        static_cast<long long>(offline_after),
        static_cast<long long>(down.elapsed() - offline_after));
    ASSERT_TRUE(back) << "online " << int(app.link_online) << " box seen " << box_seen
                      << " complete " << read_complete();
    EXPECT_EQ(param_get(id), param_default(id)) << "the restarted table was read";
    EXPECT_EQ(disagreement(), "");
}

// The data center stops answering and sending: the link counts as lost once 5100 ms have
// passed since the last frame, and not earlier (the status timer looks once a second).
TEST_F(fault_surface, silence_takes_the_link_offline_after_5100_ms_and_not_before) {
    constexpr int SILENT_AFTER_S = 6;
    ASSERT_NO_FATAL_FAILURE(connect_and_read({"--silent-after", std::to_string(SILENT_AFTER_S)}));
    using steady = std::chrono::steady_clock;
    uint32_t last_beat = app.last_heartbeat_ms;
    auto last_beat_at = steady::now();
    bool online_while_silent_enough = false;
    const bool offline = QTest::qWaitFor(
        [&] {
            if (app.last_heartbeat_ms != last_beat) {
                last_beat = app.last_heartbeat_ms;
                last_beat_at = steady::now();
            }
            if (app.link_online && tick_ms() - last_beat > LINK_SILENCE_MS + 1500)
                online_while_silent_enough = true;
            return !app.link_online;
        },
        SILENT_AFTER_S * 1000 + 9000);
    const auto silence =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - last_beat_at).count();
    const uint32_t silence_ticks = tick_ms() - last_beat;
    std::printf("silence: offline after %lld ms without a frame (status clock %u ms)\n",
                static_cast<long long>(silence), silence_ticks);
    ASSERT_TRUE(offline);
    EXPECT_GE(silence_ticks, LINK_SILENCE_MS);
    EXPECT_GE(silence, LINK_SILENCE_MS - 20) << "measured on the event loop's passes";
    EXPECT_LE(silence, LINK_SILENCE_MS + 1000 + 1500) << "one status period late at most, "
                                                         "plus slack for a loaded machine";
    EXPECT_FALSE(online_while_silent_enough);
    EXPECT_TRUE(QTest::qWaitFor([] { return !shown_online(); }, 500));
}

// 2,000 values changed at the mixer within one second, one notification each, while the
// layer page shows strips: every value lands, and no pass of the pump keeps the window
// waiting long. A 2 ms probe timer shows how late the event loop got.
TEST_F(fault_surface, a_burst_of_2000_notifications_in_a_second_loses_none) {
    constexpr int COUNT = 2000;
    constexpr uint16_t FIRST = PARAM_CHANNEL_FIRST;
    constexpr auto PASS_BOUND = std::chrono::milliseconds(250);  // target 20 ms
    ASSERT_NO_FATAL_FAILURE(connect_and_read({}));
    ASSERT_TRUE(surface.show_layer(0));
    std::vector<uint16_t> expected(COUNT);
    for (int k = 0; k < COUNT; ++k)
        expected[static_cast<size_t>(k)] = static_cast<uint16_t>(param_get(FIRST + k) ^ 1);

    QElapsedTimer since;
    qint64 last_probe = -1, longest_gap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.callOnTimeout([&] {
        const qint64 now = since.elapsed();
        if (last_probe >= 0 && now - last_probe > longest_gap) longest_gap = now - last_probe;
        last_probe = now;
    });
    app_runtime::longest_step_reset();
    since.start();
    probe.start(2);
    sim->command("burst " + std::to_string(COUNT) + " 1000 " + std::to_string(FIRST));
    int arrived = 0;
    const bool all = QTest::qWaitFor(
        [&] {
            arrived = 0;
            for (int k = 0; k < COUNT; ++k)
                arrived += param_get(FIRST + k) == expected[static_cast<size_t>(k)];
            return arrived == COUNT;
        },
        6000);
    const qint64 took = since.elapsed();
    probe.stop();
    const auto longest = app_runtime::longest_step();
    std::printf(
        "burst: %d of %d notifications in the table after %lld ms; longest pump pass "
        "%.1f ms; longest event-loop gap %lld ms (2 ms probe)\n",
        arrived, COUNT, static_cast<long long>(took), longest.count() / 1000.0,
        static_cast<long long>(longest_gap));
    EXPECT_TRUE(all) << arrived << " of " << COUNT;
    EXPECT_LT(longest, PASS_BOUND);
    EXPECT_EQ(disagreement(), "");
}

}  // namespace
