// The value box and the parameter tile: what a page shows of them, checked or not.
#include <gtest/gtest.h>

#include <memory>

#include "app/ui_reset.h"
#include "core/assets.h"
#include "kit/theme.h"
#include "widget_test_util.h"
#include "widgets/param_tile.h"
#include "widgets/value_box.h"

namespace {

using namespace widget_test;

// Builds a value box and a parameter tile side by side in one parent widget and checks them
// through their geometry calls and through pixels of a screenshot. The fixture makes fresh widgets
// for each test. A test changes state first and calls shoot afterwards, because the image is a
// snapshot that later changes do not reach. Probe points are given in a widget's own coordinates
// and in_window turns them into image coordinates. The press and click helpers go through the
// native window, which is why the parent has to be shown before a test body runs.
constexpr int BOX_W = 180;
constexpr int BOX_H = 200;
constexpr int TILE_W = 160;
constexpr int TILE_H = 100;

class box_ui : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        top = std::make_unique<QWidget>();
        // Leaves 20 px around and between the two: 180 + 160 + 60 = 400 wide, with the box at x
        // 20..199 and the tile at 220..379.
        top->resize(BOX_W + TILE_W + 60, BOX_H + 40);
        // The panel colour lies behind both widgets, and the tests expect to see that colour in
        // the title band of an unchecked box or tile.
        top->setAutoFillBackground(true);
        QPalette pal = top->palette();
        pal.setColor(QPalette::Window, rgb565(COLOR_PANEL));
        top->setPalette(pal);
        box = value_box_create(top.get());
        box->setGeometry(20, 20, BOX_W, BOX_H);
        tile = param_tile_create(top.get());
        tile->setGeometry(BOX_W + 40, 20, TILE_W, TILE_H);
        tile->set_value_font(font_get(24));
        top->show();
    }
    void TearDown() override {
        // The widgets are destroyed before the shared UI state is reset, the reverse of the order
        // in SetUp.
        top.reset();
        ui_state_reset();
    }
    QColor panel() const { return rgb565(COLOR_PANEL); }

    // Bounding box of the pixels in `area` of w that are near `c`.
    QRect pixels_like(const QImage& shot, QWidget* w, const QRect& area, const QColor& c,
                      int tolerance = 40) const {
        // A null rectangle united with another gives the other one, so the first match sets the
        // box. With no match it stays null and isEmpty() tells the caller so.
        QRect found;
        // QRect's bottom() and right() are the last pixels inside, hence <=. A point outside the
        // picture counts as no match, because colour_near fails there.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (colour_near(shot, in_window(w, {x, y}), c, tolerance))
                    found |= QRect(x, y, 1, 1);
        return found;
    }

    std::unique_ptr<QWidget> top;
    // Not owned here: TearDown resets only top, which takes both widgets with it.
    value_box* box = nullptr;
    param_tile* tile = nullptr;
};

// ---- Value box ------------------------------------------------------------------------------

TEST_F(box_ui, value_box_has_a_band_of_at_least_32_and_three_equal_rows_between_bars) {
    EXPECT_EQ(widget_kind(box), WIDGET_KIND_VALUE_BOX);
    EXPECT_EQ(box->title(), "title");
    EXPECT_EQ(box->item(2), "item 2");
    EXPECT_EQ(value_box_selected(box), -1);
    const QRect a0 = value_box_item_area(box, 0);
    // Above row 0 lie the frame, the band and a bar. Taking off two border widths, for frame and
    // bar, leaves the height of the band.
    EXPECT_GE(a0.top() - FRAMED_BOX_BORDER * 2, FRAMED_BOX_BAND_MIN);
    for (int i = 1; i < VALUE_BOX_ITEMS; ++i) {
        const QRect a = value_box_item_area(box, i);
        EXPECT_EQ(a.height(), a0.height());
        // bottom() is the last pixel of the row above, so + 1 is the first pixel of the bar and
        // the border width steps over it.
        EXPECT_EQ(a.top(), value_box_item_area(box, i - 1).bottom() + 1 + FRAMED_BOX_BORDER);
        EXPECT_EQ(a.left(), FRAMED_BOX_BORDER);
        EXPECT_EQ(a.right(), BOX_W - 1 - FRAMED_BOX_BORDER);
    }
    EXPECT_EQ(value_box_item_area(box, 2).bottom(), BOX_H - 1 - FRAMED_BOX_BORDER);
    EXPECT_TRUE(value_box_item_area(box, 3).isNull());
}

// One state to render. The name becomes both the test name and the screenshot name, so it must be
// unique and hold only letters, digits and underscores, as GoogleTest demands. A selected of -1
// means no row.
struct box_look_case {
    const char* name;
    bool checked;
    int selected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const box_look_case& c, std::ostream* os) {
    *os << c.name;
}

class value_box_look : public box_ui, public testing::WithParamInterface<box_look_case> {};

