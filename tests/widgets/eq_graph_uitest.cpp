// The EQ graph on screen: real mouse drags on the handles, the callback, the 100 ms
// recomputation, and what the grabbed picture shows (curve, fill, handles, info box, grid).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/ui_reset.h"
#include "core/clock.h"
#include "kit/theme.h"
#include "kit/ui_timer.h"
#include "widget_test_util.h"
#include "widgets/eq_graph.h"

namespace {

using namespace widget_test;

struct report {
    eq_band* band;
    double freq;
    double gain;
};

void record(eq_graph*, eq_band* band, void* data) {
    static_cast<std::vector<report>*>(data)->push_back({band, band->freq, band->gain});
}

// Fill alpha of the summed curve and of the held band's curve, as 0..255.
int fill_opa(int opa) {
    return (eq_fill_alpha32(opa) * 255 + 16) / 32;
}

class eq_graph_ui : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        clock = std::make_unique<manual_clock>(1000);
        top = std::make_unique<QWidget>();
        top->resize(360, 200);
        g = eq_graph_create(top.get());
        g->move(20, 20);
        g->set_background(rgb565(COLOR_GRAPH_BG));
        // The input page's defaults: both cut filters off, four bands flat.
        eq_graph_add_hpf(g, EQ_HPF_OFF_FREQ, 20);
        eq_graph_add_lpf(g, EQ_LPF_OFF_FREQ, 21);
        for (double f : {80.0, 400.0, 2500.0, 12000.0})
            eq_graph_add_band(g, f, 0, 1);
        eq_graph_set_handler(g, &record, &reports);
        top->show();
        settle();
        cols = eq_columns(g->plot().plot_w);
    }
    void TearDown() override {
        top.reset();
        ui_state_reset();
        clock.reset();
    }

    // One timer period: the pending recomputation runs.
    void settle() {
        clock->advance(EQ_GRAPH_RECOMPUTE_MS);
        ui_timer_handler();
    }
    void pass(uint32_t ms) {
        clock->advance(ms);
        ui_timer_handler();
    }

    const eq_plot& plot() const { return g->plot(); }
    int col_x(int j) const { return plot().plot_x + j; }
    QPoint at(eq_point p) const { return {p.x, p.y}; }
    QColor bg() const { return rgb565(COLOR_GRAPH_BG); }
    QColor red() const { return palette_main(PALETTE_RED); }
    QColor pink() const { return rgb565(COLOR_EQ_BAND); }

    bool on_x_grid(QPoint p) const {
        for (const eq_grid_entry& e : g->x_grid())
            if (p.x() == plot().plot_x + e.px) return true;
        return false;
    }
    bool on_y_grid(QPoint p) const {
        for (const eq_grid_entry& e : g->y_grid())
            if (p.y() == plot().plot_y + e.px) return true;
        return false;
    }
    bool on_grid(QPoint p) const { return on_x_grid(p) || on_y_grid(p); }
    // The nearest point right of (and below) p on no grid line (a probe of plain background).
    QPoint off_grid(QPoint p) const {
        for (int k = 0; k < 4 && on_x_grid(p); k++)
            p.rx()++;
        for (int k = 0; k < 4 && on_y_grid(p); k++)
            p.ry()++;
        return p;
    }
    // Inside a handle, up and left of its text.
    QPoint handle_probe(const eq_band& b) const {
        const eq_point c = g->handle_center(b);
        const int e = plot().label_h;
        return off_grid({c.x - e / 2, c.y - e / 2});
    }
    // A point of the box's right part (clear of its text) over plain background: off the
    // grid, the flat curve and every handle.
    QPoint box_probe(const eq_box& box) const {
        const int e = plot().label_h;
        std::vector<eq_point> centers = {g->handle_center(*g->hpf()), g->handle_center(*g->lpf())};
        for (int i = 0; i < g->band_count(); i++)
            centers.push_back(g->handle_center(*g->band(i)));
        for (int y = box.y + 3; y < box.y + box.h - 3; y++)
            for (int x = box.x + box.w - 5; x > box.x + box.w - 20; x--) {
                const QPoint p(x, y);
                bool clear = !on_grid(p) && std::abs(y - plot().zero_row()) > 1;
                for (const eq_point& c : centers)
                    clear = clear && (std::abs(x - c.x) > e + 1 || std::abs(y - c.y) > e + 1);
                if (clear) return p;
            }
        return {-1, -1};
    }
    static int white_pixels(const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); y++)
            for (int x = r.left(); x <= r.right(); x++) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++n;
            }
        return n;
    }

    std::unique_ptr<manual_clock> clock;
    std::unique_ptr<QWidget> top;
    eq_graph* g = nullptr;
    std::vector<report> reports;
    std::vector<eq_column> cols;
};

