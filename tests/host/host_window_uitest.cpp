#include "host/host_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <vector>

#include "app/ui_reset.h"
#include "core/encoder.h"
#include "core/wheel_route.h"

namespace {

struct wheel_case {
    const char* name;
    // Qt reports one notch of an ordinary wheel as 120; finer wheels send smaller parts.
    std::vector<int> deltas;  // angle deltas of successive wheel events
    std::vector<int> steps;   // encoder steps expected, in order
};

class host_window_wheel : public ::testing::TestWithParam<wheel_case> {
  protected:
    void SetUp() override { ui_state_reset(); }
    void TearDown() override { ui_state_reset(); }
};

TEST_P(host_window_wheel, notches_anywhere_in_the_window_become_encoder_steps) {
    std::vector<int> steps;
    // The route holds a reference to the local `steps`, so it may be called only while the test
    // body runs.
    encoder_set_route([&](int source, int step) {
        EXPECT_EQ(source, 0);
        steps.push_back(step);
    });
    host_window window;
    auto* label = new QLabel("strip", window.root());
    window.root_layout()->addWidget(label);
    window.show();
    for (int delta : GetParam().deltas) {
        QPointF at(label->width() / 2.0, label->height() / 2.0);
        // The event goes to the child label, so a step is seen only if the window picks up wheel
        // events meant for its children. The pixel delta is left empty; the angle delta alone
        // carries the movement.
        QWheelEvent event(at, label->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(label, &event);
    }
    EXPECT_EQ(steps, GetParam().steps);
}

// Parts of a notch are summed across events: 40 + 40 + 40 reaches 120 and gives one step, while
// 60, -60, 60 runs through 60, 0, 60 and gives none. A single 240 gives two steps of 1, not one
// step of 2.
INSTANTIATE_TEST_SUITE_P(cases, host_window_wheel,
                         ::testing::Values(wheel_case{"one_notch_away_steps_up", {120}, {1}},
                                           wheel_case{"one_notch_towards_steps_down", {-120}, {-1}},
                                           wheel_case{"two_notches_at_once", {240}, {1, 1}},
                                           wheel_case{
                                               "fine_wheel_adds_up_to_a_notch", {40, 40, 40}, {1}},
                                           wheel_case{"partial_notches_cancel", {60, -60, 60}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The control under the pointer (the nearest declared one at or above the widget there) is
// offered each notch first, with the pointer in its coordinates and Ctrl as the fine flag; what
// it declines, and every notch elsewhere, steps the selected control as before.
TEST(host_window, the_control_under_the_pointer_takes_a_notch_before_the_encoder) {
    ui_state_reset();
    std::vector<std::pair<int, bool>> steps;
    encoder_set_route([&](int, int step) { steps.emplace_back(step, encoder_fine()); });
    host_window window;
    auto* fader = new QWidget(window.root());
    auto* knob = new QLabel("knob", fader);  // a part of the control, undeclared itself
    auto* name = new QLabel("name", window.root());
    window.root_layout()->addWidget(fader);
    window.root_layout()->addWidget(name);
    struct offer {
        int step;
        bool fine;
        QPoint at;
        bool operator==(const offer&) const = default;
    };
    std::vector<offer> offered;
    bool take = true;
    wheel_handler_set(fader, [&](const wheel_notch& n) {
        offered.push_back({n.step, n.fine, n.at});
        return take;
    });
    window.show();
    knob->move(10, 20);
    auto notch = [](QWidget* w, int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(3, 4);
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    };
    notch(knob, 240, Qt::NoModifier);
    notch(knob, -120, Qt::ControlModifier);
    notch(name, -120, Qt::NoModifier);
    take = false;
    notch(knob, 120, Qt::ControlModifier);
    const std::vector<offer> expected = {
        {1, false, {13, 24}}, {1, false, {13, 24}}, {-1, true, {13, 24}}, {1, true, {13, 24}}};
    EXPECT_EQ(offered, expected);
    const std::vector<std::pair<int, bool>> passed = {{-1, false}, {1, true}};
    EXPECT_EQ(steps, passed) << "the name's notch and the declined one reach the encoder";
    EXPECT_FALSE(encoder_fine()) << "fine only while a step is delivered";
    wheel_handler_set(fader, {});
    EXPECT_FALSE(wheel_handler_has(fader));
    ui_state_reset();
}

TEST(host_window, is_titled_and_sized_like_the_mixer_screen) {
    host_window window;
    EXPECT_EQ(window.windowTitle(), "QX-R90");
    EXPECT_EQ(window.size(), QSize(1280, 800));
}

// The origin is the area's corner plus half the spare room: (1920 - 1280) / 2 = 320 and (1080 -
// 800) / 2 = 140. One spare pixel halves to 0, and the second monitor keeps its own offset.
TEST(host_window, is_centred_on_the_screen_and_an_exact_fit_starts_at_the_corner) {
    struct row {
        QRect area;
        QPoint origin;
    } rows[] = {
        {{0, 0, 1280, 800}, {0, 0}},
        {{0, 0, 1920, 1080}, {320, 140}},
        {{0, 0, 1281, 801}, {0, 0}},
        {{1920, 30, 1280, 800}, {1920, 30}},  // second monitor, panel above
    };
    for (const row& r : rows)
        EXPECT_EQ(centred_origin(r.area, {1280, 800}), r.origin) << r.area.x() << "," << r.area.y();
}

TEST(host_window, f11_toggles_full_screen) {
    ui_state_reset();
    host_window window;
    auto* label = new QLabel("strip", window.root());
    window.root_layout()->addWidget(label);
    window.show();
    label->setFocus();
    // The key is sent to the focused child, so the toggle has to work while a control inside the
    // window holds the focus.
    QTest::keyClick(label, Qt::Key_F11);
    EXPECT_TRUE(window.isFullScreen());
    QTest::keyClick(label, Qt::Key_F11);
    EXPECT_FALSE(window.isFullScreen());
    QTest::keyClick(label, Qt::Key_F10);  // other keys pass
    EXPECT_FALSE(window.isFullScreen());
    ui_state_reset();
}

// A widget that counts its paints and remembers the value it last showed.
class counted final : public QWidget {
  public:
    using QWidget::QWidget;
    int paints = 0;
    int value = 0;
    // Differs from the initial `value`, so the two match only after a paint.
    int shown = -1;

  protected:
    // Copies the value at paint time, so `shown == value` proves that the latest change has been
    // painted.
    void paintEvent(QPaintEvent*) override {
        ++paints;
        shown = value;
    }
};

TEST(host_window, a_flood_of_changes_is_painted_once_a_frame_and_the_last_change_is_shown) {
    ui_state_reset();
    host_window window;
    auto* w = new counted(window.root());
    window.root_layout()->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Lets the paints caused by showing the window settle, so that `before` does not miss any of
    // them.
    QTest::qWait(3 * FRAME_INTERVAL_MS);
    const int before = w->paints;
    QElapsedTimer clock;
    clock.start();
    // Changes as fast as datagrams can come: one per pass of the loop, 200 of them (2 s at
    // most on a very slow machine).
    for (int i = 1; i <= 200 && clock.elapsed() < 2000; ++i) {
        w->value = i;
        w->update();
        QCoreApplication::processEvents();
    }
    const qint64 took = clock.elapsed();
    const int passes = w->value;
    const int flood_paints = w->paints - before;
    // Guards the next check: with few changes a low paint count would prove nothing.
    EXPECT_GE(passes, 100);
    // The 2 allows for the remainder dropped by the division and for a paint at the edge of the
    // measured time. With an interval of 20 ms, for example, 100 ms would allow 100 / 20 + 2 = 7
    // paints.
    EXPECT_LE(flood_paints, took / FRAME_INTERVAL_MS + 2) << passes << " changes in " << took
                                                           << " ms";
    // The change after the last painted frame is painted when the frame interval has passed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->shown == w->value; }, 500));
    ui_state_reset();
}

// Meters far apart on a scaled screen step together: each repaints its own place, not the
// strip of screen between them.
TEST(host_window, scaled_changes_far_apart_repaint_only_themselves) {
    ui_state_reset();
    host_window window;
    window.resize(1920, 1080);
    // The page has no layout, so the geometries set on its children below stay as given.
    auto* page = new QWidget(window.root());
    window.root_layout()->addWidget(page);
    auto* left = new counted(page);
    auto* between = new counted(page);
    auto* right = new counted(page);
    left->setGeometry(100, 100, 8, 120);
    // Lies at x 300 to 899, between the left meter, which ends at 107, and the right one, which
    // starts at 1100. One rectangle around both meters would cover it.
    between->setGeometry(300, 100, 600, 120);
    right->setGeometry(1100, 100, 8, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.scale(), 1.0);
    QTest::qWait(3 * FRAME_INTERVAL_MS);
    // Without a first paint, an unchanged count below would prove nothing.
    ASSERT_GT(between->paints, 0) << "the screen was drawn once";

    for (int step = 1; step <= 3; ++step) {
        const int before = between->paints;
        const int left_before = left->paints, right_before = right->paints;
        left->update();
        right->update();
        // Both meters must have been painted before `between` is checked; otherwise its count
        // could be read too early.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return left->paints > left_before && right->paints > right_before; }, 500));
        EXPECT_EQ(between->paints, before) << "step " << step;
    }
    ui_state_reset();
}

// An opaque widget that fills itself with one colour, as a meter covers its place.
class swatch final : public QWidget {
  public:
    explicit swatch(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QColor color = Qt::darkGreen;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), color);
    }
};

// A box with an anti-aliased frame and a text, under and round the swatches. (Its fill is
// not anti-aliased: Qt's anti-aliased fill of a scaled rectangle comes out a shade different
// under a clip of a few rectangles than under none, drawn change by change or not.)
class framed final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(60, 70, 90));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 200, 80), 3));
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
        p.drawText(rect(), Qt::AlignBottom | Qt::AlignHCenter, QStringLiteral("CH12 -12.5 dB"));
    }
};

