// The protocol engine on the real UDP transport against a misbehaving simulator: seeded loss
// in both directions during a full read and a burst of writes, a foreign identity, and
// datagrams from endpoints other than the data center's.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/status.h"
#include "link/transport.h"
#include "platform/wake.h"
#include "protocol/engine.h"
#include "protocol/engine_fixture.h"
#include "protocol/messages.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "sim_process.h"
#include "table_agreement.h"

namespace {

using clock_type = std::chrono::steady_clock;

int ms_since(clock_type::time_point t) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - t).count());
}

// The real transport underneath, with every frame the engine sends kept.
struct tapping_io : protocol_io {
    std::vector<bytes> sent;
    void send(const uint8_t* f, int len) override {
        sent.emplace_back(f, f + len);
        protocol_io::send(f, len);
    }
};

// Ids of every parameter read request (type 6) in `frames`.
std::set<uint16_t> ids_read(const std::vector<bytes>& frames) {
    std::set<uint16_t> out;
    for (const bytes& f : frames)
        if (f[2] == MSG_PARAM_READ)
            for (size_t at = FRAME_HEADER_SIZE; at + 2 <= static_cast<size_t>(f[1]); at += 2)
                out.insert(be16_at(f, at));
    return out;
}

// The status timer's calls into the engine, as the program wires them (no screens here).
struct engine_status_ops : status_ops {
    event_log* log = nullptr;
    std::vector<std::pair<uint32_t, std::function<void()>>> later;
    void param_request(uint16_t id) override { ::param_request(id); }
    void param_request_span(uint16_t first, uint16_t last) override {
        ::param_request_span(first, last);
    }
    bool device_list_is_open() override { return false; }
    void loading_box_show() override { log->add("loading_box_show"); }
    void global_bar_set_link(bool online) override {
        log->add(std::string("link ") + (online ? "online" : "offline"));
    }
    void identity_request() override { ::identity_request(); }
    void call_later(uint32_t ms, std::function<void()> fn) override {
        later.emplace_back(tick_ms() + ms, std::move(fn));
    }
    void full_read() override { ::full_read(); }
    void transport_close() override { ::transport_close(); }
    void run_due() {
        for (size_t i = 0; i < later.size();) {
            if (static_cast<int32_t>(tick_ms() - later[i].first) < 0) {
                ++i;
                continue;
            }
            auto fn = std::move(later[i].second);
            later.erase(later.begin() + static_cast<long>(i));
            fn();
        }
    }
};

class fault_load : public ::testing::Test {
  protected:
    event_log log;
    recording_hooks hooks;
    recording_table_hooks table_hooks;
    tapping_io tap;
    engine_status_ops status;
    sim_process sim;
    bool status_timer = false;  // run the one-second status tick in pump_until

    void SetUp() override {
        core_state_reset();
        protocol_init();
        hooks.log = &log;
        table_hooks.log = &log;
        status.log = &log;
        hooks.install();
        param_hooks_set(&table_hooks);
        protocol_io_set(&tap);
    }
    void TearDown() override {
        protocol_io_set(nullptr);
        core_state_reset();
    }

    void connect(const std::vector<std::string>& args) {
        ASSERT_TRUE(sim.start(args)) << "qxr90-sim did not start from " QX_BINARY_DIR;
        link_config.udp_port = static_cast<uint16_t>(sim.udp_port);
        app.link_type = LINK_UDP;
        transport_open();
        peer_address_set(htonl(INADDR_LOOPBACK));
    }

    // The main loop's protocol side (and the status timer when enabled) until `done` holds
    // or `limit_ms` passed; the simulator's output is drained on the way.
    bool pump_until(const std::function<bool()>& done, int limit_ms) {
        const auto start = clock_type::now();
        auto next_status = start;
        for (int pass = 0; pass < 200000 && ms_since(start) < limit_ms; ++pass) {
            pollfd p{wake_init(), POLLIN, 0};
            poll(&p, 1, static_cast<int>(TICK_PERIOD_MS));
            wake_drain();
            protocol_pump();
            if (status_timer && clock_type::now() >= next_status) {
                next_status += std::chrono::milliseconds(1000);
                status_tick(status);
            }
            status.run_due();
            for (int k = 0; k < 500 && !sim.read_line(0).empty(); ++k) {
            }
            if (done()) return true;
        }
        return false;
    }

