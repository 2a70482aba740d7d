// The undo history of the surface's own writes: what one action is (a gesture, an explicit
// action), 200 actions kept, redo dropped by a new action, ids the mixer changed since left
// alone and named, nothing moved while locked, and undo writing through the write path.
#include "history/undo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/clock.h"
#include "protocol/param_table.h"

namespace {

// The channel index counts from 0, so FADER1 is index 0 and PAN3 sits on the same channel as
// FADER3.
const uint16_t FADER1 = param_id(BLOCK_CHANNEL, 0, CH_FADER);
const uint16_t FADER2 = param_id(BLOCK_CHANNEL, 1, CH_FADER);
const uint16_t FADER3 = param_id(BLOCK_CHANNEL, 2, CH_FADER);
const uint16_t PAN3 = param_id(BLOCK_CHANNEL, 2, CH_PAN);

class undo_test : public ::testing::Test {
  protected:
    // Parameters, write marks and history are process-wide, so they are reset on both sides of a
    // test; a fader nobody has written then reads 0, which many expectations below rely on.
    void SetUp() override { core_state_reset(); }
    void TearDown() override { core_state_reset(); }
    // Every write the scheduler would send now, dropped as if acknowledged.
    static void acknowledge_all() { param_write_marks().reset(); }
    manual_clock clock;
};

// One row of the grouping table: `writes` runs against the fixture's clock, and `actions` is the
// undo count expected once it has returned.
struct grouping_case {
    const char* name;
    std::function<void(manual_clock&)> writes;
    int actions;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const grouping_case& c, std::ostream* os) {
    *os << c.name;
}

class undo_grouping : public undo_test, public ::testing::WithParamInterface<grouping_case> {};

const grouping_case GROUPING[] = {
    {"a_drag_is_one_action",
     [](manual_clock& c) {
         // The drag lasts 2000 ms in all, but its writes are 20 ms apart: the pause between writes
         // matters, not the length of the gesture.
         for (int k = 1; k <= 100; ++k) {
             param_set_quiet(FADER1, static_cast<uint16_t>(800 + k));
             c.advance(20);
         }
     },
     1},
    {"a_pause_ends_the_gesture",
     [](manual_clock& c) {
         param_set(FADER1, 801);
         // One millisecond past the limit, so the second write to the same fader opens a new
         // action.
         c.advance(UNDO_GESTURE_MS + 1);
         param_set(FADER1, 802);
     },
     2},
    {"another_control_ends_the_gesture",
     [](manual_clock&) {
         // The clock stands still here, so the change of id alone splits the writes; returning to
         // FADER1 does not rejoin its first gesture.
         param_set(FADER1, 801);
         param_set(FADER2, 801);
         param_set(FADER1, 802);
     },
     3},
    {"a_handle_writing_two_ids_per_move_is_one_gesture",
     [](manual_clock& c) {
         for (int k = 1; k <= 20; ++k) {
             // The scope files both writes under FADER3. It is reopened on each move, and the 20
             // scopes still join into one gesture because they name the same id in quick
             // succession.
             undo_gesture_scope handle(FADER3);
             param_set(FADER3, static_cast<uint16_t>(800 + k));
             param_set(PAN3, static_cast<uint16_t>(k));
             c.advance(20);
         }
         param_set(PAN3, 50);  // the pan's own control afterwards is another
     },
     2},
    {"an_explicit_action_holds_every_id_and_nesting_joins_it",
     [](manual_clock& c) {
         undo_action_scope reset("EQ reset");
         param_set(FADER1, 801);
         // Far longer than a gesture's pause: time does not split an explicit action, and closing
         // the inner scope leaves the outer one open for the pan write.
         c.advance(5000);
         {
             undo_action_scope inner("inner");
             param_set(FADER2, 801);
         }
         param_set(PAN3, 7);
     },
     1},
    {"an_explicit_action_ends_a_gesture_before_it",
     [](manual_clock&) {
         param_set(FADER1, 801);
         undo_action_scope copy("copy");
         param_set(FADER1, 802);
     },
     2},
    {"a_gesture_back_where_it_started_is_no_action",
     [](manual_clock&) {
         param_set(FADER1, 801);
         // Back at 0, its value before the gesture, so the gesture has no net change and the one
         // action counted is FADER2's.
         param_set(FADER1, 0);
         param_set(FADER2, 5);
     },
     1},
    {"an_empty_action_is_none",
     [](manual_clock&) {
         undo_action_scope nothing("nothing");
         param_set(FADER1, 0);  // the value it already holds
     },
     0},
    {"a_bulk_store_inside_an_action_is_in_it_and_housekeeping_outside_is_not",
     [](manual_clock&) {
         // The same call is recorded or not depending on whether an action is open: this one comes
         // before the scope, the two below fall inside it.
         param_store(PAN3, 9);  // outside any action: not the user's
         undo_action_scope restore("restore");
         param_store(FADER1, 801);
         param_store(FADER2, 802);
     },
     1},
    {"values_the_mixer_reports_are_none",
     [](manual_clock&) {
         param_put(FADER1, 900);
         param_put(FADER2, 900);
     },
     0},
};

TEST_P(undo_grouping, counts_user_actions) {
    // Scopes opened by a row have closed when this returns. A gesture needs no closing to be
    // counted: the drag row expects 1 although nothing ended it.
    GetParam().writes(clock);
    EXPECT_EQ(undo_count(), GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(cases, undo_grouping, ::testing::ValuesIn(GROUPING),
                         [](const ::testing::TestParamInfo<grouping_case>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(undo_test, undo_writes_the_values_before_back_and_redo_applies_them_again) {
    param_put(FADER1, 500);
    param_put(PAN3, 50);
    // The fader goes 510, 520 and so on to 800 in steps 16 ms apart, one gesture whose undo must
    // return to 500, not to 790.
    for (int k = 1; k <= 30; ++k) {
        param_set_quiet(FADER1, static_cast<uint16_t>(500 + 10 * k));
        clock.advance(16);
    }
    {
        // The inner block closes this scope before the undo below; an action still open would make
        // undo answer busy.
        undo_action_scope reset("EQ reset");
        param_set(PAN3, 0);
        param_set(FADER3, 1200);
    }
    acknowledge_all();
    ASSERT_EQ(undo_count(), 2);
    EXPECT_STREQ(undo_next_what(), "EQ reset");

    undo_result r = undo_last();
    EXPECT_EQ(r.outcome, undo_outcome::done);
    EXPECT_EQ(r.written, 2);
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(param_get(PAN3), 50);
    EXPECT_EQ(param_get(FADER3), 0);
    EXPECT_TRUE(param_write_pending(PAN3)) << "sent like any write";
    EXPECT_TRUE(param_write_pending(FADER3));
    EXPECT_EQ(undo_count(), 1) << "the undo is no action of its own";
    EXPECT_EQ(redo_count(), 1);

    // The reset was undone first, so this reaches the older action, the drag, which holds a single
    // id.
    r = undo_last();
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(param_get(FADER1), 500) << "the whole drag back at once";
    EXPECT_EQ(undo_last().outcome, undo_outcome::nothing);

    // Redo runs in the opposite order to undo: the drag comes back first, then the reset with its
    // two ids.
    EXPECT_EQ(redo_last().written, 1);
    EXPECT_EQ(param_get(FADER1), 800);
    EXPECT_EQ(redo_last().written, 2);
    EXPECT_EQ(param_get(PAN3), 0);
    EXPECT_EQ(param_get(FADER3), 1200);
    EXPECT_EQ(redo_last().outcome, undo_outcome::nothing);
    EXPECT_EQ(undo_count(), 2);
}

TEST_F(undo_test, partners_written_by_the_rules_come_back_with_the_id) {
    // With the link on, the write to FADER1 also sets FADER2, and one undo must restore both.
    param_put(PARAM_STEREO_LINK_CHANNEL, 1);  // channels 1 and 2 linked
    param_set(FADER1, 1000);
    ASSERT_EQ(param_get(FADER2), 1000);
    undo_last();
    EXPECT_EQ(param_get(FADER1), 0);
    EXPECT_EQ(param_get(FADER2), 0);
}

TEST_F(undo_test, the_last_200_actions_are_kept_oldest_first_out) {
    for (int k = 1; k <= UNDO_ACTIONS_MAX + 5; ++k) {
        // Without a scope per write, these writes to one fader at a standing clock would merge
        // into a single gesture.
        undo_action_scope a("step");
        param_set(FADER1, static_cast<uint16_t>(k));
    }
    EXPECT_EQ(undo_count(), UNDO_ACTIONS_MAX);
    int undone = 0;
    // The bound ends the loop should undo keep answering done.
    while (undo_last().outcome == undo_outcome::done && undone < 1000)
        ++undone;
    EXPECT_EQ(undone, UNDO_ACTIONS_MAX);
    // Values 1 to 205 were written and the last 200 actions undone; the oldest one kept went from
    // 5 to 6.
    EXPECT_EQ(param_get(FADER1), 5) << "the five oldest actions are gone";
}

TEST_F(undo_test, a_new_action_drops_what_redo_would_apply) {
    param_set(FADER1, 801);
    undo_last();
    ASSERT_EQ(redo_count(), 1);
    // This write is a new action on another id, and it still discards the redo of FADER1.
    param_set(FADER2, 5);
    EXPECT_EQ(redo_count(), 0);
    EXPECT_EQ(redo_last().outcome, undo_outcome::nothing);
    EXPECT_EQ(param_get(FADER1), 0);
}

TEST_F(undo_test, an_id_the_mixer_changed_since_is_skipped_and_named) {
    {
        undo_action_scope copy("copy");
        param_set(FADER1, 801);
        param_set(FADER2, 802);
        param_set(FADER3, 803);
    }
    acknowledge_all();
    // FADER2 now holds 444 instead of the 802 the action wrote, and that mismatch is what makes
    // undo skip it.
    param_put(FADER2, 444);  // reported by the mixer afterwards
    const undo_result r = undo_last();
    EXPECT_EQ(r.outcome, undo_outcome::done);
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.skipped, std::vector<uint16_t>{FADER2});
    EXPECT_EQ(param_get(FADER1), 0);
    EXPECT_EQ(param_get(FADER2), 444) << "not overwritten";
    EXPECT_FALSE(param_write_pending(FADER2));
    EXPECT_EQ(param_get(FADER3), 0);

    // Redo leaves it alone as well: it no longer holds the value the undo left.
    const undo_result again = redo_last();
    // The skipped id stays part of the action: redo expects the 0 an undo would have left, finds
    // 444 and names it again.
    EXPECT_EQ(again.skipped, std::vector<uint16_t>{FADER2});
    EXPECT_EQ(param_get(FADER1), 801);
    EXPECT_EQ(param_get(FADER2), 444);
}

TEST_F(undo_test, an_action_the_mixer_overtook_entirely_is_dropped) {
    param_set(FADER1, 801);
    param_put(FADER1, 700);
    const undo_result r = undo_last();
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.skipped, std::vector<uint16_t>{FADER1});
    EXPECT_EQ(param_get(FADER1), 700);
    // With no id left to restore, the action leaves the undo side without moving to the redo side.
    EXPECT_EQ(undo_count() + redo_count(), 0);
}

TEST_F(undo_test, nothing_moves_while_locked) {
    param_set(FADER1, 801);
    // Clears the mark of the write above, so the check for pending writes shows that the refused
    // undo queued nothing.
    acknowledge_all();
    param_put(PARAM_LOCK_STATE, 1);
    const undo_result r = undo_last();
    EXPECT_EQ(r.outcome, undo_outcome::locked);
    EXPECT_EQ(param_get(FADER1), 801);
    EXPECT_FALSE(writes_pending());
    EXPECT_EQ(undo_count(), 1) << "still there for after the unlock";
    param_set(FADER2, 5);  // refused by the table, so no action either
    EXPECT_EQ(undo_count(), 1);

    param_put(PARAM_LOCK_STATE, 0);
    EXPECT_EQ(undo_last().written, 1);
    EXPECT_EQ(param_get(FADER1), 0);
}

// Takes the place of the mode transfer: it notes each accepted request, and refuses without a note
// while `accept` is false.
struct recording_mode_ops final : undo_mode_ops {
    bool accept = true;
    std::vector<std::string> calls;  // "mode:expected title->content title[:redo]"
    // `expected` is the content the mode should hold now and `content` what replaces it, so
    // undoing Old to New is noted as New->Old.
    bool mode_replace(int mode, std::shared_ptr<const scene_content> expected,
                      std::shared_ptr<const scene_content> content, bool redo) override {
        if (!accept) return false;
        calls.push_back(std::to_string(mode) + ":" + expected->title + "->" + content->title +
                        (redo ? ":redo" : ""));
        return true;
    }
};

TEST_F(undo_test, an_import_puts_the_mode_back_through_the_transfer_and_waits_while_one_runs) {
    recording_mode_ops ops;
    // The history calls this local object through the pointer, so it has to outlive the undo and
    // redo calls below.
    undo_mode_ops_set(&ops);
    scene_content before, after;
    before.title = "Old";
    after.title = "New";
    undo_record_mode(4, before, after);
    ASSERT_EQ(undo_count(), 1);
    EXPECT_STREQ(undo_next_what(), "导入");

    ops.accept = false;  // another transfer runs
    EXPECT_EQ(undo_last().outcome, undo_outcome::busy);
    EXPECT_EQ(undo_count(), 1) << "kept for a later try";

    ops.accept = true;
    const undo_result r = undo_last();
    EXPECT_EQ(r.outcome, undo_outcome::done);
    EXPECT_EQ(r.mode, 4);
    EXPECT_EQ(redo_last().mode, 4);
    // The refused attempt left no entry, and redo swaps the two contents and sets its flag.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"4:New->Old", "4:Old->New:redo"}));
}

TEST_F(undo_test, undo_waits_for_an_open_action) {
    param_set(FADER1, 801);
    // Opened by hand instead of by a scope, so undo can be tried while the action is open and
    // again after its end.
    undo_action_begin("import");
    EXPECT_EQ(undo_last().outcome, undo_outcome::busy);
    undo_action_end();
    // The import wrote nothing and so is no action; what gets undone is the fader write before it.
    EXPECT_EQ(undo_last().outcome, undo_outcome::done);
}

}  // namespace
