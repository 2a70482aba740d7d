// The dynamics editors in the sub-hosts of stand-ins for the input and output pages, driven
// with real mouse events: what enter shows, what the graphs, switches, tiles and step controls
// write, the inverted ratio wheel, closing and reopening, and the editor following the strip.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "app/app_ui.h"
#include "app/ui_reset.h"
#include "core/clock.h"
#include "core/lang.h"
#include "kit/radio_group.h"
#include "kit/ui_kit.h"
#include "pages/dyn_editor.h"
#include "pages/edit_model.h"
#include "pages/home_fixture.h"
#include "pages/page_framework.h"
#include "pages/sub_page.h"
#include "protocol/engine.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "widgets/dyn_graph.h"
#include "widgets/modal_frame.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/toggle_switch.h"
#include "widgets/widget_test_util.h"

namespace {

using namespace widget_test;

// Every notification the table sends, in order (param_set announces the id it wrote).
class recording_hooks final : public param_hooks {
  public:
    // The id is recorded before the call goes on, so a change that a page makes in response is
    // listed after its cause. The leading :: selects the global function; without it the method
    // would call itself without end.
    void page_param_changed(uint16_t id, uint16_t value, bool from_data_center) override {
        notified.push_back(id);
        ::page_param_changed(id, value, from_data_center);
    }
    // Grows for the whole test until forget_writes empties it, so a check of its exact content has
    // to follow such a call.
    std::vector<uint16_t> notified;
};

// Stand-ins for the strip pages: a sub-host over the page that gets the page's encoder,
// parameter, show and leave calls, and is re-entered with the strip on every enter. The
// input stand-in uses the sub-host itself as its overlay, the output stand-in wraps it in a
// panel, as a page may do either.
struct host_page_state : QObject {
    using QObject::QObject;
    // Null until the create hook has run; the forwarding functions below read it without a check,
    // so they depend on create coming first.
    page_host* sub = nullptr;
    // The widget to hide when the editor must go out of sight: the same object as sub on the input
    // page, the panel around sub on the output page.
    QWidget* overlay = nullptr;
    int strip = 0;
};

// The record is made in the create hook as a QObject child of the page, so it is destroyed with
// the page and needs no delete here.
host_page_state* host_state(QWidget* page) {
    return page_record<host_page_state>(page);
}

// A step is passed on only if a sub-page is current, has an encoder hook and is not hidden.
// isHidden looks at the widget's own hidden state, so an ancestor that is out of sight does not
// make it true.
void forward_encoder(QWidget* page, int source, int step) {
    auto [desc, sub] = page_host_current(host_state(page)->sub);
    if (desc && desc->encoder && sub && !sub->isHidden()) desc->encoder(sub, source, step);
}
// Unlike the encoder path there is no test for a hidden page: a closed editor still hears of value
// changes and can keep its tiles and graphs current.
void forward_param(QWidget* page, uint16_t id, uint16_t value, bool from_device) {
    auto [desc, sub] = page_host_current(host_state(page)->sub);
    if (desc && desc->param_changed) desc->param_changed(sub, id, value, from_device);
}
void forward_show(QWidget* page) {
    auto [desc, sub] = page_host_current(host_state(page)->sub);
    if (desc && desc->show) desc->show(sub);
}
void forward_leave(QWidget* page) {
    auto [desc, sub] = page_host_current(host_state(page)->sub);
    if (desc && desc->leave) desc->leave(sub);
}

// The sub-host floats over the page at its full size and starts hidden, so entering the page alone
// does not bring up the editor; a test opens it with sub_page_open.
void input_create(QWidget* page, int) {
    auto* st = new host_page_state(page);
    static const int ids[] = {PAGE_CHARTS};
    st->sub = page_host_create(page, ids, 1);
    obj_add_floating(st->sub, page);
    obj_set_size(st->sub, size_pct(100), size_pct(100));
    st->sub->hide();
    st->overlay = st->sub;
}
// The overlay is hidden first, then the sub-host is given the channel. The editor therefore takes
// over the new strip's values while it stays closed, which the test that changes from channel 9 to
// 10 depends on.
void input_enter(QWidget* page, int channel) {
    host_state(page)->strip = channel;
    host_state(page)->overlay->hide();
    page_host_show(host_state(page)->sub, PAGE_CHARTS, channel);
}

// Here the sub-host sits in a layout inside a panel, and the panel is what gets hidden. Closing
// the editor must therefore hide the panel too, or an empty full-size widget would stay over the
// page.
void output_create(QWidget* page, int) {
    auto* st = new host_page_state(page);
    st->overlay = new QWidget();
    obj_add_floating(st->overlay, page);
    obj_set_size(st->overlay, size_pct(100), size_pct(100));
    auto* layout = new QVBoxLayout(st->overlay);
    layout->setContentsMargins(0, 0, 0, 0);
    static const int ids[] = {PAGE_OUTCOMP, PAGE_OUTLINK, PAGE_CHINFO};
    st->sub = page_host_create(st->overlay, ids, 3);
    layout->addWidget(st->sub);
    st->overlay->hide();
}
void output_enter(QWidget* page, int index) {
    host_state(page)->strip = index;
    host_state(page)->overlay->hide();
    page_host_show(host_state(page)->sub, PAGE_OUTCOMP, index);
}

// The initialisers are positional: leave comes before show, and enter follows show. Moving an
// entry between hooks of the same signature still compiles but calls the wrong one. A nullptr
// leaves the hook out.
const page_desc input_stand_in = {PAGE_INPUT,   "input",       input_create, forward_leave,
                                  forward_show, input_enter,   nullptr,      forward_encoder,
                                  nullptr,      forward_param, nullptr,      nullptr};
const page_desc output_stand_in = {PAGE_OUTPUT,  "output",      output_create, forward_leave,
                                   forward_show, output_enter,  nullptr,       forward_encoder,
                                   nullptr,      forward_param, nullptr,       nullptr};

QPoint at(dyn_point p) {
    return {p.x, p.y};
}

class dyn_editor_ui : public testing::Test {
  protected:
    // The state is reset before anything is built, so a test does not start with pages or
    // selections of the one before. The hooks are installed before the window exists, so
    // notifications sent while pages are made are recorded as well.
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        lang_register(lang_builtin_list());
        lang_select("en");
        protocol_init();
        param_hooks_set(&hooks);
        window = std::make_unique<QWidget>();
        window->resize(1280, 736);  // the page area under the global bar
        QPalette black = window->palette();
        // The red part, 0x29, is also the reference in the picture test: a corner pixel has to
        // come out darker than this to count as dimmed.
        black.setColor(QPalette::Window, QColor(0x29, 0x2D, 0x31));  // a strip page behind
        window->setPalette(black);
        window->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        ui_top_layer_set(window.get());
        page_registry_init();
        page_registry_set(PAGE_INPUT, &input_stand_in);
        page_registry_set(PAGE_OUTPUT, &output_stand_in);
        static const int root_ids[] = {PAGE_HOME, PAGE_HOME_LAYER, PAGE_INPUT,  PAGE_OUTPUT,
                                       PAGE_EFX,  PAGE_DCA,        PAGE_PLAYER, PAGE_SETTING};
        root = page_host_create(window.get(), root_ids, 8);
        column->addWidget(root, 1);
        page_root_set(root);
        window->show();
        settle();
    }
    // The shared UI state is reset while the widgets still exist; only then is the window
    // destroyed, and the pages and editor states go with it as its children.
    void TearDown() override {
        ui_state_reset();
        window.reset();
    }