    std::string disagreement() { return table_disagreement(sim.table()); }

    // Frames the simulator received (handled or lost on the way in), by its event lines.
    int frames_received() {
        return count_in_output("] 127.0.0.1:") + count_in_output("] lost on the way in");
    }

    int count_in_output(const std::string& what) {
        int n = 0;
        for (size_t at = 0; (at = sim.output().find(what, at)) != std::string::npos; ++at)
            ++n;
        return n;
    }
};

const std::vector<std::string> LOSSY = {"-v", "--drop", "0.2", "--drop-in", "0.2"};

std::vector<std::string> lossy(const char* seed) {
    std::vector<std::string> a = LOSSY;
    a.insert(a.end(), {"--seed", seed});
    return a;
}

// Every value the surface holds differs from the data center's until the read brings it.
TEST_F(fault_load, a_full_read_under_loss_both_ways_completes_and_the_tables_agree) {
    ASSERT_NO_FATAL_FAILURE(connect(lossy("11")));
    for (int id = 0; id < PARAM_COUNT; ++id)
        param_put(id, static_cast<uint16_t>(param_get(id) ^ 0x4000));
    const auto start = clock_type::now();
    full_read();
    const bool done =
        pump_until([] { return read_complete() && !reads_pending() && !writes_pending(); }, 30000);
    const int took = ms_since(start);
    std::printf(
        "full read under 20 %% loss: %d ms, %zu frames sent, %d dropped out, %d in, %u "
        "reads given up\n",
        took, tap.sent.size(), count_in_output("] dropped type"),
        count_in_output("] lost on the way in"), reads_given_up());
    ASSERT_TRUE(done) << "read complete " << read_complete() << " reads " << reads_pending();
    EXPECT_GT(count_in_output("] dropped type"), 0);
    EXPECT_GT(count_in_output("] lost on the way in"), 0);
    EXPECT_EQ(reads_given_up(), 0u);
    EXPECT_EQ(disagreement(), "");
}

// 200 values changed at once: each write is acknowledged, or given up and read back; either
// way the surface ends up showing what the data center holds.
TEST_F(fault_load, a_burst_of_200_writes_under_loss_both_ways_ends_in_agreement) {
    ASSERT_NO_FATAL_FAILURE(connect(lossy("23")));
    constexpr int COUNT = 200;
    constexpr uint16_t FIRST = PARAM_CHANNEL_FIRST;
    const size_t sent_before = tap.sent.size();
    const auto start = clock_type::now();
    for (int id = FIRST; id < FIRST + COUNT; ++id)
        param_set_quiet(id, static_cast<uint16_t>(param_get(id) ^ 1));
    const bool done = pump_until([] { return !writes_pending() && !reads_pending(); }, 30000);
    // A given-up write's read-back is requested one resend period after its last attempt.
    pump_until([] { return false; }, 300);
    const bool settled = pump_until([] { return !writes_pending() && !reads_pending(); }, 10000);
    const int took = ms_since(start);
    const std::vector<bytes> burst(tap.sent.begin() + static_cast<long>(sent_before),
                                   tap.sent.end());
    const std::set<uint16_t> read_back = ids_read(burst);
    std::printf(
        "200 writes under 20 %% loss: %d ms, %zu frames sent, %u given up, %zu ids read "
        "back, %d dropped out, %d in\n",
        took, burst.size(), writes_given_up(), read_back.size(), count_in_output("] dropped type"),
        count_in_output("] lost on the way in"));
    ASSERT_TRUE(done && settled);
    EXPECT_EQ(read_back.size(), writes_given_up()) << "exactly the given-up writes are read back";
    for (uint16_t id : read_back)
        EXPECT_TRUE(id >= FIRST && id < FIRST + COUNT) << id;
    for (int id = FIRST; id < FIRST + COUNT; ++id)
        EXPECT_FALSE(param_write_pending(id) || param_read_pending(id)) << id;
    EXPECT_EQ(disagreement(), "");
}

