// The player's disc: the arm swings in over half a second before the record turns, and swings
// out when play stops, even in the middle of its swing. Time is a manual clock.
#include <gtest/gtest.h>

#include <QTransform>
#include <cmath>
#include <memory>

#include "app/ui_reset.h"
#include "core/assets.h"
#include "core/clock.h"
#include "kit/theme.h"
#include "kit/ui_timer.h"
#include "widget_test_util.h"
#include "widgets/disc.h"

namespace {

using namespace widget_test;

// The media page's size: the body image plus 48 × 16.
constexpr int DISC_W = 240 + 48;
constexpr int DISC_H = 240 + 16;
const QColor CARTRIDGE(0xC6, 0x28, 0x28);

class disc_ui : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        top = std::make_unique<QWidget>();
        top->resize(DISC_W + 20, DISC_H + 20);
        top->setAutoFillBackground(true);
        QPalette pal = top->palette();
        pal.setColor(QPalette::Window, rgb565(COLOR_PANEL));
        top->setPalette(pal);
        d = disc_create(top.get());
        d->setGeometry(10, 10, DISC_W, DISC_H);
        top->show();
        arm = image_load(res_path(DISC_ARM_IMAGE));
        body = image_load(res_path(DISC_BODY_IMAGE));
        ASSERT_FALSE(arm.isNull());
        ASSERT_FALSE(body.isNull());
    }
    void TearDown() override {
        top.reset();
        ui_state_reset();
    }

    void run_for(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.advance(std::min<uint32_t>(10, ms - t));
            ui_timer_handler();
        }
    }

    // Centre of the red cartridge in the arm image.
    QPointF cartridge_in_arm() const {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < arm.height(); ++y)
            for (int x = 0; x < arm.width(); ++x)
                if (colour_near(arm, {x, y}, CARTRIDGE, 8) && arm.pixelColor(x, y).alpha() == 255) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
    }
    // Where the cartridge appears in the widget for an arm angle (tenths of a degree): the arm
    // image's left edge 42 px right of the body's centre, its top 2 px below the body's top,
    // turned about its point (89, 12).
    QPoint cartridge_at(int32_t angle) const {
        const QPointF body_top_left((DISC_W - body.width()) / 2, (DISC_H - body.height()) / 2);
        const QPointF arm_origin(body_top_left.x() + body.width() / 2 + 42, body_top_left.y() + 2);
        const QPointF pivot(89, 12);
        QTransform turn;
        turn.rotate((angle - 3600) / 10.0);
        const QPointF p = arm_origin + pivot + turn.map(cartridge_in_arm() - pivot);
        return QPoint(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
    }
    bool shows_cartridge(const QImage& shot, int32_t angle) const {
        return colour_near(shot, in_window(d, cartridge_at(angle)), CARTRIDGE, 12);
    }

    manual_clock clock;
    std::unique_ptr<QWidget> top;
    disc* d = nullptr;
    QImage arm;
    QImage body;
};

TEST_F(disc_ui, is_96_square_at_rest_with_the_arm_off_the_record) {
    auto* plain = disc_create(top.get());
    EXPECT_EQ(plain->size(), QSize(DISC_SIZE, DISC_SIZE));
    plain->hide();
    EXPECT_EQ(d->arm_angle(), DISC_ARM_REST);
    EXPECT_FALSE(d->playing());
    const QImage shot = shoot(top.get(), "disc_at_rest");
    EXPECT_TRUE(shows_cartridge(shot, DISC_ARM_REST));
    EXPECT_FALSE(shows_cartridge(shot, DISC_ARM_PLAY));
    // At rest the stylus lies beyond the record's edge.
    const QPointF centre(DISC_W / 2.0, DISC_H / 2.0);
    EXPECT_GT(std::hypot(cartridge_at(DISC_ARM_REST).x() - centre.x(),
                         cartridge_at(DISC_ARM_REST).y() - centre.y()),
              body.width() / 2.0);
}

struct swing_point {
    uint32_t at_ms;
    int32_t arm_min;
    int32_t arm_max;
    bool turning;
};

