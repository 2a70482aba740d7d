// The input channel page in the program's main column: reached from the layer page, edited
// with real mouse and key events, and checked by what the user sees and what is written.
#include "pages/input_page.h"

#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "geometry/meter_math.h"
#include "home_fixture.h"
#include "kit/radio_group.h"
#include "kit/ui_kit_overlays.h"
#include "pages/dyn_editor.h"
#include "pages/edit_model.h"
#include "protocol/outbound.h"
#include "values/eq_math.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "values/value_step.h"
#include "widgets/channel_strip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/eq_graph.h"
#include "widgets/image_view.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

namespace {

using namespace home_test;

// Opens the input page and keeps its state in st, which is null until one of the open helpers has
// run. The tests then compare the widgets with the parameter table, usually through param_text, so
// they do not depend on how a value is formatted. Channels count from 0 here, as in the table.
class input_ui : public home_screen {
  protected:
    // Opens the page for a channel the way the user does: the strip's enter button.
    void open_from_layer(int channel) {
        // The strip's own layer is shown first, because strip_of is asked for a widget that the
        // tap has to hit.
        nav_to(PAGE_HOME_LAYER, strip_layer(strip_slot(STRIP_CHANNEL, channel)));
        settle();
        channel_strip* s = layer_page_state_get()->strip_of(STRIP_CHANNEL, channel);
        ASSERT_NE(s, nullptr);
        // Taps go through the window at the widget's position, so a strip scrolled out of view
        // would not receive one. The scroll is followed by settle so that the position is final
        // before the tap.
        layer_page_state_get()->layers[layer_page_state_get()->shown_layer].panel->scroll_to_view(
            s, false);
        settle();
        tap(s->enter_button());
        settle();
        ASSERT_EQ(current_page_id(), PAGE_INPUT);
        st = input_page_state_get();
        ASSERT_NE(st, nullptr);
        // A failed ASSERT leaves just this helper, not the calling test, which would go on with
        // whatever st holds.
        ASSERT_EQ(st->channel, channel);
    }
    void open(int channel) {
        // Goes straight to the page and works while it is already showing another channel; st is
        // fetched again after the change.
        nav_to(PAGE_INPUT, channel);
        settle();
        st = input_page_state_get();
        ASSERT_NE(st, nullptr);
    }
    uint16_t id(int sub, int channel = -1) const {
        // Channel -1 stands for the channel now open, so st must be set by then. Tests that look
        // at a partner strip pass its number.
        return param_id(BLOCK_CHANNEL, channel < 0 ? st->channel : channel, sub);
    }
    // The data center reports a value.
    static void report(uint16_t id, uint16_t v) {
        // The table is written before the page is told, so that a page reading the table on the
        // notification finds the new value.
        param_put(id, v);
        page_param_changed(id, v, true);
    }
    void choose_item(value_box* tab, int item) { tap(tab, tab->item_area(item).center()); }
    QPoint handle(eq_band* band) const {
        // The centre is in the graph's own coordinates, and its fraction is cut off to get a whole
        // pixel.
        const eq_point p = st->graph->handle_center(*band);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }

