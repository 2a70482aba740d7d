/*
 * Runs an undo or redo step and turns its result into a toast. Shortcuts and other callers enter
 * through undo_command and redo_command, which pass the result to show; that picks colour and
 * duration and takes the wording from undo_notice_text.
 */
#include "pages/undo_control.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStringList>

#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "protocol/param_table.h"
#include "values/param_label.h"

namespace {

constexpr uint32_t UNDO_NOTICE_MS = 2000;
constexpr uint32_t SKIP_NOTICE_MS = 5000;  // long enough to read the names
constexpr int SKIP_NAMES_MAX = 6;

QString text_of(const char* key) {
    return QString::fromUtf8(tr(key));
}

// "CH3 EQ2 FREQ": the parameter as its strip page names it.
QString param_name(uint16_t id) {
    // The labels of an effect's parameters depend on the effect type, so the current one is read
    // first; other blocks pass 0.
    const int type = param_block(id) == BLOCK_EFFECT
                         ? param_get(param_id(BLOCK_EFFECT, param_index(id), FX_TYPE))
                         : 0;
    return QString::fromUtf8(param_strip_label(id)) + QLatin1Char(' ') +
           QString::fromUtf8(param_label(id, type));
}

void show(const undo_result& r, bool redo) {
    // A stored mode put back says how it went once its transfer ends.
    if (r.outcome == undo_outcome::done && r.mode != 0 && r.written == 0) return;
    // A full success shows COLOR_OK, a success with skipped values COLOR_HINT, and nothing, locked
    // or busy COLOR_ERROR.
    const bool warn = r.outcome != undo_outcome::done || !r.skipped.empty();
    const uint16_t color =
        r.outcome == undo_outcome::done ? (warn ? COLOR_HINT : COLOR_OK) : COLOR_ERROR;
    toast_show(undo_notice_text(r, redo).toUtf8().constData(), color,
               r.skipped.empty() ? UNDO_NOTICE_MS : SKIP_NOTICE_MS, nullptr, false);
}

}  // namespace

QString undo_notice_text(const undo_result& r, bool redo) {
    switch (r.outcome) {
        case undo_outcome::nothing:
            return text_of(redo ? "没有可重做的操作." : "没有可撤销的操作.");
        case undo_outcome::locked:
            return text_of(redo ? "界面已锁定, 不能重做." : "界面已锁定, 不能撤销.");
        case undo_outcome::busy:
            return text_of("操作进行中, 请稍后再试.");
        case undo_outcome::done:
            break;
    }
    // An explicit action has its name; a gesture is named by the parameter it moved.
    const QString what = r.what.empty() ? param_name(r.first_id) : text_of(r.what.c_str());
    QString text = QString::fromUtf8(tr(redo ? "已重做: %1" : "已撤销: %1")).arg(what);
    if (r.skipped.empty()) return text;
    QStringList names;
    // Eight skipped values give six names and a closing entry that counts the other 2.
    for (size_t k = 0; k < r.skipped.size() && k < SKIP_NAMES_MAX; ++k)
        names << param_name(r.skipped[k]);
    if (r.skipped.size() > SKIP_NAMES_MAX)
        names << QString::fromUtf8(tr("等%1项"))
                     .arg(static_cast<int>(r.skipped.size()) - SKIP_NAMES_MAX);
    const QString list = names.join(QStringLiteral(", "));
    // Nothing was written, so the text must not claim that the step was done.
    if (r.written == 0)
        return QString::fromUtf8(
                   tr(redo ? "未重做, 调音台上已改变: %1" : "未撤销, 调音台上已改变: %1"))
            .arg(list);
    // Both values go into one arg call, so a % sign inside the first is not taken for a
    // placeholder.
    return QString::fromUtf8(tr("%1. 调音台上已改变, 保持不变: %2")).arg(text, list);
}

void undo_command() {
    show(undo_last(), false);
}

void redo_command() {
    show(redo_last(), true);
}

void undo_shortcuts_install(QWidget* window) {
    // The window is the parent and deletes the shortcut with itself.
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), window);
    QObject::connect(undo, &QShortcut::activated, [] { undo_command(); });
    auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), window);
    QObject::connect(redo, &QShortcut::activated, [] { redo_command(); });
}
