/*
 * Exercises the layer page and its channel strips in both directions. Taps, drags and wheel steps
 * are checked in the parameter table and its write marks; values reported as if by the data center
 * are checked on the strips. The fixture opens the first layer through its bar button and keeps
 * the page's state, which reaches strips of the other layers too, but a test shows a layer before
 * it taps or drags there. Periodic work such as meters and delayed refreshes advances only when a
 * test runs the hand-driven clock. The last test probes colours in pictures of the three layers.
 */
#include <string>
#include <utility>
#include <vector>

#include "pages/home_fixture.h"
#include "values/value_format.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"

namespace {

using namespace home_test;

class layer_ui : public home_screen {
  protected:
    // The base set-up must come first, since it builds the bar whose button is tapped here and the
    // pages behind it.
    void SetUp() override {
        home_screen::SetUp();
        show_layer(0);
        lp = layer_page_state_get();
        ASSERT_NE(lp, nullptr);
    }
    // Goes through the real button, so the bar's highlight and the current layer change along with
    // the page. A failed assertion here leaves only this helper; the calling test runs on.
    void show_layer(int k) {
        tap(bar->layer_button(k));
        settle();
        ASSERT_EQ(current_page_id(), PAGE_HOME_LAYER);
    }
    // Strips are found whether or not their layer is the one shown.
    channel_strip* strip(int type, int index) const { return lp->strip_of(type, index); }
    // The data center reports a value.
    static void report(uint16_t id, uint16_t v) {
        // The table is filled before the notification, so a handler that reads the value back
        // finds the new one.
        param_put(id, v);
        page_param_changed(id, v, true);
    }
    // The knob's place follows from the fader's current value, so a result holds only until the
    // value changes; the drags below ask again after each move.
    static QPoint knob_centre(fader* f) {
        const fader_rect k = fader_knob_rect(f->geometry_info(), f->knob_size().width(),
                                             f->knob_size().height(), f->value());
        return {(k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2};
    }
    layer_page_state* lp = nullptr;
};

enum button_kind { MUTE, LISTEN, PHANTOM };

// The parameter starts at initial, and two clicks in a row must give first and then second.
struct toggle_row {
    const char* name;
    int layer;
    int type;
    int index;
    button_kind button;
    int sub;
    uint16_t initial;
    uint16_t first;   // written by the first click
    uint16_t second;  // written by the second click
};

// The mute button drives an "on" parameter, so muting a sounding strip writes 0. Channel solo
// writes a level word: 0x84B0 and 0x44B0 both hold 0x4B0 = 1200, 0 dB, and differ in the top two
// bits. Starting from 0x43E8, whose level is 1000 or -20 dB, the first click writes 1200. Effect
// and aux solo instead switch between LEVEL_UNITY and a plain 0.
const toggle_row toggle_rows[] = {
    {"channel_mute", 0, STRIP_CHANNEL, 1, MUTE, CH_ON, 1, 0, 1},
    {"effect_mute", 2, STRIP_EFFECT, 0, MUTE, FX_ON, 1, 0, 1},
    {"aux_mute", 2, STRIP_AUX, 2, MUTE, AUX_ON, 1, 0, 1},
    {"main_mute", 2, STRIP_AUX, 8, MUTE, AUX_ON, 0, 1, 0},
    {"dca_on", 1, STRIP_DCA, 0, MUTE, DCA_ON, 0, 1, 0},
    {"channel_solo", 0, STRIP_CHANNEL, 2, LISTEN, CH_SOLO_L, 0, LEVEL_ON_UNITY, 0x44B0},
    {"channel_solo_keeps_level", 1, STRIP_CHANNEL, 11, LISTEN, CH_SOLO_L, 0x43E8, 0x84B0, 0x44B0},
    {"effect_solo", 2, STRIP_EFFECT, 1, LISTEN, FX_SOLO_L, 0, LEVEL_UNITY, 0},
    {"aux_solo", 2, STRIP_AUX, 0, LISTEN, AUX_SOLO_L, 0, LEVEL_UNITY, 0},
    {"channel_phantom", 0, STRIP_CHANNEL, 3, PHANTOM, CH_PHANTOM, 0, 1, 0},
    {"stereo_channel_mute", 1, STRIP_CHANNEL, 14, MUTE, CH_ON, 1, 0, 1},
};

TEST_F(layer_ui, strip_buttons_write_their_parameter_quietly_and_mark_it_for_sending) {
    for (const toggle_row& r : toggle_rows) {
        SCOPED_TRACE(r.name);
        show_layer(r.layer);
        channel_strip* s = strip(r.type, r.index);
        ASSERT_NE(s, nullptr);
        // The strip type serves directly as the block number of the parameter id.
        const uint16_t id = param_id(r.type, r.index, r.sub);
        report(id, r.initial);
        // Marks left by earlier rows or the set-up would make the pending check below pass without
        // a click.
        param_write_marks().drop_all();
        strip_button* b = r.button == MUTE     ? s->mute_button()
                          : r.button == LISTEN ? s->listen_button()
                                               : s->phantom_button();
        tap(b);
        EXPECT_EQ(param_get(id), r.first);
        EXPECT_TRUE(param_write_pending(id));
        // No report arrives between the two taps, so the second one has to toggle from the value
        // the first one stored.
        tap(b);
        EXPECT_EQ(param_get(id), r.second);
    }
}

TEST_F(layer_ui, a_channel_muted_here_shows_muted_once_the_data_center_confirms) {
    channel_strip* s = strip(STRIP_CHANNEL, 0);
    const uint16_t id = param_id(BLOCK_CHANNEL, 0, CH_ON);
    report(id, 1);
    EXPECT_FALSE(channel_strip_is_muted(s));
    tap(s->mute_button());
    // The tap is checked in the table alone; the strip's look is checked after the report that
    // follows.
    EXPECT_EQ(param_get(id), 0);
    report(id, 0);
    EXPECT_TRUE(channel_strip_is_muted(s));
    report(id, 1);
    EXPECT_FALSE(channel_strip_is_muted(s));
}

TEST_F(layer_ui, dragging_the_pan_writes_the_balance_word) {
    channel_strip* s = strip(STRIP_CHANNEL, 4);
    const uint16_t id = param_id(BLOCK_CHANNEL, 4, CH_PAN);
    param_write_marks().drop_all();
    strip_slider* pan = s->pan_slider();
    // The pan word runs from 0 to 200 with the centre at 100, and the strip shows the word minus
    // 100. Both moves end 50 pixels beyond the bar, so the value must stop at the ends of the
    // range.
    const QRect r = pan->bar_rect();
    press(pan, r.center());
    move(pan, QPoint(r.left() - 50, r.center().y()));
    EXPECT_EQ(param_get(id), 0);  // L 100 %
    move(pan, QPoint(r.right() + 50, r.center().y()));
    release(pan, QPoint(r.right() + 50, r.center().y()));
    EXPECT_EQ(param_get(id), 200);  // R 100 %
    EXPECT_TRUE(param_write_pending(id));
    EXPECT_EQ(channel_strip_get_pan(s), 100);
}

TEST_F(layer_ui, dragging_a_fader_writes_the_level_keeps_the_flags_and_moves_the_bar) {
    struct row {
        const char* name;
        int layer, type, index, sub;
    };
    const row rows[] = {{"channel", 0, STRIP_CHANNEL, 5, CH_FADER},
                        {"dca", 1, STRIP_DCA, 1, DCA_FADER},
                        {"main", 2, STRIP_AUX, 8, AUX_FADER},
                        {"effect", 2, STRIP_EFFECT, 0, FX_FADER}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        show_layer(r.layer);
        const uint16_t id = param_id(r.type, r.index, r.sub);
        // Both flags are set so that losing either during the drag would show. The fader counts
        // tenths of a dB around unity: 1200 - 1200 = 0.
        report(id, LEVEL_ON_FLAG | LEVEL_OFF_FLAG | 1200);
        param_write_marks().drop_all();
        fader* f = strip(r.type, r.index)->strip_fader();
        ASSERT_EQ(f->value(), 0);
        press(f, knob_centre(f));
        move(f, QPoint(knob_centre(f).x(), f->height() + 100));  // far below: off
        EXPECT_EQ(param_get(id), LEVEL_ON_FLAG | LEVEL_OFF_FLAG | 0);
        EXPECT_EQ(bar->fader_bar_value(strip_slot(r.type, r.index)), 0);
        // Still the same drag, as there was no release at the bottom. The top is 1300, so the
        // label reads (1300 - 1200) / 10 = 10.0 dB, and the bar stands at its top entry, 90.
        move(f, QPoint(knob_centre(f).x(), -100));  // far above: +10 dB
        release(f, QPoint(knob_centre(f).x(), -100));
        EXPECT_EQ(param_get(id), LEVEL_ON_FLAG | LEVEL_OFF_FLAG | 1300);
        EXPECT_TRUE(param_write_pending(id));
        EXPECT_EQ(bar->fader_bar_value(strip_slot(r.type, r.index)), 90);
        EXPECT_EQ(strip(r.type, r.index)->level_label()->text(), QStringLiteral("10.0dB"));
    }
}

TEST_F(layer_ui, the_enter_button_opens_the_page_of_the_strip) {
    tap(strip(STRIP_CHANNEL, 6)->enter_button());
    EXPECT_EQ(current_page_id(), PAGE_INPUT);
    // The enter button has left the layer page, so a layer must be shown again before the next
    // strip can be tapped.
    show_layer(1);
    tap(strip(STRIP_DCA, 1)->enter_button());
    EXPECT_EQ(current_page_id(), PAGE_DCA);
    show_layer(2);
    tap(strip(STRIP_EFFECT, 1)->enter_button());
    EXPECT_EQ(current_page_id(), PAGE_EFX);
}

TEST_F(layer_ui, notified_changes_move_the_strip_controls) {
    channel_strip* ch = strip(STRIP_CHANNEL, 7);
    // The fader gets 1100 - 1200 = -100, labelled -10.0dB; the pan below gets 70 - 100 = -30,
    // labelled L 30%.
    report(param_id(BLOCK_CHANNEL, 7, CH_FADER), LEVEL_ON_FLAG | 1100);
    EXPECT_EQ(ch->strip_fader()->value(), -100);
    EXPECT_EQ(ch->level_label()->text(), QStringLiteral("-10.0dB"));
    report(param_id(BLOCK_CHANNEL, 7, CH_PAN), 70);
    EXPECT_EQ(channel_strip_get_pan(ch), -30);
    EXPECT_EQ(ch->pan_label()->text(), QStringLiteral("L 30%"));
    report(param_id(BLOCK_CHANNEL, 7, CH_PHANTOM), 1);
    EXPECT_TRUE(channel_strip_is_phantom_on(ch));
    report(param_id(BLOCK_CHANNEL, 7, CH_SOLO_L), LEVEL_ON_UNITY);
    EXPECT_TRUE(channel_strip_is_listening(ch));
    // The level in 0x44B0 is still 1200, so listening ends because of the flag bits, not because
    // of a zero level.
    report(param_id(BLOCK_CHANNEL, 7, CH_SOLO_L), 0x44B0);
    EXPECT_FALSE(channel_strip_is_listening(ch));
    report(param_id(BLOCK_CHANNEL, 7, CH_ON), 0);
    EXPECT_TRUE(channel_strip_is_muted(ch));

    // The first layer is still the one shown: strips of the other layers must follow notifications
    // too. The fader level here carries no flag, and 1250 still gives 50.
    channel_strip* fx = strip(STRIP_EFFECT, 1);
    report(param_id(BLOCK_EFFECT, 1, FX_TYPE), 3);
    ASSERT_NE(fx->caption(), nullptr);
    EXPECT_EQ(fx->caption()->text(), QString::fromUtf8(effect_type_name(3)));
    report(param_id(BLOCK_EFFECT, 1, FX_FADER), 1250);
    EXPECT_EQ(fx->strip_fader()->value(), 50);

    channel_strip* dca = strip(STRIP_DCA, 0);
    report(param_id(BLOCK_DCA, 0, DCA_ON), 1);
    EXPECT_TRUE(channel_strip_is_muted(dca));  // "on" shows checked
    report(param_id(BLOCK_DCA, 0, DCA_FADER), 1000);
    EXPECT_EQ(dca->strip_fader()->value(), -200);

    // Ids of strips in no layer, and unrelated subs, change nothing.
    report(param_id(BLOCK_CHANNEL, 20, CH_FADER), 1300);
    // A gain change carries the id of the very strip checked below, so its fader must still hold
    // the -100 from the start.
    report(param_id(BLOCK_CHANNEL, 7, CH_GAIN), 30);
    EXPECT_EQ(ch->strip_fader()->value(), -100);
}

TEST_F(layer_ui, aux_follow_mask_0b100001_shows_aux_outputs_1_and_6_on_the_main_strip) {
    show_layer(2);
    members_panel* m = strip(STRIP_AUX, 8)->members();
    ASSERT_NE(m, nullptr);
    // Bits 0 and 5 stand for members 0 and 5 of section 1, labelled from one as 1 and 6. An empty
    // mask hides the whole section again.
    report(PARAM_AUX_FOLLOW, 0b100001);
    EXPECT_TRUE(m->section_visible(1));
    EXPECT_FALSE(m->section_visible(0));
    // isHidden tells a member's own state, whatever the visibility of its parents.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(!m->member(1, i)->isHidden(), i == 0 || i == 5) << i;
    EXPECT_EQ(m->member(1, 5)->text(), QStringLiteral("6"));
    report(PARAM_AUX_FOLLOW, 0);
    EXPECT_FALSE(m->section_visible(1));
}

TEST_F(layer_ui, dca_membership_fills_the_members_panel_of_the_dca_strips) {
    show_layer(1);
    dca_member_set(0, 3, true);
    // Members are numbered by strip slot. Aux outputs start at slot 28, so 36 is aux index 8,
    // found below as member 8 of section 1, while channel 3 is member 3 of section 0.
    dca_member_set(0, 36, true);  // main output
    members_panel* m = strip(STRIP_DCA, 0)->members();
    EXPECT_FALSE(m->section_visible(0));  // after the asynchronous refresh only
    EXPECT_TRUE(lp->member_refresh_pending);
    // One 10 ms clock step is enough to run the delayed refresh, which serves both membership
    // changes at once.
    run_for(10);
    EXPECT_FALSE(lp->member_refresh_pending);
    EXPECT_TRUE(m->section_visible(0));
    EXPECT_FALSE(m->member(0, 3)->isHidden());
    EXPECT_FALSE(m->member(1, 8)->isHidden());
    EXPECT_FALSE(strip(STRIP_DCA, 1)->members()->section_visible(0));
}

TEST_F(layer_ui, the_wheel_steps_the_selected_pan_of_the_shown_layer_only) {
    const uint16_t pan2 = param_id(BLOCK_CHANNEL, 2, CH_PAN);
    report(pan2, 100);
    param_write_marks().drop_all();
    page_encoder(0, 1);  // nothing selected
    EXPECT_FALSE(writes_pending());
    strip_slider* pan = strip(STRIP_CHANNEL, 2)->pan_slider();
    tap(pan, pan->bar_rect().center());  // selects it (and moves it under the finger)
    EXPECT_EQ(radio_group_selected(lp->pan_selection), pan);
    EXPECT_TRUE(pan->isChecked());
    // The tap moved the pan, so it is put back to the centre to give the wheel a known start: one
    // step up makes 101, two down make 99.
    report(pan2, 100);
    page_encoder(0, 1);
    EXPECT_EQ(param_get(pan2), 101);
    EXPECT_EQ(channel_strip_get_pan(strip(STRIP_CHANNEL, 2)), 1);
    page_encoder(0, -1);
    page_encoder(0, -1);
    EXPECT_EQ(param_get(pan2), 99);
    // An enter clears the selection.
    nav_to(PAGE_HOME_LAYER, LAYER_ARG_KEEP);
    EXPECT_EQ(radio_group_selected(lp->pan_selection), nullptr);
    // Selected while another page is shown: the wheel belongs to that page.
    nav_to(PAGE_HOME, 0);
    // The enter above cleared the selection, so it is made by hand; otherwise the wheel would do
    // nothing for want of a selection, whichever page is shown.
    radio_group_select(lp->pan_selection, pan);
    page_encoder(0, 1);
    EXPECT_EQ(param_get(pan2), 99);
}

TEST_F(layer_ui, stereo_and_effect_strips_take_no_pan_selection) {
    int count = 0;
    const auto& members = radio_group_members(lp->pan_selection, &count);
    // The group spans layers: channels 0 to 9 are on the first and 10 to 13 on the second.
    EXPECT_EQ(count, 14 - 0);  // channels 0..13; 14/15 and 24/25 are stereo
    for (QWidget* m : members)
        EXPECT_NE(m, strip(STRIP_CHANNEL, 14)->pan_slider());
}

TEST_F(layer_ui, meters_follow_the_shown_layer_while_online_after_a_complete_read) {
    // A meter word holds two neighbouring channels, the even one in the low byte; words start at
    // id 2, so channels 14 and 15 share id 2 + 14 / 2 = 9.
    param_put(2, 14 << 8 | 0);  // channel 0: level 0, channel 1: level 14
    param_put(9, 14 << 8 | 0);  // channels 14/15 on layer 2
    run_for(100);
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 0), 0), 0);  // offline
    app.link_online = 1;
    read_complete_set(true);
    run_for(50);
    // Level 0 draws 70 and level 14 draws 120, so a meter at 0 means that no level was applied,
    // not that the level was 0.
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 0), 0), 70);
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 1), 0), 120);
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 14), 0), 0);  // not shown
    // The ten channels of the shown layer fill five words, ids 2 to 6, and these are asked for
    // again. Word 9 belongs to a layer not shown and is left alone.
    for (int id = 2; id <= 6; ++id)
        EXPECT_TRUE(param_read_pending(id)) << id;
    EXPECT_FALSE(param_read_pending(9));
    show_layer(1);
    run_for(50);
    // A stereo strip has two meters, the first for channel 14 and the second for 15.
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 14), 0), 70);
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 14), 1), 120);
    nav_to(PAGE_HOME, 0);
    // With the home page shown the meters stand still: the new word is in the table, but the strip
    // keeps its 120.
    param_put(9, 0x8080);
    run_for(100);
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 14), 1), 120);
}

