// Every widget that takes taps counts clicks the same way (kit/click_tracker.h): kit
// objects with a click handler, clickable image views and box labels, strip tiles.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "kit/kit_style.h"
#include "widget_test_util.h"
#include "widgets/image_view.h"
#include "widgets/strip_parts.h"
#include "widgets/strip_tile.h"

namespace {

using namespace widget_test;

// A mouse event through the window, with any button.
void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    // A widget's window handle exists only once the window is shown, so callers must show the host
    // before they send anything.
    QWidget* top = w->window();
    // The point is given in the target's own coordinates and may lie outside it, even at a
    // negative x; mapTo still gives the matching place in the window.
    const QPoint in_window = w->mapTo(top, at);
    // `button` is the one that changed and `held` the buttons down after the event, so a move
    // passes Qt::NoButton with the left button held, and the last release passes Qt::NoButton as
    // held.
    QMouseEvent e(type, in_window, in_window, top->mapToGlobal(in_window), button, held,
                  Qt::NoModifier);
    // Sending to the window rather than the widget lets Qt choose the receiver: a press goes to
    // the widget under the point, and that widget then gets the moves and the release wherever
    // they land. Delivery is done before this returns, so counts can be read straight away.
    QGuiApplication::sendEvent(top->windowHandle(), &e);
}

struct target_kind {
    const char* name;
    // Makes the target in `host` and counts its clicks in *clicks.
    std::function<QWidget*(QWidget* host, int* clicks)> make;
    bool leaving_loses_the_press;  // kit objects: a finger that slides off is gone for good
};

const target_kind target_kinds[] = {
    {"kit_object",
     [](QWidget* host, int* clicks) {
         auto* w = new QWidget(host);
         obj_on_click(w, [clicks] { ++*clicks; });
         return w;
     },
     true},
    {"image_view",
     [](QWidget* host, int* clicks) {
         auto* v = new image_view(host);
         v->set_source("res/common/img_home.png");
         v->set_clickable(true);
         QObject::connect(v, &image_view::clicked, [clicks] { ++*clicks; });
         return static_cast<QWidget*>(v);
     },
     false},
    {"box_label",
     [](QWidget* host, int* clicks) {
         auto* l = new box_label(QStringLiteral("CH1"), host);
         l->set_clickable(true);
         QObject::connect(l, &box_label::clicked, [clicks] { ++*clicks; });
         return static_cast<QWidget*>(l);
     },
     false},
    {"strip_tile",
     [](QWidget* host, int* clicks) {
         auto* t = strip_tile_create(host);
         QObject::connect(t, &strip_tile::clicked, [clicks] { ++*clicks; });
         return static_cast<QWidget*>(t);
     },
     false},
};

// gtest finds this by argument-dependent lookup and prints the name of a failing parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const target_kind& kind, std::ostream* os) {
    *os << kind.name;
}

struct gesture {
    const char* name;
    std::function<void(QWidget* target)> run;
    int clicks;
    // Differs from `clicks` only for slide_off_and_back, where the kit object has already dropped
    // the press.
    int clicks_when_leaving_loses_the_press;
};

QPoint inside(QWidget* t) {
    return t->rect().center();
}
QPoint beside(QWidget* t) {
    // With the target at (100, 80) and 120 × 80 in size this is (-20, 40), which is (80, 120) on
    // the host.
    return {-20, t->height() / 2};  // on the host, left of the target
}

const gesture gestures[] = {
    {"tap",
     [](QWidget* t) {
         send(t, QEvent::MouseButtonPress, inside(t), Qt::LeftButton, Qt::LeftButton);
         send(t, QEvent::MouseButtonRelease, inside(t), Qt::LeftButton, Qt::NoButton);
     },
     1, 1},
    {"slide_off_and_release_beside",
     [](QWidget* t) {
         send(t, QEvent::MouseButtonPress, inside(t), Qt::LeftButton, Qt::LeftButton);
         send(t, QEvent::MouseMove, beside(t), Qt::NoButton, Qt::LeftButton);
         // The target took the press, so it still receives this release and has to check the
         // position itself.
         send(t, QEvent::MouseButtonRelease, beside(t), Qt::LeftButton, Qt::NoButton);
     },
     0, 0},
    {"press_beside_and_release_on_it",
     [](QWidget* t) {
         // The host takes this press, so the release over the target is not the end of a press of
         // its own.
         send(t, QEvent::MouseButtonPress, beside(t), Qt::LeftButton, Qt::LeftButton);
         send(t, QEvent::MouseMove, inside(t), Qt::NoButton, Qt::LeftButton);
         send(t, QEvent::MouseButtonRelease, inside(t), Qt::LeftButton, Qt::NoButton);
     },
     0, 0},
    {"right_button_tap",
     [](QWidget* t) {
         send(t, QEvent::MouseButtonPress, inside(t), Qt::RightButton, Qt::RightButton);
         send(t, QEvent::MouseButtonRelease, inside(t), Qt::RightButton, Qt::NoButton);
     },
     0, 0},
    {"right_button_pressed_and_released_during_a_tap",
     [](QWidget* t) {
         send(t, QEvent::MouseButtonPress, inside(t), Qt::LeftButton, Qt::LeftButton);
         send(t, QEvent::MouseButtonPress, inside(t), Qt::RightButton,
              Qt::LeftButton | Qt::RightButton);
         // The left button is still held here; the right one's release must neither count as a
         // click nor end the left press.
         send(t, QEvent::MouseButtonRelease, inside(t), Qt::RightButton, Qt::LeftButton);
         send(t, QEvent::MouseButtonRelease, inside(t), Qt::LeftButton, Qt::NoButton);
     },
     1, 1},
    {"slide_off_and_back",
     [](QWidget* t) {
         send(t, QEvent::MouseButtonPress, inside(t), Qt::LeftButton, Qt::LeftButton);
         send(t, QEvent::MouseMove, beside(t), Qt::NoButton, Qt::LeftButton);
         send(t, QEvent::MouseMove, inside(t), Qt::NoButton, Qt::LeftButton);
         send(t, QEvent::MouseButtonRelease, inside(t), Qt::LeftButton, Qt::NoButton);
     },
     1, 0},
    {"double_tap",
     [](QWidget* t) {
         // Two whole taps in quick succession. Qt reports the second press as a double click,
         // which must count like a plain press for the total to reach 2.
         QTest::mouseDClick(t->window()->windowHandle(), Qt::LeftButton, {},
                            t->mapTo(t->window(), inside(t)));
     },
     2, 2},
};

