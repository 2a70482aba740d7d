/*
 * Runs the top-level window and watches key and wheel events through a filter on the whole
 * application, so a wheel event is taken before a child widget can scroll with it. Wheel movement
 * gathers in wheel_units_ and leaves as whole notches, each offered to the wheel target and passed
 * to encoder_step when that declines. Closing sets app.quit_requested before it ends the event
 * loop.
 */
#include "platform/qt/host_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cstdlib>

#include "core/app_state.h"
#include "core/encoder.h"

// Division truncates towards zero, so the rest keeps its sign: 100 then 50 units give one notch
// and leave 30, while -150 gives -1 and leaves -30.
int wheel_take_notches(int& units, int delta) {
    units += delta;
    int notches = units / 120;
    units -= notches * 120;
    return notches;
}

QPoint centred_origin(const QRect& area, QSize size) {
    // From the corner: QRect::center() rounds down, which put an exactly fitting window at
    // (-1, -1).
    return area.topLeft() +
           QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

host_window::host_window(QWidget* parent) : QWidget(parent) {
    setWindowTitle("QX-R90");
    resize(WIDTH, HEIGHT);
    // paintEvent fills the whole window, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    root_ = new QWidget(this);
    root_layout_ = new QVBoxLayout(root_);
    root_layout_->setContentsMargins(0, 0, 0, 0);
    root_layout_->setSpacing(0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(root_);
    // The wheel is one global stepping control, whatever widget is under the pointer.
    qApp->installEventFilter(this);
}

host_window::~host_window() {
    qApp->removeEventFilter(this);
}

void host_window::show_by_screen_size() {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The available area leaves out task bars, so a 1280 x 800 screen with a bar gets the
    // maximised window.
    QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, WIDTH, HEIGHT);
    if (avail.width() >= WIDTH && avail.height() >= HEIGHT) {
        move(centred_origin(avail, {WIDTH, HEIGHT}));
        show();
    } else {
        showMaximized();
    }
}

void host_window::closeEvent(QCloseEvent* event) {
    app.quit_requested = 1;
    event->accept();
    QApplication::quit();
}

void host_window::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!painted_) {
        painted_ = true;
        emit first_frame();
    }
}

void host_window::set_wheel_target(std::function<bool(QWidget*, int)> target) {
    wheel_target_ = std::move(target);
}

void host_window::toggle_full_screen() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

bool host_window::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // F11 toggles full screen, as kiosk touch screens need; the key is nobody else's.
        auto* w = qobject_cast<QWidget*>(watched);
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() != Qt::Key_F11 || !w || w->window() != this || ke->isAutoRepeat())
            return false;
        toggle_full_screen();
        return true;
    }
    if (event->type() != QEvent::Wheel) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter also sees the event on its way to the QWindow, which is no QWidget; counting that
    // too would double the step.
    if (!w || w->window() != this) return false;
    auto* we = static_cast<QWheelEvent*>(event);
    int notches = wheel_take_notches(wheel_units_, we->angleDelta().y());
    const int step = notches > 0 ? +1 : -1;
    for (int i = 0; i < std::abs(notches); ++i)
        if (!wheel_target_ || !wheel_target_(w, step)) encoder_step(0, step);
    // Taken even when no whole notch was reached, so small movements do not scroll a widget.
    return true;
}
