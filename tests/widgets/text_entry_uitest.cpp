/*
 * Drives the text box that opens over a label, from its start through typing to its end by key or
 * tap, and checks what the callback receives. The fixture opens a kit screen with a label and a
 * button; begin() starts an edit on the label and records its callback, while type() and tap() act
 * on the running edit. A table of flags, input and ending covers the commit rules, and single
 * tests cover placement, masking, length, pasting and edits that follow one another. The pencil
 * icon and the byte cut are tested without an edit.
 */
#include "widgets/text_entry.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "app/ui_reset.h"
#include "core/assets.h"
#include "kit/kit_screen.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"

namespace {

struct commit_call {
    QWidget* target;
    uint16_t id;
    int index;
    void* user;
    std::string text;
};

// A screen with a name label to edit and a button elsewhere on the page.
class text_entry_test : public ::testing::Test {
  protected:
    void SetUp() override {
        screen.open();
        window = screen.window.get();
        page = screen.page;
        label = new QLabel("CH1", page);
        box_style(label, 240, 48, 0, OPA_COVER, COLOR_CONTROL, 4, 2);
        label->move(300, 200);
        label->setFont(font_get(24));
        obj_set_text_color(label, rgb565(COLOR_WHITE));
        label_center_vertically(label);
        button = new QPushButton("below", page);
        button->setGeometry(900, 600, 200, 60);
        screen.show();
    }
    void TearDown() override { screen.close(); }

    // Starts an edit without an area, which makes the box cover the label. The callback captures
    // the fixture, and the address of user is a marker that must come back unchanged.
    void begin(uint16_t flags, const char* initial = "CH1", uint16_t id = 0xFFFF) {
        text_entry_begin(
            [this](QWidget* t, uint16_t i, int index, void* u, const char* text) {
                calls.push_back({t, i, index, u, text});
            },
            std::nullopt, label, id, flags, &user, initial);
    }
    QLineEdit* editor() { return text_entry_editor(); }
    // Latin text as key presses; other text as an input method's commit, as a Chinese input
    // method delivers it.
    void type(const char* text) {
        QString t = QString::fromUtf8(text);
        // An empty string counts as Latin and sends no key at all, so it cannot empty the box; the
        // rule test presses Backspace for that.
        bool latin = std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 128; });
        if (latin) {
            QTest::keyClicks(editor(), t);
            return;
        }
        QInputMethodEvent commit;
        commit.setCommitString(t);
        QCoreApplication::sendEvent(editor(), &commit);
    }
    // The click goes to the native window and Qt finds the widget under the point, so whatever
    // lies on top takes it. A click sent straight to a widget would skip the shade.
    void tap(QPoint p) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p); }
    void tap_outside() { tap(QPoint(40, 700)); }

    kit_screen screen;
    QWidget* window = nullptr;
    QWidget* page = nullptr;
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    int user = 0;
    std::vector<commit_call> calls;
};

// ---- Commit and cancel rules -------------------------------------------------------------------

enum class ending { enter, escape, tap_outside };

// One way to end an edit. In flags, bit 15 lets a tap outside commit, bit 14 lets an empty text
// commit, and the low bits come back as the index: 0xC003 has both bits and gives 3. The last two
// fields are compared only when committed is true.
struct rule_case {
    const char* name;
    uint16_t flags;
    const char* typed;  // null keeps the pre-filled text, "" empties the box
    ending how;
    bool committed;
    const char* text;
    int index;
};

void PrintTo(const rule_case& c, std::ostream* os) {
    *os << c.name;
}

class text_entry_rule_test : public text_entry_test,
                             public ::testing::WithParamInterface<rule_case> {};

TEST_P(text_entry_rule_test, EndsTheEditAndReportsByTheFlags) {
    const rule_case& c = GetParam();
    begin(c.flags);
    ASSERT_TRUE(editor()->isVisible());
    // The box starts with its text selected, so one Backspace removes it all. A null typed sends
    // nothing and leaves the pre-filled text.
    if (c.typed && *c.typed)
        type(c.typed);
    else if (c.typed)
        QTest::keyClick(editor(), Qt::Key_Backspace);
    switch (c.how) {
        case ending::enter:
            QTest::keyClick(editor(), Qt::Key_Return);
            break;
        case ending::escape:
            QTest::keyClick(editor(), Qt::Key_Escape);
            break;
        case ending::tap_outside:
            tap_outside();
            break;
    }
    EXPECT_FALSE(text_entry_active());
    EXPECT_FALSE(editor()->isVisible());
    if (c.committed) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, c.text);
        EXPECT_EQ(calls[0].index, c.index);
        EXPECT_EQ(calls[0].target, label);
        EXPECT_EQ(calls[0].id, 0xFFFF);
        EXPECT_EQ(calls[0].user, &user);
    } else {
        EXPECT_TRUE(calls.empty());
    }
    // The shade is gone too: a tap reaches the page again.
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The point is the centre of the button at 900, 600 with size 200 by 60. A shade left behind
    // would take the tap and leave the count at 0.
    tap(QPoint(1000, 630));
    EXPECT_EQ(clicked.count(), 1);
}

