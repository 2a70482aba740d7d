// The shared editing model on a small page of its own: param_map, the selection handler with
// its tabs and pencil, the wheel, plus and minus with the held repeat, the step pad, typed
// entry and the on-flag toggle, all through real mouse and key events.
#include "pages/edit_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <vector>

#include "app/ui_reset.h"
#include "core/clock.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/press_watch.h"
#include "kit/ui_kit.h"
#include "pages/page_framework.h"
#include "protocol/engine.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "values/value_step.h"
#include "widgets/image_view.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"
#include "widgets/widget_test_util.h"

namespace {

using namespace widget_test;

constexpr int CHANNEL = 0;

// The widgets of the test page, one of each kind the model edits.
struct test_page {
    edit_model* model = nullptr;
    param_tile* gain = nullptr;
    param_tile* phase = nullptr;
    param_tile* send = nullptr;
    value_box* low_pass = nullptr;
    value_box* band = nullptr;
    strip_button* plus = nullptr;
    strip_button* minus = nullptr;
    step_pad* pad = nullptr;
    // Filled before the model acts, so it counts steps that arrive even when they cannot change a
    // value.
    std::vector<int> steps;  // what reached the page's encoder hook
};
// The page hooks are plain functions without a context argument, so they reach the fixture's data
// through this pointer. It has to be set before the page is created and is cleared after the
// window is gone.
test_page* page_state = nullptr;

void page_create(QWidget* page, int) {
    test_page& t = *page_state;
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 8);
    // The model is given the page as parent. With block and index set, it can turn a sub into a
    // full parameter id, which is what id() in the fixture builds for the comparison.
    t.model = new edit_model(page, BLOCK_CHANNEL);
    t.model->set_index(CHANNEL);
    auto tile = [page](const char* title, int sub) {
        param_tile* p = param_tile_create(page);
        param_tile_set_title(p, title);
        obj_set_size(p, 140, 100);
        // A tile stands for one parameter and finds it through this map; the value boxes have
        // three items and are given their subs with add_tab instead.
        param_map_set(p, sub);
        return p;
    };
    t.gain = tile("GAIN", CH_GAIN);
    t.phase = tile("PHASE", CH_POLARITY);
    t.send = tile("AUX1", CH_SEND_AUX);
    t.low_pass = value_box_create(page);
    t.band = value_box_create(page);
    for (value_box* b : {t.low_pass, t.band})
        obj_set_size(b, 140, 200);
    // One sub per item. Items 1 and 2 name the same parameter because type and slope share it; the
    // step mode tells them apart, 0 for the type and 1 for the slope. The band tab, added with
    // false, keeps mode 0 on its third item too.
    t.model->add_tab({t.low_pass, {CH_LP_FREQ, CH_LP_SHAPE, CH_LP_SHAPE}, true});
    t.model->add_tab({t.band, {CH_BAND_FREQ, CH_BAND_GAIN, CH_BAND_Q}, false});
    t.model->set_untyped({t.phase});
    t.model->set_members({t.low_pass, t.band, t.gain, t.phase, t.send});
    // The middle callback is the one for a long press. It captures the fixture's own object, not
    // the local reference, so it stays valid after this function returns.
    press_watch_add(t.send, {nullptr, [&t] { t.model->toggle_on_flag(t.send); }, nullptr});

    auto* column = new QWidget(page);
    box_style(column, 100, 400, 0, OPA_TRANSP, 0, 0, 0);
    flex_setup(column, FLEX_COLUMN, FLEX_SPACE_BETWEEN, FLEX_CENTER, FLEX_CENTER, 2);
    t.plus = step_button_create(column, "+", 1);
    t.pad = new step_pad(column, t.model);
    t.minus = step_button_create(column, "-", -1);
}

void test_encoder(QWidget*, int source, int step) {
    // Steps from another source are dropped before they are counted, so the step list holds only
    // those of source 0.
    if (source != 0) return;
    page_state->steps.push_back(step);
    page_state->model->step(step);
}

const page_desc test_desc = {PAGE_INPUT, "input",      page_create, nullptr, nullptr, nullptr,
                             nullptr,    test_encoder, nullptr,     nullptr, nullptr, nullptr};

