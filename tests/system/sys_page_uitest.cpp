/*
 * Tests the system page with its device name, versions and factory reset, and the language page,
 * through taps, typed text and fed messages. A rename goes out as soon as the text is entered,
 * while a factory reset passes through the shared confirmation and then a counting overlay that
 * covers the window. That overlay ends on a good reply, on a timeout or when the system page is
 * shown again, and each way must also stop its timer. The language choice goes to the settings
 * file and leaves the running program as it is.
 */
#include <QLabel>
#include <fstream>
#include <sstream>

#include "core/status.h"
#include "pages/mode_page.h"
#include "system/copy_page.h"
#include "system/network_page.h"
#include "system/sys_page.h"
#include "system_fixture.h"
#include "widgets/confirm_dialog.h"
#include "widgets/strip_parts.h"

namespace {

using namespace system_test;

class sys_ui : public system_screen {
  protected:
    void SetUp() override {
        system_screen::SetUp();
        open_entry(4);
        st = sys_page_state_get();
        ASSERT_NE(st, nullptr);
    }
    // Asked for anew at each use. The overlay in it may still be null before the first reset,
    // which is why some checks test the pointer first.
    const factory_reset_parts& rst() { return factory_reset(); }
    sys_page_state* st = nullptr;
};

TEST_F(sys_ui, showing_the_page_asks_once_and_the_replies_fill_it) {
    // The three keys go out in one message, and the fields below already hold their start values
    // before any reply.
    EXPECT_EQ(texts(MSG_KV_QUERY), std::vector<std::string>{"DEVNAME=\nFW_VER=\nFW_BUILD="});
    EXPECT_EQ(st->device_name->text(), "QX-R90");
    EXPECT_EQ(st->ui_version->text().toStdString(), ui_version_text());
    EXPECT_EQ(st->names[0]->text(), "Device Name:");
    feed_text(MSG_KV_QUERY, "DEVNAME=Stage Left\nFW_VER=1.2.0\nFW_BUILD=77\n");
    EXPECT_EQ(st->device_name->text(), "Stage Left");
    // The build number is asked for and answered too, but this label shows the version alone.
    EXPECT_EQ(st->firmware->text(), "1.2.0");
}

// The lock and reset buttons take the whole height of their rows, and every settings page
// draws its buttons (and the chosen language) in the one palette blue.
TEST_F(sys_ui, buttons_fill_their_rows_and_the_settings_pages_share_one_blue) {
    for (strip_button* b : {st->password, st->lock, st->reset}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_EQ(b->height(), 64);
        EXPECT_EQ(b->height(), b->parentWidget()->height());
        EXPECT_EQ(b->y(), 0);
    }
    const QColor blue("#2196F3");
    // A spot of each button beside its text, seen on the screen.
    auto seen = [this, blue](QWidget* w) {
        // The page must have settled before the grab, since the colour is read from the picture
        // and not from the widget. The spot is 6 pixels in from the left edge at half height.
        settle();
        const QImage img = window->grab().toImage();
        return colour_near(img, in_window(w, {6, w->height() / 2}), blue);
    };
    EXPECT_TRUE(seen(st->password));
    EXPECT_TRUE(seen(st->reset));
    open_entry(0);
    EXPECT_TRUE(seen(mode_page_state_get()->buttons[0]));
    open_entry(1);
    EXPECT_TRUE(seen(copy_page_state_get()->input.copy));
    EXPECT_TRUE(seen(copy_page_state_get()->output.copy));
    open_entry(2);
    EXPECT_TRUE(seen(network_page_state_get()->wired_ok));
    open_entry(3);
    lang_page_state* lang = lang_page_state_get();
    // The language page has no button to probe, so the option that is chosen at the moment stands
    // in for one.
    EXPECT_TRUE(seen(obj_checked(lang->english) ? lang->english : lang->chinese));
}

TEST_F(sys_ui, device_name_and_firmware_from_the_data_center_show_as_typed) {
    for (const char* text :
         {"<b>x</b>", "<img src=x>", "<a href=x>y</a>", "&amp;", "<font color=red>r</font>"}) {
        SCOPED_TRACE(text);
        feed_text(MSG_KV_QUERY, std::string("DEVNAME=") + text + "\nFW_VER=" + text + "\n");
        for (const QLabel* l : {st->device_name, st->firmware}) {
            EXPECT_EQ(l->text(), QString::fromUtf8(text));
            // text() gives back the raw string even if the label draws it as markup, so the format
            // is checked separately.
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
        }
    }
}

TEST_F(sys_ui, renaming_the_device) {
    struct row {
        const char* typed;
        const char* sent;  // null: nothing sent
        const char* shown;
    };
    // These strings are named variables because the rows keep only pointers into them; temporaries
    // would be gone before the loop runs.
    const std::string long_name(33, 'n');
    const std::string max_name(32, 'm');
    const std::string max_sent = "DEVNAME=" + max_name;
    // The rows build on each other. 33 characters are one too many, so nothing is sent and "FOH"
    // from the row before stays. An empty name is valid and goes out as "DEVNAME=", the same text
    // that asks for the name when sent as a query. 32 characters are the longest name taken.
    const row rows[] = {
        {"FOH", "DEVNAME=FOH", "FOH"},
        {long_name.c_str(), nullptr, "FOH"},
        {"", "DEVNAME=", ""},
        {max_name.c_str(), max_sent.c_str(), max_name.c_str()},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        link.sent.clear();
        tap(st->device_name);
        ASSERT_TRUE(text_entry_active());
        EXPECT_EQ(text_entry_editor()->echoMode(), QLineEdit::Normal);
        type(r.typed);
        const std::vector<std::string> c = texts(MSG_KV_COMMAND);
        if (r.sent) {
            EXPECT_EQ(c, std::vector<std::string>{r.sent});
        } else {
            EXPECT_TRUE(c.empty());
        }
        EXPECT_EQ(st->device_name->text().toStdString(), r.shown);
    }
}

TEST_F(sys_ui, factory_reset_asks_counts_and_closes_on_success) {
    link.sent.clear();
    tap(st->reset);
    // The shared confirmation asks first and says what is lost; nothing is sent yet.
    ASSERT_TRUE(confirm_visible());
    EXPECT_EQ(confirm_dialog().question->text(), "Restore Factory Settings?");
    EXPECT_TRUE(confirm_dialog().detail->text().contains("the 16 modes and the names"));
    EXPECT_EQ(confirm_dialog().action->text(), "Factory Reset");
    EXPECT_TRUE(link.of_type(MSG_PARAM_WRITE).empty());
    EXPECT_TRUE(!rst().overlay || !rst().overlay->isVisible());
    tap(confirm_dialog().action);
    ASSERT_TRUE(rst().overlay && rst().overlay->isVisible());
    EXPECT_EQ(rst().overlay->geometry(), window->rect());
    EXPECT_FALSE(confirm_visible());
    const std::vector<bytes> w = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(w.size(), 1u);
    // The parameter number is the 16-bit big-endian value at byte 3 and the value written follows
    // at byte 5.
    EXPECT_EQ(be16_at(w[0], 3), PARAM_FACTORY_RESET);
    EXPECT_EQ(be16_at(w[0], 5), FACTORY_RESET_CONFIRM);
    EXPECT_EQ(rst().progress->text(),
              "Factory reset in progress...\nPlease wait for a few seconds.(0)");
    run(5000);
    EXPECT_TRUE(rst().progress->text().endsWith("(5)")) << rst().progress->text().toStdString();

    // Confirmed again (the question reopened) the counter does not restart.
    factory_reset_open(ui_screen());
    // The question was reopened by a direct call, because the overlay covers the reset button. A
    // restarted counter would show (0) here instead of (5).
    tap(confirm_dialog().action);
    EXPECT_TRUE(rst().progress->text().endsWith("(5)")) << rst().progress->text().toStdString();
    run(1000);
    EXPECT_TRUE(rst().progress->text().endsWith("(6)")) << rst().progress->text().toStdString();

    feed_text(MSG_KV_COMMAND, "CMD=RESET\nRESULT=OK");
    EXPECT_FALSE(rst().overlay->isVisible());
    // A timer left running would go on to report a timeout for a reset that has succeeded.
    EXPECT_EQ(rst().timer, 0u);
    EXPECT_EQ(toast_text(),
              "Factory settings restored successfully!\nThe device will restart automatically.");
}

TEST_F(sys_ui, an_unanswered_factory_reset_gives_the_surface_back) {
    tap(st->reset);
    tap(confirm_dialog().action);
    run(FACTORY_RESET_TIMEOUT_S * 1000 - 1000);
    EXPECT_TRUE(rst().overlay->isVisible());
    // The two runs add up to 100 ms past the limit; the first one stopped a second short of it to
    // show that the overlay does not close early.
    run(1100);
    EXPECT_FALSE(rst().overlay->isVisible());
    EXPECT_EQ(rst().timer, 0u);
    EXPECT_EQ(toast_text(), "No answer to the factory reset!");
    // The surface answers taps again.
    toast_hide();
    tap(frame->entries[2]);
    EXPECT_EQ(page_host_current_id(frame->host), PAGE_NETWORK);
}

TEST_F(sys_ui, cancel_and_a_new_visit_close_the_reset_overlay) {
    link.sent.clear();
    tap(st->reset);
    tap(confirm_dialog().cancel);
    EXPECT_FALSE(confirm_visible());
    EXPECT_TRUE(!rst().overlay || !rst().overlay->isVisible());
    EXPECT_TRUE(link.of_type(MSG_PARAM_WRITE).empty());
    tap(st->reset);
    tap(confirm_dialog().action);
    // The overlay covers the window; the system page shown again (by navigation) closes it.
    page_host_show(frame->host, PAGE_SET_COPY, 0);
    // The pages are switched by direct calls, since taps would land on the overlay.
    page_host_show(frame->host, PAGE_SET_SYS, 0);
    EXPECT_FALSE(rst().overlay->isVisible());
    EXPECT_EQ(rst().timer, 0u);
}

// Reads the file from disk, so a match proves that the setting was really written. A file that
// cannot be opened gives an empty string, and the search in it then fails the test.
std::string file_text(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(sys_ui, language_choice_is_stored_and_applied_at_the_next_start) {
    const QString ini = dir.path() + "/nativecfg.ini";
    // Stored before the page is opened, because the page takes its mark from the stored value when
    // it is shown.
    settings_set_lang("en");
    open_entry(3);
    lang_page_state* lp = lang_page_state_get();
    ASSERT_NE(lp, nullptr);
    EXPECT_TRUE(obj_checked(lp->english));
    EXPECT_FALSE(obj_checked(lp->chinese));
    EXPECT_EQ(lp->chinese->text(), QString::fromUtf8("简体中文"));
    EXPECT_FALSE(lp->notice->isVisible());
    tap(lp->chinese);
    EXPECT_TRUE(obj_checked(lp->chinese));
    EXPECT_NE(file_text(ini).find("LANG=zh-cn"), std::string::npos);
    ASSERT_TRUE(lp->notice->isVisible());
    EXPECT_TRUE(lp->notice->text().contains("Please restart the software"));
    // Under the second option.
    EXPECT_GE(lp->notice->y(), lp->chinese->mapTo(lp->page, QPoint(0, lp->chinese->height())).y());
    // The running program keeps its language.
    EXPECT_EQ(frame->title->text(), "Language");
    EXPECT_EQ(frame->header_title->text(), "Setting");

    // Another stored value selects nothing.
    settings_set_lang("fr");
    open_entry(1);
    // Going to another entry and back makes the page read the stored value again. "fr" matches
    // neither option, so both must lose their mark, including the one set by the tap above.
    open_entry(3);
    EXPECT_FALSE(obj_checked(lp->english));
    EXPECT_FALSE(obj_checked(lp->chinese));
}

}  // namespace
