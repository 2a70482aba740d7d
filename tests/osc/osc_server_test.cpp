// The show-control server on loopback with a test client: queries, writes through the table,
// errors that change nothing, the allow-list, subscriptions with coalescing, meters, modes and
// names. The clock is driven by hand; the server is polled as the main loop polls it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "model/strip_model.h"
#include "osc/osc_server.h"
#include "osc_client.h"
#include "protocol/engine.h"
#include "protocol/engine_fixture.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"

namespace {

// The upper limit for a message that must come; a wait ends as soon as one arrives, so only a
// failing test spends it in full.
constexpr int REPLY_MS = 500;
// Spent in full wherever silence is expected, hence the shorter value. These waits are real time
// and do not move the manual clock.
constexpr int NOTHING_MS = 100;

class osc_server_test : public ::testing::Test {
  protected:
    manual_clock clock{5000};
    osc_test::client cue;

    fake_link link;

    void SetUp() override {
        core_state_reset();
        protocol_init();
        protocol_io_set(&link);
        ASSERT_TRUE(cue.ok());
        start({});
    }
    void TearDown() override { core_state_reset(); }

    // Port 0 lets the system choose, so the number is known only after the start, and the client
    // has to be pointed at it again after a restart. A test may call this a second time to replace
    // the server that SetUp started.
    void start(osc_settings s) {
        s.port = 0;  // a free port
        std::string why;
        ASSERT_TRUE(osc_server_start(s, why)) << why;
        cue.target(osc_server_port());
    }
    // The server handles what has arrived, as the main loop does when its socket is readable.
    std::optional<osc_test::message> answer(int timeout_ms = REPLY_MS) {
        // Client and server share one thread: the request is read only because the wait keeps
        // calling the poll.
        return cue.wait_for_any(timeout_ms, [] { osc_server_poll(); });
    }
    // For messages whose answer the test does not wait for. It polls until the server has counted
    // a new message, at most 20 times with 5 ms between, so about 100 ms. answer() does not update
    // seen_, so a settle() after it may return on a message that was already handled.
    void settle() {
        for (int k = 0; k < 20; ++k) {
            osc_server_poll();
            if (osc_server_counters().received + osc_server_counters().ignored > seen_) break;
            usleep(5000);
        }
        seen_ = osc_server_counters().received + osc_server_counters().ignored;
    }
    // The received and ignored total at the end of the last settle(). Ignored messages count too,
    // so one that is refused also ends the wait.
    uint32_t seen_ = 0;
};

TEST_F(osc_server_test, a_message_without_arguments_gets_the_mirrors_value) {
    const uint16_t fader = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    // Indices count from 0 and addresses from 1, so channel index 2 is /ch/3. The level values in
    // these tests run at ten steps per dB with 0 dB at 1200: (1100 - 1200) / 10 = -10 dB.
    param_put(fader, LEVEL_ON_FLAG | 1100);
    cue.send("/ch/3/fader");
    std::optional<osc_test::message> m = answer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/ch/3/fader");
    EXPECT_EQ(m->types, "f");
    EXPECT_FLOAT_EQ(m->numbers.at(0), -10.0f);

    strip_name_put(STRIP_SLOT_AUX + 8, "Mains", 5);
    cue.send("/name/strip/37");
    m = answer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->texts.at(0), "Mains");
    cue.send("/mode/name/2");
    m = answer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->texts.at(0), mode_name(2));
    // param_put stores a value as if it came from the mixer and leaves no write mark, so a mark
    // here could only come from the queries.
    EXPECT_FALSE(writes_pending());
}