class edit_model_test : public ::testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        protocol_init();
        // Set before the host is made and the page entered, because page_create uses the pointer
        // without a check.
        page_state = &t;
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        ui_top_layer_set(window.get());
        page_registry_set(PAGE_INPUT, &test_desc);
        static const int ids[] = {PAGE_INPUT};
        host = page_host_create(window.get(), ids, 1);
        host->setGeometry(0, 0, 1280, 800);
        page_root_set(host);
        window->show();
        nav_to(PAGE_INPUT, 0);
        settle();
    }
    // The pointer is cleared last, so page code that runs while the window is being destroyed
    // still finds its data.
    void TearDown() override {
        ui_state_reset();
        window.reset();
        page_state = nullptr;
    }
    void settle() {
        // Repeated because a layout pass can post events that lead to another layout; one round
        // could leave positions that are not final.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            obj_update_layout(window.get());
        }
    }
    void run_for(uint32_t ms) {
        // Time advances in slices of 10 ms with the timers served after each, so a repeating timer
        // gets its turn at every due time and does not face one big jump. A length that is no
        // multiple of 10 is rounded up.
        for (uint32_t done = 0; done < ms; done += 10) {
            clock.advance(10);
            ui_timer_handler();
        }
    }
    // Selects a tab row (or a tile, item -1) the way a finger does.
    void choose(QWidget* w, int item = -1) {
        // The cast gives null for a tile, and the click then goes to the centre of the widget; for
        // a value box with an item of 0 or more it goes to the middle of that row.
        auto* box = qobject_cast<value_box*>(w);
        click(w, box && item >= 0 ? box->item_area(item).center() : w->rect().center());
    }
    uint16_t id(int sub) const { return param_id(BLOCK_CHANNEL, CHANNEL, sub); }
    bool pencil_on(QWidget* w) const {
        QWidget* icon = text_entry_icon();
        // There is one icon, which is moved into the selected widget, so its parent tells whose
        // pencil it is.
        return icon && icon->isVisible() && icon->parentWidget() == w;
    }

    manual_clock clock{100000};
    test_page t;
    std::unique_ptr<QWidget> window;
    page_host* host = nullptr;
};