TEST_F(layer_ui, meters_fall_to_zero_when_the_link_goes_offline) {
    param_put(2, 14 << 8 | 14);
    app.link_online = 1;
    read_complete_set(true);
    run_for(50);
    ASSERT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 0), 0), 120);
    ASSERT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 1), 0), 120);
    app.link_online = 0;  // silence, or "Demo" after being online: the table keeps the levels
    run_for(40);
    EXPECT_LT(channel_strip_get_meter(strip(STRIP_CHANNEL, 0), 0), 120);  // falling
    // The fall from 120 to 0 has to be over within 640 ms of going offline.
    run_for(600);
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 0), 0), 0);
    EXPECT_EQ(channel_strip_get_meter(strip(STRIP_CHANNEL, 1), 0), 0);
    // The stored levels are untouched, so the fall comes from the link state and not from the
    // table.
    EXPECT_EQ(param_get(2), 14 << 8 | 14);
}

TEST_F(layer_ui, arrows_show_where_the_shown_layer_can_scroll) {
    auto* panel = lp->layers[0].panel;
    ASSERT_GT(panel->scroll_right(), 0);  // ten strips of at least 140 do not fit 1280
    // The arrows are looked at after a timer step here, but directly after the scroll and the drag
    // below.
    run_for(10);
    EXPECT_FALSE(lp->left_arrow->isVisible());
    EXPECT_TRUE(lp->right_arrow->isVisible());
    panel->scroll_to(panel->scroll_right(), false);
    EXPECT_TRUE(lp->left_arrow->isVisible());
    EXPECT_FALSE(lp->right_arrow->isVisible());
    // A drag on a strip's background scrolls back.
    channel_strip* s = strip(STRIP_CHANNEL, 3);
    // Eight pixels above the name tag, so that the press does not land on the tag itself.
    const QPoint at(s->width() / 2, s->name_tag()->geometry().top() - 8);
    press(s, at);
    move(s, at + QPoint(400, 0));
    release(s, at + QPoint(400, 0));
    EXPECT_EQ(panel->scroll_left(), 0);
    EXPECT_FALSE(lp->left_arrow->isVisible());
    // The second layer fits the window, so neither arrow may appear.
    show_layer(1);
    EXPECT_FALSE(lp->left_arrow->isVisible());
    EXPECT_FALSE(lp->right_arrow->isVisible());
}

