/*
 * Carries a mode's contents out to a scene file, in from one, and back again when an import is
 * undone. One job at a time, driven by a timer, reads or uploads a mode through the shared
 * transfer buffers, and a purpose tag tells transfer_tick what to do with the result. An export
 * goes from read to file text to save dialog; an import goes from parsing to a read of the target,
 * the preview, the upload and an undo record. An undo reads the mode, compares it and uploads only
 * when nothing else has changed it. Buffers have to be filled before an upload is started and are
 * read only after a job is done.
 */
#include "pages/scene_transfer.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdio>
#include <memory>

#include "core/assets.h"
#include "core/clock.h"
#include "core/lang.h"
#include "history/snapshot_taker.h"
#include "history/undo.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "pages/mode_page.h"
#include "pages/mode_parts.h"
#include "pages/scene_dialogs.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"
#include "scene/scene_job.h"
#include "scene/scene_preview.h"
#include "values/param_label.h"
#include "widgets/strip_parts.h"

using namespace mode_detail;

namespace {

constexpr uint32_t SCENE_NOTICE_MS = 2000;
constexpr uint32_t RANGE_NOTICE_MS = 4000;  // long enough to read which value it was
constexpr int PREVIEW_WIDTH = 900;
constexpr int PREVIEW_HEIGHT = 640;
constexpr int PREVIEW_DIM_OPA = 178;

enum transfer_purpose {
    TRANSFER_EXPORT,
    TRANSFER_PREVIEW,
    TRANSFER_IMPORT,
    TRANSFER_UNDO_READ,    // an undone (or redone) import: is the mode as the import left it?
    TRANSFER_UNDO_UPLOAD,  // then the mode as it was put back
};

// The one scene transfer and the import waiting for its preview's answer.
struct transfer_state {
    ui_timer_id poll_timer = 0;
    // Doubles as the running flag: a transfer counts as under way for as long as this timer
    // exists.
    ui_timer_id job_timer = 0;
    scene_job job;
    transfer_purpose purpose = TRANSFER_EXPORT;
    // Remembered from the moment the chooser opens, because the file's text arrives later through
    // import_poll, which has no other way to know the mode it was picked for.
    int import_target = 0;
    std::unique_ptr<scene_content> file;  // checked, waiting for the preview's answer
    // Becomes null by itself if the screen deletes the layer. While it is set, imports and undos
    // are turned away.
    QPointer<QWidget> preview;
    // The target as the preview read it and as the import leaves it, for its undo.
    std::unique_ptr<scene_content> before;
    std::unique_ptr<scene_content> after;
    // An undo's replacement: what the mode must still hold, what goes in.
    std::shared_ptr<const scene_content> undo_expected;
    // Both contents are held from scene_mode_replace until the undo ends, whether it succeeds,
    // fails or is turned down because the mode has changed.
    std::shared_ptr<const scene_content> undo_content;
    bool undo_is_redo = false;
};

transfer_state& ts() {
    static transfer_state t;
    return t;
}

// ---- Scene transfers ---------------------------------------------------------------------------

void preview_show(const scene_preview& p);

// Runs before the result is acted on. With the timer gone, a result handler may start the next
// transfer and put up its own busy box without this call hiding it afterwards.
void transfer_end() {
    transfer_state& t = ts();
    ui_timer_delete(t.job_timer);
    t.job_timer = 0;
    busy_hide();
}

void notice(const char* text, uint16_t color, bool modal = false) {
    toast_show(tr(text), color, SCENE_NOTICE_MS, nullptr, modal);
}

// The one range check of an import, made before the preview and again before the upload: a
// file with a value its parameter cannot hold is refused, with the value named.
bool refused_out_of_range(const scene_content& file) {
    const std::optional<scene_bad_value> bad = scene_value_out_of_range(file);
    if (!bad) return false;
    // An effect parameter is labelled by the effect's type. The type comes from the same effect
    // slot of the contents being checked, not from the mode now stored, since the bad value
    // belongs to that type.
    const int type = param_block(bad->id) == BLOCK_EFFECT
                         ? file.values[param_id(BLOCK_EFFECT, param_index(bad->id), FX_TYPE)]
                         : 0;
    const std::string strip = param_strip_label(bad->id);
    const std::string label = param_label(bad->id, type);
    char text[256];
    std::snprintf(text, sizeof text, tr("文件中有超出范围的参数值: %s %s = %u"), strip.c_str(),
                  label.c_str(), static_cast<unsigned>(bad->value));
    toast_show(text, COLOR_ERROR, RANGE_NOTICE_MS, nullptr, true);
    return true;
}

void transfer_start(transfer_purpose purpose, scene_job_kind kind, int scene);

// Whether two contents of a mode hold the same values (the level meters aside).
bool same_values(const scene_content& a, const scene_content& b) {
    // Meter values move by themselves, so comparing them would make an untouched mode look changed
    // and block its undo.
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (!param_is_volatile(id) && a.values[id] != b.values[id]) return false;
    return true;
}

// The mode read for an undo: put back only over what the import left, never over a save
// or another import made since.
void undo_read_done(int scene, bool done) {
    transfer_state& t = ts();
    // Both contents are needed from here on: one to compare with, the other to upload. If either
    // is missing, this ends like a failed read and nothing is written.
    if (!done || !t.undo_expected || !t.undo_content) {
        notice(t.undo_is_redo ? "重做失败!" : "撤销失败!", COLOR_ERROR);
        t.undo_expected.reset();
        t.undo_content.reset();
        return;
    }
    scene_content stored;
    scene_content_from_buffers(stored, scene);
    if (!same_values(stored, *t.undo_expected)) {
        toast_show(
            trf(t.undo_is_redo ? "模式%d已被改变, 未重做." : "模式%d在导入后已被改变, 未撤销.",
                scene)
                .toUtf8()
                .constData(),
            COLOR_HINT, RANGE_NOTICE_MS, nullptr, false);
        t.undo_expected.reset();
        t.undo_content.reset();
        return;
    }
    // The finished read left the mode's stored values in the buffers. They have to be replaced by
    // the undo's contents before the upload job starts, or the mode would get its own values back.
    scene_content_to_buffers(*t.undo_content);
    transfer_start(TRANSFER_UNDO_UPLOAD, SCENE_JOB_UPLOAD, scene);
    busy_show(trf("恢复场景%d...", scene), COLOR_WHITE);
}

// One step of the running job per timer period. Nothing below the running check happens until the
// job has finished or failed.
void transfer_tick() {
    transfer_state& t = ts();
    // An upload under way waits while the surface is locked: no write leaves until unlocked.
    if (t.job.kind == SCENE_JOB_UPLOAD && surface_locked()) {
        scene_job_hold(t.job, tick_ms());
        return;
    }
    const scene_job_result r = scene_job_step(t.job, tick_ms());
    if (r == SCENE_JOB_RUNNING) return;
    // Copied first because a handler below may start another job, which overwrites t.job. An
    // undo's read does this when it goes straight on to its upload.
    const int scene = t.job.scene;
    transfer_end();
    const bool done = r == SCENE_JOB_DONE;
    switch (t.purpose) {
        case TRANSFER_EXPORT:
            if (done) {
                // Success is told once the file is on the disk (scene_dialogs).
                scene_content s;
                scene_content_from_buffers(s, scene);
                scene_save_dialog(scene_file_build(s),
                                  scene_file_name_for(shown_name(scene).toStdString(), scene));
            } else {
                notice("导出失败!", COLOR_ERROR);
            }
            break;
        case TRANSFER_PREVIEW:
            // The file can be gone by now, since scene_preview_cancel drops it even while the read
            // runs. A finished read without a file is reported as a failed import.
            if (done && t.file) {
                scene_content stored;
                scene_content_from_buffers(stored, scene);
                // What the file leaves out keeps the mode's value; it is never sent as 0.
                scene_keep_absent(*t.file, stored);
                // Checked after the merge, so the contents tested are the ones an accepted import
                // would upload, with the mode's own values in the gaps.
                if (refused_out_of_range(*t.file)) {
                    t.file.reset();
                    break;
                }
                // Copied from the same read that the preview compares with, so an undo returns the
                // mode to exactly what the user was shown as the old state.
                t.before = std::make_unique<scene_content>(stored);
                preview_show(scene_preview_build(scene, stored, *t.file));
            } else {
                t.file.reset();
                notice("导入失败!", COLOR_ERROR);
            }
            break;
        case TRANSFER_IMPORT:
            if (done) {
                notice("导入成功!", COLOR_OK);
                // The import may have brought a new title, so the names held for the modes are
                // read again. A finished undo does the same.
                mode_names_reread();
                // Recorded only after a complete upload. Both contents are dropped right below, so
                // the undo record has to take its own copies and keep no reference to these.
                if (t.before && t.after) undo_record_mode(scene, *t.before, *t.after);
            } else {
                notice("导入失败!", COLOR_ERROR);
            }
            t.before.reset();
            t.after.reset();
            break;
        case TRANSFER_UNDO_READ:
            undo_read_done(scene, done);
            break;
        case TRANSFER_UNDO_UPLOAD:
            if (done) {
                toast_show(QString::fromUtf8(tr(t.undo_is_redo ? "已重做: %1" : "已撤销: %1"))
                               .arg(qtext(tr("导入")))
                               .toUtf8()
                               .constData(),
                           COLOR_OK, SCENE_NOTICE_MS, nullptr, false);
                mode_names_reread();
            } else {
                notice(t.undo_is_redo ? "重做失败!" : "撤销失败!", COLOR_ERROR);
            }
            t.undo_expected.reset();
            t.undo_content.reset();
            break;
    }
}

// The caller must have checked that no transfer runs: a second start would overwrite job_timer,
// and the earlier timer could no longer be deleted. Purpose and job are set before the timer
// exists, so the first tick finds them complete. The timer goes on until transfer_end removes it.
void transfer_start(transfer_purpose purpose, scene_job_kind kind, int scene) {
    transfer_state& t = ts();
    t.purpose = purpose;
    scene_job_start(t.job, kind, scene, tick_ms());
    t.job_timer = ui_timer_create(SCENE_JOB_PERIOD_MS, -1, transfer_tick);
}

void import_poll() {
    // Taking the text empties the slot, so each picked file is tried once. If scene_import_file
    // turns it down, it is not put back for the next poll.
    std::unique_ptr<std::string> text = pending_import_take();
    if (text) scene_import_file(*text, ts().import_target);
}

}  // namespace

