/*
 * Drives the home page with simulated presses, stored parameter words and timed runs of the event
 * loop, then checks tiles, badges, meters, link icons and drawn colours. The fixture registers
 * recording pages for the four strip types, so a tap leaves a page and argument in one shared
 * list. Most level checks store a word first and then notify the page, while other tests rely on
 * page entry or on running the loop to bring the tiles up to date. Raw fader words map to tenths
 * of a dB by subtracting 1200 in the cases here, with the on and off flags kept in the same word.
 */
#include <QLabel>
#include <string>
#include <vector>

#include "pages/home_fixture.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"

namespace {

using namespace home_test;

// Strip pages record the argument they are entered with.
std::vector<std::pair<int, int>> entered;  // (page, arg)
void rec_create(QWidget*, int) {}
// The page is recognised by its widget's object name, and a name that matches none of the three
// tested ones is recorded as PAGE_DCA.
void rec_enter(QWidget* page, int arg) {
    entered.emplace_back(page->objectName() == "input"    ? PAGE_INPUT
                         : page->objectName() == "output" ? PAGE_OUTPUT
                         : page->objectName() == "efx"    ? PAGE_EFX
                                                          : PAGE_DCA,
                         arg);
}
page_desc recording(int id) {
    return {id,      page_name(id), rec_create, nullptr, nullptr, rec_enter,
            nullptr, nullptr,       nullptr,    nullptr, nullptr, nullptr};
}
// Namespace scope keeps these descriptors alive across tests, which matters because SetUp passes
// their addresses, not copies, to the registry.
const page_desc strip_pages[] = {recording(PAGE_INPUT), recording(PAGE_OUTPUT), recording(PAGE_EFX),
                                 recording(PAGE_DCA)};

class home_ui : public home_screen {
  protected:
    // The base fixture has to run first, because the page state is fetched from what it sets up.
    // The recorded list outlives a single test, so it is emptied here. If the state is null, the
    // fatal assertion makes the framework skip the test body.
    void SetUp() override {
        home_screen::SetUp();
        for (const page_desc& d : strip_pages)
            page_registry_set(d.id, &d);
        entered.clear();
        st = home_page_state_get();
        ASSERT_NE(st, nullptr);
    }
    // Gives nullptr for a strip without a tile of its own, such as channel 15, so callers that are
    // not sure must check before using it.
    home_tile* tile(int type, int index) const { return st->tile_of(strip_slot(type, index)); }
    // The position is worked out from the fader's current value, so it must be asked for again
    // after the value has changed.
    static QPoint knob_centre(fader* f) {
        const fader_rect k = fader_knob_rect(f->geometry_info(), f->knob_size().width(),
                                             f->knob_size().height(), f->value());
        return {(k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2};
    }
    // Colour in the middle of the left edge of a widget, as drawn on the screen.
    QColor probe(QWidget* w) const {
        // The point is mapped to the window and one pixel is grabbed from there, so the result
        // includes whatever the window's widgets draw at that spot, not just this widget's own
        // painting.
        const QPoint at = w->mapTo(window.get(), QPoint(1, w->height() / 2));
        return window->grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0);
    }
    home_page_state* st = nullptr;
};

struct look_row {
    const char* name;
    int type;
    int index;
    QColor name_color;
    const char* knob;
    int meters;
};

TEST_F(home_ui, one_tile_per_layer_entry_with_the_look_of_its_strip_type) {
    const look_row rows[] = {
        {"mono_channel", STRIP_CHANNEL, 0, rgb565(0x8410),
         "res/assets/slider/small/img_slider_grey.png", 1},
        {"stereo_channel", STRIP_CHANNEL, 14, rgb888(PALETTE_GREEN_MAIN),
         "res/assets/slider/small/img_slider_green.png", 2},
        {"effect", STRIP_EFFECT, 1, rgb565(0xF567), "res/assets/slider/small/img_slider_gold.png",
         1},
        {"main_output", STRIP_AUX, 8, rgb565(0xE002), "res/assets/slider/small/img_slider_red.png",
         2},
        {"aux_output", STRIP_AUX, 2, rgb565(0x7458), "res/assets/slider/small/img_slider_blue.png",
         1},
        {"dca", STRIP_DCA, 1, rgb565(0xF42C), "res/assets/slider/small/img_slider_orange.png", 0},
    };
    EXPECT_EQ(st->tiles.size(), 27u);
    for (const look_row& r : rows) {
        SCOPED_TRACE(r.name);
        home_tile* t = tile(r.type, r.index);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->strip_fader()->knob_image(), QString(r.knob));
        EXPECT_EQ(t->strip_fader()->track_color(), rgb565(0xF568));
        EXPECT_EQ(probe(t->name_area()), r.name_color);
        EXPECT_EQ(t->name_label()->text(), QString::fromUtf8(strip_long_name(r.type, r.index)));
        // The first meter is dereferenced without a test while the second may be absent. A DCA
        // tile therefore has a first meter object that is merely hidden, which gives its count of
        // 0.
        const int meters =
            (t->meter(0)->isVisible() ? 1 : 0) + (t->meter(1) && t->meter(1)->isVisible() ? 1 : 0);
        EXPECT_EQ(meters, r.meters);
        EXPECT_FALSE(t->badge(0)->isVisible());
    }
    EXPECT_EQ(tile(STRIP_CHANNEL, 15), nullptr);  // the right strip of a pair has no tile
}