    input_page_state* st = nullptr;
};

TEST_F(input_ui, enter_on_the_layer_page_opens_the_channel_with_its_values) {
    // Reported before the page is opened, so the tile can show 24 dB only if entering the page
    // reads the table.
    report(param_id(BLOCK_CHANNEL, 0, CH_GAIN), value_from_display(KIND_GAIN, 24));
    open_from_layer(0);
    EXPECT_EQ(st->gain->value().toStdString(), param_text(id(CH_GAIN)));
    EXPECT_EQ(st->sends[INPUT_SEND_MAIN_L]->value().toStdString(), param_text(id(CH_SEND_MAIN_L)));
    EXPECT_EQ(st->tabs[2]->item(0).toStdString(), param_text(id(CH_BAND_FREQ)));
    EXPECT_EQ(st->strip->name_label()->text().toStdString(), strip_long_name(STRIP_CHANNEL, 0));
    EXPECT_TRUE(st->gain->isVisible());
    EXPECT_TRUE(st->link->isVisible());
    EXPECT_EQ(st->link->text().toStdString(), "LINK1&2");
    EXPECT_EQ(st->model->selected(), nullptr);
    // The meters run while the page is shown and must stop on leaving it, as checked after the
    // change to the home page.
    EXPECT_TRUE(st->meters.running());
    // The graph's band 1 follows the table, not its initial 50 Hz.
    EXPECT_NEAR(st->graph->band(0)->freq, param_display_value(id(CH_BAND_FREQ)), 0.01);
    nav_to(PAGE_HOME, 0);
    settle();
    EXPECT_FALSE(st->meters.running());
}

TEST_F(input_ui, dragging_a_band_handle_writes_its_frequency_and_gain_and_selects_its_tab) {
    open(0);
    eq_band* band = st->graph->band(1);
    // Taken once before the drag and used as the base for all offsets, because the handle itself
    // moves along with the mouse.
    const QPoint from = handle(band);
    press(st->graph, from);
    move(st->graph, from + QPoint(40, -30));
    move(st->graph, from + QPoint(60, -45));
    release(st->graph, from + QPoint(60, -45));
    settle();
    // The bands' parameters lie four ids apart, so + 4 addresses band 1. Its tab is number 3,
    // since band 0 has tab 2.
    const uint16_t freq = param_get(id(CH_BAND_FREQ + 4));
    const uint16_t gain = param_get(id(CH_BAND_GAIN + 4));
    EXPECT_NE(freq, param_default(id(CH_BAND_FREQ + 4)));
    EXPECT_NE(gain, param_default(id(CH_BAND_GAIN + 4)));
    EXPECT_GT(param_display_value(id(CH_BAND_GAIN + 4)), 0.0);  // dragged upwards
    // A drag has to do more than change the local table: both values must also be queued for
    // sending.
    EXPECT_TRUE(param_write_pending(id(CH_BAND_FREQ + 4)));
    EXPECT_TRUE(param_write_pending(id(CH_BAND_GAIN + 4)));
    // The tab shows what was written and is the selection, on its frequency item.
    EXPECT_EQ(st->tabs[3]->item(0).toStdString(), param_text(id(CH_BAND_FREQ + 4)));
    EXPECT_EQ(st->tabs[3]->item(1).toStdString(), param_text(id(CH_BAND_GAIN + 4)));
    EXPECT_EQ(st->model->selected(), st->tabs[3]);
    EXPECT_EQ(value_box_selected(st->tabs[3]), 0);
    EXPECT_EQ(st->model->selected_id, id(CH_BAND_FREQ + 4));
}

TEST_F(input_ui, the_low_pass_slope_item_is_wheeled_in_slope_mode_without_a_pencil) {
    open(0);
    report(id(CH_LP_SHAPE), param_default(id(CH_LP_SHAPE)));
    const uint16_t before = param_get(id(CH_LP_SHAPE));
    // Item 2 of the low-pass tab is the slope. Choosing it must switch the step mode as well as
    // the selected id, since the wheel uses both.
    choose_item(st->tabs[1], 2);
    EXPECT_EQ(st->model->step_mode, STEP_MODE_SLOPE);
    EXPECT_EQ(st->model->selected_id, id(CH_LP_SHAPE));
    EXPECT_FALSE(text_entry_icon() && text_entry_icon()->isVisible());
    page_encoder(0, -1);  // the factory slope is the steepest: one step down
    const uint16_t expected = value_step_kind(KIND_LP_SHAPE, before, -1, STEP_MODE_SLOPE, 0);
    // Guards the test itself: if the step had no effect at this value, the check below would pass
    // without the wheel doing anything.
    ASSERT_NE(expected, before);
    EXPECT_EQ(param_get(id(CH_LP_SHAPE)), expected);
    EXPECT_EQ(st->tabs[1]->item(2).toStdString(), filter_text(expected).slope_text);
}

TEST_F(input_ui, step_pad_drag_of_25_pixels_with_drag_step_10_gives_two_steps) {
    open(0);
    // The pad acts on the selected value, so the gain has to be selected before the drag.
    tap(st->gain);
    st->model->drag_step = 10;
    const uint16_t before = param_get(id(CH_GAIN));
    const QPoint start = st->pad->rect().center();
    press(st->pad, start);
    // Upwards is a smaller y and raises the value. 25 pixels at 10 per step make two whole steps,
    // and the remaining 5 have no effect.
    move(st->pad, start - QPoint(0, 25));
    release(st->pad, start - QPoint(0, 25));
    // Two single steps are chained, the second starting from the result of the first, just as the
    // drag passes through them.
    uint16_t expected = value_step_kind(KIND_GAIN, before, 1, 0, 0);
    expected = value_step_kind(KIND_GAIN, expected, 1, 0, 0);
    EXPECT_EQ(param_get(id(CH_GAIN)), expected);
    EXPECT_EQ(st->gain->value().toStdString(), param_text(id(CH_GAIN)));
}

TEST_F(input_ui, linking_3_and_4_from_channel_4_copies_its_settings_and_spreads_the_pans) {
    open(3);
    // Gives channel index 3 values of its own, so that equality after linking comes from the copy.
    // The two pans, 150 and 40, differ from each other and from the values that linking and
    // unlinking set.
    report(id(CH_GAIN, 3), value_from_display(KIND_GAIN, 30));
    report(id(CH_BAND_GAIN, 3), value_from_display(KIND_BAND_GAIN, 6));
    report(id(CH_FADER, 3), 0x8000 | 1100);
    report(id(CH_PAN, 3), 150);
    report(id(CH_PAN, 2), 40);
    // The button toggles, so the first tap links only if the pair starts unlinked.
    ASSERT_FALSE(stereo_link_get(BLOCK_CHANNEL, 3));
    tap(st->link);
    settle();
    for (int sub : {int{CH_GAIN}, int{CH_BAND_GAIN}, int{CH_FADER}, int{CH_SEND_MAIN_L}})
        EXPECT_EQ(param_get(id(sub, 2)), param_get(id(sub, 3))) << "sub " << sub;
    // The pans are the exception to the copying: the pair is spread to the two ends of the range,
    // 0 and 200, with 100 as the centre.
    EXPECT_EQ(param_get(id(CH_PAN, 2)), 0);
    EXPECT_EQ(param_get(id(CH_PAN, 3)), 200);
    EXPECT_TRUE(stereo_link_get(BLOCK_CHANNEL, 3));
    EXPECT_TRUE(st->link->isChecked());
    // The copied values must also be queued for sending, or the partner would change on screen
    // alone.
    EXPECT_TRUE(param_write_pending(id(CH_GAIN, 2)));

    tap(st->link);  // unlink: both pans back to the centre
    settle();
    EXPECT_FALSE(stereo_link_get(BLOCK_CHANNEL, 3));
    EXPECT_FALSE(st->link->isChecked());
    // Unlinking does not bring back the earlier 40 and 150.
    EXPECT_EQ(param_get(id(CH_PAN, 2)), 100);
    EXPECT_EQ(param_get(id(CH_PAN, 3)), 100);
    EXPECT_EQ(st->balance->value().toStdString(), param_text(id(CH_PAN, 3)));
}

TEST_F(input_ui, a_configured_pairs_main_right_box_shows_and_steps_the_partners_send) {
    // The rest of the test relies on strips 14 and 15 being a pair by configuration, not through
    // the link button.
    ASSERT_TRUE(strip_is_stereo(STRIP_CHANNEL, 14));
    open(14);
    EXPECT_FALSE(st->gain->isVisible());
    EXPECT_FALSE(st->link->isVisible());
    EXPECT_EQ(st->strip->meter_layout(), METER_LAYOUT_TWO);
    // The right side of the pair is kept in strip 15's word. The next report changes strip 14's
    // word to 1200, and the box must keep showing the 1000 of its partner.
    report(id(CH_SEND_MAIN_R, 15), LEVEL_ON_FLAG | 1000);
    report(id(CH_SEND_MAIN_R, 14), 1200);  // the first strip's own word is not shown
    EXPECT_EQ(st->sends[INPUT_SEND_MAIN_R]->value().toStdString(),
              param_text(id(CH_SEND_MAIN_R, 15)));
    EXPECT_TRUE(st->sends[INPUT_SEND_MAIN_R]->p());
    tap(st->sends[INPUT_SEND_MAIN_R]);
    EXPECT_EQ(st->model->selected_id, id(CH_SEND_MAIN_R, 15));
    // The wheel has to follow the selected id to strip 15; strip 14's word must still be 1200
    // afterwards.
    page_encoder(0, 1);
    EXPECT_EQ(param_get(id(CH_SEND_MAIN_R, 15)),
              value_step_kind(KIND_SEND, LEVEL_ON_FLAG | 1000, 1, 0, 0));
    EXPECT_EQ(param_get(id(CH_SEND_MAIN_R, 14)), 1200);

    open(0);  // a mono channel shows its gain and link again
    EXPECT_TRUE(st->gain->isVisible());
    EXPECT_EQ(st->strip->meter_layout(), METER_LAYOUT_ONE);
}

TEST_F(input_ui, long_press_switches_aux_and_effect_sends_but_not_the_mains) {
    open(0);
    // box is the index into the page's sends and sub the parameter behind it. The two mains are
    // listed to show that holding them changes nothing.
    const struct {
        int box;
        int sub;
        bool toggles;
    } cases[] = {{0, CH_SEND_AUX, true},
                 {6, CH_SEND_FX, true},
                 {INPUT_SEND_MAIN_L, CH_SEND_MAIN_L, false},
                 {INPUT_SEND_MAIN_R, CH_SEND_MAIN_R, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub);
        param_tile* box = st->sends[c.box];
        const uint16_t before = param_get(id(c.sub));
        press(box, box->rect().center());
        // The hold is made of clock time: 45 steps of 10 ms, with the due timers run after each.
        // Without it, press and release would be a plain tap.
        run_for(450);
        release(box, box->rect().center());
        settle();
        // The exclusive or flips the on flag alone, so the send's level must survive the switch.
        EXPECT_EQ(param_get(id(c.sub)), c.toggles ? before ^ LEVEL_ON_FLAG : before);
        EXPECT_EQ(box->p(), level_on_flag(param_get(id(c.sub))));
    }
}

TEST_F(input_ui, reset_bypass_and_the_dynamics_button) {
    open(0);
    // Moves two EQ settings away from their defaults, the high-pass frequency and the gain of band
    // 2 (+ 8 at four ids per band), and the input gain as the one that reset must spare.
    report(id(CH_HP_FREQ), value_from_display(KIND_HP_FREQ, 120));
    report(id(CH_BAND_GAIN + 8), value_from_display(KIND_BAND_GAIN, -6));
    report(id(CH_GAIN), value_from_display(KIND_GAIN, 20));
    tap(st->reset);
    // The tap on reset merely asks; the values go back once the dialog's action button is tapped.
    ASSERT_TRUE(confirm_visible());
    tap(confirm_dialog().action);
    for (int sub = 32; sub <= 57; ++sub)
        EXPECT_EQ(param_get(id(sub)), param_default(id(sub))) << "sub " << sub;
    EXPECT_NE(param_get(id(CH_GAIN)), param_default(id(CH_GAIN)));  // not an EQ setting

    tap(st->bypass);
    EXPECT_TRUE(st->bypass->isChecked());
    // The button and the parameter are opposites: bypass checked means EQ_ON is 0. A reported 1
    // must therefore release the button without a tap.
    EXPECT_EQ(param_get(id(CH_EQ_ON)), 0);
    report(id(CH_EQ_ON), 1);
    EXPECT_FALSE(st->bypass->isChecked());

    // Selects something first, so the cleared selection below is the work of opening the dynamics
    // overlay. A selected_id of -1 means none.
    tap(st->gain);
    tap(st->dynamics);
    settle();
    EXPECT_TRUE(st->sub_host->isVisible());
    EXPECT_EQ(st->sub_host->current_id(), PAGE_CHARTS);
    EXPECT_EQ(st->model->selected(), nullptr);
    EXPECT_EQ(st->model->selected_id, -1);
    open(1);  // entering hides the overlay again
    EXPECT_FALSE(st->sub_host->isVisible());
}

TEST_F(input_ui, a_hidden_dynamics_editor_takes_no_wheel_step) {
    open(0);
    tap(st->dynamics);
    settle();
    dyn_editor_state* ed = dyn_editor_of(st->sub_host->current());
    ASSERT_NE(ed, nullptr);
    tap(ed->threshold);
    settle();
    // Fixed to channel 0 and computed once, so it still names the same parameter after channel 1
    // has been opened.
    const uint16_t threshold = id(ed->subs.threshold, 0);
    const uint16_t before = param_get(threshold);
    page_encoder(0, -1);  // on screen, the wheel steps the selected limiter threshold
    const uint16_t stepped = param_get(threshold);
    // Proves that the wheel does reach this editor while it is visible; otherwise the unchanged
    // value at the end would say nothing.
    EXPECT_NE(stepped, before);
    open(1);  // the overlay hides; the editor keeps its state
    ASSERT_FALSE(st->sub_host->isVisible());
    // The notches add up to +1, not 0, so steps taken by the hidden editor could not cancel out
    // and go unnoticed.
    for (int notch : {-1, 1, 1})
        page_encoder(0, notch);
    EXPECT_EQ(param_get(threshold), stepped) << "channel 1's limiter moved while channel 2 showed";
}

TEST_F(input_ui, back_goes_to_the_layer_page_or_where_the_overview_handed_over) {
    open(0);
    tap(st->back);
    settle();
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);

