/*
 * Drives the password and lock dialogs from the system settings page, with a simulated link in
 * place of the mixer. A tap sends a text command and the test feeds in the reply. A reply only
 * reports success or failure: the surface locks and unlocks when the lock parameter is notified,
 * so the tests send the two separately. Further tests check what must stay beneath the unlock
 * screen and how a refused password is shown on it, in English and in Chinese.
 */
#include <QDir>
#include <QLabel>

#include "core/assets.h"
#include "pages/scene_dialogs.h"
#include "system/lock_dialogs.h"
#include "system/sys_page.h"
#include "system_fixture.h"
#include "widgets/file_chooser.h"
#include "widgets/strip_parts.h"

namespace {

using namespace system_test;

// Fixture that opens the system settings page and clears the link, so texts() returns only the
// commands a test itself caused.
class lock_ui : public system_screen {
  protected:
    void SetUp() override {
        system_screen::SetUp();
        open_entry(4);
        sys = sys_page_state_get();
        ASSERT_NE(sys, nullptr);
        link.sent.clear();
    }
    const password_dialog_parts& pwd() { return password_dialog(); }
    const lock_dialog_parts& lck() { return lock_dialog(); }
    // Stands in for the mixer's notification, 1 to lock and 0 to unlock. This is what changes the
    // lock state, not the reply to a command.
    void notify_lock(uint16_t v) { feed(MSG_PARAM_NOTIFY, pairs({{PARAM_LOCK_STATE, v}})); }
    sys_page_state* sys = nullptr;
};

TEST_F(lock_ui, password_entries_are_checked_masked_and_never_shown) {
    tap(sys->password);
    ASSERT_TRUE(password_dialog_visible());
    // The dialog covers the whole window, global bar included.
    EXPECT_EQ(pwd().layer->geometry(), window->rect());
    struct row {
        const char* typed;
        const char* notice;  // "" when accepted
        const char* shown;
    };
    // The rows build on each other, because a refused entry leaves the field as it was. After
    // "123456789" and "ab cd" the eight stars of the first row are still there; the accepted empty
    // entry then clears them. "密码" shows two stars, one per character and not per byte.
    const row rows[] = {
        {"12345678", "", "********"},
        {"123456789", "Password length must not exceed 8 characters.", "********"},
        {"ab cd", "Password cannot contain spaces.", "********"},
        {"", "", ""},
        {"密码", "", "**"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        // A toast left over from the row before would be taken for this row's notice.
        toast_hide();
        tap(pwd().fields[0]);
        ASSERT_TRUE(text_entry_active());
        EXPECT_EQ(text_entry_editor()->echoMode(), QLineEdit::Password);
        // The editor opens empty even when the field holds a password, so the old entry can be
        // neither read nor extended.
        EXPECT_TRUE(text_entry_editor()->text().isEmpty());
        type(r.typed);
        EXPECT_EQ(toast_text(), r.notice);
        if (*r.notice) {
            EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
        }
        EXPECT_EQ(pwd().fields[0]->text().toStdString(), r.shown);
    }
}

TEST_F(lock_ui, command_results_are_told_with_their_text_colour_and_duration) {
    struct row {
        const char* reply;
        const char* notice;  // "" when nothing is told
        uint16_t color;
        uint32_t ms;
        bool dialog_stays;
    };
    const row rows[] = {
        {"CMD=CHGPWD\nRESULT=OK", "change password success!", COLOR_OK, 1500, false},
        {"CMD=CHGPWD\nRESULT=FAIL", "change password fail!", COLOR_ERROR, 1500, true},
        {"CMD=CHGLOCK\nRESULT=FAIL", "fail!", COLOR_ERROR, 1500, true},
        {"CMD=CHGLOCK\nRESULT=OK", "", 0, 0, true},
        {"CMD=RESET\nRESULT=OK",
         "Factory settings restored successfully!\nThe device will restart automatically.",
         COLOR_OK, 5000, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.reply);
        toast_hide();
        // Some replies leave the dialog open and one closes it, so it is closed and opened again
        // to start each row alike.
        password_dialog_close();
        tap(sys->password);
        ASSERT_TRUE(password_dialog_visible());
        feed_text(MSG_KV_COMMAND, r.reply);
        EXPECT_EQ(password_dialog_visible(), r.dialog_stays);
        EXPECT_EQ(toast_text(), r.notice);
        if (!*r.notice) continue;
        EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(r.color));
        // Brackets the duration by 100 ms on either side: a notice of 1500 ms must still show at
        // 1400 and be gone at 1600.
        run(r.ms - 100);
        EXPECT_TRUE(toast_visible());
        run(200);
        EXPECT_FALSE(toast_visible());
    }
}

TEST_F(lock_ui, change_password_needs_matching_entries) {
    tap(sys->password);
    edit(pwd().fields[0], "old1");
    edit(pwd().fields[1], "new12345");
    edit(pwd().fields[2], "new12346");
    tap(pwd().change);
    EXPECT_EQ(toast_text(), "Passwords do not match. Please try again.");
    // The mismatch is caught on the surface, so no command goes out.
    EXPECT_TRUE(texts(MSG_KV_COMMAND).empty());
    toast_hide();
    // Only the third field is typed again. The command below still carries "old1" and "new12345",
    // so the refusal kept the other two entries.
    edit(pwd().fields[2], "new12345");
    tap(pwd().change);
    const std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "CMD=CHGPWD\nPWD=old1\nNEWPWD=new12345");
    EXPECT_TRUE(password_dialog_visible());  // until the result
    feed_text(MSG_KV_COMMAND, "CMD=CHGPWD\nRESULT=OK");
    EXPECT_FALSE(password_dialog_visible());
    // Reopened: every field is empty again.
    tap(sys->password);
    for (QLabel* f : pwd().fields)
        EXPECT_TRUE(f->text().isEmpty());
    tap(pwd().cancel);
    EXPECT_FALSE(password_dialog_visible());
}

