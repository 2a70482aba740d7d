// A meter step repaints the meter alone: not the page under a dimmed overlay that holds it,
// with the kit's top layer over the whole window as in the program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QTest>

#include "kit/kit_screen.h"
#include "widget_test_util.h"
#include "widgets/level_meter.h"

namespace {

// Counts its own paint events.
class counted : public QWidget {
  public:
    using QWidget::QWidget;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkGray);
    }
};

// A translucent overlay, as the editors and the send overview draw over a page.
class dim : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 153));
    }
};

TEST(meter_repaint_ui, a_step_repaints_the_meter_and_not_the_page_below_its_overlay) {
    widget_test::load_fonts();
    kit_screen screen;
    screen.open();
    auto* below = new counted(screen.page);
    below->setGeometry(0, 0, 1280, 800);
    auto* overlay = new dim(screen.page);
    overlay->setGeometry(0, 0, 1280, 800);
    level_meter* m = level_meter_create(overlay);
    m->setGeometry(100, 100, 8, 120);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.window.get()));
    QCoreApplication::processEvents();

    const int before = below->paints;
    for (int k = 1; k <= 5; ++k) {
        m->set_value(20 * k);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(m->value(), 100);
    EXPECT_EQ(below->paints, before);
    // The meter did paint: its top row is black above the level, its bottom row lit.
    const QImage shot = screen.window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(104, 101), QColor(Qt::black));
    EXPECT_NE(shot.pixelColor(104, 218), QColor(Qt::black));
    screen.close();
}

}  // namespace
