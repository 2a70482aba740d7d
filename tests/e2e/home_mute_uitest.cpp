// Mute and listen (solo) on the home tiles follow the mixer: the simulator changes a strip's
// "on" word or listen send as if at the console, and the tile shows it at once, as the user
// sees it (a dark tag with a red name while muted, a yellow frame while listening), without
// changing size. Screenshot: <build>/e2e_shots/home_mute_listen.png.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "kit/theme.h"
#include "pages/home_page.h"
#include "sim_surface_test.h"
#include "values/strip_buttons.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int CHANGE_LIMIT_MS = 3000;

struct state_case {
    const char* name;
    int type, index;
    int sub;         // the word the mixer changes
    uint16_t value;  // to this
    bool muted, listening;
};

// The main output's tag is red of its own: a muted one must still look different.
const state_case CASES[] = {
    {"channel_muted", STRIP_CHANNEL, 2, CH_ON, 0, true, false},
    {"channel_listening", STRIP_CHANNEL, 4, CH_SOLO_L, LEVEL_ON_UNITY, false, true},
    {"effect_muted", STRIP_EFFECT, 1, FX_ON, 0, true, false},
    {"aux_listening", STRIP_AUX, 3, AUX_SOLO_L, LEVEL_UNITY, false, true},
    {"main_muted", STRIP_AUX, STRIP_AUX_MAIN, AUX_ON, 0, true, false},
    {"dca_listening", STRIP_DCA, 0, DCA_LISTEN, LEVEL_UNITY, false, true},
};

class home_mute : public e2e::online_surface_test {
  protected:
    home_tile* tile(int type, int index) const {
        home_page_state* st = home_page_state_get();
        return st ? st->tile_of(strip_slot(type, index)) : nullptr;
    }
    // A colour of the picture at point p of widget w.
    static QColor at(const QImage& shot, QWidget* w, QPoint p) {
        return shot.pixelColor(w->mapTo(w->window(), p));
    }
};

TEST_F(home_mute, tiles_follow_the_mixers_mute_and_listen_words) {
    nav_to(PAGE_HOME, 0);
    QCoreApplication::processEvents();
    QWidget* page = home_page_get();
    ASSERT_NE(page, nullptr);
    for (const state_case& c : CASES) {
        home_tile* t = tile(c.type, c.index);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_FALSE(t->muted() || t->listening()) << c.name << " starts plain";
    }
    const QSize tile_size = tile(STRIP_CHANNEL, 2)->size();
    const QRect tag_rect = tile(STRIP_CHANNEL, 2)->name_area()->geometry();

    for (const state_case& c : CASES) {
        const uint16_t id = param_id(c.type, c.index, c.sub);
        sim.command("set " + std::to_string(id) + " " + std::to_string(c.value));
    }
    for (const state_case& c : CASES) {
        SCOPED_TRACE(c.name);
        home_tile* t = tile(c.type, c.index);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return t->muted() == c.muted && t->listening() == c.listening; },
                            CHANGE_LIMIT_MS));
    }
    obj_update_layout(page);
    QCoreApplication::processEvents();
    const QImage shot = surface.window()->surface()->grab().toImage();
    save_shot("home_mute_listen");

    EXPECT_EQ(tile(STRIP_CHANNEL, 2)->size(), tile_size) << "the tile keeps its size";
    EXPECT_EQ(tile(STRIP_CHANNEL, 2)->name_area()->geometry(), tag_rect);
    const QColor yellow = rgb565(COLOR_HINT);
    for (const state_case& c : CASES) {
        SCOPED_TRACE(c.name);
        home_tile* t = tile(c.type, c.index);
        QWidget* tag = t->name_area();
        const QColor fill = at(shot, tag, {tag->width() / 2, 4});
        const QColor edge = at(shot, tag, {tag->width() / 2, 0});
        if (c.muted) {
            EXPECT_EQ(fill, rgb565(COLOR_DIALOG)) << "a dark tag";
            EXPECT_EQ(t->name_label()->palette().color(QPalette::WindowText),
                      rgb565(COLOR_STRIP_TOGGLE_ON))
                << "a red name";
        }
        EXPECT_EQ(edge == yellow, c.listening) << "the yellow frame";
    }
    // The main output's muted tag is unlike its own red one.
    EXPECT_NE(at(shot, tile(STRIP_AUX, STRIP_AUX_MAIN)->name_area(), {8, 8}),
              rgb565(COLOR_TAG_MAIN));

    // Back to plain as the mixer un-mutes and stops listening.
    for (const state_case& c : CASES) {
        const uint16_t id = param_id(c.type, c.index, c.sub);
        const uint16_t back = c.sub == CH_ON || c.sub == FX_ON || c.sub == AUX_ON ? 1 : 0;
        sim.command("set " + std::to_string(id) + " " + std::to_string(back));
    }
    for (const state_case& c : CASES) {
        SCOPED_TRACE(c.name);
        home_tile* t = tile(c.type, c.index);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !t->muted() && !t->listening(); }, CHANGE_LIMIT_MS));
    }
}

// A mute pressed on the layer page shows on the home tile when the user comes back.
TEST_F(home_mute, a_mute_pressed_on_the_layer_page_shows_at_home) {
    ASSERT_TRUE(surface.show_layer(0));
    channel_strip* ch1 = surface.strip(STRIP_CHANNEL, 0);
    ASSERT_NE(ch1, nullptr);
    widget_test::click(ch1->mute_button());
    ASSERT_TRUE(channel_strip_is_muted(ch1));
    widget_test::click(global_bar_get()->home_tile());
    QCoreApplication::processEvents();
    ASSERT_EQ(current_page_id(), PAGE_HOME);
    EXPECT_TRUE(tile(STRIP_CHANNEL, 0)->muted());
    EXPECT_FALSE(tile(STRIP_CHANNEL, 1)->muted());
}

}  // namespace
