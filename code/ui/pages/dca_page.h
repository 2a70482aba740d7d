#pragma once
// Page 5 ("dca"): one DCA group's on switch and its member strips, a button per channel,
// effect and aux output of the fader layers (the main output is never a member).
#include <QObject>
#include <vector>

#include "kit/ui_timer.h"
#include "pages/page_framework.h"
#include "pages/strip_return.h"

class QLabel;
class image_view;
class strip_button;

inline constexpr int DCA_BUTTONS_PER_ROW = 6;

// The private record of the DCA page.
class dca_page_state : public QObject {
    Q_OBJECT
  public:
    explicit dca_page_state(QWidget* page);

    QWidget* page;
    int index = 0;
    strip_return back_to;  // where the back image leads
    image_view* back = nullptr;
    QLabel* title = nullptr;
    strip_button* on = nullptr;
    std::vector<strip_button*> members;       // layer order; the strip code in `codes`
    std::vector<uint16_t> codes;              // type << 8 | index of each member button
    std::vector<QWidget*> rows;               // the rows of six
    std::vector<strip_button*> placeholders;  // fill the last row up to six
    ui_deferred refresh;                      // the buttons, once after a burst of changes

    void refresh_buttons();
    void click_on();
    void click_member(size_t k);
};

extern const page_desc dca_page_desc;

dca_page_state* dca_page_state_get();
