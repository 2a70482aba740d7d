#pragma once
// The program's main column in a 1280 x 800 window: the global bar above the root page host
// with the real page registry, a fresh parameter table and engine, the parameter notifications
// routed to the pages and the bar as in the program, a hand-driven clock, and a stand-in for
// the discovery so that nothing is ever broadcast.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include "app/app_ui.h"
#include "app/ui_reset.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "link/transport.h"
#include "model/strip_model.h"
#include "pages/device_list_overlay.h"
#include "pages/global_bar.h"
#include "pages/home_page.h"
#include "pages/layer_page.h"
#include "pages/page_framework.h"
#include "pages/settings_frame.h"
#include "platform/settings.h"
#include "protocol/engine.h"
#include "protocol/param_table.h"
#include "widgets/widget_test_util.h"

namespace home_test {

using namespace widget_test;

// Colours of the bar as the user sees them.
inline const QColor BAR_GREY("#424142");
// The checked bar tile: palette pink at opacity 127 over the bar.
inline const QColor BAR_CHECKED = blend(BAR_GREY, QColor("#E91E63"), 127);

class routed_hooks final : public param_hooks {
  public:
    void page_param_changed(uint16_t id, uint16_t value, bool from_data_center) override {
        ::page_param_changed(id, value, from_data_center);
    }
};

// Runs pending layout work (the flex layouts settle on posted layout requests).
inline void settle_layout(QWidget* window) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        obj_update_layout(window);
    }
}

// Advances the clock in 10 ms steps, running the due timers after each.
inline void run_timers(manual_clock& clock, uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
        clock.advance(10);
        ui_timer_handler();
    }
}

class home_screen : public ::testing::Test {
  protected:
    void SetUp() override {
        ui_state_reset();
        std::remove(SETTINGS_FILE_DEFAULT);  // no address remembered from an earlier test
        load_fonts();
        lang_register(lang_builtin_list());
        lang_select("en");
        protocol_init();
        param_hooks_set(&hooks);
        device_list_set_discovery([this](device_list& list) {
            ++discovery_runs;
            list = found;
            return static_cast<int>(list.size());
        });

        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        QPalette black = window->palette();
        black.setColor(QPalette::Window, Qt::black);  // the host window's own background
        window->setPalette(black);
        window->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        ui_top_layer_set(window.get());
        bar = global_bar_create(window.get());
        page_registry_init();
        static const int root_ids[] = {PAGE_HOME, PAGE_HOME_LAYER, PAGE_INPUT,  PAGE_OUTPUT,
                                       PAGE_EFX,  PAGE_DCA,        PAGE_PLAYER, PAGE_SETTING};
        host = page_host_create(window.get(), root_ids, 8);
        column->addWidget(host, 1);
        page_root_set(host);
        window->show();
        settle();
        nav_to(PAGE_HOME, 0);
        settle();
    }

    void TearDown() override {
        ui_state_reset();
        std::remove(SETTINGS_FILE_DEFAULT);
        window.reset();
    }

    void settle() { settle_layout(window.get()); }
    void run_for(uint32_t ms) { run_timers(clock, ms); }

    // A tap anywhere on the screen, in the coordinates of w, through the window.
    void tap(QWidget* w, QPoint at) { click(w, at); }
    void tap(QWidget* w) { click(w, w->rect().center()); }

    // Saves the whole window under <build>/home_shots/ and returns the picture to probe.
    QImage save_shot(const char* name) {
        settle();
        const QString dir = QStringLiteral(QX_BINARY_DIR "/home_shots");
        QDir().mkpath(dir);
        const QString path = dir + "/" + name + ".png";
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(shot.save(path)) << path.toStdString();
        return shot;
    }

    manual_clock clock{100000};
    routed_hooks hooks;
    std::unique_ptr<QWidget> window;
    global_bar* bar = nullptr;
    page_host* host = nullptr;
    device_list found;
    int discovery_runs = 0;
};

}  // namespace home_test