TEST_F(lock_ui, lock_then_unlock_screen_follows_parameter_2291) {
    tap(sys->lock);
    ASSERT_TRUE(lock_dialog_visible());
    EXPECT_TRUE(lck().cancel->isVisible());
    EXPECT_EQ(lck().action->text(), "Lock");
    EXPECT_EQ(lck().layer->geometry(), window->rect());
    tap(lck().field);
    EXPECT_EQ(text_entry_editor()->echoMode(), QLineEdit::Password);
    type("abcdefghij");  // cut to 8 characters
    EXPECT_EQ(lck().field->text(), "********");
    tap(lck().action);
    std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    // The eight letters left of the ten typed. This dialog shortens a long entry, while the
    // password dialog refuses it with a notice.
    EXPECT_EQ(c[0], "CMD=CHGLOCK\nPWD=abcdefgh\nLOCK=ON");
    // Sending the command does not lock anything yet; the surface waits for the notification.
    EXPECT_FALSE(surface_locked());

    // The data center locks: the unlock screen, without a way out, empty.
    notify_lock(1);
    ASSERT_TRUE(lock_dialog_visible());
    EXPECT_FALSE(lck().cancel->isVisible());
    EXPECT_EQ(lck().action->text(), "Unlock");
    EXPECT_TRUE(lck().field->text().isEmpty());
    EXPECT_TRUE(surface_locked());

    // Panel keys are dropped and the meters are not asked for.
    const int page = current_page_id();
    feed(MSG_PANEL_EVENT, pairs({{1, 7}}));
    EXPECT_EQ(current_page_id(), page);
    // Marks set before the lock are dropped, so a mark found in the loop could only come from this
    // request.
    param_read_marks().drop_all();
    param_request_span(2, 53);
    for (int id = 2; id <= 53; ++id)
        EXPECT_FALSE(param_read_marks().test(static_cast<size_t>(id))) << id;

    link.sent.clear();
    edit(lck().field, "abcdefgh");
    tap(lck().action);
    c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "CMD=CHGLOCK\nPWD=abcdefgh\nLOCK=OFF");
    // A refused password leaves the screen up, and says why on it.
    feed_text(MSG_KV_COMMAND, "CMD=CHGLOCK\nRESULT=FAIL");
    EXPECT_EQ(lck().refusal->text(), "Wrong password. Please try again.");
    EXPECT_TRUE(lock_dialog_visible());
    // The screen goes when the parameter falls back to 0, with no OK reply needed in between.
    notify_lock(0);
    EXPECT_FALSE(lock_dialog_visible());
    EXPECT_FALSE(surface_locked());
}

