// The text list: taps select, drags scroll, the ends spring back, a flick glides and settles,
// long names are cut. Time is a manual clock; the kit timers are run by hand.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/ui_reset.h"
#include "core/clock.h"
#include "kit/theme.h"
#include "kit/ui_timer.h"
#include "widget_test_util.h"
#include "widgets/text_list.h"

namespace {

using namespace widget_test;

// Drives a live list widget with synthetic mouse events and checks its selection, scroll offset,
// activation callbacks and the pixels of a screenshot. The fixture puts 20 rows of 56 px in a view
// five rows high, and the tests press, move and release on it through the window. Time passes when
// a test advances the clock, and animations move on when run_for also runs the timers, so a bare
// clock.advance is a finger at rest. Offsets are 0 at the top and negative further down; the last
// page lies at 280 - 1120 = -840. Gestures, springs and frame periods are parameterised, while the
// other case tables are looped over inside one test.
constexpr int ROW_H = 56;
constexpr int LIST_W = 400;
constexpr int VIEW_ROWS = 5;
constexpr int ROWS = 20;

class text_list_ui : public testing::Test {
  protected:
    // Runs before each test. The shared UI state is reset and the fonts are loaded before a widget
    // exists, so the list is built and measured on the same footing every time.
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        top = std::make_unique<QWidget>();
        // The extra 40 px leave a 20 px margin around the list. A point of the list therefore
        // differs from its point in the window, which is why probes go through in_window.
        top->resize(LIST_W + 40, VIEW_ROWS * ROW_H + 40);
        // The parent paints the panel colour itself, so any spot where the list draws nothing
        // shows that colour in a screenshot. Most pixel checks below rest on this.
        top->setAutoFillBackground(true);
        QPalette pal = top->palette();
        pal.setColor(QPalette::Window, rgb565(COLOR_PANEL));
        top->setPalette(pal);
        list = text_list_create(top.get());
        list->setGeometry(20, 20, LIST_W, VIEW_ROWS * ROW_H);
        text_list_set_row_height(list, ROW_H);
        // Index -1 appends, so row i carries the number i: "Song 00" to "Song 19", padded to two
        // digits.
        for (int i = 0; i < ROWS; ++i)
            text_list_add(list, -1, QStringLiteral("Song %1").arg(i, 2, 10, QChar('0')).toUtf8(),
                          nullptr);
        // Records both arguments of each activation, so a test can check how often it fired as
        // well as for which row.
        text_list_set_activate(list, [this](text_list*, int index, text_row* row) {
            activations.push_back(index);
            activated_rows.push_back(row);
        });
        // The mouse helper sends its events to the window handle, which Qt creates only once the
        // widget is shown.
        top->show();
    }
    void TearDown() override {
        // The widgets go first and the shared state is reset after them, so no widget is left
        // using state that has just been reset.
        top.reset();
        ui_state_reset();
    }

    // Moves the clock on in frames of `frame_ms`, running the kit timers after each.
    void run_for(uint32_t ms, uint32_t frame_ms = 16) {
        // The last frame is shortened so that exactly `ms` pass: 100 ms in frames of 16 are six
        // full frames and one of 4.
        for (uint32_t t = 0; t < ms; t += frame_ms) {
            clock.advance(std::min(frame_ms, ms - t));
            ui_timer_handler();
        }
    }
    // A finger pressed at `from`, moved in `steps` equal steps by dy, one step per 10 ms.
    void drag(QPoint from, int dy, int steps) {
        // Each step is worked out from the start point, so integer rounding does not add up and
        // the last step lands exactly on dy. The button stays down and no timers run; the caller
        // decides when to let go.
        press(list, from);
        for (int i = 1; i <= steps; ++i) {
            clock.advance(10);
            move(list, from + QPoint(0, dy * i / steps));
        }
    }
    QPoint row_point(int index) const {
        // Centre of the row in list coordinates at the current offset: row 2 of an unscrolled list
        // is at 2 * 56 + 28 = 140. After scrolling the same call gives another point.
        return {LIST_W / 2, list->offset() + index * ROW_H + ROW_H / 2};
    }
    QColor panel() const { return rgb565(COLOR_PANEL); }

    // Declared before the widgets, so it is destroyed after them.
    manual_clock clock;
    std::unique_ptr<QWidget> top;
    text_list* list = nullptr;
    std::vector<int> activations;
    std::vector<text_row*> activated_rows;
};

// ---- Taps and drags ---------------------------------------------------------------------

