// The output page and its aux-follow editor in the program's main column: reached from the
// layer page, edited with real mouse events and the wheel, and checked by what the user sees
// and what is written; pictures of the page, its scrolled band row and both editors over it.
#include "pages/output_page.h"

#include <QTest>
#include <string>
#include <vector>

#include "home_fixture.h"
#include "pages/aux_follow_editor.h"
#include "pages/dyn_editor.h"
#include "pages/input_page.h"
#include "pages/send_overview.h"
#include "pages/strip_return.h"
#include "protocol/outbound.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_step.h"
#include "widgets/channel_strip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/eq_graph.h"
#include "widgets/image_view.h"
#include "widgets/layer_panel.h"
#include "widgets/level_meter.h"
#include "widgets/modal_frame.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/strip_tile.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

namespace {

using namespace home_test;

constexpr int SCROLL_WAIT_MS = 1000;  // the arrows' animated scroll runs on real time

// Fixture that holds the state of the output page on show. The helpers below read through st, so a
// test calls open or open_from_layer before using them.
class output_ui : public home_screen {
  protected:
    // Opens an output the way the user does: the strip's enter button on its layer.
    void open_from_layer(int index) {
        nav_to(PAGE_HOME_LAYER, strip_layer(strip_slot(STRIP_AUX, index)));
        settle();
        layer_page_state* layer = layer_page_state_get();
        channel_strip* s = layer->strip_of(STRIP_AUX, index);
        ASSERT_NE(s, nullptr);
        // The tap below is a real mouse event, so the strip has to be scrolled into the panel's
        // view before its enter button is aimed at.
        layer->layers[layer->shown_layer].panel->scroll_to_view(s, false);
        settle();
        tap(s->enter_button());
        settle();
        ASSERT_EQ(current_page_id(), PAGE_OUTPUT);
        st = output_page_state_get();
        ASSERT_NE(st, nullptr);
        ASSERT_EQ(st->index, index);
    }
    void open(int index) {
        nav_to(PAGE_OUTPUT, index);
        settle();
        st = output_page_state_get();
        ASSERT_NE(st, nullptr);
    }
    // Parameter id of a sub of the output on show. It follows st->index, so the same call names
    // another output's parameter after a new open: id(AUX_THRESHOLD) belongs to output 3 after
    // open(3) and to output 6 after open(6).
    uint16_t id(int sub) const { return param_id(BLOCK_AUX, st->index, sub); }
    // The data center reports a value.
    static void report(uint16_t id, uint16_t v) {
        // The table takes the value before the pages are told, so a page that reads the table
        // while handling the notice finds the new value.
        param_put(id, v);
        page_param_changed(id, v, true);
    }
    // Centre of a band's handle in graph coordinates, cut to whole pixels, as the starting point
    // for a drag.
    QPoint handle(eq_band* band) const {
        const eq_point p = st->graph->handle_center(*band);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    QWidget* sub_page(int page_id) const { return st->sub_host->page_of(page_id); }
    // Both conditions count: closing an overlay hides the host, so a page being current in it does
    // not yet mean the user sees it.
    bool overlay_shows(int page_id) const {
        return st->sub_host->isVisible() && page_host_current_id(st->sub_host) == page_id;
    }
    // Which OUT members the strip's members panel lists.
    std::vector<int> out_members() const {
        std::vector<int> shown;
        members_panel* p = st->strip->members();
        // Section 1 is the OUT section. When it is hidden the list is empty, whatever state its
        // labels are in.
        if (!p->section_visible(1)) return shown;
        // Looks at 16 places and skips those without a label. isHidden asks for the label's own
        // flag, so the answer does not depend on its parents being on screen.
        for (int k = 0; k < 16; ++k)
            if (box_label* l = p->member(1, k); l && !l->isHidden()) shown.push_back(k);
        return shown;
    }
    QImage shot(const char* name) {
        settle();
        run_for(200);  // the graph's coalesced recomputation
        return save_shot(name);
    }

    // Borrowed from the page, not owned here. Fetch it again after the page has been left and
    // entered anew.
    output_page_state* st = nullptr;
};

TEST_F(output_ui, aux_3_hides_the_group_button_and_the_main_output_lists_its_followers) {
    // Bits 0, 2 and 5 are set: aux 1, 3 and 6 follow. Aux 3, opened next, is itself in the mask
    // and must still list no members.
    report(PARAM_AUX_FOLLOW, 0b100101);
    open_from_layer(2);
    EXPECT_FALSE(st->group_button->isVisible());
    EXPECT_TRUE(st->limiter_button->isVisible());
    EXPECT_EQ(st->strip->name_tag()->look().bg, rgb565(COLOR_TAG_AUX));
    EXPECT_EQ(st->strip->meter_layout(), METER_LAYOUT_ONE);
    EXPECT_TRUE(st->strip->meter(0)->isVisible());  // beside the members panel
    EXPECT_TRUE(out_members().empty());
    EXPECT_EQ(st->strip->name_label()->text().toStdString(), strip_long_name(STRIP_AUX, 2));
    EXPECT_TRUE(st->meters.running());
    // The same rule with the page already open: a change of the mask must not bring up members on
    // an aux output either.
    report(PARAM_AUX_FOLLOW, 0b11);  // the mask is the main output's only
    EXPECT_TRUE(out_members().empty());

    open_from_layer(STRIP_AUX_MAIN);
    EXPECT_TRUE(st->group_button->isVisible());
    EXPECT_EQ(st->group_button->text().toStdString(), "AUX VOL LINK");
    EXPECT_EQ(st->strip->name_tag()->look().bg, rgb565(COLOR_TAG_MAIN));
    EXPECT_EQ(st->strip->meter_layout(), METER_LAYOUT_TWO);
    ASSERT_NE(st->strip->meter(1), nullptr);
    EXPECT_TRUE(st->strip->meter(0)->isVisible());
    EXPECT_TRUE(st->strip->meter(1)->isVisible());
    // Two visible meters could still lie on top of each other, so their left edges are compared as
    // well.
    EXPECT_NE(st->strip->meter(0)->geometry().left(), st->strip->meter(1)->geometry().left());
    // The mask 0b11 arrived while aux 3 was on show, so the main output has to pick it up from the
    // table on entry: bits 0 and 1 give members 0 and 1.
    EXPECT_EQ(out_members(), (std::vector<int>{0, 1}));
    report(PARAM_AUX_FOLLOW, 0b110100);  // aux 3, 5 and 6: across both words of the panel
    EXPECT_EQ(out_members(), (std::vector<int>{2, 4, 5}));
    report(PARAM_AUX_FOLLOW, 0);
    EXPECT_TRUE(out_members().empty());
}

TEST_F(output_ui, aux_follow_toggles_write_the_mask_and_the_mask_checks_them) {
    open(STRIP_AUX_MAIN);
    report(PARAM_AUX_FOLLOW, 0x0100 | 0b000011);  // a bit beyond the six outputs
    tap(st->group_button);
    ASSERT_TRUE(overlay_shows(PAGE_OUTLINK));
    aux_follow_state* ed = aux_follow_of(sub_page(PAGE_OUTLINK));
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->toggles[0]->text().toStdString(), "AUX1");
    EXPECT_EQ(ed->toggles[5]->text().toStdString(), "AUX6");
    EXPECT_EQ(ed->toggles[3]->size(), QSize(256, 80));
    // Gathers all six states into one vector, so a failure prints the whole pattern rather than a
    // single toggle.
    std::vector<bool> checked;
    for (strip_button* b : ed->toggles)
        checked.push_back(b->isChecked());
    EXPECT_EQ(checked, (std::vector<bool>{true, true, false, false, false, false}));

