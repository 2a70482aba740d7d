/*
 * Checks what status_tick() asks of the system by giving it an object that records the calls.
 * link_heartbeat() notes a sign of life, the manual clock moves time on, and the next tick decides
 * from both whether the link is online. Results are read from the recorded calls and from the
 * global app, so state must be reset before each test and before each row of a table. Delayed
 * calls are stored until a test runs them. The version text made from a build date is tested
 * separately.
 */
#include "core/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/clock.h"

namespace {

// Records what the status timer asked of the system; delayed calls run when told.
struct recording_ops final : status_ops {
    // Kept in call order, so a test can compare a whole sequence.
    std::vector<std::string> calls;
    std::vector<std::function<void()>> later;
    bool list_open = false;

    void param_request(uint16_t id) override { calls.push_back("request " + std::to_string(id)); }
    void param_request_span(uint16_t a, uint16_t b) override {
        calls.push_back("span " + std::to_string(a) + ".." + std::to_string(b));
    }
    bool device_list_is_open() override { return list_open; }
    void loading_box_show() override { calls.push_back("loading"); }
    void global_bar_set_link(bool on) override { calls.push_back(on ? "online" : "offline"); }
    void identity_request() override { calls.push_back("identity"); }
    void call_later(uint32_t ms, std::function<void()> fn) override {
        calls.push_back("later " + std::to_string(ms));
        later.push_back(std::move(fn));
    }
    void full_read() override { calls.push_back("full read"); }
    void transport_close() override { calls.push_back("close"); }

    bool called(const std::string& what) const {
        for (const auto& c : calls)
            if (c == what) return true;
        return false;
    }
};

class status : public ::testing::Test {
  protected:
    void SetUp() override { core_state_reset(); }
    // Starts at the same time for each test. It is never passed to the tested functions, yet they
    // follow its time. As a member it exists before SetUp() runs.
    manual_clock clock{100000};
    recording_ops ops;
};

TEST_F(status, polls_status_words_each_tick) {
    status_tick(ops);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"request 1", "span 2281..2292"}));
}

TEST_F(status, polls_depend_on_local_device_list_and_link) {
    // Four inputs, then the polls expected. A local data center drops only request 1, an open
    // device list only the span, and a mismatch with the link disabled drops both.
    struct row {
        const char* name;
        bool local, list_open, enabled, mismatch;
        bool keep_alive, span;
    } rows[] = {
        {"remote", false, false, true, false, true, true},
        {"local data center", true, false, true, false, false, true},
        {"device list open", false, true, true, false, true, false},
        {"identity mismatch", false, false, false, true, false, false},
    };
    for (const row& r : rows) {
        core_state_reset();
        ops.calls.clear();
        app.local_data_center = r.local;
        ops.list_open = r.list_open;
        app.link_enabled = r.enabled;
        app.identity_mismatch = r.mismatch;
        status_tick(ops);
        EXPECT_EQ(ops.called("request 1"), r.keep_alive) << r.name;
        EXPECT_EQ(ops.called("span 2281..2292"), r.span) << r.name;
    }
}

TEST_F(status, first_heartbeat_brings_the_link_online_with_a_reread_a_second_later) {
    link_heartbeat();
    status_tick(ops);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"request 1", "span 2281..2292", "loading",
                                                   "online", "identity", "later 1000"}));
    EXPECT_EQ(app.link_online_shown, 1);
    ops.calls.clear();
    ASSERT_EQ(ops.later.size(), 1u);
    // Runs the stored call as if the second had passed; only now does the full read happen.
    ops.later[0]();
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"full read"}));
    EXPECT_EQ(app.resync_done, 1);

    ops.calls.clear();
    clock.advance(1000);
    status_tick(ops);  // still online: nothing repeats
    EXPECT_FALSE(ops.called("loading"));
}

TEST_F(status, silence_of_5100_ms_turns_the_link_offline) {
    struct row {
        uint32_t silence;
        bool online_after;
    } rows[] = {{5000, true}, {5099, true}, {5100, false}, {9000, false}};
    // The limit is inclusive: 5099 ms of silence keeps the link, 5100 ms ends it. The first tick
    // of a row brings the link online so that the second has something to end.
    for (const row& r : rows) {
        core_state_reset();
        link_heartbeat();
        status_tick(ops);
        ops.calls.clear();
        clock.advance(r.silence);
        status_tick(ops);
        EXPECT_EQ(app.link_online != 0, r.online_after) << r.silence;
        EXPECT_EQ(ops.called("offline"), !r.online_after) << r.silence;
        EXPECT_EQ(app.link_online_shown != 0, r.online_after) << r.silence;
    }
}

TEST_F(status, heartbeat_every_5_s_keeps_the_link_online_across_the_wrap) {
    // This is 4096 ms before the 32-bit counter wraps, so the first advance of 5000 lands on 904.
    // The elapsed time must still come out as 5000, which is below the limit.
    clock.set(0xFFFFF000u);
    for (int i = 0; i < 20; ++i) {
        link_heartbeat();
        clock.advance(5000);
        status_tick(ops);
        ASSERT_EQ(app.link_online, 1) << i;
    }
    EXPECT_FALSE(ops.called("offline"));
}

TEST_F(status, offline_closes_tcp_and_demo_links_only) {
    for (uint32_t type : {LINK_UDP, LINK_TCP, LINK_DEMO, LINK_SERIAL}) {
        core_state_reset();
        app.link_type = type;
        ops.calls.clear();
        link_heartbeat();
        status_tick(ops);
        // Longer than the 5100 ms limit, so the next tick takes the link offline whatever its
        // type.
        clock.advance(6000);
        status_tick(ops);
        EXPECT_EQ(ops.called("close"), type == LINK_TCP || type == LINK_DEMO) << type;
    }
}

TEST_F(status, a_mismatch_after_the_reread_was_requested_cancels_it) {
    link_heartbeat();
    status_tick(ops);
    app.resync_done = 1;  // from an earlier online period
    // Set after the delayed call was stored, so that call has to check for a mismatch when it
    // runs.
    app.identity_mismatch = 1;
    ops.calls.clear();
    ops.later[0]();
    EXPECT_FALSE(ops.called("full read"));
}

TEST(ui_version, build_date_gives_the_version_text) {
    // The text holds year, month and day with two digits each: "Mar 27 2026" gives 26, 03 and 27.
    // A day padded with a blank gets a zero, and an unknown month name counts as 01.
    struct row {
        const char* date;
        const char* text;
    } rows[] = {
        {"Mar 27 2026", "v1.0.26.0327"},
        {"Jan  1 2030", "v1.0.30.0101"},
        {"Dec 31 2099", "v1.0.99.1231"},
        {"Foo  5 2026", "v1.0.26.0105"},
    };
    for (const row& r : rows)
        EXPECT_STREQ(ui_version_from_date(r.date), r.text) << r.date;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the date open.
    EXPECT_EQ(std::string(ui_version_text()).rfind("v1.0.", 0), 0u);
}

}  // namespace