    void settle() { home_test::settle_layout(window.get()); }
    void run_for(uint32_t ms) { home_test::run_timers(clock, ms); }

    // The input page of a channel with its editor open, as the dynamics button opens it.
    dyn_editor_state* open_charts(int channel) {
        // nav_to runs the enter hook first, which hides the overlay and hands over the channel.
        // Only then is the current page the input page, so its record can be fetched and its
        // editor opened. The layout is settled before returning because the tests click by widget
        // position.
        nav_to(PAGE_INPUT, channel);
        host_page_state* hs = host_state(current_page().second);
        sub_page_open(hs->sub, PAGE_CHARTS, channel);
        settle();
        return dyn_editor_of(hs->sub->page_of(PAGE_CHARTS));
    }
    // The same sequence as open_charts, through the output page. The pointer belongs to the page
    // and is null if the page has no editor state, which some tests assert before using it.
    dyn_editor_state* open_outcomp(int index) {
        nav_to(PAGE_OUTPUT, index);
        host_page_state* hs = host_state(current_page().second);
        sub_page_open(hs->sub, PAGE_OUTCOMP, index);
        settle();
        return dyn_editor_of(hs->sub->page_of(PAGE_OUTCOMP));
    }
    // The editor state is a QObject child of its page widget, so its parent leads back to the
    // page.
    QWidget* page_of(dyn_editor_state* st) { return qobject_cast<QWidget*>(st->parent()); }

