// Where the strip pages put what the user reads, in both languages: tile titles clear of the
// pencil, the "P" badge and the effect tile's SELECT; the gate's threshold tile; the loading
// box's text inside its ring; the step buttons' glyphs; one knob colour for a stereo strip on
// every page; the output page's band row on a change of output. Pictures in
// <build>/layout_shots/.
#include <QLabel>
#include <QTest>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "home_fixture.h"
#include "kit/ui_kit_overlays.h"
#include "kit/ui_screen.h"
#include "pages/dyn_editor.h"
#include "pages/edit_model.h"
#include "pages/effect_page.h"
#include "pages/input_page.h"
#include "pages/layer_page.h"
#include "pages/output_page.h"
#include "pages/strip_page_frame.h"
#include "values/value_kinds.h"
#include "widgets/channel_strip.h"
#include "widgets/dyn_graph.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/image_view.h"
#include "widgets/layer_panel.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/text_fit.h"
#include "widgets/value_box.h"

namespace {

using namespace home_test;

// Runs each test once per language and gives the tests their navigation. The helpers settle the
// layout before returning, because the tests compare geometry straight away.
class layout_ui : public home_screen, public ::testing::WithParamInterface<const char*> {
  protected:
    void SetUp() override {
        home_screen::SetUp();
        lang_select(GetParam());
    }
    // TearDown runs even after a fatal failure in the body, so the Chinese run cannot leave its
    // language behind.
    void TearDown() override {
        lang_select("en");
        home_screen::TearDown();
    }
    std::string lang() const { return GetParam(); }
    // Saves the window under the test's name plus the language, such as loading_zh-cn.png, so the
    // two runs do not overwrite each other.
    QImage shot(const std::string& name) {
        settle();
        run_for(200);  // the graphs' coalesced recomputation
        settle();
        const QString dir = QStringLiteral(QX_BINARY_DIR "/layout_shots");
        QDir().mkpath(dir);
        const QImage img = window->grab().toImage();
        const QString path = dir + "/" + QString::fromStdString(name + "_" + lang()) + ".png";
        EXPECT_TRUE(img.save(path)) << path.toStdString();
        return img;
    }
    // The data center reports a value.
    void report(uint16_t id, uint16_t v) {
        param_put(id, v);
        page_param_changed(id, v, true);
        settle();
    }