// ---- Import preview ----------------------------------------------------------------------------

QLabel* preview_label(const QString& text, int px, QWidget* parent, uint16_t color) {
    auto* l = label_create(text, parent);
    l->setFont(font_get(px));
    obj_set_text_color(l, rgb565(color));
    // Wrapping at the full panel width lets a long title take more lines instead of widening the
    // panel.
    l->setWordWrap(true);
    obj_set_width(l, size_pct(100));
    obj_set_clickable(l, false);
    return l;
}

QString preview_changes_html(const char* heading, const std::vector<scene_change>& changes) {
    // The heading is a translation key. It is escaped after translation, because the result is set
    // as rich text.
    QString html = QStringLiteral("<b>%1</b><br>").arg(qtext(tr(heading)).toHtmlEscaped());
    for (const scene_change& c : changes)
        html += scene_change_html(c);
    return html;
}

// Lists changes in a fixed order: title, channel names, then one block per strip. Sections without
// changes leave no heading, so with nothing to list the result is an empty string.
QString preview_html(const scene_preview& p) {
    QString html;
    if (p.title_changes)
        html +=
            QStringLiteral("<b>%1</b><br>").arg(qtext(tr("标题"))) +
            scene_change_html({"", p.stored_title, p.file_title}).replace(": ", "", Qt::CaseSensitive);
    if (!p.names.empty()) html += preview_changes_html("通道名称", p.names);
    for (const scene_change_group& g : p.groups) {
        html += QStringLiteral("<b>%1</b><br>").arg(qtext(g.strip.c_str()).toHtmlEscaped());
        for (const scene_change& c : g.changes)
            html += scene_change_html(c);
    }
    return html;
}

