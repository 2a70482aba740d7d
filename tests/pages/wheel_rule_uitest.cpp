// The wheel's one rule, driven by real wheel events through the program's host window: a notch
// acts on the control under the pointer (fader, pan, tile, tab item, EQ handle, list), where
// no control is under it on the selected one, as the panel encoder does; Ctrl steps finely
// where the value has fine steps; a locked surface moves nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/encoder.h"
#include "home_fixture.h"
#include "host/host_window.h"
#include "pages/dyn_editor.h"
#include "pages/edit_model.h"
#include "pages/effect_page.h"
#include "pages/input_page.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "widgets/channel_strip.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_list.h"
#include "widgets/value_box.h"

namespace {

using namespace home_test;

// Where the pointer is: a widget and a point in it.
struct spot {
    QWidget* w = nullptr;
    QPoint at;
};

QPoint knob_of(const fader* f) {
    const fader_rect k = fader_knob_rect(f->geometry_info(), f->knob_size().width(),
                                         f->knob_size().height(), f->value());
    return {(k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2};
}

// The program's window and main column, as build_ui makes them, without a link.
struct wheel_screen {
    wheel_screen() {
        ui_state_reset();
        std::remove(SETTINGS_FILE_DEFAULT);
        load_fonts();
        lang_register(lang_builtin_list());
        lang_select("en");
        protocol_init();
        param_hooks_set(&hooks);
        device_list_set_discovery([](device_list&) { return 0; });
        window = std::make_unique<host_window>();
        ui_top_layer_set(window->surface());
        global_bar_create(window->root());
        page_registry_init();
        static const int root_ids[] = {PAGE_HOME, PAGE_HOME_LAYER, PAGE_INPUT,  PAGE_OUTPUT,
                                       PAGE_EFX,  PAGE_DCA,        PAGE_PLAYER, PAGE_SETTING};
        host = page_host_create(window->root(), root_ids, 8);
        window->root_layout()->addWidget(host, 1);
        page_root_set(host);
        encoder_set_route(page_encoder);
        window->show();
        settle();
    }
    ~wheel_screen() {
        ui_state_reset();
        std::remove(SETTINGS_FILE_DEFAULT);
        window.reset();
    }

    void settle() { settle_layout(window->surface()); }
    void go(int page, int arg) {
        nav_to(page, arg);
        settle();
    }
    // One notch (+1 away from the user), Ctrl held when fine, sent to the native window at the
    // point, so Qt finds the widget under the pointer as it does for a real wheel.
    void notch(spot s, int step, bool fine) {
        QPoint in_window;
        QWidget* top = native_top(s.w, s.at, in_window);
        QWheelEvent e(in_window, top->mapToGlobal(in_window), QPoint(), QPoint(0, 120 * step),
                      Qt::NoButton, fine ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QGuiApplication::sendEvent(top->windowHandle(), &e);
        settle();
    }
    input_page_state* input() { return input_page_state_get(); }
    uint16_t ch(int sub, int channel = 0) const { return param_id(BLOCK_CHANNEL, channel, sub); }

    manual_clock clock{100000};
    routed_hooks hooks;
    std::unique_ptr<host_window> window;
    page_host* host = nullptr;
};

// A row of the table: the page and selection the user has, the control under the pointer, the
// value the notches move with its display value after each notch (up, down, fine up, fine
// down, from `start`), and where known which member is selected afterwards.
struct wheel_case {
    const char* name;
    void (*open)(wheel_screen& t);
    spot (*under)(wheel_screen& t);
    uint16_t (*moved)(wheel_screen& t);
    double start;
    std::array<double, 4> shown;
    QWidget* (*selected_after)(wheel_screen& t) = nullptr;
};

void set_shown(uint16_t id, double display) {
    param_set_quiet(id, value_from_display(param_kind(id), display));
    param_notify(id);
}

edit_model* model_of(wheel_screen& t) {
    return t.input()->model;
}

void open_input_with_gain(wheel_screen& t) {
    t.go(PAGE_INPUT, 0);
    set_shown(t.ch(CH_GAIN), 20);
    click(t.input()->gain);
    t.settle();
    ASSERT_EQ(model_of(t)->selected(), t.input()->gain);
}

void open_input_with_band_gain(wheel_screen& t) {
    t.go(PAGE_INPUT, 0);
    value_box* tab = t.input()->tabs[STRIP_PAGE_TAB_BAND];
    click(tab, tab->item_area(1).center());  // band 1's gain
    t.settle();
    ASSERT_EQ(model_of(t)->selected(), tab);
    ASSERT_EQ(model_of(t)->selected_id, t.ch(CH_BAND_GAIN));
}

dyn_editor_state* open_dynamics(wheel_screen& t) {
    t.go(PAGE_INPUT, 0);
    click(t.input()->dynamics);
    t.settle();
    dyn_editor_state* ed = dyn_editor_of(t.input()->sub_host->current());
    if (ed) {
        click(ed->threshold);
        t.settle();
    }
    return ed;
}

spot graph_handle(wheel_screen& t, const eq_band* band) {
    const eq_point p = t.input()->graph->handle_center(*band);
    return {t.input()->graph, QPoint(static_cast<int>(p.x), static_cast<int>(p.y))};
}

const wheel_case CASES[] = {
    {"home_tile_fader",
     [](wheel_screen& t) {
         t.go(PAGE_HOME, 0);
         set_shown(t.ch(CH_FADER), 0.0);
     },
     [](wheel_screen&) {
         fader* f = home_page_state_get()->tile_of(strip_slot(STRIP_CHANNEL, 0))->strip_fader();
         return spot{f, knob_of(f)};
     },
     [](wheel_screen& t) { return t.ch(CH_FADER); },
     0.0,
     {0.5, 0.0, 0.1, 0.0}},
    {"layer_page_fader",
     [](wheel_screen& t) {
         t.go(PAGE_HOME_LAYER, strip_layer(strip_slot(STRIP_CHANNEL, 0)));
         set_shown(t.ch(CH_FADER), -10.0);
     },
     [](wheel_screen&) {
         fader* f = layer_page_state_get()->strip_of(STRIP_CHANNEL, 0)->strip_fader();
         return spot{f, knob_of(f)};
     },
     [](wheel_screen& t) { return t.ch(CH_FADER); },
     -10.0,
     {-9.5, -10.0, -9.9, -10.0}},
    {"layer_page_pan",
     [](wheel_screen& t) {
         t.go(PAGE_HOME_LAYER, strip_layer(strip_slot(STRIP_CHANNEL, 0)));
         set_shown(t.ch(CH_PAN), 0);
     },
     [](wheel_screen&) {
         strip_slider* pan = layer_page_state_get()->strip_of(STRIP_CHANNEL, 0)->pan_slider();
         return spot{pan, pan->rect().center()};
     },
     [](wheel_screen& t) { return t.ch(CH_PAN); },
     0,
     {1, 0, 1, 0}},  // pan has no finer step
    {"input_strip_pan_while_gain_is_selected",
     open_input_with_gain,
     [](wheel_screen& t) {
         strip_slider* pan = t.input()->strip->pan_slider();
         return spot{pan, pan->rect().center()};
     },
     [](wheel_screen& t) { return t.ch(CH_PAN); },
     0,
     {1, 0, 1, 0},
     [](wheel_screen& t) -> QWidget* { return t.input()->strip->pan_slider(); }},
    {"input_band_q_while_its_gain_is_selected",
     open_input_with_band_gain,
     [](wheel_screen& t) {
         value_box* tab = t.input()->tabs[STRIP_PAGE_TAB_BAND];
         return spot{tab, tab->item_area(2).center()};
     },
     [](wheel_screen& t) { return t.ch(CH_BAND_Q); },
     1.0,
     {1.08, 1.0, 1.01, 1.0},
     [](wheel_screen& t) -> QWidget* { return t.input()->tabs[STRIP_PAGE_TAB_BAND]; }},
    {"input_send_tile_while_gain_is_selected",
     [](wheel_screen& t) {
         open_input_with_gain(t);
         set_shown(t.ch(CH_SEND_AUX), -10.0);
     },
     [](wheel_screen& t) {
         param_tile* send = t.input()->sends[0];
         return spot{send, send->rect().center()};
     },
     [](wheel_screen& t) { return t.ch(CH_SEND_AUX); },
     -10.0,
     {-9.5, -10.0, -9.9, -10.0},
     [](wheel_screen& t) -> QWidget* { return t.input()->sends[0]; }},
    {"eq_band_handle_steps_its_q",
     open_input_with_gain,
     [](wheel_screen& t) { return graph_handle(t, t.input()->graph->band(1)); },
     [](wheel_screen& t) { return t.ch(CH_BAND_Q + 4); },
     1.0,
     {1.08, 1.0, 1.01, 1.0},
     [](wheel_screen& t) -> QWidget* { return t.input()->tabs[STRIP_PAGE_TAB_BAND + 1]; }},
    {"eq_high_pass_handle_steps_its_frequency",  // frequencies have no finer step
     [](wheel_screen& t) {
         open_input_with_gain(t);
         set_shown(t.ch(CH_HP_FREQ), 1000);
     },
     [](wheel_screen& t) { return graph_handle(t, t.input()->graph->hpf()); },
     [](wheel_screen& t) { return t.ch(CH_HP_FREQ); },
     1000,
     {1019, 990, 1019, 990},
     [](wheel_screen& t) -> QWidget* { return t.input()->tabs[STRIP_PAGE_TAB_HPF]; }},
    {"empty_space_steps_the_selected_tile",
     open_input_with_gain,
     [](wheel_screen& t) {
         return spot{t.input()->link->parentWidget(), QPoint(2, 2)};
     },
     [](wheel_screen& t) { return t.ch(CH_GAIN); },
     20,
     {21, 20, 21, 20},
     [](wheel_screen& t) -> QWidget* { return t.input()->gain; }},
    {"dynamics_ratio_while_threshold_is_selected",  // up lowers the ratio, as the encoder does
     [](wheel_screen& t) {
         ASSERT_NE(open_dynamics(t), nullptr);
         set_shown(t.ch(26), 4.0);
     },
     [](wheel_screen& t) {
         param_tile* ratio = dyn_editor_of(t.input()->sub_host->current())->ratio;
         return spot{ratio, ratio->rect().center()};
     },
     [](wheel_screen& t) { return t.ch(26); },
     4.0,
     {3.5, 4.0, 3.9, 4.0},
     [](wheel_screen& t) -> QWidget* {
         return dyn_editor_of(t.input()->sub_host->current())->ratio;
     }},
    {"effect_program_box_while_a_parameter_is_selected",  // programs have no finer step
     [](wheel_screen& t) {
         t.go(PAGE_EFX, 0);
         set_shown(PARAM_EFFECT_PROGRAM_FIRST, 1);
         click(effect_page_state_get()->param1);
         t.settle();
     },
     [](wheel_screen&) {
         param_tile* box = effect_page_state_get()->effect_box;
         return spot{box, box->rect().center()};
     },
     [](wheel_screen&) { return PARAM_EFFECT_PROGRAM_FIRST; },
     1,
     {2, 1, 2, 1},
     [](wheel_screen&) -> QWidget* { return effect_page_state_get()->effect_box; }},
};

// The ids whose stored values differ between two pictures of the table.
std::vector<int> changed_ids(const std::vector<uint16_t>& before) {
    std::vector<int> ids;
    const auto now = param_values();
    for (size_t i = 0; i < before.size(); ++i)
        if (now[i] != before[i]) ids.push_back(static_cast<int>(i));
    return ids;
}

std::vector<uint16_t> table_now() {
    const auto v = param_values();
    return {v.begin(), v.end()};
}

// The selected member of the editing model on screen: the dynamics editor's while it is up.
QWidget* selection(wheel_screen& t) {
    if (current_page_id() == PAGE_EFX) return effect_page_state_get()->model->selected();
    input_page_state* st = t.input();
    if (!st || current_page_id() != PAGE_INPUT) return nullptr;
    if (st->sub_host->isVisible()) return dyn_editor_of(st->sub_host->current())->model->selected();
    return st->model->selected();
}

class wheel_rule : public ::testing::TestWithParam<wheel_case> {};

TEST_P(wheel_rule, a_notch_moves_the_control_under_the_pointer_and_nothing_else) {
    const wheel_case& c = GetParam();
    wheel_screen t;
    c.open(t);
    if (::testing::Test::HasFatalFailure()) return;
    const uint16_t id = c.moved(t);
    EXPECT_NEAR(param_display_value(id), c.start, 0.001);
    const struct {
        int step;
        bool fine;
    } notches[] = {{1, false}, {-1, false}, {1, true}, {-1, true}};
    for (size_t i = 0; i < std::size(notches); ++i) {
        SCOPED_TRACE(::testing::Message() << "notch " << i);
        const std::vector<uint16_t> before = table_now();
        t.notch(c.under(t), notches[i].step, notches[i].fine);
        EXPECT_NEAR(param_display_value(id), c.shown[i], 0.001);
        EXPECT_EQ(changed_ids(before), std::vector<int>{id}) << "only the control under it";
    }
    // What the user sees after the notches, for a look.
    const QString dir = QStringLiteral(QX_BINARY_DIR "/wheel_shots");
    QDir().mkpath(dir);
    EXPECT_TRUE(t.window->grab().save(dir + "/" + c.name + ".png"));
    if (c.selected_after) {
        EXPECT_EQ(selection(t), c.selected_after(t)) << "the selection is what the wheel moved";
    }

    // Locked, from the same start: nothing moves and nothing is selected anew.
    c.open(t);
    QWidget* selected = selection(t);
    param_put(PARAM_LOCK_STATE, 1);
    const std::vector<uint16_t> before = table_now();
    for (bool fine : {false, true})
        t.notch(c.under(t), 1, fine);
    EXPECT_EQ(changed_ids(before), std::vector<int>{}) << "a locked surface moves nothing";
    EXPECT_EQ(selection(t), selected);
}

INSTANTIATE_TEST_SUITE_P(table, wheel_rule, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A list scrolls under the pointer, three rows a notch or one with Ctrl, and the selected tile
// behind it stays; a scroll area does the same by its steps.
TEST(wheel_lists, a_list_under_the_pointer_scrolls_and_the_selection_behind_it_stays) {
    wheel_screen t;
    open_input_with_gain(t);
    auto* list = new text_list(t.window->surface());
    list->setGeometry(100, 100, 400, 300);
    list->set_row_height(30);
    for (int i = 0; i < 60; ++i)
        list->add(-1, QStringLiteral("song %1").arg(i));
    list->show();
    list->raise();
    t.settle();
    const std::vector<uint16_t> table = table_now();
    const struct {
        int step;
        bool fine;
        int offset;
    } rows[] = {{-1, false, -90}, {-1, true, -120}, {1, false, -30}, {1, true, 0}, {1, false, 0}};
    for (const auto& r : rows) {
        t.notch({list, QPoint(200, 150)}, r.step, r.fine);
        EXPECT_EQ(list->offset(), r.offset) << r.step << (r.fine ? " fine" : "");
    }

    auto* area = new QScrollArea(t.window->surface());
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    for (int i = 0; i < 40; ++i)
        column->addWidget(new QLabel(QStringLiteral("device %1").arg(i)));
    area->setWidget(content);
    area->setGeometry(600, 100, 300, 200);
    area->show();
    area->raise();
    t.settle();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    t.notch({area->viewport(), QPoint(100, 50)}, -1, false);
    EXPECT_EQ(bar->value(), 3 * bar->singleStep());
    t.notch({area->viewport(), QPoint(100, 50)}, 1, true);
    EXPECT_EQ(bar->value(), 2 * bar->singleStep());

    EXPECT_EQ(changed_ids(table), std::vector<int>{});
    EXPECT_EQ(model_of(t)->selected(), t.input()->gain);
}

}  // namespace
