// Snapshots and the history page on the whole surface against qxr90-sim over loopback UDP:
// a snapshot is written into the data folder once the read after connecting has finished, and
// another before an import replaces a mode; two strips restored from the history page change
// those strips at the simulator and nothing else (its whole table before and after).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "history/snapshot_store.h"
#include "history/snapshot_taker.h"
#include "pages/global_bar.h"
#include "pages/mode_page.h"
#include "pages/scene_dialogs.h"
#include "pages/scene_transfer.h"
#include "pages/settings_frame.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"
#include "sim_process.h"
#include "surface_session.h"
#include "system/history_page.h"
#include "widgets/check_button.h"
#include "widgets/file_chooser.h"
#include "widgets/strip_parts.h"
#include "widgets/text_list.h"

namespace {

// The fixture starts a simulator process and a surface in one event loop, and each test begins
// once the surface has connected and read the whole table. From there the tests click real
// widgets, then judge the result from three sides: the snapshot files on disk, the surface's own
// values and the table the simulator prints. Waiting runs the event loop, so network traffic,
// snapshot writing and the timer that empties the simulator's output go on during every wait.
constexpr int CONNECT_LIMIT_MS = 5000;
constexpr int READ_LIMIT_MS = 15000;
constexpr int HISTORY_ENTRY = 5;

// The index counts from 0: ch(0, CH_FADER) is the fader of the strip shown as CH1.
uint16_t ch(int index, int sub) {
    return param_id(BLOCK_CHANNEL, index, sub);
}

class history_e2e : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        const char* old = std::getenv("XDG_DATA_HOME");
        had_data_home = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid after the
        // setenv below.
        if (old) old_data_home = old;
        ::setenv("XDG_DATA_HOME", QFile::encodeName(data.path()).constData(), 1);
        // The simulator starts before the surface because its UDP port is needed for the
        // connection. The name holds a path separator and a parent step, so that the folder name
        // made from it can be tested.
        ASSERT_TRUE(sim.start({"--name", "Stage/../R90"})) << "qxr90-sim did not start";
        // The simulator's output is read all the time, so its pipe never fills.
        drain.setInterval(20);
        QObject::connect(&drain, &QTimer::timeout, [this] {
            // The loop ends at the first empty line, and after 200 lines at the latest, so a long
            // burst of output cannot hold up the event loop.
            for (int k = 0; k < 200 && !sim.read_line(0).empty(); ++k) {
            }
        });
        drain.start();
        surface.start(static_cast<uint16_t>(sim.udp_port),
                      e2e::loopback_discovery(static_cast<uint16_t>(sim.udp_port)));
        ASSERT_TRUE(surface.connect_first_device(CONNECT_LIMIT_MS));
        ASSERT_TRUE(surface.wait_read_finished(READ_LIMIT_MS));
    }
    void TearDown() override {
        // The timer stops first, so no tick reads from a simulator that is already stopped.
        drain.stop();
        surface.stop();
        sim.stop();
        // An unset variable is removed again rather than set to an empty string, which is why
        // had_data_home is kept beside the old text.
        had_data_home ? ::setenv("XDG_DATA_HOME", old_data_home.c_str(), 1)
                      : ::unsetenv("XDG_DATA_HOME");
    }

    std::string root() const {
        return QFile::encodeName(data.path()).toStdString() + "/qxr90/snapshots";
    }
    // Waits until the store holds a snapshot of `cause`; returns the newest such.
    std::optional<snapshot_entry> wait_snapshot(const char* cause, int limit_ms) {
        std::optional<snapshot_entry> found;
        (void)QTest::qWaitFor(
            [&] {
                // The store is listed afresh on each poll and the first match wins, so the result
                // is the newest only while the list has the newest entry first. When the limit
                // passes without a match the result is empty, which also lets a test check that no
                // snapshot was taken.
                for (const snapshot_entry& e : snapshot_store_list(root()).entries)
                    if (e.doc.cause == cause) {
                        found = e;
                        return true;
                    }
                return false;
            },
            limit_ms);
        return found;
    }
    std::vector<uint16_t> sim_table() {
        // The timer and table() read the same output; with the timer stopped, no tick can take
        // lines that belong to the answer.
        drain.stop();
        std::vector<uint16_t> t = sim.table();
        drain.start();
        return t;
    }
    bool wait_toast(const char* text, int limit_ms) {
        return QTest::qWaitFor(
            [&] { return toast_visible() && toast_label()->text() == QString::fromUtf8(tr(text)); },
            limit_ms);
    }

    // Members are destroyed in reverse order, so the folder is removed only after the surface and
    // the simulator are gone.
    QTemporaryDir data;
    bool had_data_home = false;
    std::string old_data_home;
    sim_process sim;
    QTimer drain;
    e2e::surface_session surface;
};