    // Ids marked for writing, in id order, after clearing the marks the set-up left.
    std::vector<uint16_t> written() {
        // The scan runs over the ids and not over the writes, so it tells which parameters were
        // written but not in what order; a test that cares for the order looks at hooks.notified.
        std::vector<uint16_t> ids;
        for (int id = 0; id < PARAM_COUNT; ++id)
            if (param_write_pending(id)) ids.push_back(static_cast<uint16_t>(id));
        return ids;
    }
    // Belongs between opening the editor and the gesture under test. Both records are cleared, or
    // values put in during the set-up would be counted as writes of the gesture.
    void forget_writes() {
        param_write_marks().reset();
        hooks.notified.clear();
    }

    // The layout is settled before the grab so that the picture shows final positions. Pixel
    // checks use the returned image and not the file, so they do not depend on the save.
    QImage shot(const char* name) {
        settle();
        const QString dir = QStringLiteral(QX_BINARY_DIR "/page_shots");
        QDir().mkpath(dir);
        QImage img = window->grab().toImage();
        img.save(dir + "/" + name + ".png");
        return img;
    }

    // Members are destroyed in reverse order, so the clock and the hooks outlive the window and
    // whatever in it may still use them.
    manual_clock clock{100000};
    recording_hooks hooks;
    std::unique_ptr<QWidget> window;
    // Not owned here: the root host is a child of the window and is deleted with it.
    page_host* root = nullptr;
};

// Subs used with this block: 2 gate switch, 3 gate threshold, 25 limiter switch, 26 ratio, 27
// attack, 28 release, 29 threshold.
uint16_t ch(int channel, int sub) {
    return param_id(1, channel, sub);
}
// The output block has its own numbering: 6 is the limiter switch, 7 the ratio and 10 the
// threshold.
uint16_t out(int index, int sub) {
    return param_id(3, index, sub);
}

TEST_F(dyn_editor_ui, enter_shows_the_channel_values_in_tiles_switches_and_graphs) {
    // The values are stored before the editor opens, so what it shows has to come from entering
    // the page. The gate is on and the limiter off on purpose: with both alike, crossed switches
    // would go unnoticed.
    param_put(ch(3, 2), 1);  // gate on
    param_put(ch(3, 3), value_from_display(KIND_GATE_THRESHOLD, -50));
    param_put(ch(3, 25), 0);  // limiter off
    param_put(ch(3, 26), value_from_display(KIND_RATIO, 4));
    param_put(ch(3, 27), value_from_display(KIND_ATTACK, 25));
    param_put(ch(3, 28), value_from_display(KIND_RELEASE, 300));
    param_put(ch(3, 29), value_from_display(KIND_THRESHOLD, -12.5));
    dyn_editor_state* st = open_charts(3);
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(sub_page_visible(page_of(st)));
    EXPECT_EQ(st->strip, 3);

    // The expected texts come from param_text, so the test checks that each tile shows its own
    // parameter and does not fix the number format.
    EXPECT_EQ(st->gate_threshold->value().toStdString(), param_text(ch(3, 3)));
    EXPECT_EQ(st->ratio->value().toStdString(), param_text(ch(3, 26)));
    EXPECT_EQ(st->attack->value().toStdString(), param_text(ch(3, 27)));
    EXPECT_EQ(st->release->value().toStdString(), param_text(ch(3, 28)));
    EXPECT_EQ(st->threshold->value().toStdString(), param_text(ch(3, 29)));
    EXPECT_NE(st->ratio->value(), QStringLiteral("1:1.0"));  // the placeholder is gone

    EXPECT_TRUE(st->gate_switch->isChecked());
    EXPECT_TRUE(st->gate->enabled());
    EXPECT_DOUBLE_EQ(gate_graph_get_level(st->gate), -50);
    EXPECT_FALSE(st->limiter_switch->isChecked());
    EXPECT_FALSE(st->limiter->enabled());
    EXPECT_DOUBLE_EQ(dyn_graph_get_ratio(st->limiter), 4);
    EXPECT_DOUBLE_EQ(dyn_graph_get_threshold(st->limiter), -12.5);

    // English titles.
    EXPECT_EQ(st->gate_title->text(), QStringLiteral("GATE"));
    EXPECT_EQ(st->limiter_title->text(), QStringLiteral("COMPRESSOR"));
    EXPECT_EQ(st->attack->title(), QStringLiteral("ATTACK"));
    // Every edited id was asked for: subs 2, 3 and 25..31.
    for (int sub : {2, 3, 25, 26, 27, 28, 29, 31})
        EXPECT_TRUE(param_read_pending(ch(3, sub))) << "sub " << sub;
}