// The status timer runs as in the program: online, identity asked, foreign device, stopped.
// From then on the data center receives nothing, through several status ticks.
TEST_F(fault_load, a_foreign_identity_stops_the_link_and_nothing_more_is_sent) {
    ASSERT_NO_FATAL_FAILURE(connect({"-v", "--foreign-identity"}));
    status_timer = true;
    ASSERT_TRUE(pump_until([] { return app.link_type == LINK_STOPPED; }, 5000)) << sim.output();
    EXPECT_TRUE(log.has("identity_notice"));
    EXPECT_EQ(app.identity_mismatch, 1);
    EXPECT_EQ(peer_address_get(), 0u);
    // Let the answers in flight land, then count what still arrives over 2.5 s.
    pump_until([] { return false; }, 200);
    const int received_before = frames_received();
    const size_t sent_before = tap.sent.size();
    pump_until([] { return false; }, 2500);
    EXPECT_GT(received_before, 0);
    EXPECT_EQ(frames_received(), received_before) << sim.output();
    std::map<int, int> types;
    for (size_t i = sent_before; i < tap.sent.size(); ++i)
        ++types[tap.sent[i][2]];
    std::string by_type;
    for (const auto& [type, n] : types)
        by_type += " type " + std::to_string(type) + ": " + std::to_string(n);
    std::printf(
        "after the foreign identity: %zu frames handed to the stopped link (%s), none "
        "arrived\n",
        tap.sent.size() - sent_before, by_type.c_str());
}

// Notifications worth nearly twice the transport's fifo arrive while the main loop is busy
// elsewhere: they wait (in the socket) instead of being cut, and every one lands afterwards.
TEST_F(fault_load, a_flood_arriving_while_the_loop_is_busy_loses_nothing) {
    constexpr int COUNT = 200;  // 9 bytes each: 1,800 bytes
    constexpr uint16_t FIRST = PARAM_CHANNEL_FIRST;
    ASSERT_NO_FATAL_FAILURE(connect({}));
    param_request(PARAM_STATUS);  // the keep-alive poll makes the surface its client
    ASSERT_TRUE(pump_until([] { return app.link_online == 1; }, 3000));
    std::vector<uint16_t> expected;
    for (int id = FIRST; id < FIRST + COUNT; ++id)
        expected.push_back(static_cast<uint16_t>(param_get(id) ^ 1));
    sim.command("burst " + std::to_string(COUNT) + " 0 " + std::to_string(FIRST));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the busy loop
    int arrived = 0;
    const bool all = pump_until(
        [&] {
            arrived = 0;
            for (int k = 0; k < COUNT; ++k)
                arrived += param_get(FIRST + k) == expected[static_cast<size_t>(k)];
            return arrived == COUNT;
        },
        3000);
    EXPECT_TRUE(all) << arrived << " of " << COUNT;
}

struct stray_sender {
    const char* name;
    const char* address;
    bool data_center_port;  // else any free port
    uint16_t id;
};

const stray_sender stray_senders[] = {
    {"another_address_same_port", "127.0.0.2", true, 300},
    {"same_address_another_port", "127.0.0.1", false, 301},
    {"another_address_another_port", "127.0.0.3", false, 302},
};

// Only the data center's own address and port are listened to; anyone else on the loopback
// network is ignored, and nothing of theirs is echoed back.
TEST_F(fault_load, datagrams_from_any_other_endpoint_are_ignored) {
    ASSERT_NO_FATAL_FAILURE(connect({"-v"}));
    param_request(PARAM_STATUS);  // the keep-alive poll makes the surface its client
    ASSERT_TRUE(pump_until([] { return app.link_online == 1; }, 3000));
    const int echoes_before = count_in_output("notification echoed");
    for (const stray_sender& row : stray_senders) {
        const std::string port = row.data_center_port ? std::to_string(sim.udp_port) : "0";
        sim.command("stray " + std::string(row.address) + " " + port + " " +
                    std::to_string(row.id) + " 4321");
    }
    // A change from the data center itself, sent after them, marks when they have landed.
    sim.command("set 303 1234");
    ASSERT_TRUE(pump_until([&] { return log.has("param_changed 303 1234 dc"); }, 3000));
    pump_until([] { return false; }, 100);
    for (const stray_sender& row : stray_senders) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(count_in_output(std::string("stray from ") + row.address), 0) << sim.output();
        EXPECT_EQ(param_get(row.id), param_default(row.id));
        EXPECT_FALSE(log.has("param_changed " + std::to_string(row.id) + " 4321 dc"));
    }
    EXPECT_EQ(count_in_output("notification echoed"), echoes_before + 1) << "only the real one";
}

}  // namespace
