/*
 * Taps and feeds the global bar inside a full window, then checks what it shows and where it
 * leads. Each test gets a fresh window, bar and page host from the fixture and starts on the home
 * page. Levels come in through global_bar_set_fader or the parameter table and are read back per
 * strip slot; taps and nav_to calls change the page, after which the highlight is read from the
 * bar's tiles. Tables of rows drive the longer tests.
 */
#include <QLabel>

#include "pages/dca_page.h"
#include "pages/effect_page.h"
#include "pages/home_fixture.h"
#include "pages/input_page.h"
#include "pages/output_page.h"
#include "values/value_step.h"
#include "widgets/channel_strip.h"
#include "widgets/strip_parts.h"

namespace {

using namespace home_test;

using global_bar_ui = home_screen;

// Pixels of a widget's drawing that are clearly of one primary colour (red or green).
int tinted_pixels(QWidget* w, Qt::GlobalColor c) {
    // Counts pixels whose wanted channel is above 180 while the opposite one is below 80, so
    // half-blended edges drop out: (200, 40, 0) counts as red, (150, 100, 0) does not. Blue is not
    // looked at, and a colour other than Qt::red is taken as green.
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            const int hi = c == Qt::red ? p.red() : p.green();
            const int lo = c == Qt::red ? p.green() : p.red();
            if (hi > 180 && lo < 80) ++n;
        }
    return n;
}

// One call of global_bar_set_fader: block takes a strip type, followed by the index within it and
// a level in dB. With slot -1 the call must be ignored and bar is not used.
struct fader_row {
    const char* name;
    int block;
    int index;
    double level_db;
    int slot;  // whose bar moves, -1: none may move
    int bar;   // expected value of that bar
};

// Entry 0 stands for -120 dB and entry 90 for +10 dB, and levels beyond either end are clamped.
// The tie at -109.5 puts entry 1 at -99 dB, so -98 lands on 1 as well. Slots run on through the
// types: aux 8 is slot 36 and DCA 0 is slot 38, so aux 10 would move the DCA's bar if the index
// were not checked against its type.
const fader_row fader_rows[] = {
    {"plus_10_dB_is_the_top", STRIP_CHANNEL, 3, 10.0, 3, 90},
    {"minus_120_dB_is_the_bottom", STRIP_CHANNEL, 3, -120.0, 3, 0},
    {"below_the_table_is_the_bottom", STRIP_EFFECT, 1, -200.0, 27, 0},
    {"above_the_table_is_the_top", STRIP_AUX, 8, 15.0, 36, 90},
    {"unity_is_entry_69", STRIP_DCA, 0, 0.0, 38, 69},
    {"between_entries_goes_to_the_nearer", STRIP_CHANNEL, 14, -98.0, 14, 1},
    {"a_tie_goes_to_the_upper_entry", STRIP_CHANNEL, 10, -109.5, 10, 1},
    {"second_strip_of_a_pair_has_no_bar", STRIP_CHANNEL, 15, 10.0, -1, 0},
    {"channel_outside_any_layer_has_no_bar", STRIP_CHANNEL, 20, 10.0, -1, 0},
    {"type_zero_is_no_strip", 0, 0, 10.0, -1, 0},
    {"type_five_is_no_strip", 5, 0, 10.0, -1, 0},
    {"index_outside_the_type", STRIP_AUX, 10, 10.0, -1, 0},
};

TEST_F(global_bar_ui, fader_bars_follow_the_nearest_entry_of_the_level_table) {
    for (const fader_row& r : fader_rows) {
        SCOPED_TRACE(r.name);
        // Each row starts with the bars at 40, a value no row expects, so an untouched bar stands
        // apart from one set to 0 or 90.
        for (int slot = 0; slot < STRIP_SLOT_COUNT; ++slot)
            if (bar_slider* b = bar->fader_bar(slot)) b->set_value(40);
        global_bar_set_fader(r.block, r.index, r.level_db);
        for (int slot = 0; slot < STRIP_SLOT_COUNT; ++slot) {
            if (!bar->fader_bar(slot)) continue;
            // The neighbours are checked too: bars other than the addressed one must still read
            // 40. With slot -1 that holds for all of them.
            EXPECT_EQ(bar->fader_bar_value(slot), slot == r.slot ? r.bar : 40) << "slot " << slot;
        }
    }
}