    // The handover is set just around nav_to and emptied before back is tapped. The page therefore
    // has to take its return target on entry, and for aux 2 that is the output page.
    strip_return_handover_set({STRIP_AUX, 2});
    nav_to(PAGE_INPUT, 5);
    strip_return_handover_set({});
    settle();
    tap(st->back);
    settle();
    EXPECT_EQ(current_page_id(), PAGE_OUTPUT);
}

TEST_F(input_ui, strip_controls_write_the_channel_and_rename_falls_back_to_the_long_name) {
    open(2);
    tap(st->strip->mute_button());
    // Mute is stored inverted: a muted channel has CH_ON at 0.
    EXPECT_EQ(param_get(id(CH_ON)), 0);
    tap(st->strip->listen_button());
    EXPECT_EQ(param_get(id(CH_SOLO_L)), LEVEL_ON_UNITY);

    tap(st->strip->name_tag());
    QLineEdit* editor = text_entry_editor();
    ASSERT_TRUE(editor && editor->isVisible());
    QTest::keyClicks(editor, "Vox");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(st->strip->name_tag()->text().toStdString(), "Vox");
    EXPECT_STREQ(strip_name(strip_slot(STRIP_CHANNEL, 2)), "Vox");

    tap(st->strip->name_tag());
    // An empty name is not kept as blank: the long name takes its place both on the tag and in the
    // stored name. The editor is the same widget as before, so the pointer is reused.
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Return);
    const std::string long_name = strip_long_name(STRIP_CHANNEL, 2);
    EXPECT_EQ(st->strip->name_tag()->text().toStdString(), long_name);
    EXPECT_EQ(std::string(strip_name(strip_slot(STRIP_CHANNEL, 2))), long_name);
}