TEST_F(history_e2e, snapshots_are_written_after_the_read_and_before_an_import) {
    const std::optional<snapshot_entry> read = wait_snapshot(SNAPSHOT_CAUSE_READ, 5000);
    ASSERT_TRUE(read) << "no snapshot after the full read in " << root();
    EXPECT_EQ(read->doc.device, "Stage/../R90");
    EXPECT_EQ(read->doc.address, "127.0.0.1");
    // The device's own name never leads out of the store.
    EXPECT_EQ(read->file.substr(0, read->file.find('/')),
              snapshot_folder_name("Stage/../R90", "127.0.0.1"));
    EXPECT_EQ(read->file.find(".."), std::string::npos);
    for (int id = 0; id < PARAM_COUNT; ++id) {
        if (param_is_volatile(id) || (id >= PARAM_STATUS_FIRST && id <= PARAM_STATUS_LAST))
            continue;
        ASSERT_EQ(read->doc.values[static_cast<size_t>(id)], param_get(id)) << id;
    }

    // An import into mode 4 through the mode page and its preview.
    widget_test::click(global_bar_get()->settings_tile());
    ASSERT_TRUE(QTest::qWaitFor([] { return mode_page_state_get() != nullptr; }, 2000));
    mode_page_state* st = mode_page_state_get();
    // Tiles count from 0, so tiles[3] is mode 4.
    widget_test::click(st->tiles[3]);
    widget_test::click(st->buttons[MODE_BUTTON_IMPORT]);
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_dialog_current() != nullptr; }, 8000));
    // The dialog is dismissed because the test hands over the file's content itself, through
    // pending_import_publish.
    widget_test::click(scene_dialog_current()->cancel_button());
    scene_content file;
    scene_content_from_buffers(file, 4);
    file.title = "Imported";
    // Every value is first set to the current one, so the gain set after the loop is the only
    // value that can differ.
    for (int id = 0; id < PARAM_COUNT; ++id)
        file.values[static_cast<size_t>(id)] = param_get(id);
    file.values[ch(4, CH_GAIN)] = 12;
    pending_import_publish(scene_file_build(file));
    ASSERT_TRUE(QTest::qWaitFor([] { return scene_preview_overlay() != nullptr; }, 8000));
    // This spends the full 300 ms when all is well: showing the preview alone must not write a
    // snapshot.
    EXPECT_FALSE(wait_snapshot(SNAPSHOT_CAUSE_IMPORT, 300)) << "taken before the user said so";
    widget_test::click(scene_preview_overlay()->findChild<strip_button*>("preview_import"));
    const std::optional<snapshot_entry> before = wait_snapshot(SNAPSHOT_CAUSE_IMPORT, 5000);
    ASSERT_TRUE(before);
    // Equality is allowed because both snapshots may fall in the same millisecond.
    EXPECT_GE(before->doc.time_ms, read->doc.time_ms);
    ASSERT_TRUE(wait_toast("导入成功!", 10000));
}

