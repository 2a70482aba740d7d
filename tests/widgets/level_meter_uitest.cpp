/*
 * Checks a level meter, and the strip tiles that hold such meters, by stored values and by the
 * pixels of a grabbed image. The meter tests share a fixture that puts one meter on a backdrop;
 * they change its value, range or size and then read a single pixel column through it. Grabbing
 * renders the host anew, so a count reflects the state just set. The tile test stands alone and
 * builds three tiles in one grid, one of them linked on both sides.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QPainter>

#include "app/ui_reset.h"
#include "kit/theme.h"
#include "widget_test_util.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"
#include "widgets/strip_tile.h"

namespace {

using namespace widget_test;

// A magenta backdrop, so that pixels the meter leaves alone are recognisable.
class backdrop : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::magenta); }
};

class meter_ui : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        host = std::make_unique<backdrop>();
        host->resize(40, 140);
        m = level_meter_create(host.get());
        // 120 rows for the starting range of 0 to 120 make one row equal one unit, so expected
        // values double as row counts. The sampled column x = 12 lies inside the meter's 10 to 17.
        m->setGeometry(10, 10, 8, 120);
        host->show();
    }

    // Colour of meter row y (0 = top) in a fresh screenshot.
    QColor row(int y) {
        last = host->grab().toImage();
        return last.pixelColor(12, 10 + y);
    }
    // Follows the meter's current height, so a test may resize the meter first. A meter of height
    // 0 gives 0 for any colour.
    int rows_of(const QColor& c) {
        last = host->grab().toImage();
        int n = 0;
        for (int y = 0; y < m->height(); ++y)
            n += last.pixelColor(12, 10 + y) == c;
        return n;
    }

    std::unique_ptr<backdrop> host;
    level_meter* m = nullptr;
    QImage last;
};

TEST_F(meter_ui, shows_black_above_the_level_and_the_zone_colours_below) {
    level_meter_set_value(m, 70);
    EXPECT_EQ(row(0), QColor(Qt::black));
    EXPECT_EQ(row(119), rgb565(COLOR_METER_GREEN));
    EXPECT_EQ(rows_of(rgb565(COLOR_METER_GREEN)), 70);
    EXPECT_EQ(rows_of(QColor(Qt::black)), 50);
    // At full scale the zones meet at 70 and 110: 70 green rows, 110 - 70 = 40 yellow and 120 -
    // 110 = 10 red.
    level_meter_set_value(m, 120);
    EXPECT_EQ(rows_of(rgb565(COLOR_METER_RED)), 10);
    EXPECT_EQ(rows_of(rgb565(COLOR_METER_YELLOW)), 40);
    EXPECT_EQ(rows_of(rgb565(COLOR_METER_GREEN)), 70);
    shoot(host.get(), "level_meter_full");
}

TEST_F(meter_ui, values_outside_the_range_store_the_nearest_bound) {
    level_meter_set_value(m, 500);
    EXPECT_EQ(level_meter_get_value(m), 120);
    level_meter_set_value(m, -3);
    EXPECT_EQ(level_meter_get_value(m), 0);
    level_meter_set_value(m, 90);
    level_meter_set_range(m, 0, 60);  // the value moves into the new range
    EXPECT_EQ(level_meter_get_value(m), 60);
    level_meter_set_range(m, 40, 40);  // ignored
    EXPECT_EQ(m->minimum(), 0);
    EXPECT_EQ(m->maximum(), 60);
    // The stored 60 lies below the new minimum, so it is lifted to 80.
    level_meter_set_range(m, 80, 200);
    EXPECT_EQ(level_meter_get_value(m), 80);
}

TEST_F(meter_ui, falls_by_five_per_update_after_a_peak) {
    meter_step(m, 14);
    EXPECT_EQ(m->value(), 120);
    int updates = 0;
    while (m->value() > 0 && updates < 50) {
        // The cast wraps -60 to 196, since the level travels as an unsigned byte. From 120, falls
        // of 5 take 120 / 5 = 24 updates; the limit of 50 ends the loop should the value stop
        // falling.
        meter_step(m, static_cast<uint8_t>(-60));
        ++updates;
    }
    EXPECT_EQ(updates, 24);
    meter_step(m, static_cast<uint8_t>(-60));
    EXPECT_EQ(m->value(), 0);
    // Only the fall is gradual: a rise from 0 to 70 takes one update.
    meter_step(m, 0);
    EXPECT_EQ(m->value(), 70);
}

TEST_F(meter_ui, a_range_change_keeps_the_zone_image_until_the_size_changes) {
    level_meter_set_range(m, 10, 130);  // zones 70 and 110, counted from 0
    level_meter_set_value(m, 130);
    EXPECT_EQ(rows_of(rgb565(COLOR_METER_GREEN)), 70);  // still the zones of 0..120
    // The host must grow as well: the meter now ends at 10 + 240 = 250, past the old image height
    // of 140.
    host->resize(40, 260);
    m->resize(8, 240);
    EXPECT_EQ(rows_of(rgb565(COLOR_METER_GREEN)), 120);  // (70 - 10) * 240 / 120
}

TEST_F(meter_ui, empty_meters_draw_nothing) {
    level_meter_set_value(m, 120);
    m->resize(8, 2);  // no room for a yellow zone
    EXPECT_EQ(rows_of(Qt::magenta), 2);
    m->resize(8, 0);
    EXPECT_EQ(m->value(), 120);
    EXPECT_EQ(row(0), QColor(Qt::magenta));
    m->resize(0, 120);
    EXPECT_EQ(row(5), QColor(Qt::magenta));
}

TEST(strip_tile_ui, shows_send_levels_meters_and_names) {
    load_fonts();
    QWidget grid;
    grid.resize(3 * 104, 144);
    strip_tile* plain = strip_tile_create(&grid);
    plain->setGeometry(2, 2, 100, 140);
    strip_tile* t = strip_tile_create(&grid);
    t->setGeometry(106, 2, 100, 140);
    t->set_background(rgb565(COLOR_TILE_CHANNEL));
    strip_tile_set_short_name(t, "CH3");
    strip_tile_set_name(t, "Vocal");
    strip_tile_set_level(t, false, 0.0);
    EXPECT_EQ(t->bar(false)->value(), 76);  // 0 dB is entry 69 of 91
    EXPECT_EQ(t->level_label(false)->text(), QStringLiteral("0.0dB"));
    strip_tile_set_level(t, true, -10.0);  // no second level yet: ignored
    EXPECT_EQ(t->bar(true), nullptr);
    strip_tile_feed_meter(t, false, 0);
    EXPECT_EQ(t->meter(false)->value(), 70);
    EXPECT_TRUE(t->meter(true)->isHidden());

    strip_tile* pair = strip_tile_create(&grid);
    pair->setGeometry(210, 2, 100, 140);
    pair->set_background(rgb565(COLOR_TAG_EFFECT));
    strip_tile_set_short_name(pair, "CH15/16");
    // Linking the destination brings the second bar, which the unlinked tile above lacks; linking
    // the source shows the second meter.
    strip_tile_set_dest_linked(pair, true);
    strip_tile_set_source_linked(pair, true);
    pair->set_badge_visible(false);
    EXPECT_EQ(pair->bar(true)->value(), 50);
    strip_tile_set_level(pair, true, -120.0);
    EXPECT_EQ(pair->level_label(true)->text(), QStringLiteral("-∞"));
    strip_tile_feed_meter(pair, false, 14);
    strip_tile_feed_meter(pair, true, 3);
    grid.show();
    // The second bar sits between the first bar and the meters.
    EXPECT_GT(pair->bar(true)->x(), pair->bar(false)->x());
    EXPECT_LT(pair->bar(true)->x(), pair->meter(false)->x());
    EXPECT_FALSE(pair->meter(true)->isHidden());
    // Unlinking hides the second bar but keeps the object, so bar(true) can still be used here.
    strip_tile_set_dest_linked(pair, false);
    EXPECT_TRUE(pair->bar(true)->isHidden());
    strip_tile_set_dest_linked(pair, true);
    shoot(&grid, "strip_tiles");
    // The size the send overview gives its tiles (nine columns on the 1280 x 800 screen).
    for (strip_tile* each : {plain, t, pair})
        each->resize(124, 160);
    // Tiles of 124 at a pitch of 128 keep gaps of 4; plain stays at x = 2.
    t->move(130, 2);
    pair->move(258, 2);
    grid.resize(3 * 128 + 4, 164);
    shoot(&grid, "strip_tiles_overview_size");
}

}  // namespace
