#pragma once
// The dynamics editors, two modal dialogs drawn over their strip page: page 16 ("charts") edits
// an input channel's noise gate and limiter and lives in the input page's sub-host; page 17
// ("outcomp") edits an aux or main output's limiter and lives in the output page's sub-host.
// Each shows transfer graphs that the user drags, parameter tiles for the threshold, ratio,
// attack and release, on/off switches, and the step controls of the shared editing model.
//
// A host page puts the page id in its sub-host, opens the editor with sub_page_open(host, id,
// strip index) (pages/sub_page.h), re-enters it with its own strip whenever it is entered itself
// (so the editor follows the strip even while hidden), and passes on its encoder, param_changed,
// show and leave calls to the sub-host's current page.
#include <QObject>
#include <cstdint>

#include "pages/page_framework.h"

class QLabel;
class dyn_graph;
class edit_model;
class gate_graph;
class modal_frame;
class param_tile;
class step_pad;
class strip_button;
class toggle_switch;

extern const page_desc charts_page_desc;   // page 16, input channel
extern const page_desc outcomp_page_desc;  // page 17, aux or main output

// Which sub-parameters an editor edits (-1: the editor has no such control).
struct dyn_editor_subs {
    int block;
    int gate_switch, gate_threshold;
    int limiter_switch, ratio, attack, release, threshold;
    int first_requested, last_requested;  // the range enter requests, gate and limiter included
};
inline constexpr dyn_editor_subs CHARTS_SUBS = {1, 2, 3, 25, 26, 27, 28, 29, 25, 31};
inline constexpr dyn_editor_subs OUTCOMP_SUBS = {3, -1, -1, 6, 7, 8, 9, 10, 6, 11};

// The page record (the editor state); its widgets are public for the host pages' tests.
class dyn_editor_state : public QObject {
    Q_OBJECT
  public:
    dyn_editor_state(QWidget* page, const dyn_editor_subs& subs);

    const dyn_editor_subs& subs;
    int strip = 0;
    modal_frame* frame = nullptr;
    // Page 16 only.
    QLabel* gate_title = nullptr;
    toggle_switch* gate_switch = nullptr;
    gate_graph* gate = nullptr;
    param_tile* gate_threshold = nullptr;
    // Both pages.
    QLabel* limiter_title = nullptr;
    toggle_switch* limiter_switch = nullptr;
    dyn_graph* limiter = nullptr;
    param_tile* threshold = nullptr;
    param_tile* ratio = nullptr;
    param_tile* attack = nullptr;
    param_tile* release = nullptr;
    strip_button* plus = nullptr;
    step_pad* pad = nullptr;
    strip_button* minus = nullptr;
    edit_model* model = nullptr;

    uint16_t id(int sub) const;
    void retranslate();
};

// The editor state of a page 16 or 17 object, or null.
dyn_editor_state* dyn_editor_of(QWidget* page);