TEST_F(input_ui, channel_12_meters_show_the_louder_of_channels_12_and_14) {
    app.link_online = true;
    read_complete_set(true);
    // Where a meter settles for a steady level byte.
    auto settled = [](uint8_t level) {
        // Runs the meter's own step function 500 times from 0 on a constant level, so the expected
        // readings come from the same curve the strip uses.
        int32_t v = 0;
        for (int i = 0; i < 500; ++i)
            v = meter_next_value(v, level);
        return v;
    };
    auto put_byte = [](int channel, uint8_t b) {
        // A level byte is half of a parameter word, and the other half is preserved. With an old
        // word of 0x1234 and b = 0xF6, a high byte gives 0xF634 and a low byte 0x12F6.
        const auto m = strip_meter_param(STRIP_CHANNEL, channel);
        const uint16_t old = param_get(m->id);
        param_put(m->id, m->high_byte ? static_cast<uint16_t>((old & 0x00FF) | b << 8)
                                      : static_cast<uint16_t>((old & 0xFF00) | b));
    };
    // Level bytes are signed: -10 is louder than -40, and -128 quieter than both.
    constexpr uint8_t LOUD = 0xF6, QUIET = 0xD8, SILENT = 0x80;
    // If both levels settled at the same reading, the checks below could not tell which channel
    // was shown.
    ASSERT_NE(settled(LOUD), settled(QUIET));
    open(12);
    put_byte(12, QUIET);
    put_byte(14, LOUD);
    // Three seconds of clock time let the meter come to rest. The first check shows that channel
    // 14 counts; the second, with 14 silent, that channel 12 counts too.
    run_for(3000);
    EXPECT_EQ(channel_strip_get_meter(st->strip, 0), settled(LOUD));
    put_byte(14, SILENT);
    run_for(3000);
    EXPECT_EQ(channel_strip_get_meter(st->strip, 0), settled(QUIET));

    open(13);  // any other channel shows only its own byte
    put_byte(13, QUIET);
    put_byte(14, LOUD);
    run_for(3000);
    EXPECT_EQ(channel_strip_get_meter(st->strip, 0), settled(QUIET));
    // The online state lives outside the fixture, so the test puts it back itself.
    app.link_online = false;
    read_complete_set(false);
}

