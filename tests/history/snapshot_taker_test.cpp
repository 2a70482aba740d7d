// When snapshots are taken: after a full read once the device has told its name, before a
// replacing action, every ten minutes only when something changed, never of a demo mirror;
// each written by the worker into its device's folder.
#include "history/snapshot_taker.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "history/snapshot_test_util.h"
#include "link/transport.h"
#include "protocol/engine.h"

namespace {

using namespace snapshot_test;

class snapshot_taker_test : public ::testing::Test {
  protected:
    void SetUp() override {
        core_state_reset();
        snapshot_reset();
        snapshot_root_override(root.path());
        snapshot_wall_clock_set([this] { return wall; });
        app.link_type = LINK_UDP;
        peer_address_set(htonl(INADDR_LOOPBACK));
        read_complete_set(true);
    }
    void TearDown() override {
        snapshot_reset();
        core_state_reset();
    }
    // Runs the surface's timer until the queue is written (bounded).
    void settle() {
        for (int k = 0; k < 500 && snapshot_writes_waiting() > 0; ++k) {
            snapshot_tick();
            usleep(2000);
        }
    }
    std::vector<std::string> causes() {
        std::vector<std::string> out;
        for (const snapshot_entry& e : snapshot_store_list(root.path()).entries)
            out.push_back(e.doc.cause);
        return out;  // newest first
    }

    scratch_dir root;
    manual_clock clock{5000};
    int64_t wall = 1767400000000;
};

TEST_F(snapshot_taker_test, a_full_read_is_kept_once_the_device_has_told_its_name) {
    param_put(PARAM_CHANNEL_FIRST + CH_FADER, 1234);
    strip_name_put(3, "Snare", 5);
    mode_name_put(2, "Band", 4);
    snapshot_full_read_done();
    snapshot_tick();
    EXPECT_EQ(snapshot_writes_waiting(), 0) << "taken before the name came";
    snapshot_device_seen("Stage R90");
    snapshot_tick();
    settle();
    const snapshot_listing list = snapshot_store_list(root.path());
    ASSERT_EQ(list.entries.size(), 1u);
    const snapshot_doc& d = list.entries[0].doc;
    EXPECT_EQ(d.cause, SNAPSHOT_CAUSE_READ);
    EXPECT_EQ(d.device, "Stage R90");
    EXPECT_EQ(d.address, "127.0.0.1");
    EXPECT_EQ(d.time_ms, wall);
    EXPECT_EQ(d.values[PARAM_CHANNEL_FIRST + CH_FADER], 1234);
    EXPECT_EQ(d.strip_names[3], "Snare");
    EXPECT_EQ(d.mode_names[1], "Band");
    EXPECT_EQ(list.entries[0].file.substr(0, list.entries[0].file.find('/')),
              "Stage_R90_127.0.0.1");

    // A device that never answers with its name is kept under "unnamed" after the wait.
    snapshot_device_seen("");
    snapshot_full_read_done();
    clock.advance(SNAPSHOT_NAME_WAIT_MS - 1);
    snapshot_tick();
    EXPECT_EQ(snapshot_writes_waiting(), 0);
    clock.advance(1);
    snapshot_tick();
    settle();
    EXPECT_EQ(snapshot_store_list(root.path()).entries.front().file.substr(0, 8), "unnamed_");
}

TEST_F(snapshot_taker_test, a_name_told_by_another_mixer_is_never_used) {
    snapshot_device_seen("Old desk");
    peer_address_set(htonl(0x7F000002));  // connected elsewhere since
    EXPECT_EQ(snapshot_capture(SNAPSHOT_CAUSE_COPY).device, "");
    // After the read the name asked for is waited for, not the one known before.
    snapshot_full_read_done();
    snapshot_tick();
    EXPECT_EQ(snapshot_writes_waiting(), 0);
    snapshot_device_seen("New desk");
    snapshot_tick();
    settle();
    EXPECT_EQ(snapshot_store_list(root.path()).entries.front().doc.device, "New desk");
}

TEST_F(snapshot_taker_test, every_ten_minutes_only_when_values_changed) {
    snapshot_device_seen("R90");
    ASSERT_TRUE(snapshot_before(SNAPSHOT_CAUSE_IMPORT));
    settle();
    struct step {
        uint32_t advance_ms;
        int change_id;  // -1: nothing changes
        size_t snapshots_after;
    };
    const step steps[] = {
        {SNAPSHOT_PERIOD_MS, -1, 1},                    // nothing changed: nothing taken
        {SNAPSHOT_PERIOD_MS, PARAM_VOLATILE_FIRST, 1},  // a meter is no change
        {SNAPSHOT_PERIOD_MS / 2, PARAM_CHANNEL_FIRST + CH_GAIN, 1},
        {SNAPSHOT_PERIOD_MS / 2, -1, 2},  // ten minutes after the last: the change is kept
        {SNAPSHOT_PERIOD_MS, -1, 2},
    };
    uint16_t v = 1;
    for (const step& s : steps) {
        if (s.change_id >= 0) param_put(s.change_id, v++);
        clock.advance(s.advance_ms);
        snapshot_tick();
        settle();
        EXPECT_EQ(causes().size(), s.snapshots_after);
    }
    EXPECT_EQ(causes().front(), SNAPSHOT_CAUSE_TIMER);
}

TEST_F(snapshot_taker_test, nothing_is_taken_of_a_mirror_that_is_no_mixer) {
    struct case_ {
        const char* what;
        void (*make)();
    };
    const case_ cases[] = {
        {"demo", [] { app.link_type = LINK_DEMO; }},
        {"no peer", [] { peer_address_set(0); }},
        {"read not finished", [] { read_complete_set(false); }},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.make();
        EXPECT_FALSE(snapshot_before(SNAPSHOT_CAUSE_RECALL));
        snapshot_full_read_done();
        snapshot_device_seen("R90");
        clock.advance(SNAPSHOT_PERIOD_MS);
        snapshot_tick();
        EXPECT_EQ(snapshot_writes_waiting(), 0);
    }
    EXPECT_TRUE(causes().empty());
}

TEST_F(snapshot_taker_test, snapshots_taken_in_a_burst_are_all_written_in_order) {
    snapshot_device_seen("R90");
    const char* burst[] = {SNAPSHOT_CAUSE_EQ_RESET, SNAPSHOT_CAUSE_COPY, SNAPSHOT_CAUSE_RESTORE};
    for (const char* cause : burst) {
        ++wall;
        ASSERT_TRUE(snapshot_before(cause));
    }
    snapshot_join();  // as at the end of the program: what waits is written too
    EXPECT_EQ(snapshot_writes_waiting(), 0);
    EXPECT_EQ(snapshot_writes_done(), 3);
    EXPECT_EQ(causes(), (std::vector<std::string>{"restore", "copy", "eq_reset"}));
    EXPECT_EQ(snapshot_last_result().error, 0);
}

}  // namespace