    // The mask is built anew from the toggles, not by flipping a bit of the old value: 0x0103 with
    // bit 4 flipped would be 0x0113, but the result has to be 0b010011, with bit 8 gone.
    tap(ed->toggles[4]);
    EXPECT_EQ(param_get(PARAM_AUX_FOLLOW), 0b010011);  // the six toggles only
    EXPECT_TRUE(param_write_pending(PARAM_AUX_FOLLOW));
    tap(ed->toggles[0]);
    EXPECT_EQ(param_get(PARAM_AUX_FOLLOW), 0b010010);
    EXPECT_FALSE(ed->toggles[0]->isChecked());
    // The strip under the open editor follows the editor's own writes: 0b010010 has bits 1 and 4
    // set.
    EXPECT_EQ(out_members(), (std::vector<int>{1, 4}));

    // The data center changes the mask: the toggles follow.
    report(PARAM_AUX_FOLLOW, 0b101000);
    EXPECT_TRUE(ed->toggles[3]->isChecked());
    EXPECT_TRUE(ed->toggles[5]->isChecked());
    // Toggle 1 was checked before the report, so this shows that a new mask also clears toggles
    // and does not just add to them.
    EXPECT_FALSE(ed->toggles[1]->isChecked());

    // A custom name of an aux output shows on its toggle.
    const int slot = strip_slot(STRIP_AUX, 2);
    // The 5 is the length of "Wedge". As with values, the name is stored first and the pages are
    // told afterwards.
    strip_name_put(slot, "Wedge", 5);
    page_name_changed(slot, "Wedge");
    EXPECT_EQ(ed->toggles[2]->text().toStdString(), "Wedge");

