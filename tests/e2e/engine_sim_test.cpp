// The protocol engine against the simulator over real UDP on 127.0.0.1: the pump, the
// schedulers and the transport together, as the program runs them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "engine_loop.h"
#include "link/transport.h"
#include "platform/wake.h"
#include "protocol/engine.h"
#include "protocol/engine_fixture.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "sim_process.h"

namespace {

// Fixture that runs the engine on the real transport, with its callbacks recorded as text in one
// log. A test connects, issues a request, then calls pump_until, which pumps once before it first
// tests the condition. State read right after a successful wait is therefore that of the pass
// which met the condition.
class engine_sim : public ::testing::Test {
  protected:
    // Declared before the hooks that point to it: members are destroyed in reverse order, so the
    // log outlives them.
    event_log log;
    recording_hooks hooks;
    recording_table_hooks table_hooks;
    sim_process sim;

    void SetUp() override {
        core_state_reset();  // the engine on the real transport
        protocol_init();
        hooks.log = &log;
        table_hooks.log = &log;
        hooks.install();
        param_hooks_set(&table_hooks);
    }
    // Runs while the fixture's members still exist, so the reset happens before the installed
    // hooks are destroyed.
    void TearDown() override { core_state_reset(); }

    // Starts the simulator and connects the surface's UDP link to it.
    void connect(std::vector<std::string> args = {},
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
        ASSERT_TRUE(sim.start(args, false, env)) << "qxr90-sim did not start from " QX_BINARY_DIR;
        // The port is known only once the simulator has started, and it must be in the
        // configuration before the transport opens.
        link_config.udp_port = static_cast<uint16_t>(sim.udp_port);
        app.link_type = LINK_UDP;
        transport_open();
        // The peer address is kept in network byte order, hence htonl.
        peer_address_set(htonl(INADDR_LOOPBACK));
    }
};

TEST_F(engine_sim, full_read_completes_and_names_follow) {
    connect();
    const uint16_t fader = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    param_put(fader, 0);
    // Mode 0 is planted so that the 1 expected at the end must have come in after this point.
    param_put(PARAM_CURRENT_MODE, 0);
    ::testing::internal::CaptureStdout();
    full_read();
    // The three waits keep their results instead of asserting, because a failed ASSERT would leave
    // the test with stdout still captured.
    const bool finished = pump_until([&] { return log.has("loading_box_hide"); });
    const bool named = pump_until([&] { return log.has("device_name_show QX-R90"); });
    const bool strips = pump_until([&] { return log.has("strip_names_refresh"); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(finished);
    EXPECT_NE(out.find("read finished!\n"), std::string::npos);
    // First and last occurrence at the same position means the line was printed exactly once.
    EXPECT_EQ(out.find("read finished!"), out.rfind("read finished!"));
    EXPECT_TRUE(read_complete());
    EXPECT_EQ(app.link_online, 1);
    EXPECT_EQ(param_get(fader), param_default(fader));
    EXPECT_EQ(param_get(PARAM_CURRENT_MODE), 1);
    EXPECT_TRUE(named) << "an unnamed mixer is given the product name";
    EXPECT_TRUE(strips);
    EXPECT_FALSE(reads_pending());
}

TEST_F(engine_sim, write_is_acknowledged_and_stored_at_the_data_center) {
    connect();
    const uint16_t fader = param_id(BLOCK_AUX, 1, AUX_FADER);
    // The value is 32768 + 1000 = 33768, with the top bit set.
    param_set_quiet(fader, 0x8000 | 1000);
    ASSERT_TRUE(param_write_pending(fader));
    ASSERT_TRUE(pump_until([&] { return !param_write_pending(fader); }));
    // Only the low six bits must be zero; the upper two are not checked.
    EXPECT_EQ(param_write_state(fader) & 0x3F, 0) << "settled by the acknowledgement";
    // Overwrites the surface's copy, so 33768 can return only through the read requested next.
    param_put(fader, 0);
    param_request(fader);
    ASSERT_TRUE(pump_until([&] { return param_get(fader) == (0x8000 | 1000); }));
}

// A data center that applies writes but never acknowledges them: after the last attempt the
// surface counts the write as given up and reads the value back from the mixer.
TEST_F(engine_sim, a_write_never_acknowledged_is_given_up_and_read_back) {
    connect({"--no-ack"});
    const uint16_t fader = param_id(BLOCK_AUX, 2, AUX_FADER);
    param_set_quiet(fader, 0x8000 | 900);
    ASSERT_TRUE(pump_until([] { return writes_given_up() == 1; }));
    EXPECT_FALSE(param_write_pending(fader));
    // Must be checked before any further pumping, since the reply would clear the pending read.
    EXPECT_TRUE(param_read_pending(fader)) << "read back";
    param_put(fader, 0);  // what the read must restore: the mixer's value
    ASSERT_TRUE(pump_until([&] { return !param_read_pending(fader); }));
    EXPECT_EQ(param_get(fader), 0x8000 | 900);
    // Still one: the read-back did not lead to a second write being given up.
    EXPECT_EQ(writes_given_up(), 1u);
}

TEST_F(engine_sim, change_pushed_by_the_data_center_arrives) {
    connect();
    param_request(PARAM_STATUS);  // the keep-alive poll makes the surface its client
    ASSERT_TRUE(pump_until([] { return app.link_online == 1; }));
    sim.command("set 300 1234");
    // The log entry carries id and value, so an earlier change to another parameter cannot end the
    // wait.
    ASSERT_TRUE(pump_until([&] { return log.has("param_changed 300 1234 dc"); }));
    EXPECT_EQ(param_get(300), 1234);
    sim.command("key 6");
    ASSERT_TRUE(pump_until([&] { return log.has("nav_to 0 0"); }));
}

TEST_F(engine_sim, recall_and_save_are_acknowledged) {
    connect();
    mode_save_start(3);
    // Success and pending are separate states: a finished save must report the first and leave the
    // second at 0. The recall below follows the same rule.
    ASSERT_TRUE(pump_until([] { return mode_save_succeeded(); }));
    EXPECT_EQ(mode_save_pending(), 0);
    mode_recall_start(3);
    ASSERT_TRUE(pump_until([] { return mode_recall_succeeded(); }));
    EXPECT_EQ(mode_recall_pending(), 0);
    ASSERT_TRUE(pump_until([] { return read_complete(); })) << "a recall reads everything again";
}

TEST_F(engine_sim, password_and_factory_reset_results_are_shown) {
    connect({"--password-env", "QX_ENGINE_TEST_SECRET"}, {{"QX_ENGINE_TEST_SECRET", "abc123"}});
    // The return value is 1 for the wrong and the right password alike; the verdict is the number
    // logged later, 0 for refused and 1 for changed. The wrong attempt goes first, while the
    // starting password still holds.
    ASSERT_EQ(password_change_command("wrong", "x"), 1);
    ASSERT_TRUE(pump_until([&] { return log.has("password_changed 0"); }));
    ASSERT_EQ(password_change_command("abc123", "newpw"), 1);
    ASSERT_TRUE(pump_until([&] { return log.has("password_changed 1"); }));
    factory_reset_command();
    ASSERT_TRUE(pump_until([&] { return log.has("factory_reset_done"); }));
}

TEST_F(engine_sim, foreign_identity_stops_the_link) {
    connect({"--foreign-identity"});
    identity_request();
    ASSERT_TRUE(pump_until([&] { return log.has("identity_notice"); }));
    // The notice alone is not enough: by the same pass the link must be stopped and disabled, the
    // mismatch flagged and the peer address back to 0.
    EXPECT_EQ(app.link_type, LINK_STOPPED);
    EXPECT_EQ(app.link_enabled, 0);
    EXPECT_EQ(app.identity_mismatch, 1);
    EXPECT_EQ(peer_address_get(), 0u);
}

}  // namespace
