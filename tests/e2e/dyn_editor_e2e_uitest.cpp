// The dynamics editors against the simulator: the surface connects, an editor is opened in a
// sub-host over the shown page, the user drags the limiter graph, clicks the switches and
// steps a tile, and the data center ends up holding every value the editor wrote.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <vector>

#include "kit/kit_layout.h"
#include "pages/dyn_editor.h"
#include "pages/sub_page.h"
#include "sim_surface_test.h"
#include "values/value_format.h"
#include "widgets/dyn_graph.h"
#include "widgets/param_tile.h"
#include "widgets/toggle_switch.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 2000;

class dyn_editor_e2e : public e2e::online_surface_test {
  protected:
    // An editor in a sub-host over the shown page, opened for `strip`.
    dyn_editor_state* open(int page_id, int strip) {
        QWidget* page = current_page().second;
        const int ids[] = {page_id};
        host = page_host_create(page, ids, 1);
        obj_add_floating(host, page);
        obj_set_size(host, size_pct(100), size_pct(100));
        sub_page_open(host, page_id, strip);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            obj_update_layout(surface.window());
        }
        return dyn_editor_of(host->page_of(page_id));
    }

    bool all_acknowledged(const std::vector<uint16_t>& ids) {
        return QTest::qWaitFor(
            [&] {
                for (uint16_t id : ids)
                    if (param_write_pending(id)) return false;
                return true;
            },
            ANSWER_LIMIT_MS);
    }

    page_host* host = nullptr;
};

TEST_F(dyn_editor_e2e, the_output_limiter_s_writes_are_held_by_the_data_center) {
    dyn_editor_state* st = open(PAGE_OUTCOMP, 4);
    ASSERT_NE(st, nullptr);
    const uint16_t on = param_id(3, 4, 6), ratio = param_id(3, 4, 7), attack = param_id(3, 4, 8),
                   threshold = param_id(3, 4, 10);

    // Threshold down by dragging the knob, the ratio up by dragging the end.
    dyn_graph* g = st->limiter;
    const dyn_point knee = g->curve().p1;
    widget_test::press(g, {knee.x, knee.y});
    widget_test::move(g, {knee.x - 60, knee.y});
    widget_test::release(g, {knee.x - 60, knee.y});
    const dyn_point end = g->curve().p2;
    widget_test::press(g, {end.x, end.y});
    widget_test::move(g, {end.x, g->curve().p1.y - 12});
    widget_test::release(g, {end.x, g->curve().p1.y - 12});
    widget_test::click(st->limiter_switch);
    // Five wheel steps on the attack tile, passed on as the output page passes them.
    widget_test::click(st->attack);
    const uint16_t attack_before = param_get(attack);
    for (int k = 0; k < 5; ++k)
        outcomp_page_desc.encoder(host->page_of(PAGE_OUTCOMP), 0, 1);
    EXPECT_GT(param_get(attack), attack_before);
    const std::vector<uint16_t> ids = {on, ratio, threshold, attack};
    ASSERT_TRUE(all_acknowledged(ids));

    EXPECT_LT(param_display_value(threshold), -5);
    EXPECT_GT(param_display_value(ratio), 1);
    const uint16_t want_on = param_get(on), want_ratio = param_get(ratio),
                   want_threshold = param_get(threshold);
    const uint16_t port = static_cast<uint16_t>(sim.udp_port);
    EXPECT_EQ(e2e::read_back(port, threshold), want_threshold);
    EXPECT_EQ(e2e::read_back(port, ratio), want_ratio);
    EXPECT_EQ(e2e::read_back(port, on), want_on);
    EXPECT_EQ(e2e::read_back(port, attack), param_get(attack));
}

TEST_F(dyn_editor_e2e, the_input_gate_threshold_dragged_on_the_graph_reaches_the_data_center) {
    dyn_editor_state* st = open(PAGE_CHARTS, 7);
    ASSERT_NE(st, nullptr);
    const uint16_t gate_on = param_id(1, 7, 2), level = param_id(1, 7, 3);
    widget_test::click(st->gate_switch);
    gate_graph* g = st->gate;
    const dyn_point hold = g->curve().p2;
    const int y = g->plot().plot_y + g->plot().plot_h / 6;  // about -20 dB
    widget_test::press(g, {hold.x, hold.y});
    widget_test::move(g, {hold.x, y});
    widget_test::release(g, {hold.x, y});
    ASSERT_TRUE(all_acknowledged({gate_on, level}));
    EXPECT_NEAR(param_display_value(level), -20, 1.5);
    const uint16_t want_on = param_get(gate_on), want_level = param_get(level);
    const uint16_t port = static_cast<uint16_t>(sim.udp_port);
    EXPECT_EQ(e2e::read_back(port, level), want_level);
    EXPECT_EQ(e2e::read_back(port, gate_on), want_on);
}

}  // namespace