TEST_F(dyn_editor_ui, dragging_the_gate_graph_writes_only_the_gate_threshold) {
    dyn_editor_state* st = open_charts(5);
    forget_writes();
    gate_graph* g = st->gate;
    // Copied before the press, because the curve changes as soon as the drag moves.
    const dyn_point hold = g->curve().p2;
    press(g, at(hold));
    // A quarter of the plot height below its top stands for about -30 dB, and the tolerance of 1
    // below absorbs pixel rounding. The 30 pixels sideways are deliberate: they pull at the times,
    // which must not follow.
    move(g, {hold.x + 30, g->plot().plot_y + g->plot().plot_h / 4});  // towards -30 dB
    release(g, {hold.x + 30, g->plot().plot_y + g->plot().plot_h / 4});
    // An exact comparison, so a second parameter written by the sideways part of the drag would
    // fail here.
    EXPECT_EQ(written(), std::vector<uint16_t>{ch(5, 3)});
    EXPECT_NEAR(param_display_value(ch(5, 3)), -30, 1);
    // The times spring back: only the level is a parameter.
    EXPECT_DOUBLE_EQ(g->curve().hold, 2300);
    EXPECT_DOUBLE_EQ(g->curve().attack, 80);
    EXPECT_EQ(st->gate_threshold->value().toStdString(), param_text(ch(5, 3)));
}

TEST_F(dyn_editor_ui, dragging_the_limiter_graph_writes_threshold_then_ratio) {
    dyn_editor_state* st = open_charts(5);
    forget_writes();
    dyn_graph* g = st->limiter;
    const dyn_point knee = g->curve().p1;
    press(g, at(knee));
    // A purely horizontal drag: 40 pixels to the left lower the threshold while the height of the
    // knee stays the same.
    move(g, {knee.x - 40, knee.y});
    release(g, {knee.x - 40, knee.y});
    // The two lists hold the same ids in different order. The notifications show the order of
    // writing, 29 then 26, while written() sorts by id and gives 26 then 29.
    EXPECT_EQ(hooks.notified, (std::vector<uint16_t>{ch(5, 29), ch(5, 26)}));
    EXPECT_EQ(written(), (std::vector<uint16_t>{ch(5, 26), ch(5, 29)}));
    EXPECT_LT(param_display_value(ch(5, 29)), -5);
    EXPECT_EQ(st->threshold->value().toStdString(), param_text(ch(5, 29)));
}

