#pragma once
// Helpers of the widget UI tests: real mouse events through the window (so Qt's implicit
// grab applies), pixel probes and screenshots into the build tree.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <QWindow>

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

// Sends a mouse event to the top-level window of w at a point given in w's coordinates.
inline void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QWidget* top = w->window();
    const QPoint in_window = w->mapTo(top, at);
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

}  // namespace widget_test
