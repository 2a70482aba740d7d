#pragma once
// The aux-follow editor (page 18, "outlink"): a modal dialog over the main output's page with
// one toggle per aux output 1..6; a checked toggle makes that aux output follow the main
// fader. The toggles mirror the follow mask (parameter 2279) both ways. It lives in the output
// page's sub-host; its close button hides that overlay.
#include <QObject>
#include <array>

#include "pages/page_framework.h"

class modal_frame;
class strip_button;

inline constexpr int AUX_FOLLOW_OUTPUTS = 6;

extern const page_desc outlink_page_desc;

// The page record; its widgets are public for the tests.
class aux_follow_state : public QObject {
    Q_OBJECT
  public:
    explicit aux_follow_state(QWidget* page);

    modal_frame* frame = nullptr;
    std::array<strip_button*, AUX_FOLLOW_OUTPUTS> toggles{};

    // The mask the toggles stand for: bit k for a checked toggle k.
    uint16_t mask() const;
    void show_mask(uint16_t mask);
    void refresh_labels();
};

// The editor state of a page 18 object, or null.
aux_follow_state* aux_follow_of(QWidget* page);