TEST_F(dyn_editor_ui, a_wheel_step_up_on_the_ratio_lowers_it_and_the_threshold_rises) {
    // A ratio of 4 leaves room below it; at the lower end a step down could not be told from no
    // step at all.
    param_put(ch(2, 26), value_from_display(KIND_RATIO, 4));
    dyn_editor_state* st = open_charts(2);
    click(st->ratio);
    EXPECT_EQ(st->model->selected_id, ch(2, 26));
    // The stored numbers are compared, not the display text, so the direction does not depend on
    // how a ratio is formatted.
    const uint16_t before = param_get(ch(2, 26));
    page_encoder(0, 1);
    EXPECT_LT(param_get(ch(2, 26)), before);
    EXPECT_EQ(st->ratio->value().toStdString(), param_text(ch(2, 26)));

    click(st->threshold);
    const double t = param_display_value(ch(2, 29));
    // Plus goes up for the threshold, unlike the wheel on the ratio above, and one minus must
    // bring back exactly the value read before.
    click(st->plus);
    EXPECT_GT(param_display_value(ch(2, 29)), t);
    click(st->minus);
    EXPECT_DOUBLE_EQ(param_display_value(ch(2, 29)), t);
}

TEST_F(dyn_editor_ui, dragging_up_on_the_step_pad_raises_the_selected_value) {
    dyn_editor_state* st = open_charts(0);
    click(st->release);
    const uint16_t before = param_get(ch(0, 28));
    // The step distance can be zero or less; 1 then takes its place so that the drag still covers
    // some pixels.
    const int d = st->model->drag_step > 0 ? st->model->drag_step : 1;
    const QPoint start = st->pad->rect().center();
    press(st->pad, start);
    // Two and a half step distances upwards, for example 25 pixels when d is 10. That is two whole
    // steps, and the half keeps the end point away from the border between two counts.
    move(st->pad, {start.x(), start.y() - 2 * d - d / 2});
    release(st->pad, {start.x(), start.y() - 2 * d - d / 2});
    EXPECT_GT(param_get(ch(0, 28)), before);
}

TEST_F(dyn_editor_ui, a_selected_tile_takes_a_typed_value_through_its_pencil) {
    dyn_editor_state* st = open_charts(11);
    click(st->threshold);
    QWidget* icon = text_entry_icon();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->isVisible());
    click(icon);
    ASSERT_TRUE(text_entry_active());
    QLineEdit* box = text_entry_editor();
    EXPECT_EQ(box->text().toStdString(), param_text_bare(ch(11, 29)));
    // The box opens with the current value already in it. The result of exactly -15.5 shows that
    // typing replaces that text and is not appended to it.
    QTest::keyClicks(box, "-15.5");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(text_entry_active());
    EXPECT_DOUBLE_EQ(param_display_value(ch(11, 29)), -15.5);
    EXPECT_EQ(st->threshold->value().toStdString(), param_text(ch(11, 29)));
    // The graph has to follow a typed value as well as the tile, although neither was touched with
    // the mouse for this change.
    EXPECT_DOUBLE_EQ(dyn_graph_get_threshold(st->limiter), -15.5);
}

TEST_F(dyn_editor_ui, nothing_is_stepped_without_a_selection) {
    // Opening leaves no tile selected, so the step reaches the visible editor but has no parameter
    // to act on.
    open_charts(1);
    forget_writes();
    page_encoder(0, 1);
    EXPECT_TRUE(written().empty());
}

TEST_F(dyn_editor_ui, the_switches_write_and_enable_their_graphs) {
    dyn_editor_state* st = open_charts(4);
    forget_writes();
    // The state is read first and the opposite expected, so the test does not depend on whether
    // the gate is on by default.
    const bool gate_on = st->gate_switch->isChecked();
    click(st->gate_switch);
    EXPECT_EQ(param_get(ch(4, 2)), gate_on ? 0 : 1);
    EXPECT_EQ(st->gate->enabled(), !gate_on);
    const bool lim_on = st->limiter_switch->isChecked();
    click(st->limiter_switch);
    EXPECT_EQ(param_get(ch(4, 25)), lim_on ? 0 : 1);
    EXPECT_EQ(st->limiter->enabled(), !lim_on);
    // The writes are marked for sending although no notification goes out, so the two records
    // differ here, unlike after a graph drag.
    EXPECT_EQ(written(), (std::vector<uint16_t>{ch(4, 2), ch(4, 25)}));
    // Quiet writes: the switches already show their state.
    EXPECT_TRUE(hooks.notified.empty());
}