TEST_P(value_box_look, shows_the_checked_state_and_the_selected_row) {
    const box_look_case& c = GetParam();
    box->setChecked(c.checked);
    value_box_select(box, c.selected);
    const QImage shot = shoot(top.get(), QStringLiteral("value_box_%1").arg(c.name));
    const QColor border = rgb565(c.checked ? COLOR_PRESSED_RED : COLOR_BUTTON_BORDER);
    EXPECT_TRUE(colour_near(shot, in_window(box, {0, BOX_H / 2}), border));
    EXPECT_TRUE(colour_near(shot, in_window(box, {BOX_W - 2, BOX_H / 2}), border));
    const QColor band = c.checked ? rgb565(COLOR_CHECKED_RED) : panel();
    EXPECT_TRUE(colour_near(shot, in_window(box, {6, 6}), band));
    for (int i = 0; i < VALUE_BOX_ITEMS; ++i) {
        SCOPED_TRACE(i);
        const QRect a = value_box_item_area(box, i);
        // A row turns red only if the box is checked and the row is selected. In the case {false,
        // 1} row 1 keeps the plain button colour.
        const QColor fill = rgb565(c.checked && i == c.selected ? COLOR_PRESSED_RED : COLOR_BUTTON);
        // Three pixels in from the left edge is clear of the centred text, so the probe meets the
        // fill and not a glyph.
        EXPECT_TRUE(colour_near(shot, in_window(box, {a.left() + 3, a.center().y()}), fill));
        // The pixel just above a row belongs to the bar over it; for row 0 that is the bar under
        // the title band.
        EXPECT_TRUE(colour_near(shot, in_window(box, {a.left() + 3, a.top() - 1}), border));
        // The item's white text is centred in its row.
        const QRect text = pixels_like(shot, box, a, Qt::white);
        // An empty rectangle has no useful centre, so the test stops here instead of comparing
        // one.
        ASSERT_FALSE(text.isEmpty());
        EXPECT_NEAR(text.center().x(), a.center().x(), 3);
        EXPECT_NEAR(text.center().y(), a.center().y(), 3);
    }
}

const box_look_case box_look_cases[] = {
    {"unchecked", false, -1},
    {"unchecked_with_a_selection_looks_the_same", false, 1},
    {"checked_none_selected", true, -1},
    {"checked_row_0", true, 0},
    {"checked_row_1", true, 1},
    {"checked_row_2", true, 2},
};

INSTANTIATE_TEST_SUITE_P(states, value_box_look, testing::ValuesIn(box_look_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(box_ui, value_box_press_selects_the_row_under_the_finger_and_a_click_checks) {
    int clicks = 0;
    // The lambda holds a reference to a local variable, so no click may reach the box once the
    // test body has returned.
    QObject::connect(box, &QAbstractButton::clicked, [&] { ++clicks; });
    const QRect a1 = value_box_item_area(box, 1);
    press(box, a1.center());
    EXPECT_EQ(value_box_selected(box), 1);  // on the press, before the release
    release(box, a1.center());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(box->isChecked());
    click(box, QPoint(BOX_W / 2, 10));  // the title band selects nothing
    EXPECT_EQ(value_box_selected(box), 1);
    click(box, value_box_item_area(box, 2).center());
    EXPECT_EQ(value_box_selected(box), 2);
    // The click on the band counts as well: it selects no row but still emits clicked.
    EXPECT_EQ(clicks, 3);
}

TEST_F(box_ui, value_box_ignores_item_3_and_clamps_the_selection) {
    value_box_set_item(box, 3, "nope");
    value_box_set_item(box, -1, "nope");
    for (int i = 0; i < VALUE_BOX_ITEMS; ++i)
        EXPECT_EQ(box->item(i), QStringLiteral("item %1").arg(i));
    // Unlike set_item, which drops a bad index, select moves it to the nearest valid value: 7
    // becomes 2 and -9 becomes -1.
    value_box_select(box, 7);
    EXPECT_EQ(value_box_selected(box), 2);
    value_box_select(box, -9);
    EXPECT_EQ(value_box_selected(box), -1);
}

TEST_F(box_ui, value_box_two_line_texts_fit_their_row_in_a_smaller_font) {
    box->setGeometry(20, 20, 140, 200);
    value_box_set_title(box, "TYPE");
    value_box_set_item(box, 0, "BUTTER\nWORTH");
    value_box_set_item(box, 1, "LINKWITZ\n-RILEY");
    value_box_set_item(box, 2, "BESSEL");
    box->setChecked(true);
    value_box_select(box, 1);
    const QImage shot = shoot(top.get(), QStringLiteral("value_box_two_lines"));
    // Only rows 0 and 1 hold two-line texts; row 2 has a single word and is not measured.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QRect a = value_box_item_area(box, i);
        const QRect text = pixels_like(shot, box, a, Qt::white);
        ASSERT_FALSE(text.isEmpty());
        // pixels_like looks only inside the row, so text that runs over shows up as touching an
        // edge, never as lying beyond it. The strict comparisons therefore demand a free pixel on
        // each side.
        EXPECT_GT(text.top(), a.top());
        EXPECT_LT(text.bottom(), a.bottom());
        EXPECT_GT(text.left(), a.left());
        EXPECT_LT(text.right(), a.right());
        // One line of capitals is no taller than the ascent of the font, so a greater height shows
        // that both lines were drawn.
        EXPECT_GT(text.height(), QFontMetrics(framed_box_small_font()).ascent());  // two lines
    }
}

// ---- Parameter tile -------------------------------------------------------------------------

TEST_F(box_ui, param_tile_shows_title_band_line_and_centred_value) {
    EXPECT_EQ(widget_kind(tile), WIDGET_KIND_PARAM_TILE);
    EXPECT_EQ(tile->title(), "title");
    EXPECT_EQ(tile->value(), "value");
    param_tile_set_title(tile, "THRESHOLD");
    param_tile_set_value(tile, "-20.0dB");
    const QImage shot = shoot(top.get(), QStringLiteral("param_tile_unchecked"));
    const QRect area = param_tile_value_area(tile);
    // The line under the tile's band counts as one pixel here, while the bars of the value box are
    // a full border thick.
    EXPECT_GE(area.top() - FRAMED_BOX_BORDER - 1, FRAMED_BOX_BAND_MIN);
    EXPECT_TRUE(colour_near(shot, in_window(tile, {TILE_W / 2, area.top() - 1}),
                            rgb565(COLOR_BUTTON_BORDER)));
    EXPECT_TRUE(colour_near(shot, in_window(tile, {area.left() + 3, area.center().y()}),
                            rgb565(COLOR_BUTTON)));
    EXPECT_TRUE(colour_near(shot, in_window(tile, {0, TILE_H / 2}), rgb565(COLOR_BUTTON_BORDER)));
    const QRect value = pixels_like(shot, tile, area, Qt::white);
    ASSERT_FALSE(value.isEmpty());
    EXPECT_NEAR(value.center().x(), area.center().x(), 3);
    EXPECT_NEAR(value.center().y(), area.center().y(), 4);
    const QRect band(FRAMED_BOX_BORDER, FRAMED_BOX_BORDER, TILE_W - 4, area.top() - 3);
    const QRect title = pixels_like(shot, tile, band, Qt::white);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.center().x(), band.center().x(), 3);
}