struct level_row {
    const char* name;
    int type;
    int index;
    uint16_t value;
    int32_t tenths;
    const char* text;
};

TEST_F(home_ui, a_notified_level_moves_the_tile_fader_and_its_text) {
    // The flags must not leak into the level: LEVEL_ON_FLAG | 1100 gives 1100 - 1200 = -100
    // tenths, shown as -10.0. A level of 0 gives -1200, the bottom of the scale, and is shown as
    // minus infinity instead of -120.0.
    const level_row rows[] = {
        {"channel", STRIP_CHANNEL, 3, LEVEL_ON_FLAG | 1100, -100, "-10.0\ndB"},
        {"effect", STRIP_EFFECT, 0, 1300, 100, "10.0\ndB"},
        {"main", STRIP_AUX, 8, 1195, -5, "-0.5\ndB"},
        {"dca", STRIP_DCA, 1, LEVEL_OFF_FLAG | 1200, 0, "0.0\ndB"},
        {"off", STRIP_CHANNEL, 0, 0, -1200, "-\u221E\ndB"},
    };
    for (const level_row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint16_t id = strip_fader_param(r.type, r.index);
        param_put(id, r.value);
        page_param_changed(id, r.value, true);  // as the data center reports it
        EXPECT_EQ(tile(r.type, r.index)->strip_fader()->value(), r.tenths);
        EXPECT_EQ(tile(r.type, r.index)->level_label()->text(), QString::fromUtf8(r.text));
    }
    // Other sub-parameters of the same strip leave the tile alone.
    page_param_changed(param_id(BLOCK_CHANNEL, 3, CH_PAN), 150, true);
    // The first row left this fader at 1100 - 1200 = -100, so a pan word of 150 mistaken for a
    // level would show up as a different value.
    EXPECT_EQ(tile(STRIP_CHANNEL, 3)->strip_fader()->value(), -100);
}

TEST_F(home_ui, dragging_a_tile_fader_writes_the_level_with_the_stored_flags) {
    const uint16_t id = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    param_set(id, LEVEL_ON_FLAG | 1000);
    // Setting the start level may leave a write mark of its own. Dropping the marks makes the
    // pending check further down depend on the drag alone.
    param_write_marks().drop_all();
    fader* f = tile(STRIP_CHANNEL, 2)->strip_fader();
    ASSERT_EQ(f->value(), -200);
    press(f, knob_centre(f));
    // The pointer ends 200 pixels above the widget, so the fader has to clamp at its top: 100
    // tenths, which is stored as 1300 with the on flag kept.
    move(f, QPoint(knob_centre(f).x(), -200));  // far above the top: +10 dB
    release(f, QPoint(knob_centre(f).x(), -200));
    EXPECT_EQ(param_get(id), LEVEL_ON_FLAG | 1300);
    EXPECT_TRUE(param_write_pending(id));
    // The fader bar in the global bar has to follow the same write, and the release must not count
    // as a tap that opens the strip page.
    EXPECT_EQ(bar->fader_bar_value(2), 90);
    EXPECT_EQ(tile(STRIP_CHANNEL, 2)->level_label()->text(), QStringLiteral("10.0\ndB"));
    EXPECT_EQ(current_page_id(), PAGE_HOME);
}