struct gesture_case {
    // Used as the test's name and in the screenshot's file name, so it has to be unique and made
    // of letters, digits and underscores.
    const char* name;
    int via_dy;  // a first movement, after which the finger rests (0: none)
    int dx;      // finger movement between press and release
    int dy;
    int selected;  // expected selection after the gesture (-1 none)
    int32_t offset;
};

// Lets a failure message show the case by name instead of as raw bytes.
void PrintTo(const gesture_case& c, std::ostream* os) {
    *os << c.name;
}

class text_list_gesture : public text_list_ui, public testing::WithParamInterface<gesture_case> {};

// The press lands on row 2.
const gesture_case gesture_cases[] = {
    {"tap_selects_the_row", 0, 0, 0, 2, 0},
    {"wobble_under_the_scroll_limit_is_still_a_tap", 0, 3, TEXT_LIST_SCROLL_LIMIT - 1, 2, 0},
    {"drag_up_scrolls_and_selects_nothing", 0, 0, -60, -1, -60 + TEXT_LIST_SCROLL_LIMIT},
    // The movement that started the drag is not scrolled.
    {"drag_down_and_back_selects_nothing", 40, 0, 0, -1, -TEXT_LIST_SCROLL_LIMIT},
    {"release_beside_the_list_is_no_tap", 0, LIST_W, 0, -1, 0},
};

TEST_P(text_list_gesture, selects_on_a_tap_only) {
    const gesture_case& c = GetParam();
    // Taken once before the press. The finger positions stay relative to this point even when the
    // list scrolls beneath it.
    const QPoint at = row_point(2);
    press(list, at);
    clock.advance(10);
    // The detour of 40 px starts a drag and the finger then returns to where it began. A release
    // on the pressed row must not count as a tap once a drag has started.
    if (c.via_dy != 0) {
        move(list, at + QPoint(0, c.via_dy));
        clock.advance(200);
    }
    // With dx = LIST_W the finger goes from x 200 to x 600, outside both list and window. The list
    // still gets the event because the press grabbed the mouse.
    move(list, at + QPoint(c.dx, c.dy));
    clock.advance(200);
    release(list, at + QPoint(c.dx, c.dy));

    EXPECT_EQ(text_list_selected(list), c.selected);
    // Read straight after the release, before any timer has run, so this is the dragged distance
    // without later animation.
    EXPECT_EQ(list->offset(), c.offset);
    if (c.selected >= 0) {
        // Comparing whole vectors also fails if one tap activates the row twice.
        EXPECT_EQ(activations, std::vector<int>{c.selected});
        EXPECT_EQ(activated_rows, std::vector<text_row*>{text_list_row(list, c.selected)});
    } else {
        EXPECT_TRUE(activations.empty());
    }
    const QImage shot = shoot(top.get(), QStringLiteral("text_list_%1").arg(c.name));
    // What the user sees at the row that was pressed.
    const QPoint probe = in_window(list, QPoint(LIST_W - 10, row_point(2).y()));
    // The probe is 10 px from the right edge, clear of the short name, and its y is recomputed so
    // that it follows row 2 after a scroll.
    EXPECT_TRUE(colour_near(shot, probe, c.selected == 2 ? rgb565(COLOR_ROW_SELECTED) : panel()));
}

