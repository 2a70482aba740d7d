/*
 * Shows two dialogs, one to change the password and one to lock or unlock the surface. Each is
 * built on its first opening and afterwards only hidden and shown again, with its widgets and
 * typed text kept in a file-wide record. The action buttons just send commands; the answers come
 * in through password_change_result, lock_command_result and lock_state_changed, which close the
 * dialog or report a refusal. While the surface is locked, locked_flag is set and the lock layer
 * is pinned above the rest of the screen.
 */
#include "system/lock_dialogs.h"

#include <QFontMetrics>
#include <QLabel>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "system/sys_parts.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"

namespace {

constexpr int PANEL_PAD = 12;
constexpr int PANEL_RADIUS = 12;
constexpr int PANEL_GAP = 16;
constexpr int PASSWORD_NAME_WIDTH = 200;
constexpr int LOCK_FIELD_WIDTH = 272;
constexpr int LOCK_BUTTON_WIDTH = 160;
constexpr int TITLE_FONT = 24;
constexpr int LOCK_TITLE_FONT = 32;
constexpr int LOCK_SIGN_PX = 64;  // the largest symbol size
constexpr int LOCK_REFUSAL_FONT = 20;
constexpr uint16_t SECRET_FLAGS =
    TEXT_ENTRY_COMMIT_OUTSIDE | TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_PASSWORD;

const char* const PASSWORD_NAMES[3] = {"当前密码:", "新密码:", "确认密码:"};

// Its texts hold the real entries, in the order current, new and confirmation, while the fields on
// screen show only stars.
password_dialog_parts pwd;
lock_dialog_parts lck;
// Set when the locked screen opens and cleared by unlock_done. The dialog that merely offers to
// lock does not set it.
bool locked_flag = false;

// The given parent is only a fallback for the time when there is no screen.
QWidget* screen_or(QWidget* parent) {
    QWidget* s = ui_screen();
    return s ? s : parent;
}


// Gives one element per code point, so that sizes count characters and not bytes: "密码" is 6 bytes
// of UTF-8 but has size 2 here.
std::u32string chars_of(const char* text) {
    return QString::fromUtf8(text).toStdU32String();
}

void refuse(const char* text) {
    toast_show(tr(text), COLOR_ERROR, PASSWORD_NOTICE_MS, nullptr, true);
}

// Index 0 is the current password, 1 the new one and 2 its confirmation. A refused entry leaves
// the former text and its stars as they were, since both are set only after the two checks.
void edit_password(int i) {
    text_entry_begin(
        [i](QWidget*, uint16_t, int, void*, const char* text) {
            const std::u32string chars = chars_of(text);
            if (chars.size() > PASSWORD_MAX_CHARS) return refuse("密码不能大于8个字符.");
            if (chars.find(U' ') != std::u32string::npos) return refuse("密码不能包含空格.");
            pwd.texts[static_cast<size_t>(i)] = text;
            pwd.fields[static_cast<size_t>(i)]->setText(sys_stars(text));
        },
        std::nullopt, pwd.fields[static_cast<size_t>(i)], 0, SECRET_FLAGS, nullptr, "");
}

void build_password_dialog(QWidget* parent) {
    // Drops pointers and texts of an earlier dialog before new widgets are stored.
    pwd = {};
    pwd.layer = sys_window_layer(parent);
    auto* panel = new QWidget(pwd.layer);
    obj_set_floating(panel, true);
    box_style(panel, size_pct(50), size_pct(50), PANEL_PAD, OPA_COVER, COLOR_DIALOG, PANEL_RADIUS,
              0);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, PANEL_GAP);
    obj_align(panel, ALIGN_CENTER, 0, 0);
    pwd.title = sys_label(tr("修改密码"), panel, TITLE_FONT);
    for (int i = 0; i < 3; ++i) {
        QWidget* row = sys_row(panel);
        pwd.names[i] = sys_label(tr(PASSWORD_NAMES[i]), row);
        obj_set_width(pwd.names[i], PASSWORD_NAME_WIDTH);
        pwd.fields[i] = sys_field(QString(), row);
        obj_on_click(pwd.fields[i], [i] { edit_password(i); });
    }
    // Takes the spare height of the panel and so pushes the buttons to its lower edge.
    auto* spacer = new QWidget(panel);
    obj_set_size(spacer, size_pct(100), -1);
    QWidget* buttons = sys_row(panel, PANEL_GAP);
    pwd.change = sys_button(tr("修改密码"), buttons);
    pwd.cancel = sys_button(tr("取消|设置"), buttons);
    for (strip_button* b : {pwd.change, pwd.cancel})
        obj_set_size(b, -1, SYS_BUTTON_HEIGHT);
    // Only the two new entries are compared here; whether the change was accepted comes with
    // password_change_result, and the dialog stays open until then. The layer is the context
    // object, so the connection ends when the layer is deleted.
    QObject::connect(pwd.change, &QAbstractButton::clicked, pwd.layer, [] {
        if (pwd.texts[1] != pwd.texts[2]) return refuse("两次输入的密码不一致. 请重试.");
        password_change_command(pwd.texts[0], pwd.texts[1]);
    });
    QObject::connect(pwd.cancel, &QAbstractButton::clicked, pwd.layer,
                     [] { password_dialog_close(); });
}