TEST_F(home_ui, a_tap_on_a_tile_or_its_name_opens_the_page_of_the_strip) {
    struct row {
        int type, index, page;
        bool on_name;
    };
    const row rows[] = {{STRIP_CHANNEL, 5, PAGE_INPUT, false},
                        {STRIP_EFFECT, 1, PAGE_EFX, true},
                        {STRIP_AUX, 8, PAGE_OUTPUT, false},
                        {STRIP_DCA, 0, PAGE_DCA, true},
                        {STRIP_CHANNEL, 24, PAGE_INPUT, true}};
    for (const row& r : rows) {
        // The previous row's tap left the home page, so each row returns first. The list is
        // cleared after that, so that it holds only what the tap causes.
        nav_to(PAGE_HOME, 0);
        entered.clear();
        home_tile* t = tile(r.type, r.index);
        if (r.on_name)
            tap(t->name_area());
        else
            tap(t, QPoint(t->width() - 3, 3));  // the tile's own corner
        EXPECT_EQ(current_page_id(), r.page);
        // Exactly one entry also proves that a tap on the name is not handled twice, once by the
        // name and once by the tile. It guards the index access below as well.
        ASSERT_EQ(entered.size(), 1u);
        EXPECT_EQ(entered[0], std::make_pair(r.page, r.index));
    }
}

TEST_F(home_ui, a_press_beside_the_fader_knob_neither_moves_it_nor_opens_the_strip) {
    fader* f = tile(STRIP_CHANNEL, 1)->strip_fader();
    const int32_t before = f->value();
    // The x position is that of the knob and only the height differs, so the press lands on the
    // track. This needs a start level that keeps the knob away from the top.
    const QPoint beside(knob_centre(f).x(), f->travel_top());
    tap(f, beside);
    EXPECT_EQ(current_page_id(), PAGE_HOME);
    EXPECT_EQ(f->value(), before);
}

TEST_F(home_ui, dca_membership_words_of_one_batch_refresh_the_badges_once) {
    // Each membership word covers 16 strip slots. Slot 3 is bit 3 of word 0, and slot 36 is bit 36
    // - 32 = 4 of word 2.
    const uint16_t word0 = param_id(BLOCK_DCA, 0, DCA_MEMBERS);
    const uint16_t word2 = param_id(BLOCK_DCA, 0, DCA_MEMBERS + 2);
    param_put(word0, 1u << 3);          // channel 3
    param_put(word2, 1u << (36 - 32));  // main output (slot 36)
    page_param_changed(word0, param_get(word0), true);
    page_param_changed(word2, param_get(word2), true);
    // Both notifications arrive before the event loop runs, so they share one deferred refresh,
    // and this flag stays set until that refresh has run.
    EXPECT_TRUE(st->badge_refresh_pending);
    EXPECT_FALSE(tile(STRIP_CHANNEL, 3)->badge(0)->isVisible());  // not before the async call
    run_for(10);
    EXPECT_FALSE(st->badge_refresh_pending);
    EXPECT_TRUE(tile(STRIP_CHANNEL, 3)->badge(0)->isVisible());
    EXPECT_FALSE(tile(STRIP_CHANNEL, 3)->badge(1)->isVisible());
    EXPECT_TRUE(tile(STRIP_AUX, 8)->badge(0)->isVisible());
    EXPECT_FALSE(tile(STRIP_CHANNEL, 2)->badge(0)->isVisible());
    // The membership leaves again.
    param_put(word0, 0);
    // Only word 0 is cleared, so channel 3 loses its badge while the main output, held in word 2,
    // must keep its own.
    page_param_changed(word0, 0, true);
    run_for(10);
    EXPECT_FALSE(tile(STRIP_CHANNEL, 3)->badge(0)->isVisible());
    EXPECT_TRUE(tile(STRIP_AUX, 8)->badge(0)->isVisible());
}