enum typed_end { BY_ENTER, BY_TAP_BESIDE, BY_ESCAPE };

// One way of ending an edit and its outcome. Escape is neither written nor refused: the text is
// dropped without a message.
struct typed_case {
    const char* what;
    bool band_gain;  // the first band's gain item, else the GAIN tile
    const char* typed;
    typed_end end;
    bool written;  // the text's value is stored; otherwise the old one stays
    bool refused;  // a red refusal is shown
};

TEST_F(input_ui,
       a_typed_value_commits_on_enter_and_on_a_tap_beside_and_unreadable_text_is_refused) {
    const typed_case cases[] = {
        {"Enter writes", false, "12", BY_ENTER, true, false},
        {"a tap beside writes, as for names", false, "30", BY_TAP_BESIDE, true, false},
        {"a tap beside writes a band gain", true, "4", BY_TAP_BESIDE, true, false},
        {"Escape cancels", false, "12", BY_ESCAPE, false, false},
        {"abc refused on Enter", false, "abc", BY_ENTER, false, true},
        {"abc refused on a tap beside", false, "abc", BY_TAP_BESIDE, false, true},
        {"a band gain refuses abc", true, "abc", BY_TAP_BESIDE, false, true},
    };
    for (const char* lang : {"en", "zh-cn"}) {
        lang_select(lang);
        // Opened again after the language change, since the refusal is later compared with the
        // title shown on the tile.
        open(0);
        for (const typed_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " " + lang);
            // A message left from the case before would be taken for a refusal of this one.
            toast_hide();
            const uint16_t target = id(c.band_gain ? CH_BAND_GAIN : CH_GAIN);
            // The start value 5 differs from each number typed below (12, 30 and 4), so a commit
            // always changes the value.
            report(target, value_from_display(c.band_gain ? KIND_BAND_GAIN : KIND_GAIN, 5));
            const uint16_t before = param_get(target);
            // Empties the queue, so a pending write found later can only come from the typed text.
            all_pending_drop();
            if (c.band_gain)
                choose_item(st->tabs[STRIP_PAGE_TAB_BAND], 1);
            else
                tap(st->gain);
            ASSERT_TRUE(text_entry_icon()->isVisible());
            tap(text_entry_icon());
            QLineEdit* editor = text_entry_editor();
            ASSERT_TRUE(editor && editor->isVisible());
            // The typed text has to replace the editor's content instead of being added to it.
            editor->selectAll();
            QTest::keyClicks(editor, c.typed);
            switch (c.end) {
                case BY_ENTER:
                    QTest::keyClick(editor, Qt::Key_Return);
                    break;
                case BY_ESCAPE:
                    QTest::keyClick(editor, Qt::Key_Escape);
                    break;
                case BY_TAP_BESIDE:  // on the graph, well away from the box
                    tap(st->graph, st->graph->rect().center());
                    break;
            }
            settle();
            EXPECT_FALSE(editor->isVisible());
            // value_parse is called just for the cases that are written, so unreadable text is not
            // passed to it here.
            EXPECT_EQ(param_get(target), c.written ? value_parse(c.typed, target, 0) : before);
            EXPECT_EQ(param_write_pending(target), c.written);
            // The field shows what is stored.
            const std::string shown = c.band_gain
                                          ? st->tabs[STRIP_PAGE_TAB_BAND]->item(1).toStdString()
                                          : st->gain->value().toStdString();
            EXPECT_EQ(shown, param_text(target));
            EXPECT_EQ(toast_visible(), c.refused);
            if (!c.refused) continue;
            const std::string said = toast_label()->text().toStdString();
            const value_limit_texts limits = value_limits(target);
            // The message names the field as the user sees it: the translated word for a band's
            // gain item, the tile's own title for GAIN.
            const std::string noun = c.band_gain ? tr("增益") : st->gain->title().toStdString();
            for (const std::string& m :
                 {std::string("\u201Cabc\u201D"), noun, limits.low, limits.high})
                EXPECT_NE(said.find(m), std::string::npos) << m << " not in: " << said;
            EXPECT_EQ(toast_label()->palette().color(QPalette::WindowText), rgb565(COLOR_ERROR));
            // The language is part of the file name, so the second round does not overwrite the
            // first one's picture.
            if (!c.band_gain) save_shot(std::string("typed_refused_").append(lang).c_str());
        }
    }
    // The English text in full.
    lang_select("en");
    // The limits are taken from value_limits, so the sentence is checked word for word without
    // fixing the range here.
    EXPECT_EQ(typed_refusal_text(id(CH_GAIN), "GAIN", "abc").toStdString(),
              "\u201Cabc\u201D is not a valid GAIN: type " + value_limits(id(CH_GAIN)).low +
                  " to " + value_limits(id(CH_GAIN)).high);
}

TEST_F(input_ui, screenshots_of_a_mono_channel_a_configured_pair_and_a_held_band) {
    open(0);
    tap(st->gain);
    run_for(200);  // the graph's coalesced recomputation
    save_shot("input_mono");
    open(14);
    run_for(200);
    save_shot("input_pair");
    open(0);
    eq_band* band = st->graph->band(2);
    const QPoint from = handle(band);
    press(st->graph, from);
    move(st->graph, from + QPoint(30, -40));
    // The picture is taken with the button still down, to show the band as it looks while held;
    // the release comes after it.
    run_for(200);
    settle();
    const QImage held = save_shot("input_held_band");
    release(st->graph, from + QPoint(30, -40));
    EXPECT_FALSE(held.isNull());
}

}  // namespace
