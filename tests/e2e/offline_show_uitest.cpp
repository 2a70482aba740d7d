// The show prepared without the mixer, end to end: edits made in Demo survive a restart, and on
// connecting to the simulator the surface first reads it, writes nothing, and offers the
// choice with every difference listed. "Keep the mixer" writes nothing at all; "Send the local
// show" leaves the simulator's table equal to the local show. Screenshots of the choice, in
// both languages, land in <build>/e2e_shots/.
#include <gtest/gtest.h>

#include <QLabel>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang.h"
#include "history/offline_session.h"
#include "history/offline_show.h"
#include "history/snapshot_store.h"
#include "history/snapshot_taker.h"
#include "kit/ui_kit.h"
#include "pages/home_page.h"
#include "pages/offline_choice.h"
#include "protocol/outbound.h"
#include "sim_surface_test.h"
#include "system/lock_dialogs.h"
#include "table_agreement.h"
#include "values/param_label.h"
#include "widgets/strip_parts.h"

namespace {

// The tests drive the surface and a simulator process through one shared scenario and then branch
// at the choice. The fixture collects the simulator's printed lines in events, and writes_since
// counts the writes among them from a remembered index. edit_in_demo records the edited values,
// prepare_and_connect restarts the surface and connects, and the tests compare surface, simulator
// table and show file against those records. The order matters: the records must be taken before
// the restart and before connecting, or there is nothing independent to compare with.
constexpr int LIMIT_MS = 6000;
const int CH1_FADER = param_id(BLOCK_CHANNEL, 0, CH_FADER);
const int CH2_ON = param_id(BLOCK_CHANNEL, 1, CH_ON);
const int CH3_GAIN = param_id(BLOCK_CHANNEL, 2, CH_GAIN);
const int CH4_PAN = param_id(BLOCK_CHANNEL, 3, CH_PAN);
const int CH6_FADER = param_id(BLOCK_CHANNEL, 5, CH_FADER);
constexpr char VOX[] = "Lead <Vox>";
constexpr char MODE_NAME[] = "Rehearsal";

// The string parameter is the surface language. The fields at the end are filled by the helpers as
// they run, so a test may read edited, mixer_before or connected_at once prepare_and_connect has
// returned without a fatal failure.
class offline_show_e2e : public e2e::sim_surface_test,
                         public ::testing::WithParamInterface<const char*> {
  protected:
    const char* surface_lang() const override { return GetParam(); }
    // Keeps the first 100000 lines and drops later ones, which bounds memory. An index taken from
    // events.size() stays valid because nothing is erased.
    void sim_line(const std::string& line) override {
        if (events.size() < 100000) events.push_back(line);
    }

    void SetUp() override {
        // Removed ahead of the base SetUp, so that a show left by an aborted run cannot be picked
        // up as this test's own.
        std::remove(offline_show_path().c_str());
        ASSERT_NO_FATAL_FAILURE(e2e::sim_surface_test::SetUp());
    }
    void TearDown() override {
        e2e::sim_surface_test::TearDown();
        // Removed after the base TearDown, so that a file written during shutdown goes too.
        std::remove(offline_show_path().c_str());
    }

    void press_demo() {
        // The list must exist before its button is dereferenced. An ASSERT here leaves just this
        // helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitFor([] { return device_list_get() != nullptr; }, LIMIT_MS));
        widget_test::click(device_list_get()->demo_button());
        ASSERT_FALSE(device_list_is_open());
        ASSERT_EQ(peer_address_get(), 0u);
    }

    // Edits as the pages make them, in Demo; then the wait for the show's file.
    void edit_in_demo() {
        // One edit with the mouse: channel 6's fader dragged up on the first layer.
        ASSERT_TRUE(QTest::qWaitFor([this] { return surface.show_layer(0); }, LIMIT_MS));
        // Strip indexes start at 0, so 5 is channel 6, the same strip as CH6_FADER.
        fader* f = surface.strip(STRIP_CHANNEL, 5)->strip_fader();
        const uint16_t before = param_get(CH6_FADER);
        const QPoint knob = e2e::knob_centre(f);
        widget_test::press(f, knob);
        ASSERT_TRUE(f->dragging());
        // Eight moves of 10 pixels, 80 in total. Screen y grows downwards, so subtracting dy moves
        // the knob up.
        for (int dy = 10; dy <= 80; dy += 10)
            widget_test::move(f, knob - QPoint(0, dy));
        widget_test::release(f, knob - QPoint(0, 80));
        ASSERT_NE(param_get(CH6_FADER), before);
        // The widget's own value, not the raw parameter, so the redrawn fader can be compared
        // after the restart.
        dragged_level = f->value();
        // Sets the top bit beside 900 in the lower bits: 32768 + 900 = 33668.
        param_set(CH1_FADER, 0x8000 | 900);
        // Inverts the current state, so the edit is a real change whatever the default is.
        param_set(CH2_ON, param_get(CH2_ON) ? 0 : 1);
        param_set(CH3_GAIN, 30);
        param_set(CH4_PAN, 10);
        strip_name_set(strip_slot(STRIP_CHANNEL, 4), VOX);
        mode_name_set(2, MODE_NAME);
        // Taken after the last value edit; later checks treat it as the expected content of the
        // local show.
        edited = edited_now();
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                offline_show on_disk;
                std::ifstream in(offline_show_path(), std::ios::binary);
                const std::string text((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
                // The name is set after the value edits, so a file saved earlier in the sequence
                // does not satisfy the wait. Any decode result other than OK counts as not yet
                // written and is polled again.
                return offline_show_decode(text, on_disk) == OFFLINE_LOAD_OK && on_disk.edited &&
                       on_disk.strip_names[static_cast<size_t>(strip_slot(STRIP_CHANNEL, 4))] ==
                           VOX;
            },
            LIMIT_MS))
            << "the show is written once the edits pause";
    }