class click_ui : public testing::TestWithParam<target_kind> {};

TEST_P(click_ui, a_press_and_a_release_of_the_left_button_on_the_widget_make_one_click) {
    load_fonts();
    for (const gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        // A new host and target for each gesture, so that no press or count carries over from the
        // one before.
        auto host = std::make_unique<QWidget>();
        host->resize(320, 240);
        int clicks = 0;
        QWidget* target = GetParam().make(host.get(), &clicks);
        // Leaves 100 px of bare host on the left for the points beside the target. Gestures work
        // out their points from this geometry, so it has to be set before they run.
        target->setGeometry(100, 80, 120, 80);
        host->show();
        g.run(target);
        EXPECT_EQ(clicks, GetParam().leaving_loses_the_press ? g.clicks_when_leaving_loses_the_press
                                                             : g.clicks);
    }
}

INSTANTIATE_TEST_SUITE_P(widgets, click_ui, testing::ValuesIn(target_kinds),
                         [](const testing::TestParamInfo<target_kind>& info) {
                             // gtest allows only letters, digits and underscores in these
                             // suffixes, and each must be unique, so the names of the kinds must
                             // keep to that.
                             return std::string(info.param.name);
                         });

TEST(click_through, a_label_or_image_that_is_not_clickable_passes_the_tap_beneath) {
    load_fonts();
    QWidget host;
    host.resize(320, 240);
    auto* beneath = new QWidget(&host);
    beneath->setGeometry(0, 0, 320, 240);
    int clicks = 0;
    obj_on_click(beneath, [&clicks] { ++clicks; });
    // The label and the image are children of `beneath`, so a tap they don't take can reach its
    // click handler.
    auto* label = new box_label(QStringLiteral("CH1"), beneath);
    label->setGeometry(20, 20, 100, 40);
    auto* image = new image_view(beneath);
    image->set_source("res/common/img_home.png");
    image->setGeometry(160, 20, 100, 100);
    host.show();
    click(label);
    click(image);
    EXPECT_EQ(clicks, 2);
    label->set_clickable(true);
    image->set_clickable(true);
    click(label);
    click(image);
    // Still 2: once clickable, both widgets keep their taps and nothing more reaches `beneath`.
    EXPECT_EQ(clicks, 2);
}

TEST(click_look, a_pressed_image_is_drawn_at_its_pressed_opacity_until_the_release) {
    load_fonts();
    QWidget host;
    host.resize(120, 120);
    QPalette black = host.palette();
    black.setColor(QPalette::Window, Qt::black);
    host.setPalette(black);
    host.setAutoFillBackground(true);
    auto* image = new image_view(&host);
    image->set_source("res/common/img_home.png");
    image->set_recolor(Qt::white);
    image->set_clickable(true);
    // At rest 100, pressed 255, as the brightness checks below show.
    image->set_opacity(100, 255);
    image->setGeometry(10, 10, 100, 100);
    host.show();
    // The brightest pixel on the screen: the white image over black, at the opacity it is
    // drawn with.
    const auto brightest = [&host] {
        const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int top = 0;
        // Red alone is enough, since white over black gives equal channels.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                top = std::max(top, qRed(shot.pixel(x, y)));
        return top;
    };
    // White at 100 of 255 over black gives 255 * 100 / 255 = 100; the 1 allows for rounding in the
    // blending.
    EXPECT_NEAR(brightest(), 100, 1);
    press(image, image->rect().center());
    EXPECT_EQ(brightest(), 255);
    release(image, image->rect().center());
    EXPECT_NEAR(brightest(), 100, 1);
}

}  // namespace
