/*
 * Exercises the widget kit in a real window with simulated mouse clicks and checks what the user
 * would see: which widget is checked, shown, placed or in the way of a tap. The fixture builds a
 * new screen for each test and owns the clock that the kit's timers are measured against. Timeouts
 * are reached by moving that clock and then calling ui_timer_handler(), in that order, because
 * moving the clock alone runs nothing. One test leaves the clock alone and lets Qt's event loop
 * fire the call. Two parameterised suites build on the same fixture, while the image buffer test
 * needs no window at all.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/ui_reset.h"
#include "core/assets.h"
#include "core/clock.h"
#include "core/lang.h"
#include "kit/kit_screen.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"

namespace {

// A 1280 x 800 screen with the top layer, a black page and a button on it, and a hand-driven
// clock.
class kit_test : public ::testing::Test {
  protected:
    // The button is added before the screen is shown, so it becomes visible together with its
    // parent. Qt keeps children added to a visible parent hidden, which is why widgets made inside
    // the tests call show() themselves.
    void SetUp() override {
        screen.open();
        window = screen.window.get();
        page = screen.page;
        button = new QPushButton("OK", page);
        button->setGeometry(100, 100, 200, 60);
        screen.show();
    }
    void TearDown() override { screen.close(); }

    // A tap on the screen, delivered through the window like a real one.
    void tap(QPoint p) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, p); }

    // Advances the clock in 100 ms steps, running the due timers after each.
    void run_for(uint32_t ms) {
        // The time is rounded up to whole steps: 300 gives three steps, 250 would give three as
        // well. A timer that falls due in between runs at the end of its step, up to 100 ms late,
        // so tests that need an exact millisecond move the clock directly.
        for (uint32_t t = 0; t < ms; t += 100) {
            clock.advance(100);
            ui_timer_handler();
        }
    }

    // ASSERT_TRUE returns from this helper alone. A failed save marks the test as failed, but the
    // calling test goes on with its next line.
    void save_grab(const char* name) {
        QString path = QString(QX_BINARY_DIR) + "/" + name;
        ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    // Declared ahead of the screen, so it is constructed first and destroyed last. It starts well
    // above zero, so times are not measured from zero.
    manual_clock clock{100000};
    kit_screen screen;
    // These three pointers are shortcuts filled in by SetUp. The fixture does not delete through
    // them; the button belongs to the page as its Qt parent.
    QWidget* window = nullptr;
    QWidget* page = nullptr;
    QPushButton* button = nullptr;
};

// Null entries are skipped, so a member list with emptied places can be counted too.
int checked_count(const std::vector<QWidget*>& members) {
    int n = 0;
    for (QWidget* w : members)
        if (w && obj_checked(w)) ++n;
    return n;
}

// ---- Radio group ------------------------------------------------------------------------------

TEST_F(kit_test, RadioClicksLeaveExactlyTheClickedMemberCheckedAndCallTheHandler) {
    // A QLabel has no checked state of its own in Qt, so the state read by obj_checked() here is
    // one the kit keeps.
    std::vector<QWidget*> labels;
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(QString("opt %1").arg(i), page);
        l->setGeometry(400, 100 + 70 * i, 200, 60);
        l->show();
        labels.push_back(l);
    }
    radio_group* g = radio_group_create(labels.data(), 3);
    std::vector<QWidget*> calls;
    radio_group_set_handler(g, [&](radio_group* group, QWidget* m) {
        EXPECT_EQ(group, g);
        calls.push_back(m);
    });
    // The order covers a first choice with nothing checked, a move down, a move up and a repeat on
    // the member already checked. After each click the old check must be gone, hence the count of
    // exactly one.
    for (int i : {1, 2, 0, 0}) {
        QTest::mouseClick(labels[i], Qt::LeftButton);
        EXPECT_EQ(checked_count(labels), 1);
        EXPECT_TRUE(obj_checked(labels[i]));
        EXPECT_EQ(radio_group_selected(g), labels[i]);
    }
    // The second click on the checked member still reaches the handler.
    EXPECT_EQ(calls, (std::vector<QWidget*>{labels[1], labels[2], labels[0], labels[0]}));
    radio_group_free(g);
}

// A checkable QPushButton flips its own state on a click, so the group has to end up with the
// right state despite Qt's toggle. The clicks on 0, 0 and 1 make three handler calls: the repeat
// counts although the choice did not change.
TEST_F(kit_test, RadioClickOnCheckedButtonKeepsItChecked) {
    std::vector<QWidget*> buttons;
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(QString("b%1").arg(i), page);
        b->setCheckable(true);
        b->setGeometry(400 + 120 * i, 400, 100, 50);
        b->show();
        buttons.push_back(b);
    }
    radio_group* g = radio_group_create(buttons.data(), 2);
    int handled = 0;
    radio_group_set_handler(g, [&](radio_group*, QWidget*) { ++handled; });
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(buttons[0], Qt::LeftButton);  // Qt alone would toggle it off
    EXPECT_TRUE(obj_checked(buttons[0]));
    EXPECT_FALSE(obj_checked(buttons[1]));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_FALSE(obj_checked(buttons[0]));
    EXPECT_TRUE(obj_checked(buttons[1]));
    EXPECT_EQ(handled, 3);
    radio_group_free(g);
}

// Selecting from code differs from a click: the value_changed signal goes out but the handler is
// not called. Code that calls radio_group_select() from its own handler therefore does not call
// itself again.
TEST_F(kit_test, RadioSelectChecksWithoutHandlerAndNoneUnchecks) {
    QWidget* m[2] = {new QWidget(page), new QWidget(page)};
    radio_group* g = radio_group_create(m, 2);
    int handled = 0;
    radio_group_set_handler(g, [&](radio_group*, QWidget*) { ++handled; });
    QSignalSpy changed(g, &radio_group::value_changed);

    radio_group_select(g, m[1]);
    EXPECT_TRUE(obj_checked(m[1]));
    ASSERT_EQ(changed.count(), 1);
    // takeFirst() also removes the recorded emission, so the next count() starts from zero again.
    EXPECT_EQ(changed.takeFirst().at(0).value<QWidget*>(), m[1]);

    radio_group_select(g, m[1]);  // already checked: nothing happens
    EXPECT_EQ(changed.count(), 0);

    radio_group_select(g, nullptr);
    EXPECT_FALSE(obj_checked(m[1]));
    EXPECT_EQ(radio_group_selected(g), nullptr);
    ASSERT_EQ(changed.count(), 1);
    // When the choice is cleared, the signal names the member that lost its check and not null.
    EXPECT_EQ(changed.takeFirst().at(0).value<QWidget*>(), m[1]);
    EXPECT_EQ(handled, 0);
    radio_group_free(g);
}

// Deleting a member leaves a null in its place, so the other members keep their indices: the list
// still has 3 places while the count drops to 2. The selection goes with the deleted member.
TEST_F(kit_test, RadioAddReusesPlacesOfDestroyedMembersAndEmptyAddClears) {
    QWidget* m[3] = {new QWidget(page), new QWidget(page), new QWidget(page)};
    radio_group* g = radio_group_create(m, 3);
    radio_group_select(g, m[1]);
    delete m[1];
    int count = 0;
    // The reference stays bound to the group's own list. The checks after the next add read the
    // changed list through it, and the later calls are made just to refresh the count.
    const auto& members = radio_group_members(g, &count);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[1], nullptr);
    EXPECT_EQ(radio_group_selected(g), nullptr);

    QWidget* d = new QWidget(page);
    // The new member goes into the free place 1 and not to the end, so the size stays 3.
    radio_group_add(g, &d, 1);
    radio_group_members(g, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(members.size(), 3u);
    EXPECT_EQ(members[1], d);

    radio_group_add(g, nullptr, 0);
    radio_group_members(g, &count);
    EXPECT_EQ(count, 0);
    // This member was created without a size and not shown. It is given both, so that it stays
    // unchecked because the group let go of it and not because the click missed.
    m[0]->setGeometry(0, 0, 50, 50);
    m[0]->show();
    QTest::mouseClick(m[0], Qt::LeftButton);
    EXPECT_FALSE(obj_checked(m[0]));
    radio_group_free(g);
}

// Freeing the group does not delete its members: the label is still there to be clicked, but the
// click no longer checks it. The user data comes back as the same pointer, so what it points to
// has to outlive its use.
TEST_F(kit_test, RadioFreeLeavesMembersUnhandled) {
    auto* a = new QLabel("a", page);
    a->setGeometry(400, 400, 100, 40);
    a->show();
    QWidget* m[1] = {a};
    radio_group* g = radio_group_create(m, 1);
    int v = 7;
    radio_group_set_user_data(g, &v);
    EXPECT_EQ(radio_group_get_user_data(g), &v);
    radio_group_free(g);
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_FALSE(obj_checked(a));
}

// ---- Stack view
// ----------------------------------------------------------------------------------

TEST_F(kit_test, StackViewShowsOnePanelAndIgnoresIndexBeyondCount) {
    // The first panel added is the one shown, without a call to choose it, and stack_view_add()
    // returns the index that stack_view_show_index() takes.
    stack_view* v = stack_view_create(page);
    QWidget* p[3] = {new QWidget, new QWidget, new QWidget};
    EXPECT_EQ(stack_view_add(v, p[0]), 0);
    EXPECT_EQ(stack_view_add(v, p[1]), 1);
    EXPECT_EQ(stack_view_add(v, p[2]), 2);
    stack_view_widget(v)->show();
    EXPECT_EQ(stack_view_visible(v), p[0]);
    // isHidden() tells whether the panel itself is hidden, whatever its parents do, which is what
    // the view controls.
    EXPECT_TRUE(p[1]->isHidden());

    stack_view_show_index(v, 2);
    EXPECT_EQ(stack_view_visible_index(v), 2);
    stack_view_show_index(v, 3);  // equal to the panel count
    EXPECT_EQ(stack_view_visible_index(v), 2);
    stack_view_show(v, p[1]);
    EXPECT_EQ(stack_view_visible(v), p[1]);
    EXPECT_TRUE(p[0]->isHidden() && p[2]->isHidden());

    // Brings the layout up to date at once, so the geometry checks do not depend on a later pass
    // of the event loop.
    obj_update_layout(window);
    EXPECT_EQ(p[1]->geometry(), stack_view_widget(v)->rect());
    EXPECT_EQ(stack_view_widget(v)->size(), QSize(1280, 800));
}

// ---- Box and flex layout
// ---------------------------------------------------------------------------

TEST_F(kit_test, GrowWidthFillsTheRestOfAFlexRow) {
    // A width of -1 takes what is left of the row. The padding of 10 on both sides leaves 400 of
    // the 420 px, the fixed box takes 100, so the growing one starts at 110 and is 300 wide. The
    // full height is 120 - 20 = 100, since percentages count from the padded area.
    auto* row = new QWidget(page);
    row->setGeometry(0, 0, 420, 120);
    box_style(row, 420, 120, 10, OPA_COVER, COLOR_BAR, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 0);
    auto* fixed = new QWidget(row);
    box_style(fixed, 100, size_pct(100), 0, OPA_COVER, COLOR_WHITE, 0, 0);
    auto* grow = new QWidget(row);
    box_style(grow, -1, size_pct(100), 0, OPA_COVER, COLOR_OK, 0, 0);
    row->show();
    fixed->show();
    grow->show();
    obj_update_layout(window);
    EXPECT_EQ(row->geometry(), QRect(0, 0, 420, 120));
    EXPECT_EQ(fixed->geometry(), QRect(10, 10, 100, 100));
    EXPECT_EQ(grow->geometry(), QRect(110, 10, 300, 100));
}

struct align_case {
    // Also used as the suffix of the test's name, so it has to be unique in its list and hold just
    // letters, digits and underscores.
    const char* name;
    int main;
    int x[3];
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as the struct. It makes a failure show the case's name instead of raw bytes.
void PrintTo(const align_case& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is already a ::testing::Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class flex_align_test : public kit_test, public ::testing::WithParamInterface<align_case> {};

TEST_P(flex_align_test, PlacesThreeItemsAlongTheMainAxis) {
    const align_case& c = GetParam();
    auto* row = new QWidget(page);
    box_style(row, 350, 100, 0, OPA_TRANSP, 0, 0, 0);
    flex_setup(row, FLEX_ROW, c.main, FLEX_CENTER, FLEX_START, 0);
    QWidget* items[3];
    for (auto*& it : items) {
        it = new QWidget(row);
        box_style(it, 50, 20, 0, OPA_COVER, COLOR_WHITE, 0, 0);
    }
    row->show();
    for (auto* it : items)
        it->show();
    obj_update_layout(window);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->x(), c.x[i]) << "item " << i;
        // The row is 100 high and an item 20, so centring leaves (100 - 20) / 2 = 40 above it.
        EXPECT_EQ(items[i]->y(), 40) << "cross axis centred";
    }
}

// Three items of 50 px in a row of 350 leave 200 px free. Evenly spaced, that makes four gaps of
// 50; between makes two of 100; around gives each item a third, half of it on either side, so the
// first starts at 33.
INSTANTIATE_TEST_SUITE_P(
    kit, flex_align_test,
    ::testing::Values(align_case{"start", FLEX_START, {0, 50, 100}},
                      align_case{"end", FLEX_END, {200, 250, 300}},
                      align_case{"center", FLEX_CENTER, {100, 150, 200}},
                      align_case{"space_evenly", FLEX_SPACE_EVENLY, {50, 150, 250}},
                      align_case{"space_around", FLEX_SPACE_AROUND, {33, 149, 266}},
                      align_case{"space_between", FLEX_SPACE_BETWEEN, {0, 150, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first child is half of 200 wide and 40 high, so with the gap of 8 the last one starts at 48
// and grows to 300 - 48 = 252. The floating badge adds neither height nor gap, and sits at 200 -
// 30 = 170 from the left.
TEST_F(kit_test, ColumnWithGapPercentAndFloatingChildren) {
    auto* col = new QWidget(page);
    box_style(col, 200, 300, 0, OPA_TRANSP, 0, 0, 0);
    flex_setup(col, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 8);
    auto* a = new QWidget(col);
    box_style(a, size_pct(50), 40, 0, OPA_COVER, COLOR_WHITE, 0, 0);
    auto* badge = new QWidget();
    obj_set_floating(badge, true);  // taken out of the layout before it joins the parent
    badge->setParent(col);
    obj_set_size(badge, 30, 20);
    obj_align(badge, ALIGN_TOP_RIGHT, 0, 0);
    auto* b = new QWidget(col);
    box_style(b, size_pct(100), -1, 0, OPA_COVER, COLOR_WHITE, 0, 0);
    col->show();
    for (auto* w : {a, badge, b})
        w->show();
    obj_update_layout(window);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 40));
    EXPECT_EQ(b->geometry(), QRect(0, 48, 200, 252));
    EXPECT_EQ(badge->geometry(), QRect(170, 0, 30, 20));
}

TEST_F(kit_test, TopLayerStaysAboveChildrenCreatedOrRaisedLater) {
    auto* late = new QWidget(window);
    late->show();
    // Qt paints siblings in the order of children(), the last on top. A new widget and a raised
    // one both go to the end, so the top layer has to be moved behind them again to stay in front.
    EXPECT_EQ(window->children().last(), ui_top_layer());
    EXPECT_EQ(ui_top_layer()->geometry(), window->rect());
    page->raise();
    EXPECT_EQ(window->children().last(), ui_top_layer());
}

// ---- Message box --------------------------------------------------------------------------------

TEST_F(kit_test, ToastHidesAtTheFirstPollAtOrAfterItsDuration) {
    toast_show("saved", COLOR_OK, 2000, nullptr, false);
    // Nineteen steps reach 1900 ms with the message still up. The twentieth makes it exactly 2000,
    // and that already counts as expired.
    for (int i = 1; i < 20; ++i) {
        run_for(100);
        ASSERT_TRUE(toast_visible()) << "after " << i * 100 << " ms";
    }
    run_for(100);
    EXPECT_FALSE(toast_visible());
}

TEST_F(kit_test, SecondToastRestartsTheDurationAndReplacesText) {
    toast_show("first", COLOR_OK, 2000, nullptr, false);
    // The second message comes at 1000 ms and so ends at 3000. At 2900 it must still be up,
    // although the first one's time ran out at 2000.
    run_for(1000);
    toast_show("second", COLOR_ERROR, 2000, &font_get(32), false);
    EXPECT_EQ(toast_label()->text(), "second");
    EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
    run_for(1900);
    EXPECT_TRUE(toast_visible());
    run_for(100);
    EXPECT_FALSE(toast_visible());
}

TEST_F(kit_test, ToastTextIsAsLargeAsThePagesTextUnlessTheCallerGivesAFont) {
    toast_show("saved", COLOR_OK, 2000, nullptr, false);
    EXPECT_EQ(toast_label()->font().pixelSize(), 20);  // the pages' labels and buttons
    toast_show("Load fail!", COLOR_ERROR, 2000, &font_get(32), true);
    EXPECT_EQ(toast_label()->font().pixelSize(), 32);
    // The third call checks that a font given once does not stick: a null font goes back to 20 px.
    toast_show("saved", COLOR_OK, 2000, nullptr, false);
    EXPECT_EQ(toast_label()->font().pixelSize(), 20);
}

TEST_F(kit_test, ToastHideIsImmediate) {
    toast_show("x", COLOR_OK, 2000, nullptr, true);
    toast_hide();
    EXPECT_FALSE(toast_visible());
    toast_show("y", COLOR_OK, 300, nullptr, false);  // a fresh poll timer
    run_for(300);
    EXPECT_FALSE(toast_visible());
}

TEST_F(kit_test, ToastCentredWithPaddingOnTheTopLayer) {
    // The returned box is as large as the window and not just as large as the message; the visible
    // panel is the label centred in it.
    QWidget* box = toast_show("保存模式成功!", COLOR_OK, 2000, &font_get(24), false);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), ui_top_layer());
    EXPECT_EQ(box->geometry(), window->rect());
    const QLabel* l = toast_label();
    EXPECT_EQ(l->geometry().center(), box->rect().center());
    EXPECT_EQ(l->contentsMargins(), QMargins(49, 17, 49, 17));  // padding plus the border
    save_grab("ui_kit_toast.png");
}

struct tap_case {
    const char* name;
    bool modal;
    bool reaches_button;
};

void PrintTo(const tap_case& c, std::ostream* os) {
    *os << c.name;
}

class toast_tap_test : public kit_test, public ::testing::WithParamInterface<tap_case> {};

TEST_P(toast_tap_test, ModalToastAbsorbsTapsOthersPassThrough) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    toast_show("busy", COLOR_HINT, 2000, nullptr, GetParam().modal);
    // The point lies within the button, which spans 100 to 299 across and 100 to 159 down. It has
    // to go through the window, because a click sent straight to the button would reach it even
    // under a modal message.
    tap(QPoint(150, 130));
    EXPECT_EQ(clicked.count(), GetParam().reaches_button ? 1 : 0);
    run_for(2000);
    tap(QPoint(150, 130));  // once hidden, nothing is in the way
    EXPECT_EQ(clicked.count(), GetParam().reaches_button ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(kit, toast_tap_test,
                         ::testing::Values(tap_case{"modal", true, false},
                                           tap_case{"not_modal", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Loading box
// ---------------------------------------------------------------------------------

TEST_F(kit_test, LoadingBoxTimesOutAfterTenSecondsWithModalFailure) {
    loading_box_show();
    EXPECT_TRUE(loading_box_visible());
    save_grab("ui_kit_loading_box.png");
    // One jump with one handler call hits the limit to the millisecond, 9999 against 10000, which
    // the 100 ms steps of run_for() could not do.
    clock.advance(9999);
    ui_timer_handler();
    EXPECT_TRUE(loading_box_visible());
    EXPECT_FALSE(toast_visible());
    clock.advance(1);
    ui_timer_handler();
    EXPECT_FALSE(loading_box_visible());
    ASSERT_TRUE(toast_visible());
    EXPECT_EQ(toast_label()->text(), QString::fromUtf8(tr("加载失败！")));
    EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
    QSignalSpy clicked(button, &QPushButton::clicked);
    tap(QPoint(150, 130));
    EXPECT_EQ(clicked.count(), 0) << "the failure message is modal";
    save_grab("ui_kit_loading_failed.png");
    run_for(2000);
    EXPECT_FALSE(toast_visible());
}

TEST_F(kit_test, LoadingBoxShownAgainAfterNineSecondsLastsAnotherTen) {
    loading_box_show();
    clock.advance(9000);
    ui_timer_handler();
    loading_box_show();
    // This is 18999 ms after the first show but 9999 after the second, so the box is still up if
    // the second call restarted the time.
    clock.advance(9999);
    ui_timer_handler();
    EXPECT_TRUE(loading_box_visible());
    clock.advance(1);
    ui_timer_handler();
    EXPECT_FALSE(loading_box_visible());
}

TEST_F(kit_test, LoadingBoxHideRemovesBoxAndTimeout) {
    loading_box_show();
    QSignalSpy clicked(button, &QPushButton::clicked);
    tap(QPoint(150, 130));
    EXPECT_EQ(clicked.count(), 0) << "the loading box covers the page";
    loading_box_hide();
    EXPECT_FALSE(loading_box_visible());
    // Twice the timeout passes. A timer left over from the hidden box would bring up the failure
    // message here.
    clock.advance(20000);
    ui_timer_handler();
    EXPECT_FALSE(toast_visible());
    tap(QPoint(150, 130));
    EXPECT_EQ(clicked.count(), 1);
}

// ---- Notice overlay, timers
// ------------------------------------------------------------------------

TEST_F(kit_test, NoticeOverlayStartsHiddenAndCoversTheScreen) {
    notice_overlay_create();
    ASSERT_NE(notice_overlay(), nullptr);
    EXPECT_TRUE(notice_overlay()->isHidden());
    notice_label()->setText("saving");
    notice_overlay()->show();
    // The caller shows and raises the overlay after creating it. Raising it must still leave the
    // top layer in front, so that messages stay visible over it.
    ui_screen_raise(notice_overlay());
    obj_update_layout(window);
    EXPECT_EQ(notice_overlay()->geometry(), window->rect());
    EXPECT_EQ(notice_label()->palette().color(QPalette::WindowText), rgb565(COLOR_WHITE));
    EXPECT_EQ(window->children().last(), ui_top_layer());
}

TEST_F(kit_test, CallLaterRunsOnceAfterItsDelay) {
    auto* target = new QWidget(page);
    int user = 0;
    std::vector<std::pair<void*, QWidget*>> calls;
    call_later([&](void* u, QWidget* o) { calls.emplace_back(u, o); }, &user, target, 500);
    clock.advance(499);
    ui_timer_handler();
    EXPECT_TRUE(calls.empty());
    clock.advance(1);
    ui_timer_handler();
    // The extra five seconds would make a repeating timer show up as more than one call.
    clock.advance(5000);
    ui_timer_handler();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, &user);
    EXPECT_EQ(calls[0].second, target);
}

// The sum tells the outcomes apart: 1 would mean that the call for the deleted object ran, 100
// that the other call got an object. A null object given from the start is no reason to drop a
// call, so exactly 10 is right.
TEST_F(kit_test, CallLaterIsDroppedWhenItsObjectIsGone) {
    auto* target = new QWidget(page);
    int calls = 0;
    call_later([&](void*, QWidget*) { ++calls; }, nullptr, target, 100);
    call_later([&](void*, QWidget* o) { calls += o ? 100 : 10; }, nullptr, nullptr, 100);
    delete target;
    run_for(200);
    EXPECT_EQ(calls, 10);
}

TEST_F(kit_test, CallLaterFiresFromTheEventLoop) {
    int calls = 0;
    call_later([&](void*, QWidget*) { ++calls; }, nullptr, nullptr, 0);
    // Neither the clock nor ui_timer_handler() is touched here. The macro runs Qt's event loop for
    // up to a second of real time until the call has been made.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 1000);
}

// ---- Image buffers
// -------------------------------------------------------------------------------

TEST(image_buffer, SizesZeroFillAndOffscreenDrawing) {
    QImage plain = image_buffer_create(40, 10, false);
    QImage alpha = image_buffer_create(40, 10, true);
    EXPECT_EQ(plain.depth(), 16);
    EXPECT_EQ(alpha.depth(), 24);
    // Zero bytes mean different things in the two formats: black without an alpha channel, fully
    // transparent with one.
    EXPECT_EQ(plain.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(alpha.pixel(5, 5)), 0);
    QPainter* p = offscreen_begin(&alpha);
    ASSERT_NE(p, nullptr);
    // Just the left half is filled, so pixel 30 shows that the rest stays transparent. The painter
    // is ended before the pixels are read.
    p->fillRect(QRect(0, 0, 20, 10), rgb565(COLOR_ERROR));
    offscreen_end(p);
    EXPECT_EQ(QColor(alpha.pixel(5, 5)), rgb565(COLOR_ERROR));
    EXPECT_EQ(qAlpha(alpha.pixel(30, 5)), 0);
    // Freeing empties the caller's own image. A null image then yields no painter, and a width of
    // zero yields a null image, so callers have to check both results.
    image_buffer_free(alpha);
    EXPECT_TRUE(alpha.isNull());
    EXPECT_EQ(offscreen_begin(&alpha), nullptr);
    EXPECT_TRUE(image_buffer_create(0, 10, false).isNull());
}

}  // namespace