TEST_F(lock_ui, the_unlock_screen_stays_above_whatever_opens_after_it) {
    // A file chooser open when the lock comes goes away until the unlock.
    scene_save_dialog("scene", "Mode 1.scn");
    // A QPointer turns null when the chooser is destroyed, so the checks below do not touch a dead
    // widget.
    QPointer<file_chooser> before = scene_dialog_current();
    ASSERT_TRUE(before);
    settle();
    ASSERT_TRUE(before->isVisible());
    notify_lock(1);
    settle();
    ASSERT_TRUE(lock_dialog_visible());
    EXPECT_FALSE(before->isVisible());

    // What opens while locked opens beneath the unlock screen: a layer raised over the
    // screen, and a file chooser.
    loading_box_show();
    settle();
    const QPoint middle = window->rect().center();
    // childAt gives the topmost visible widget at that point. It must be the unlock layer or lie
    // inside it, although the loading box was shown later.
    QWidget* hit = window->childAt(middle);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == lck().layer || lck().layer->isAncestorOf(hit));
    scene_open_dialog();
    QPointer<file_chooser> opened = scene_dialog_current();
    ASSERT_TRUE(opened);
    settle();
    EXPECT_FALSE(opened->isVisible());
    // A modal window would take the input away from the unlock screen even without covering it,
    // and the password could not be typed.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing modal holds the input";
    tap(lck().field);
    EXPECT_TRUE(text_entry_active()) << "the password can still be typed";
    text_entry_cancel();

    notify_lock(0);
    settle();
    EXPECT_FALSE(lock_dialog_visible());
    EXPECT_TRUE(opened->isVisible()) << "the chooser comes back after the unlock";
    tap(opened->cancel_button());
    settle();
    // Cancelling may destroy the chooser or only hide it; either counts as gone.
    EXPECT_FALSE(opened && opened->isVisible());
    loading_box_hide();
}

// The unlock screen in both languages: a padlock and a title above the field; a wrong
// password is refused on the screen in red with the field emptied, the right one unlocks.
class unlock_screen_ui : public lock_ui, public ::testing::WithParamInterface<const char*> {
  protected:
    // The language outlives the test, so it goes back to English before the base class takes the
    // screen down.
    void TearDown() override {
        lang_select("en");
        lock_ui::TearDown();
    }
};

