// The send overview in the program's main column, driven by real mouse events: opened from an
// effect page's input button, and hosted on its own for an aux output (a stereo pair made of
// aux outputs 2 and 3); the tiles' levels, the hand-over to a channel page and back, the back
// cell, and pictures of both.
#include "pages/send_overview.h"

#include <array>

#include "core/app_state.h"
#include "home_fixture.h"
#include "kit/kit_layout.h"
#include "pages/effect_page.h"
#include "pages/input_page.h"
#include "pages/strip_return.h"
#include "protocol/outbound.h"
#include "values/value_format.h"
#include "values/value_parse.h"
#include "widgets/channel_strip.h"
#include "widgets/image_view.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"
#include "widgets/strip_tile.h"

namespace {

using namespace home_test;

int tile_type(const strip_tile* t) {
    return t->code() >> 8;
}
int tile_index(const strip_tile* t) {
    return t->code() & 0xFF;
}
std::string level_text(const strip_tile* t, bool second) {
    return t->level_label(second)->text().toStdString();
}
uint16_t ch(int index, int sub) {
    return param_id(BLOCK_CHANNEL, index, sub);
}
uint16_t fx(int index, int sub) {
    return param_id(BLOCK_EFFECT, index, sub);
}
// A distinct send level per strip and sub, on or off by parity: -k dB below unity.
uint16_t level_for(int index, int sub) {
    const uint16_t level = static_cast<uint16_t>(LEVEL_UNITY - 10 * (index + 1) - sub);
    return (index + sub) % 2 ? static_cast<uint16_t>(level | LEVEL_ON_FLAG) : level;
}

class send_overview_test : public home_screen {
  protected:
    void SetUp() override {
        home_screen::SetUp();
        for (int c = 0; c < STRIP_CHANNEL_COUNT; ++c)
            for (int sub = CH_SEND_AUX; sub <= CH_SEND_FX + 1; ++sub)
                param_put(ch(c, sub), level_for(c, sub));
        for (int e = 0; e < STRIP_EFFECT_COUNT; ++e)
            for (int sub = FX_SEND_AUX; sub <= FX_SEND_MAIN_R; ++sub)
                param_put(fx(e, sub), level_for(e, sub));
    }
    void TearDown() override {
        strip_table_use_layers({});
        home_screen::TearDown();
    }