TEST_F(disc_ui, start_swings_the_arm_in_over_500_ms_then_the_record_turns) {
    const swing_point points[] = {
        {0, DISC_ARM_REST, DISC_ARM_REST, false},
        {250, 3490, 3510, false},
        {500, DISC_ARM_PLAY, DISC_ARM_PLAY, false},
        {500 + DISC_SPIN_MS, DISC_ARM_PLAY, DISC_ARM_PLAY, true},
    };
    disc_start(d);
    EXPECT_TRUE(d->playing());
    uint32_t now = 0;
    for (const swing_point& s : points) {
        SCOPED_TRACE(s.at_ms);
        run_for(s.at_ms - now);
        now = s.at_ms;
        EXPECT_GE(d->arm_angle(), s.arm_min);
        EXPECT_LE(d->arm_angle(), s.arm_max);
        EXPECT_EQ(d->disc_angle() != 0, s.turning);
        const QImage shot = shoot(top.get(), QStringLiteral("disc_swing_in_%1ms").arg(s.at_ms));
        EXPECT_TRUE(shows_cartridge(shot, d->arm_angle()));
    }
    const QImage on = shoot(top.get(), "disc_playing");
    EXPECT_TRUE(shows_cartridge(on, DISC_ARM_PLAY));
    EXPECT_FALSE(shows_cartridge(on, DISC_ARM_REST));
}

TEST_F(disc_ui, the_record_turns_2_degrees_every_80_ms_and_comes_round_again) {
    disc_start(d);
    run_for(DISC_ARM_SWING_MS + 10);
    const QImage start = shoot(top.get(), "disc_turn_0");
    const int32_t a0 = d->disc_angle();
    run_for(45 * DISC_SPIN_MS);  // a quarter turn
    EXPECT_EQ(d->disc_angle(), a0 + 45 * DISC_SPIN_STEP);
    const QImage quarter = shoot(top.get(), "disc_turn_90");
    run_for(135 * DISC_SPIN_MS);  // the rest of the turn: 0 is shown as 1
    EXPECT_EQ(d->disc_angle(), a0 == 0 ? 1 : a0);
    const QImage full = shoot(top.get(), "disc_turn_360");
    // The label's marks move with the record and come back after a full turn.
    int moved = 0, back = 0;
    const QRect label(DISC_W / 2 - 40, DISC_H / 2 - 40, 80, 80);
    for (int y = label.top(); y <= label.bottom(); y += 2)
        for (int x = label.left(); x <= label.right(); x += 2) {
            const QPoint p = in_window(d, {x, y});
            if (!colour_near(start, p, quarter.pixelColor(p), 24)) ++moved;
            if (!colour_near(start, p, full.pixelColor(p), 24)) ++back;
        }
    EXPECT_GT(moved, 100);
    EXPECT_LT(back, 5);
}

struct stop_case {
    const char* name;
    uint32_t stop_after_ms;  // after disc_start
    uint32_t swing_out_ms;   // the way back takes the share of the way made
};

TEST_F(disc_ui, stop_pauses_the_record_and_swings_the_arm_out) {
    const stop_case cases[] = {
        {"while_playing", 2000, DISC_ARM_SWING_MS},
        {"while_the_arm_moves_in", 200, 200},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        disc_start(d);
        run_for(c.stop_after_ms);
        const int32_t turned = d->disc_angle();
        disc_stop(d);
        EXPECT_FALSE(d->playing());
        run_for(c.swing_out_ms / 2);
        EXPECT_GT(d->arm_angle(), DISC_ARM_REST);
        run_for(c.swing_out_ms / 2 + ANIM_FRAME_MS);
        EXPECT_EQ(d->arm_angle(), DISC_ARM_REST);
        run_for(2000);  // the record never starts, even when the arm had not yet landed
        EXPECT_EQ(d->disc_angle(), turned);
        EXPECT_EQ(d->arm_angle(), DISC_ARM_REST);
        EXPECT_FALSE(d->spinning());
        const QImage shot = shoot(top.get(), QStringLiteral("disc_stopped_%1").arg(c.name));
        EXPECT_TRUE(shows_cartridge(shot, DISC_ARM_REST));
    }
}

}  // namespace