TEST_F(layer_ui, linked_pairs_of_the_shown_layer_get_a_link_icon) {
    stereo_link_set(BLOCK_CHANNEL, 2, true);
    // Entering again with LAYER_ARG_KEEP lets the page take up the new pair without changing the
    // layer.
    nav_to(PAGE_HOME_LAYER, LAYER_ARG_KEEP);
    run_for(50);
    settle();
    int shown = 0;
    for (image_view* icon : lp->layers[0].link_icons) {
        if (!icon->isVisible()) continue;
        ++shown;
        const QRect r = strip(STRIP_CHANNEL, 2)->geometry();
        // QRect::right() is the last column inside the strip, so one more gives the edge shared
        // with the next strip, where the icon is centred.
        EXPECT_NEAR(icon->geometry().center().x(), r.right() + 1, 2);
        EXPECT_NEAR(icon->geometry().center().y(), r.center().y(), 2);
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(layer_ui, show_relabels_the_strips_in_the_current_language) {
    // The name is stored without a notification; leaving the page and showing the layer again is
    // what brings it to the tag.
    strip_name_put(1, "Vocal", 5);
    nav_to(PAGE_HOME, 0);
    show_layer(0);
    EXPECT_EQ(strip(STRIP_CHANNEL, 1)->name_tag()->text(), QStringLiteral("Vocal"));
    EXPECT_EQ(strip(STRIP_CHANNEL, 1)->mute_button()->text(), QStringLiteral("MUTE"));
    show_layer(1);
    // A DCA strip uses the same button but labels it ON, and without a stored name its tag counts
    // from one.
    EXPECT_EQ(strip(STRIP_DCA, 0)->mute_button()->text(), QStringLiteral("ON"));
    EXPECT_EQ(strip(STRIP_DCA, 0)->name_tag()->text(), QStringLiteral("DCA1"));
}

TEST_F(layer_ui, screenshots_of_the_three_layers) {
    stereo_link_set(BLOCK_CHANNEL, 0, true);
    for (int ch = 0; ch < 26; ++ch) {
        // The levels run from 700, -50 dB, to 1250, +5 dB, and the pans below from 0 to 180, so
        // that neighbouring strips look different.
        param_set(param_id(BLOCK_CHANNEL, ch, CH_FADER),
                  LEVEL_ON_FLAG | static_cast<uint16_t>(700 + 50 * (ch % 12)));
        param_set(param_id(BLOCK_CHANNEL, ch, CH_PAN), static_cast<uint16_t>(20 * (ch % 10)));
    }
    param_set(param_id(BLOCK_CHANNEL, 3, CH_ON), 0);
    param_set(param_id(BLOCK_CHANNEL, 5, CH_PHANTOM), 1);
    param_set(param_id(BLOCK_CHANNEL, 6, CH_SOLO_L), LEVEL_ON_UNITY);
    dca_member_set(0, 2, true);
    dca_member_set(0, 10, true);
    dca_member_set(1, 14, true);
    param_set(PARAM_AUX_FOLLOW, 0b100001);
    // The mask keeps both bytes of a word within 0 to 15: id 30 gives 1110 = 0x456, stored as
    // 0x0406, levels 6 and 4.
    for (int id = 2; id <= 47; ++id)
        param_put(id, static_cast<uint16_t>((id * 37) & 0x0F0F));
    app.link_online = 1;
    read_complete_set(true);
    // The bar's indicator is set by its own call, while the flag in app drives the meters.
    global_bar_set_link(true);
    struct tag_row {
        int layer, type, index;
        QColor colour;
        int tolerance;
    };
    const tag_row tag_rows[] = {
        {0, STRIP_CHANNEL, 0, QColor("#848284"), COLOUR_TOLERANCE},
        {1, STRIP_CHANNEL, 10, QColor("#848284"), COLOUR_TOLERANCE},
        {1, STRIP_CHANNEL, 14, QColor("#4CAF50"), PALETTE_TOLERANCE},
        {1, STRIP_DCA, 0, QColor("#F78663"), COLOUR_TOLERANCE},
        {2, STRIP_EFFECT, 0, QColor("#F7AE3A"), COLOUR_TOLERANCE},
        {2, STRIP_AUX, 0, QColor("#738AC5"), COLOUR_TOLERANCE},
        {2, STRIP_AUX, 8, QColor("#E60010"), COLOUR_TOLERANCE},
    };
    const QColor red("#FF0000"), button_grey("#4A494A");
    const char* names[] = {"home_layer_1", "home_layer_2", "home_layer_3"};
    for (int k = 0; k < LAYER_COUNT; ++k) {
        SCOPED_TRACE(names[k]);
        show_layer(k);
        run_for(100);
        const QImage shot = save_shot(names[k]);
        // Probe points are in window coordinates and fit the picture only if it has exactly the
        // window's size.
        ASSERT_EQ(shot.size(), QSize(1280, 800));

        // Only the shown layer's bar button is highlighted.
        for (int b = 0; b < LAYER_COUNT; ++b) {
            QWidget* button = bar->layer_button(b);
            const QPoint at = in_window(button, {button->width() - 3, button->height() / 2});
            EXPECT_TRUE(colour_near(shot, at, b == k ? BAR_CHECKED : BAR_GREY, PALETTE_TOLERANCE))
                << "layer button " << b;
        }

        int on_screen = 0;
        for (channel_strip* s : lp->layers[k].strips) {
            const QPoint left = in_window(s, {0, 0});
            // A strip cut off by a side of the window is skipped, as its probe points could lie
            // outside the picture.
            if (left.x() < 0 || left.x() + s->width() > shot.width()) continue;
            ++on_screen;
            SCOPED_TRACE(s->name_tag()->text().toStdString());
            EXPECT_TRUE(colour_near(shot, in_window(s, {2, s->height() / 4}), QColor("#313131")));
            // Two probes at one height tell the border from the filling: column 0 has the frame
            // colour, column 2 already the background.
            box_label* level = s->level_label();
            EXPECT_TRUE(
                colour_near(shot, in_window(level, {0, level->height() / 2}), QColor("#197984")));
            EXPECT_TRUE(
                colour_near(shot, in_window(level, {2, level->height() / 2}), QColor("#424552")));
            strip_button* enter = s->enter_button();
            EXPECT_TRUE(
                colour_near(shot, in_window(enter, {2, enter->height() / 2}), QColor("#737173")));
            // Of the set-up above, CH4 is muted, CH6 has +48V on and CH7 is soloed.
            const bool ch4 = s == strip(STRIP_CHANNEL, 3), ch6 = s == strip(STRIP_CHANNEL, 5),
                       ch7 = s == strip(STRIP_CHANNEL, 6);
            // The three strips are on the first layer, so on the other two every visible button
            // must be grey.
            const std::pair<strip_button*, bool> toggles[] = {
                {s->mute_button(), ch4}, {s->phantom_button(), ch6}, {s->listen_button(), ch7}};
            for (const auto& [b, on] : toggles) {
                if (b->invisible()) continue;
                EXPECT_TRUE(
                    colour_near(shot, in_window(b, {2, b->height() / 2}), on ? red : button_grey))
                    << b->text().toStdString();
            }
        }
        // The first layer scrolls; the others fit the screen.
        if (k == 0)
            EXPECT_LT(on_screen, static_cast<int>(lp->layers[k].strips.size()));
        else
            EXPECT_EQ(on_screen, static_cast<int>(lp->layers[k].strips.size()));

        // These rows need no check for cut-off strips: the first layer has only channel 0, its
        // first strip, and the other layers fit the window.
        for (const tag_row& r : tag_rows) {
            if (r.layer != k) continue;
            box_label* tag = strip(r.type, r.index)->name_tag();
            EXPECT_TRUE(
                colour_near(shot, in_window(tag, {2, tag->height() / 2}), r.colour, r.tolerance))
                << tag->text().toStdString();
        }
    }
}

}  // namespace