// Against 0xC000, 0x4002 lacks bit 15 and a tap outside drops even typed text; 0x8001 lacks bit 14
// and the same tap drops an empty text. Enter needs bit 14 alone to commit an empty text, and
// Escape drops the edit although both bits are set.
INSTANTIATE_TEST_SUITE_P(
    text_entry, text_entry_rule_test,
    ::testing::Values(
        rule_case{"enter_commits_typed_text_and_index", 0xC003, "Vocal", ending::enter, true,
                  "Vocal", 3},
        rule_case{"enter_commits_unchanged_text", 0x8001, nullptr, ending::enter, true, "CH1", 1},
        rule_case{"escape_cancels", 0xC000, "Vocal", ending::escape, false, "", 0},
        rule_case{"tap_outside_commits_with_c000", 0xC000, "Vocal", ending::tap_outside, true,
                  "Vocal", 0},
        rule_case{"tap_outside_commits_empty_with_c000", 0xC000, "", ending::tap_outside, true, "",
                  0},
        rule_case{"tap_outside_cancels_without_bit_15", 0x4002, "Vocal", ending::tap_outside, false,
                  "", 0},
        rule_case{"tap_outside_drops_empty_with_8001", 0x8001, "", ending::tap_outside, false, "",
                  0},
        rule_case{"enter_drops_empty_without_bit_14", 0x0005, "", ending::enter, false, "", 0},
        rule_case{"enter_commits_empty_with_bit_14", 0x4005, "", ending::enter, true, "", 5},
        rule_case{"chinese_text_committed_as_utf8", 0xC007, "人声", ending::enter, true, "人声",
                  7}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Placement and state ------------------------------------------------------------------------

TEST_F(text_entry_test, BoxCoversTheTargetPrefilledAndAllSelected) {
    begin(0xC000);
    EXPECT_TRUE(text_entry_active());
    EXPECT_EQ(editor()->geometry(), QRect(300, 200, 240, 48));
    EXPECT_EQ(editor()->text(), "CH1");
    EXPECT_EQ(editor()->selectedText(), "CH1");
    EXPECT_EQ(editor()->font().pixelSize(), font_get(24).pixelSize());
    EXPECT_EQ(editor()->echoMode(), QLineEdit::Normal);
    QString path = QString(QX_BINARY_DIR) + "/text_entry_over_label.png";
    EXPECT_TRUE(window->grab().save(path));
}

TEST_F(text_entry_test, AreaGivesInclusiveCorners) {
    // Both corners belong to the area: 209 - 10 + 1 = 200 wide and 69 - 20 + 1 = 50 high. No
    // callback is needed, as the test leaves the edit running.
    text_entry_begin(nullptr, QRect(QPoint(10, 20), QPoint(209, 69)), label, 1, 0, nullptr, "x");
    EXPECT_EQ(editor()->geometry(), QRect(10, 20, 200, 50));
}

TEST_F(text_entry_test, TapInsideTheBoxKeepsEditing) {
    begin(0xC000);
    tap(QPoint(310, 220));
    EXPECT_TRUE(text_entry_active());
    EXPECT_TRUE(calls.empty());
}

TEST_F(text_entry_test, PasswordFlagMasksOnlyThatEdit) {
    begin(0xC000 | TEXT_ENTRY_PASSWORD, "");
    EXPECT_EQ(editor()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(editor(), "secret12");
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "secret12");
    EXPECT_EQ(calls[0].index, 0) << "the password bit is not handed back";
    EXPECT_TRUE(editor()->text().isEmpty()) << "nothing typed stays in the box";
    // A second edit without the flag must show its text, or the mask would carry over from one
    // edit to the next.
    begin(0xC000);
    EXPECT_EQ(editor()->echoMode(), QLineEdit::Normal);
}

TEST_F(text_entry_test, LongChineseTextIsCutAt255BytesBetweenCharacters) {
    // The leading byte moves the 3-byte characters off the limit: 1 + 84 * 3 = 253 fits, one more
    // gives 256. Without it 85 * 3 = 255 would fit exactly and the cut would fall between
    // characters by itself.
    std::string text = "a";
    for (int i = 0; i < 100; ++i)
        text += "混";  // 3 bytes each: 301 bytes
    begin(0xC000, text.c_str());
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text.size(), 253u);  // 85 characters would need 256
    EXPECT_EQ(calls[0].text, text.substr(0, 253));
}

TEST_F(text_entry_test, PastedCarriageReturnsAreRemovedLineFeedsStay) {
    QGuiApplication::clipboard()->setText("one\r\ntwo\r");
    begin(0xC000);
    QTest::keyClick(editor(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "one\ntwo");
}

TEST_F(text_entry_test, NewEditReplacesRunningOneWithoutCallback) {
    int first = 0;
    text_entry_begin([&](QWidget*, uint16_t, int, void*, const char*) { ++first; }, std::nullopt,
                     label, 1, 0xC000, nullptr, "first");
    // Begins while the first edit still runs. The callback, id and index must all be those of the
    // second: 0xC009 gives index 9.
    begin(0xC009, "second", 42);
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "second");
    EXPECT_EQ(calls[0].id, 42);
    EXPECT_EQ(calls[0].index, 9);
}

TEST_F(text_entry_test, CallbackMayStartTheNextEdit) {
    // The callback opens a new edit while the first is ending. The old edit must be finished
    // before the call, or its cleanup would close the new box.
    text_entry_begin([this](QWidget*, uint16_t, int, void*, const char*) { begin(0xC000, "next"); },
                     std::nullopt, label, 1, 0xC000, nullptr, "first");
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_TRUE(text_entry_active());
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->text(), "next");
}

