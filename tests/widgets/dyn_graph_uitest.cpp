// The dynamics graphs on screen: real mouse drags on their handles, the value-changed signal
// after every drag step, the 100 ms redraw, the disabled look, and grabbed pictures.
#include <gtest/gtest.h>

#include <memory>

#include "app/ui_reset.h"
#include "core/clock.h"
#include "kit/theme.h"
#include "kit/ui_timer.h"
#include "widget_test_util.h"
#include "widgets/dyn_graph.h"

namespace {

using namespace widget_test;

QPoint at(dyn_point p) {
    return {p.x, p.y};
}

bool near(const QColor& a, const QColor& b, int tol) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol;
}

class dyn_graph_ui : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        clock = std::make_unique<manual_clock>(1000);
        top = std::make_unique<QWidget>();
        top->resize(720, 320);
        top->setStyleSheet("background: #202020;");
        // As the editors give them: limiter marks in yellow, gate marks in green.
        lim = dyn_graph_create(top.get(), LIMITER_X_GRID, LIMITER_GRID_COUNT, LIMITER_Y_GRID,
                               LIMITER_GRID_COUNT);
        lim->setGeometry(10, 10, 340, 300);
        lim->set_color(rgb565(COLOR_HINT));
        gate = gate_graph_create(top.get(), nullptr, 0, GATE_Y_GRID, GATE_Y_GRID_COUNT);
        gate->setGeometry(370, 10, 340, 300);
        gate->set_color(rgb565(COLOR_OK));
        gate_graph_set_attack(gate, 80);
        gate_graph_set_hold(gate, 2300);
        gate_graph_set_release(gate, 1500);
        gate_graph_set_level(gate, -80);
        QObject::connect(lim, &dyn_graph_base::valueChanged, [this] { ++lim_events; });
        QObject::connect(gate, &dyn_graph_base::valueChanged, [this] { ++gate_events; });
        top->show();
        pass(DYN_GRAPH_REDRAW_MS);
    }
    void TearDown() override {
        top.reset();
        ui_state_reset();
        clock.reset();
    }
    void pass(uint32_t ms) {
        clock->advance(ms);
        ui_timer_handler();
    }
    // Whether column x (or the row at the same offset) of the limiter's plot holds a grid line.
    static bool on_grid(const dyn_graph* g, int x) {
        for (const eq_grid_entry& e : g->x_grid())
            if (x - g->plot().plot_x == e.px) return true;
        return false;
    }
    QColor pixel(QWidget* w, QPoint p) { return top->grab().toImage().pixelColor(in_window(w, p)); }

    std::unique_ptr<manual_clock> clock;
    std::unique_ptr<QWidget> top;
    dyn_graph* lim = nullptr;
    gate_graph* gate = nullptr;
    int lim_events = 0;
    int gate_events = 0;
};

TEST_F(dyn_graph_ui, dragging_the_knee_moves_the_threshold_and_reports_every_step) {
    // A threshold that is the knee column's own value.
    dyn_graph_set_threshold(lim, -30);
    const dyn_plot& p = lim->plot();
    const double own = (lim->curve().p1.x - p.plot_x) * (p.xmax - p.xmin) / p.plot_w + p.xmin;
    dyn_graph_set_threshold(lim, own);
    dyn_graph_set_ratio(lim, 4);
    const dyn_point knee = lim->curve().p1;
    press(lim, at(knee));
    EXPECT_EQ(lim->drag_mode(), DYN_DRAG_THRESHOLD);
    // A step that stays within the same tenth changes nothing but is still reported.
    move(lim, at(knee));
    EXPECT_EQ(lim_events, 1);
    EXPECT_DOUBLE_EQ(dyn_graph_get_threshold(lim), own);
    // Twenty columns right: 20 * 90 / plot_w dB higher.
    move(lim, {knee.x + 20, knee.y});
    EXPECT_EQ(lim_events, 2);
    const double expect = own + 20.0 * 90 / p.plot_w;
    EXPECT_NEAR(dyn_graph_get_threshold(lim), expect, 1e-9);
    EXPECT_DOUBLE_EQ(dyn_graph_get_ratio(lim), 4);
    release(lim, {knee.x + 20, knee.y});
    EXPECT_EQ(lim->drag_mode(), DYN_DRAG_NONE);
    // Moves after the release are not drags.
    move(lim, {knee.x + 40, knee.y});
    EXPECT_EQ(lim_events, 2);
}

