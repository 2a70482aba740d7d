#pragma once
// Page 1 ("home_layer"): one fader layer as full channel strips, every control bound to its
// parameter; three layers in a stack, scroll arrows, and the pan selection for the wheel.
#include <QObject>
#include <QVariantAnimation>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "model/strip_model.h"
#include "pages/page_framework.h"
#include "widgets/ui_kit.h"

class channel_strip;
class image_view;

inline constexpr uint32_t LAYER_METER_REQUEST_MS = 50;
inline constexpr uint32_t LAYER_METER_PAINT_MS = 20;
inline constexpr uint32_t LAYER_LINK_LAYOUT_MS = 50;
inline constexpr int LAYER_STRIP_MIN_WIDTH = 140;
inline constexpr int LAYER_SCROLL_THRESHOLD = 10;  // pixels a drag moves before it scrolls

// A horizontally scrolling row of strips: the content row is moved by the scroll offset.
class layer_panel : public QWidget {
    Q_OBJECT
  public:
    explicit layer_panel(QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    int scroll_x() const { return scroll_x_; }
    int scroll_left() const { return scroll_x_; }  // distance it can still scroll left
    int scroll_right() const;                      // ... and right
    // Scrolls so that `child` (a widget of the content row) is fully in view.
    void scroll_to_view(QWidget* child, bool animate);
    void scroll_to(int x, bool animate);

  signals:
    void size_changed();
    void scroll_ended();

  protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place_content();
    int content_width() const;

    QWidget* content_;
    QWidget* scrollbar_;
    QVariantAnimation anim_;
    int scroll_x_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    int press_x_ = 0;
    int press_scroll_ = 0;
};

// The private record of the layer page.
class layer_page_state : public QObject {
    Q_OBJECT
  public:
    explicit layer_page_state(QWidget* page);
    ~layer_page_state() override;

    struct layer {
        layer_panel* panel = nullptr;
        std::vector<channel_strip*> strips;
        std::vector<image_view*> link_icons;  // the first one is the hidden template
    };

    QWidget* page;
    std::array<layer, LAYER_COUNT> layers;
    channel_strip* strip_of_slot[STRIP_SLOT_COUNT] = {};
    int shown_layer = 0;
    stack_view* stack = nullptr;
    image_view* left_arrow = nullptr;
    image_view* right_arrow = nullptr;
    radio_group* pan_selection = nullptr;
    ui_timer_id meter_request_timer = 0;
    ui_timer_id meter_paint_timer = 0;
    ui_timer_id link_layout_timer = 0;
    bool member_refresh_pending = false;

    channel_strip* strip_of(int type, int index) const;
    void show_layer(int layer);
    void update_arrows();
    void start_link_layout();
    void link_layout();
    void start_meter_timers();
    void stop_meter_timers();
    void meters_request();
    void meters_paint();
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