TEST(param_map, replaces_moves_to_front_and_refuses_beyond_capacity) {
    param_map_clear();
    QWidget a, b, c;
    param_map_set(&a, 4);
    param_map_set(&b, 7);
    param_map_set(&c, 9);
    param_map_set(&b, 8);  // replaced, not appended
    EXPECT_EQ(param_map_count(), 3);
    EXPECT_EQ(param_map_front(), &a);
    EXPECT_EQ(param_map_get(&c), 9);
    // A lookup changes the order. From a, b, c, finding c gives c, b, a, and finding b then gives
    // b, c, a. Code must not rely on positions in the table.
    EXPECT_EQ(param_map_front(), &c);  // the found pair swapped with the first
    EXPECT_EQ(param_map_get(&b), 8);
    EXPECT_EQ(param_map_front(), &b);
    EXPECT_EQ(param_map_get(&a), 4);
    QWidget absent;
    // Zero is the answer for a widget that has no entry.
    EXPECT_EQ(param_map_get(&absent), 0);

    std::vector<std::unique_ptr<QWidget>> many;
    // Three entries exist already, so the loop adds capacity minus three widgets and stops when
    // the table is exactly full.
    while (param_map_count() < PARAM_MAP_CAPACITY) {
        many.push_back(std::make_unique<QWidget>());
        param_map_set(many.back().get(), 1);
    }
    // The refusal is reported on standard output only, so the text is captured to check it; the
    // lookup after it confirms that nothing was stored.
    testing::internal::CaptureStdout();
    param_map_set(&absent, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bug: not enough space!\n");
    EXPECT_EQ(param_map_get(&absent), 0);
    param_map_set(&a, 5);  // a present widget may still change its pair
    EXPECT_EQ(param_map_get(&a), 5);
    many.clear();  // destroyed widgets leave the table
    EXPECT_EQ(param_map_count(), 3);
    param_map_clear();
}

struct selection_case {
    const char* what;
    int widget;  // 0 low-pass tab, 1 band tab, 2 gain, 3 phase
    // The row inside a tab; -1 stands for a tile, which has no rows.
    int item;
    int sub;
    int step_mode;
    bool pencil;
};

TEST_F(edit_model_test, selection_maps_widget_and_item_to_parameter_mode_and_pencil) {
    const selection_case cases[] = {
        {"gain tile", 2, -1, CH_GAIN, 0, true},
        {"low-pass frequency", 0, 0, CH_LP_FREQ, 0, true},
        {"low-pass type", 0, 1, CH_LP_SHAPE, 0, false},
        {"low-pass slope", 0, 2, CH_LP_SHAPE, 1, false},
        {"band gain", 1, 1, CH_BAND_GAIN, 0, true},
        {"band Q", 1, 2, CH_BAND_Q, 0, true},
        {"phase tile", 3, -1, CH_POLARITY, 0, false},
    };
    QWidget* widgets[] = {t.low_pass, t.band, t.gain, t.phase};
    for (const selection_case& c : cases) {
        SCOPED_TRACE(c.what);
        choose(widgets[c.widget], c.item);
        EXPECT_EQ(t.model->selected(), widgets[c.widget]);
        EXPECT_EQ(t.model->selected_id, id(c.sub));
        EXPECT_EQ(t.model->step_mode, c.step_mode);
        // Selecting also sets the drag distance for the step pad, derived from the chosen
        // parameter, so a test that wants its own distance has to set it after selecting.
        EXPECT_EQ(t.model->drag_step, param_coarse_step(id(c.sub)));
        EXPECT_EQ(pencil_on(widgets[c.widget]), c.pencil);
        EXPECT_TRUE(obj_checked(widgets[c.widget]));
    }
    // One checked at a time.
    for (QWidget* w : std::vector<QWidget*>{t.low_pass, t.band, t.gain})
        EXPECT_FALSE(obj_checked(w));

    t.model->clear();
    EXPECT_EQ(t.model->selected(), nullptr);
    // After clearing, the id is -1 and not that of the last selection, so a later step has nothing
    // to act on.
    EXPECT_EQ(t.model->selected_id, -1);
    EXPECT_FALSE(text_entry_icon()->isVisible());
}

TEST_F(edit_model_test, wheel_on_the_slope_item_steps_the_slope_and_nothing_without_selection) {
    const uint16_t shape = id(CH_LP_SHAPE);
    const uint16_t before = param_get(shape);
    ::page_encoder(0, 1);  // nothing selected: nothing changes
    EXPECT_EQ(param_get(shape), before);

    choose(t.low_pass, 2);
    ASSERT_EQ(t.model->step_mode, STEP_MODE_SLOPE);
    ::page_encoder(0, -1);  // the factory slope is the steepest: one step down
    const uint16_t expected = value_step_kind(KIND_LP_SHAPE, before, -1, STEP_MODE_SLOPE, 0);
    // Without this guard the next check would also pass for a wheel that does nothing, if the
    // value could not move downwards.
    ASSERT_NE(expected, before) << "the fixture's start value must be able to move";
    EXPECT_EQ(param_get(shape), expected);
    // The frequency belongs to the same widget but to another item, so it must keep its default.
    EXPECT_EQ(param_get(id(CH_LP_FREQ)), param_default(id(CH_LP_FREQ)));
}

TEST_F(edit_model_test, step_pad_drag_gives_one_step_per_drag_step_and_keeps_the_rest) {
    choose(t.gain);
    // Set after choosing the tile, because the selection writes this field itself. Ten makes the
    // pixel counts below easy to follow.
    t.model->drag_step = 10;
    const QPoint start(t.pad->width() / 2, t.pad->height() / 2);
    press(t.pad, start);
    EXPECT_TRUE(t.pad->active());
    EXPECT_EQ(t.pad->up_arrow()->opacity(), 255);
    move(t.pad, start - QPoint(0, 25));
    // 25 pixels up make two steps of 10. The step point moves by 20, and the other 5 count towards
    // the next step.
    EXPECT_EQ(t.steps, (std::vector<int>{1, 1}));
    EXPECT_EQ(t.pad->drag_y(), start.y() - 20);  // 5 pixels still pending
    // Now 9 pixels past the step point, one short of a step; at 30 the distance reaches 10 and the
    // third step comes.
    move(t.pad, start - QPoint(0, 29));
    EXPECT_EQ(t.steps.size(), 2u);
    move(t.pad, start - QPoint(0, 30));
    EXPECT_EQ(t.steps.size(), 3u);
    move(t.pad, start + QPoint(0, 2));  // down 32 from the last step point: three steps down
    EXPECT_EQ(t.steps, (std::vector<int>{1, 1, 1, -1, -1, -1}));
    release(t.pad, start);
    EXPECT_FALSE(t.pad->active());
    EXPECT_EQ(t.pad->up_arrow()->opacity(), 76);
    // The expected value is built by replaying the steps one by one. Three up and three down need
    // not end at the start if a step is cut short at the end of the range.
    EXPECT_EQ(param_get(id(CH_GAIN)), [&] {
        uint16_t v = param_default(id(CH_GAIN));
        for (int s : {1, 1, 1, -1, -1, -1})
            v = value_step_kind(KIND_GAIN, v, s, 0, 0);
        return v;
    }());
}

TEST_F(edit_model_test, plus_steps_on_a_tap_and_a_held_minus_repeats_every_100_ms) {
    choose(t.gain);
    click(t.plus);
    EXPECT_EQ(t.steps, (std::vector<int>{1}));
    press(t.minus, t.minus->rect().center());
    run_for(390);
    EXPECT_EQ(t.steps.size(), 1u);  // not yet a long press
    run_for(360);                   // 750 ms held: repeats at 500, 600, 700
    // After a held press the release adds no step of its own: the list holds the tap on plus and
    // three repeats, nothing more.
    release(t.minus, t.minus->rect().center());
    EXPECT_EQ(t.steps, (std::vector<int>{1, -1, -1, -1}));
    run_for(300);
    EXPECT_EQ(t.steps.size(), 4u);  // the release stopped the repeats
}

TEST_F(edit_model_test, pencil_opens_the_entry_over_the_value_and_enter_writes_the_parsed_value) {
    choose(t.gain);
    ASSERT_TRUE(pencil_on(t.gain));
    click(text_entry_icon());
    QLineEdit* editor = text_entry_editor();
    ASSERT_TRUE(editor && editor->isVisible());
    const QRect value = param_tile_value_area(t.gain);
    // The editor lies on the window and not in the tile, so the tile's value area has to be mapped
    // to window coordinates before comparing.
    EXPECT_EQ(editor->geometry(),
              QRect(t.gain->mapTo(window.get(), value.topLeft()), value.size()));
    EXPECT_EQ(editor->text().toStdString(), param_text_bare(id(CH_GAIN)));
    QTest::keyClicks(editor, "12");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(param_get(id(CH_GAIN)), value_parse("12", id(CH_GAIN), 0));
    // Shows that typing 12 made a difference; if it parsed to the default, the check above would
    // pass without any write.
    EXPECT_NE(param_get(id(CH_GAIN)), param_default(id(CH_GAIN)));
}

TEST_F(edit_model_test, long_press_toggles_the_send_on_flag_and_a_short_tap_does_not) {
    const uint16_t send = id(CH_SEND_AUX);
    const uint16_t before = param_get(send);
    click(t.send);
    // The wait gives a long-press timer left running after the tap time to fire; the flag must
    // still be as before.
    run_for(500);
    EXPECT_EQ(param_get(send), before);
    press(t.send, t.send->rect().center());
    // 450 ms is enough for a long press, while the 390 ms in the repeat test are not.
    run_for(450);
    release(t.send, t.send->rect().center());
    // The exclusive or flips the on flag alone, so the level held in the other bits must be
    // unchanged.
    EXPECT_EQ(param_get(send), before ^ LEVEL_ON_FLAG);
    EXPECT_EQ(t.model->selected(), t.send);  // the press also selected it
}

}  // namespace