    // The order is relied on by index in the tests: 0 is channel 1's fader, 3 channel 4's pan, 4
    // channel 6's fader.
    std::vector<uint16_t> edited_now() const {
        return {param_get(CH1_FADER), param_get(CH2_ON), param_get(CH3_GAIN), param_get(CH4_PAN),
                param_get(CH6_FADER)};
    }

    // Demo, edits, a restart of the surface, Demo again (the show is back on the pages), then
    // "Connect" and the read; the choice is up and nothing was written.
    void prepare_and_connect() {
        ASSERT_NO_FATAL_FAILURE(press_demo());
        ASSERT_NO_FATAL_FAILURE(edit_in_demo());

        surface.stop();
        surface.start(sim_port(), e2e::loopback_discovery(sim_port()), 0, surface_lang());
        // Without this check the equality after the second Demo press could pass on values left in
        // memory instead of values loaded from the file.
        ASSERT_NE(edited_now(), edited) << "a restart begins from the defaults";
        ASSERT_NO_FATAL_FAILURE(press_demo());
        EXPECT_EQ(edited_now(), edited) << "Demo loads the local show";
        EXPECT_STREQ(strip_name(strip_slot(STRIP_CHANNEL, 4)), VOX);
        home_page_state* home = home_page_state_get();
        home_tile* tile = home ? home->tile_of(strip_slot(STRIP_CHANNEL, 4)) : nullptr;
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->name_label()->text(), QString::fromUtf8(VOX)) << "the pages show it";
        ASSERT_TRUE(QTest::qWaitFor([this] { return surface.show_layer(0); }, LIMIT_MS));
        EXPECT_EQ(surface.strip(STRIP_CHANNEL, 5)->strip_fader()->value(), dragged_level);

        // Read before connecting, as the reference for what the mixer held on its own. The size
        // check guards the later indexing by id, since a dump that does not arrive in time gives
        // an empty table.
        mixer_before = sim.table();
        ASSERT_EQ(mixer_before.size(), static_cast<size_t>(PARAM_COUNT));
        device_list_open();
        // Marked before the connection starts, so a write made during the connect-time read is
        // counted as well.
        connected_at = events.size();
        ASSERT_NO_FATAL_FAILURE(connect_and_read());
        ASSERT_TRUE(QTest::qWaitFor([] { return offline_choice_overlay() != nullptr; }, LIMIT_MS))
            << "the choice follows the read";
        EXPECT_TRUE(read_complete()) << "the connect-time read came first";
        EXPECT_EQ(writes_since(connected_at), 0) << "nothing is written before the choice";
        EXPECT_EQ(table_disagreement(mixer_before), "") << "the pages show the mixer's values";
    }

    // Simulator lines since `from` that are writes of values, names or stored modes (the
    // device-name query of every connection is no write).
    int writes_since(size_t from) const {
        // Counts lines, not matches: the break makes a line containing both ": write " and "
        // commit" add 1.
        int n = 0;
        for (size_t i = from; i < events.size(); ++i)
            for (const char* w : {": write ", ": rename ", ": save mode", " store ", " commit"})
                if (events[i].find(w) != std::string::npos) {
                    ++n;
                    break;
                }
        return n;
    }

    std::vector<std::string> events;
    std::vector<uint16_t> edited;
    int32_t dragged_level = 0;
    std::vector<uint16_t> mixer_before;
    size_t connected_at = 0;
};