TEST_F(home_ui, meters_run_only_while_shown_online_and_after_a_complete_read) {
    level_meter* ch2 = tile(STRIP_CHANNEL, 2)->meter(0);
    level_meter* ch3 = tile(STRIP_CHANNEL, 3)->meter(0);
    level_meter* st_l = tile(STRIP_CHANNEL, 14)->meter(0);
    level_meter* st_r = tile(STRIP_CHANNEL, 14)->meter(1);
    // One word carries two channels, the even one in the low byte and the odd one in the high
    // byte. In these cases the id is 2 + channel / 2: channel 2 gives 3 and channel 14 gives 9.
    param_put(3, 14 << 8 | 0);  // channel 2: level 0, channel 3: level 14
    param_put(9, 14 << 8 | 0);  // channels 14 and 15
    run_for(200);
    EXPECT_EQ(ch2->value(), 0);  // offline: untouched
    app.link_online = 1;
    run_for(200);
    EXPECT_EQ(ch2->value(), 0);  // no complete read yet
    EXPECT_FALSE(param_read_pending(3));
    read_complete_set(true);
    run_for(50);
    // The meter scale differs from the level byte: level 0 reads 70 and level 14 reads 120. Both
    // are reached within the 50 ms run.
    EXPECT_EQ(ch2->value(), 70);
    EXPECT_EQ(ch3->value(), 120);
    EXPECT_EQ(st_l->value(), 70);
    EXPECT_EQ(st_r->value(), 120);
    for (int id : {2, 12, 14, 41, 42, 43, 46, 47})
        EXPECT_TRUE(param_read_pending(id)) << id;
    EXPECT_FALSE(param_read_pending(13));
    // Silence: the meter falls by 5 per paint.
    param_put(3, 0x8080);
    // Long enough for a single step, from 120 to 115. A longer run would let the meter fall
    // further and break the exact comparison.
    run_for(20);
    EXPECT_EQ(ch3->value(), 115);
    // Once another page is shown the meters stay.
    nav_to(PAGE_SETTING, 0);
    run_for(200);
    EXPECT_EQ(ch3->value(), 115);
}

TEST_F(home_ui, linked_channel_pairs_get_a_link_icon_between_their_tiles) {
    stereo_link_set(BLOCK_CHANNEL, 0, true);
    stereo_link_set(BLOCK_CHANNEL, 4, true);
    run_for(50);
    settle();
    std::vector<image_view*> shown;
    // Visible icons are collected in their stored order, and the loop below relies on that order
    // matching the ascending channel order of the pairs.
    for (image_view* icon : st->link_icons)
        if (icon->isVisible()) shown.push_back(icon);
    ASSERT_EQ(shown.size(), 2u);
    QWidget* page = home_page_get();
    int i = 0;
    for (int ch : {0, 4}) {
        home_tile* t = tile(STRIP_CHANNEL, ch);
        const QRect r(t->mapTo(page, QPoint(0, 0)), t->size());
        const QPoint centre = shown[i++]->geometry().center();
        // QRect::right() is the last column inside the rectangle, so one is added to reach the
        // edge where the two tiles meet.
        EXPECT_NEAR(centre.x(), r.right() + 1, 3) << ch;
        EXPECT_NEAR(centre.y(), r.center().y(), 3) << ch;
    }
    stereo_link_set(BLOCK_CHANNEL, 0, false);
    stereo_link_set(BLOCK_CHANNEL, 4, false);
    run_for(50);
    for (image_view* icon : st->link_icons)
        EXPECT_FALSE(icon->isVisible());
}

TEST_F(home_ui, shown_names_prefer_the_custom_name_and_fit_two_lines) {
    // The first argument is a strip slot and the last is the byte count, with the line break
    // counted: "Hall\nverb" is 9. Slot 26 is effect 0.
    strip_name_put(3, "Kick", 4);
    strip_name_put(26, "Hall\nverb", 9);
    home_page_refresh_names();
    EXPECT_EQ(tile(STRIP_CHANNEL, 3)->name_label()->text(), QStringLiteral("Kick"));
    // One line is drawn at 22 pixels, while a name with a line break drops to 16 so that both
    // lines fit.
    EXPECT_EQ(tile(STRIP_CHANNEL, 3)->name_label()->font().pixelSize(), 22);
    EXPECT_EQ(tile(STRIP_EFFECT, 0)->name_label()->text(), QStringLiteral("Hall\nverb"));
    EXPECT_EQ(tile(STRIP_EFFECT, 0)->name_label()->font().pixelSize(), 16);
    EXPECT_EQ(tile(STRIP_CHANNEL, 4)->name_label()->text(), QStringLiteral("CH5"));
}

