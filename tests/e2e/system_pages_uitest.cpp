// The system pages against the simulator over loopback UDP, driven like a user: the device
// name, the password and the lock, a factory reset that is never answered, and channel copies
// acknowledged or not.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <string>
#include <vector>

#include "pages/settings_frame.h"
#include "sim_surface_test.h"
#include "system/copy_page.h"
#include "system/lock_dialogs.h"
#include "system/sys_page.h"
#include "widgets/confirm_dialog.h"
#include "widgets/drop_down.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"

namespace {

// Drives real widgets of the settings pages with mouse and keyboard events, and checks both what
// the pages show and, where the mixer matters, the simulator's own table. A test calls start()
// first, since nothing is running before it, then open_settings(), and only then fetches the state
// of the page it works on. Answers come over the network, so results are awaited with wait(),
// which keeps the event loop running, before they are compared. The simulator's arguments decide
// the case: one that answers normally, one silent on the factory reset, or one that leaves writes
// unacknowledged.
constexpr int ANSWER_LIMIT_MS = 3000;
constexpr char PASSWORD_VARIABLE[] = "QX_E2E_SYSTEM_PASSWORD";

class system_e2e : public e2e::sim_surface_test {
  protected:
    void SetUp() override {}  // each test starts the simulator with its own arguments
    // The password option is added to the test's own arguments: the command line carries only the
    // variable's name, the environment its value. Every test here therefore begins with old12345.
    // A fatal failure inside returns from start() alone, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE again.
    void start(std::vector<std::string> args) {
        args.insert(args.end(), {"--password-env", PASSWORD_VARIABLE});
        ASSERT_NO_FATAL_FAILURE(start_sim_and_surface(args, {{PASSWORD_VARIABLE, "old12345"}}));
        ASSERT_NO_FATAL_FAILURE(connect_and_read());
    }

    void tap(QWidget* w) { tap(w, w->rect().center()); }
    // The point is in w's own coordinates. Events queued by the click are handled before
    // returning, so the next line can look at its effect.
    void tap(QWidget* w, QPoint at) {
        widget_test::click(w, at);
        QCoreApplication::processEvents();
    }
    // Settings entries: 0 modes, 1 copy, 2 network, 3 language, 4 system.
    void open_settings(int entry) {
        tap(global_bar_get()->settings_tile());
        settings_frame_state* f = settings_frame_state_get();
        ASSERT_NE(f, nullptr);
        tap(f->entries[entry]);
    }
    // The tap must bring up the text editor; the keys go to that editor and not to the field, and
    // Return commits them.
    void type(QWidget* field, const char* text) {
        tap(field);
        QLineEdit* e = text_entry_editor();
        ASSERT_TRUE(e && e->isVisible());
        QTest::keyClicks(e, QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Return);
    }
    static bool wait(const std::function<bool()>& done, int ms = ANSWER_LIMIT_MS) {
        return QTest::qWaitFor(done, ms);
    }
    // Empty when no toast is up, so a comparison with an expected text fails instead of reading a
    // null label.
    static std::string toast_text() {
        return toast_visible() && toast_label() ? toast_label()->text().toStdString() : "";
    }
    std::vector<uint16_t> sim_table() {
        drain.stop();
        std::vector<uint16_t> t = sim.table();
        drain.start();
        return t;
    }
};

TEST_F(system_e2e, a_new_device_name_shows_on_the_system_page_and_in_the_device_list) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_NO_FATAL_FAILURE(open_settings(4));
    sys_page_state* st = sys_page_state_get();
    ASSERT_NE(st, nullptr);
    // The simulator starts "unnamed": the surface names it after the product.
    ASSERT_TRUE(wait([&] { return st->firmware->text() == "1.2.0"; }));
    // The firmware text awaited above is the sign that the page has been answered, so the name
    // needs no wait of its own.
    EXPECT_EQ(st->device_name->text(), "QX-R90");
    type(st->device_name, "FOH Rack");
    EXPECT_EQ(st->device_name->text(), "FOH Rack");
    // Another visit asks the simulator again.
    st->device_name->setText("?");
    // The "?" can only disappear if the page fills the label again, so leaving for the network
    // entry and coming back proves the name was read anew, not just left standing.
    tap(settings_frame_state_get()->entries[2]);
    tap(settings_frame_state_get()->entries[4]);
    EXPECT_TRUE(wait([&] { return st->device_name->text() == "FOH Rack"; }))
        << st->device_name->text().toStdString();

    device_list_open();
    ASSERT_NE(device_list_get(), nullptr);
    tap(device_list_get()->refresh_button());
    // The list must have an entry before front() is called on it, hence ASSERT and not EXPECT.
    ASSERT_TRUE(wait([] { return !device_list_get()->buttons().empty(); }));
    EXPECT_EQ(device_list_get()->buttons().front()->text(), "FOH Rack");
}