QWidget* preview_layer_create(const char* object_name, QWidget*& panel) {
    QWidget* screen = ui_screen();
    if (!screen) return nullptr;
    // The layer becomes a child of the screen, which then owns it. It is returned unshown: Qt does
    // not show a child added to a visible parent, so the caller has to call show() once the panel
    // is filled.
    auto* layer = new QWidget();
    obj_set_floating(layer, true);
    layer->setParent(screen);
    layer->setObjectName(QString::fromUtf8(object_name));
    box_style(layer, size_pct(100), size_pct(100), 0, PREVIEW_DIM_OPA, COLOR_BLACK, 0, 0);
    flex_setup(layer, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);

    panel = new QWidget(layer);
    box_style(panel, PREVIEW_WIDTH, PREVIEW_HEIGHT, 16, OPA_COVER, COLOR_DIALOG, 12, 1);
    obj_set_border(panel, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 8);
    return layer;
}

QLabel* preview_details_create(const QString& html, QWidget* panel) {
    QScrollArea* scroll = scene_preview_scroll(panel);
    auto* details = new QLabel(html);
    details->setObjectName(QStringLiteral("preview_details"));
    // The label interprets markup, so text from files or the device must already be escaped when
    // it gets here, as scene_change_html does.
    details->setTextFormat(Qt::RichText);
    details->setFont(font_get(18));
    details->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    details->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    // The scroll area takes ownership of the label. The returned pointer is valid only as long as
    // the panel lives.
    scroll->setWidget(details);
    return details;
}