TEST_F(history_e2e, two_strips_restored_change_only_those_strips_at_the_simulator) {
    ASSERT_TRUE(wait_snapshot(SNAPSHOT_CAUSE_READ, 5000));
    const snapshot_doc kept = snapshot_store_list(root()).entries.front().doc;
    // Someone changes three strips at the mixer after the snapshot.
    const uint16_t f1 = ch(0, CH_FADER), g2 = ch(1, CH_GAIN), p3 = ch(2, CH_PAN);
    // Each new value must differ from the snapshot, or there would be nothing to restore: a kept
    // fader of 900 gives 901, any other gives 900.
    const uint16_t new_f1 = kept.values[f1] == 900 ? 901 : 900;
    const uint16_t new_g2 = kept.values[g2] == 40 ? 41 : 40;
    const uint16_t new_p3 = kept.values[p3] == 20 ? 21 : 20;
    sim.command("set " + std::to_string(f1) + " " + std::to_string(new_f1) + " " +
                std::to_string(g2) + " " + std::to_string(new_g2) + " " + std::to_string(p3) + " " +
                std::to_string(new_p3));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return param_get(p3) == new_p3 && param_get(f1) == new_f1; }, 3000));
    // The baseline is taken after the three changes, so a strip that is not restored must keep its
    // changed value.
    const std::vector<uint16_t> before = sim_table();
    ASSERT_EQ(before.size(), static_cast<size_t>(PARAM_COUNT));

    widget_test::click(global_bar_get()->settings_tile());
    settings_frame_state* frame = settings_frame_state_get();
    ASSERT_NE(frame, nullptr);
    widget_test::click(frame->entries[HISTORY_ENTRY]);
    history_page_state* st = history_page_state_get();
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return st->list->isVisible() && st->list->count() > 0; }, 2000));
    // Half a row down lies inside the first row, the entry that was copied into kept.
    widget_test::click(st->list, QPoint(200, HISTORY_ROW_HEIGHT / 2));
    history_compare_parts p = history_compare();
    ASSERT_NE(p.layer, nullptr);
    auto check_of = [&](const char* name) -> check_button* {
        // The trailing space keeps "CH1" from matching "CH10". The parts are fetched anew on each
        // call.
        for (check_button* b : history_compare().strips)
            if (b->text().startsWith(QString::fromUtf8(name) + " ")) return b;
        return nullptr;
    };
    ASSERT_NE(check_of("CH1"), nullptr);
    ASSERT_NE(check_of("CH2"), nullptr);
    ASSERT_NE(check_of("CH3"), nullptr);
    widget_test::click(check_of("CH1"));
    widget_test::click(check_of("CH2"));
    widget_test::click(p.restore_chosen);
    // CH1 differs only in its fader and CH2 only in its gain, which makes two values; the changed
    // pan of CH3 is not counted.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return toast_visible() && toast_label()->text() == "2 values restored"; }, 2000));
    // Every write delivered: the simulator reports the restored values.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The value is asked of the simulator, since the surface's own copy would not prove
            // that the write arrived.
            const auto v = e2e::read_back(static_cast<uint16_t>(sim.udp_port), g2, 300);
            return v && *v == kept.values[g2];
        },
        5000));
    // Only g2 was polled, so this pause gives the other write time to arrive before the table is
    // read.
    QTest::qWait(300);
    const std::vector<uint16_t> after = sim_table();
    ASSERT_EQ(after.size(), static_cast<size_t>(PARAM_COUNT));
    for (int id = 0; id < PARAM_COUNT; ++id) {
        if (param_is_volatile(id) || (id >= PARAM_STATUS_FIRST && id <= PARAM_STATUS_LAST))
            continue;
        const bool restored = id == f1 || id == g2;
        const uint16_t want =
            restored ? kept.values[static_cast<size_t>(id)] : before[static_cast<size_t>(id)];
        EXPECT_EQ(after[static_cast<size_t>(id)], want) << id;
    }
    EXPECT_EQ(after[p3], new_p3) << "CH3 was not chosen";

    // The restore is one action: one tap on the bar's undo takes both strips back, at the
    // simulator too.
    ASSERT_EQ(history_compare().close, nullptr) << "the comparison closes after a restore";
    ASSERT_TRUE(global_bar_get()->undo_shown_lit());
    widget_test::click(global_bar_get()->undo_tile());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Undo returns to the value just before the restore, new_g2, and not to the one in the
            // snapshot.
            const auto v = e2e::read_back(static_cast<uint16_t>(sim.udp_port), g2, 300);
            return v && *v == new_g2;
        },
        5000));
    QTest::qWait(300);
    const std::vector<uint16_t> undone = sim_table();
    ASSERT_EQ(undone.size(), static_cast<size_t>(PARAM_COUNT));
    for (const uint16_t id : {f1, g2, p3})
        EXPECT_EQ(undone[id], before[id]) << id;
    EXPECT_FALSE(global_bar_get()->undo_shown_lit()) << "the restore was the only action";
}

}  // namespace
