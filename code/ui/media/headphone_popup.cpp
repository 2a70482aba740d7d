/*
 * Shows the headphone volume as text in one box centred over the current page. The first show
 * builds the widgets, and later ones reuse them, rewriting the text and restarting the timer that
 * hides the box. Everything hangs on one static record, whose guarded pointers turn null if Qt
 * deletes the widgets along with their parent layer.
 */
#include "media/headphone_popup.h"

#include <QLabel>
#include <QPointer>
#include <cstdio>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "protocol/param_table.h"
#include "values/value_format.h"

namespace {

// Process-wide: the pop-up shows over any page.
struct popup_state {
    QPointer<QWidget> popup;
    QPointer<QLabel> label;
    ui_timer_id timer = 0;
};

popup_state& pop() {
    static popup_state s;
    return s;
}

}  // namespace

void headphone_popup_show() {
    popup_state& s = pop();
    QWidget* layer = ui_top_layer();
    if (!layer) return;
    // True on the first show and again after the layer took the widgets with it; the label is a
    // child, so both go together.
    if (!s.popup) {
        // A window-sized holder that lets touches through, with the box centred in it.
        s.popup = new QWidget(layer);
        box_style(s.popup, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
        s.popup->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        s.label = new QLabel(s.popup);
        box_style(s.label, SIZE_CONTENT, SIZE_CONTENT, -1, OPA_COVER, COLOR_DIALOG, 12, 1);
        obj_set_pad(s.label, 16, 16, 16, 16);
        obj_set_border(s.label, 1, rgb888(PALETTE_GREY_MAIN), OPA_COVER);
        s.label->setFont(font_get(32));
        s.label->setAlignment(Qt::AlignCenter);
        obj_set_text_color(s.label, rgb888(PALETTE_ORANGE_MAIN));
        obj_set_clickable(s.label, false);
        obj_align(s.label, ALIGN_CENTER, 0, 0);
    }
    char text[128];
    std::snprintf(text, sizeof text, ::tr("耳机音量: %s"), param_text(PARAM_HEADPHONE));
    s.label->setText(QString::fromUtf8(text));
    s.popup->show();
    s.popup->raise();
    obj_update_layout(s.popup);
    ui_top_layer_refresh();
    // A further volume step while the box is up only prolongs it; the callback zeroes the id, so
    // the next show creates a new timer.
    if (ui_timer_exists(s.timer)) {
        ui_timer_reset(s.timer);
    } else {
        s.timer = ui_timer_create(HEADPHONE_POPUP_MS, 1, [] {
            pop().timer = 0;
            if (pop().popup) pop().popup->hide();
        });
    }
}

QWidget* headphone_popup() {
    return pop().popup;
}

QLabel* headphone_popup_label() {
    return pop().label;
}

void headphone_popup_reset() {
    popup_state& s = pop();
    // The timer goes before the widgets it would hide; deleting the holder deletes the label too.
    ui_timer_delete(s.timer);
    delete s.popup.data();
    s = popup_state{};
}
