// The web remote's PINs on the system page: typed masked, checked for their form, stored
// hashed, and shown only as given or not.
#include <QDir>
#include <QLabel>
#include <fstream>
#include <sstream>

#include "system/sys_page.h"
#include "system/web_pins_dialog.h"
#include "system_fixture.h"
#include "web/web_access.h"
#include "widgets/strip_parts.h"

namespace {

using namespace system_test;

// Starts each test on the system page, with the PIN operations wired to the real store and the
// remote's address taken from a member the test can change.
class web_pins_ui : public system_screen {
  protected:
    void SetUp() override {
        // The base opens the settings frame and sets the system page hooks, which open_entry(4)
        // below needs.
        system_screen::SetUp();
        // As the program wires it.
        web_pin_ops ops;
        ops.set = [](int row, std::string_view pin) { return web_pin_set(row, pin); };
        ops.is_set = [](int row) { return web_pin_is_set(row); };
        // Reads the member through this at each call, so a test can change the address and see it
        // when the dialog is next opened.
        ops.address = [this] { return address; };
        web_pin_ops_set(std::move(ops));
        open_entry(4);
        sys = sys_page_state_get();
        ASSERT_NE(sys, nullptr);
    }
    const web_pins_dialog_parts& dlg() { return web_pins_dialog(); }
    // Opens the file anew on each call, so the text is what has reached the disk, not what the
    // program holds in memory.
    std::string settings_text() const {
        std::ifstream in((dir.path() + "/nativecfg.ini").toStdString());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    sys_page_state* sys = nullptr;
    std::string address = "http://192.0.2.10:8080/";
};

TEST_F(web_pins_ui, pins_are_typed_masked_checked_and_shown_only_as_given) {
    ASSERT_NE(sys->web_pins, nullptr);
    EXPECT_EQ(sys->web_pins->text(), "Web PINs...");
    tap(sys->web_pins);
    ASSERT_TRUE(web_pins_dialog_visible());
    EXPECT_EQ(dlg().layer->geometry(), window->rect());
    EXPECT_EQ(dlg().address->text(), "Phones open: http://192.0.2.10:8080/");
    EXPECT_EQ(dlg().names[0]->text().toStdString(), strip_shown_name(STRIP_AUX, 0));
    EXPECT_EQ(dlg().names[WEB_PIN_ROWS - 1]->text(), "Engineer");
    for (QLabel* f : dlg().fields)
        EXPECT_EQ(f->text(), "Not set");

    struct row {
        int field;
        const char* typed;
        const char* notice;  // "" when taken
        const char* shown;
    };
    // The rows build on each other: "12" leaves field 2 set because 4711 was taken just before,
    // and 4711 is refused for field 3 because field 2 holds it.
    const row rows[] = {
        {2, "4711", "", "Set (tap to change)"},
        {2, "12", "A PIN is 4 to 8 digits.", "Set (tap to change)"},
        {3, "123456789", "A PIN is 4 to 8 digits.", "Not set"},
        {3, "12ab", "A PIN is 4 to 8 digits.", "Not set"},
        {3, "4711", "This PIN is given to another mix, or cannot be saved.", "Not set"},
        {WEB_PIN_ROWS - 1, "24682468", "", "Set (tap to change)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        // Without this a notice left from the row before would fail a row that expects "".
        toast_hide();
        tap(dlg().fields[r.field]);
        ASSERT_TRUE(text_entry_active());
        EXPECT_EQ(text_entry_editor()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(text_entry_editor()->text().isEmpty()) << "a stored PIN is never offered";
        type(r.typed);
        EXPECT_EQ(toast_text(), r.notice);
        EXPECT_EQ(dlg().fields[r.field]->text(), r.shown);
    }
    // Field 2 still owns 4711, so neither the refused "12" nor the repeat in field 3 changed it.
    EXPECT_EQ(web_pin_check("4711").aux, 2);
    EXPECT_EQ(web_pin_check("24682468").role, WEB_ENGINEER);
    const std::string file = settings_text();
    EXPECT_EQ(file.find("4711"), std::string::npos);
    EXPECT_EQ(file.find("24682468"), std::string::npos);
    const QString shots = QStringLiteral(QX_BINARY_DIR "/system_shots");
    QDir().mkpath(shots);
    EXPECT_TRUE(window->grab().save(shots + "/web_pins_en.png"));

    // An empty PIN clears the row.
    tap(dlg().fields[2]);
    // type() deletes the selected text first, so this confirms an empty entry with Enter.
    type("");
    EXPECT_EQ(dlg().fields[2]->text(), "Not set");
    EXPECT_EQ(web_pin_check("4711").role, WEB_NONE);

    tap(dlg().close);
    EXPECT_FALSE(web_pins_dialog_visible());
    // An empty address stands for a remote that is not running, and reopening the dialog shows the
    // new text.
    address.clear();
    tap(sys->web_pins);
    EXPECT_EQ(dlg().address->text(), "The web remote is off (-web PORT)");
}

}  // namespace
