#pragma once
// The common start of the end-to-end UI tests: the simulator on free loopback ports with its
// output drained from the event loop, and the whole surface built for it, its device list
// finding the simulator alone. Tests derive from it and add their own steps.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim_process.h"
#include "surface_session.h"

namespace e2e {

class sim_surface_test : public ::testing::Test {
  protected:
    // The read's default: online at the next status tick, re-read 1 s later.
    explicit sim_surface_test(int connect_limit_ms = 3000, int read_limit_ms = 6000)
        : connect_limit_ms_(connect_limit_ms), read_limit_ms_(read_limit_ms) {}

    // The simulator's arguments; "-v" has it print every frame it receives.
    virtual std::vector<std::string> sim_args() const { return {"-v"}; }
    // Each line of the simulator's output as the drain takes it.
    virtual void sim_line(const std::string&) {}
    // The language the surface starts in.
    virtual const char* surface_lang() const { return "en"; }

    void SetUp() override { start_sim_and_surface(sim_args()); }

    // Starts the simulator with `args` (and `env` added to its environment) and the surface
    // for it. A fixture whose tests choose the arguments overrides SetUp and calls this.
    void start_sim_and_surface(const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {}) {
        ASSERT_TRUE(sim.start(args, false, env)) << "qxr90-sim did not start from " QX_BINARY_DIR;
        // Keep the simulator's event lines flowing so that its output pipe never fills. A
        // zero wait only takes what is there, so the drain never holds up the pump timer.
        drain.setInterval(20);
        QObject::connect(&drain, &QTimer::timeout, [this] {
            for (int k = 0; k < 200; ++k) {
                const std::string line = sim.read_line(0);
                if (line.empty()) break;
                sim_line(line);
            }
        });
        drain.start();
        surface.start(sim_port(), loopback_discovery(sim_port()), 0, surface_lang());
    }
    void TearDown() override {
        drain.stop();
        surface.stop();
        sim.stop();
    }

    // "Connect" from the device list, then the run up to the end of the re-read.
    void connect_and_read(const std::function<void()>& each_pass = {}) {
        ASSERT_TRUE(surface.connect_first_device(connect_limit_ms_));
        ASSERT_TRUE(surface.wait_read_finished(read_limit_ms_, each_pass))
            << "online " << int(app.link_online) << " re-read " << int(app.resync_done)
            << " complete " << read_complete() << " box " << loading_box_visible();
    }

    // Where a screenshot of that name lands: <build>/e2e_shots/.
    QString shot_path(const char* name) const {
        const QString dir = QStringLiteral(QX_BINARY_DIR "/e2e_shots");
        QDir().mkpath(dir);
        return dir + "/" + name + ".png";
    }
    void save_shot(const char* name) {
        EXPECT_TRUE(surface.window()->grab().toImage().save(shot_path(name)));
    }

    uint16_t sim_port() const { return static_cast<uint16_t>(sim.udp_port); }

    surface_session surface;
    sim_process sim;
    QTimer drain;

  private:
    int connect_limit_ms_;
    int read_limit_ms_;
};

// The same, online: "Connect" pressed and the full read finished before each test.
class online_surface_test : public sim_surface_test {
  protected:
    using sim_surface_test::sim_surface_test;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sim_surface_test::SetUp());
        ASSERT_NO_FATAL_FAILURE(connect_and_read());
    }
};

// A connected surface driven through its window, as a user's pointer reaches it: points of
// the screen's widgets where the scaled picture draws them, and taps at those points.
class scaled_window_test : public online_surface_test {
  protected:
    using online_surface_test::online_surface_test;

    // Where point p of widget w is drawn in the window.
    QPoint in_picture(QWidget* w, QPointF p) const {
        host_window* win = surface.window();
        const QPointF on_screen = QPointF(w->mapTo(win->surface(), QPoint(0, 0))) + p;
        return win->surface_origin() + (on_screen * win->scale()).toPoint();
    }
    QRect drawn(QWidget* w) const {
        return {in_picture(w, QPointF(0, 0)), in_picture(w, QPointF(w->width(), w->height()))};
    }
    void mouse(QEvent::Type type, QPoint at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent e(type, at, at, surface.window()->mapToGlobal(at), button, held,
                      Qt::NoModifier);
        QGuiApplication::sendEvent(surface.window()->windowHandle(), &e);
    }
    void tap(QPoint at) {
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
        QCoreApplication::processEvents();
    }
};

}  // namespace e2e