    tap(ed->frame->close_button());
    EXPECT_FALSE(st->sub_host->isVisible());
    // Closing the editor leaves the mask as last reported: 0b101000, bits 3 and 5.
    EXPECT_EQ(out_members(), (std::vector<int>{3, 5}));
}

TEST_F(output_ui, reset_writes_the_defaults_of_subs_14_to_47_only) {
    open(1);
    // Flipping the lowest bit gives a value that differs from the default whatever the default is.
    // Subs 5 and 13 lie outside the reset range, 14 and 47 are its two ends.
    for (int sub : {5, 13, 14, 17, 22, 38, 47})
        report(id(sub), static_cast<uint16_t>(param_default(id(sub)) ^ 1));
    // Clears the pending writes, so those found below can only come from the reset.
    all_pending_drop();
    tap(st->reset);
    ASSERT_TRUE(confirm_visible());
    tap(confirm_dialog().action);
    // Covers all 34 subs. Those not changed above, such as 15, must be pending too: the reset
    // writes the whole range, not just the values that differ.
    for (int sub = 14; sub <= 47; ++sub) {
        EXPECT_EQ(param_get(id(sub)), param_default(id(sub))) << sub;
        EXPECT_TRUE(param_write_pending(id(sub))) << sub;
    }
    // The subs below the range keep their flipped values and get no write.
    for (int sub : {5, 13}) {
        EXPECT_NE(param_get(id(sub)), param_default(id(sub))) << sub;
        EXPECT_FALSE(param_write_pending(id(sub))) << sub;
    }
    // Sub 22 is the second item of the first band's tab, so the tab's text must have followed the
    // reset too.
    EXPECT_EQ(st->tabs[STRIP_PAGE_TAB_BAND]->item(1).toStdString(), param_text(id(22)));
}

TEST_F(output_ui, bypass_switches_the_output_equaliser_and_follows_the_table) {
    open(0);
    // The button shows the opposite of the parameter: AUX_EQ_ON at 1 means bypass unchecked, 0
    // means checked.
    report(id(AUX_EQ_ON), 1);
    EXPECT_FALSE(st->bypass->isChecked());
    tap(st->bypass);
    EXPECT_TRUE(st->bypass->isChecked());
    EXPECT_EQ(param_get(id(AUX_EQ_ON)), 0);
    EXPECT_TRUE(param_write_pending(id(AUX_EQ_ON)));
    tap(st->bypass);
    EXPECT_EQ(param_get(id(AUX_EQ_ON)), 1);
    // The parameter is 1 here, so this report alone, without a tap, has to check the button.
    report(id(AUX_EQ_ON), 0);
    EXPECT_TRUE(st->bypass->isChecked());
}

TEST_F(output_ui, delay_is_selected_by_a_tap_and_changed_by_wheel_plus_and_minus) {
    open(5);
    page_encoder(0, 1);  // nothing selected: nothing changes
    EXPECT_FALSE(param_write_pending(id(AUX_DELAY)));

    tap(st->phase);  // polarity is never typed
    EXPECT_EQ(st->model->selected_id, id(AUX_POLARITY));
    // The icon may not exist yet, hence the null test first; missing and hidden both pass here.
    // After the tap on the delay it must exist and be visible.
    EXPECT_FALSE(text_entry_icon() && text_entry_icon()->isVisible());
    tap(st->delay);
    EXPECT_EQ(st->model->selected(), st->delay);
    EXPECT_EQ(st->model->selected_id, id(AUX_DELAY));
    EXPECT_TRUE(text_entry_icon() && text_entry_icon()->isVisible());

    const int kind = param_kind(id(AUX_DELAY));
    const uint16_t v0 = param_get(id(AUX_DELAY));
    // The expected values come from the step function itself, so the test holds no step size of
    // its own: v1 is one step above the start, v2 two.
    const uint16_t v1 = value_step_kind(kind, v0, 1, 0, 0);
    const uint16_t v2 = value_step_kind(kind, v1, 1, 0, 0);
    // If the delay could not step up from its start value, the checks below would pass without
    // anything having changed.
    ASSERT_NE(v1, v0);
    page_encoder(0, 1);
    EXPECT_EQ(param_get(id(AUX_DELAY)), v1);
    EXPECT_EQ(st->delay->value().toStdString(), param_text(id(AUX_DELAY)));
    click(st->plus);
    EXPECT_EQ(param_get(id(AUX_DELAY)), v2);
    // The value stands at v2, so two steps down must land exactly on the start value.
    click(st->minus);
    click(st->minus);
    EXPECT_EQ(param_get(id(AUX_DELAY)), v0);
    EXPECT_TRUE(param_write_pending(id(AUX_DELAY)));
}

TEST_F(output_ui, dragging_band_5_writes_subs_37_and_38_and_brings_its_tab_into_view) {
    open(0);
    // Bands count from 0, so 4 is band 5: its subs are 21 + 16 = 37 and 22 + 16 = 38, and the
    // untouched one checked at the end is 23 + 16 = 39.
    constexpr int b = 4;
    value_box* tab = st->tabs[STRIP_PAGE_TAB_BAND + b];
    const QPoint from = handle(st->graph->band(b));
    press(st->graph, from);
    move(st->graph, from + QPoint(-30, -30));
    move(st->graph, from + QPoint(-50, -45));
    release(st->graph, from + QPoint(-50, -45));
    settle();
    EXPECT_NE(param_get(id(21 + 4 * b)), param_default(id(21 + 4 * b)));
    // Screen y grows downwards, so the total move of -45 raises the handle and the value of sub 38
    // ends above 0.
    EXPECT_GT(param_display_value(id(22 + 4 * b)), 0.0);  // dragged upwards
    EXPECT_TRUE(param_write_pending(id(21 + 4 * b)));
    EXPECT_TRUE(param_write_pending(id(22 + 4 * b)));
    EXPECT_EQ(st->model->selected(), tab);
    EXPECT_EQ(value_box_selected(tab), 0);
    EXPECT_EQ(tab->item(0).toStdString(), param_text(id(21 + 4 * b)));
    EXPECT_EQ(tab->item(1).toStdString(), param_text(id(22 + 4 * b)));
    // Maps the tab's rectangle into the row's coordinates and asks for all of it to be inside; a
    // partly cut tab does not count. It is a lambda because it is polled while the row scrolls.
    auto in_view = [&] {
        return st->band_row->rect().contains(
            QRect(tab->mapTo(st->band_row, QPoint(0, 0)), tab->size()));
    };
    EXPECT_TRUE(QTest::qWaitFor(in_view, SCROLL_WAIT_MS));
    // Nothing else is written by the drag.
    EXPECT_FALSE(param_write_pending(id(23 + 4 * b)));
}

TEST_F(output_ui, band_arrows_show_only_where_the_row_can_still_scroll) {
    open(0);
    ASSERT_GT(st->band_row->scroll_right(), 0) << "the seven band tabs fit: nothing to scroll";
    EXPECT_FALSE(st->band_left->isVisible());
    EXPECT_TRUE(st->band_right->isVisible());
    // The arrow must get its full preferred size and not be squeezed by the tabs beside it.
    EXPECT_EQ(st->band_right->size(), st->band_right->sizeHint());
    tap(st->band_right);
    // A single tap has to carry the row all the way to its right end, where the right arrow goes
    // away and the left one appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !st->band_right->isVisible(); }, SCROLL_WAIT_MS));
    EXPECT_EQ(st->band_row->scroll_right(), 0);
    EXPECT_TRUE(st->band_left->isVisible());
    const QImage scrolled = shot("output_aux1_bands_scrolled");
    (void)scrolled;
    tap(st->band_left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !st->band_left->isVisible(); }, SCROLL_WAIT_MS));
    EXPECT_EQ(st->band_row->scroll_left(), 0);
    EXPECT_TRUE(st->band_right->isVisible());

    // A finger swiping over the band tabs scrolls the row and selects nothing; a tap selects.
    value_box* third = st->tabs[STRIP_PAGE_TAB_BAND + 2];
    const QPoint at = third->rect().center();
    // The row is back at its left end here, so the 150 pixel swipe to the left starts from scroll
    // position 0. The check for more than 100 leaves room for the row moving less than the finger.
    press(third, at);
    move(third, at + QPoint(-40, 0));
    move(third, at + QPoint(-150, 0));
    release(third, at + QPoint(-150, 0));
    settle();
    EXPECT_GT(st->band_row->scroll_left(), 100);
    EXPECT_TRUE(st->band_left->isVisible());
    EXPECT_EQ(st->model->selected(), nullptr);
    tap(third);
    EXPECT_EQ(st->model->selected(), third);
}

