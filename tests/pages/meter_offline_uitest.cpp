// The input page's meters when the link drops: the last readings are stale, so every meter
// falls to silence, channel 12's (which also shows channel 14's level) included.
#include <QTest>

#include "core/status.h"
#include "pages/home_fixture.h"
#include "pages/input_page.h"
#include "widgets/channel_strip.h"

namespace {

using namespace home_test;

// The status timer's effects on the rest of the system are not part of this story.
struct quiet_status final : status_ops {
    void param_request(uint16_t) override {}
    void param_request_span(uint16_t, uint16_t) override {}
    bool device_list_is_open() override { return false; }
    void loading_box_show() override {}
    void global_bar_set_link(bool) override {}
    void identity_request() override {}
    void call_later(uint32_t, std::function<void()>) override {}
    void full_read() override {}
    void transport_close() override {}
};

constexpr uint16_t LOUD = 0x0E0E;  // level 14 in both bytes: the meter's top
constexpr int32_t METER_TOP = 120;

class meter_offline_ui : public home_screen {
  protected:
    void TearDown() override {
        read_complete_set(false);
        home_screen::TearDown();
    }
    quiet_status status;
};

TEST_F(meter_offline_ui, dropping_the_link_silences_every_channel_meter_of_the_input_page) {
    read_complete_set(true);
    for (int channel = 0; channel < STRIP_CHANNEL_COUNT; ++channel) {
        link_heartbeat();
        status_tick(status);
        ASSERT_TRUE(app.link_online);
        for (int ch = 0; ch < STRIP_CHANNEL_COUNT; ++ch)
            param_put(strip_meter_param(STRIP_CHANNEL, ch)->id, LOUD);
        nav_to(PAGE_INPUT, channel);
        settle();
        input_page_state* st = input_page_state_get();
        ASSERT_NE(st, nullptr);
        run_for(500);
        ASSERT_EQ(channel_strip_get_meter(st->strip, 0), METER_TOP) << "channel " << channel;

        // No heartbeat for longer than the link allows: the status timer takes it offline.
        run_for(LINK_SILENCE_MS + 100);
        status_tick(status);
        ASSERT_FALSE(app.link_online);
        run_for(1000);  // a full meter falls in 24 paints of 20 ms
        EXPECT_EQ(channel_strip_get_meter(st->strip, 0), 0) << "channel " << channel;
    }
}

}  // namespace
