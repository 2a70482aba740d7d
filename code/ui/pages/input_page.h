#pragma once
// Page 2 ("input"): one input channel's equaliser with its graph, gain, balance, polarity,
// sends and stereo link, the channel's own strip on the right, and the gate and limiter editor
// (page 16) in an overlay. Editing goes through the shared editing model (pages/edit_model.h).
#include <QObject>
#include <QWidget>
#include <array>

#include "pages/strip_page_behaviour.h"

inline constexpr int INPUT_TABS = STRIP_PAGE_TABS;
inline constexpr int INPUT_SENDS = 10;  // aux 1..6, effect 1..2, main left, main right
inline constexpr int INPUT_SEND_MAIN_L = 8;
inline constexpr int INPUT_SEND_MAIN_R = 9;

// The private record of the input page.
class input_page_state : public strip_page_state {
    Q_OBJECT
  public:
    explicit input_page_state(QWidget* page);

    int& channel = index;
    param_tile* gain = nullptr;
    param_tile* balance = nullptr;
    param_tile* phase = nullptr;
    std::array<param_tile*, INPUT_SENDS> sends{};
    strip_button* link = nullptr;
    strip_button* dynamics = nullptr;

    // The channel is the first of a configured stereo pair.
    bool configured_pair() const;
    // The id a sub of this channel is edited at: a configured pair's right main send lives in
    // the partner strip.
    uint16_t edited_id(uint16_t id) const;

    void retranslate();
    void refresh_send_titles();
    void apply_strip_look();
    void click_link();
    void click_dynamics();
    void own_strip_action(int action) override;
    bool own_param(uint16_t id, uint16_t value, bool from_device) override;
    void shown() override;
    uint8_t meter_level(int which, uint8_t level) override;
};

extern const page_desc input_page_desc;

// The input page object once created, else null.
QWidget* input_page_get();
input_page_state* input_page_state_get();