TEST_F(global_bar_ui, one_bar_per_layer_entry_under_each_layer_button) {
    int bars = 0;
    for (int slot = 0; slot < STRIP_SLOT_COUNT; ++slot) {
        if (!bar->fader_bar(slot)) continue;
        ++bars;
        const int layer = strip_layer(slot);
        ASSERT_GE(layer, 0);
        EXPECT_TRUE(bar->layer_button(layer)->isAncestorOf(bar->fader_bar(slot)));
    }
    // 27 bars in all, one per layer entry. Slot 15, the second strip of a pair, has none and reads
    // -1, because 0 would mean a bar at the bottom.
    EXPECT_EQ(bars, 10 + 8 + 9);
    EXPECT_EQ(bar->fader_bar_value(15), -1);
    EXPECT_EQ(bar->height(), GLOBAL_BAR_HEIGHT);
    EXPECT_EQ(bar->width(), 1280);
}

TEST_F(global_bar_ui, fader_levels_written_to_the_table_reach_the_bar) {
    // The write reaches the bar through the fixture's parameter hooks. The on flag shares the word
    // with the level and must not disturb the lookup: 1300 gives the top entry, 90, and a plain 0
    // the bottom.
    param_set(param_id(BLOCK_AUX, 8, AUX_FADER), LEVEL_ON_FLAG | 1300);
    EXPECT_EQ(bar->fader_bar_value(strip_slot(STRIP_AUX, 8)), 90);
    param_set(param_id(BLOCK_CHANNEL, 0, CH_FADER), 0);
    EXPECT_EQ(bar->fader_bar_value(0), 0);
}

TEST_F(global_bar_ui, without_the_bar_every_call_does_nothing) {
    // Deleting the bar has to clear what global_bar_get returns. The fixture's bar member dangles
    // from here on, so the test goes through the global functions.
    delete bar;
    EXPECT_EQ(global_bar_get(), nullptr);
    global_bar_set_fader(STRIP_CHANNEL, 0, 10.0);
    global_bar_set_link(true);
    global_bar_retranslate();
    // A new one can be built again afterwards.
    EXPECT_NE(global_bar_create(window.get()), nullptr);
}

struct nav_row {
    const char* name;
    int layer;  // -1: the fixed tile below
    int tile;   // 0 home, 1 media, 2 settings
    int page;
    int arg_layer;  // layer shown by the layer page, -1 when not the layer page
};

// The first row leaves the home page the fixture starts on, and neighbouring rows press different
// buttons, so a highlight that failed to move would be noticed.
const nav_row nav_rows[] = {
    {"settings", -1, 2, PAGE_SETTING, -1}, {"layer_2", 1, 0, PAGE_HOME_LAYER, 1},
    {"media", -1, 1, PAGE_PLAYER, -1},     {"layer_3", 2, 0, PAGE_HOME_LAYER, 2},
    {"layer_1", 0, 0, PAGE_HOME_LAYER, 0}, {"home", -1, 0, PAGE_HOME, -1},
};

TEST_F(global_bar_ui, buttons_navigate_and_only_the_last_pressed_one_is_highlighted) {
    for (const nav_row& r : nav_rows) {
        SCOPED_TRACE(r.name);
        QWidget* b = r.layer >= 0  ? bar->layer_button(r.layer)
                     : r.tile == 0 ? bar->home_tile()
                     : r.tile == 1 ? bar->media_tile()
                                   : bar->settings_tile();
        tap(b);
        EXPECT_EQ(current_page_id(), r.page);
        if (r.arg_layer >= 0) {
            EXPECT_EQ(current_layer(), r.arg_layer);
            EXPECT_EQ(layer_page_state_get()->shown_layer, r.arg_layer);
        }
        // The group's selection and the checked state of the six tiles are tested apart, since a
        // tile could stay checked after the group has moved on.
        EXPECT_EQ(radio_group_selected(bar->group()), b);
        int checked = 0;
        for (QWidget* m : {bar->home_tile(), bar->media_tile(), bar->settings_tile(),
                           bar->layer_button(0), bar->layer_button(1), bar->layer_button(2)})
            checked += obj_checked(m) ? 1 : 0;
        EXPECT_EQ(checked, 1);
    }
}