TEST_F(home_ui, first_show_starts_on_layer_1_and_shows_the_table_levels) {
    EXPECT_EQ(current_layer(), 0);
    const uint16_t id = param_id(BLOCK_AUX, 3, AUX_FADER);
    // The word is stored without a notification, so the tile can learn of it only when the page is
    // entered again: 1150 - 1200 = -50.
    param_put(id, 1150);
    nav_to(PAGE_SETTING, 0);
    nav_to(PAGE_HOME, 0);
    EXPECT_EQ(tile(STRIP_AUX, 3)->strip_fader()->value(), -50);
    EXPECT_TRUE(param_read_pending(id));
}

TEST_F(home_ui, screenshot_of_the_home_page) {
    stereo_link_set(BLOCK_CHANNEL, 2, true);
    dca_member_set(0, 1, true);
    dca_member_set(1, 1, true);
    dca_member_set(1, 12, true);
    const int16_t levels[] = {1200, 1100, 1000, 1250, 900, 1300, 800, 1150, 600, 1200};
    for (int ch = 0; ch < 10; ++ch)
        param_set(param_id(BLOCK_CHANNEL, ch, CH_FADER), LEVEL_ON_FLAG | levels[ch]);
    // The mask keeps each byte between 0 and 15, so no channel is silent. Id 47 gives 1739, or
    // 0x06CB, which is masked to 0x060B: levels 11 and 6.
    for (int id = 2; id <= 47; ++id)
        param_put(id, static_cast<uint16_t>((id * 37) & 0x0F0F));
    app.link_online = 1;
    read_complete_set(true);
    global_bar_set_link(true);
    run_for(100);
    const QImage shot = save_shot("home_page");

    ASSERT_EQ(shot.size(), QSize(1280, 800));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 1280, GLOBAL_BAR_HEIGHT));
    QWidget* system = bar->settings_tile();
    EXPECT_TRUE(colour_near(shot, in_window(system, {system->width() + 20, 32}), BAR_GREY));
    const QColor tile_colour("#4A556B");
    const QColor level_yellow("#FFF300");
    for (home_tile* t : st->tiles) {
        SCOPED_TRACE(t->name_label()->text().toStdString());
        const int y = t->height() / 4;  // above the link icons at mid-height
        EXPECT_TRUE(colour_near(shot, in_window(t, {1, y}), tile_colour));
        // The black page shows in the gap right of every tile but the last of a row.
        const QPoint right = in_window(t, {t->width(), y});
        if (right.x() < 1278) {
            EXPECT_TRUE(colour_near(shot, right, Qt::black));
        }
        // The level text is drawn in its yellow.
        const QRect text(in_window(t->level_label(), {0, 0}), t->level_label()->size());
        // The exact pixels of a glyph depend on font rendering, so the test counts yellow pixels
        // over the whole label and asks for at least 10.
        int yellow = 0;
        for (int y = text.top(); y <= text.bottom(); ++y)
            for (int x = text.left(); x <= text.right(); ++x)
                yellow += colour_near(shot, {x, y}, level_yellow) ? 1 : 0;
        EXPECT_GE(yellow, 10);
        // Online after a full read every meter is lit from the bottom in green.
        for (int m = 0; m < 2; ++m) {
            level_meter* meter = t->meter(m);
            if (meter == nullptr || !meter->isVisible()) continue;
            const QPoint foot = in_window(meter, {meter->width() / 2, meter->height() - 2});
            EXPECT_TRUE(colour_near(shot, foot, QColor("#00FF00"))) << "meter " << m;
        }
    }

    // DCA badges show only on member tiles, in the DCA orange.
    struct badge_row {
        int index;  // channel
        bool dca1, dca2;
    };
    const badge_row badge_rows[] = {{1, true, true}, {12, false, true}, {0, false, false}};
    for (const badge_row& r : badge_rows) {
        SCOPED_TRACE(r.index);
        home_tile* t = tile(STRIP_CHANNEL, r.index);
        const bool member[] = {r.dca1, r.dca2};
        for (int d = 0; d < 2; ++d) {
            EXPECT_EQ(t->badge(d)->isVisible(), member[d]) << d;
            if (member[d]) {
                EXPECT_TRUE(colour_near(shot, in_window(t->badge(d), {1, 1}), QColor("#F78663")));
            }
        }
        if (!r.dca1 && !r.dca2) {
            EXPECT_TRUE(colour_near(shot, in_window(t, {1, 1}), tile_colour));
        }
    }
}

}  // namespace