// ---- Pencil icon
// -----------------------------------------------------------------------------------

TEST_F(text_entry_test, IconAtTheRightEdgeOfTheTargetCallsBack) {
    std::vector<std::tuple<QWidget*, uint16_t, uint16_t, void*>> taps;
    text_entry_show_icon([&](QWidget* t, uint16_t id, uint16_t flags,
                             void* u) { taps.emplace_back(t, id, flags, u); },
                         std::nullopt, false, label, 77, 0x8105, &user);
    QWidget* icon = text_entry_icon();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->parentWidget(), label);
    EXPECT_FALSE(icon->isHidden());
    // x2 of the label's own area, minus the icon, its border (2) and one.
    EXPECT_EQ(icon->x(), (240 - 1) - icon->width() - 2 - 1);
    EXPECT_EQ(icon->y(), 0);
    EXPECT_TRUE(window->grab().save(QString(QX_BINARY_DIR) + "/text_entry_icon.png"));
    QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EQ(taps.size(), 1u);
    // The flags come back whole, unlike a commit, which hands back only the index bits.
    EXPECT_EQ(taps[0], std::make_tuple(static_cast<QWidget*>(label), uint16_t(77), uint16_t(0x8105),
                                       static_cast<void*>(&user)));
    text_entry_hide_icon();
    EXPECT_TRUE(icon->isHidden());
}

TEST_F(text_entry_test, IconOnScreenTakesTheAreaAsIs) {
    text_entry_show_icon([](QWidget*, uint16_t, uint16_t, void*) {},
                         QRect(QPoint(600, 100), QPoint(799, 139)), true, label, 1, 0, nullptr);
    QWidget* icon = text_entry_icon();
    EXPECT_EQ(icon->parentWidget(), window);
    // The window is the parent and the right edge is used directly: no border and no extra pixel
    // are taken off as they are over a label.
    EXPECT_EQ(icon->pos(), QPoint(799 - icon->width(), 100));
    EXPECT_FALSE(res_pixmap("res/common/img_edit.png").isNull());
}

// ---- UTF-8 cut
// -------------------------------------------------------------------------------------

struct cut_case {
    const char* name;
    const char* text;
    int max;
    int expected;
};

void PrintTo(const cut_case& c, std::ostream* os) {
    *os << c.name;
}

class utf8_cut_test : public ::testing::TestWithParam<cut_case> {};

TEST_P(utf8_cut_test, NeverSplitsACharacter) {
    const cut_case& c = GetParam();
    EXPECT_EQ(utf8_cut_length(c.text, static_cast<int>(std::strlen(c.text)), c.max), c.expected);
}

// In the 5 bytes of a混b the middle character takes bytes 1 to 3. A limit of 4 ends just after it;
// a limit of 3 falls inside it, so the cut moves back to 1.
INSTANTIATE_TEST_SUITE_P(
    text_entry, utf8_cut_test,
    ::testing::Values(cut_case{"short_text_kept", "abc", 5, 3},
                      cut_case{"ascii_cut", "abcdef", 4, 4},
                      cut_case{"cut_after_whole_3_byte_character", "a混b", 4, 4},
                      cut_case{"cut_inside_3_byte_character", "a混b", 3, 1},
                      cut_case{"cut_inside_2_byte_character", "aé", 2, 1},
                      cut_case{"cut_inside_4_byte_character", "a\xF0\x9F\x8E\x9A", 4, 1},
                      cut_case{"empty", "", 255, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
