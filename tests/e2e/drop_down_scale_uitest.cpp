// The media page's mode drop-down in a scaled window: the list is drawn scaled with the screen,
// below its box and clear of the global bar, and a tap where an entry is drawn picks that
// entry and switches the simulator's media module. Screenshots land in <build>/e2e_shots/.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWindow>

#include "kit/theme.h"
#include "media/media_scanner.h"
#include "media/player_page.h"
#include "pages/global_bar.h"
#include "sim_surface_test.h"
#include "widgets/drop_down.h"
#include "widgets/widget_test_util.h"

namespace {

class drop_down_scale : public e2e::scaled_window_test {};

TEST_F(drop_down_scale, a_tap_on_an_entry_drawn_in_a_1920x1080_window_picks_it) {
    host_window* win = surface.window();
    win->resize(1920, 1080);
    QCoreApplication::processEvents();
    tap(drawn(global_bar_get()->media_tile()).center());
    player_page_state* st = player_page_state_get();
    ASSERT_NE(st, nullptr);
    QTest::qWait(3200);  // past the page's own pick on entry
    drop_down* box = st->mode_dropdown;
    tap(drawn(box).center());
    ASSERT_TRUE(box->is_open());
    const QRect list = drawn(box->list());
    EXPECT_GT(list.top(), drawn(box).bottom() - 1) << "below its box";
    EXPECT_FALSE(list.intersects(drawn(global_bar_get())));
    EXPECT_TRUE(drawn(win->surface()).contains(list)) << "inside the screen's picture";
    const QImage shot = win->grab().toImage();
    EXPECT_TRUE(shot.save(shot_path("scaled_media_drop_down_open")));
    // The whole list is drawn, scaled: the last entry's corner shows the list, not the page.
    const QColor list_bg = widget_test::blend(QColor("#525DA5"), rgb565(COLOR_CONTROL), 229);
    const QRect last = box->entry_rect(box->count() - 1);
    for (const QPoint p : {last.topLeft() + QPoint(4, 8), last.bottomRight() - QPoint(4, 8)})
        EXPECT_TRUE(widget_test::colour_near(shot, in_picture(box->list(), p), list_bg, 12));
    tap(in_picture(box->list(), box->entry_rect(2).center()));  // Bluetooth
    EXPECT_FALSE(box->is_open());
    EXPECT_EQ(box->current(), 2);
    EXPECT_TRUE(QTest::qWaitFor([] { return media_play_device() == MEDIA_BLUETOOTH; }, 4000))
        << "the module switched";
}

}  // namespace
