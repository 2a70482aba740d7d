// The desktop program against the simulator: "-ip" connects at start without the device list,
// and the mouse wheel over a fader or a pan slider moves that control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "sim_process.h"
#include "surface_session.h"
#include "table_agreement.h"
#include "values/value_kinds.h"
#include "values/value_step.h"
#include "widgets/strip_parts.h"

namespace {

TEST(connect_by_address, ip_option_connects_at_start_without_the_device_list) {
    sim_process sim;
    ASSERT_TRUE(sim.start({})) << "qxr90-sim did not start from " QX_BINARY_DIR;
    QTimer drain;
    drain.setInterval(20);
    QObject::connect(&drain, &QTimer::timeout, [&sim] {
        for (int k = 0; k < 200 && !sim.read_line(0).empty(); ++k) {
        }
    });
    drain.start();

    // The command line as the user types it, through the program's own pass.
    ui_state_reset();
    std::string words[] = {"qxr90", "-ip", "127.0.0.1"};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data()};
    ::testing::internal::CaptureStdout();
    const int status = parse_options(3, argv);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, -1);
    const uint32_t peer = start_peer_get();
    ASSERT_EQ(peer, htonl(INADDR_LOOPBACK));

    int discoveries = 0;
    e2e::surface_session surface;
    surface.start(
        static_cast<uint16_t>(sim.udp_port),
        [&discoveries](device_list&) {
            ++discoveries;
            return 0;
        },
        peer);
    EXPECT_EQ(peer_address_get(), peer);
    bool list_seen = false;
    ASSERT_TRUE(
        surface.wait_read_finished(6000, [&] { list_seen = list_seen || device_list_is_open(); }))
        << "online " << int(app.link_online) << " re-read " << int(app.resync_done);
    EXPECT_FALSE(list_seen);
    EXPECT_EQ(discoveries, 0);
    ASSERT_NE(global_bar_get(), nullptr);
    EXPECT_TRUE(global_bar_get()->link_shown_online());

    drain.stop();  // the dump's lines are read next
    EXPECT_EQ(table_disagreement(sim.table()), "");
    surface.stop();
    sim.stop();
}

// One wheel notch (120 units; positive away from the user) at the centre of w.
void wheel(QWidget* w, int units) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, units), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST(desktop_wheel, a_notch_over_a_fader_or_a_pan_slider_steps_that_control_and_writes_it) {
    sim_process sim;
    ASSERT_TRUE(sim.start({}));
    QTimer drain;
    drain.setInterval(20);
    QObject::connect(&drain, &QTimer::timeout, [&sim] {
        for (int k = 0; k < 200 && !sim.read_line(0).empty(); ++k) {
        }
    });
    drain.start();
    const auto port = static_cast<uint16_t>(sim.udp_port);
    e2e::surface_session surface;
    surface.start(port, e2e::loopback_discovery(port));
    ASSERT_TRUE(surface.connect_first_device(3000));
    ASSERT_TRUE(surface.wait_read_finished(6000));
    ASSERT_TRUE(surface.show_layer(0));

    channel_strip* ch2 = surface.strip(STRIP_CHANNEL, 1);
    ASSERT_NE(ch2, nullptr);
    const uint16_t fader_id = param_id(BLOCK_CHANNEL, 1, CH_FADER);
    const uint16_t pan_id = param_id(BLOCK_CHANNEL, 1, CH_PAN);
    const uint16_t other_fader = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    const uint16_t fader0 = param_get(fader_id), pan0 = param_get(pan_id);
    const uint16_t others0 = param_get(other_fader);

    wheel(ch2->strip_fader(), 120);
    const uint16_t up = value_step_kind(KIND_FADER, fader0, +1, STEP_MODE_VALUE, 0);
    ASSERT_NE(up, fader0);
    EXPECT_EQ(param_get(fader_id), up);
    EXPECT_EQ(param_get(other_fader), others0);  // only the fader under the pointer
    EXPECT_EQ(param_get(pan_id), pan0);
    wheel(ch2->strip_fader(), -120);
    wheel(ch2->strip_fader(), -120);
    const uint16_t down = param_get(fader_id);
    EXPECT_EQ(down, value_step_kind(KIND_FADER, fader0, -1, STEP_MODE_VALUE, 0));

    wheel(ch2->pan_slider(), 120);
    const uint16_t pan1 = param_get(pan_id);
    EXPECT_EQ(pan1, value_step_kind(KIND_PAN, pan0, +1, STEP_MODE_VALUE, 0));
    EXPECT_EQ(param_get(fader_id), down);

    // Elsewhere the notch goes to the selected control as before: none is selected here.
    wheel(ch2->name_tag(), 120);
    EXPECT_EQ(param_get(fader_id), down);
    EXPECT_EQ(param_get(pan_id), pan1);

    // The data center holds the level the wheel set.
    ASSERT_TRUE(QTest::qWaitFor([] { return !writes_pending(); }, 2000));
    drain.stop();
    EXPECT_EQ(e2e::read_back(port, fader_id), down);
    EXPECT_EQ(e2e::read_back(port, pan_id), pan1);
    surface.stop();
    sim.stop();
}

}  // namespace