// Test names may hold only letters, digits and underscores, so "zh-cn" becomes "zh_cn". The tests
// reuse the result in screenshot file names.
std::string lang_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string s = info.param;
    for (char& c : s)
        if (c == '-') c = '_';
    return s;
}

TEST_P(offline_show_e2e, keeping_the_mixer_writes_nothing_and_keeps_the_local_show) {
    ASSERT_NO_FATAL_FAILURE(prepare_and_connect());
    QWidget* choice = offline_choice_overlay();
    const QString details = choice->findChild<QLabel*>(QStringLiteral("preview_details"))->text();
    EXPECT_TRUE(details.contains(QString::fromUtf8(param_strip_label(CH1_FADER))))
        << details.toStdString();
    // Four channels on from channel 4 is channel 8, which edit_in_demo leaves alone, so its label
    // must be absent.
    EXPECT_FALSE(
        details.contains(QString::fromUtf8(param_strip_label(CH4_PAN + 4 * PARAM_CHANNEL_SUBS))))
        << "only the strips that differ";
    EXPECT_TRUE(details.contains(QStringLiteral("Lead &lt;Vox&gt;"))) << "names as plain text";
    EXPECT_TRUE(details.contains(QString::fromUtf8(MODE_NAME)));
    save_shot((std::string("offline_choice_") + lang_name({GetParam(), 0})).c_str());

    widget_test::click(offline_choice_keep_button());
    EXPECT_EQ(offline_choice_overlay(), nullptr);
    // The absence of a write has no event to wait for, so a late one gets 1.5 s to show up in
    // events.
    QTest::qWait(1500);
    EXPECT_EQ(writes_since(connected_at), 0) << "keeping the mixer writes nothing";
    EXPECT_EQ(table_disagreement(sim.table()), "");
    for (int id = 0; id < PARAM_COUNT; ++id) {
        // Volatile parameters are left out of the comparison with the table read before
        // connecting.
        if (param_is_volatile(id)) continue;
        ASSERT_EQ(param_get(id), mixer_before[size_t(id)]) << id;
    }
    // Pending changes are written out first, so the load that follows reads the current state from
    // disk.
    offline_store_flush();
    ASSERT_EQ(offline_session_load(), OFFLINE_LOAD_OK);
    const offline_show kept = offline_current();
    EXPECT_TRUE(kept.edited) << "the prepared show is not lost";
    EXPECT_EQ(kept.values[size_t(CH1_FADER)], edited[0]);
}