TEST_P(unlock_screen_ui, a_wrong_password_is_refused_on_the_screen_and_the_right_one_unlocks) {
    const bool en = std::string(GetParam()) == "en";
    lang_select(GetParam());
    notify_lock(1);
    ASSERT_TRUE(lock_dialog_visible());
    EXPECT_TRUE(lck().sign->isVisible());
    EXPECT_EQ(lck().sign->text(), QString(QChar(SYMBOL_LOCK)));
    EXPECT_TRUE(lck().title->isVisible());
    EXPECT_EQ(lck().title->text(),
              en ? QStringLiteral("Surface Locked") : QString::fromUtf8("界面已锁定"));
    EXPECT_TRUE(lck().refusal->text().isEmpty());
    // The padlock and the title stand above the field, centred on the window.
    const auto centre_x = [this](QWidget* w) {
        return w->mapTo(window.get(), w->rect().center()).x();
    };
    const auto top = [this](QWidget* w) { return w->mapTo(window.get(), QPoint()).y(); };
    EXPECT_LT(top(lck().sign), top(lck().title));
    EXPECT_LT(top(lck().title), top(lck().field));
    EXPECT_NEAR(centre_x(lck().sign), window->width() / 2, 2);
    EXPECT_NEAR(centre_x(lck().title), window->width() / 2, 2);
    // Kept to show later that the refusal text does not push the field away from under the finger.
    const QRect field_before = lck().field->geometry();

    link.sent.clear();
    edit(lck().field, "guess123");
    tap(lck().action);
    ASSERT_EQ(texts(MSG_KV_COMMAND).size(), 1u);
    feed_text(MSG_KV_COMMAND, "CMD=CHGLOCK\nRESULT=FAIL");
    EXPECT_TRUE(lock_dialog_visible());
    EXPECT_TRUE(surface_locked());
    EXPECT_TRUE(lck().refusal->isVisible());
    EXPECT_EQ(lck().refusal->text(), en ? QStringLiteral("Wrong password. Please try again.")
                                        : QString::fromUtf8("密码错误, 请重试."));
    EXPECT_EQ(lck().refusal->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
    EXPECT_TRUE(lck().field->text().isEmpty()) << "emptied for the next try";
    EXPECT_EQ(lck().field->geometry(), field_before) << "the refusal moves nothing";
    EXPECT_EQ(toast_text(), "") << "told once, on the screen";
    settle();
    // Taken after settle(), so the picture includes the refusal. It is saved for the eye and also
    // searched for red pixels below.
    const QImage img = window->grab().toImage();
    const QDir dir(QStringLiteral(QX_BINARY_DIR "/system_shots"));
    QDir().mkpath(dir.path());
    img.save(dir.filePath(QStringLiteral("unlock_refused_%1.png").arg(GetParam())));
    // Red text on the screen where the refusal sits.
    const QRect r(lck().refusal->mapTo(window.get(), QPoint()), lck().refusal->size());
    // The palette check above does not prove that anything was drawn. Counting clearly red pixels
    // inside the label does, and the loose limits still accept the softened edges of the letters.
    int red = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    EXPECT_GT(red, 30);

    // The right password unlocks.
    link.sent.clear();
    edit(lck().field, "abcdefgh");
    tap(lck().action);
    const std::vector<std::string> c = texts(MSG_KV_COMMAND);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], "CMD=CHGLOCK\nPWD=abcdefgh\nLOCK=OFF");
    // The refusal goes when the new try is sent, before any reply, so the old message is not
    // mistaken for the answer to it.
    EXPECT_TRUE(lck().refusal->text().isEmpty()) << "a new try clears the refusal";
    feed_text(MSG_KV_COMMAND, "CMD=CHGLOCK\nRESULT=OK");
    notify_lock(0);
    EXPECT_FALSE(lock_dialog_visible());
    EXPECT_FALSE(surface_locked());

    // Opened by the user to lock: its own title, and no refusal left over.
    tap(sys->lock);
    // The same dialog serves for locking and unlocking, so its title must change back and nothing
    // of the refused try may remain.
    EXPECT_EQ(lck().title->text(),
              en ? QStringLiteral("Lock the Surface") : QString::fromUtf8("锁定界面"));
    EXPECT_TRUE(lck().refusal->text().isEmpty());
}

// The first letter is enough to tell the two languages apart, and the short names avoid the hyphen
// that gtest does not allow.
INSTANTIATE_TEST_SUITE_P(lang, unlock_screen_ui, ::testing::Values("en", "zh-cn"),
                         [](const auto& info) { return info.param[0] == 'e' ? "en" : "zh"; });

TEST_F(lock_ui, cancel_closes_the_lock_dialog) {
    tap(sys->lock);
    tap(lck().cancel);
    EXPECT_FALSE(lock_dialog_visible());
    EXPECT_FALSE(surface_locked());
}

}  // namespace