TEST_F(system_e2e, change_the_password_then_lock_and_unlock_with_it) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    ASSERT_NO_FATAL_FAILURE(open_settings(4));
    sys_page_state* st = sys_page_state_get();
    tap(st->password);
    const password_dialog_parts& pwd = password_dialog();
    // The fields take the present password, then the new one twice.
    type(pwd.fields[0], "old12345");
    type(pwd.fields[1], "new54321");
    type(pwd.fields[2], "new54321");
    tap(pwd.change);
    ASSERT_TRUE(wait([] { return !password_dialog_visible(); }));
    EXPECT_EQ(toast_text(), "change password success!");

    tap(st->lock);
    // The same dialog parts serve for locking here and for unlocking below, so the reference is
    // kept through the test.
    const lock_dialog_parts& lck = lock_dialog();
    type(lck.field, "new54321");
    tap(lck.action);
    // The simulator locks: the unlock screen, without cancel, panel input dropped.
    ASSERT_TRUE(wait([] { return surface_locked(); }));
    EXPECT_TRUE(lock_dialog_visible());
    EXPECT_FALSE(lck.cancel->isVisible());
    EXPECT_EQ(param_get(PARAM_LOCK_STATE), 1);

    type(lck.field, "old12345");  // no longer the password
    tap(lck.action);
    ASSERT_TRUE(
        wait([&lck] { return lck.refusal->text() == "Wrong password. Please try again."; }));
    EXPECT_TRUE(surface_locked());

    type(lck.field, "new54321");
    tap(lck.action);
    ASSERT_TRUE(wait([] { return !surface_locked() && !lock_dialog_visible(); }));
    // Read from the simulator, not from the surface's copy, to show that the unlock reached the
    // mixer.
    EXPECT_EQ(sim_table()[PARAM_LOCK_STATE], 0);
}

TEST_F(system_e2e, an_unanswered_factory_reset_leaves_the_surface_usable) {
    ASSERT_NO_FATAL_FAILURE(start({"--no-reset-answer"}));
    ASSERT_NO_FATAL_FAILURE(open_settings(4));
    tap(sys_page_state_get()->reset);
    tap(confirm_dialog().action);
    ASSERT_TRUE(factory_reset().overlay->isVisible());
    // The overlay has to go away by the surface's own timeout, so the limit is that timeout plus 5
    // seconds, turned into milliseconds.
    ASSERT_TRUE(wait([] { return !factory_reset().overlay->isVisible(); },
                     static_cast<int>(FACTORY_RESET_TIMEOUT_S + 5) * 1000));
    EXPECT_EQ(toast_text(), "No answer to the factory reset!");
    // Changing to the copy page shows that the settings entries take taps again.
    tap(settings_frame_state_get()->entries[1]);
    EXPECT_EQ(page_host_current_id(settings_frame_state_get()->host), PAGE_SET_COPY);
}

TEST_F(system_e2e, copy_channel_3_to_5_and_6_reaches_the_mixer) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    // Channels count from 0 here: index 2 is channel 3, and targets 4 and 5 are channels 5 and 6.
    const uint16_t gain = param_id(BLOCK_CHANNEL, 2, 0);
    const uint16_t fader = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    sim.command("set " + std::to_string(gain) + " 17 " + std::to_string(fader) + " 33800");
    // The surface must hold both new values before the copy begins.
    ASSERT_TRUE(wait([&] { return param_get(gain) == 17 && param_get(fader) == 33800; }));
    ASSERT_NO_FATAL_FAILURE(open_settings(1));
    copy_page_state* st = copy_page_state_get();
    tap(st->input.source);
    tap(st->input.source->list(), st->input.source->entry_rect(2).center());
    ASSERT_EQ(st->input.source->current(), 2);
    tap(st->input.targets[4]);
    tap(st->input.targets[5]);
    tap(st->input.copy);
    tap(confirm_dialog().action);
    EXPECT_EQ(st->input.status->text(), "Copying...");
    ASSERT_TRUE(wait([&] { return st->input.status->text() == "Copy finished!"; }));
    const std::vector<uint16_t> t = sim_table();
    ASSERT_EQ(t.size(), static_cast<size_t>(PARAM_COUNT));
    // Source and targets come from the same simulator table, so every setting of channel 3 is
    // compared without listing expected values.
    for (int target : {4, 5})
        for (int i = 0; i < PARAM_CHANNEL_SUBS; ++i)
            EXPECT_EQ(t[param_id(BLOCK_CHANNEL, target, i)], t[param_id(BLOCK_CHANNEL, 2, i)])
                << "channel " << target + 1 << " setting " << i;
}

TEST_F(system_e2e, an_unacknowledged_copy_shows_the_failure) {
    ASSERT_NO_FATAL_FAILURE(start({"--no-ack"}));
    ASSERT_NO_FATAL_FAILURE(open_settings(1));
    copy_page_state* st = copy_page_state_get();
    EXPECT_EQ(st->output.source->current(), 0) << "the first output is chosen at the start";
    tap(st->output.targets[2]);
    tap(st->output.copy);
    tap(confirm_dialog().action);
    // No answer will end this copy; the surface has to give up by itself, so the wait is 8000 ms
    // instead of the usual 3000.
    ASSERT_TRUE(wait([&] { return st->output.status->text() == "Copy failed!"; }, 8000));
    EXPECT_NE(st->output.status->text(), "Copy finished!");
}

}  // namespace
