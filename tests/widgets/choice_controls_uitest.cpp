// The kit's own choice controls, driven by taps: the drop-down (its list opens in one place
// and the same tap picks the same entry every time) and the finger-sized check box and radio
// button (their two states look clearly different).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "app/ui_reset.h"
#include "core/assets.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "widget_test_util.h"
#include "widgets/check_button.h"
#include "widgets/drop_down.h"

namespace {

using namespace widget_test;

constexpr int SCREEN_W = 1280;
constexpr int SCREEN_H = 800;
constexpr int FINGER = 44;

class choice_ui : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        screen = std::make_unique<QWidget>();
        screen->resize(SCREEN_W, SCREEN_H);
        screen->setAutoFillBackground(true);
        QPalette pal = screen->palette();
        pal.setColor(QPalette::Window, rgb565(COLOR_PANEL));
        screen->setPalette(pal);
        ui_top_layer_set(screen.get());
        box = new drop_down(screen.get());
        box->setFont(font_get(32));
        box->set_list_font(font_get(20));
        box->set_items({"PLAYER", "RECORDER", "BLUETOOTH", "OPTICAL"});
        box->setGeometry(180, 70, std::max(200, box->fitting_width()), 52);
        screen->show();
    }
    void TearDown() override {
        screen.reset();
        ui_state_reset();
    }
    // The list's rectangle on the screen.
    QRect list_on_screen() const {
        return {box->list()->mapTo(screen.get(), QPoint(0, 0)), box->list()->size()};
    }
    void tap_entry(int i) {
        ASSERT_TRUE(box->is_open());
        click(box->list(), box->entry_rect(i).center());
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> screen;
    drop_down* box = nullptr;
};

TEST_F(choice_ui, the_same_tap_on_the_list_picks_the_same_entry_every_time) {
    QSignalSpy picked(box, &drop_down::activated);
    ASSERT_FALSE(box->is_open());
    // Each entry twice, from every starting choice: the list and its entries stay in place.
    QRect first_place;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < box->count(); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << " entry " << i);
            click(box);
            ASSERT_TRUE(box->is_open());
            if (first_place.isNull()) first_place = list_on_screen();
            EXPECT_EQ(list_on_screen(), first_place) << "the list opens in one place";
            // The entry under one fixed screen point is always the same.
            const QPoint spot = box->list()->mapTo(screen.get(), box->entry_rect(i).center());
            click(screen.get(), spot);
            QCoreApplication::processEvents();
            EXPECT_FALSE(box->is_open());
            ASSERT_FALSE(picked.isEmpty());
            EXPECT_EQ(picked.takeLast().at(0).toInt(), i);
            EXPECT_EQ(box->current(), i);
            EXPECT_EQ(box->shown_text(), box->item_text(i));
        }
    }
    // The list lies just below the box, inside the screen, and every entry takes a finger.
    const QRect b(box->mapTo(screen.get(), QPoint(0, 0)), box->size());
    EXPECT_GT(first_place.top(), b.bottom());
    EXPECT_LE(first_place.top() - b.bottom(), DROP_DOWN_LIST_GAP + 1);
    EXPECT_TRUE(screen->rect().contains(first_place));
    click(box);
    for (int i = 0; i < box->count(); ++i)
        EXPECT_GE(box->entry_rect(i).height(), FINGER);
    // A wide entry shows whole in the closed box.
    box->close();
    box->set_current(2);
    EXPECT_GE(box->width(), box->fitting_width());
    EXPECT_EQ(box->fontMetrics().elidedText("BLUETOOTH", Qt::ElideRight,
                                            box->chevron_rect().left() - 2 * DROP_DOWN_TEXT_PAD),
              "BLUETOOTH");
}

TEST_F(choice_ui, a_tap_beside_the_list_or_a_slide_off_an_entry_changes_nothing) {
    QSignalSpy picked(box, &drop_down::activated);
    box->set_current(1);
    click(box);
    ASSERT_TRUE(box->is_open());
    click(screen.get(), QPoint(1000, 600));  // beside the list
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->is_open());
    click(box);
    ASSERT_TRUE(box->is_open());
    const QRect e = box->entry_rect(3);
    press(box->list(), e.center());
    move(box->list(), e.center() + QPoint(0, -2 * DROP_DOWN_ROW_HEIGHT));
    release(box->list(), e.center() + QPoint(0, -2 * DROP_DOWN_ROW_HEIGHT));
    QCoreApplication::processEvents();
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_EQ(box->current(), 1);
    box->close();
    // Hiding the box (leaving its page) closes its list.
    click(box);
    ASSERT_TRUE(box->is_open());
    box->hide();
    EXPECT_FALSE(box->is_open());
}

