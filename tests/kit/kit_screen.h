#pragma once
// A 1280 x 800 screen with the kit's top layer over it and a full-size panel page, built from a
// fresh process-wide UI state; the tests put their widgets on `page` and then call show().
#include <QWidget>
#include <memory>

#include "app/ui_reset.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"

struct kit_screen {
    std::unique_ptr<QWidget> window;
    QWidget* page = nullptr;

    void open() {
        ui_state_reset();
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        ui_top_layer_set(window.get());
        page = new QWidget(window.get());
        box_style(page, size_pct(100), size_pct(100), 0, OPA_COVER, COLOR_PANEL, 0, 0);
    }
    void show() {
        window->show();
        obj_update_layout(window.get());
    }
    void close() {
        ui_state_reset();
        window.reset();
    }
};