    // The overview of effect `index`, opened with its input button.
    send_overview_state* open_from_effect(int index) {
        nav_to(PAGE_EFX, index);
        settle();
        effect_page_state* st = effect_page_state_get();
        EXPECT_TRUE(st);
        if (!st) return nullptr;
        tap(st->input_button);
        settle();
        return send_overview_of(page_host_current(st->sub_host).second);
    }
    static std::vector<strip_tile*> channel_tiles(send_overview_state* ov) {
        std::vector<strip_tile*> out;
        for (strip_tile* t : ov->tiles)
            if (tile_type(t) == STRIP_CHANNEL) out.push_back(t);
        return out;
    }
    // What a tile should show for a send parameter.
    static std::string shown(uint16_t id) {
        return value_text(14, value_from_display(14, param_display_value(id)));
    }
    QImage save_overview_shot(const char* name) {
        run_for(100);
        return save_shot(name);
    }
};

TEST_F(send_overview_test,
       from_an_effect_the_effect_tiles_hide_and_channels_show_their_effect_send) {
    send_overview_state* ov = open_from_effect(1);
    ASSERT_TRUE(ov);
    EXPECT_TRUE(ov->page->isVisible());
    EXPECT_EQ(ov->dest_type, STRIP_EFFECT);
    EXPECT_EQ(ov->dest_index, 1);

    // Built-in layers: 16 channel tiles (14 channels, two pairs) and two effects, in order.
    ASSERT_EQ(ov->tiles.size(), 18u);
    const char* names[] = {"CH1",  "CH2",  "CH3",     "CH4",    "CH5",  "CH6",
                           "CH7",  "CH8",  "CH9",     "CH10",   "CH11", "CH12",
                           "CH13", "CH14", "CH15/16", "PC/MP3", "EFX1", "EFX2"};
    for (size_t k = 0; k < ov->tiles.size(); ++k)
        EXPECT_EQ(ov->tiles[k]->short_name_label()->text().toStdString(), names[k]) << k;

    for (strip_tile* t : ov->tiles) {
        if (tile_type(t) == STRIP_EFFECT) {
            EXPECT_FALSE(t->isVisible()) << "effect " << tile_index(t);
            continue;
        }
        const uint16_t id = ch(tile_index(t), CH_SEND_FX + 1);
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(level_text(t, false), shown(id)) << "channel " << tile_index(t);
        EXPECT_EQ(t->badge()->isVisible(), level_on_flag(param_get(id))) << tile_index(t);
        EXPECT_FALSE(t->level_label(true) && t->level_label(true)->isVisible());
        // A second meter on the configured pairs only.
        EXPECT_EQ(t->meter(true)->isVisible(), strip_is_stereo(STRIP_CHANNEL, tile_index(t)));
    }

    // A level changed at the device shows within one overview period.
    const uint16_t id = ch(3, CH_SEND_FX + 1);
    param_put(id, LEVEL_UNITY | LEVEL_ON_FLAG);
    page_param_changed(id, param_get(id), true);
    run_for(60);
    EXPECT_EQ(level_text(ov->tiles[3], false), "0.0dB");
    EXPECT_TRUE(ov->tiles[3]->badge()->isVisible());
    save_overview_shot("send_overview_from_effect");
}

TEST_F(send_overview_test, an_aux_pair_shows_both_sides_and_a_channel_pair_takes_the_partner) {
    // Aux outputs 2 and 3 as a configured pair.
    static constexpr layer_entry layer2[] = {
        {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 1, 0, 0, 0},
        {3, 2, 1, 0, 0}, {3, 4, 0, 0, 0}, {3, 5, 0, 0, 0}, {3, 8, 1, 0, 0},
    };
    const std::array<std::span<const layer_entry>, 3> layers = {
        layer_entries(0), layer_entries(1), std::span<const layer_entry>(layer2)};
    strip_table_use_layers(layers);
    ASSERT_TRUE(strip_is_stereo(STRIP_AUX, 2));

    // Hosted on its own, as the output page hosts it.
    static const int ids[] = {PAGE_CHINFO};
    page_host* sub = page_host_create(host->current(), ids, 1);
    obj_set_floating(sub, true);
    obj_set_size(sub, size_pct(100), size_pct(100));
    sub->show();
    sub->raise();
    page_host_show(sub, PAGE_CHINFO, 2);
    send_overview_set_destination(STRIP_AUX, 2);
    settle();
    send_overview_state* ov = send_overview_of(sub->current());
    ASSERT_TRUE(ov);

    for (strip_tile* t : ov->tiles) {
        const int s = tile_index(t);
        ASSERT_TRUE(t->isVisible());
        ASSERT_TRUE(t->level_label(true) && t->level_label(true)->isVisible());
        if (tile_type(t) == STRIP_EFFECT) {
            EXPECT_EQ(level_text(t, false), shown(fx(s, FX_SEND_AUX + 2)));
            EXPECT_EQ(level_text(t, true), shown(fx(s, FX_SEND_AUX + 3)));
            continue;
        }
        const int partner = strip_is_stereo(STRIP_CHANNEL, s) ? s + 1 : s;
        EXPECT_EQ(level_text(t, false), shown(ch(s, 11))) << s;
        EXPECT_EQ(level_text(t, true), shown(ch(partner, 12))) << s;
        EXPECT_EQ(t->badge()->isVisible(), level_on_flag(param_get(ch(s, 11)))) << s;
    }
    // The sides differ, so the partner's send is really the one shown for the pair 15/16.
    ASSERT_NE(shown(ch(14, 12)), shown(ch(15, 12)));
    EXPECT_EQ(level_text(ov->tiles[14], true), shown(ch(15, 12)));

    // A mono destination hides the second level again.
    send_overview_set_destination(STRIP_AUX, 0);
    EXPECT_FALSE(ov->tiles[0]->level_label(true)->isVisible());
    EXPECT_EQ(level_text(ov->tiles[0], false), shown(ch(0, CH_SEND_AUX)));
    send_overview_set_destination(STRIP_AUX, 2);
    save_overview_shot("send_overview_aux_pair");
}

TEST_F(send_overview_test, a_channel_tile_opens_its_page_whose_back_returns_to_the_overview) {
    send_overview_state* ov = open_from_effect(1);
    ASSERT_TRUE(ov);
    tap(channel_tiles(ov)[4]);
    settle();
    ASSERT_EQ(current_page_id(), PAGE_INPUT);
    input_page_state* in = input_page_state_get();
    ASSERT_TRUE(in);
    EXPECT_EQ(in->strip->name_label()->text().toStdString(), strip_long_name(STRIP_CHANNEL, 4));
    EXPECT_EQ(strip_return_handover().type, 0);  // the hand-over lasted only for the navigation

    tap(in->back);
    settle();
    ASSERT_EQ(current_page_id(), PAGE_EFX);
    effect_page_state* st = effect_page_state_get();
    EXPECT_EQ(st->index, 1);
    EXPECT_TRUE(st->sub_host->isVisible());
    EXPECT_TRUE(ov->page->isVisible());
    EXPECT_EQ(ov->dest_type, STRIP_EFFECT);
    EXPECT_EQ(ov->dest_index, 1);

    // The back cell closes the overlay and stops the meters.
    tap(ov->back);
    settle();
    EXPECT_FALSE(st->sub_host->isVisible());
    EXPECT_FALSE(ov->meters.running());
    EXPECT_EQ(current_page_id(), PAGE_EFX);
}

// Through the overview and a channel page and back, the effect page's own back still leads to
// the home page it was opened from.
TEST_F(send_overview_test, the_way_back_through_the_overview_ends_where_it_began) {
    tap(bar->home_tile());
    tap(home_page_state_get()->tile_of(strip_slot(STRIP_EFFECT, 0))->name_area());
    settle();
    ASSERT_EQ(current_page_id(), PAGE_EFX);
    effect_page_state* st = effect_page_state_get();
    tap(st->input_button);
    settle();
    send_overview_state* ov = send_overview_of(page_host_current(st->sub_host).second);
    ASSERT_TRUE(ov);
    tap(channel_tiles(ov)[2]);
    settle();
    ASSERT_EQ(current_page_id(), PAGE_INPUT);
    EXPECT_TRUE(obj_checked(bar->home_tile()));

    tap(input_page_state_get()->back);
    settle();
    ASSERT_EQ(current_page_id(), PAGE_EFX);
    EXPECT_TRUE(ov->page->isVisible());
    tap(ov->back);
    settle();
    tap(st->back);
    settle();
    EXPECT_EQ(current_page_id(), PAGE_HOME);
    EXPECT_TRUE(obj_checked(bar->home_tile()));
}

TEST_F(send_overview_test, meters_follow_the_level_words_while_shown_and_online) {
    param_put(2, 14 << 8 | 0);  // channel 0: level 0, channel 1: level 14
    param_put(9, 14 << 8 | 0);  // the pair 14/15: left 0, right 14
    param_put(42, 14);          // effect 1, hidden from an effect's overview
    send_overview_state* ov = open_from_effect(0);
    ASSERT_TRUE(ov);
    app.link_online = 1;
    read_complete_set(true);
    run_for(50);
    EXPECT_EQ(ov->tiles[0]->meter(false)->value(), 70);
    EXPECT_EQ(ov->tiles[1]->meter(false)->value(), 120);
    EXPECT_EQ(ov->tiles[14]->meter(false)->value(), 70);
    EXPECT_EQ(ov->tiles[14]->meter(true)->value(), 120);
    EXPECT_EQ(ov->tiles[17]->meter(false)->value(), 0);
    for (int id : {2, 3, 8, 9, 14})
        EXPECT_TRUE(param_read_pending(id)) << id;
    EXPECT_FALSE(param_read_pending(42));  // the effect page asks for its own, 41

    // Closed, nothing more is asked for or painted.
    tap(ov->back);
    param_put(2, 0x8080);
    run_for(100);
    EXPECT_EQ(ov->tiles[0]->meter(false)->value(), 70);
    // A page entered again with its overlay hidden does not start the overview's meters.
    nav_to(PAGE_EFX, 1);
    EXPECT_FALSE(ov->meters.running());
}

TEST_F(send_overview_test, the_destination_goes_to_the_overview_opened_last) {
    // Two hosts, each with its own overview: the first is opened after the second was made.
    static const int ids[] = {PAGE_CHINFO};
    page_host* a = page_host_create(host->current(), ids, 1);
    page_host* b = page_host_create(host->current(), ids, 1);
    page_host_show(a, PAGE_CHINFO, 0);
    page_host_show(b, PAGE_CHINFO, 0);
    page_host_show(a, PAGE_CHINFO, 0);
    send_overview_set_destination(STRIP_AUX, 4);
    EXPECT_EQ(send_overview_of(a->current())->dest_index, 4);
    EXPECT_EQ(send_overview_of(b->current())->dest_index, 0);
    // Anything but an aux output or an effect is ignored.
    send_overview_set_destination(STRIP_DCA, 0);
    send_overview_set_destination(STRIP_AUX, 10);
    EXPECT_EQ(send_overview_of(a->current())->dest_type, STRIP_AUX);
    EXPECT_EQ(send_overview_of(a->current())->dest_index, 4);
}

}  // namespace