TEST_F(eq_graph_ui, dragging_a_band_reports_its_frequency_and_gain) {
    eq_band* b = g->band(0);
    const QPoint old_probe = handle_probe(*b);
    press(g, at(g->handle_center(*b)));
    move(g, {col_x(150), eq_plot_db_to_y(plot(), 6)});
    release(g, {col_x(150), eq_plot_db_to_y(plot(), 6)});

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().band, b);
    EXPECT_DOUBLE_EQ(reports.back().freq, cols[150].f);
    // The gain of the row the finger is on: 6 dB to within half a row of the scale.
    const double half_row = (plot().ymax - plot().ymin) / eq_plot_scale_h(plot()) / 2;
    EXPECT_NEAR(reports.back().gain, 6.0, half_row);
    EXPECT_EQ(eq_plot_db_to_y(plot(), reports.back().gain), eq_plot_db_to_y(plot(), 6));
    EXPECT_DOUBLE_EQ(eq_band_get_freq(*b), cols[150].f);
    EXPECT_DOUBLE_EQ(eq_band_get_gain(*b), reports.back().gain);

    settle();
    const QImage img = shoot(g, "eq_graph_band_dragged");
    // The handle now sits under the finger; its old place shows the background.
    const QPoint probe = handle_probe(*b);
    EXPECT_EQ(g->handle_center(*b).x, col_x(150));
    EXPECT_TRUE(colour_near(img, probe, blend(bg(), pink(), EQ_GRAPH_BAND_OPA)));
    EXPECT_TRUE(colour_near(img, old_probe, bg()));
}

TEST_F(eq_graph_ui, a_press_without_movement_leaves_the_band_alone) {
    eq_band* b = g->band(1);
    const double f = b->freq;
    const QPoint c = at(g->handle_center(*b));
    press(g, c);
    release(g, c);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(b->freq, f);
}

TEST_F(eq_graph_ui, a_held_handle_stays_under_the_finger) {
    eq_band* b = g->band(1);
    const QPoint c = at(g->handle_center(*b));
    press(g, c);
    move(g, c + QPoint(1, 0));
    move(g, c);
    release(g, c);
    EXPECT_EQ(g->handle_center(*b).x, c.x());
    EXPECT_EQ(g->handle_center(*b).y, c.y());
}

TEST_F(eq_graph_ui, a_cut_filter_handle_drags_frequency_only) {
    eq_band* h = g->hpf();
    press(g, at(g->handle_center(*h)));
    move(g, {col_x(100), plot().plot_y + 3});  // high up: a band would take +12 dB here
    release(g, {col_x(100), plot().plot_y + 3});

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().band, h);
    EXPECT_DOUBLE_EQ(reports.back().freq, cols[100].f);
    EXPECT_EQ(reports.back().gain, 0.0);
    EXPECT_EQ(g->handle_center(*h).y, plot().zero_row());

    settle();
    const QImage img = shoot(g, "eq_graph_high_pass_dragged");
    EXPECT_TRUE(colour_near(img, handle_probe(*h), rgb565(COLOR_HIGH_PASS)));
    // Its slope: well below the cut-off the fill hangs under the 0 dB line.
    EXPECT_TRUE(colour_near(img, off_grid({col_x(40), plot().zero_row() + 3}),
                            blend(bg(), red(), fill_opa(EQ_GRAPH_FILL_OPA))));
}

TEST_F(eq_graph_ui, dragging_the_low_pass_to_the_right_edge_turns_it_off) {
    eq_band* l = g->lpf();
    eq_band_set_freq(*l, 5000);
    settle();
    // Below band 4's handle, which shares these columns.
    const QPoint slope = off_grid({col_x(230), plot().zero_row() + 20});
    EXPECT_TRUE(colour_near(shoot(g, "eq_graph_low_pass_5k"), slope,
                            blend(bg(), red(), fill_opa(EQ_GRAPH_FILL_OPA))));

    press(g, at(g->handle_center(*l)));
    move(g, {g->width() - 1, plot().zero_row()});
    release(g, {g->width() - 1, plot().zero_row()});
    EXPECT_EQ(l->freq, EQ_LPF_OFF_FREQ);
    settle();
    EXPECT_TRUE(colour_near(shoot(g, "eq_graph_low_pass_off"), slope, bg()));
}

