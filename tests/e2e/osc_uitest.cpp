// A cue program against the whole surface against the simulator, over loopback: OSC sets reach
// the data center as the pages' writes do (sent, acknowledged) and show on the layer page;
// changes at the mixer and a recalled mode reach a subscribed cue program.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>
#include <memory>
#include <string>

#include "app/app_osc.h"
#include "osc/osc_client.h"
#include "osc/osc_server.h"
#include "sim_surface_test.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 5000;  // a loaded machine may starve the simulator a while
constexpr int RECALL_LIMIT_MS = 8000;  // acknowledged, then the whole table read again

// A port nobody listens on now: bound once on loopback to learn a free number.
uint16_t free_port() {
    e2e::loopback_socket probe;
    return probe.port();
}

class osc_e2e : public e2e::online_surface_test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(online_surface_test::SetUp());
        ASSERT_TRUE(surface.show_layer(0));
        // As "-osc PORT" sets it; the program starts the server the same way.
        osc_settings_get().port = free_port();
        osc = std::make_unique<app_osc>();
        ASSERT_TRUE(osc->running());
        ASSERT_TRUE(cue.ok());
        cue.target(osc_server_port());
    }
    void TearDown() override {
        osc.reset();
        sim_surface_test::TearDown();
    }

    std::optional<osc_test::message> wait_for(const std::string& path, int limit_ms) {
        return cue.wait_for(path, limit_ms, [] { QTest::qWait(2); });
    }

    std::unique_ptr<app_osc> osc;
    osc_test::client cue;
};

TEST_F(osc_e2e, a_set_fader_and_mute_are_held_by_the_mixer_and_shown_on_the_layer_page) {
    const uint16_t fader = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    const uint16_t on = param_id(BLOCK_CHANNEL, 2, CH_ON);
    channel_strip* ch3 = surface.strip(STRIP_CHANNEL, 2);
    ASSERT_NE(ch3, nullptr);
    ASSERT_NE(ch3->strip_fader()->value(), -100);
    ASSERT_FALSE(channel_strip_is_muted(ch3));

    cue.send_float("/ch/3/fader", -10.0f);
    cue.send_int("/ch/3/mute", 1);
    // Acknowledged by the data center with the same values: the marks are cleared by that.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return (param_get(fader) & LEVEL_BITS) == 1100 && param_get(on) == 0 &&
                   !param_write_pending(fader) && !param_write_pending(on);
        },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(ch3->strip_fader()->value(), -100);
    EXPECT_TRUE(channel_strip_is_muted(ch3));

    cue.send("/ch/3/fader");
    const std::optional<osc_test::message> m = wait_for("/ch/3/fader", ANSWER_LIMIT_MS);
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->numbers.at(0), -10.0f);

    const QString dir = QStringLiteral(QX_BINARY_DIR "/e2e_shots");
    QDir().mkpath(dir);
    EXPECT_TRUE(surface.window()->grab().toImage().save(dir + "/osc_ch3_fader_mute.png"));
    // Last: the simulator takes the asker for its surface until the surface's next frame.
    EXPECT_EQ(e2e::read_back(static_cast<uint16_t>(sim.udp_port), fader), param_get(fader));
    EXPECT_EQ(e2e::read_back(static_cast<uint16_t>(sim.udp_port), on), 0);
}

TEST_F(osc_e2e, a_subscriber_follows_the_mixer_coalesced_and_a_bad_address_gets_an_error) {
    cue.send("/subscribe");
    ASSERT_TRUE(wait_for("/subscribe", ANSWER_LIMIT_MS));

    // Five values of one fader in one notification: one message, the last value.
    const uint16_t id = param_id(BLOCK_CHANNEL, 4, CH_FADER);
    std::string set = "set";
    for (int k = 1; k <= 5; ++k)
        set += " " + std::to_string(id) + " " + std::to_string(LEVEL_ON_FLAG | (1000 + 10 * k));
    sim.command(set);
    std::optional<osc_test::message> m = wait_for("/ch/5/fader", ANSWER_LIMIT_MS);
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->numbers.at(0), -15.0f);
    EXPECT_FALSE(wait_for("/ch/5/fader", 200)) << "the values before the last were coalesced";
    EXPECT_EQ(surface.strip(STRIP_CHANNEL, 4)->strip_fader()->value(), -150);

    cue.send_float("/ch/3/fadr", 0.0f);
    m = wait_for("/error", ANSWER_LIMIT_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->texts.at(0), "/ch/3/fadr");
    EXPECT_FALSE(writes_pending());

    // A recalled mode: acknowledged, the table read again, the new current mode followed.
    cue.send_int("/mode/recall", 2);
    m = wait_for("/mode/current", RECALL_LIMIT_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->numbers.at(0), 2);
    EXPECT_TRUE(mode_recall_succeeded());
}

}  // namespace
