// The screen at other window sizes: drawn scaled as a whole with its aspect kept and the rest
// black, and a tap or a wheel notch at a place in the picture reaching the control drawn
// there, written to the simulator. Screenshots land in <build>/e2e_shots/.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>
#include <string>

#include "sim_surface_test.h"
#include "values/value_step.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/layer_panel.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 5000;

struct size_case {
    const char* name;
    int width, height;
    double scale;                           // of the 1280 x 800 screen in the window
    int left, top;                          // where the screen's corner lands
    int first_width = 0, first_height = 0;  // a size the window had before, if any
};

// At its own size, a larger monitor, a small panel, a window taller than the screen, and its
// own size again after a scaled one.
const size_case SIZES[] = {
    {"1280x800", 1280, 800, 1.0, 0, 0},
    {"1920x1080", 1920, 1080, 1.35, 96, 0},
    {"1024x600", 1024, 600, 0.75, 32, 0},
    {"1280x900", 1280, 900, 1.0, 0, 50},
    {"1280x800_after_1024x600", 1280, 800, 1.0, 0, 0, 1024, 600},
};

class window_scale : public e2e::scaled_window_test,
                     public ::testing::WithParamInterface<size_case> {
  protected:
    void wheel_notch(QPoint at) {
        QWheelEvent e(at, surface.window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(surface.window()->windowHandle(), &e);
    }
};

TEST_P(window_scale, a_tap_and_a_wheel_notch_land_on_the_control_drawn_there) {
    const size_case& c = GetParam();
    host_window* win = surface.window();
    if (c.first_width > 0) {
        win->resize(c.first_width, c.first_height);
        QCoreApplication::processEvents();
    }
    win->resize(c.width, c.height);
    QCoreApplication::processEvents();
    ASSERT_TRUE(surface.show_layer(0));
    EXPECT_NEAR(win->scale(), c.scale, 1e-9);
    EXPECT_EQ(win->surface_origin(), QPoint(c.left, c.top));

    channel_strip* ch3 = surface.strip(STRIP_CHANNEL, 2);
    ASSERT_NE(ch3, nullptr);
    const uint16_t on = param_id(BLOCK_CHANNEL, 2, CH_ON);
    const uint16_t level = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    ASSERT_EQ(param_get(on), 1);

    // The picture: black beside the screen, the mute button where the scale puts it.
    const QImage shot = win->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(c.width, c.height));
    EXPECT_TRUE(shot.save(shot_path((std::string("scaled_layer_") + c.name).c_str())));
    if (c.left > 0) {
        EXPECT_EQ(shot.pixelColor(c.left / 2, c.height / 2), QColor(Qt::black));
    }
    if (c.top > 0) {
        EXPECT_EQ(shot.pixelColor(c.width / 2, c.top / 2), QColor(Qt::black));
    }
    strip_button* mute = ch3->mute_button();
    const QPoint mute_at = in_picture(mute, QRectF(mute->rect()).center());
    EXPECT_NE(shot.pixelColor(mute_at), QColor(Qt::black));

    tap(mute_at);
    EXPECT_EQ(param_get(on), 0) << "the tap reached the mute button of CH3";
    EXPECT_TRUE(channel_strip_is_muted(ch3));

    const uint16_t before = param_get(level);
    fader* f = ch3->strip_fader();
    wheel_notch(in_picture(f, e2e::knob_centre(f)));
    EXPECT_NE(param_get(level), before) << "one notch over the fader steps it";
    EXPECT_EQ(param_get(level), value_step_kind(param_kind(level), before, +1, STEP_MODE_VALUE, 0));

    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !param_write_pending(on) && !param_write_pending(level); }, ANSWER_LIMIT_MS));
    EXPECT_EQ(e2e::read_back(sim_port(), on), 0);
    EXPECT_EQ(e2e::read_back(sim_port(), level), param_get(level));
}

// A finger drawn across the picture moves the row of strips by the same distance on the
// screen: the distance on the screen is the distance in the picture over the scale.
TEST_P(window_scale, a_swipe_moves_the_strips_as_far_as_the_finger_moved_over_them) {
    const size_case& c = GetParam();
    host_window* win = surface.window();
    win->resize(c.width, c.height);
    QCoreApplication::processEvents();
    ASSERT_TRUE(surface.show_layer(0));
    channel_strip* ch3 = surface.strip(STRIP_CHANNEL, 2);
    ASSERT_NE(ch3, nullptr);
    layer_panel* panel = nullptr;
    for (QWidget* w = ch3; w && !panel; w = w->parentWidget()) panel = qobject_cast<layer_panel*>(w);
    ASSERT_NE(panel, nullptr);
    ASSERT_GT(panel->scroll_right(), 110) << "the row is wider than the screen";

    // A place on the strip that no control takes: the press goes on to the row.
    QPoint spot(-1, -1);
    for (int y = 4; y < ch3->height() && spot.x() < 0; y += 4)
        for (int x = 4; x < ch3->width() && spot.x() < 0; x += 4)
            if (!ch3->childAt(x, y) || qobject_cast<QLabel*>(ch3->childAt(x, y))) spot = {x, y};
    ASSERT_GE(spot.x(), 0);

    const int before = panel->scroll_x();
    const QPoint start = in_picture(ch3, spot);
    const int drawn = static_cast<int>(std::lround(100 * c.scale));
    mouse(QEvent::MouseButtonPress, start);
    for (int step = 1; step <= 10; ++step)
        mouse(QEvent::MouseMove, start - QPoint(drawn * step / 10, 0));
    mouse(QEvent::MouseButtonRelease, start - QPoint(drawn, 0));
    EXPECT_NEAR(panel->scroll_x() - before, 100, 2);
}

INSTANTIATE_TEST_SUITE_P(sizes, window_scale, ::testing::ValuesIn(SIZES),
                         [](const ::testing::TestParamInfo<size_case>& info) {
                             return std::string("window_") + info.param.name;
                         });

}  // namespace
