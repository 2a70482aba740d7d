// Phones against the whole surface against the simulator, over loopback: an aux PIN's send
// reaches the data center and is held there; a message for another aux, a wrong PIN and a
// locked surface change nothing; changes at the mixer reach the phone.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <memory>

#include "sim_surface_test.h"
#include "values/value_format.h"
#include "web/web_access.h"
#include "web/web_server.h"
#include "web_client.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 5000;  // a loaded machine may starve the simulator a while
constexpr const char* AUX2_PIN = "2222";
constexpr const char* ENGINEER_PIN = "90909090";

class web_e2e : public e2e::online_surface_test {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(online_surface_test::SetUp());
        ASSERT_TRUE(web_pin_set(1, AUX2_PIN));
        ASSERT_TRUE(web_pin_set(WEB_SLOT_ENGINEER, ENGINEER_PIN));
        std::string why;
        web_settings s;  // port 0: any free port, on loopback
        ASSERT_TRUE(server.start(s, why)) << why;
        ASSERT_TRUE(phone.open(server.port()));
    }
    void TearDown() override {
        phone.socket().close();
        sim_surface_test::TearDown();
    }

    // The data center's own value, read over its port.
    std::optional<uint16_t> held(uint16_t id) { return e2e::read_back(sim_port(), id); }

    web_server server;
    e2e::web_client phone;
};

TEST_F(web_e2e, an_aux_pin_sets_its_send_held_by_the_mixer_and_nothing_of_another_aux) {
    const uint16_t send = param_id(BLOCK_CHANNEL, 2, CH_SEND_AUX + 1);   // ch 3 -> aux 2
    const uint16_t other = param_id(BLOCK_CHANNEL, 2, CH_SEND_AUX + 2);  // ch 3 -> aux 3
    const uint16_t fader = param_id(BLOCK_CHANNEL, 2, CH_FADER);

    phone.send({{"t", "level"}, {"id", send}, {"db", 0.0}});
    ASSERT_TRUE(phone.wait_for(
        [](const QJsonObject& o) {
            return o.value("t").toString() == "refused" && o.value("why") == "not signed in";
        },
        ANSWER_LIMIT_MS));

    ASSERT_TRUE(phone.signed_in(AUX2_PIN, ANSWER_LIMIT_MS));
    const std::optional<QJsonObject> view = phone.wait_type("view", ANSWER_LIMIT_MS);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->value("role").toString(), "aux");
    const QJsonArray rows = view->value("rows").toArray();
    ASSERT_GT(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value("fader").toInt(), param_id(BLOCK_AUX, 1, AUX_FADER));
    bool lists_send = false;
    for (const QJsonValue& r : rows)
        lists_send = lists_send || r.toObject().value("fader").toInt() == send;
    EXPECT_TRUE(lists_send);

    phone.send({{"t", "level"}, {"id", send}, {"db", -6.0}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (param_get(send) & LEVEL_BITS) == 1140 && !param_write_pending(send); },
        ANSWER_LIMIT_MS));
    const std::optional<QJsonObject> pushed = phone.wait_value(
        send, [](const QJsonObject& o) { return o.value("db").toDouble() == -6.0; },
        ANSWER_LIMIT_MS);
    ASSERT_TRUE(pushed);
    EXPECT_TRUE(pushed->value("text").toString().contains("-6.0"))
        << pushed->value("text").toString().toStdString();

    // A typed value past the top is limited as typed entry limits it.
    phone.send({{"t", "level"}, {"id", send}, {"db", 500.0}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (param_get(send) & LEVEL_BITS) > 1140 && !param_write_pending(send); },
        ANSWER_LIMIT_MS));
    EXPECT_LE(param_display_value(send), 10.0 + 1e-6);
    const uint16_t top = param_get(send);

    // The bottom of the fader (null) is -inf, as the surface's fader bottom is.
    phone.send({{"t", "level"}, {"id", send}, {"db", QJsonValue()}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (param_get(send) & LEVEL_BITS) == 0 && !param_write_pending(send); },
        ANSWER_LIMIT_MS));
    ASSERT_TRUE(phone.wait_value(
        send, [](const QJsonObject& o) { return o.value("db").isNull(); }, ANSWER_LIMIT_MS));
    phone.send({{"t", "level"}, {"id", send}, {"db", 500.0}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return param_get(send) == top && !param_write_pending(send); }, ANSWER_LIMIT_MS));

    // Forged: another aux's send, and a channel fader, from the aux 2 connection.
    const uint16_t other_before = param_get(other);
    const uint16_t fader_before = param_get(fader);
    const uint32_t writes = server.counters().writes;
    phone.send({{"t", "level"}, {"id", other}, {"db", 5.0}});
    phone.send({{"t", "level"}, {"id", fader}, {"db", 5.0}});
    phone.send({{"t", "mute"}, {"id", param_id(BLOCK_CHANNEL, 2, CH_ON)}, {"muted", true}});
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(phone.wait_for(
            [](const QJsonObject& o) {
                return o.value("t").toString() == "refused" && o.value("why") == "not yours";
            },
            ANSWER_LIMIT_MS))
            << k;
    EXPECT_EQ(server.counters().writes, writes);
    EXPECT_EQ(param_get(other), other_before);
    EXPECT_EQ(param_get(fader), fader_before);
    EXPECT_FALSE(writes_pending());
    // Last: the simulator takes the asker for its surface until the surface's next frame.
    EXPECT_EQ(held(send), top);
    EXPECT_EQ(held(other), other_before);
    EXPECT_EQ(held(fader), fader_before);
}