TEST_F(dyn_editor_ui, another_channel_s_change_leaves_the_editor_alone) {
    dyn_editor_state* st = open_charts(6);
    const QString before = st->threshold->value();
    // The value is stored and then announced by hand, so the editor does get the call and has to
    // tell from the id that channel 7 is not its own.
    param_put(ch(7, 29), value_from_display(KIND_THRESHOLD, -33));
    param_notify(ch(7, 29));
    EXPECT_EQ(st->threshold->value(), before);
    // Its own channel's change from the data center moves it.
    param_put(ch(6, 29), value_from_display(KIND_THRESHOLD, -33));
    // Called directly with the last argument true, as for a value that arrived from outside; this
    // call does not pass through the recording hooks.
    page_param_changed(ch(6, 29), param_get(ch(6, 29)), true);
    EXPECT_DOUBLE_EQ(dyn_graph_get_threshold(st->limiter), -33);
}

TEST_F(dyn_editor_ui, closing_and_reopening_keeps_values_and_clears_the_selection) {
    dyn_editor_state* st = open_charts(8);
    click(st->attack);
    // One step before closing, so the value to be found after reopening is an edited one.
    page_encoder(0, 1);
    const QString attack = st->attack->value();
    EXPECT_NE(radio_group_selected(st->model->selection()), nullptr);

    click(st->frame->close_button());
    settle();
    EXPECT_FALSE(sub_page_visible(page_of(st)));
    EXPECT_FALSE(st->frame->isVisible());
    // Steps no longer reach the hidden editor.
    const uint16_t held = param_get(ch(8, 27));
    page_encoder(0, 1);
    EXPECT_EQ(param_get(ch(8, 27)), held);

    // Opened again without nav_to, so the page's enter hook does not run in between. The cleared
    // selection therefore has to come from closing or opening the editor itself.
    host_page_state* hs = host_state(current_page().second);
    sub_page_open(hs->sub, PAGE_CHARTS, 8);
    settle();
    EXPECT_TRUE(sub_page_visible(page_of(st)));
    EXPECT_EQ(st->attack->value(), attack);
    EXPECT_EQ(radio_group_selected(st->model->selection()), nullptr);
}

// Counts the mouse presses that reach a widget itself.
struct press_counter : QObject {
    int presses = 0;
    // Returning false lets the event go on, so counting does not change behaviour. Qt passes an
    // ignored press up to the parent widget, so a press that slips through the editor would show
    // up in this count.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) ++presses;
        return false;
    }
};

TEST_F(dyn_editor_ui, a_tap_on_the_dimmed_page_stays_in_the_editor) {
    dyn_editor_state* st = open_charts(12);
    press_counter counter;
    QWidget* input_page = current_page().second;
    input_page->installEventFilter(&counter);
    // The point 5,5 is in the dimmed margin outside the panel; the second click lands on the panel
    // itself, near its top edge. Neither may reach the page or close the editor.
    click(window.get(), {5, 5});
    click(st->frame->panel(), {st->frame->panel()->width() / 2, 4});
    input_page->removeEventFilter(&counter);
    EXPECT_EQ(counter.presses, 0);
    EXPECT_TRUE(sub_page_visible(page_of(st)));
}

TEST_F(dyn_editor_ui, the_editor_follows_the_channel_when_the_input_page_is_entered) {
    // Two different thresholds, so a value left over from channel 9 cannot pass for that of
    // channel 10.
    param_put(ch(9, 29), value_from_display(KIND_THRESHOLD, -7));
    param_put(ch(10, 29), value_from_display(KIND_THRESHOLD, -21));
    dyn_editor_state* st = open_charts(9);
    click(st->frame->close_button());
    nav_to(PAGE_INPUT, 10);  // the input page re-enters its hidden editor
    settle();
    EXPECT_EQ(st->strip, 10);
    EXPECT_FALSE(sub_page_visible(page_of(st)));
    EXPECT_DOUBLE_EQ(dyn_graph_get_threshold(st->limiter), -21);
    EXPECT_EQ(st->threshold->value().toStdString(), param_text(ch(10, 29)));
}