namespace {

void preview_show(const scene_preview& p) {
    transfer_state& t = ts();
    // An earlier preview is removed at once, so two layers never lie over each other.
    delete t.preview.data();
    QWidget* panel = nullptr;
    QWidget* layer = preview_layer_create("scene_preview", panel);
    if (!layer) return;

    preview_label(qtext(tr("导入预览")), 32, panel);
    char target[160];
    std::snprintf(target, sizeof target, tr("目标: 模式%d (%s)"), p.target,
                  shown_name(p.target).toUtf8().constData());
    char file[160];
    std::snprintf(file, sizeof file, tr("文件: %s"), p.file_title.c_str());
    preview_label(qtext(file), 20, panel)->setObjectName(QStringLiteral("preview_file"));
    preview_label(qtext(target), 20, panel);
    QLabel* summary;
    // Identical and "no parameter changes" are different cases: with 0 changed parameters the file
    // may still bring another title or channel name, and the second branch then says so.
    if (p.identical()) {
        summary =
            preview_label(trf("文件与模式%d相同, 不会有任何改变.", p.target), 22, panel, COLOR_OK);
    } else {
        // English counts one and many; Chinese has one form, both keys give it.
        const QString changes = p.param_changes == 0 ? qtext(tr("参数不变, 只有名称或标题改变."))
                                : p.param_changes == 1 ? qtext(tr("1 项参数将改变"))
                                                       : trf("%d 项参数将改变", p.param_changes);
        summary = preview_label(changes, 22, panel, COLOR_HINT);
    }
    summary->setObjectName(QStringLiteral("preview_summary"));
    if (p.absent > 0) {
        const QString kept = p.absent == 1 ? qtext(tr("1 项参数不在文件中, 保持当前值"))
                                           : trf("%d 项参数不在文件中, 保持当前值", p.absent);
        preview_label(kept, 20, panel)->setObjectName(QStringLiteral("preview_absent"));
    }

    preview_details_create(preview_html(p), panel);

    auto* row = new QWidget(panel);
    box_style(row, size_pct(100), SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 16);
    strip_button* import = dialog_button("导入", row, PALETTE_BLUE_MAIN);
    import->setObjectName(QStringLiteral("preview_import"));
    // The mode page's own buttons are in title case ("Import"), so is the preview's cancel.
    strip_button* cancel = dialog_button("取消|设置", row, PALETTE_GREY_MAIN);
    cancel->setObjectName(QStringLiteral("preview_cancel"));
    QObject::connect(import, &QAbstractButton::clicked, [] { scene_preview_accept(); });
    QObject::connect(cancel, &QAbstractButton::clicked, [] { scene_preview_cancel(); });

    // Set only when the layer is complete. From here on scene_preview_accept works, and
    // scene_import_file, scene_import_choose and scene_mode_replace refuse to start until the
    // preview is answered.
    t.preview = layer;
    layer->show();
    ui_screen_raise(layer);
    obj_update_layout(layer);
}

}  // namespace

QString scene_change_html(const scene_change& c) {
    // The three texts go into one arg() call, which fills the places in a single pass. With
    // chained calls, a channel named "%3" would itself be taken for a place to fill.
    return QStringLiteral("&nbsp;&nbsp;%1: %2 &rarr; <span style=\"color:#FFFF00\">%3</span><br>")
        .arg(qtext(c.label.c_str()).toHtmlEscaped(), qtext(c.before.c_str()).toHtmlEscaped(),
             qtext(c.after.c_str()).toHtmlEscaped());
}

QScrollArea* scene_preview_scroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The viewport paints no background of its own, so the black given to the box below shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: #9E9E9E; border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    box_style(scroll, size_pct(100), -1, 8, OPA_COVER, COLOR_BLACK, 8, 0);
    return scroll;
}

bool scene_transfer_running() {
    return ui_timer_exists(ts().job_timer);
}

bool scene_export_start(int scene) {
    // Modes count from 1, so 0 is refused like a number above MODE_COUNT. A refusal shows no
    // notice; the return value is the only sign.
    if (scene_transfer_running() || scene < 1 || scene > MODE_COUNT) return false;
    transfer_start(TRANSFER_EXPORT, SCENE_JOB_READ, scene);
    return true;
}