TEST_F(eq_graph_ui, several_changes_within_100_ms_cause_one_recomputation) {
    eq_band* b1 = g->band(0);
    eq_band* b2 = g->band(1);
    // Long idle first: the burst must still wait one period from its first change.
    pass(1000);
    const int before = g->recompute_count();
    // Between 0 dB and the bell's top, inside band 1's handle (it moves there at once, drawn
    // over whatever lies beneath), clear of its number.
    const QPoint above_zero = off_grid({col_x(150) + 3, plot().zero_row() - 5});
    const QColor handle = pink();

    eq_band_set_freq(*b1, cols[150].f);
    pass(30);
    eq_band_set_gain(*b1, 6);
    pass(30);
    eq_band_set_gain(*b2, -6);
    pass(39);
    EXPECT_EQ(g->recompute_count(), before);
    EXPECT_TRUE(g->recompute_pending());
    // Nothing of the burst is drawn yet: the curve is still flat.
    EXPECT_TRUE(colour_near(shoot(g, "eq_graph_burst_pending"), above_zero,
                            blend(bg(), handle, EQ_GRAPH_BAND_OPA)));

    pass(1);
    EXPECT_EQ(g->recompute_count(), before + 1);
    EXPECT_FALSE(g->recompute_pending());
    EXPECT_TRUE(colour_near(
        shoot(g, "eq_graph_burst_drawn"), above_zero,
        blend(blend(bg(), red(), fill_opa(EQ_GRAPH_FILL_OPA)), handle, EQ_GRAPH_BAND_OPA)));
    pass(1000);
    EXPECT_EQ(g->recompute_count(), before + 1);
}

struct peak_case {
    const char* name;
    double height;  // of the peak, as a fraction of the plot height from its bottom
};

class eq_graph_peak : public eq_graph_ui, public testing::WithParamInterface<peak_case> {};

