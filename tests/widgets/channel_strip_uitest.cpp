/*
 * Drives a channel strip with simulated mouse input and checks what it reports, shows and lays
 * out. The fixture builds one strip and records its actions along two routes, the handler and the
 * Qt signal, so tests can compare the order of reports and confirm that setters make none. Further
 * tests cover hiding, the meter layouts, the members panel and the caption. The last one dresses
 * several strips as a page would, takes a picture and compares colours at chosen points.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCoreApplication>

#include "app/ui_reset.h"
#include "kit/theme.h"
#include "widget_test_util.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"

namespace {

using namespace widget_test;

// The label is read inside the handler, because after the call it already shows the new level and
// the order of report and text could not be told.
struct action_record {
    int action;
    uint32_t user_data;
    QString level_text;  // the level text when the action arrived
};

class strip_ui : public testing::Test {
  protected:
    void SetUp() override {
        // State and fonts are set up before the strip is created, so that it is built under the
        // same conditions in each test.
        ui_state_reset();
        load_fonts();
        s = channel_strip_create(nullptr);
        // The strip is created without a parent, so no Qt object deletes it; `owner` does, and `s`
        // is a plain pointer for the tests to use.
        owner.reset(s);
        s->resize(140, 700);
        channel_strip_set_handler(
            s,
            [this](channel_strip* from, int action, uint32_t data) {
                // The handler has to name the strip that sent the action, which lets one handler
                // serve several strips.
                EXPECT_EQ(from, s);
                handled.push_back({action, data, s->level_label()->text()});
            },
            0x0105);
        // Records the second route separately. The handler and the signal must agree in content
        // and order.
        QObject::connect(s, &channel_strip::actionTriggered,
                         [this](int action) { signalled.push_back(action); });
        s->show();
    }

    std::vector<int> handled_actions() const {
        std::vector<int> out;
        for (const action_record& r : handled)
            out.push_back(r.action);
        return out;
    }

    // The centre of the knob in the fader's own coordinates, worked out from its current value.
    // Take it before the drag starts, as the knob moves away from it afterwards.
    QPoint fader_knob() const {
        const fader* f = s->strip_fader();
        const fader_rect k = fader_knob_rect(f->geometry_info(), f->knob_size().width(),
                                             f->knob_size().height(), f->value());
        return {(k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2};
    }

    // A strip as the layer page dresses it.
    static void dress(channel_strip* c, uint16_t tag_color, const char* knob, const char* name) {
        c->set_background(rgb565(COLOR_PANEL));
        c->set_border(0, Qt::transparent);
        c->set_text_color(Qt::white);
        c->set_tag_color(rgb565(tag_color));
        c->strip_fader()->set_knob_image(knob);
        c->strip_fader()->set_track_color(COLOR_STRIP_FADER_LIT);
        // Index -1 addresses the meters that are present. The range comes first because a value is
        // held within the range in force when it is set.
        channel_strip_set_meter_range(c, -1, 0, 120);
        channel_strip_set_meter(c, -1, 0);
        channel_strip_set_name(c, name);
        channel_strip_set_tag_text(c, name);
    }

    std::unique_ptr<channel_strip> owner;
    channel_strip* s = nullptr;
    std::vector<action_record> handled;
    std::vector<int> signalled;
};

// Uses the controls one after another and expects one report from each, in that order. The pan's
// press and release at one point give a single report, and so does the fader's whole drag.
TEST_F(strip_ui, every_control_reports_its_action_code) {
    click(s->enter_button());
    click(s->mute_button());
    EXPECT_TRUE(channel_strip_is_muted(s));  // toggled before the report
    click(s->listen_button());
    click(s->phantom_button());
    click(s->name_tag());
    strip_slider* pan = s->pan_slider();
    const QRect bar = pan->bar_rect();
    // A quarter of the way along the bar lies left of its centre, so the pan must become negative
    // and its text start with "L ".
    press(pan, QPoint(bar.left() + bar.width() / 4, bar.center().y()));
    release(pan, QPoint(bar.left() + bar.width() / 4, bar.center().y()));
    const QPoint knob = fader_knob();
    press(s->strip_fader(), knob);
    // Thirty pixels down lowers the level, which starts at 0.0dB. The press at the knob's centre
    // and the release at the point of the last move add no report of their own.
    move(s->strip_fader(), knob + QPoint(0, 30));
    release(s->strip_fader(), knob + QPoint(0, 30));

    const std::vector<int> expected{STRIP_ACTION_ENTER,   STRIP_ACTION_MUTE, STRIP_ACTION_LISTEN,
                                    STRIP_ACTION_PHANTOM, STRIP_ACTION_NAME, STRIP_ACTION_PAN,
                                    STRIP_ACTION_FADER};
    EXPECT_EQ(handled_actions(), expected);
    EXPECT_EQ(signalled, expected);
    for (const action_record& r : handled)
        EXPECT_EQ(r.user_data, 0x0105u);
    EXPECT_TRUE(channel_strip_is_listening(s));
    EXPECT_TRUE(channel_strip_is_phantom_on(s));
    EXPECT_LT(channel_strip_get_pan(s), 0);
    EXPECT_TRUE(s->pan_label()->text().startsWith("L "));
    // The fader is reported before the level text follows it.
    EXPECT_EQ(handled.back().level_text, QStringLiteral("0.0dB"));
    EXPECT_NE(s->level_label()->text(), QStringLiteral("0.0dB"));
    EXPECT_LT(s->strip_fader()->value(), 0);
}

TEST_F(strip_ui, pan_follows_the_finger_along_the_bar_and_clamps_at_the_ends) {
    strip_slider* pan = s->pan_slider();
    const QRect bar = pan->bar_rect();
    // The pan is already 0, so a press on the centre changes nothing and must not be reported.
    press(pan, QPoint(bar.left() + (bar.width() + 1) / 2, bar.center().y()));  // centre: 0
    EXPECT_TRUE(handled.empty());
    // Forty pixels past the left end is held at -100. The two moves give the two reports expected
    // below; the release gives none.
    move(pan, QPoint(bar.left() - 40, bar.center().y()));
    EXPECT_EQ(channel_strip_get_pan(s), -100);
    EXPECT_EQ(s->pan_label()->text(), QStringLiteral("L 100%"));
    move(pan, QPoint(bar.right() + 40, bar.center().y() + 60));  // the press stays with it
    release(pan, QPoint(bar.right() + 40, bar.center().y() + 60));
    EXPECT_EQ(channel_strip_get_pan(s), 100);
    EXPECT_EQ(s->pan_label()->text(), QStringLiteral("R 100%"));
    EXPECT_EQ(handled_actions(), (std::vector<int>{STRIP_ACTION_PAN, STRIP_ACTION_PAN}));
    // Far beside the bar a press is not the slider's.
    press(pan, QPoint(bar.left() + 5, bar.top() - 11));
    release(pan, QPoint(bar.left() + 5, bar.top() - 11));
    EXPECT_EQ(channel_strip_get_pan(s), 100);
}

// A page calls these setters to show values it already has. If they reported, its own update would
// come back to it as an action of the user.
TEST_F(strip_ui, values_set_by_the_page_report_nothing) {
    // Fader values are tenths of a decibel. The bottom, -1200, shows as minus infinity, while one
    // tenth above it is an ordinary number: -119.9dB.
    channel_strip_set_fader(s, -1200);
    EXPECT_EQ(s->level_label()->text(), QStringLiteral("-∞"));
    channel_strip_set_fader(s, -1199);
    EXPECT_EQ(s->level_label()->text(), QStringLiteral("-119.9dB"));
    channel_strip_set_fader(s, -55);
    EXPECT_EQ(s->level_label()->text(), QStringLiteral("-5.5dB"));
    channel_strip_set_pan(s, -37);
    EXPECT_EQ(s->pan_label()->text(), QStringLiteral("L 37%"));
    channel_strip_set_pan(s, 0);
    EXPECT_EQ(s->pan_label()->text(), QStringLiteral("L = R"));
    channel_strip_set_mute(s, true);
    channel_strip_set_listen(s, true);
    channel_strip_set_phantom(s, true);
    EXPECT_TRUE(channel_strip_is_muted(s) && channel_strip_is_listening(s) &&
                channel_strip_is_phantom_on(s));
    channel_strip_set_mute(s, false);
    EXPECT_FALSE(channel_strip_is_muted(s));
    // The tag and the user data given with the handler are separate values: setting one must leave
    // the other at 0x0105.
    channel_strip_set_tag(s, 0x0300);
    EXPECT_EQ(channel_strip_get_tag(s), 0x0300);
    EXPECT_EQ(channel_strip_get_user_data(s), 0x0105u);
    EXPECT_TRUE(handled.empty());
    EXPECT_TRUE(signalled.empty());
}

TEST_F(strip_ui, hidden_controls_keep_their_place_and_take_no_clicks) {
    // Taken before the hiding, for comparison: the strip's own hide functions must not let the
    // layout close the gap.
    const QRect phantom = s->phantom_button()->geometry();
    const QRect pan = s->pan_slider()->geometry();
    channel_strip_hide_phantom(s);
    channel_strip_hide_listen(s);
    channel_strip_hide_pan(s);
    EXPECT_EQ(s->phantom_button()->geometry(), phantom);
    EXPECT_EQ(s->pan_slider()->geometry(), pan);
    click(s->phantom_button());
    click(s->listen_button());
    // Aims at the bar, since the slider ignores presses far beside it and a click there would
    // prove nothing.
    click(s->pan_slider(), s->pan_slider()->bar_rect().topLeft());
    EXPECT_TRUE(handled.empty());
    // One report after showing the button again also proves that the earlier click was dropped,
    // not kept for later.
    channel_strip_show_phantom(s);
    click(s->phantom_button());
    EXPECT_EQ(handled_actions(), std::vector<int>{STRIP_ACTION_PHANTOM});
}

// The counterpart of the strip's own hide functions: a plain QWidget hide takes the control out of
// the layout, so the mute button moves up and the fader row gains the height.
TEST_F(strip_ui, a_control_the_page_hides_gives_its_place_to_the_others) {
    const QPoint enter_at = s->enter_button()->pos();
    const int row_h = s->strip_fader()->parentWidget()->height();
    s->enter_button()->hide();
    // hide() leaves the new layout to a posted event, so the positions are out of date until the
    // posted events are delivered.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(s->mute_button()->pos(), enter_at);
    EXPECT_GT(s->strip_fader()->parentWidget()->height(), row_h);
}

TEST_F(strip_ui, meters_span_the_knob_travel_in_every_layout) {
    const fader* f = s->strip_fader();
    // Both ends are read once, before the layouts change, so the checks also require that the knob
    // travel stays put.
    const int top = f->travel_top();
    const int bottom = f->travel_bottom();
    const int row_w = s->strip_fader()->parentWidget()->width();
    // `area_pct` is the share of the fader row's width that the meters get. The order goes from
    // four meters down to one and up to two, so meters have to both vanish and appear.
    struct row {
        const char* name;
        int layout;
        int meters;
        int area_pct;
    } rows[] = {{"four", METER_LAYOUT_FOUR, 4, 24},
                {"one", METER_LAYOUT_ONE, 1, 16},
                {"two", METER_LAYOUT_TWO, 2, 16}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        channel_strip_set_meter_layout(s, r.layout);
        EXPECT_EQ(s->meter_area()->width(), row_w * r.area_pct / 100);
        for (int i = 0; i < STRIP_METER_MAX; ++i) {
            level_meter* m = s->meter(i);
            ASSERT_EQ(m != nullptr, i < r.meters) << i;
            if (!m) continue;
            // Meter rows run from one pixel above the travel to its bottom: a travel of 100 to 500
            // gives y 99 and height 402, so the last row is 500.
            EXPECT_EQ(m->y(), top - 1);
            EXPECT_EQ(m->height(), bottom - top + 2);
        }
    }
    // The loop ended with the two-meter layout, so that is the one that must remain.
    channel_strip_set_meter_layout(s, 3);  // not a layout: ignored
    EXPECT_EQ(s->meter_layout(), METER_LAYOUT_TWO);
    // Back to one meter: it fills the meter area inside its padding of 4.
    channel_strip_set_meter_layout(s, METER_LAYOUT_FOUR);
    channel_strip_set_meter_layout(s, METER_LAYOUT_ONE);
    EXPECT_EQ(s->meter(1), nullptr);
    EXPECT_EQ(s->meter(3), nullptr);
    EXPECT_EQ(s->meter(0)->x(), 4);
    // Four pixels of padding on both sides make the 8.
    EXPECT_EQ(s->meter(0)->width(), s->meter_area()->width() - 8);
}

TEST_F(strip_ui, meter_values_by_index_skip_absent_meters) {
    channel_strip_set_meter_layout(s, METER_LAYOUT_TWO);
    // Index -1 writes to the meters present, but reading with -1 gives 0, like reading a meter
    // that is absent or out of range.
    channel_strip_set_meter(s, -1, 50);
    EXPECT_EQ(channel_strip_get_meter(s, 0), 50);
    EXPECT_EQ(channel_strip_get_meter(s, 1), 50);
    EXPECT_EQ(channel_strip_get_meter(s, 2), 0);
    EXPECT_EQ(channel_strip_get_meter(s, 5), 0);
    EXPECT_EQ(channel_strip_get_meter(s, -1), 0);
    // 130 is above the starting range and held at 100. After the range is widened, 120 is accepted
    // in full.
    channel_strip_set_meter(s, 0, 130);  // meters start at 0..100
    EXPECT_EQ(channel_strip_get_meter(s, 0), 100);
    channel_strip_set_meter_range(s, -1, 0, 120);
    channel_strip_set_meter(s, 3, 90);  // absent: nothing happens
    channel_strip_set_meter(s, 1, 120);
    EXPECT_EQ(channel_strip_get_meter(s, 1), 120);
}

TEST_F(strip_ui, members_panel_covers_phantom_to_pan_and_lists_members) {
    channel_strip_show_members(s);
    members_panel* p = s->members();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->geometry().topLeft(), s->phantom_button()->geometry().topLeft());
    // bar_rect() is in the slider's coordinates, so it is moved by the slider's position to
    // compare with the panel, which is placed in the strip.
    const QRect pan_bar = s->pan_slider()->bar_rect().translated(s->pan_slider()->pos());
    EXPECT_EQ(p->geometry().bottomRight(), pan_bar.bottomRight());
    // The covered buttons are made invisible rather than hidden, so they keep the geometry by
    // which the panel is placed.
    EXPECT_TRUE(s->phantom_button()->invisible());
    EXPECT_TRUE(s->pan_slider()->invisible());
    EXPECT_TRUE(s->meter(0)->isHidden());

    // A pair shows through its left half, bit 14. With bit 15 alone the section stays empty, yet
    // the border appears because the mask is not 0.
    channel_strip_set_members(s, 1u << 15, 0);  // right half of the pair 14/15 only
    EXPECT_FALSE(p->section_visible(0));
    EXPECT_TRUE(p->border_shown());
    // 3u << 14 sets bits 14 and 15. Member 14 then stands for both under the text 15/16, and
    // member 15 stays hidden.
    channel_strip_set_members(s, (1u << 0) | (3u << 14) | (1u << 28), 1u << 4);
    EXPECT_TRUE(p->section_visible(0));
    EXPECT_TRUE(p->section_visible(1));
    EXPECT_FALSE(p->section_visible(2));
    EXPECT_FALSE(p->member(0, 0)->isHidden());
    EXPECT_FALSE(p->member(0, 14)->isHidden());
    EXPECT_TRUE(p->member(0, 15)->isHidden());
    EXPECT_EQ(p->member(0, 14)->text(), QStringLiteral("15/16"));
    EXPECT_EQ(p->member(1, 8)->text(), QStringLiteral("MAIN"));
    channel_strip_set_members(s, 0, 0);
    EXPECT_FALSE(p->border_shown());
    // After a size change the panel follows the buttons.
    s->resize(160, 640);
    EXPECT_EQ(p->geometry().topLeft(), s->phantom_button()->geometry().topLeft());
}

// Setting a text does not create the caption, so the text is set again once it is shown. It takes
// the position of the phantom button.
TEST_F(strip_ui, caption_exists_only_after_it_is_shown) {
    channel_strip_set_caption(s, "Hall");
    EXPECT_EQ(s->caption(), nullptr);
    channel_strip_show_caption(s);
    channel_strip_set_caption(s, "Hall");
    ASSERT_NE(s->caption(), nullptr);
    EXPECT_EQ(s->caption()->text(), QStringLiteral("Hall"));
    EXPECT_EQ(s->caption()->pos(), s->phantom_button()->pos());
}

TEST_F(strip_ui, layer_page_strips_look_right) {
    // The page is the parent of the strips and deletes them with itself. They stand 142 apart and
    // are 141 wide, which leaves a one-pixel line between them.
    QWidget page;
    page.resize(5 * 142, 680);
    channel_strip* strips[5];
    for (int i = 0; i < 5; ++i) {
        strips[i] = channel_strip_create(&page);
        strips[i]->setGeometry(i * 142, 0, 141, 680);
    }
    channel_strip* plain = strips[0];  // the widget's own look
    channel_strip_set_meter(plain, 0, 60);

    channel_strip* ch = strips[1];
    dress(ch, COLOR_TAG_CHANNEL, "res/assets/slider/normal/img_slider_grey.png", "CH1");
    ch->pan_slider()->setCheckable(true);
    ch->pan_slider()->set_checked_glow(rgb565(COLOR_PAN_GLOW), 12, 5, 153);
    ch->pan_slider()->setChecked(true);
    channel_strip_set_pan(ch, -37);
    channel_strip_set_fader(ch, -55);
    channel_strip_set_mute(ch, true);
    channel_strip_set_meter(ch, 0, 90);

    channel_strip* pair = strips[2];
    dress(pair, 0x4D6A, "res/assets/slider/normal/img_slider_grey.png", "CH15/16");
    channel_strip_hide_phantom(pair);
    channel_strip_set_meter_layout(pair, METER_LAYOUT_TWO);
    // Set after the layout change so that it reaches both meters of the new layout; in the
    // starting range of 0 to 100, the 120 below would be held at 100.
    channel_strip_set_meter_range(pair, -1, 0, 120);
    channel_strip_set_meter(pair, 0, 120);
    channel_strip_set_meter(pair, 1, 100);
    channel_strip_set_fader(pair, 60);
    channel_strip_set_listen(pair, true);

    channel_strip* efx = strips[3];
    dress(efx, COLOR_TAG_EFFECT, "res/assets/slider/normal/img_slider_gold.png", "EFX1");
    channel_strip_hide_phantom(efx);
    channel_strip_hide_pan(efx);
    channel_strip_show_caption(efx);
    channel_strip_set_caption(efx, "Hall");
    channel_strip_set_fader(efx, -1200);

    channel_strip* dca = strips[4];
    dress(dca, COLOR_TAG_DCA, "res/assets/slider/normal/img_slider_orange.png", "DCA1");
    channel_strip_show_members(dca);
    channel_strip_hide_listen(dca);
    // 0xC00F sets bits 0 to 3 and the pair 14 and 15; the second mask sets bit 4.
    channel_strip_set_members(dca, 0x0000C00F, 0x00000010);
    channel_strip_set_meter_layout(dca, METER_LAYOUT_FOUR);
    page.show();
    const QImage shot = shoot(&page, "channel_strips");

    // Left of the centred text, inside the rounded corners: the fill the user sees.
    const auto fill_point = [](const QWidget* w) { return in_window(w, {8, w->height() / 2}); };
    const QColor toggle_off(0x4A, 0x49, 0x4A), toggle_on(0xFF, 0x00, 0x00);
    struct toggle_row {
        const char* what;
        const QWidget* button;
        bool lit;
    };
    // Mute is set on CH1 alone and listen on the pair alone, so the unlit rows show that a state
    // does not spread to a neighbouring strip or button.
    const toggle_row toggles[] = {
        {"CH1 mute", ch->mute_button(), true},        {"CH1 listen", ch->listen_button(), false},
        {"CH1 +48V", ch->phantom_button(), false},    {"pair mute", pair->mute_button(), false},
        {"pair listen", pair->listen_button(), true}, {"effect mute", efx->mute_button(), false},
        {"DCA mute", dca->mute_button(), false},
    };
    for (const toggle_row& t : toggles)
        EXPECT_TRUE(colour_near(shot, fill_point(t.button), t.lit ? toggle_on : toggle_off))
            << t.what;

    struct tag_row {
        const char* what;
        const channel_strip* strip;
        QColor colour;
    };
    // The wanted colours are written with 8 bits per channel, while dress() gives them as 16-bit
    // words with fewer bits, hence a comparison for nearness.
    const tag_row tags[] = {{"channel", ch, QColor(0x84, 0x82, 0x84)},
                            {"effect", efx, QColor(0xF7, 0xAE, 0x3A)},
                            {"DCA", dca, QColor(0xF7, 0x86, 0x63)}};
    for (const tag_row& t : tags)
        EXPECT_TRUE(colour_near(shot, fill_point(t.strip->name_tag()), t.colour)) << t.what;

    // Hidden controls keep their place but show only the strip's background; the effect shows
    // its program caption instead of the pan.
    const QColor panel(0x31, 0x31, 0x31);
    // The undressed strip is left out, because dress() is what gives a strip the panel colour
    // expected here.
    const std::pair<const char*, const QWidget*> hidden[] = {{"pair +48V", pair->phantom_button()},
                                                             {"effect pan", efx->pan_slider()},
                                                             {"DCA listen", dca->listen_button()}};
    for (const auto& [what, w] : hidden)
        EXPECT_TRUE(colour_near(shot, fill_point(w), panel)) << what;
    EXPECT_TRUE(colour_near(shot, fill_point(efx->caption()), QColor(0x8B, 0xC3, 0x4A)));
    ASSERT_TRUE(efx->caption()->isVisible());
    EXPECT_EQ(efx->caption()->text(), QStringLiteral("Hall"));
    EXPECT_TRUE(dca->members()->isVisible());
    // Every dressed strip's fader starts at the same height, whatever sits above it.
    const int fader_top = in_window(ch->strip_fader(), {}).y();
    // The four strips differ in what they hide and show above the fader: phantom button, pan,
    // caption, members panel. None of it may shift the fader row.
    for (const channel_strip* s : {ch, pair, efx, dca})
        EXPECT_EQ(in_window(s->strip_fader(), {}).y(), fader_top)
            << s->name_tag()->text().toStdString();
}

}  // namespace