TEST_F(dyn_editor_ui, the_output_limiter_edits_the_output_s_subs) {
    param_put(out(2, 6), 1);
    param_put(out(2, 7), value_from_display(KIND_RATIO, 3));
    dyn_editor_state* st = open_outcomp(2);
    ASSERT_NE(st, nullptr);
    // The output editor has no gate half, so code shared by both editors must check this pointer
    // before using it.
    EXPECT_EQ(st->gate, nullptr);
    EXPECT_TRUE(st->limiter_switch->isChecked());
    EXPECT_EQ(st->ratio->value().toStdString(), param_text(out(2, 7)));
    // One row of four, in order.
    EXPECT_EQ(st->threshold->parentWidget(), st->release->parentWidget());
    // x is relative to the parent widget; the comparisons make sense only because the tiles share
    // one row.
    EXPECT_LT(st->threshold->x(), st->ratio->x());
    EXPECT_LT(st->ratio->x(), st->attack->x());
    EXPECT_LT(st->attack->x(), st->release->x());

    forget_writes();
    dyn_graph* g = st->limiter;
    const dyn_point end = g->curve().p2;
    press(g, at(end));
    // The far end of the curve is pulled to 10 pixels above the knee; y grows downwards. This
    // changes the slope, yet both ids are announced, the threshold before the ratio.
    move(g, {end.x, g->curve().p1.y - 10});
    release(g, {end.x, g->curve().p1.y - 10});
    EXPECT_EQ(hooks.notified, (std::vector<uint16_t>{out(2, 10), out(2, 7)}));
    click(st->limiter_switch);
    // The switch was set to 1 at the top, so one click has to give 0.
    EXPECT_EQ(param_get(out(2, 6)), 0);

    click(st->ratio);
    const uint16_t r = param_get(out(2, 7));
    page_encoder(0, -1);  // down raises the ratio
    EXPECT_GT(param_get(out(2, 7)), r);

    click(st->frame->close_button());
    settle();
    // The check is on the panel, not on the sub-host: a panel that stayed visible would cover the
    // page and take its clicks.
    EXPECT_FALSE(host_state(current_page().second)->overlay->isVisible());
}

TEST_F(dyn_editor_ui, pictures_of_both_editors) {
    param_put(ch(0, 2), 1);
    param_put(ch(0, 3), value_from_display(KIND_GATE_THRESHOLD, -80));
    param_put(ch(0, 25), 1);
    param_put(ch(0, 26), value_from_display(KIND_RATIO, 4));
    param_put(ch(0, 29), value_from_display(KIND_THRESHOLD, -20));
    dyn_editor_state* st = open_charts(0);
    click(st->threshold);
    QImage img = shot("dyn_editor_charts");
    // The panel's glow is green, the panel black, the page around it dimmed.
    const QRect panel(st->frame->panel()->mapTo(window.get(), QPoint(0, 0)),
                      st->frame->panel()->size());
    // With the window 1280 wide this gives 1024.
    EXPECT_EQ(panel.width(), window->width() * 80 / 100);
    // Three pixels above the panel's top edge, in the middle, where only the glow is drawn over
    // the dimmed page.
    const QColor glow = img.pixelColor(panel.left() + panel.width() / 2, panel.top() - 3);
    EXPECT_GT(glow.green(), glow.red() + 40) << colour_text(glow);
    const QColor inside = img.pixelColor(panel.left() + 20, panel.bottom() - 4);
    EXPECT_EQ(colour_text(inside), "#000000");
    const QColor dim = img.pixelColor(5, 5);
    EXPECT_LT(dim.red(), 0x29) << colour_text(dim);
    // Two columns of 43 % of the panel's content.
    EXPECT_NEAR(st->gate->parentWidget()->width(), (panel.width() - 24) * 43 / 100, 2);

    // Gate switched off: the gate graph without its line, the limiter graph unchanged.
    click(st->gate_switch);
    shot("dyn_editor_charts_gate_off");
    EXPECT_FALSE(st->gate->enabled());
    EXPECT_TRUE(st->limiter->enabled());

    // This goes to the output page and opens its editor there; st still refers to the input editor
    // and is not used after this.
    open_outcomp(8);
    shot("dyn_editor_outcomp");
}

}  // namespace
