// The input channel page against the simulator: opened from the layer page, edited with the
// mouse (gain, a band's handle, an aux send), the simulator holding what was written; and a
// value changed at the mixer moving the graph and the tab.
#include <gtest/gtest.h>

#include <QTimer>
#include <cmath>
#include <string>
#include <vector>

#include "pages/input_page.h"
#include "sim_surface_test.h"
#include "values/eq_math.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "widgets/eq_graph.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/value_box.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 3000;

class input_e2e : public e2e::sim_surface_test {};

uint16_t ch1(int sub) {
    return param_id(BLOCK_CHANNEL, 0, sub);
}

TEST_F(input_e2e, edits_on_channel_1_reach_the_simulator_and_its_changes_reach_the_page) {
    ASSERT_NO_FATAL_FAILURE(connect_and_read());
    ASSERT_TRUE(surface.show_layer(0));
    channel_strip* strip = surface.strip(STRIP_CHANNEL, 0);
    ASSERT_NE(strip, nullptr);
    widget_test::click(strip->enter_button());
    QCoreApplication::processEvents();
    ASSERT_EQ(current_page_id(), PAGE_INPUT);
    input_page_state* st = input_page_state_get();
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->channel, 0);
    QTest::qWait(50);  // layouts settle

    // Gain: select the tile, two taps on plus.
    const uint16_t gain_before = param_get(ch1(CH_GAIN));
    widget_test::click(st->gain);
    widget_test::click(st->plus);
    widget_test::click(st->plus);
    EXPECT_NE(param_get(ch1(CH_GAIN)), gain_before);

    // Band 2: drag its handle up and right.
    eq_band* band = st->graph->band(1);
    const eq_point c = st->graph->handle_center(*band);
    const QPoint from(static_cast<int>(c.x), static_cast<int>(c.y));
    widget_test::press(st->graph, from);
    for (int k = 1; k <= 5; ++k)
        widget_test::move(st->graph, from + QPoint(10 * k, -8 * k));
    widget_test::release(st->graph, from + QPoint(50, -40));
    EXPECT_NE(param_get(ch1(CH_BAND_FREQ + 4)), param_default(ch1(CH_BAND_FREQ + 4)));
    EXPECT_GT(param_display_value(ch1(CH_BAND_GAIN + 4)), 0.0);

    // Aux 1 send: select it, three steps up on the step column.
    const uint16_t send_before = param_get(ch1(CH_SEND_AUX));
    widget_test::click(st->sends[0]);
    for (int k = 0; k < 3; ++k)
        widget_test::click(st->plus);
    EXPECT_NE(param_get(ch1(CH_SEND_AUX)), send_before);

    const std::vector<uint16_t> written = {ch1(CH_GAIN), ch1(CH_BAND_FREQ + 4),
                                           ch1(CH_BAND_GAIN + 4), ch1(CH_SEND_AUX)};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (uint16_t id : written)
                if (param_write_pending(id)) return false;
            return true;
        },
        ANSWER_LIMIT_MS))
        << "writes not acknowledged";
    drain.stop();
    const std::vector<uint16_t> table = sim.table();
    ASSERT_EQ(table.size(), static_cast<size_t>(PARAM_COUNT));
    for (uint16_t id : written)
        EXPECT_EQ(table[id], param_get(id)) << "id " << id;
    drain.start();

    // The mixer moves band 3's frequency and band 3's gain: the graph and the tab follow.
    const uint16_t freq = value_from_display(KIND_BAND_FREQ, 3150);
    const uint16_t gain = value_from_display(KIND_BAND_GAIN, -4.5);
    sim.command("set " + std::to_string(ch1(CH_BAND_FREQ + 8)) + " " + std::to_string(freq) + " " +
                std::to_string(ch1(CH_BAND_GAIN + 8)) + " " + std::to_string(gain));
    eq_band* third = st->graph->band(2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::fabs(third->freq - param_display_value(ch1(CH_BAND_FREQ + 8))) < 0.01 &&
                   std::fabs(third->gain + 4.5) < 0.01;
        },
        ANSWER_LIMIT_MS));
    EXPECT_EQ(param_get(ch1(CH_BAND_FREQ + 8)), freq);
    EXPECT_EQ(st->tabs[4]->item(0).toStdString(), param_text(ch1(CH_BAND_FREQ + 8)));
    EXPECT_EQ(st->tabs[4]->item(1).toStdString(), param_text(ch1(CH_BAND_GAIN + 8)));
    // The graph repaints its curve within its recompute delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !st->graph->recompute_pending(); }, 1000));
}

}  // namespace