TEST_F(choice_ui, the_closed_box_shows_a_chevron_and_the_list_opens_above_near_the_screen_end) {
    box->set_current(0);
    const QImage closed = shoot(screen.get(), "drop_down_closed");
    // White chevron strokes inside the chevron's square, on the box's grey.
    const QRect c = box->chevron_rect();
    int white = 0;
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x)
            if (colour_near(closed, in_window(box, {x, y}), Qt::white, 60)) ++white;
    EXPECT_GT(white, 20) << "the closed box shows that it is a list";
    EXPECT_TRUE(colour_near(closed, in_window(box, {6, 6}), rgb565(COLOR_CONTROL)));
    click(box);
    const QImage open = shoot(screen.get(), "drop_down_open");
    const QRect chosen = box->entry_rect(0);
    EXPECT_TRUE(colour_near(open, box->list()->mapTo(screen.get(), chosen.topLeft() + QPoint(6, 6)),
                            rgb565(COLOR_ROW_SELECTED), 24));
    box->close();
    // Near the bottom of the screen the list opens above the box, still in one piece.
    box->move(180, SCREEN_H - 80);
    click(box);
    ASSERT_TRUE(box->is_open());
    const QRect l = list_on_screen();
    EXPECT_LT(l.bottom(), box->y());
    EXPECT_TRUE(screen->rect().contains(l));
}

TEST_F(choice_ui, a_long_list_keeps_to_its_area_in_columns_of_finger_sized_entries) {
    // An area below a 64 px bar, as a page lies below the global bar.
    auto* area = new QWidget(screen.get());
    area->setGeometry(0, 64, SCREEN_W, SCREEN_H - 64);
    area->show();
    box->raise();
    box->set_list_area(area);
    QStringList many;
    for (int i = 1; i <= 14; ++i)
        many << QStringLiteral("CH%1").arg(i);
    // Near the top, in the middle and near the bottom: 14 entries fit in one column nowhere.
    for (const int box_y : {70, 400, SCREEN_H - 60}) {
        SCOPED_TRACE(box_y);
        box->set_items(many);
        box->move(180, box_y);
        QRect place;
        for (int i = 0; i < box->count(); ++i) {
            click(box);
            ASSERT_TRUE(box->is_open());
            const QRect l = list_on_screen();
            if (place.isNull()) place = l;
            EXPECT_EQ(l, place);
            EXPECT_TRUE(area->geometry().contains(l)) << "inside its area, off the bar";
            EXPECT_FALSE(l.intersects(QRect(box->pos(), box->size()))) << "beside the box";
            EXPECT_GE(box->entry_rect(i).height(), FINGER);
            EXPECT_TRUE(box->list()->rect().contains(box->entry_rect(i)));
            tap_entry(i);
            EXPECT_EQ(box->current(), i);
        }
        click(box);
        ASSERT_TRUE(box->is_open());
        int in_first_column = 0;
        for (int i = 0; i < box->count(); ++i)
            in_first_column += box->entry_rect(i).left() == box->entry_rect(0).left() ? 1 : 0;
        EXPECT_LE(in_first_column, box->count() / 2 + 1) << "the entries share columns";
        box->close();
    }
    click(box);
    shoot(screen.get(), "drop_down_columns");
}

TEST_F(choice_ui, check_boxes_and_radios_toggle_by_tap_and_their_states_look_different) {
    auto* check = new check_button(check_button::kind::box, "Obtain an IP address automatically",
                                   screen.get());
    auto* radio = new check_button(check_button::kind::radio, "Station", screen.get());
    for (check_button* b : {check, radio}) {
        b->setFont(font_get(20));
        b->resize(b->sizeHint());
        b->show();
    }
    check->move(40, 300);
    radio->move(40, 400);
    for (check_button* b : {check, radio}) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_GE(b->height(), FINGER);
        EXPECT_GE(b->width(),
                  b->indicator_rect().right() + b->fontMetrics().horizontalAdvance(b->text()));
        ASSERT_FALSE(b->isChecked());
        // A point of the field between its centre mark and its ring.
        const QPoint field = b->indicator_rect().center() + QPoint(0, -9);
        const QImage off = shoot(screen.get(), "check_off");
        EXPECT_TRUE(colour_near(off, in_window(b, field), rgb565(COLOR_CONTROL), 8));
        // The tap lands on the text, far from the indicator: the whole row takes it.
        click(b, QPoint(b->width() - 12, b->height() / 2));
        EXPECT_TRUE(b->isChecked());
        const QImage on = shoot(screen.get(), "check_on");
        EXPECT_TRUE(colour_near(on, in_window(b, field), rgb888(PALETTE_BLUE_MAIN), 8));
        EXPECT_TRUE(colour_near(on, in_window(b, b->indicator_rect().center() + QPoint(0, 3)),
                                Qt::white, 40))
            << "the checked mark is white on blue";
    }
    // A tap on the checked box unchecks it; the checked radio stays checked.
    click(check);
    EXPECT_FALSE(check->isChecked());
    click(radio);
    EXPECT_TRUE(radio->isChecked());
}

}  // namespace
