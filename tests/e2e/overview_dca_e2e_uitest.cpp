// The DCA page and the send overview against the simulator over loopback UDP: a membership and
// the on switch set on the page are held by the data center; a send level changed at the data
// center reaches the overview's tile.
#include <gtest/gtest.h>

#include "pages/dca_page.h"
#include "pages/effect_page.h"
#include "pages/send_overview.h"
#include "sim_surface_test.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"
#include "widgets/strip_tile.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 2000;

class overview_dca_e2e : public e2e::online_surface_test {
  protected:
    std::optional<uint16_t> sim_value(uint16_t id) {
        return e2e::read_back(static_cast<uint16_t>(sim.udp_port), id);
    }
    bool sim_holds(uint16_t id, uint16_t value) {
        return QTest::qWaitFor([&] { return sim_value(id) == value; }, ANSWER_LIMIT_MS);
    }
    void tap(QWidget* w) {
        widget_test::click(w);
        QCoreApplication::processEvents();
    }
};

TEST_F(overview_dca_e2e, a_membership_and_the_on_switch_are_held_by_the_data_center) {
    nav_to(PAGE_DCA, 1);
    QTest::qWait(50);
    dca_page_state* st = dca_page_state_get();
    ASSERT_TRUE(st);
    const uint16_t word0 = param_id(BLOCK_DCA, 1, DCA_MEMBERS);
    const uint16_t on = param_id(BLOCK_DCA, 1, DCA_ON);
    ASSERT_EQ(sim_value(word0), 0);

    tap(st->members[14]);  // the pair 15/16: slots 14 and 15
    tap(st->members[2]);
    tap(st->on);
    EXPECT_TRUE(sim_holds(word0, (1u << 14) | (1u << 15) | (1u << 2)));
    EXPECT_TRUE(sim_holds(on, 1));
    save_shot("dca_page_online");

    // Changed at the data center once the writes are settled, the page follows.
    ASSERT_TRUE(QTest::qWaitFor([] { return !writes_pending(); }, ANSWER_LIMIT_MS));
    sim.command("set " + std::to_string(word0) + " 1");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return st->members[0]->isChecked() && !st->members[14]->isChecked(); },
        ANSWER_LIMIT_MS));
}

TEST_F(overview_dca_e2e, the_overview_follows_a_send_level_changed_at_the_data_center) {
    nav_to(PAGE_EFX, 0);
    QCoreApplication::processEvents();
    effect_page_state* fx = effect_page_state_get();
    ASSERT_TRUE(fx);
    tap(fx->input_button);
    send_overview_state* ov = send_overview_of(page_host_current(fx->sub_host).second);
    ASSERT_TRUE(ov && ov->page->isVisible());

    // Channel 6's send into effect 1: 0.0 dB, switched on.
    const uint16_t id = param_id(BLOCK_CHANNEL, 5, CH_SEND_FX);
    sim.command("set " + std::to_string(id) + " " + std::to_string(LEVEL_ON_UNITY));
    strip_tile* t = ov->tiles[5];
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return t->level_label(false)->text() == "0.0dB" && t->badge()->isVisible(); },
        ANSWER_LIMIT_MS));
    // The meters move with the data center's levels.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (strip_tile* s : ov->tiles)
                if (s->isVisible() && s->meter(false)->value() > 0) return true;
            return false;
        },
        ANSWER_LIMIT_MS));
    save_shot("send_overview_online");
}

}  // namespace