TEST_F(osc_server_test, writes_go_through_the_table_marked_for_sending_with_retries) {
    const uint16_t fader = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    const uint16_t on = param_id(BLOCK_CHANNEL, 2, CH_ON);
    param_put(fader, LEVEL_ON_UNITY);
    param_put(on, 1);
    protocol_pump();  // the tick deadline runs
    clock.advance(5);
    // Drops what the first pump sent, so that the counts below see only frames caused by the three
    // messages.
    link.sent.clear();
    cue.send_float("/ch/3/fader", -10.0f);
    // Mute is the inverse of the stored on value: 1 here turns CH_ON from 1 to 0.
    cue.send_int("/ch/3/mute", 1);
    cue.send_float("/main/fader", 99.0f);  // clamped to +10 dB
    for (int k = 0; k < 3; ++k)
        settle();
    protocol_pump();  // the main loop's next pass
    EXPECT_EQ(param_get(fader), LEVEL_ON_FLAG | 1100);
    EXPECT_TRUE(param_write_pending(fader));
    // The shift binds before the mask, so this reads bits 3 to 5 of the write state, the attempts
    // left.
    EXPECT_EQ(param_write_state(fader) >> 3 & 7, 3) << "sent once, three attempts left";
    EXPECT_EQ(param_get(on), 0);
    EXPECT_TRUE(param_write_pending(on));
    // On the wire on that pass, before the next tick: each value once.
    std::vector<param_pair> sent;
    // One frame can carry several pairs, so they are flattened first; the counts then do not
    // depend on how the values were batched.
    for (const bytes& f : link.of_type(MSG_PARAM_WRITE))
        for (const param_pair& p : pairs_of(f))
            sent.push_back(p);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [&](const param_pair& p) {
                                return p.id == fader && p.value == (LEVEL_ON_FLAG | 1100);
                            }),
              1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [&](const param_pair& p) { return p.id == on && p.value == 0; }),
              1);
    // The mask leaves the on flag out of the comparison. +10 dB is 1200 + 10 * 10 = 1300.
    EXPECT_EQ(param_get(PARAM_MAIN_LEFT_FADER) & LEVEL_BITS, 1300);
    // The clamped fader value counts as a write, not as an error.
    EXPECT_EQ(osc_server_counters().writes, 3u);
    EXPECT_EQ(osc_server_counters().errors, 0u);
}

TEST_F(osc_server_test, a_bad_address_or_argument_gets_an_error_and_changes_nothing) {
    const uint16_t fader = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    param_put(fader, LEVEL_ON_UNITY);
    param_put(PARAM_CURRENT_MODE, 1);
    // Each row is one request and a part of the reason expected back. Strip number 17 is refused
    // although 37 exists, so strip numbers have gaps.
    struct {
        const char* address;
        std::function<void(lo_message)> add;
        const char* why_part;
    } cases[] = {
        {"/ch/99/fader", [](lo_message m) { lo_message_add_float(m, 0); }, "out of range"},
        {"/ch/1/loudness", [](lo_message m) { lo_message_add_float(m, 0); }, "no such"},
        {"/ch/1/fader", [](lo_message m) { lo_message_add_string(m, "loud"); }, "number"},
        {"/ch/1/fader",
         [](lo_message m) {
             lo_message_add_float(m, 1);
             lo_message_add_float(m, 2);
         },
         "number"},
        {"/ch/1/fader", [](lo_message m) { lo_message_add_float(m, NAN); }, "not a number"},
        {"/ch/1/fader", [](lo_message m) { lo_message_add_double(m, NAN); }, "not a number"},
        {"/mode/current", [](lo_message m) { lo_message_add_int32(m, 3); }, "/mode/recall"},
        {"/param/56", [](lo_message m) { lo_message_add_int32(m, 0xA55A); }, "read-only"},
        {"/param/2291", [](lo_message m) { lo_message_add_int32(m, 0); }, "read-only"},
        {"/mode/recall", [](lo_message m) { lo_message_add_int32(m, 17); }, "1..16"},
        {"/mode/recall", {}, "1..16"},
        {"/name/strip/17", [](lo_message m) { lo_message_add_string(m, "x"); }, "no such strip"},
        {"/name/strip/1", [](lo_message m) { lo_message_add_int32(m, 1); }, "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        cue.send(c.address, c.add);
        const std::optional<osc_test::message> m = answer();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->path, "/error");
        // An error carries two texts, first the address as it was sent, then the reason.
        ASSERT_EQ(m->texts.size(), 2u);
        EXPECT_EQ(m->texts[0], c.address);
        EXPECT_NE(m->texts[1].find(c.why_part), std::string::npos) << m->texts[1];
    }
    const char junk[] = "not osc at all";
    // sizeof includes the closing zero, which makes 15 bytes; an OSC packet has a multiple of
    // four.
    cue.send_raw(junk, sizeof junk);
    std::optional<osc_test::message> m = answer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/error");
    // Checked once after the whole table: a value changed by one of the rows would still show
    // here.
    EXPECT_EQ(param_get(fader), LEVEL_ON_UNITY);
    EXPECT_EQ(param_get(PARAM_CURRENT_MODE), 1);
    EXPECT_FALSE(writes_pending());
    EXPECT_EQ(mode_recall_pending(), 0);
    EXPECT_STREQ(strip_name(0), "");
}

