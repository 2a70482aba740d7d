// The device list of the whole surface against the simulator over loopback UDP, with a fifth
// of the identity requests and of the replies lost: the mixer is listed after every pass, the
// first one included, and the screen goes on while a pass runs.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <string>

#include "link/net_helpers.h"
#include "sim_process.h"
#include "surface_session.h"
#include "widgets/widget_test_util.h"

namespace {

constexpr int PASSES = 8;
constexpr int PASS_LIMIT_MS = 4000;

// The label that tells a pass runs, found by what it reads.
bool searching_shown(device_list_overlay* list) {
    for (QLabel* l : list->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("searching…")) return l->isVisible();
    return false;
}

TEST(discovery_loss, the_mixer_stays_listed_through_every_pass_under_loss) {
    if (!net::in_private_namespace())
        GTEST_SKIP() << "discovery broadcasts: runs only with QX_NETNS=1 inside unshare -n";
    sim_process sim;
    ASSERT_TRUE(sim.start({"--drop", "0.2", "--drop-in", "0.2", "--seed", "5", "--name", "Stage"}));
    e2e::surface_session surface;
    surface.start(static_cast<uint16_t>(sim.udp_port), {});  // the program's own discovery

    ASSERT_TRUE(QTest::qWaitFor([] { return device_list_get() != nullptr; }, PASS_LIMIT_MS));
    device_list_overlay* list = device_list_get();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    int listed_passes = 0;
    for (int pass = 1; pass <= PASSES; ++pass) {
        if (pass == 1)
            EXPECT_TRUE(QTest::qWaitFor([&] { return searching_shown(list); }, PASS_LIMIT_MS));
        else
            widget_test::click(list->refresh_button());
        // The tap came back while the pass runs, and timers go on firing meanwhile.
        EXPECT_TRUE(searching_shown(list)) << "pass " << pass;
        const int ticks_before = ticks;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > ticks_before + 2; }, PASS_LIMIT_MS));
        EXPECT_TRUE(searching_shown(list)) << "pass " << pass;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !searching_shown(list); }, PASS_LIMIT_MS));

        const auto& b = list->buttons();
        listed_passes += b.size() == 1 && b[0]->text() == QStringLiteral("Stage");
        EXPECT_EQ(b.size(), 1u) << "after pass " << pass;
    }
    EXPECT_EQ(listed_passes, PASSES);
    surface.stop();
}

}  // namespace
