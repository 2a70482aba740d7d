// "-ip" against the simulator: the surface connects at start, goes online and reads the whole
// table, and the device list never opens (nothing is discovered).
#include <gtest/gtest.h>

#include <QTimer>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "sim_process.h"
#include "surface_session.h"
#include "table_agreement.h"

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

}  // namespace
