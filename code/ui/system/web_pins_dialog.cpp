/*
 * Shows a dialog with one row per mix and lets the user give, change or clear its PIN. Storage
 * lies behind the installed ops functions: a tap opens a masked entry, the typed text is checked
 * for form, ops.set decides, and the rows are then read again through ops.is_set. The layer is
 * built at the first opening, hidden on closing and reused.
 */
#include "system/web_pins_dialog.h"

#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "model/strip_model.h"
#include "system/sys_parts.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"

namespace {

constexpr int PANEL_PAD = 12;
constexpr int PANEL_RADIUS = 12;
constexpr int PANEL_GAP = 8;
constexpr int TITLE_FONT = 24;
constexpr int NAME_WIDTH = 200;
constexpr int NOTICE_MS = 2000;
constexpr uint16_t SECRET_FLAGS =
    TEXT_ENTRY_COMMIT_OUTSIDE | TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_PASSWORD;

web_pins_dialog_parts dlg;
// Any of the functions may be unset. Calling an empty std::function throws, so each use tests it
// first.
web_pin_ops ops;

// Accepts 4 to 8 ASCII digits: "1234" passes, "123" and "12a4" do not.
bool pin_form(std::string_view pin) {
    return pin.size() >= 4 && pin.size() <= 8 &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QString row_name(int row) {
    // The last row, index 8, is the engineer's; rows 0 to 7 serve directly as aux indices.
    if (row == WEB_PIN_ROWS - 1) return QString::fromUtf8(tr("工程师"));
    // The aux output's name from the mixer, as plain text.
    return QString::fromUtf8(strip_shown_name(STRIP_AUX, row));
}

void show_address() {
    const std::string a = ops.address ? ops.address() : std::string();
    if (a.empty()) {
        dlg.address->setText(QString::fromUtf8(tr("网页遥控未开启 (-web PORT)")));
        return;
    }
    char text[256];
    // snprintf cuts a text longer than 255 bytes instead of overrunning the buffer.
    std::snprintf(text, sizeof text, tr("手机浏览器打开: %s"), a.c_str());
    dlg.address->setText(QString::fromUtf8(text));
}

void show_rows() {
    for (int i = 0; i < WEB_PIN_ROWS; ++i) {
        dlg.names[i]->setText(row_name(i));
        const bool set = ops.is_set && ops.is_set(i);
        dlg.fields[i]->setText(QString::fromUtf8(tr(set ? "已设置 (点击更改)" : "未设置")));
    }
}

void refuse(const char* text) {
    toast_show(tr(text), COLOR_ERROR, NOTICE_MS, nullptr, true);
}

// The entry opens empty because ops can tell whether a PIN is set but not what it is. After a
// refusal the rows stay as they were.
void edit_pin(int row) {
    text_entry_begin(
        [row](QWidget*, uint16_t, int, void*, const char* text) {
            const std::string pin = text;
            // An empty text skips the form check and goes to ops.set, where it clears the PIN.
            if (!pin.empty() && !pin_form(pin)) return refuse("PIN为4到8位数字.");
            if (!ops.set || !ops.set(row, pin)) return refuse("此PIN已用于另一个混音, 或无法保存.");
            show_rows();
        },
        std::nullopt, dlg.fields[row], 0, SECRET_FLAGS, nullptr, "");
}

void build(QWidget* parent) {
    // Drops label pointers left from a layer that was deleted with its parent.
    dlg = {};
    dlg.layer = sys_window_layer(parent);
    auto* panel = new QWidget(dlg.layer);
    obj_set_floating(panel, true);
    box_style(panel, size_pct(60), size_pct(94), PANEL_PAD, OPA_COVER, COLOR_DIALOG, PANEL_RADIUS,
              0);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, PANEL_GAP);
    obj_align(panel, ALIGN_CENTER, 0, 0);
    dlg.title = sys_label(tr("网页遥控PIN"), panel, TITLE_FONT);
    dlg.address = sys_label("", panel);
    for (int i = 0; i < WEB_PIN_ROWS; ++i) {
        QWidget* row = sys_row(panel);
        dlg.names[i] = sys_label("", row);
        obj_set_width(dlg.names[i], NAME_WIDTH);
        dlg.fields[i] = sys_field(QString(), row);
        // The row index is captured by value, so each field opens its own row after the loop has
        // ended.
        obj_on_click(dlg.fields[i], [i] { edit_pin(i); });
    }
    auto* spacer = new QWidget(panel);
    obj_set_size(spacer, size_pct(100), -1);
    QWidget* buttons = sys_row(panel, PANEL_GAP);
    dlg.close = sys_button(tr("关闭"), buttons);
    obj_set_size(dlg.close, -1, SYS_BUTTON_HEIGHT);
    QObject::connect(dlg.close, &QAbstractButton::clicked, dlg.layer,
                     [] { web_pins_dialog_close(); });
}

}  // namespace

void web_pin_ops_set(web_pin_ops o) {
    // Replaces all three functions at once; an open dialog shows the change at its next refresh.
    ops = std::move(o);
}

void web_pins_dialog_open(QWidget* parent) {
    // The guarded pointer is null before the first opening and after the host was deleted, and
    // both cases build anew. The screen is preferred as host; the caller's parent serves when
    // there is none.
    if (!dlg.layer) {
        QWidget* host = ui_screen() ? ui_screen() : parent;
        if (!host) return;
        build(host);
    }
    // The layer is kept between openings, so its texts are set again in case the language has
    // changed.
    dlg.title->setText(QString::fromUtf8(tr("网页遥控PIN")));
    dlg.close->setText(QString::fromUtf8(tr("关闭")));
    show_address();
    show_rows();
    sys_bring_to_front(dlg.layer);
}

void web_pins_dialog_close() {
    if (dlg.layer) dlg.layer->hide();
}

bool web_pins_dialog_visible() {
    return dlg.layer && dlg.layer->isVisible();
}

const web_pins_dialog_parts& web_pins_dialog() {
    return dlg;
}

void web_pins_dialog_reset() {
    // Deletes the widgets before the record forgets them. The installed ops stay in place.
    delete dlg.layer.data();
    dlg = {};
}