void build_lock_dialog(QWidget* parent) {
    lck = {};
    lck.layer = sys_window_layer(parent);
    flex_setup(lck.layer, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    lck.sign = label_create(QString(QChar(SYMBOL_LOCK)), lck.layer);
    lck.sign->setFont(symbol_font(LOCK_SIGN_PX));
    obj_set_text_color(lck.sign, rgb565(COLOR_WHITE));
    obj_set_clickable(lck.sign, false);
    lck.title = sys_label("", lck.layer, LOCK_TITLE_FONT);
    auto* row = new QWidget(lck.layer);
    box_style(row, SIZE_CONTENT, SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    lck.name = sys_label(tr("密码:"), row);
    lck.field = sys_field(QString(), row);
    obj_set_width(lck.field, LOCK_FIELD_WIDTH);
    // An entry that is too long is cut here, not refused as in edit_password. The cut is made on
    // code points, so it cannot split a UTF-8 sequence.
    obj_on_click(lck.field, [] {
        text_entry_begin(
            [](QWidget*, uint16_t, int, void*, const char* text) {
                std::u32string chars = chars_of(text);
                if (chars.size() > PASSWORD_MAX_CHARS) chars.resize(PASSWORD_MAX_CHARS);
                lck.text = QString::fromStdU32String(chars).toStdString();
                lck.field->setText(sys_stars(lck.text));
            },
            std::nullopt, lck.field, 0, SECRET_FLAGS, nullptr, "");
    });
    // Its line is kept while empty, so a refusal moves nothing on the screen.
    lck.refusal = sys_label("", lck.layer, LOCK_REFUSAL_FONT);
    obj_set_text_color(lck.refusal, rgb565(COLOR_ERROR));
    lck.refusal->setMinimumHeight(QFontMetrics(lck.refusal->font()).height());
    auto* buttons = new QWidget(lck.layer);
    box_style(buttons, SIZE_CONTENT, SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(buttons, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    lck.action = sys_button(tr("锁定"), buttons);
    lck.cancel = sys_button(tr("取消|设置"), buttons);
    for (strip_button* b : {lck.action, lck.cancel})
        obj_set_size(b, LOCK_BUTTON_WIDTH, SYS_BUTTON_HEIGHT);
    // The cancel button is shown only when locking, so its state tells the command the direction:
    // true to lock, false to unlock. isHidden looks at the button's own flag and does not depend
    // on whether its parents are visible. The dialog is not closed here; that follows from
    // lock_state_changed.
    QObject::connect(lck.action, &QAbstractButton::clicked, lck.layer, [] {
        lck.refusal->clear();
        lock_command(lck.text, !lck.cancel->isHidden());
        param_request(PARAM_LOCK_STATE);
    });
    // Can be reached only while the dialog offers to lock, as the button is hidden on the locked
    // screen.
    QObject::connect(lck.cancel, &QAbstractButton::clicked, lck.layer, [] { unlock_done(); });
}

}  // namespace

// An existing dialog is reused, so each opening has to empty the old entries and set the texts
// again in the current language.
void password_dialog_open(QWidget* parent) {
    if (!pwd.layer) {
        QWidget* host = screen_or(parent);
        if (!host) return;
        build_password_dialog(host);
    }
    for (size_t i = 0; i < 3; ++i) {
        pwd.texts[i].clear();
        pwd.fields[i]->clear();
        pwd.names[i]->setText(QString::fromUtf8(tr(PASSWORD_NAMES[i])));
    }
    pwd.title->setText(QString::fromUtf8(tr("修改密码")));
    pwd.change->setText(QString::fromUtf8(tr("修改密码")));
    pwd.cancel->setText(QString::fromUtf8(tr("取消|设置")));
    sys_bring_to_front(pwd.layer);
}

// Empties the typed passwords along with hiding the layer. The stars in the fields remain until
// the next opening clears them.
void password_dialog_close() {
    if (pwd.layer) pwd.layer->hide();
    for (std::string& t : pwd.texts)
        t.clear();
}

// A failure leaves the dialog open with its entries, so the user can correct them and try again.
void password_change_result(bool ok) {
    if (!ok) {
        toast_show(tr("修改密码失败!"), COLOR_ERROR, PASSWORD_RESULT_MS, nullptr, false);
        return;
    }
    toast_show(tr("修改密码成功!"), COLOR_OK, PASSWORD_RESULT_MS, nullptr, false);
    password_dialog_close();
}

// Success needs no step here, because the dialog follows lock_state_changed. A refusal goes to the
// line inside the dialog if that is visible, otherwise to a toast.
void lock_command_result(bool ok) {
    if (ok) return;
    if (!lock_dialog_visible()) {
        toast_show(tr("fail!"), COLOR_ERROR, PASSWORD_RESULT_MS, nullptr, false);
        return;
    }
    lck.refusal->setText(QString::fromUtf8(tr("密码错误, 请重试.")));
    lck.text.clear();
    lck.field->clear();
}

bool password_dialog_visible() {
    return pwd.layer && pwd.layer->isVisible();
}

const password_dialog_parts& password_dialog() {
    return pwd;
}

// With lock_mode true the dialog offers to lock and can be cancelled. With false it is the locked
// screen, which has no cancel button and goes away through unlock_done.
void lock_dialog_open(bool lock_mode) {
    if (!lck.layer) {
        QWidget* host = ui_screen();
        if (!host) return;
        build_lock_dialog(host);
    }
    lck.text.clear();
    lck.field->clear();
    lck.refusal->clear();
    lck.title->setText(QString::fromUtf8(tr(lock_mode ? "锁定界面" : "界面已锁定")));
    lck.name->setText(QString::fromUtf8(tr("密码:")));
    lck.cancel->setText(QString::fromUtf8(tr("取消|设置")));
    lck.cancel->setVisible(lock_mode);
    lck.action->setText(QString::fromUtf8(tr(lock_mode ? "锁定" : "解锁")));
    // A text entry begun before the lock is ended, so that it does not go on over the locked
    // screen.
    if (!lock_mode) {
        locked_flag = true;
        text_entry_cancel();
    }
    sys_bring_to_front(lck.layer);
    // Locked, it stays above whatever opens later (an import preview, a file chooser).
    if (!lock_mode && lck.layer->parentWidget() == ui_screen()) ui_screen_pin(lck.layer);
}

bool lock_dialog_visible() {
    return lck.layer && lck.layer->isVisible();
}

const lock_dialog_parts& lock_dialog() {
    return lck;
}

void lock_state_changed(bool locked) {
    if (locked)
        lock_dialog_open(false);
    else
        unlock_done();
}

// Serves a real unlock as well as the cancel button of the locking dialog. The pin is released
// only if this layer holds it, so another pinned widget keeps its place.
void unlock_done() {
    if (lck.layer && ui_screen_pinned() == lck.layer) ui_screen_pin(nullptr);
    if (lck.layer) lck.layer->hide();
    lck.text.clear();
    locked_flag = false;
}

// Answers from the flag and not from visibility: on an unlocked surface the dialog offering to
// lock is visible too, yet this gives false.
bool unlock_screen_up() {
    return locked_flag;
}

// The pin is released first, while the layer still exists. Deleting a null pointer does nothing,
// so a dialog that was never opened needs no test.
void lock_dialogs_reset() {
    if (lck.layer && ui_screen_pinned() == lck.layer) ui_screen_pin(nullptr);
    delete pwd.layer.data();
    delete lck.layer.data();
    pwd = {};
    lck = {};
    locked_flag = false;
}