TEST_F(box_ui, param_tile_checked_shows_red_frame_and_red_value) {
    tile->setChecked(true);
    param_tile_set_value(tile, "0.0dB");
    const QImage shot = shoot(top.get(), QStringLiteral("param_tile_checked"));
    const QRect area = param_tile_value_area(tile);
    EXPECT_TRUE(colour_near(shot, in_window(tile, {0, TILE_H / 2}), rgb565(COLOR_PRESSED_RED)));
    EXPECT_TRUE(colour_near(shot, in_window(tile, {6, 6}), rgb565(COLOR_CHECKED_RED)));
    // The value itself changes colour: red glyph pixels must appear in the value area and no white
    // ones may remain.
    EXPECT_FALSE(pixels_like(shot, tile, area, rgb565(COLOR_PRESSED_RED), 30).isEmpty());
    EXPECT_TRUE(pixels_like(shot, tile, area, Qt::white, 30).isEmpty());
}

struct badge_case {
    const char* name;
    bool p;
    bool checked;
};

TEST_F(box_ui, param_tile_p_badge_is_a_red_square_with_a_white_p_at_the_right_of_the_band) {
    const badge_case cases[] = {
        {"param_tile_without_p", false, false},
        {"param_tile_with_p", true, false},
        {"param_tile_with_p_checked", true, true},
    };
    // From 21 to 4 px before the right edge, 4 px below the top.
    const QRect badge(TILE_W - 21, 4, 17, 17);
    // The same tile serves all cases, so each pass sets both the badge and the checked state and
    // inherits nothing from the pass before.
    for (const badge_case& c : cases) {
        SCOPED_TRACE(c.name);
        param_tile_set_p(tile, c.p);
        tile->setChecked(c.checked);
        const QImage shot = shoot(top.get(), QString::fromLatin1(c.name));
        const QColor band = c.checked ? rgb565(COLOR_CHECKED_RED) : panel();
        // With a tile width of 160 the corners are x 139 and 155, y 4 and 20. Without the badge
        // the same points must show the band.
        for (QPoint corner :
             {badge.topLeft(), badge.topRight(), badge.bottomLeft(), badge.bottomRight()})
            EXPECT_TRUE(
                colour_near(shot, in_window(tile, corner), c.p ? rgb565(COLOR_ERROR) : band));
        // Probes one pixel to the left, to the right and below, so a badge drawn too large or
        // shifted fails even if its corners match.
        EXPECT_TRUE(colour_near(shot, in_window(tile, badge.topLeft() + QPoint(-1, 0)), band));
        EXPECT_TRUE(colour_near(shot, in_window(tile, badge.topRight() + QPoint(1, 0)), band));
        EXPECT_TRUE(colour_near(shot, in_window(tile, badge.bottomLeft() + QPoint(0, 1)), band));
        EXPECT_EQ(pixels_like(shot, tile, badge, Qt::white, 40).isEmpty(), !c.p);
    }
}

}  // namespace