  public:
    // Public, like open_charts, because the plain functions in the tile_case table call it from
    // outside the class.
    input_page_state* open_input(int channel) {
        nav_to(PAGE_INPUT, channel);
        settle();
        return input_page_state_get();
    }
    // Goes through the input page first: the editor is looked up in that page's sub_host, on the
    // page its dynamics control opens.
    dyn_editor_state* open_charts(int channel) {
        input_page_state* in = open_input(channel);
        tap(in->dynamics);
        settle();
        return dyn_editor_of(in->sub_host->page_of(PAGE_CHARTS));
    }
};

// Widgets of a tile that the user must see whole: the tile's title, the pencil, the badge.
::testing::AssertionResult apart(const char* what, QRect a, QRect b) {
    // Rectangles that merely touch do not intersect: x from 0 to 9 and x from 10 on count as
    // apart. A null rectangle intersects nothing, so it passes as well.
    if (!a.intersects(b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what << " overlap: (" << a.x() << "," << a.y() << " " << a.width() << "x"
           << a.height() << ") and (" << b.x() << "," << b.y() << " " << b.width() << "x"
           << b.height() << ")";
}

TEST_P(layout_ui, the_effect_title_keeps_clear_of_select_and_the_edit_mark) {
    nav_to(PAGE_EFX, 0);
    settle();
    effect_page_state* fx = effect_page_state_get();
    param_tile* tile = fx->effect_box;
    // A built-in program: the short title sits in the middle of the band.
    report(PARAM_EFFECT_PROGRAM_FIRST, 1);
    EXPECT_NEAR(tile->title_rect().center().x(), tile->width() / 2, 1);
    EXPECT_TRUE(apart("title and SELECT", tile->title_rect(), fx->select_label->geometry()));

    report(PARAM_EFFECT_PROGRAM_FIRST, 20);
    // The tap selects the tile, and the edit mark must be visible from here on; the title then has
    // two neighbours to avoid.
    tap(tile);
    shot("effect_user_program");
    ASSERT_TRUE(fx->edit_mark->isVisible());
    const param_tile::title_layout t = tile->title_fit();
    // An equal text rules out a shortened title. The font may shrink to make room, but not below
    // the floor checked next.
    EXPECT_EQ(t.text, tile->title()) << "the whole title shows";
    EXPECT_GE(t.font.pixelSize(), TEXT_FIT_FLOOR_PX);
    EXPECT_TRUE(apart("title and SELECT", t.rect, fx->select_label->geometry()));
    EXPECT_TRUE(apart("title and edit mark", t.rect, fx->edit_mark->geometry()));
    // The band ends where the value area begins: a height of top() covers rows 0 to top() - 1, so
    // the title may not reach into the value.
    EXPECT_TRUE(QRect(0, 0, tile->width(), tile->value_area().top()).contains(t.rect));
}

// One row per tile. The finder opens the page itself, so a row does not depend on where the
// previous one left the screen.
struct tile_case {
    const char* name;
    param_tile* (*find)(layout_ui&);
    bool p;  // the send's on flag is set
};

TEST_P(layout_ui, tile_titles_keep_clear_of_the_pencil_and_the_badge) {
    const tile_case cases[] = {
        {"dyn_gate_threshold", [](layout_ui& t) { return t.open_charts(0)->gate_threshold; },
         false},
        {"dyn_threshold", [](layout_ui& t) { return t.open_charts(0)->threshold; }, false},
        {"dyn_release", [](layout_ui& t) { return t.open_charts(0)->release; }, false},
        {"input_gain", [](layout_ui& t) { return t.open_input(0)->gain; }, false},
        {"input_send_p", [](layout_ui& t) { return t.open_input(0)->sends[0]; }, true},
        {"input_fx_send_p", [](layout_ui& t) { return t.open_input(0)->sends[6]; }, true},
    };
    for (const tile_case& c : cases) {
        SCOPED_TRACE(c.name);
        param_tile* tile = c.find(*this);
        ASSERT_NE(tile, nullptr);
        if (c.p) {
            const uint16_t id =
                param_id(BLOCK_CHANNEL, 0,
                         tile == input_page_state_get()->sends[0] ? CH_SEND_AUX : CH_SEND_FX);
            // Sets only the top bit and keeps the stored level: 0x0123 would become 0x8123.
            report(id, 0x8000 | param_get(id));
            ASSERT_TRUE(tile->p());
            // Without the pencil the badge keeps its own corner.
            EXPECT_EQ(tile->badge_rect().right(), tile->width() - PARAM_TILE_BADGE_INSET - 1);
        } else if (!tile->isChecked()) {
            EXPECT_NEAR(tile->title_rect().center().x(), tile->width() / 2, 1) << "centred";
        }
        tap(tile);
        shot(c.name);
        QWidget* pencil = text_entry_icon();
        ASSERT_TRUE(pencil && pencil->isVisible());
        // With the tile as its parent, the pencil's geometry is in the tile's coordinates, as the
        // title and badge rectangles are; otherwise the comparisons below would mix two origins.
        ASSERT_EQ(pencil->parentWidget(), tile);
        EXPECT_TRUE(tile->rect().contains(pencil->geometry()));
        const param_tile::title_layout t = tile->title_fit();
        EXPECT_EQ(t.text, tile->title()) << "the whole title shows";
        EXPECT_TRUE(apart("title and pencil", t.rect, pencil->geometry()));
        if (c.p) {
            EXPECT_TRUE(apart("badge and pencil", tile->badge_rect(), pencil->geometry()));
            EXPECT_TRUE(apart("title and badge", t.rect, tile->badge_rect()));
            EXPECT_TRUE(tile->rect().contains(tile->badge_rect()));
        }
    }
}

TEST_P(layout_ui, the_gate_threshold_tile_is_half_the_gate_column) {
    dyn_editor_state* dyn = open_charts(0);
    shot("dyn_editor");
    QWidget* column = dyn->gate->parentWidget();
    // Half of what lies inside the column's padding, as the limiter tiles share theirs.
    const int inner = dyn->gate->width();
    EXPECT_NEAR(dyn->gate_threshold->width(), inner / 2, 2);
    // The tile sits in a parent of its own, so its rectangle is moved into the column's
    // coordinates, where the gate's geometry already is.
    const QRect tile = dyn->gate_threshold->geometry().translated(
        dyn->gate_threshold->parentWidget()->mapTo(column, QPoint(0, 0)));
    EXPECT_NEAR(tile.center().x(), dyn->gate->geometry().center().x(), 2);  // centred under it
}

TEST_P(layout_ui, the_loading_text_lies_inside_the_spinner_ring) {
    nav_to(PAGE_HOME_LAYER, 1);
    settle();
    loading_box_show();
    settle();
    shot("loading");
    QLabel* text = nullptr;
    // The label is found by its translated text, which makes the search work in both languages;
    // hidden labels with the same text are passed over.
    for (QLabel* l : ui_screen()->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == QString::fromUtf8(::tr("加载中..."))) text = l;
    ASSERT_NE(text, nullptr);
    QWidget* ring = text->parentWidget();
    // Only a square box makes half the width the radius of the ring in both directions.
    ASSERT_EQ(ring->width(), ring->height());
    // A box 200 wide, for example, leaves a radius of 100 - 12 = 88 for the text.
    const double inner = ring->width() / 2.0 - 12;  // inside the 12-px arc
    // QRect::center() rounds to whole pixels, 49 for a width of 100, whereas QRectF gives the true
    // middle, 50.
    const QPointF centre = QRectF(ring->rect()).center();
    const QRect r = text->geometry();
    // The 1 added to right() and bottom() gives the outer edge of the last pixel. A circle is
    // convex, so four corners inside it put the whole rectangle inside.
    for (const QPointF corner :
         {QPointF(r.left(), r.top()), QPointF(r.right() + 1, r.top()),
          QPointF(r.left(), r.bottom() + 1), QPointF(r.right() + 1, r.bottom() + 1)}) {
        const QPointF d = corner - centre;
        EXPECT_LE(std::hypot(d.x(), d.y()), inner) << "a corner of the text reaches the ring";
    }
    loading_box_hide();
}

// White ink of a step button's glyph: its box and the height of its widest row run.
struct ink {
    QRect box;
    int bar = 0;  // rows as wide as the widest, the thickness of a horizontal stroke
};
// Grabs the button and counts bright pixels row by row. Without any, the box stays empty and bar
// stays 0, which the caller checks before comparing.
ink ink_of(QWidget* button) {
    const QImage img = button->grab().toImage();
    ink out;
    int widest = 0;
    std::vector<int> widths;
    // Inside the 2-px border.
    for (int y = 3; y < img.height() - 3; ++y) {
        int n = 0;
        for (int x = 3; x < img.width() - 3; ++x) {
            const QColor c = img.pixelColor(x, y);
            // All three channels must be bright, which leaves out coloured pixels and the dim
            // edges of smoothed strokes.
            if (c.red() > 160 && c.green() > 160 && c.blue() > 160) {
                // Uniting with a null QRect yields the other operand, so the first bright pixel
                // starts the box.
                out.box |= QRect(x, y, 1, 1);
                ++n;
            }
        }
        widths.push_back(n);
        widest = std::max(widest, n);
    }
    // Rows one pixel short of the widest still count. Row widths 2, 2, 10, 9, 2, 2 give widest 10
    // and a bar of 2.
    for (int n : widths)
        if (widest > 0 && n >= widest - 1) ++out.bar;
    return out;
}

TEST_P(layout_ui, the_minus_step_button_draws_a_minus_as_wide_and_heavy_as_the_plus) {
    input_page_state* in = open_input(0);
    dyn_editor_state* dyn = open_charts(0);
    // grab() renders the widget itself, so the input page's buttons can be measured even if the
    // editor covers them.
    for (auto [plus, minus] : {std::pair{in->plus, in->minus}, std::pair{dyn->plus, dyn->minus}}) {
        EXPECT_EQ(plus->text(), QStringLiteral("+"));
        // U+2212 is the minus sign proper, not the ASCII hyphen.
        EXPECT_EQ(minus->text(), QString(QChar(0x2212)));
        ASSERT_EQ(plus->font(), minus->font());
        const ink p = ink_of(plus), m = ink_of(minus);
        ASSERT_FALSE(p.box.isEmpty());
        ASSERT_FALSE(m.box.isEmpty()) << "the font draws no minus sign";
        EXPECT_NEAR(m.box.width(), p.box.width(), 2) << "as wide as the plus";
        // A minus is a single stroke, so its box height is its thickness; the plus has an upright
        // too and is measured by its bar instead.
        EXPECT_NEAR(m.box.height(), p.bar, 1) << "as thick as the plus's bar";
        // Heights are taken relative to each button's middle, so the buttons themselves need not
        // be equally high.
        EXPECT_NEAR(m.box.center().y() - minus->height() / 2,
                    p.box.center().y() - plus->height() / 2, 2)
            << "at the plus's height";
    }
    shot("dyn_steps");
}

TEST_P(layout_ui, a_stereo_strip_has_the_same_green_knob_on_every_page) {
    nav_to(PAGE_HOME_LAYER, 1);
    settle();
    shot("layer_2");
    channel_strip* on_layer = layer_page_state_get()->strip_of(STRIP_CHANNEL, 14);
    ASSERT_NE(on_layer, nullptr);
    // Kept as a string, so it can be compared once the input page has replaced the layer page.
    const QString layer_knob = on_layer->strip_fader()->knob_image();
    input_page_state* in = open_input(14);
    shot("input_pair");
    EXPECT_EQ(layer_knob, in->strip->strip_fader()->knob_image());
    // Equality alone would also hold for two grey knobs, so the image is checked by name as well.
    EXPECT_TRUE(layer_knob.endsWith(QStringLiteral("img_slider_green.png")))
        << layer_knob.toStdString();
    // A mono channel keeps the grey knob on both.
    const QString mono =
        layer_page_state_get()->strip_of(STRIP_CHANNEL, 0)->strip_fader()->knob_image();
    EXPECT_TRUE(mono.endsWith(QStringLiteral("img_slider_grey.png"))) << mono.toStdString();
}

TEST_P(layout_ui, another_output_starts_with_its_first_bands_and_the_same_one_keeps_its_place) {
    nav_to(PAGE_OUTPUT, 0);
    settle();
    output_page_state* out = output_page_state_get();
    // Bands count from 0 here and follow the other tabs from STRIP_PAGE_TAB_BAND on. The tab must
    // lie wholly within the row; one cut off at the edge does not count as shown.
    const auto band_shown = [out](int band) {
        QWidget* tab = out->tabs[STRIP_PAGE_TAB_BAND + band];
        return out->band_row->rect().contains(
            QRect(tab->mapTo(out->band_row, QPoint(0, 0)), tab->size()));
    };
    out->band_row->scroll_to_view(out->tabs.back(), false);
    settle();
    shot("output_aux1_scrolled");
    // Without a real scroll here, finding offset 0 on the next output would prove nothing.
    ASSERT_GT(out->band_row->scroll_left(), 0);

    nav_to(PAGE_OUTPUT, STRIP_AUX_MAIN);
    settle();
    shot("output_main_after_aux1");
    EXPECT_EQ(out->band_row->scroll_left(), 0);
    EXPECT_TRUE(band_shown(0)) << "band 1 in view";
    // At the left end there is nothing further left to reach, so only the right-hand arrow may
    // show.
    EXPECT_FALSE(out->band_left->isVisible());
    EXPECT_TRUE(out->band_right->isVisible());

    // Away and back to the same output: the row is where the user left it.
    out->band_row->scroll_to_view(out->tabs.back(), false);
    settle();
    // The offset is measured, not written as a constant, so the check holds in both languages
    // whatever the tabs' widths.
    const int left = out->band_row->scroll_left();
    // The way back leads through a different page, so the output page is really left and shown
    // again with the same argument.
    nav_to(PAGE_HOME_LAYER, 2);
    settle();
    nav_to(PAGE_OUTPUT, STRIP_AUX_MAIN);
    settle();
    EXPECT_EQ(out->band_row->scroll_left(), left);
    EXPECT_TRUE(band_shown(6)) << "band 7 still in view";
}

// Googletest allows only letters, digits and underscores in these names, so "zh-cn" is shortened
// to "zh".
INSTANTIATE_TEST_SUITE_P(lang, layout_ui, ::testing::Values("en", "zh-cn"), [](const auto& info) {
    return std::string(info.param) == "en" ? "en" : "zh";
});

}  // namespace
