/*
 * Drives a fader with mouse events and checks the levels it reports and the pixels it draws. The
 * fixture builds a container with a fresh fader for each test and collects what valueChanged
 * sends. Input tests work out where the knob is now, then press, move and release in the fader's
 * own coordinates. Picture tests read colours at computed points; the last one puts six faders in
 * one window and compares the row of each knob's white line with the rows of the scale ticks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/ui_reset.h"
#include "kit/theme.h"
#include "widget_test_util.h"
#include "widgets/fader.h"

namespace {

using namespace widget_test;

// A container that records the presses its children leave to it.
class press_recorder : public QWidget {
  public:
    int presses = 0;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        e->accept();
    }
};

// The container is the fader's Qt parent and deletes it, so f is valid as long as top is. It
// reaches past the fader on all four sides, which lets a finger leave the fader and still be over
// the container.
class fader_ui : public testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        load_fonts();
        top = std::make_unique<press_recorder>();
        top->resize(200, 520);
        f = fader_create(top.get());
        f->setGeometry(20, 20, 130, 400);
        f->set_background(rgb565(COLOR_PANEL));
        f->set_text_color(Qt::white);
        top->show();
        QObject::connect(f, &fader::valueChanged, [this](int32_t v) { reports.push_back(v); });
    }

    // The centre is worked out from the current value, in the fader's coordinates, so ask for it
    // after setting a level and just before the press.
    QPoint knob_center() const {
        const fader_rect k = fader_knob_rect(f->geometry_info(), f->knob_size().width(),
                                             f->knob_size().height(), f->value());
        return {(k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2};
    }
    int x_center() const { return fader_center_x(f->geometry_info()); }

    std::unique_ptr<press_recorder> top;
    fader* f = nullptr;
    std::vector<int32_t> reports;
};

TEST_F(fader_ui, starts_at_unity_with_a_knob_and_travel_inside_the_widget) {
    EXPECT_EQ(f->value(), 0);
    EXPECT_GT(f->knob_size().width(), 0);
    EXPECT_GT(f->knob_size().height(), 0);
    // Half a knob and 16 pixels stay free at either end of the travel of the knob's centre. A knob
    // 60 high in this 400-high fader would travel from 46 to 354.
    EXPECT_EQ(f->travel_top(), f->knob_size().height() / 2 + 16);
    EXPECT_EQ(f->travel_bottom(), 400 - f->knob_size().height() / 2 - 16);
    EXPECT_EQ(fader_get_travel_top(f), f->travel_top());
    shoot(top.get(), "fader_unity");
}

TEST_F(fader_ui, press_beside_the_knob_neither_moves_it_nor_keeps_the_press) {
    const QPoint beside(x_center(), f->travel_bottom());  // on the track, far below the knob
    press(f, beside);
    // Move and release go straight to the fader, which shows that they do nothing without a press
    // it has taken.
    move(f, QPoint(x_center(), f->travel_top()));
    release(f, QPoint(x_center(), f->travel_top()));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(f->value(), 0);
    EXPECT_FALSE(f->dragging());
    EXPECT_EQ(top->presses, 1);  // the container got the press and may scroll
}

TEST_F(fader_ui, drag_follows_the_finger_and_reports_each_new_level) {
    press(f, knob_center());
    EXPECT_TRUE(f->dragging());
    EXPECT_EQ(top->presses, 0);
    shoot(top.get(), "fader_dragging");
    move(f, QPoint(x_center(), f->travel_top()));
    move(f, QPoint(x_center(), f->travel_top()));  // same level again: no report
    move(f, QPoint(x_center(), f->travel_bottom()));
    release(f, QPoint(x_center(), f->travel_bottom()));
    // The press, the repeated move and the release add nothing, so the three moves leave two
    // reports.
    EXPECT_EQ(reports, (std::vector<int32_t>{100, -1200}));
    EXPECT_EQ(f->value(), -1200);
    EXPECT_FALSE(f->dragging());
    shoot(top.get(), "fader_off");
}

TEST_F(fader_ui, the_press_stays_with_the_fader_when_the_finger_leaves_it) {
    press(f, knob_center());
    // Into the container below the fader, then above it.
    const QPoint below = f->mapFrom(top.get(), QPoint(100, 500));
    // For the fader this is (80, 480), past its height of 400, so the level stops at the lowest
    // one.
    move(f, below);
    EXPECT_EQ(f->value(), -1200);
    move(f, f->mapFrom(top.get(), QPoint(190, 2)));
    EXPECT_EQ(f->value(), 100);
    release(f, f->mapFrom(top.get(), QPoint(190, 2)));
    EXPECT_FALSE(f->dragging());
    EXPECT_EQ(reports, (std::vector<int32_t>{-1200, 100}));
    EXPECT_EQ(top->presses, 0);
}

TEST_F(fader_ui, a_press_lost_by_hiding_or_disabling_ends_the_drag_and_its_glow) {
    // Taken at level 0 before any press. The loop can compare with it because each drag there is
    // lost before a move could change the level.
    const QImage idle = f->grab().toImage();
    struct way {
        const char* name;
        void (*lose)(fader*);
        void (*back)(fader*);
    };
    const way ways[] = {
        {"hidden", [](fader* x) { x->hide(); }, [](fader* x) { x->show(); }},
        {"parent hidden", [](fader* x) { x->parentWidget()->hide(); },
         [](fader* x) { x->parentWidget()->show(); }},
        {"disabled", [](fader* x) { x->setEnabled(false); }, [](fader* x) { x->setEnabled(true); }},
    };
    for (const way& w : ways) {
        SCOPED_TRACE(w.name);
        reports.clear();
        press(f, knob_center());
        ASSERT_TRUE(f->dragging());
        w.lose(f);
        EXPECT_FALSE(f->dragging());
        // The fader is usable again before the move, so a move without effect is due to the lost
        // press and not to a hidden or disabled widget.
        w.back(f);
        QCoreApplication::processEvents();
        move(f, QPoint(x_center(), f->travel_top()));
        release(f, QPoint(x_center(), f->travel_top()));
        EXPECT_TRUE(reports.empty()) << "a move after the loss is not a drag";
        EXPECT_EQ(f->value(), 0);
        EXPECT_EQ(f->grab().toImage(), idle) << "no glow left lit";
    }
}

TEST_F(fader_ui, levels_set_by_program_report_nothing_and_a_drag_overrides_them) {
    fader_set_value(f, -300);
    fader_set_value(f, 50);
    EXPECT_EQ(fader_get_value(f), 50);
    EXPECT_TRUE(reports.empty());
    press(f, knob_center());
    fader_set_value(f, -900);  // while dragging
    // The move takes the level from the finger's place, not from the -900 just stored, hence the
    // single report of 100.
    move(f, QPoint(x_center(), f->travel_top()));
    release(f, QPoint(x_center(), f->travel_top()));
    EXPECT_EQ(reports, (std::vector<int32_t>{100}));
    // The level is stored unclamped; the knob stays at the end of the travel.
    fader_set_value(f, -5000);
    EXPECT_EQ(f->value(), -5000);
    EXPECT_TRUE(reports.size() == 1);
}

TEST_F(fader_ui, knob_is_drawn_at_the_level_and_the_track_is_lit_below_it) {
    f->set_track_color(COLOR_STRIP_FADER_LIT);
    f->set_value(0);
    const QImage img = shoot(f, "fader_unity_lit");
    const QPoint k = knob_center();
    const int x = x_center();
    // Lit below the knob, unlit above it.
    const QColor below = img.pixelColor(x, f->knob_size().height() / 2 + k.y() + 20);
    const QColor above = img.pixelColor(x, 18);
    EXPECT_EQ(below, rgb565(COLOR_STRIP_FADER_LIT)) << below.name().toStdString();
    EXPECT_EQ(above, rgb565(COLOR_FADER_TRACK)) << above.name().toStdString();
}

TEST_F(fader_ui, a_new_knob_height_moves_the_travel_only_after_a_size_change) {
    const QSize before = f->knob_size();
    f->set_knob_image("res/assets/slider/small/img_slider_blue.png");
    // With equal heights the travel would stay where it is and the last check would fail.
    if (f->knob_size().height() == before.height()) GTEST_SKIP() << "knob images of one height";
    const int top_before = f->travel_top();
    EXPECT_EQ(f->travel_top(), top_before);
    // One pixel is enough of a size change to lay the travel out for the new knob. Its top does
    // not depend on the fader's height, so the difference comes from the knob.
    f->resize(130, 401);
    EXPECT_EQ(f->travel_top(), f->knob_size().height() / 2 + 16);
    EXPECT_NE(f->travel_top(), top_before);
}

TEST_F(fader_ui, missing_knob_image_draws_the_green_fallback_that_can_still_be_dragged) {
    f->set_knob_image("res/none/img_missing.png");
    f->resize(130, 400);
    // The fader was already 400 high, so this is the real size change that fits the travel to the
    // fallback knob.
    f->resize(130, 399);
    EXPECT_EQ(f->knob_size(), QSize(FADER_FALLBACK_KNOB_W, FADER_FALLBACK_KNOB_H));
    const QImage img = shoot(f, "fader_fallback_knob");
    EXPECT_EQ(img.pixelColor(knob_center()), palette_main(PALETTE_GREEN));
    press(f, knob_center());
    move(f, QPoint(x_center(), f->travel_top()));
    release(f, QPoint(x_center(), f->travel_top()));
    EXPECT_EQ(reports, (std::vector<int32_t>{100}));
}

// Rows of a fader's column at x, between y0 and y1, that are drawn white.
std::vector<int> white_rows(const QImage& img, int x, int y0, int y1) {
    std::vector<int> rows;
    // Both ends count and are clipped to the picture: -3 to 500 in a picture 420 high scans rows 0
    // to 419. The column x is not clipped and must lie inside.
    for (int y = std::max(y0, 0); y <= std::min(y1, img.height() - 1); ++y) {
        const QColor c = img.pixelColor(x, y);
        // The darkest channel decides, so a bright yellow with little blue does not count as
        // white.
        if (std::min({c.red(), c.green(), c.blue()}) >= 0xF0) rows.push_back(y);
    }
    return rows;
}

// The scale ticks of a fader, top (+10) first: the right-hand ticks, probed near their outer
// end where no knob covers them.
std::vector<int> tick_rows(const QImage& img, const fader* f) {
    const fader_geometry& g = f->geometry_info();
    // The point is mapped from the fader to its window, so img must show the whole window. Row 0
    // of the fader is the start of the scan down its full height.
    const QPoint top = in_window(f, {g.track_x2 + g.tick_gap + g.tick_len - 1, 0});
    return white_rows(img, top.x(), top.y(), top.y() + f->height() - 1);
}

// The knob images carry a white line across their middle: its row in the picture.
int knob_line(const QImage& img, const fader* f) {
    const fader_geometry& g = f->geometry_info();
    const QPoint top = in_window(f, {fader_center_x(g), g.track_y1});
    const std::vector<int> rows =
        white_rows(img, top.x(), top.y(), top.y() + g.track_y2 - g.track_y1);
    if (rows.empty()) return -1;
    // Gives the middle of a line several rows thick: rows 200 to 202 give 201. Other white in this
    // column would shift it.
    return (rows.front() + rows.back()) / 2;
}

// Scale marks by index from the bottom: -inf, -50, -40, -30, -20, -10, -5, 0, 5, 10.
constexpr int MARK_COUNT = 10;
constexpr int MARK_0_DB = 7;

// mark_above must not be less than mark_below, since its row is used as the upper limit for the
// knob's line.
struct strip_knob_row {
    const char* image;
    int32_t level;
    int mark_below;  // the knob's line lies on this mark, or between it and mark_above
    int mark_above;
};

// Levels are tenths of a decibel: -500 belongs to the -50 mark, index 1, and 55 is 5.5 dB, between
// the marks 5 and 10 at indexes 8 and 9.
const strip_knob_row strip_knob_rows[] = {
    {"res/assets/slider/normal/img_slider_green.png", -500, 1, 1},
    {"res/assets/slider/normal/img_slider_gold.png", -100, 5, 5},
    {"res/assets/slider/normal/img_slider_red.png", 0, MARK_0_DB, MARK_0_DB},
    {"res/assets/slider/normal/img_slider_blue.png", 55, 8, 9},
    {"res/assets/slider/normal/img_slider_orange.png", 100, 9, 9},
};

TEST_F(fader_ui, default_look_and_strip_knobs) {
    QWidget row;
    row.resize(6 * 110, 420);
    fader* plain = fader_create(&row);  // the widget's own look
    plain->setGeometry(0, 0, 110, 420);
    std::vector<fader*> strips;
    for (const strip_knob_row& r : strip_knob_rows) {
        fader* s = fader_create(&row);
        s->setGeometry(static_cast<int>(strips.size() + 1) * 110, 0, 110, 420);
        s->set_background(rgb565(COLOR_PANEL));
        s->set_text_color(Qt::white);
        s->set_track_color(COLOR_STRIP_FADER_LIT);
        s->set_knob_image(r.image);
        s->set_value(r.level);
        strips.push_back(s);
    }
    row.show();
    const QImage img = shoot(&row, "fader_row");

    const QColor unlit("#212021");
    // Checks the track's colours around a knob whose line is at the given window row. Geometry
    // values are relative to the fader, so each becomes a distance from track_y1 added to that
    // point's window row.
    const auto expect_track = [&](const fader* f, int line, const QColor& lit) {
        const fader_geometry& g = f->geometry_info();
        const QPoint top = in_window(f, {fader_center_x(g), g.track_y1});
        const int x = top.x();
        const int knob_top = line - f->knob_size().height() / 2;
        const int knob_bottom = line + f->knob_size().height() / 2;
        const int track_top = top.y();
        const int track_bottom = top.y() + g.track_y2 - g.track_y1;
        const int off_mark = top.y() + g.travel_bottom - g.track_y1;
        // Only where the knob leaves enough track to see.
        if (knob_top - track_top > 8) {
            EXPECT_TRUE(colour_near(img, {x, (track_top + knob_top) / 2}, unlit)) << "above";
        }
        if (off_mark - knob_bottom > 8) {
            EXPECT_TRUE(colour_near(img, {x, (knob_bottom + off_mark) / 2}, lit)) << "below";
        }
        // The lit track ends at the -∞ mark: the track's end below it stays dark once past
        // the glow (12 px).
        if (knob_bottom < off_mark) {
            for (int y = off_mark + 14; y < track_bottom - 2; ++y) {
                const QColor c = img.pixelColor(x, y);
                EXPECT_LT(c.red(), 0x80) << "lit below the -∞ mark at row " << y;
            }
        }
    };

    // Every strip knob sits on the scale mark of its level, lit below, unlit above.
    std::vector<int> ticks;
    for (size_t i = 0; i < strips.size(); ++i) {
        const strip_knob_row& r = strip_knob_rows[i];
        SCOPED_TRACE(r.image);
        ticks = tick_rows(img, strips[i]);
        // Each tick must give exactly one white row; the indexes below rely on ten entries.
        ASSERT_EQ(ticks.size(), static_cast<size_t>(MARK_COUNT));
        const int line = knob_line(img, strips[i]);
        // Ticks are listed from the top but marks count from the bottom, so mark 7 is found at
        // index 2.
        const int below = ticks[MARK_COUNT - 1 - r.mark_below];
        const int above = ticks[MARK_COUNT - 1 - r.mark_above];
        EXPECT_GE(line, above - 2);
        EXPECT_LE(line, below + 2);
        if (r.mark_below != r.mark_above) {
            EXPECT_GT(line, above);
            EXPECT_LT(line, below);
        }
        expect_track(strips[i], line, QColor("#F7AE42"));
    }

    // The widget's own look: white box, 2-px light grey border, knob at 0 dB, green lit track.
    // Its ticks are white on white, so the marks are those of its strip neighbours.
    ASSERT_EQ(plain->travel_top(), strips[0]->travel_top());
    ASSERT_EQ(plain->travel_bottom(), strips[0]->travel_bottom());
    const int mid = plain->height() / 2;
    EXPECT_TRUE(colour_near(img, in_window(plain, {plain->width() - 6, mid}), Qt::white));
    for (int x : {0, 1})
        EXPECT_TRUE(
            colour_near(img, in_window(plain, {x, mid}), QColor("#E0E0E0"), PALETTE_TOLERANCE));
    const int line = knob_line(img, plain);
    // The ticks are still those of the last strip. They hold for this fader too, as all six have
    // the same top, height and, as just checked, travel.
    EXPECT_NEAR(line, ticks[MARK_COUNT - 1 - MARK_0_DB], 2);
    expect_track(plain, line, QColor("#52FF7B"));
}

}  // namespace