TEST_F(output_ui, limiter_button_opens_page_17_which_follows_the_output) {
    open(3);
    // Selects something first, so that opening the editor has a selection to drop.
    tap(st->delay);
    tap(st->limiter_button);
    ASSERT_TRUE(overlay_shows(PAGE_OUTCOMP));
    EXPECT_EQ(st->model->selected(), nullptr);
    EXPECT_EQ(st->model->selected_id, -1);
    dyn_editor_state* ed = dyn_editor_of(sub_page(PAGE_OUTCOMP));
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->strip, 3);
    tap(ed->frame->close_button());
    EXPECT_FALSE(st->sub_host->isVisible());

    // Another output: the hidden editor is entered with it, and shows it when opened.
    open(6);
    EXPECT_FALSE(st->sub_host->isVisible());
    // The editor is the same object as before, now bound to output 6 although it is hidden.
    EXPECT_EQ(ed->strip, 6);
    // Reported while the overlay is hidden: the editor's text must be up to date before it is
    // opened.
    report(param_id(BLOCK_AUX, 6, AUX_THRESHOLD), 5);
    EXPECT_EQ(ed->threshold->value().toStdString(),
              param_text(param_id(BLOCK_AUX, 6, AUX_THRESHOLD)));
    tap(st->limiter_button);
    ASSERT_TRUE(overlay_shows(PAGE_OUTCOMP));
    // The wheel needs a selected value, and opening the editor cleared the page's selection.
    tap(ed->threshold);
    const uint16_t before = param_get(id(AUX_THRESHOLD));
    page_encoder(0, -1);  // the wheel reaches the editor through the page
    EXPECT_NE(param_get(id(AUX_THRESHOLD)), before);
    // Output 3, which the editor showed first, keeps its default: the wheel wrote to the output
    // now on show.
    EXPECT_EQ(param_get(param_id(BLOCK_AUX, 3, AUX_THRESHOLD)),
              param_default(param_id(BLOCK_AUX, 3, AUX_THRESHOLD)));
}

