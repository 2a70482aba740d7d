#pragma once
// Page 3 ("output"): one aux output or the main output: its equaliser (high-pass, low-pass and
// seven bands, the band tabs in a row that scrolls sideways), delay, polarity and frequency
// shift, the output strip on the right, and three editors in an overlay: the output limiter
// (page 17), the aux-follow editor of the main output (page 18) and the send overview of the
// channels feeding the output (page 19). Editing goes through the shared editing model
// (pages/edit_model.h) in the frame the strip pages share (pages/strip_page_frame.h).
#include <QObject>
#include <QWidget>

#include "pages/strip_page_behaviour.h"

inline constexpr int OUTPUT_BANDS = 7;
inline constexpr int OUTPUT_TABS = STRIP_PAGE_TAB_BAND + OUTPUT_BANDS;

// The private record of the output page.
class output_page_state : public strip_page_state {
    Q_OBJECT
  public:
    explicit output_page_state(QWidget* page);

    param_tile* delay = nullptr;
    param_tile* phase = nullptr;
    param_tile* shift = nullptr;
    strip_button* limiter_button = nullptr;
    strip_button* input_button = nullptr;
    strip_button* group_button = nullptr;  // the aux-follow editor, main output only

    bool is_main() const;

    void retranslate();
    void apply_strip_look();
    void show_members(uint16_t mask);
    // Shows sub-page `id` (17, 18 or 19) over the page, for this output.
    void open_sub_page(int id);
    void open_overview();
    bool own_param(uint16_t id, uint16_t value, bool from_device) override;
};

extern const page_desc output_page_desc;

// The output page object once created, else null.
QWidget* output_page_get();
output_page_state* output_page_state_get();

// Back from a channel page reached through the send overview of output `index`: that output's
// page with its overview shown.
void output_page_return_to_overview(int index);