TEST_F(dyn_graph_ui, dragging_the_end_sets_the_ratio_only_above_the_knee) {
    const dyn_curve& c = lim->curve();
    dyn_graph_set_threshold(lim, -40);
    dyn_graph_set_ratio(lim, 1);
    const dyn_point end = c.p2;
    press(lim, at(end));
    ASSERT_EQ(lim->drag_mode(), DYN_DRAG_RATIO);
    move(lim, {end.x, c.p1.y + 5});  // below the knee
    EXPECT_DOUBLE_EQ(dyn_graph_get_ratio(lim), 1);
    move(lim, {end.x, c.p1.y - (end.x - c.p1.x) / 4});
    EXPECT_NEAR(dyn_graph_get_ratio(lim), 4, 0.2);
    move(lim, {end.x, c.p1.y - 1});  // steepest
    EXPECT_DOUBLE_EQ(dyn_graph_get_ratio(lim), 20);
    release(lim, {end.x, c.p1.y - 1});
    EXPECT_EQ(lim_events, 3);
    EXPECT_DOUBLE_EQ(dyn_graph_get_threshold(lim), -40);
}

TEST_F(dyn_graph_ui, a_disabled_graph_ignores_presses_and_draws_no_line) {
    const dyn_point knee = lim->curve().p1;
    dyn_graph_set_enabled(lim, false);
    press(lim, at(knee));
    move(lim, {knee.x - 30, knee.y});
    release(lim, {knee.x - 30, knee.y});
    EXPECT_EQ(lim->drag_mode(), DYN_DRAG_NONE);
    EXPECT_EQ(lim_events, 0);
    EXPECT_DOUBLE_EQ(dyn_graph_get_threshold(lim), -20);

    // A pixel of the first segment (a 45-degree line on the square plot) off the grid lines:
    // the line when enabled, fill only when not.
    const dyn_curve& c = lim->curve();
    int k = (c.p1.x - c.p0.x) / 2;
    while (on_grid(lim, c.p0.x + k) || on_grid(lim, c.p0.x + k - 20))
        ++k;
    const QPoint mid(c.p0.x + k, c.p0.y - k);
    const QColor yellow = rgb565(COLOR_HINT);
    const QColor off = pixel(lim, mid);
    dyn_graph_set_enabled(lim, true);
    const QColor on = pixel(lim, mid);
    EXPECT_TRUE(near(on, yellow, COLOUR_TOLERANCE)) << colour_text(on);
    EXPECT_FALSE(near(off, yellow, 60)) << colour_text(off);
    // Below the curve: the fill at 153 when enabled, 76 when not (over black).
    const QPoint below(mid.x(), mid.y() + 20);  // off the horizontal lines: see above
    const QColor fill_on = pixel(lim, below);
    dyn_graph_set_enabled(lim, false);
    const QColor fill_off = pixel(lim, below);
    EXPECT_NEAR(fill_on.red(), 255 * 153 / 255, 6) << colour_text(fill_on);
    EXPECT_NEAR(fill_off.red(), 255 * 76 / 255, 6) << colour_text(fill_off);
    EXPECT_LT(fill_on.blue(), 8);
}

TEST_F(dyn_graph_ui, handle_rings_are_orange_when_enabled_and_grey_when_not) {
    const dyn_point knee = lim->curve().p1;
    const int r = lim->plot().radius();
    const QPoint ring(knee.x - r, knee.y);
    const QColor orange = palette_main(PALETTE_ORANGE);
    const QColor grey = palette_main(PALETTE_GREY);
    EXPECT_TRUE(near(pixel(lim, ring), orange, 80)) << colour_text(pixel(lim, ring));
    dyn_graph_set_enabled(lim, false);
    EXPECT_TRUE(near(pixel(lim, ring), grey, 80)) << colour_text(pixel(lim, ring));
}

