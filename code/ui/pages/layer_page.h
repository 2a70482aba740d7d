#pragma once
// Page 1 ("home_layer"): one fader layer as full channel strips, every control bound to its
// parameter; three layers in a stack, scroll arrows, and the pan selection for the wheel.
#include <QObject>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "kit/radio_group.h"
#include "kit/stack_view.h"
#include "kit/ui_timer.h"
#include "model/strip_model.h"
#include "pages/link_icons.h"
#include "pages/meter_driver.h"
#include "pages/page_framework.h"
#include "widgets/image_view.h"
#include "widgets/layer_panel.h"

class channel_strip;

// The private record of the layer page.
class layer_page_state : public QObject {
    Q_OBJECT
  public:
    explicit layer_page_state(QWidget* page);
    ~layer_page_state() override;

    struct layer {
        layer_panel* panel = nullptr;
        std::vector<channel_strip*> strips;
        link_icon_set link_icons;
    };

    QWidget* page;
    std::array<layer, LAYER_COUNT> layers;
    channel_strip* strip_of_slot[STRIP_SLOT_COUNT] = {};
    int shown_layer = 0;
    stack_view* stack = nullptr;
    image_view* left_arrow = nullptr;
    image_view* right_arrow = nullptr;
    radio_group* pan_selection = nullptr;
    ui_deferred link_relayout{LINK_LAYOUT_MS, [this] { link_layout(); }};
    meter_driver meters;
    bool member_refresh_pending = false;

    channel_strip* strip_of(int type, int index) const;
    void show_layer(int layer);
    void update_arrows();
    void link_layout();
    void strip_action(channel_strip* strip, int action);
    void refresh_names();
    void refresh_members();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern const page_desc layer_page_desc;

// The layer page object once created, else null.
QWidget* layer_page_get();
layer_page_state* layer_page_state_get();
// Names of the strips again (custom names arrived, or the language changed).
void layer_page_refresh_names();