TEST_F(output_ui, input_opens_the_overview_and_back_from_its_channel_returns_to_it) {
    open(3);
    // The page's own back image leads to the layer page.
    tap(st->back);
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);
    open(3);
    tap(st->input_button);
    ASSERT_TRUE(overlay_shows(PAGE_CHINFO));
    send_overview_state* overview = send_overview_of(sub_page(PAGE_CHINFO));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->dest_type, STRIP_AUX);
    EXPECT_EQ(overview->dest_index, 3);
    // The overview of aux output 4 opens channel 1's page ...
    ASSERT_FALSE(overview->tiles.empty());
    tap(overview->tiles.front());
    settle();
    ASSERT_EQ(current_page_id(), PAGE_INPUT);
    input_page_state* input = input_page_state_get();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->channel, 0);
    // ... whose back image returns to aux output 4 with the overview shown.
    tap(input->back);
    settle();
    EXPECT_EQ(current_page_id(), PAGE_OUTPUT);
    // The output page was left for the channel page and entered again, so its state is asked for
    // anew.
    st = output_page_state_get();
    EXPECT_EQ(st->index, 3);
    EXPECT_TRUE(overlay_shows(PAGE_CHINFO));
    EXPECT_EQ(send_overview_of(sub_page(PAGE_CHINFO))->dest_index, 3);
}

