// The output page against the simulator over loopback UDP: the delay stepped on the page and
// the limiter threshold stepped in the limiter editor over it are held by the data center, and
// values the data center changes on its own show on the page, the editor and the main strip.
#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "pages/aux_follow_editor.h"
#include "pages/dyn_editor.h"
#include "pages/output_page.h"
#include "sim_surface_test.h"
#include "values/value_format.h"
#include "widgets/channel_strip.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 2000;

class output_e2e : public e2e::online_surface_test {
  protected:
    output_page_state* open(int index) {
        nav_to(PAGE_OUTPUT, index);
        QCoreApplication::processEvents();
        return output_page_state_get();
    }
    // The simulator's table, dumped on its output (a read from another socket would make
    // that socket the peer that hears the simulator's own changes).
    bool sim_holds(uint16_t id, uint16_t value) {
        drain.stop();
        const std::vector<uint16_t> table = sim.table();
        drain.start();
        return table.size() == static_cast<size_t>(PARAM_COUNT) && table[id] == value;
    }
    bool acknowledged(uint16_t id) {
        return QTest::qWaitFor([&] { return !param_write_pending(id); }, ANSWER_LIMIT_MS);
    }
    void tap(QWidget* w) {
        widget_test::click(w);
        QCoreApplication::processEvents();
    }
    static uint16_t out(int index, int sub) { return param_id(BLOCK_AUX, index, sub); }
};

TEST_F(output_e2e, delay_and_limiter_threshold_reach_the_simulator_and_its_changes_come_back) {
    output_page_state* st = open(2);
    ASSERT_TRUE(st);
    const uint16_t delay = out(2, AUX_DELAY), threshold = out(2, AUX_THRESHOLD);

    tap(st->delay);
    const uint16_t delay_before = param_get(delay);
    for (int k = 0; k < 3; ++k)
        page_encoder(0, 1);
    ASSERT_NE(param_get(delay), delay_before);
    EXPECT_TRUE(acknowledged(delay));
    EXPECT_TRUE(sim_holds(delay, param_get(delay)));

    // The limiter editor over the page: its threshold stepped by the wheel through the page.
    tap(st->limiter_button);
    dyn_editor_state* ed = dyn_editor_of(st->sub_host->page_of(PAGE_OUTCOMP));
    ASSERT_TRUE(ed);
    ASSERT_EQ(ed->strip, 2);
    tap(ed->threshold);
    const uint16_t threshold_before = param_get(threshold);
    for (int k = 0; k < 4; ++k)
        page_encoder(0, -1);
    ASSERT_NE(param_get(threshold), threshold_before);
    EXPECT_TRUE(acknowledged(threshold));
    EXPECT_TRUE(sim_holds(threshold, param_get(threshold)));
    save_shot("output_limiter_online");

    // The data center changes both on its own: the page and the editor show it.
    const uint16_t new_delay = static_cast<uint16_t>(delay_before + 10);
    sim.command("set " + std::to_string(delay) + " " + std::to_string(new_delay) + " " +
                std::to_string(threshold) + " " + std::to_string(threshold_before));
    EXPECT_TRUE(QTest::qWaitFor([&] { return param_get(delay) == new_delay; }, ANSWER_LIMIT_MS));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return param_get(threshold) == threshold_before; }, ANSWER_LIMIT_MS));
    EXPECT_EQ(st->delay->value().toStdString(), param_text(delay));
    EXPECT_EQ(ed->threshold->value().toStdString(), param_text(threshold));
}

TEST_F(output_e2e, the_aux_follow_mask_is_written_and_followed_on_the_main_output) {
    output_page_state* st = open(STRIP_AUX_MAIN);
    ASSERT_TRUE(st);
    tap(st->group_button);
    aux_follow_state* ed = aux_follow_of(st->sub_host->page_of(PAGE_OUTLINK));
    ASSERT_TRUE(ed);
    const uint16_t before = param_get(PARAM_AUX_FOLLOW);
    tap(ed->toggles[2]);
    const uint16_t written = static_cast<uint16_t>((before & 0x3F) ^ 0b100);
    EXPECT_EQ(param_get(PARAM_AUX_FOLLOW), written);
    EXPECT_TRUE(acknowledged(PARAM_AUX_FOLLOW));
    EXPECT_TRUE(sim_holds(PARAM_AUX_FOLLOW, written));

    sim.command("set " + std::to_string(PARAM_AUX_FOLLOW) + " 48");  // aux 5 and 6
    EXPECT_TRUE(QTest::qWaitFor([&] { return ed->toggles[5]->isChecked(); }, ANSWER_LIMIT_MS));
    EXPECT_TRUE(ed->toggles[4]->isChecked());
    EXPECT_FALSE(ed->toggles[2]->isChecked());
    members_panel* p = st->strip->members();
    EXPECT_TRUE(p->section_visible(1));
    EXPECT_FALSE(p->member(1, 4)->isHidden());
    EXPECT_TRUE(p->member(1, 2)->isHidden());
    save_shot("output_main_aux_follow_online");
}

}  // namespace