TEST_F(osc_server_test, a_locked_surface_takes_no_writes) {
    // The program's one lock rule: the mixer's lock word, or the unlock screen still up.
    struct screen_hooks final : param_hooks {
        bool up = false;
        bool unlock_screen_up() override { return up; }
    } screen;
    param_hooks_set(&screen);
    struct lock_case {
        const char* name;
        uint16_t lock_param;
        bool screen_up;
    };
    // Each case sets both conditions, so the second also clears the lock word and the unlock
    // screen alone must block the write.
    for (const lock_case& c :
         {lock_case{"lock word", 1, false}, lock_case{"unlock screen up", 0, true}}) {
        SCOPED_TRACE(c.name);
        param_put(PARAM_LOCK_STATE, c.lock_param);
        screen.up = c.screen_up;
        cue.send_float("/ch/1/fader", -5.0f);
        const std::optional<osc_test::message> m = answer();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->path, "/error");
        EXPECT_EQ(m->texts.at(1), "the surface is locked");
        EXPECT_FALSE(writes_pending());
    }
    // The hooks object lives on this function's stack, so it is taken out before the function
    // returns.
    param_hooks_set(nullptr);
}

TEST_F(osc_server_test, modes_and_names_use_the_engines_operations) {
    cue.send_int("/mode/recall", 3);
    // A float is accepted where a mode number is expected: 5.0 saves mode 5.
    cue.send_float("/mode/save", 5.0f);
    cue.send_text("/ch/2/name", "Snare");
    cue.send_text("/mode/name/4", "Act 2");
    for (int k = 0; k < 4; ++k)
        settle();
    EXPECT_EQ(mode_recall_pending(), 3);
    EXPECT_EQ(mode_save_pending(), 5);
    // Strip names are indexed from 0 and mode names from 1. /ch/2/name and /name/strip/2 reach the
    // same entry, index 1.
    EXPECT_STREQ(strip_name(1), "Snare");
    EXPECT_STREQ(mode_name(4), "Act 2");
    cue.send("/name/strip/2");
    const std::optional<osc_test::message> m = answer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->texts.at(0), "Snare");
}

TEST_F(osc_server_test, clients_off_the_allow_list_get_nothing) {
    osc_settings s;
    s.allow = {0x7F000002};  // 127.0.0.2 only
    start(s);
    cue.send("/ch/1/fader");
    EXPECT_FALSE(answer(NOTHING_MS));
    // A refused sender does not even get /error; the counter is the one trace of its message.
    EXPECT_EQ(osc_server_counters().ignored, 1u);

    osc_test::client allowed("127.0.0.2");
    ASSERT_TRUE(allowed.ok());
    allowed.target(osc_server_port());
    allowed.send("/ch/1/fader");
    EXPECT_TRUE(allowed.wait_for("/ch/1/fader", REPLY_MS, [] { osc_server_poll(); }));
}

TEST_F(osc_server_test, another_interface_needs_an_allow_list) {
    osc_settings s;
    s.port = 0;
    s.bind = "0.0.0.0";
    std::string why;
    // Called directly, because start() would fail the test on a refusal.
    EXPECT_FALSE(osc_server_start(s, why));
    EXPECT_NE(why.find("allow-list"), std::string::npos) << why;
    // SetUp left a server running, so a refused start also ends the earlier one.
    EXPECT_FALSE(osc_server_running());
    s.bind = "127.0.0.1";
    EXPECT_EQ(osc_settings_problem(s), "");
    std::vector<uint32_t> allow;
    EXPECT_TRUE(osc_parse_allow("127.0.0.2,192.0.2.7", allow, why));
    EXPECT_EQ(allow, (std::vector<uint32_t>{0x7F000002, 0xC0000207}));
    EXPECT_FALSE(osc_parse_allow("192.0.2.7,", allow, why));
    EXPECT_FALSE(osc_parse_allow("host.example", allow, why));
    uint16_t port = 0;
    EXPECT_FALSE(osc_parse_port("0", port, why));
    EXPECT_FALSE(osc_parse_port("70000", port, why));
    EXPECT_FALSE(osc_parse_port("9000x", port, why));
    EXPECT_TRUE(osc_parse_port("9000", port, why));
    EXPECT_EQ(port, 9000);
}