// The one tab highlighted, or null when none or more than one is.
QWidget* highlighted(global_bar* bar) {
    // A second checked tile ends the search with null, so a match with one tile also proves that
    // no other is lit.
    QWidget* lit = nullptr;
    for (QWidget* m : {bar->home_tile(), bar->media_tile(), bar->settings_tile(),
                       bar->layer_button(0), bar->layer_button(1), bar->layer_button(2)})
        if (obj_checked(m)) {
            if (lit) return nullptr;
            lit = m;
        }
    return lit;
}

// The back image of the strip page shown.
QWidget* back_image(int page) {
    switch (page) {
        case PAGE_INPUT:
            return input_page_state_get()->back;
        case PAGE_OUTPUT:
            return output_page_state_get()->back;
        case PAGE_EFX:
            return effect_page_state_get()->back;
        case PAGE_DCA:
            return dca_page_state_get()->back;
    }
    return nullptr;
}

struct back_row {
    const char* name;
    bool from_home;  // else from the strip's fader layer
    int type, index;
    int page;  // the strip page opened
};

const back_row back_rows[] = {
    {"home_channel", true, STRIP_CHANNEL, 5, PAGE_INPUT},
    {"home_effect", true, STRIP_EFFECT, 1, PAGE_EFX},
    {"home_aux", true, STRIP_AUX, 2, PAGE_OUTPUT},
    {"home_main", true, STRIP_AUX, 8, PAGE_OUTPUT},
    {"home_dca", true, STRIP_DCA, 0, PAGE_DCA},
    {"layer_channel", false, STRIP_CHANNEL, 6, PAGE_INPUT},
    {"layer_effect", false, STRIP_EFFECT, 1, PAGE_EFX},
    {"layer_aux", false, STRIP_AUX, 3, PAGE_OUTPUT},
    {"layer_dca", false, STRIP_DCA, 1, PAGE_DCA},
};

// Opened by a tap on a home tile or a layer strip's enter button, the strip page's back image
// returns to that page; the bar highlights the page shown all along.
TEST_F(global_bar_ui, back_from_a_strip_page_returns_where_it_was_opened_from) {
    for (const back_row& r : back_rows) {
        SCOPED_TRACE(r.name);
        const int layer = strip_layer(strip_slot(r.type, r.index));
        ASSERT_GE(layer, 0);
        // Another layer was looked at last, so "the last layer" is never the right answer.
        tap(bar->layer_button((layer + 1) % LAYER_COUNT));
        // The tab expected to be lit twice: while the strip page is open and again after going
        // back.
        QWidget* origin = nullptr;
        if (r.from_home) {
            tap(bar->home_tile());
            origin = bar->home_tile();
            tap(home_page_state_get()->tile_of(strip_slot(r.type, r.index))->name_area());
        } else {
            tap(bar->layer_button(layer));
            origin = bar->layer_button(layer);
            tap(layer_page_state_get()->strip_of(r.type, r.index)->enter_button());
        }
        settle();
        ASSERT_EQ(current_page_id(), r.page);
        EXPECT_EQ(highlighted(bar), origin) << "the strip page keeps the tab it came from";

        tap(back_image(r.page));
        settle();
        EXPECT_EQ(current_page_id(), r.from_home ? PAGE_HOME : PAGE_HOME_LAYER);
        if (!r.from_home) {
            EXPECT_EQ(layer_page_state_get()->shown_layer, layer);
        }
        EXPECT_EQ(highlighted(bar), origin);
    }
}