struct scale_case {
    const char* name;
    QSize window;
};

class host_window_scaled : public ::testing::TestWithParam<scale_case> {
  protected:
    void SetUp() override { ui_state_reset(); }
    void TearDown() override { ui_state_reset(); }
};

// Meters stepping on a scaled screen, drawn change by change, leave the same picture as the
// whole screen drawn afresh: nothing round a meter is left stale, nothing over it is lost.
TEST_P(host_window_scaled, a_screen_drawn_change_by_change_equals_the_screen_drawn_whole) {
    host_window window;
    window.resize(GetParam().window);
    auto* page = new QWidget(window.root());
    window.root_layout()->addWidget(page);
    std::vector<swatch*> meters;
    // The first row's meters line up, as on the home page; the second's are all different.
    for (int i = 0; i < 6; ++i) {
        const bool even = i < 3;
        auto* tile = new framed(page);
        tile->setGeometry(13 + (i % 3) * 403, even ? 41 : 397 + i * 7, 187, 301);
        for (int m = 0; m < 2; ++m) {
            auto* s = new swatch(tile);
            s->setGeometry(117 + m * (9 + i % 2), even ? 37 : 37 + i, 7 + (i + m) % 3,
                           even ? 203 : 203 - i * 3);
            meters.push_back(s);
        }
        if (i == 2) {  // a text over the meters' top, as a long level reaches over them
            auto* over = new QLabel(QStringLiteral("-120.0"), tile);
            over->setGeometry(101, 31, 61, 17);
        }
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(window.scale(), 1.0);
    QTest::qWait(3 * FRAME_INTERVAL_MS);
    auto all_painted = [&](const std::vector<int>& before) {
        for (size_t k = 0; k < meters.size(); ++k)
            if (meters[k]->paints <= before[k]) return false;
        return true;
    };
    for (int step = 1; step <= 4; ++step) {
        std::vector<int> before;
        for (size_t k = 0; k < meters.size(); ++k) {
            before.push_back(meters[k]->paints);
            meters[k]->color = QColor::fromHsv((step * 70 + static_cast<int>(k) * 23) % 360, 255,
                                               step % 2 ? 255 : 120);
            meters[k]->update();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return all_painted(before); }, 1000)) << step;
    }
    const QImage by_change = window.grab().toImage();
    std::vector<int> before;
    for (swatch* m : meters) before.push_back(m->paints);
    window.surface()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return all_painted(before); }, 1000));
    const QImage whole = window.grab().toImage();
    ASSERT_EQ(by_change.size(), whole.size());
    int differ = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) differ += by_change.pixel(x, y) != whole.pixel(x, y);
    EXPECT_EQ(differ, 0) << "pixels that differ";
}

INSTANTIATE_TEST_SUITE_P(cases, host_window_scaled,
                         ::testing::Values(scale_case{"small_800x600", {800, 600}},
                                           scale_case{"panel_1024x600", {1024, 600}},
                                           scale_case{"laptop_1366x768", {1366, 768}},
                                           scale_case{"monitor_1920x1080", {1920, 1080}},
                                           scale_case{"large_2560x1600", {2560, 1600}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wait is the interval minus the time already passed, and it stops at 0: after 500 ms the
// answer is 0, not a negative number.
TEST(host_window, a_request_waits_only_for_the_rest_of_the_frame_interval) {
    const struct {
        qint64 since;
        int wait;
    } rows[] = {{0, FRAME_INTERVAL_MS}, {3, FRAME_INTERVAL_MS - 3}, {FRAME_INTERVAL_MS, 0}, {500, 0}};
    for (const auto& r : rows) EXPECT_EQ(frame_wait_ms(r.since), r.wait) << r.since;
}

}  // namespace