TEST_F(output_ui, pictures_of_both_outputs_and_both_editors) {
    open(0);
    const QImage aux = shot("output_aux1");
    // The picture is sampled in window coordinates, so in_window converts a point of the widget
    // first. This one lies 2 pixels from the left edge at half height.
    EXPECT_TRUE(colour_near(aux, in_window(st->page, QPoint(2, st->page->height() / 2)),
                            rgb565(COLOR_GRAPH_BG)));
    EXPECT_TRUE(
        colour_near(aux, in_window(st->strip->name_tag(), QPoint(3, 3)), rgb565(COLOR_TAG_AUX)));
    EXPECT_LE(st->delay->height(), 101);
    // The tabs are indexed from 0 but titled from 1.
    for (int b = 0; b < OUTPUT_BANDS; ++b)
        EXPECT_EQ(st->tabs[STRIP_PAGE_TAB_BAND + b]->title().toStdString(), std::to_string(b + 1));

    tap(st->tabs[STRIP_PAGE_TAB_BAND + 1]);
    tap(st->limiter_button);
    shot("output_aux1_limiter");

    // Bits 0, 2 and 3 are set, so the picture below has a checked toggle 0 in blue next to an
    // unchecked toggle 1 in the bar colour.
    report(PARAM_AUX_FOLLOW, 0b001101);
    open(STRIP_AUX_MAIN);
    const QImage main = shot("output_main");
    EXPECT_TRUE(
        colour_near(main, in_window(st->strip->name_tag(), QPoint(3, 3)), rgb565(COLOR_TAG_MAIN)));
    tap(st->group_button);
    aux_follow_state* ed = aux_follow_of(sub_page(PAGE_OUTLINK));
    ASSERT_NE(ed, nullptr);
    const QImage follow = shot("output_main_aux_follow");
    EXPECT_TRUE(colour_near(follow, in_window(ed->toggles[0], QPoint(4, 4)),
                            palette_main(PALETTE_BLUE), PALETTE_TOLERANCE));
    EXPECT_TRUE(colour_near(follow, in_window(ed->toggles[1], QPoint(4, 4)), rgb565(COLOR_BAR)));
}

}  // namespace
