#pragma once
// Helpers of the widget UI tests: real mouse events through the window (so Qt's implicit
// grab applies), pixel probes and screenshots into the build tree.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/assets.h"

namespace widget_test {

// Loads the fonts once, as the program does at start.
inline void load_fonts() {
    static const bool loaded = [] {
        fonts_preload();
        return true;
    }();
    (void)loaded;
}

// The native window a widget is seen in, and where point `at` of w lies in it: a screen
// drawn through a scaling view is reached through that view, as the pointer reaches it.
inline QWidget* native_top(QWidget* w, QPoint at, QPoint& in_window) {
    QWidget* top = w->window();
    in_window = w->mapTo(top, at);
    QGraphicsProxyWidget* proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty()) return top;
    QGraphicsView* view = proxy->scene()->views().first();
    const QPoint in_view = view->mapFromScene(proxy->mapToScene(QPointF(in_window)));
    QWidget* host = view->viewport()->window();
    in_window = view->viewport()->mapTo(host, in_view);
    return host;
}

// Sends a mouse event to the top-level window of w at a point given in w's coordinates.
inline void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QPoint in_window;
    QWidget* top = native_top(w, at, in_window);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, in_window, in_window, top->mapToGlobal(in_window), button, held,
                  Qt::NoModifier);
    QGuiApplication::sendEvent(top->windowHandle(), &e);
}
inline void press(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
inline void move(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseMove, at, Qt::LeftButton);
}
inline void release(QWidget* w, QPoint at) {
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
inline void click(QWidget* w, QPoint at) {
    press(w, at);
    release(w, at);
}
inline void click(QWidget* w) {
    click(w, w->rect().center());
}

// Saves a screenshot of w under <build>/widget_shots/ and returns the image.
inline QImage shoot(QWidget* w, const QString& name) {
    const QString dir = QStringLiteral(QX_BINARY_DIR "/widget_shots");
    QDir().mkpath(dir);
    QImage img = w->grab().toImage();
    img.save(dir + "/" + name + ".png");
    return img;
}

// Where point p of w lies in a grab of w's window.
inline QPoint in_window(const QWidget* w, QPoint p) {
    return w->mapTo(w->window(), p);
}

// Documented #RRGGBB values are RGB565 words widened with rounding, which can differ from the
// drawn colour by a step or two per channel.
inline constexpr int COLOUR_TOLERANCE = 4;
// Palette colours are named, not numbered, so any clearly matching shade passes.
inline constexpr int PALETTE_TOLERANCE = 24;

inline std::string colour_text(const QColor& c) {
    return c.name().toUpper().toStdString();
}

// The pixel at `at` of `image` is within `tolerance` of `want` in every channel.
inline testing::AssertionResult colour_near(const QImage& image, QPoint at, const QColor& want,
                                            int tolerance = COLOUR_TOLERANCE) {
    if (!image.rect().contains(at))
        return testing::AssertionFailure()
               << "(" << at.x() << "," << at.y() << ") lies outside the picture";
    const QColor got = image.pixelColor(at);
    const int off =
        std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                  std::abs(got.blue() - want.blue())});
    if (off <= tolerance) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "pixel (" << at.x() << "," << at.y() << ") is " << colour_text(got) << ", expected "
           << colour_text(want) << " within " << tolerance;
}

// `over` drawn at opacity opa (0..255) on `under`: how a translucent fill looks on screen.
inline QColor blend(const QColor& under, const QColor& over, int opa) {
    const auto mix = [opa](int u, int o) { return (u * (255 - opa) + o * opa + 127) / 255; };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()),
                  mix(under.blue(), over.blue()));
}

}  // namespace widget_test