TEST_F(web_e2e, a_change_at_the_mixer_reaches_the_phone_and_a_lock_stops_its_input) {
    ASSERT_TRUE(phone.signed_in(AUX2_PIN, ANSWER_LIMIT_MS));
    const uint16_t send = param_id(BLOCK_EFFECT, 0, FX_SEND_AUX + 1);  // effect 1 -> aux 2
    sim.command("set " + std::to_string(send) + " " + std::to_string(LEVEL_ON_FLAG | 1100));
    ASSERT_TRUE(phone.wait_value(
        send, [](const QJsonObject& o) { return o.value("db").toDouble() == -10.0; },
        ANSWER_LIMIT_MS));

    const uint16_t aux_on = param_id(BLOCK_AUX, 1, AUX_ON);
    sim.command("set " + std::to_string(aux_on) + " 0");
    ASSERT_TRUE(phone.wait_value(
        aux_on, [](const QJsonObject& o) { return o.value("muted").toBool(); }, ANSWER_LIMIT_MS));

    // Locked at the mixer: the phone is told, and its writes are refused.
    sim.command("set " + std::to_string(PARAM_LOCK_STATE) + " 1");
    ASSERT_TRUE(phone.wait_for(
        [](const QJsonObject& o) {
            return o.value("t").toString() == "state" && o.value("locked").toBool();
        },
        ANSWER_LIMIT_MS));
    phone.send({{"t", "mute"}, {"id", aux_on}, {"muted", false}});
    ASSERT_TRUE(phone.wait_for(
        [](const QJsonObject& o) {
            return o.value("t").toString() == "refused" && o.value("why") == "locked";
        },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(param_get(aux_on), 0);
}

// A data center that falls silent: the phone is told once the surface counts the link as
// lost, and its writes are refused while it is.
TEST_F(web_e2e, a_lost_link_is_told_and_its_writes_are_refused) {
    constexpr int OFFLINE_LIMIT_MS = LINK_SILENCE_MS + 4000;  // one status period, and slack
    ASSERT_TRUE(phone.signed_in(AUX2_PIN, ANSWER_LIMIT_MS));
    sim.command("silent");
    ASSERT_TRUE(phone.wait_for(
        [](const QJsonObject& o) {
            return o.value("t").toString() == "state" && !o.value("online").toBool(true);
        },
        OFFLINE_LIMIT_MS));
    const uint16_t send = param_id(BLOCK_CHANNEL, 0, CH_SEND_AUX + 1);
    const uint16_t before = param_get(send);
    phone.send({{"t", "level"}, {"id", send}, {"db", -3.0}});
    ASSERT_TRUE(phone.wait_for(
        [](const QJsonObject& o) {
            return o.value("t").toString() == "refused" && o.value("why") == "offline";
        },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(param_get(send), before);
}

TEST_F(web_e2e, wrong_pins_are_refused_and_the_fifth_locks_the_address_out) {
    for (int k = 1; k <= WEB_TRIES; ++k) {
        phone.send({{"t", "auth"}, {"pin", "0000"}});
        const std::optional<QJsonObject> a = phone.wait_type("auth", ANSWER_LIMIT_MS);
        ASSERT_TRUE(a) << k;
        EXPECT_FALSE(a->value("ok").toBool());
        EXPECT_EQ(a->value("why").toString(), k < WEB_TRIES ? "wrong" : "wait") << k;
    }
    // Even the right PIN waits now.
    EXPECT_FALSE(phone.signed_in(AUX2_PIN, ANSWER_LIMIT_MS));
    phone.send({{"t", "level"}, {"id", param_id(BLOCK_CHANNEL, 0, CH_SEND_AUX + 1)}, {"db", 0.0}});
    EXPECT_TRUE(phone.wait_type("refused", ANSWER_LIMIT_MS));
    EXPECT_EQ(server.counters().writes, 0u);
}

TEST_F(web_e2e, the_engineer_pin_sets_faders_and_mutes_of_every_strip) {
    ASSERT_TRUE(phone.signed_in(ENGINEER_PIN, ANSWER_LIMIT_MS));
    const std::optional<QJsonObject> view = phone.wait_type("view", ANSWER_LIMIT_MS);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->value("role").toString(), "engineer");
    const uint16_t fader = param_id(BLOCK_CHANNEL, 4, CH_FADER);
    const uint16_t mute = param_id(BLOCK_AUX, 0, AUX_ON);
    phone.send({{"t", "level"}, {"id", fader}, {"db", -20.0}});
    phone.send({{"t", "mute"}, {"id", mute}, {"muted", true}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (param_get(fader) & LEVEL_BITS) == 1000 && param_get(mute) == 0 &&
                   !writes_pending();
        },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(held(fader), param_get(fader));
    EXPECT_EQ(held(mute), 0);
}

// The page's words come from the surface's translation table, in the surface's language.
class web_e2e_lang : public web_e2e, public ::testing::WithParamInterface<const char*> {
  protected:
    const char* surface_lang() const override { return GetParam(); }
};

TEST_P(web_e2e_lang, the_page_is_sent_its_words_in_the_surfaces_language) {
    const std::optional<QJsonObject> t = phone.wait_type("texts", ANSWER_LIMIT_MS);
    ASSERT_TRUE(t);
    const QJsonObject v = t->value("v").toObject();
    const bool zh = std::string(GetParam()) == "zh-cn";
    EXPECT_EQ(v.value("mymix").toString(), zh ? QStringLiteral("我的混音") : "My mix");
    EXPECT_EQ(v.value("locked").toString(),
              zh ? QStringLiteral("控制台已锁定") : "The surface is locked");
    EXPECT_EQ(v.value("mute").toString(), zh ? QStringLiteral("静音") : "MUTE");
    for (const QString& key : v.keys())
        EXPECT_FALSE(v.value(key).toString().isEmpty()) << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(lang, web_e2e_lang, ::testing::Values("en", "zh-cn"));

}  // namespace