// Pages reached without the bar (the link indicator, a strip page's name, the media page's
// back) move the highlight to the page shown.
TEST_F(global_bar_ui, the_highlight_follows_every_navigation_not_only_taps_on_the_bar) {
    tap(bar->settings_tile());
    tap(bar->link_indicator());
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);
    EXPECT_EQ(highlighted(bar), bar->layer_button(0));
    // The tap on the indicator also opened the device list, which is closed before the next tap.
    device_list_close();

    tap(bar->layer_button(2));
    nav_to(PAGE_HOME, 0);
    EXPECT_EQ(highlighted(bar), bar->home_tile());
    // Home was shown in between, so the layer number has to survive leaving the layer page for
    // this to give 2 again.
    nav_to(PAGE_HOME_LAYER, LAYER_ARG_CURRENT);
    EXPECT_EQ(highlighted(bar), bar->layer_button(2));
    // Steps on from the last layer, 2, and wraps to 0.
    page_next_layer();  // the panel's layer key
    EXPECT_EQ(layer_page_state_get()->shown_layer, 0);
    EXPECT_EQ(highlighted(bar), bar->layer_button(0));
    nav_to(PAGE_PLAYER, 0);
    EXPECT_EQ(highlighted(bar), bar->media_tile());
}

TEST_F(global_bar_ui, second_layer_button_makes_later_current_layer_enters_show_layer_2) {
    tap(bar->layer_button(1));
    ASSERT_EQ(current_page_id(), PAGE_HOME_LAYER);
    EXPECT_EQ(current_layer(), 1);
    nav_to(PAGE_HOME, 0);
    nav_to(PAGE_HOME_LAYER, LAYER_ARG_CURRENT);
    EXPECT_EQ(layer_page_state_get()->shown_layer, 1);
    nav_to(PAGE_HOME_LAYER, LAYER_ARG_KEEP);
    EXPECT_EQ(layer_page_state_get()->shown_layer, 1);
}

TEST_F(global_bar_ui, link_indicator_shows_the_link_state_in_green_or_red) {
    image_view* link = bar->link_indicator();
    EXPECT_EQ(link->source(), QStringLiteral("res/common/img_offline.png"));
    EXPECT_EQ(link->recolor(), rgb565(0xF800));
    global_bar_set_link(true);
    EXPECT_TRUE(bar->link_shown_online());
    EXPECT_EQ(link->source(), QStringLiteral("res/common/img_online.png"));
    EXPECT_EQ(link->recolor(), rgb565(0x07E0));
    // The drawn indicator is green now, without red.
    settle();
    // More than 20 pixels show that the icon was really drawn in the new colour; zero of the other
    // colour shows that nothing of the former state is left.
    EXPECT_GT(tinted_pixels(link, Qt::green), 20);
    EXPECT_EQ(tinted_pixels(link, Qt::red), 0);
    global_bar_set_link(false);
    EXPECT_EQ(link->source(), QStringLiteral("res/common/img_offline.png"));
    EXPECT_EQ(link->recolor(), rgb565(0xF800));
    EXPECT_GT(tinted_pixels(link, Qt::red), 20);
    EXPECT_EQ(tinted_pixels(link, Qt::green), 0);
}

TEST_F(global_bar_ui, a_tap_on_the_link_indicator_opens_the_layer_page_and_the_device_list) {
    // Sets up an online link, a peer address and an outstanding read, so the last three checks
    // prove that the tap cleared them and not that they were never set.
    app.link_online = 1;
    peer_address_set(0x0100007F);
    param_request(PARAM_STATUS);
    tap(bar->link_indicator());
    EXPECT_EQ(current_page_id(), PAGE_HOME_LAYER);
    EXPECT_EQ(layer_page_state_get()->shown_layer, 0);
    EXPECT_TRUE(device_list_is_open());
    EXPECT_TRUE(device_list_get()->isVisible());
    EXPECT_EQ(app.link_online, 0);
    EXPECT_EQ(peer_address_get(), 0u);
    EXPECT_FALSE(reads_pending());
}

TEST_F(global_bar_ui, retranslation_applies_the_current_language) {
    // Gathers the labels anew at each call, nested ones included, so the texts after retranslation
    // are seen.
    auto texts = [this] {
        QStringList t;
        for (QLabel* l : bar->findChildren<QLabel*>())
            t << l->text();
        return t;
    };
    EXPECT_TRUE(texts().contains("HOME"));
    EXPECT_TRUE(texts().contains("LAYER2"));
    lang_select("zh-cn");
    global_bar_retranslate();
    EXPECT_TRUE(texts().contains(QString::fromUtf8("主页")));
    EXPECT_TRUE(texts().contains(QString::fromUtf8("分层2")));
    EXPECT_TRUE(texts().contains(QString::fromUtf8("系统设置")));
    lang_select("en");
}

}  // namespace
