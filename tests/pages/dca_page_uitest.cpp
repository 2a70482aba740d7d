// The DCA page in the program's main column, driven by real mouse events: its member buttons
// (count, order and rows), the on toggle, membership of a stereo pair, a change at the device,
// the back image, and a picture.
#include "pages/dca_page.h"

#include <QLabel>
#include <array>

#include "home_fixture.h"
#include "widgets/image_view.h"
#include "widgets/strip_parts.h"

namespace {

using namespace home_test;

uint16_t dca(int index, int sub) {
    return param_id(BLOCK_DCA, index, sub);
}

class dca_page_test : public home_screen {
  protected:
    void TearDown() override {
        strip_table_use_layers({});
        home_screen::TearDown();
    }
    dca_page_state* open(int index) {
        nav_to(PAGE_DCA, index);
        run_for(20);  // the buttons are refreshed by a deferred call
        settle();
        return dca_page_state_get();
    }
    static bool write_pending(uint16_t id) { return param_write_marks().test(id); }
    static int visible_in(const QWidget* row) {
        int n = 0;
        for (const auto* b : row->findChildren<strip_button*>())
            n += !b->invisible();
        return n;
    }
};

TEST_F(dca_page_test, built_in_layers_give_24_members_in_four_full_rows) {
    dca_page_state* st = open(0);
    ASSERT_TRUE(st);
    EXPECT_EQ(st->title->text().toStdString(), strip_long_name(STRIP_DCA, 0));
    EXPECT_EQ(st->on->text().toStdString(), "ON");
    // Channels 1..14, the pairs 15/16 and PC/MP3, both effects, aux outputs 1..6; no main.
    ASSERT_EQ(st->members.size(), 24u);
    EXPECT_EQ(st->rows.size(), 4u);
    EXPECT_TRUE(st->placeholders.empty());
    std::vector<std::string> expected;
    for (int c = 0; c < 14; ++c)
        expected.push_back(strip_long_name(STRIP_CHANNEL, c));
    expected.push_back(strip_long_name(STRIP_CHANNEL, 14));
    expected.push_back(strip_long_name(STRIP_CHANNEL, 24));
    for (int e = 0; e < 2; ++e)
        expected.push_back(strip_long_name(STRIP_EFFECT, e));
    for (int a = 0; a < 6; ++a)
        expected.push_back(strip_long_name(STRIP_AUX, a));
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(st->members[k]->text().toStdString(), expected[k]) << k;
        EXPECT_NEAR(st->members[k]->width(), st->members[0]->width(), 1) << k;  // rounding
        EXPECT_FALSE(st->members[k]->isChecked());
    }
    for (QWidget* row : st->rows)
        EXPECT_EQ(visible_in(row), DCA_BUTTONS_PER_ROW);
    save_shot("dca_page");
}

TEST_F(dca_page_test, a_shorter_last_row_is_filled_with_placeholders_of_the_same_width) {
    // Two fewer aux outputs: 22 members, the last row with two placeholders.
    static constexpr layer_entry layer2[] = {
        {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 1, 0, 0, 0},
        {3, 2, 0, 0, 0}, {3, 3, 0, 0, 0}, {3, 8, 1, 0, 0},
    };
    const std::array<std::span<const layer_entry>, 3> layers = {
        layer_entries(0), layer_entries(1), std::span<const layer_entry>(layer2)};
    strip_table_use_layers(layers);
    dca_page_state* st = open(1);
    ASSERT_TRUE(st);
    ASSERT_EQ(st->members.size(), 22u);
    ASSERT_EQ(st->rows.size(), 4u);
    ASSERT_EQ(st->placeholders.size(), 2u);
    EXPECT_EQ(visible_in(st->rows[3]), 4);
    for (strip_button* p : st->placeholders) {
        EXPECT_NEAR(p->width(), st->members[0]->width(), 1);
        EXPECT_FALSE(p->isCheckable());
    }
}

TEST_F(dca_page_test, member_buttons_and_the_on_toggle_write_the_dca) {
    dca_page_state* st = open(1);
    ASSERT_TRUE(st);
    const uint16_t word0 = dca(1, DCA_MEMBERS);

    // The pair 15/16 joins as one: slots 14 and 15 in one word.
    strip_button* pair = st->members[14];
    ASSERT_EQ(pair->text().toStdString(), strip_long_name(STRIP_CHANNEL, 14));
    tap(pair);
    EXPECT_EQ(param_get(word0), (1u << 14) | (1u << 15));
    EXPECT_TRUE(write_pending(word0));
    EXPECT_TRUE(pair->isChecked());
    EXPECT_FALSE(dca_member_get(0, 14));  // the other DCA is untouched
    tap(pair);
    EXPECT_EQ(param_get(word0), 0);
    EXPECT_FALSE(pair->isChecked());

    // A mono strip in another word: aux output 1 is slot 28.
    tap(st->members[18]);
    EXPECT_TRUE(dca_member_get(1, STRIP_SLOT_AUX));
    EXPECT_FALSE(dca_member_get(1, STRIP_SLOT_AUX + 1));
    EXPECT_TRUE(write_pending(dca(1, DCA_MEMBERS + 1)));

    tap(st->on);
    EXPECT_EQ(param_get(dca(1, DCA_ON)), 1);
    EXPECT_TRUE(write_pending(dca(1, DCA_ON)));
    EXPECT_TRUE(st->on->isChecked());
    save_shot("dca_page_checked");
    tap(st->on);
    EXPECT_EQ(param_get(dca(1, DCA_ON)), 0);
    EXPECT_FALSE(st->on->isChecked());
}

TEST_F(dca_page_test, a_change_at_the_device_refreshes_the_buttons) {
    dca_page_state* st = open(0);
    ASSERT_TRUE(st);
    param_put(dca(0, DCA_MEMBERS), 1u << 3);
    page_param_changed(dca(0, DCA_MEMBERS), param_get(dca(0, DCA_MEMBERS)), true);
    param_put(dca(0, DCA_ON), 1);
    page_param_changed(dca(0, DCA_ON), 1, true);
    run_for(20);
    EXPECT_TRUE(st->members[3]->isChecked());
    EXPECT_EQ(std::count_if(st->members.begin(), st->members.end(),
                            [](strip_button* b) { return b->isChecked(); }),
              1);
    EXPECT_TRUE(st->on->isChecked());

    // Entering the other DCA shows its own state.
    st = open(1);
    EXPECT_FALSE(st->members[3]->isChecked());
    EXPECT_FALSE(st->on->isChecked());

    tap(st->back);
    settle();
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);
}

}  // namespace