bool scene_import_file(const std::string& text, int target) {
    transfer_state& t = ts();
    if (scene_transfer_running() || t.preview || target < 1 || target > MODE_COUNT) return false;
    // Parsed into a separate object, so a refused file leaves the transfer state as it was.
    auto file = std::make_unique<scene_content>();
    const scene_check check = scene_file_parse(text, *file);
    if (check != SCENE_FILE_OK) {
        const scene_check_notice n = scene_check_notice_of(check);
        toast_show(tr(n.text), COLOR_ERROR, n.duration_ms, nullptr, true);
        return false;
    }
    // Nothing is written before the user has seen what changes: first read the target.
    t.file = std::move(file);
    // Kept for scene_preview_accept, which uploads into the mode that was previewed.
    t.import_target = target;
    transfer_start(TRANSFER_PREVIEW, SCENE_JOB_READ, target);
    busy_show(trf("读取场景%d...", target), COLOR_WHITE);
    return true;
}

QWidget* scene_preview_overlay() {
    return ts().preview;
}

void scene_preview_accept() {
    transfer_state& t = ts();
    // A second click finds no preview and does nothing. While the surface is locked the preview
    // stays open, so the import can still be accepted after unlocking.
    if (!t.preview || !t.file || scene_transfer_running() || surface_locked()) return;
    // The call comes from a button inside the preview, so deleting it at once would destroy the
    // button during its own click signal. It is hidden immediately, and the pointer is cleared by
    // hand because the QPointer would stay set until the deferred deletion.
    t.preview->deleteLater();
    t.preview->hide();
    t.preview = nullptr;
    if (refused_out_of_range(*t.file)) {
        t.file.reset();
        return;
    }
    // Taken before the buffers are filled and the upload starts, so the snapshot is of the state
    // ahead of the import.
    snapshot_before(SNAPSHOT_CAUSE_IMPORT);
    // Must come before the move on the next line, which leaves t.file null.
    scene_content_to_buffers(*t.file);
    t.after = std::move(t.file);
    transfer_start(TRANSFER_IMPORT, SCENE_JOB_UPLOAD, t.import_target);
    busy_show(trf("导入到场景%d...", t.import_target), COLOR_WHITE);
}

void scene_preview_cancel() {
    // Nothing has been written at this point, so dropping the file is enough. The copy in t.before
    // stays until the next preview read replaces it, which happens before another import can use
    // it.
    transfer_state& t = ts();
    obj_close_later(t.preview);
    t.preview = nullptr;
    t.file.reset();
}

void scene_import_choose(int target) {
    transfer_state& t = ts();
    // One transfer at a time: the import shares the transfer buffers with an export.
    if (scene_transfer_running() || t.preview) return;
    t.import_target = target;
    // Clears a text left from an earlier choice. The running poll would otherwise import it into
    // the new target while the chooser is still open.
    pending_import_clear();
    scene_open_dialog();
}

void scene_import_poll_start() {
    transfer_state& t = ts();
    // Repeated calls keep the one timer, so showing the page twice does not poll twice.
    if (!ui_timer_exists(t.poll_timer))
        t.poll_timer = ui_timer_create(IMPORT_POLL_MS, -1, import_poll);
}

void scene_import_poll_stop() {
    // A file that arrives after this stays in the slot until polling starts again or the next
    // choice clears it.
    ui_timer_delete(ts().poll_timer);
    ts().poll_timer = 0;
}

void scene_transfer_reset() {
    // The purpose and the redo flag keep their old values, as each is set again before a transfer
    // that reads it starts. The preview is deleted at once here, since no click handler of its own
    // is on the stack.
    transfer_state& t = ts();
    for (ui_timer_id id : {t.poll_timer, t.job_timer})
        ui_timer_delete(id);
    delete t.preview.data();
    t.poll_timer = t.job_timer = 0;
    t.job = scene_job{};
    t.file.reset();
    t.preview = nullptr;
    t.import_target = 0;
    t.before.reset();
    t.after.reset();
    t.undo_expected.reset();
    t.undo_content.reset();
}

bool scene_mode_replace(int mode, std::shared_ptr<const scene_content> expected,
                        std::shared_ptr<const scene_content> content, bool redo) {
    transfer_state& t = ts();
    // Checked before anything is stored, so a refused call leaves a running undo's contents
    // untouched.
    if (scene_transfer_running() || t.preview || mode < 1 || mode > MODE_COUNT || !expected ||
        !content)
        return false;
    t.undo_expected = std::move(expected);
    t.undo_content = std::move(content);
    t.undo_is_redo = redo;
    transfer_start(TRANSFER_UNDO_READ, SCENE_JOB_READ, mode);
    busy_show(trf("读取场景%d...", mode), COLOR_WHITE);
    return true;
}
