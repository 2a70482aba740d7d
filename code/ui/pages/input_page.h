#pragma once
// Page 2 ("input"): one input channel's equaliser with its graph, gain, balance, polarity,
// sends and stereo link, the channel's own strip on the right, and the gate and limiter editor
// (page 16) in an overlay. Editing goes through the shared editing model (pages/edit_model.h).
#include <QObject>
#include <QWidget>
#include <array>

#include "pages/meter_driver.h"
#include "pages/strip_page_frame.h"

inline constexpr int INPUT_TABS = STRIP_PAGE_TABS;
inline constexpr int INPUT_SENDS = 10;  // aux 1..6, effect 1..2, main left, main right
inline constexpr int INPUT_SEND_MAIN_L = 8;
inline constexpr int INPUT_SEND_MAIN_R = 9;

// The private record of the input page.
class input_page_state : public QObject, public strip_page_frame {
    Q_OBJECT
  public:
    explicit input_page_state(QWidget* page);
    ~input_page_state() override;

    QWidget* page;
    int channel = 0;
    param_tile* gain = nullptr;
    param_tile* balance = nullptr;
    param_tile* phase = nullptr;
    std::array<param_tile*, INPUT_SENDS> sends{};
    strip_button* link = nullptr;
    strip_button* dynamics = nullptr;
    meter_driver meters;

    // The channel is the first of a configured stereo pair.
    bool configured_pair() const;
    // The id a sub of this channel is edited at: a configured pair's right main send lives in
    // the partner strip.
    uint16_t edited_id(uint16_t id) const;

    void retranslate();
    void refresh_send_titles();
    void apply_strip_look();
    void set_tag_text(const char* text);
    void strip_action(int action);
    void rename();
    void graph_changed(eq_band* band);
    void click_reset();
    void click_bypass();
    void click_link();
    void click_dynamics();
    void on_param(uint16_t id, uint16_t value, bool from_device);
    void feed_meter(int which, uint8_t level);
};

extern const page_desc input_page_desc;

// The input page object once created, else null.
QWidget* input_page_get();
input_page_state* input_page_state_get();