TEST_F(osc_server_test, subscribers_get_each_change_coalesced_to_one_per_20_ms) {
    const uint16_t fader = param_id(BLOCK_CHANNEL, 4, CH_FADER);
    cue.send("/subscribe");
    std::optional<osc_test::message> m = answer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/subscribe");
    EXPECT_EQ(m->numbers.at(0), 10);

    // Three changes from the mixer within one period: one message, the newest value.
    param_put(fader, LEVEL_ON_FLAG | 1000);
    param_put(fader, LEVEL_ON_FLAG | 1100);
    param_put(fader, LEVEL_ON_FLAG | 1150);
    osc_server_tick();
    // The tick has already sent the message, so the client reads it without polling the server.
    m = cue.receive(REPLY_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/ch/5/fader");
    EXPECT_FLOAT_EQ(m->numbers.at(0), -5.0f);
    EXPECT_FALSE(cue.receive(NOTHING_MS));

    // Within 20 ms of the last message: held back, then sent with the value of that moment.
    clock.advance(5);
    param_put(fader, LEVEL_ON_FLAG | 1200);
    osc_server_tick();
    EXPECT_FALSE(cue.receive(NOTHING_MS));
    clock.advance(10);
    // 15 ms after the last message, so still held. At 20 ms the value sent is 1210, which is +1
    // dB, and not the 1200 set earlier.
    param_set(fader, LEVEL_ON_FLAG | 1210);  // a change made on the surface
    osc_server_tick();
    EXPECT_FALSE(cue.receive(NOTHING_MS));
    clock.advance(5);
    osc_server_tick();
    m = cue.receive(REPLY_MS);
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->numbers.at(0), 1.0f);
    EXPECT_FALSE(cue.receive(NOTHING_MS));

    // Other parameters are not held back by this one; meters never go to change subscribers.
    param_put(param_id(BLOCK_CHANNEL, 4, CH_ON), 0);
    // A meter word; the silence at the end of the test shows that it was not reported.
    param_put(5, 0x1234);
    osc_server_tick();
    m = cue.receive(REPLY_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/ch/5/mute");
    EXPECT_EQ(m->numbers.at(0), 1);
    EXPECT_FALSE(cue.receive(NOTHING_MS));
}

TEST_F(osc_server_test, a_subscription_ends_10_s_after_its_last_renewal) {
    cue.send("/subscribe");
    ASSERT_TRUE(answer());
    clock.advance(9000);
    cue.send("/subscribe");
    ASSERT_TRUE(answer());
    clock.advance(9000);
    // 18 s after the first request but 9 s after the renewal, so the subscription must still hold.
    // The later step of 1000 ms reaches exactly 10 s, where it has ended.
    osc_server_tick();
    param_put(param_id(BLOCK_DCA, 0, DCA_ON), 1);
    osc_server_tick();
    const std::optional<osc_test::message> m = cue.receive(REPLY_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/dca/1/on");
    clock.advance(1000);
    osc_server_tick();
    param_put(param_id(BLOCK_DCA, 0, DCA_ON), 0);
    osc_server_tick();
    EXPECT_FALSE(cue.receive(NOTHING_MS));
}

TEST_F(osc_server_test, a_subscription_may_name_another_port_of_the_senders_host) {
    osc_test::client dump;  // as oscdump: listens, never sends
    ASSERT_TRUE(dump.ok());
    cue.send_int("/subscribe", dump.port());
    // The confirmation goes to the named port, so answer() on the sender would wait in vain.
    settle();
    std::optional<osc_test::message> m = dump.receive(REPLY_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/subscribe");
    param_put(param_id(BLOCK_EFFECT, 1, FX_ON), 0);
    osc_server_tick();
    m = dump.receive(REPLY_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/fx/2/mute");
    // Naming another port does not subscribe the sender's own.
    EXPECT_FALSE(cue.receive(NOTHING_MS));

    // Above 65535, the highest port number; this error goes back to the sender.
    cue.send_int("/subscribe", 70000);
    m = answer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/error");
}

TEST_F(osc_server_test, meter_subscribers_get_the_layers_levels_20_times_a_second) {
    cue.send("/meters/layer/2");
    settle();
    // Layer 2 (counted from 1): channels 11..14, the pairs 15/16 and MP3, two DCAs.
    param_put(2 + 5, 0x3412);  // channels 10 (low byte) and 11 (high byte)
    // The low byte is the lower channel, so 0x5678 gives 0x78, then 0x56. They are entries 4 and 5
    // because the layer's four single channels come first.
    param_put(2 + 7, 0x5678);  // the pair 14/15
    clock.advance(OSC_METER_MS);
    osc_server_tick();
    std::optional<osc_test::message> m = cue.receive(REPLY_MS);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->path, "/meters/layer/2");
    ASSERT_EQ(m->numbers.size(), 10u);  // 4 + 2 + 2 + 2
    EXPECT_EQ(m->numbers[0], 0x12);
    EXPECT_EQ(m->numbers[1], 0x34);
    EXPECT_EQ(m->numbers[4], 0x78);
    EXPECT_EQ(m->numbers[5], 0x56);
    EXPECT_EQ(m->numbers[8], 0);  // DCAs have no meter
    clock.advance(OSC_METER_MS / 2);
    osc_server_tick();
    EXPECT_FALSE(cue.receive(NOTHING_MS));
    // The two halves add up to one full period only while OSC_METER_MS is even; with an odd value
    // this tick would come 1 ms early.
    clock.advance(OSC_METER_MS / 2);
    osc_server_tick();
    EXPECT_TRUE(cue.receive(REPLY_MS));
}

}  // namespace
