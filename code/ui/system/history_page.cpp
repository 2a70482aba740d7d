/*
 * Lists the stored snapshots and opens one of them, or a picked scene file, in an overlay that
 * compares it with the present state. A tapped row goes straight to compare_open; a scene file
 * first arrives through the pending-import slot, which a short timer polls, and is then turned
 * into a snapshot. compare_open keeps the document, the differences and the overlay's widgets in
 * one shared state, from which the overlay's buttons restore, export or close. Leaving the page
 * stops the poll and closes the overlay.
 */
#include "system/history_page.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/assets.h"
#include "core/lang.h"
#include "history/snapshot_taker.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "pages/scene_dialogs.h"
#include "pages/scene_transfer.h"
#include "protocol/param_table.h"
#include "scene/pending_import.h"
#include "scene/scene_file.h"
#include "system/sys_parts.h"
#include "widgets/check_button.h"
#include "widgets/strip_parts.h"
#include "widgets/text_list.h"

namespace {

constexpr int PAGE_PAD = 12;
constexpr int LIST_FONT = 22;
constexpr int COMPARE_WIDTH = 1000;
constexpr int COMPARE_HEIGHT = 720;
constexpr int COMPARE_DIM_OPA = 178;
constexpr int COMPARE_BUTTON_HEIGHT = 56;
constexpr int COMPARE_BUTTON_WIDTH = 224;
constexpr uint32_t NOTICE_MS = 2500;
constexpr uint32_t WRITE_NOTICE_MS = 4000;
constexpr int REFUSED_SHOWN_MAX = 5;

QPointer<QWidget> the_page;

// Holds the one comparison that can be open. The layer's parent is the screen, not the page, so a
// guarded pointer tells whether it still exists. The document in then is a copy, so a reload of
// the listing does not touch it.
struct compare_state {
    QPointer<QWidget> layer;
    history_compare_parts parts;
    snapshot_compare compare;
    snapshot_doc then;
    bool from_file = false;
};

compare_state& cs() {
    static compare_state c;
    return c;
}

QString qtext(const char* s) {
    return QString::fromUtf8(s);
}

// Takes milliseconds since the epoch and gives local time.
QString when_text(int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Gives "name (address)", or the name alone when the address is empty. An empty name is replaced
// by the translated word for unnamed.
QString device_text(const snapshot_doc& d) {
    const QString name = d.device.empty() ? qtext(tr("未命名")) : qtext(d.device.c_str());
    return d.address.empty() ? name : QStringLiteral("%1 (%2)").arg(name, qtext(d.address.c_str()));
}

void notice(const QString& text, uint16_t color) {
    toast_show(text.toUtf8().constData(), color, NOTICE_MS, nullptr, false);
}

history_page_state* state_of(QWidget* page) {
    return page_record<history_page_state>(page);
}

// ---- Comparison -------------------------------------------------------------------------------

void compare_close() {
    // Also runs from click handlers of buttons inside the layer, so the layer is closed later
    // instead of being deleted under its own button. The pointers in parts are dropped at once,
    // while compare and then keep their values until the next compare_open.
    compare_state& c = cs();
    obj_close_later(c.layer);
    c.layer = nullptr;
    c.parts = {};
}

QString changes_html(const snapshot_strip_diff& g) {
    QString html;
    for (const scene_change& ch : g.changes)
        html += scene_change_html(ch);
    return html;
}

// Writes the snapshot's values back, for all groups or just for the checked ones. A refusal
// returns with the overlay still open, so the checked strips stay checked; only a restore that
// went through closes it.
void restore(bool all) {
    compare_state& c = cs();
    if (surface_locked()) {
        notice(qtext(tr("界面已锁定")), COLOR_ERROR);
        return;
    }
    // Stays empty when everything is restored. Otherwise it gets one flag per group, in the order
    // of compare.strips: with the second of three groups checked it is {false, true, false}.
    std::vector<bool> chosen;
    if (!all) {
        bool any = false;
        for (check_button* b : c.parts.strips) {
            chosen.push_back(b->isChecked());
            any = any || b->isChecked();
        }
        if (!any) {
            notice(qtext(tr("请先勾选要恢复的通道")), COLOR_HINT);
            return;
        }
    }
    const int written = snapshot_restore(c.compare, chosen);
    // A negative result is a refusal and not a count, so it must not reach the message below; it
    // is reported like the lock check at the top.
    if (written < 0) {
        notice(qtext(tr("界面已锁定")), COLOR_ERROR);
        return;
    }
    notice(written == 1 ? qtext(tr("已恢复 1 项参数"))
                        : QString::fromUtf8(tr("已恢复 %1 项参数")).arg(written),
           COLOR_OK);
    compare_close();
}

// Exports the snapshot as it was stored, neither the differences nor the present state. The
// overlay is not closed by it.
void export_scene() {
    const compare_state& c = cs();
    const QString title = QString::fromUtf8(tr("快照 %1")).arg(when_text(c.then.time_ms));
    const scene_content s = snapshot_to_scene(c.then, title.toUtf8().toStdString());
    scene_save_dialog(scene_file_build(s), history_export_name(c.then.time_ms));
}

// Expects the untranslated source text, as tr is applied here.
strip_button* panel_button(const char* text, QWidget* parent, uint32_t palette) {
    strip_button* b = sys_button(tr(text), parent);
    b->set_background(rgb888(palette), palette_darken(PALETTE_BLUE, 2));
    obj_set_size(b, COMPARE_BUTTON_WIDTH, COMPARE_BUTTON_HEIGHT);
    return b;
}

// Replaces an open comparison with a new one. The differences are computed once, against a state
// captured here, so later changes on the mixer do not show until the comparison is opened again.
void compare_open(const snapshot_doc& then, const QString& source, bool from_file) {
    QWidget* screen = ui_screen();
    // Tested before the old overlay is closed, so that without a screen nothing changes.
    if (!screen) return;
    compare_close();
    compare_state& c = cs();
    c.then = then;
    c.from_file = from_file;
    c.compare = snapshot_compare_build(snapshot_capture(""), then, !from_file);
    history_compare_parts& p = c.parts;

    auto* layer = new QWidget();
    obj_set_floating(layer, true);
    layer->setParent(screen);
    layer->setObjectName(QStringLiteral("history_compare"));
    box_style(layer, size_pct(100), size_pct(100), 0, COMPARE_DIM_OPA, COLOR_BLACK, 0, 0);
    flex_setup(layer, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    auto* panel = new QWidget(layer);
    box_style(panel, COMPARE_WIDTH, COMPARE_HEIGHT, 16, OPA_COVER, COLOR_DIALOG, 12, 1);
    obj_set_border(panel, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 8);

    p.layer = layer;
    p.title = preview_label(qtext(tr("与当前状态比较")), 32, panel);
    p.source = preview_label(source, 20, panel);
    const snapshot_compare& k = c.compare;
    // With 1 parameter and 2 names changed, the line reads "1 项参数不同, 2 个名称不同" and then the
    // direction note. Without changed names the second part falls away; if only names differ, the
    // parameters are still given, as 0.
    QString summary;
    if (k.identical()) {
        summary = qtext(from_file ? tr("文件与当前状态相同.") : tr("快照与当前状态相同."));
    } else {
        // English counts one and many; Chinese has one form, both keys give it.
        const QString values = k.param_changes == 1
                                   ? qtext(tr("1 项参数不同"))
                                   : QString::fromUtf8(tr("%1 项参数不同")).arg(k.param_changes);
        const QString names = k.name_changes == 1
                                  ? qtext(tr("1 个名称不同"))
                                  : QString::fromUtf8(tr("%1 个名称不同")).arg(k.name_changes);
        summary = k.name_changes == 0 ? values : values + QStringLiteral(", ") + names;
        summary += QStringLiteral("  ") + qtext(tr("(当前 → 快照)"));
    }
    p.summary = preview_label(summary, 22, panel, k.identical() ? COLOR_OK : COLOR_HINT);

    QScrollArea* scroll = scene_preview_scroll(panel);
    scroll->setObjectName(QStringLiteral("history_compare_scroll"));
    auto* body = new QWidget;
    body->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Each group adds exactly one entry to strips and one to details. Leaving a group out here
    // would shift the flags that restore collects against compare.strips.
    for (const snapshot_strip_diff& g : k.strips) {
        const int n = static_cast<int>(g.changes.size());
        auto* check = new check_button(check_button::kind::box, QString(), body);
        check->setFont(font_get(SYS_FONT));
        check->setText(QStringLiteral("%1  (%2)").arg(qtext(g.strip.c_str())).arg(n));
        check->setObjectName(QStringLiteral("history_strip"));
        // A scene file is only compared: nothing to choose.
        check->setEnabled(!from_file);
        column->addWidget(check, 0, Qt::AlignLeft);
        p.strips.push_back(check);
        auto* details = new QLabel(changes_html(g), body);
        // changes_html returns markup, so the format is set explicitly instead of letting the
        // label guess it from the text.
        details->setTextFormat(Qt::RichText);
        details->setFont(font_get(18));
        details->setWordWrap(true);
        details->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
        column->addWidget(details);
        p.details.push_back(details);
    }
    // Takes up the spare height, so a few groups stay together at the top.
    column->addStretch(1);
    scroll->setWidget(body);

    auto* row = new QWidget(panel);
    box_style(row, size_pct(100), SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 16);
    // For a scene file these three buttons are not created and stay null in parts, so code using
    // parts has to test them.
    if (!from_file) {
        p.restore_chosen = panel_button("恢复所选", row, PALETTE_BLUE_MAIN);
        p.restore_all = panel_button("全部恢复", row, PALETTE_BLUE_MAIN);
        p.export_scene = panel_button("导出为场景文件", row, PALETTE_BLUE_MAIN);
        // Without differences there is nothing to restore, but the snapshot can still be exported,
        // so that button stays enabled.
        p.restore_chosen->setEnabled(!k.identical());
        p.restore_all->setEnabled(!k.identical());
        QObject::connect(p.restore_chosen, &QAbstractButton::clicked, [] { restore(false); });
        QObject::connect(p.restore_all, &QAbstractButton::clicked, [] { restore(true); });
        QObject::connect(p.export_scene, &QAbstractButton::clicked, [] { export_scene(); });
    }
    p.close = panel_button("关闭", row, PALETTE_GREY_MAIN);
    QObject::connect(p.close, &QAbstractButton::clicked, [] { compare_close(); });

    c.layer = layer;
    // A widget added to a parent that is already visible stays hidden until it is shown
    // explicitly. Raising it puts it above the screen's other children.
    layer->show();
    ui_screen_raise(layer);
    obj_update_layout(layer);
}

// Row index and entry index agree because reload adds the rows in the order of listing.entries. An
// index outside the list, such as -1, is ignored.
void open_entry(history_page_state* st, int index) {
    if (index < 0 || index >= static_cast<int>(st->listing.entries.size())) return;
    const snapshot_doc& d = st->listing.entries[static_cast<size_t>(index)].doc;
    const QString source =
        QString::fromUtf8(tr("快照: %1, %2, %3"))
            .arg(when_text(d.time_ms), device_text(d), qtext(tr(history_cause_text(d.cause))));
    compare_open(d, source, false);
}

// The scene file the chooser picked arrives through the pending-import slot.
void file_poll(history_page_state* st) {
    // Null means that no file has arrived yet: the timer stays and asks again 20 ms later.
    std::unique_ptr<std::string> text = pending_import_take();
    if (!text) return;
    // The first text that arrives ends the poll, even if it turns out not to be a usable scene.
    // Another try needs another press of the button.
    ui_timer_delete(st->file_poll);
    st->file_poll = 0;
    scene_content file;
    const scene_check check = scene_file_parse(*text, file);
    if (check != SCENE_FILE_OK) {
        const scene_check_notice n = scene_check_notice_of(check);
        toast_show(tr(n.text), COLOR_ERROR, n.duration_ms, nullptr, true);
        return;
    }
    // The conversion needs the present state beside the file's content. compare_open captures the
    // state again for the comparison itself.
    const snapshot_doc now = snapshot_capture("");
    const QString source = QString::fromUtf8(tr("文件: %1")).arg(qtext(file.title.c_str()));
    compare_open(snapshot_from_scene(file, now), source, true);
}

// Empties the slot before the chooser opens, so a file left from an earlier pick is not taken for
// this one. A poll still running from an earlier press is reused: starting a second would
// overwrite the id of the first, and page_leave could no longer stop it.
void compare_file_clicked(history_page_state* st) {
    // The mode page takes picked files only while it is shown; this page is shown instead.
    pending_import_clear();
    scene_open_dialog();
    if (!ui_timer_exists(st->file_poll))
        st->file_poll = ui_timer_create(HISTORY_FILE_POLL_MS, -1, [st] { file_poll(st); });
}

// ---- Page hooks --------------------------------------------------------------------------------

void page_create(QWidget* page, int) {
    // Owned by the page. The lambdas below hold it as a bare pointer, which works because the
    // widgets they are attached to belong to the same page.
    auto* st = new history_page_state(page);
    box_style(page, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    obj_set_pad(page, 0, PAGE_PAD, PAGE_PAD, PAGE_PAD);
    flex_setup(page, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 8);
    QWidget* top = sys_row(page, 16);
    st->count = sys_label("", top);
    obj_set_grow(st->count, 1);
    st->compare_file = sys_button(tr("比较场景文件"), top);
    obj_set_size(st->compare_file, 240, SYS_BUTTON_HEIGHT);
    QObject::connect(st->compare_file, &QAbstractButton::clicked,
                     [st] { compare_file_clicked(st); });

    st->list = new text_list(page);
    st->list->setObjectName(QStringLiteral("history_list"));
    st->list->setFont(font_get(LIST_FONT));
    st->list->set_row_height(HISTORY_ROW_HEIGHT);
    st->list->set_text_color(rgb565(COLOR_WHITE));
    st->list->set_background(rgb565(COLOR_DIALOG));
    obj_set_width(st->list, size_pct(100));
    obj_set_grow(st->list, 1);
    // The row passed in is not needed, since open_entry finds the snapshot by its index alone.
    st->list->set_activate([st](text_list*, int index, text_row*) { open_entry(st, index); });

    st->empty = sys_label("", page);
    st->empty->setWordWrap(true);
    obj_set_width(st->empty, size_pct(100));
    st->refused = sys_label("", page, 18);
    obj_set_text_color(st->refused, rgb565(COLOR_ERROR));
    st->refused->setWordWrap(true);
    obj_set_width(st->refused, size_pct(100));
    the_page = page;
}

// Reads the store on each show, so snapshots written since the last visit appear.
void page_show(QWidget* page) {
    if (history_page_state* st = state_of(page)) st->reload();
}

void page_leave(QWidget* page) {
    history_page_state* st = state_of(page);
    if (!st) return;
    // A poll left running would take a file out of the slot that was picked for another page.
    ui_timer_delete(st->file_poll);
    st->file_poll = 0;
    // A panel key may leave the page under the comparison: it goes with the page.
    compare_close();
}

}  // namespace

// Covers a page that is destroyed while the poll runs, since the poll lambda points at this
// object.
history_page_state::~history_page_state() {
    ui_timer_delete(file_poll);
}

// Rebuilds the rows from the store and then lets retranslate set what depends on the counts. The
// row texts are made only here; retranslate leaves them as they are.
void history_page_state::reload() {
    listing = snapshot_store_list(snapshot_root_used());
    text_list_clear(list);
    for (const snapshot_entry& e : listing.entries) {
        // Written as ::tr because inside a class with Q_OBJECT a plain tr means the static member
        // of that class, not the program's own function.
        const QString text = QStringLiteral("%1   %2").arg(
            when_text(e.doc.time_ms), qtext(::tr(history_cause_text(e.doc.cause))));
        const int i = list->add(-1, text);
        list->set_suffix(i, QStringLiteral("   ") + device_text(e.doc));
    }
    retranslate();
}

// Works from the listing already read, without going to the store. The list and the hint for an
// empty store exclude each other: exactly one of them is made visible.
void history_page_state::retranslate() {
    const int n = static_cast<int>(listing.entries.size());
    count->setText(n == 1 ? qtext(::tr("1 个快照")) : QString::fromUtf8(::tr("%1 个快照")).arg(n));
    compare_file->setText(qtext(::tr("比较场景文件")));
    empty->setText(qtext(::tr("还没有快照. 连接调音台后会自动保存.")));
    empty->setVisible(n == 0);
    list->setVisible(n > 0);
    QString bad;
    // Names at most five damaged files: with 7 refused, five lines name a file each and a last one
    // counts the other 2.
    const int shown = std::min<int>(REFUSED_SHOWN_MAX, static_cast<int>(listing.refused.size()));
    for (int i = 0; i < shown; ++i) {
        const auto& [file, why] = listing.refused[static_cast<size_t>(i)];
        bad += QString::fromUtf8(::tr("已跳过损坏的快照 %1: %2"))
                   .arg(qtext(file.c_str()), qtext(::tr(snapshot_check_text(why)))) +
               QStringLiteral("\n");
    }
    if (static_cast<int>(listing.refused.size()) > shown)
        bad += QString::fromUtf8(::tr("另有 %1 个损坏的快照"))
                   .arg(static_cast<int>(listing.refused.size()) - shown);
    // Each named file ends with a line break; trimming removes the last one when no counting line
    // follows, so the label has no blank line at its end.
    refused->setText(bad.trimmed());
    refused->setVisible(!bad.isEmpty());
    obj_update_layout(page);
}

const page_desc history_page_desc = {PAGE_HISTORY, "history", page_create, page_leave,
                                     page_show,    nullptr,   nullptr,     nullptr,
                                     nullptr,      nullptr,   nullptr,     nullptr};

history_page_state* history_page_state_get() {
    return state_of(the_page);
}

// The layer pointer is null after compare_close and also once the layer has been deleted with its
// parent, so the caller gets empty parts instead of pointers to deleted widgets.
history_compare_parts history_compare() {
    return cs().layer ? cs().parts : history_compare_parts{};
}

const char* history_cause_text(const std::string& cause) {
    struct row {
        const char* word;
        const char* text;
    };
    static const row rows[] = {
        {SNAPSHOT_CAUSE_READ, "连接后完整读取"},
        {SNAPSHOT_CAUSE_TIMER, "每10分钟"},
        {SNAPSHOT_CAUSE_RECALL, "调用模式前"},
        {SNAPSHOT_CAUSE_IMPORT, "导入前"},
        {SNAPSHOT_CAUSE_RESTORE, "恢复前"},
        {SNAPSHOT_CAUSE_COPY, "复制通道前"},
        {SNAPSHOT_CAUSE_FACTORY_RESET, "恢复出厂设置前"},
        {SNAPSHOT_CAUSE_EQ_RESET, "均衡器复位前"},
        {SNAPSHOT_CAUSE_LOCAL_SHOW, "发送本地演出前"},
    };
    for (const row& r : rows)
        if (cause == r.word) return r.text;
    // This pointer belongs to the caller's string and is valid only while that string lives
    // unchanged, unlike the table texts, which last for the whole run.
    return cause.c_str();
}

// Uses local time like when_text, but leaves out the colons, which some file systems do not allow
// in names.
std::string history_export_name(int64_t time_ms) {
    const QString when =
        QDateTime::fromMSecsSinceEpoch(time_ms).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return "snapshot-" + when.toStdString() + ".scn";
}

// An error of 0 means the snapshot was written, and nothing is shown. Any other value is passed to
// strerror as an errno code to give the reason.
void history_write_notice(const snapshot_write_result& result) {
    if (result.error == 0) return;
    // snprintf cuts a longer message to 255 bytes and still ends it with a zero. The translated
    // text serves as the format string, so each translation has to keep exactly one %s.
    char text[256];
    std::snprintf(text, sizeof text, ::tr("快照未能保存: %s. 之前的快照都还在."),
                  std::strerror(result.error));
    toast_show(text, COLOR_ERROR, WRITE_NOTICE_MS, nullptr, false);
}

// compare_close keeps the compared documents, so the whole shared state is replaced afterwards.
// The page and its listing are left alone.
void history_page_reset() {
    compare_close();
    delete cs().layer.data();
    cs() = compare_state{};
}
