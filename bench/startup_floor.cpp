// The floor of any Qt Widgets program here: one top-level window at the screen's size
// (1280 x 800), painted black, which reports its first painted frame on standard output as the
// surface does ("first frame: N ms" from its window's first paint event). The start-up bench
// runs it beside the surface, on the same platform plugin.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

const auto process_start = std::chrono::steady_clock::now();

class floor_window final : public QWidget {
  public:
    floor_window() { setAttribute(Qt::WA_OpaquePaintEvent); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (painted_) return;
        painted_ = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - process_start);
        std::printf("first frame: %lld ms\n", static_cast<long long>(ms.count()));
        std::fflush(stdout);
    }

  private:
    bool painted_ = false;
};

}  // namespace

int main(int, char** argv) {
    int qt_argc = 1;  // no options of Qt's
    QApplication app(qt_argc, argv);
    floor_window window;
    window.setWindowTitle("floor");
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