INSTANTIATE_TEST_SUITE_P(gestures, text_list_gesture, testing::ValuesIn(gesture_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Ends spring back -----------------------------------------------------------------------

struct spring_case {
    const char* name;
    bool from_the_end;  // paged to the last rows first
    int dy;             // pull; positive pulls the rows down
};

void PrintTo(const spring_case& c, std::ostream* os) {
    *os << c.name;
}

class text_list_spring : public text_list_ui, public testing::WithParamInterface<spring_case> {};

const spring_case spring_cases[] = {
    {"first_row_pulled_below_the_top", false, 110},
    {"last_row_pulled_above_the_bottom", true, -110},
};

TEST_P(text_list_spring, springs_back_to_the_end_in_200_ms) {
    const spring_case& c = GetParam();
    // 5 * 56 - 20 * 56 = -840, the offset at which the last row touches the bottom of the view.
    const int32_t end = VIEW_ROWS * ROW_H - ROWS * ROW_H;
    // The loop is bounded by the row count, so a list that fails to reach its end stops at the
    // assertion below instead of hanging the test.
    if (c.from_the_end)
        for (int i = 0; i < ROWS && list->offset() != end; ++i)
            text_list_page_down(list);
    const int32_t rest = list->offset();
    ASSERT_EQ(rest, c.from_the_end ? end : 0);

    // Five steps of 22 px starting from the middle of the view, y 140. The finger ends at 250 or
    // 30, still inside the list.
    drag(QPoint(LIST_W / 2, VIEW_ROWS * ROW_H / 2), c.dy, 5);
    clock.advance(100);  // the finger rests before letting go
    // Past the end the rows still follow the finger one to one, less the distance that started the
    // drag: 110 - limit at the top, -840 - 110 + limit at the bottom.
    const int32_t pulled = rest + c.dy - (c.dy > 0 ? 1 : -1) * TEXT_LIST_SCROLL_LIMIT;
    EXPECT_EQ(list->offset(), pulled);
    const QImage before = shoot(top.get(), QStringLiteral("text_list_%1").arg(c.name));
    // The gap opened at the pulled end shows what lies behind the list.
    const QPoint gap = in_window(list, QPoint(LIST_W / 2, c.dy > 0 ? 5 : VIEW_ROWS * ROW_H - 5));
    // The probe sits 5 px inside the pulled end, so it relies on the gap being wider than that.
    EXPECT_TRUE(colour_near(before, gap, panel()));

    release(list, QPoint(LIST_W / 2, VIEW_ROWS * ROW_H / 2 + c.dy));
    EXPECT_TRUE(list->animating());
    // Part of the way through the spring the offset must have left the pulled position without
    // having reached the end yet, which rules out a jump.
    run_for(100);
    EXPECT_NE(list->offset(), pulled);
    EXPECT_NE(list->offset(), rest);
    // The last sample falls on the first frame at or after the end.
    run_for(TEXT_LIST_SPRING_MS - 100 + ANIM_FRAME_MS);
    EXPECT_EQ(list->offset(), rest);
    EXPECT_FALSE(list->animating());
    EXPECT_EQ(text_list_selected(list), -1);
}

INSTANTIATE_TEST_SUITE_P(ends, text_list_spring, testing::ValuesIn(spring_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Momentum ---------------------------------------------------------------------------

class text_list_glide : public text_list_ui, public testing::WithParamInterface<uint32_t> {};

// A flick upward of 20 px every 10 ms: 60 px per input period of 30 ms.
TEST_P(text_list_glide, flick_glides_on_and_settles_at_the_same_place_at_any_frame_rate) {
    const uint32_t frame_ms = GetParam();
    // The finger moves 20 px every 10 ms and is released with no pause after the last step, so its
    // speed is still there to glide on.
    drag(QPoint(LIST_W / 2, 250), -100, 5);
    release(list, QPoint(LIST_W / 2, 150));
    const int32_t released = list->offset();
    EXPECT_EQ(released, -100 + TEXT_LIST_SCROLL_LIMIT);

    run_for(TEXT_LIST_GLIDE_MS / 2, frame_ms);
    const int32_t halfway = list->offset();
    EXPECT_LT(halfway, released);
    // One extra frame makes sure a timer call falls at or after the end of the glide, whatever the
    // frame length.
    run_for(TEXT_LIST_GLIDE_MS / 2 + frame_ms, frame_ms);
    const int32_t settled = list->offset();
    EXPECT_FALSE(list->animating());
    // Speed falls along the ease-out path: the glide covers a quarter of speed × time.
    const int32_t glide = -60 * static_cast<int32_t>(TEXT_LIST_GLIDE_MS) /
                          (4 * static_cast<int32_t>(TEXT_LIST_VELOCITY_PERIOD_MS));
    // For a period of 30 ms the sum is -60 / 120, half a pixel for each millisecond of glide. The
    // constants are cast to signed because a negative number multiplied by an unsigned one would
    // wrap.
    EXPECT_EQ(settled, released + glide);
    EXPECT_GT(released - halfway, halfway - settled);  // fast first, then slower
    // Further time must not move the list once it has settled.
    run_for(500, frame_ms);
    EXPECT_EQ(list->offset(), settled);
    EXPECT_EQ(text_list_selected(list), -1);
}

// Short, usual and long frames must all give the same end position, so the glide has to follow
// elapsed time and not the number of timer calls.
INSTANTIATE_TEST_SUITE_P(frame_periods, text_list_glide, testing::Values(5u, 16u, 50u),
                         [](const auto& info) {
                             return "frames_of_" + std::to_string(info.param) + "_ms";
                         });

TEST_F(text_list_ui, flick_near_the_end_stops_at_the_last_row) {
    // Three pages of 280 px already reach -840, the end. The flick therefore pulls the list past
    // its last row, and it has to come back.
    for (int i = 0; i < 3; ++i)
        text_list_page_down(list);
    drag(QPoint(LIST_W / 2, 250), -200, 5);
    release(list, QPoint(LIST_W / 2, 50));
    run_for(TEXT_LIST_GLIDE_MS + 100);
    EXPECT_EQ(list->offset(), VIEW_ROWS * ROW_H - ROWS * ROW_H);
    const QImage shot = shoot(top.get(), QStringLiteral("text_list_glided_to_the_end"));
    // No separator under the last row.
    const QPoint below_last = in_window(list, QPoint(LIST_W / 2, VIEW_ROWS * ROW_H - 1));
    // y 279 is the bottom line of both the view and the last row, where the other rows have their
    // separator.
    EXPECT_TRUE(colour_near(shot, below_last, panel()));
}

TEST_F(text_list_ui, press_holds_a_gliding_list) {
    drag(QPoint(LIST_W / 2, 250), -100, 5);
    release(list, QPoint(LIST_W / 2, 150));
    run_for(100);
    press(list, QPoint(LIST_W / 2, 150));
    // Checked before any timer runs: the press itself has to stop the glide, not the next frame.
    EXPECT_FALSE(list->animating());
    const int32_t held = list->offset();
    // The finger stays down without moving, so a change of offset here would mean that the glide
    // had gone on.
    run_for(300);
    EXPECT_EQ(list->offset(), held);
    release(list, QPoint(LIST_W / 2, 150));
}

// ---- Rows, paging, drawing --------------------------------------------------------------

struct cut_case {
    const char* name;
    QString text;
    int chars_kept;
};

TEST_F(text_list_ui, long_texts_are_cut_at_63_characters) {
    // Covers above, exactly at and below the limit. The Chinese character takes one UTF-16 unit
    // but three UTF-8 bytes, so that case fails if bytes are counted.
    const cut_case cases[] = {
        {"latin_100", QString(100, QChar('x')), 63},
        {"latin_63", QString(63, QChar('y')), 63},
        {"chinese_100", QString(100, QChar(0x6B4C)), 63},
        {"short", QStringLiteral("abc"), 3},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls the widget's own method with a QString, where the fixture passes UTF-8. The
        // returned index finds the new row behind the fixture's 20.
        const int i = list->add(-1, c.text);
        EXPECT_EQ(text_list_row(list, i)->text, c.text.left(c.chars_kept));
    }
    // Outside the basic plane a character is two UTF-16 units; it is never split.
    QString wide;
    for (int i = 0; i < 100; ++i)
        wide += QString::fromUcs4(U"\U0001D11E");
    const int i = list->add(-1, wide);
    // size() counts UTF-16 units, so 63 characters of two units give 126. A cut at 63 units would
    // split a pair.
    EXPECT_EQ(text_list_row(list, i)->text.size(), 126);
}

TEST_F(text_list_ui, a_long_name_stays_on_one_line) {
    text_list_clear(list);
    text_list_add(list, -1, QString(100, QChar('W')).toUtf8(), nullptr);
    text_list_add(list, -1, "next", nullptr);
    const QImage shot = shoot(top.get(), QStringLiteral("text_list_long_name"));
    // Nothing of the first row's text reaches into the second row's text band.
    int lit = 0;
    // Scans y 58 to 69 in every column. The band starts below the separator at y 55 and covers the
    // top of row 1, where wrapped text would show.
    for (int x = 0; x < LIST_W; ++x)
        for (int y = ROW_H + 2; y < ROW_H + 14; ++y)
            if (!colour_near(shot, in_window(list, QPoint(x, y)), panel())) ++lit;
    EXPECT_EQ(lit, 0);
}

TEST_F(text_list_ui, a_name_wider_than_its_row_is_cut_at_its_end_inside_the_row) {
    text_list_clear(list);
    text_list_add(list, -1, "Overhead Left Mic - Sunday service take 12 (final).wav", nullptr);
    const QImage shot = shoot(top.get(), QStringLiteral("text_list_cut_name"));
    // The start shows at the row's text inset and the cut end ("…") stops short of the
    // row's edge, instead of the text running on under the clip.
    int first = -1, last = -1;
    // Goes column by column and leaves a column at its first lit pixel, so first and last become
    // the leftmost and rightmost lit columns. The 4 px left out above and below keep the separator
    // from counting as text.
    for (int x = 0; x < LIST_W; ++x)
        for (int y = 4; y < ROW_H - 4; ++y)
            if (!colour_near(shot, in_window(list, QPoint(x, y)), panel())) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    // With nothing drawn both values stay -1 and would pass the two limits below, so this has to
    // stop the test first.
    ASSERT_GE(first, 0) << "the row shows its text";
    EXPECT_LE(first, TEXT_LIST_TEXT_X + 4);
    EXPECT_LT(last, LIST_W - TEXT_LIST_TEXT_X / 2);
}

TEST_F(text_list_ui, add_inserts_and_returns_the_index_and_keeps_the_selection_on_its_row) {
    text_list_select(list, 3);
    text_row* selected = text_list_row(list, 3);
    // Inserting above the selected row moves its index from 3 to 4, while the pointer taken before
    // must still be that row.
    EXPECT_EQ(text_list_add(list, 0, "first", nullptr), 0);
    // An index past the end appends. There are 21 rows by then, so the new one gets 21, which is
    // ROWS + 1.
    EXPECT_EQ(text_list_add(list, 500, "last", nullptr), ROWS + 1);
    EXPECT_EQ(text_list_count(list), ROWS + 2);
    EXPECT_EQ(text_list_selected(list), 4);
    EXPECT_EQ(text_list_row(list, 4), selected);
    EXPECT_EQ(text_list_row(list, 0)->text, "first");
    EXPECT_EQ(text_list_row(list, ROWS + 1)->text, "last");
    EXPECT_EQ(text_list_row(list, ROWS + 2), nullptr);
    EXPECT_EQ(text_list_row(list, -1), nullptr);
    int walked = 0;
    // The walk may take one step more than there are rows. A chain that loops then ends with a
    // wrong count instead of running for ever.
    for (text_row* r = text_list_row(list, 0); r && walked <= ROWS + 2; r = text_list_next(list, r))
        ++walked;
    EXPECT_EQ(walked, ROWS + 2);
}

TEST_F(text_list_ui, select_ignores_rows_that_do_not_exist_and_clear_empties) {
    std::vector<int> changes;
    QObject::connect(list, &text_list::valueChanged, [&](int v) { changes.push_back(v); });
    text_list_select(list, ROWS);
    text_list_select(list, -1);
    text_list_select(list, 4);
    // Moves the offset away from 0, so the check after the clear shows that clearing resets it.
    text_list_page_down(list);
    text_list_clear(list);
    // The two invalid selects emit nothing. What remains is 4 from the valid select and -1 from
    // the clear, once each.
    EXPECT_EQ(changes, (std::vector<int>{4, -1}));
    EXPECT_EQ(text_list_count(list), 0);
    EXPECT_EQ(text_list_selected(list), -1);
    EXPECT_EQ(list->offset(), 0);
    const QImage shot = shoot(top.get(), QStringLiteral("text_list_cleared"));
    EXPECT_TRUE(colour_near(shot, in_window(list, QPoint(10, ROW_H - 1)), panel()));
}

struct paging_case {
    const char* name;
    int rows;
    int pages_down;
    int pages_up;
    int32_t offset;
};

TEST_F(text_list_ui, paging_moves_a_view_at_a_time_within_the_ends) {
    const int32_t view = VIEW_ROWS * ROW_H;
    // One page is 280 px. Three rows take 168 px and cannot scroll, nine pages stop at -840, and
    // three down reach -840 so that one up gives -560.
    const paging_case cases[] = {
        {"all_rows_fit", 3, 1, 0, 0},
        {"one_page_down", ROWS, 1, 0, -view},
        {"down_past_the_end", ROWS, 9, 0, view - ROWS * ROW_H},
        {"up_past_the_top", ROWS, 2, 5, 0},
        {"down_then_up", ROWS, 3, 1, -2 * view},
    };
    for (const paging_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing also returns the offset to 0, so no case depends on the one before it.
        text_list_clear(list);
        for (int i = 0; i < c.rows; ++i)
            text_list_add(list, -1, "row", nullptr);
        for (int i = 0; i < c.pages_down; ++i)
            text_list_page_down(list);
        for (int i = 0; i < c.pages_up; ++i)
            text_list_page_up(list);
        EXPECT_EQ(list->offset(), c.offset);
    }
}

struct scroll_to_case {
    const char* name;
    int32_t start;
    int index;
    int32_t offset;
};

TEST_F(text_list_ui, scroll_to_brings_a_hidden_row_to_the_top) {
    // At offset 0 rows 0 to 4 are visible. Row 8 goes to the top at -448, row 18 would need -1008
    // and is held at -840, and row 2 seen from -560 goes to -112. Index 20 is one past the last
    // row and changes nothing.
    const scroll_to_case cases[] = {
        {"visible_row_stays", 0, 4, 0},
        {"partly_visible_row_stays", -30, 0, -30},
        {"hidden_row_goes_to_the_top", 0, 8, -8 * ROW_H},
        {"near_the_end_shows_the_last_page", 0, 18, VIEW_ROWS * ROW_H - ROWS * ROW_H},
        {"row_above_goes_to_the_top", -10 * ROW_H, 2, -2 * ROW_H},
        {"no_such_row", -ROW_H, ROWS, -ROW_H},
    };
    for (const scroll_to_case& c : cases) {
        SCOPED_TRACE(c.name);
        text_list_set_offset(list, c.start);
        text_list_scroll_to(list, c.index);
        EXPECT_EQ(list->offset(), c.offset);
    }
}

TEST_F(text_list_ui, rows_show_text_with_suffix_separators_and_the_selected_fill) {
    text_list_clear(list);
    const char* names[] = {"Music", "Podcasts", "Demo.mp3"};
    for (const char* n : names)
        text_list_add(list, -1, n, nullptr);
    list->set_suffix(0, QStringLiteral("(12)"));
    text_list_select(list, 0);
    const QImage shot = shoot(top.get(), QStringLiteral("text_list_rows"));
    // The separator is this grey blended over whatever lies beneath it, so its expected colour
    // differs between the selected row and a plain one.
    QColor grey = palette_main(PALETTE_GREY);
    // Row 0's fill starts one pixel down; its bottom line is the separator over the fill.
    EXPECT_TRUE(colour_near(shot, in_window(list, QPoint(LIST_W - 5, 0)), panel()));
    EXPECT_TRUE(
        colour_near(shot, in_window(list, QPoint(LIST_W - 5, 1)), rgb565(COLOR_ROW_SELECTED)));
    EXPECT_TRUE(colour_near(shot, in_window(list, QPoint(LIST_W - 5, ROW_H - 1)),
                            blend(rgb565(COLOR_ROW_SELECTED), grey, TEXT_LIST_SEPARATOR_OPA)));
    EXPECT_TRUE(colour_near(shot, in_window(list, QPoint(LIST_W - 5, 2 * ROW_H - 1)),
                            blend(panel(), grey, TEXT_LIST_SEPARATOR_OPA)));
    // y 167 is the bottom line of the last row, which has no separator.
    EXPECT_TRUE(colour_near(shot, in_window(list, QPoint(LIST_W - 5, 3 * ROW_H - 1)), panel()));
    // The suffix follows the text on the same line: row 0's text is wider than "Music" alone.
    const auto text_right = [&](int row) {
        // Text is told from fill and separators by its brightness: all three channels above 200.
        // The result stays -1 when a row has no such pixel.
        int right = -1;
        for (int x = 0; x < LIST_W; ++x)
            for (int y = row * ROW_H + 10; y < row * ROW_H + ROW_H - 10; ++y) {
                const QColor c = shot.pixelColor(in_window(list, QPoint(x, y)));
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) right = std::max(right, x);
            }
        return right;
    };
    // Row 1 is measured because it is neither selected nor given a suffix. The columns run from
    // the left, so the first bright pixel found is the text's left edge; -1 fails the check that
    // follows.
    const int left_of_text = [&] {
        for (int x = 0; x < LIST_W; ++x)
            for (int y = ROW_H + 10; y < 2 * ROW_H - 10; ++y) {
                const QColor c = shot.pixelColor(in_window(list, QPoint(x, y)));
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) return x;
            }
        return -1;
    }();
    EXPECT_GE(left_of_text, TEXT_LIST_TEXT_X);
    EXPECT_LE(left_of_text, TEXT_LIST_TEXT_X + 3);
    const QFontMetrics fm(list->font());
    // "Music" is measured in the list's own font. Row 0 must reach at least 5 px beyond that,
    // which only the suffix can account for.
    EXPECT_GT(text_right(0), TEXT_LIST_TEXT_X + fm.horizontalAdvance("Music") + 5);
}

}  // namespace