TEST_P(offline_show_e2e, sending_the_local_show_leaves_the_simulator_equal_to_it) {
    ASSERT_NO_FATAL_FAILURE(prepare_and_connect());
    // A copy made before the send, because the session's show changes once it has been sent: its
    // edited mark is cleared.
    const offline_show show = offline_current();
    widget_test::click(offline_choice_send_button());
    EXPECT_EQ(offline_choice_overlay(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return !offline_send_running(); }, 20000));
    EXPECT_GT(writes_since(connected_at), 0);

    const std::vector<uint16_t> mixer = sim.table();
    ASSERT_EQ(mixer.size(), static_cast<size_t>(PARAM_COUNT));
    int differ = 0;
    // Compares just the ids the show carries. The first nine differences are reported one by one
    // and the rest are merely counted, which keeps a wholesale mismatch readable.
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (offline_show_carries(id) && mixer[size_t(id)] != show.values[size_t(id)]) {
            if (++differ < 10) {
                ADD_FAILURE() << "id " << id << ": simulator " << mixer[size_t(id)]
                              << ", local show " << show.values[size_t(id)];
            }
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(table_disagreement(mixer), "");
    EXPECT_EQ(mixer[size_t(CH1_FADER)], edited[0]);
    EXPECT_EQ(mixer[size_t(CH6_FADER)], edited[4]) << "the dragged fader";

    // The mixer's own state was kept as a snapshot before the first value went out.
    bool kept_before = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // A local-show snapshot in which channel 1's fader still differs from the edited value
            // must predate the send. If several match the cause, the last one listed decides.
            for (const snapshot_entry& e : snapshot_store_list(snapshot_root_used()).entries)
                if (e.doc.cause == SNAPSHOT_CAUSE_LOCAL_SHOW)
                    kept_before = e.doc.values[size_t(CH1_FADER)] != edited[0];
            return kept_before;
        },
        LIMIT_MS))
        << "no snapshot of the mixer before the send in " << snapshot_root_used();

    // The names, read back from the simulator.
    strip_names_clear();
    // The local names were cleared just before, so the comparisons below depend on what the
    // simulator returns.
    strip_names_reread();
    mode_names_reread();
    ASSERT_TRUE(QTest::qWaitFor([] { return !names_pending(); }, LIMIT_MS));
    EXPECT_STREQ(strip_name(strip_slot(STRIP_CHANNEL, 4)), VOX);
    EXPECT_STREQ(mode_name(2), MODE_NAME);
    offline_store_flush();
    ASSERT_EQ(offline_session_load(), OFFLINE_LOAD_OK);
    EXPECT_FALSE(offline_current().edited) << "a sent show holds no edits to offer again";
}

TEST_P(offline_show_e2e, a_send_waits_while_the_mixer_is_locked) {
    ASSERT_NO_FATAL_FAILURE(prepare_and_connect());
    sim.command("set 2291 1");
    // The dialog shows that the lock has reached the surface; sending earlier would not test the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([] { return lock_dialog_visible(); }, LIMIT_MS));
    // "Send" as tapped just before the lock came in.
    offline_choice_send();
    ASSERT_TRUE(offline_send_running());
    // Marked once the send is running, so this index serves both checks: no writes while locked,
    // some after the unlock.
    const size_t locked_at = events.size();
    QTest::qWait(1500);
    EXPECT_EQ(writes_since(locked_at), 0) << "nothing leaves while locked";
    // The send is held, not dropped: after the unlock it finishes without being started again.
    EXPECT_TRUE(offline_send_running());

    sim.command("set 2291 0");
    ASSERT_TRUE(QTest::qWaitFor([] { return !offline_send_running(); }, 20000));
    EXPECT_GT(writes_since(locked_at), 0);
    const std::vector<uint16_t> mixer = sim.table();
    ASSERT_EQ(mixer.size(), static_cast<size_t>(PARAM_COUNT));
    EXPECT_EQ(mixer[size_t(CH1_FADER)], edited[0]);
    EXPECT_EQ(mixer[size_t(CH4_PAN)], edited[3]);
    EXPECT_EQ(table_disagreement(mixer), "");
}

TEST_P(offline_show_e2e, a_damaged_local_show_is_refused_with_a_notice) {
    ASSERT_NO_FATAL_FAILURE(press_demo());
    ASSERT_NO_FATAL_FAILURE(edit_in_demo());
    // Stopped before the file is touched, so the running surface cannot write over the damage.
    surface.stop();
    {
        // Opening for both input and output keeps the existing content, so one byte at offset 200
        // is replaced. The inner scope closes the file before the surface starts again.
        std::fstream f(offline_show_path(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200);
        f.put('#');
    }
    surface.start(sim_port(), e2e::loopback_discovery(sim_port()), 0, surface_lang());
    ASSERT_NO_FATAL_FAILURE(press_demo());
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            // Visibility is checked first, and the expected text goes through tr so that it
            // matches in either language.
            return toast_visible() &&
                   toast_label()->text() == QString::fromUtf8(tr("本地演出文件已损坏, 未载入."));
        },
        LIMIT_MS));
    EXPECT_NE(edited_now(), edited) << "nothing of the damaged file is loaded";
    EXPECT_STREQ(strip_name(strip_slot(STRIP_CHANNEL, 4)), "");
    QTest::qWait(300);
    save_shot((std::string("offline_damaged_") + lang_name({GetParam(), 0})).c_str());
}

// Runs every test of the fixture twice, once in each language.
INSTANTIATE_TEST_SUITE_P(langs, offline_show_e2e, ::testing::Values("en", "zh-cn"), lang_name);

}  // namespace
