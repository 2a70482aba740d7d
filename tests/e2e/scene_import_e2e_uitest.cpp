// Scene imports on the whole surface against qxr90-sim over loopback UDP: a file holding only
// the main fader changes that one value of the mode and leaves every other as it was; a file
// with a value its parameter cannot hold is refused with the value named, and nothing is sent.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "pages/mode_page.h"
#include "pages/scene_dialogs.h"
#include "scene/pending_import.h"
#include "scene/scene_test_util.h"
#include "sim_process.h"
#include "surface_session.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int CONNECT_LIMIT_MS = 5000;
constexpr int READ_LIMIT_MS = 15000;
// Counted from 1: mode-dump takes 4 as it stands, while the page's tile for it is at index 3.
constexpr int TARGET = 4;
constexpr int MAIN_FADER = PARAM_MAIN_LEFT_FADER;

// Each test starts its own simulator, connects the surface to it and opens the mode page. Imports
// go in through the page, and their effect is read back from the simulator's dump, not from the
// surface's own values.
class scene_import_e2e : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start({"-v"})) << "qxr90-sim did not start from " QX_BINARY_DIR;
        drain.setInterval(20);
        // Up to 200 lines are taken every 20 ms without waiting. If nobody read the pipe, it would
        // fill up and block the simulator in its next write.
        QObject::connect(&drain, &QTimer::timeout, [this] {
            for (int k = 0; k < 200 && !sim.read_line(0).empty(); ++k) {
            }
        });
        drain.start();
        // The simulator picks its own port, so udp_port is known only once start() has returned.
        surface.start(static_cast<uint16_t>(sim.udp_port),
                      e2e::loopback_discovery(static_cast<uint16_t>(sim.udp_port)));
        ASSERT_TRUE(surface.connect_first_device(CONNECT_LIMIT_MS));
        ASSERT_TRUE(surface.wait_read_finished(READ_LIMIT_MS));
        widget_test::click(global_bar_get()->settings_tile());
        ASSERT_TRUE(QTest::qWaitFor([] { return mode_page_state_get() != nullptr; }, 2000));
        st = mode_page_state_get();
    }
    void TearDown() override {
        drain.stop();
        surface.stop();
        sim.stop();
    }

    // Stored mode `mode` at the simulator (the drain is paused meanwhile).
    std::vector<uint16_t> stored(int mode) {
        // The drain and the dump read the same output, and a line the drain takes is lost to the
        // dump. A dump that does not arrive in time gives an empty vector, hence the size checks
        // in the tests.
        drain.stop();
        std::vector<uint16_t> values = sim.mode_table(mode);
        drain.start();
        return values;
    }
    // Import into the target with the file dialog's answer given as its worker gives it.
    void import_file(const std::string& text) {
        widget_test::click(st->tiles[TARGET - 1]);
        widget_test::click(st->buttons[MODE_BUTTON_IMPORT]);
        ASSERT_TRUE(QTest::qWaitFor([] { return scene_dialog_current() != nullptr; }, 2000));
        // The real dialog is closed without a choice; the text published next takes the place of a
        // chosen file's contents.
        scene_dialog_current()->reject();
        pending_import_publish(text);
    }
    bool wait_toast(const QString& start, int limit_ms) {
        return QTest::qWaitFor(
            [&] { return toast_visible() && toast_label()->text().startsWith(start); }, limit_ms);
    }
    QString in_preview(const char* name) {
        // A label that is not found gives an empty string, so the comparison fails instead of a
        // null pointer being followed. The overlay itself must exist.
        auto* l = scene_preview_overlay()->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }

    sim_process sim;
    QTimer drain;
    e2e::surface_session surface;
    mode_page_state* st = nullptr;
};

TEST_F(scene_import_e2e, a_file_with_only_the_main_fader_writes_that_one_value) {
    const std::vector<uint16_t> before = stored(TARGET);
    ASSERT_EQ(before.size(), static_cast<size_t>(PARAM_COUNT));
    // The value must differ from the stored one, or no change would be counted: a stored 33868
    // (0x8000 | 1100) gets 33818, anything else gets 33868.
    const uint16_t fader = before[MAIN_FADER] == (0x8000 | 1100) ? 0x8000 | 1050 : 0x8000 | 1100;
    doc_parts file;
    file.data = record(MAIN_FADER, fader);
    import_file(make_doc(file));

    ASSERT_TRUE(QTest::qWaitFor([] { return scene_preview_overlay() != nullptr; }, 8000));
    EXPECT_EQ(in_preview("preview_summary").toStdString(), "1 parameter will change");
    EXPECT_EQ(in_preview("preview_absent").toStdString(),
              std::to_string(PARAM_COUNT - 1) +
                  " parameters are not in the file and keep their current values");
    widget_test::click(scene_preview_overlay()->findChild<strip_button*>("preview_import"));
    // The stored mode is read only after the success message, so that the dump does not catch the
    // import half done.
    ASSERT_TRUE(wait_toast(QString::fromUtf8(tr("导入成功!")), 10000));

    const std::vector<uint16_t> after = stored(TARGET);
    ASSERT_EQ(after.size(), static_cast<size_t>(PARAM_COUNT));
    int differ = 0;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t want = id == MAIN_FADER ? fader : before[id];
        // differ goes up only on a mismatch: all are counted, but just the first five are printed.
        if (after[id] != want && differ++ < 5)
            ADD_FAILURE() << "id " << id << ": " << after[id] << ", was " << before[id];
    }
    EXPECT_EQ(differ, 0) << "ids changed besides the main fader";
}

TEST_F(scene_import_e2e, a_value_outside_its_range_is_refused_and_nothing_is_written) {
    const std::vector<uint16_t> before = stored(TARGET);
    ASSERT_EQ(before.size(), static_cast<size_t>(PARAM_COUNT));
    doc_parts file;
    file.data = record(MAIN_FADER, 0xFFFF);
    import_file(make_doc(file));

    ASSERT_TRUE(wait_toast(QStringLiteral("The file holds a value out of range: "), 8000));
    EXPECT_TRUE(toast_label()->text().endsWith(QStringLiteral(" = 65535")))
        << toast_label()->text().toStdString();
    EXPECT_EQ(scene_preview_overlay(), nullptr);
    EXPECT_FALSE(scene_transfer_running());
    // A failed dump cannot pass here: it is empty, while before holds PARAM_COUNT values.
    EXPECT_EQ(stored(TARGET), before);
}

}  // namespace