TEST_P(eq_graph_peak, the_summed_curve_at_a_bands_column_sits_at_its_gain) {
    constexpr int J = 120;
    eq_band* b = g->band(1);
    // A gain that falls on a whole row, so that the flat top of the bell rounds onto it.
    const int scale = eq_plot_scale_h(plot());
    const int px = plot().inset + static_cast<int>(scale * GetParam().height);
    const double gain = plot().ymin + (plot().ymax - plot().ymin) * (px - plot().inset) / scale;
    eq_band_set_freq(*b, cols[J].f);
    eq_band_set_gain(*b, gain);
    eq_band_set_q(*b, 0.3);
    settle();
    const QImage img = shoot(g, QString("eq_graph_peak_") + GetParam().name);
    const int y = eq_plot_db_to_y(plot(), gain);
    ASSERT_EQ(y, plot().bottom() - px);
    const int outside = gain > 0 ? -2 : 2;  // the side away from 0 dB
    // The curve runs through the middle of the band's handle, left and right of its number.
    for (int dx : {-5, 5}) {
        EXPECT_TRUE(colour_near(img, {col_x(J) + dx, y}, blend(red(), pink(), EQ_GRAPH_BAND_OPA),
                                PALETTE_TOLERANCE))
            << "dx " << dx;
        EXPECT_TRUE(colour_near(img, {col_x(J) + dx, y + outside},
                                blend(bg(), pink(), EQ_GRAPH_BAND_OPA), PALETTE_TOLERANCE))
            << "dx " << dx;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, eq_graph_peak,
                         testing::Values(peak_case{"high", 0.87}, peak_case{"low", 0.12},
                                         peak_case{"just_above_zero", 0.66}),
                         [](const testing::TestParamInfo<peak_case>& i) {
                             return std::string(i.param.name);
                         });

struct hold_case {
    const char* name;
    int band;       // index, -1 the high-pass filter
    bool box_left;  // flipped to the left of the handle
};

class eq_graph_hold : public eq_graph_ui, public testing::WithParamInterface<hold_case> {};

TEST_P(eq_graph_hold, the_held_bands_box_shows_while_pressed_and_hides_after_release) {
    eq_band* b = GetParam().band < 0 ? g->hpf() : g->band(GetParam().band);
    if (GetParam().band < 0) {
        eq_band_set_freq(*b, 40);  // in from the edge, so its box is whole
        settle();
    }
    const eq_point c = g->handle_center(*b);
    const eq_box box = eq_plot_info_box(plot(), c);
    EXPECT_EQ(box.x + box.w < c.x, GetParam().box_left);
    const QRect r(box.x, box.y, box.w, box.h);
    const QPoint probe = box_probe(box);
    ASSERT_TRUE(r.contains(probe));

    press(g, at(c));
    EXPECT_EQ(g->selected(), b);
    EXPECT_TRUE(g->dragging());
    const QImage held = shoot(g, QString("eq_graph_held_") + GetParam().name);
    release(g, at(c));
    EXPECT_EQ(g->selected(), nullptr);
    const QImage idle = shoot(g, QString("eq_graph_released_") + GetParam().name);

    EXPECT_TRUE(colour_near(held, probe, blend(idle.pixelColor(probe), pink(), EQ_GRAPH_INFO_OPA)));
    // Its text (a handle's number may lie under the box in both pictures).
    EXPECT_GT(white_pixels(held, r), white_pixels(idle, r) + 10);
    // The held handle is green; released it takes its own colour again.
    const QPoint hp = handle_probe(*b);
    const QColor own =
        b->kind == EQ_KIND_HPF ? rgb565(COLOR_HIGH_PASS) : blend(bg(), pink(), EQ_GRAPH_BAND_OPA);
    EXPECT_TRUE(colour_near(held, hp, blend(bg(), rgb565(COLOR_EQ_BAND_HELD), EQ_GRAPH_BAND_OPA)));
    EXPECT_TRUE(colour_near(idle, hp, own));
}

INSTANTIATE_TEST_SUITE_P(cases, eq_graph_hold,
                         testing::Values(hold_case{"band_1_box_right", 0, false},
                                         hold_case{"band_3_box_flipped_left", 2, true},
                                         hold_case{"high_pass_box_right", -1, false}),
                         [](const testing::TestParamInfo<hold_case>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(eq_graph_ui, a_press_on_overlapping_handles_picks_filters_first_then_earlier_bands) {
    eq_band_set_freq(*g->band(0), static_cast<double>(19.7f));  // onto "H"
    eq_band_set_freq(*g->lpf(), 12000);                         // onto band 4
    eq_band_set_freq(*g->band(2), 400);                         // onto band 2
    const struct {
        const char* name;
        const eq_band* under;
        const eq_band* want;
    } cases[] = {{"high pass before band 1", g->band(0), g->hpf()},
                 {"low pass before band 4", g->band(3), g->lpf()},
                 {"band 2 before band 3", g->band(2), g->band(1)}};
    for (const auto& c : cases) {
        const QPoint p = at(g->handle_center(*c.under));
        press(g, p);
        EXPECT_EQ(g->selected(), c.want) << c.name;
        release(g, p);
    }
    // Beside every handle nothing is held.
    press(g, {col_x(150), plot().plot_y + 2});
    EXPECT_EQ(g->selected(), nullptr);
    release(g, {col_x(150), plot().plot_y + 2});
}

TEST_F(eq_graph_ui, a_band_at_either_end_of_the_scale_shows_its_whole_handle) {
    eq_band* b = g->band(1);
    const QRect plot_rect(plot().plot_x, plot().plot_y, plot().plot_w, plot().plot_h);
    const int e = plot().label_h;
    for (const double gain : {12.0, -12.0}) {
        SCOPED_TRACE(gain);
        eq_band_set_gain(*b, gain);
        settle();
        const QImage img =
            shoot(g, gain > 0 ? "eq_graph_band_at_plus_12" : "eq_graph_band_at_minus_12");
        const eq_point c = g->handle_center(*b);
        EXPECT_EQ(c.y, eq_plot_db_to_y(plot(), gain));
        EXPECT_TRUE(plot_rect.contains(QRect(c.x - e, c.y - e, 2 * e + 1, 2 * e + 1)));
        // Its outer edge is drawn, not cut away: pink just inside the circle, away from 0 dB.
        const int dy = gain > 0 ? -(e - 2) : e - 2;
        const QPoint edge = off_grid({c.x + 1, c.y + dy});
        EXPECT_TRUE(
            colour_near(img, edge, blend(bg(), pink(), EQ_GRAPH_BAND_OPA), PALETTE_TOLERANCE))
            << colour_text(img.pixelColor(edge));
    }
}

TEST_F(eq_graph_ui, default_picture_has_the_documented_grid_labels_curve_and_handles) {
    const QImage img = shoot(g, "eq_graph_default");
    ASSERT_EQ(img.size(), QSize(EQ_GRAPH_W, EQ_GRAPH_H));
    const eq_plot& p = plot();
    EXPECT_TRUE(colour_near(img, off_grid({p.plot_x + 2, p.plot_y + 2}), bg()));
    // Outer lines solid, inner ones dashed 4 on, 5 off.
    EXPECT_TRUE(colour_near(img, {p.plot_x - 1, p.plot_y + 20}, rgb565(COLOR_EQ_GRID_OUTER)));
    EXPECT_TRUE(colour_near(img, {p.right(), p.plot_y + 21}, rgb565(COLOR_EQ_GRID_OUTER)));
    // The ends of the dB scale, inside the plot by the handles' room.
    EXPECT_TRUE(
        colour_near(img, {p.plot_x + 40, eq_plot_db_to_y(p, 12)}, rgb565(COLOR_EQ_GRID_OUTER)));
    EXPECT_TRUE(
        colour_near(img, {p.plot_x + 41, eq_plot_db_to_y(p, -12)}, rgb565(COLOR_EQ_GRID_OUTER)));
    const eq_grid_entry& k1 = g->x_grid()[18];
    ASSERT_STREQ(k1.label, "1K");
    for (int dy = 0; dy < 9; dy++)
        EXPECT_TRUE(colour_near(img, {p.plot_x + k1.px, p.plot_y + dy},
                                dy < 4 ? rgb565(COLOR_EQ_GRID_INNER) : bg()))
            << "1K line, row " << dy;
    // The flat sum is a red line on 0 dB with no fill.
    EXPECT_TRUE(colour_near(img, {p.plot_x + k1.px + 2, p.zero_row()}, red()));
    EXPECT_TRUE(colour_near(img, {p.plot_x + k1.px + 2, p.zero_row() + 1}, bg()));
    // Every label has text under or beside its line.
    for (const eq_grid_entry& e : g->x_grid()) {
        if (!e.label[0]) continue;
        const int x = p.plot_x + e.px;
        EXPECT_GT(white_pixels(img, QRect(x - 10, p.bottom() + 1, 21, p.label_h - 1)), 0)
            << e.label;
    }
    for (const eq_grid_entry& e : g->y_grid()) {
        if (!e.label[0]) continue;
        const int y = p.plot_y + e.px;
        const QRect box = QRect(EQ_GRAPH_PAD, y - p.label_h + 1, p.label_w, p.label_h) & img.rect();
        EXPECT_GT(white_pixels(img, box), 0) << e.label;
    }
    // Handles: H opaque red, L beyond the right edge shows its left part in blue, bands pink.
    EXPECT_TRUE(colour_near(img, handle_probe(*g->hpf()), rgb565(COLOR_HIGH_PASS)));
    // L overlaps band 4, which is drawn over it: probe its right part.
    const eq_point l = g->handle_center(*g->lpf());
    EXPECT_TRUE(colour_near(img, {l.x + 4, l.y - 10}, rgb565(COLOR_LOW_PASS)));
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(
            colour_near(img, handle_probe(*g->band(i)), blend(bg(), pink(), EQ_GRAPH_BAND_OPA)))
            << "band " << i + 1;
}

TEST_F(eq_graph_ui, dragging_picture_shows_fill_held_curve_and_box) {
    eq_band_set_gain(*g->band(2), 12);
    settle();
    eq_band* b = g->band(1);
    press(g, at(g->handle_center(*b)));
    move(g, {col_x(90), eq_plot_db_to_y(plot(), 9)});
    EXPECT_EQ(g->selected(), b);
    settle();
    const QImage img = shoot(g, "eq_graph_dragging");
    // The fill reaches the 0 dB line, not the bottom.
    // Right of band 3's column, where the info box does not reach.
    const int j3 = eq_plot_freq_to_col(plot().plot_w, g->band(2)->freq) + 15;
    EXPECT_TRUE(colour_near(img, off_grid({col_x(j3), plot().zero_row() - 1}),
                            blend(bg(), red(), fill_opa(EQ_GRAPH_FILL_OPA))));
    EXPECT_TRUE(colour_near(img, off_grid({col_x(j3), plot().zero_row() + 2}), bg()));
    // Under the held band's own curve its grey fill lies over the red one.
    const QColor red_fill = blend(bg(), red(), fill_opa(EQ_GRAPH_FILL_OPA));
    EXPECT_TRUE(colour_near(
        img, off_grid({col_x(90), plot().zero_row() - 3}),
        blend(red_fill, rgb565(COLOR_EQ_HELD_CURVE), fill_opa(EQ_GRAPH_HELD_CURVE_OPA))));
    release(g, {col_x(90), eq_plot_db_to_y(plot(), 9)});
}

}  // namespace
