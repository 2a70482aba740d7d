#pragma once
// Page 4 ("efx"): one effect engine and its return strip: the effect program with its type and
// two parameters, the return's equaliser with its graph, the return's sends to the aux outputs
// and the main output, the return strip on the right, and the send overview (page 19) of the
// channels feeding the effect in an overlay. Editing goes through the shared editing model
// (pages/edit_model.h); programs and types are chosen in two dialogs (pages/effect_dialog.h).
#include <QObject>
#include <QWidget>
#include <array>

#include "pages/strip_page_behaviour.h"

class box_label;
class effect_dialog;

inline constexpr int EFFECT_TABS = STRIP_PAGE_TABS;
inline constexpr int EFFECT_SENDS = 8;  // aux 1..6, main left, main right
inline constexpr int EFFECT_SEND_MAIN_L = 6;
inline constexpr int EFFECT_SEND_MAIN_R = 7;
inline constexpr int EFFECT_USER_PROGRAM_FIRST = 17;  // programs 17..32 are user programs

// The private record of the effect page.
class effect_page_state : public strip_page_state {
    Q_OBJECT
  public:
    explicit effect_page_state(QWidget* page);

    param_tile* effect_box = nullptr;
    param_tile* param1 = nullptr;
    param_tile* param2 = nullptr;
    box_label* select_label = nullptr;
    image_view* edit_mark = nullptr;
    effect_dialog* program_dialog = nullptr;
    effect_dialog* algorithm_dialog = nullptr;
    strip_button* input_button = nullptr;
    std::array<param_tile*, EFFECT_SENDS> sends{};
    bool returning = false;        // the input page is navigating back here
    bool program_loading = false;  // a confirmed type's parameters are being written

    uint16_t program_id() const;
    int program() const;
    // The type stored on this effect's strip.
    int type() const;

    void retranslate();
    void refresh_program_title();
    void refresh_edit_mark();
    void open_overview();
    void open_program_dialog();
    void open_algorithm_dialog();
    void confirm_program(int k);
    void confirm_algorithm(int k);
    bool own_param(uint16_t id, uint16_t value, bool from_device) override;
    void step(int step) override;
    void shown() override;
};

extern const page_desc effect_page_desc;

// The effect page object once created, else null.
QWidget* effect_page_get();
effect_page_state* effect_page_state_get();

// Back from a channel page reached through this page's send overview: the effect page of
// `index` with its overview shown, keeping the page's own return target.
void effect_page_return_to_overview(int index);
