#include "app/app_ui.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <memory>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/status.h"
#include "protocol/engine.h"
#include "protocol/param_table.h"

namespace {

constexpr int REREAD_DELAY_MS = 1000;  // after the status tick that sees the link online

TEST(app_runtime, the_reread_after_going_online_is_dropped_with_the_runtime_that_asked_for_it) {
    struct row {
        const char* name;
        bool destroyed;
    } rows[] = {{"runtime kept", false}, {"runtime destroyed within the second", true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        core_state_reset();
        app.link_type = LINK_DEMO;  // sends nothing
        link_heartbeat();           // heard from: the first status tick goes online
        auto runtime = std::make_unique<app_runtime>();
        ASSERT_TRUE(QTest::qWaitFor([] { return app.link_online_shown != 0; }, 1000));
        ASSERT_FALSE(param_read_pending(PARAM_END_MARKER));
        if (r.destroyed) runtime.reset();

        QObject waiting;
        bool past = false;
        QTimer::singleShot(REREAD_DELAY_MS + 200, &waiting, [&] { past = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return past; }, 3 * REREAD_DELAY_MS));
        // ui_ready is off, so no pump answers the marks a full read sets.
        EXPECT_EQ(app.resync_done != 0, !r.destroyed);
        EXPECT_EQ(param_read_pending(PARAM_END_MARKER), !r.destroyed);
        runtime.reset();
    }
    core_state_reset();
}

}  // namespace