TEST_F(dyn_graph_ui, dragging_the_gate_hold_handle_sets_the_level) {
    const gate_curve& c = gate->curve();
    const dyn_point hold = c.p2;
    press(gate, at(hold));
    ASSERT_EQ(gate->drag_mode(), GATE_DRAG_HOLD);
    const int y = gate->plot().plot_y + gate->plot().plot_h / 2;  // -60 dB
    move(gate, {hold.x, y});
    release(gate, {hold.x, y});
    EXPECT_EQ(gate_events, 1);
    EXPECT_NEAR(gate_graph_get_level(gate), -60, 0.5);
    EXPECT_EQ(c.p1.y, y);
    // Left of the attack point the hold stays 2 long.
    press(gate, at(c.p2));
    move(gate, {c.p1.x - 30, y});
    release(gate, {c.p1.x - 30, y});
    EXPECT_DOUBLE_EQ(c.hold, GATE_MIN_SPAN);
    EXPECT_EQ(gate_events, 2);
}

TEST_F(dyn_graph_ui, a_press_off_the_handles_is_left_to_the_container) {
    press(gate, {gate->plot().plot_x + 3, gate->plot().plot_y + 3});
    EXPECT_EQ(gate->drag_mode(), GATE_DRAG_NONE);
    release(gate, {gate->plot().plot_x + 3, gate->plot().plot_y + 3});
    EXPECT_EQ(gate_events, 0);
}

TEST_F(dyn_graph_ui, a_drag_redraws_within_one_timer_period_and_the_timer_then_waits) {
    EXPECT_FALSE(lim->redraw_pending());
    const dyn_point knee = lim->curve().p1;
    press(lim, at(knee));
    move(lim, {knee.x + 10, knee.y});
    EXPECT_TRUE(lim->redraw_pending());
    pass(DYN_GRAPH_REDRAW_MS);
    EXPECT_FALSE(lim->redraw_pending());
    release(lim, {knee.x + 10, knee.y});
}

TEST_F(dyn_graph_ui, pictures_show_square_plots_labels_curves_and_handles) {
    dyn_graph_set_threshold(lim, -20);
    dyn_graph_set_ratio(lim, 4);
    const QImage img = shoot(top.get(), "dyn_graphs");
    // Square plots.
    EXPECT_EQ(lim->plot().plot_w, lim->plot().plot_h);
    EXPECT_EQ(gate->plot().plot_w, gate->plot().plot_h);
    // Outer grid lines 0x630C, inner 0x4208, in the limiter's plot.
    const dyn_plot& p = lim->plot();
    const QColor outer = img.pixelColor(in_window(lim, {p.plot_x, p.plot_y + 3}));
    const QColor inner =
        img.pixelColor(in_window(lim, {p.plot_x + lim->x_grid()[1].px, p.plot_y + 3}));
    EXPECT_TRUE(near(outer, rgb565(0x630C), COLOUR_TOLERANCE)) << colour_text(outer);
    EXPECT_TRUE(near(inner, rgb565(0x4208), COLOUR_TOLERANCE)) << colour_text(inner);
    // The gate's flat top is green.
    const gate_curve& c = gate->curve();
    const QColor flat = img.pixelColor(in_window(gate, {(c.p1.x + c.p2.x) / 2, c.p1.y}));
    EXPECT_TRUE(near(flat, rgb565(COLOR_OK), COLOUR_TOLERANCE)) << colour_text(flat);
    // White letters in the knee's handle.
    int white = 0;
    const int r = p.radius();
    for (int y = -r + 2; y <= r - 2; y++)
        for (int x = -r + 2; x <= r - 2; x++) {
            const QColor px =
                img.pixelColor(in_window(lim, {lim->curve().p1.x + x, lim->curve().p1.y + y}));
            if (px.red() > 200 && px.green() > 200 && px.blue() > 200) ++white;
        }
    EXPECT_GT(white, 4);

    dyn_graph_set_enabled(lim, false);
    dyn_graph_set_enabled(gate, false);
    shoot(top.get(), "dyn_graphs_disabled");
}

}  // namespace
