#include "pages/mode_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/assets.h"
#include "core/clock.h"
#include "core/lang.h"
#include "core/log.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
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
#include "widgets/text_entry.h"

namespace {

constexpr int GRID_COLUMNS = 6;
constexpr int GRID_ROWS = 3;
constexpr int TILE_HEIGHT = 120;
constexpr int TILE_RADIUS = 8;
constexpr int GRID_GAP = 8;
constexpr int HEADER_FONT = 24;
constexpr int NAME_FONT = 22;
constexpr int NUMBER_FONT = 20;
constexpr int BUTTON_FONT = 20;
constexpr int BUTTON_WIDTH = 150;
constexpr int BUTTON_HEIGHT = 56;
constexpr uint32_t HINT_MS = 1500;
constexpr uint32_t OP_DONE_MS = 1000;
constexpr uint32_t SCENE_NOTICE_MS = 2000;
constexpr uint32_t RANGE_NOTICE_MS = 4000;  // long enough to read which value it was
constexpr int MODE_LAMPS = 4;
constexpr int PREVIEW_WIDTH = 900;
constexpr int PREVIEW_HEIGHT = 640;
constexpr int PREVIEW_DIM_OPA = 178;

const char* const BUTTON_TEXTS[MODE_BUTTON_COUNT] = {"修改名称", "调用模式", "保存模式", "导入",
                                                     "导出"};

enum transfer_purpose { TRANSFER_EXPORT, TRANSFER_PREVIEW, TRANSFER_IMPORT };

// Everything that outlives the page: the one recall or save, the lamp blink, the scene
// transfer and the import waiting for its preview.
struct mode_ops {
    ui_timer_id op_timer = 0;
    int op_ticks = 0;
    int op_mode = 0;
    bool op_save = false;
    ui_timer_id blink_timer = 0;
    int blink_left = 0;
    int blink_lamp = 0;
    ui_timer_id poll_timer = 0;
    ui_timer_id job_timer = 0;
    scene_job job;
    transfer_purpose purpose = TRANSFER_EXPORT;
    int import_target = 0;
    std::unique_ptr<scene_content> file;  // checked, waiting for the preview's answer
    QPointer<QWidget> preview;
    QPointer<QWidget> page;
};

mode_ops& ops() {
    static mode_ops o;
    return o;
}

QString qtext(const char* s) {
    return QString::fromUtf8(s);
}

QString trf(const char* fmt, int n) {
    char b[128];
    std::snprintf(b, sizeof b, tr(fmt), n);
    return qtext(b);
}

// The default names are stored as the data center's own ("模式%d") and shown translated.
QString shown_name(int mode) {
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "模式%d", mode);
    const char* name = mode_name(mode);
    return std::strcmp(name, fallback) == 0 ? trf("模式%d", mode) : qtext(name);
}

// ---- Busy box ----------------------------------------------------------------------------------

void busy_show(const QString& text, uint16_t color) {
    QLabel* l = notice_label();
    if (!l) return;
    l->setText(text);
    obj_set_text_color(l, rgb565(color));
    notice_overlay()->show();
    ui_screen_raise(notice_overlay());
}

void busy_hide() {
    if (QLabel* l = notice_label()) {
        l->clear();
        obj_set_text_color(l, rgb565(COLOR_WHITE));
    }
    if (QWidget* o = notice_overlay()) o->hide();
}

bool busy_visible() {
    return notice_overlay() && !notice_overlay()->isHidden();
}

// ---- Recall and save progress ------------------------------------------------------------------

void op_tick() {
    mode_ops& o = ops();
    const int t = o.op_ticks++;
    if (o.op_save ? mode_save_succeeded() : mode_recall_succeeded()) {
        ui_timer_delete(o.op_timer);
        o.op_timer = 0;
        toast_show(tr(o.op_save ? "保存成功!" : "调用成功!"), COLOR_OK, OP_DONE_MS, nullptr, false);
        busy_hide();
        return;
    }
    if (t == MODE_OP_BOX_TICK && !busy_visible())
        busy_show(trf(o.op_save ? "保存到模式%d..." : "调用模式%d...", o.op_mode), COLOR_WHITE);
    if (t >= MODE_OP_FAIL_TICK) {
        busy_show(qtext(tr(o.op_save ? "保存失败!" : "调用失败!")), COLOR_ERROR);
        ui_timer_delete(o.op_timer);
        o.op_timer = 0;
        call_later([](void*, QWidget*) { busy_hide(); }, nullptr, nullptr, MODE_FAIL_SHOWN_MS);
    }
}

void op_start(int mode, bool save) {
    mode_ops& o = ops();
    o.op_ticks = 0;
    o.op_mode = mode;
    o.op_save = save;
    o.op_timer = ui_timer_create(MODE_OP_PERIOD_MS, -1, op_tick);
    if (save)
        mode_save_start(mode);
    else
        mode_recall_start(mode);
}

// ---- Lamp blink --------------------------------------------------------------------------------

void blink_tick() {
    mode_ops& o = ops();
    // Lamp k is lit while the remaining count is odd; at zero the mode lamps show the mode.
    if (--o.blink_left > 0) {
        lamp_set(o.blink_lamp, o.blink_left % 2 == 1);
        return;
    }
    ui_timer_delete(o.blink_timer);
    o.blink_timer = 0;
    for (int i = 0; i < MODE_LAMPS; ++i)
        lamp_set(i, false);
    const int current = param_get(PARAM_CURRENT_MODE);
    if (current >= 1 && current <= MODE_LAMPS) lamp_set(current - 1, true);
}

void blink_start(int k) {
    mode_ops& o = ops();
    for (int i = 0; i < MODE_LAMPS; ++i)
        lamp_set(i, false);
    o.blink_lamp = k;
    o.blink_left = MODE_BLINK_TICKS;
    o.blink_timer = ui_timer_create(MODE_BLINK_PERIOD_MS, -1, blink_tick);
}

// ---- Scene transfers ---------------------------------------------------------------------------

void preview_show(const scene_preview& p);

void transfer_end() {
    mode_ops& o = ops();
    ui_timer_delete(o.job_timer);
    o.job_timer = 0;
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

void transfer_tick() {
    mode_ops& o = ops();
    // An upload under way waits while the surface is locked: no write leaves until unlocked.
    if (o.job.kind == SCENE_JOB_UPLOAD && surface_locked()) {
        scene_job_hold(o.job, tick_ms());
        return;
    }
    const scene_job_result r = scene_job_step(o.job, tick_ms());
    if (r == SCENE_JOB_RUNNING) return;
    const int scene = o.job.scene;
    transfer_end();
    const bool done = r == SCENE_JOB_DONE;
    switch (o.purpose) {
        case TRANSFER_EXPORT:
            if (done) {
                // Success is told once the file is on the disk (scene_dialogs).
                scene_content s;
                scene_content_from_buffers(s, scene);
                scene_save_dialog(scene_file_build(s));
            } else {
                notice("导出失败!", COLOR_ERROR);
            }
            break;
        case TRANSFER_PREVIEW:
            if (done && o.file) {
                scene_content stored;
                scene_content_from_buffers(stored, scene);
                // What the file leaves out keeps the mode's value; it is never sent as 0.
                scene_keep_absent(*o.file, stored);
                if (refused_out_of_range(*o.file)) {
                    o.file.reset();
                    break;
                }
                preview_show(scene_preview_build(scene, stored, *o.file));
            } else {
                o.file.reset();
                notice("导入失败!", COLOR_ERROR);
            }
            break;
        case TRANSFER_IMPORT:
            if (done) {
                notice("导入成功!", COLOR_OK);
                mode_names_reread();
            } else {
                notice("导入失败!", COLOR_ERROR);
            }
            break;
    }
}

void transfer_start(transfer_purpose purpose, scene_job_kind kind, int scene) {
    mode_ops& o = ops();
    o.purpose = purpose;
    scene_job_start(o.job, kind, scene, tick_ms());
    o.job_timer = ui_timer_create(SCENE_JOB_PERIOD_MS, -1, transfer_tick);
}

// ---- Import preview ----------------------------------------------------------------------------

QLabel* preview_label(const QString& text, int px, QWidget* parent, uint16_t color = COLOR_WHITE) {
    auto* l = label_create(text, parent);
    l->setFont(font_get(px));
    obj_set_text_color(l, rgb565(color));
    l->setWordWrap(true);
    obj_set_width(l, size_pct(100));
    obj_set_clickable(l, false);
    return l;
}

QString change_html(const scene_change& c) {
    return QStringLiteral("&nbsp;&nbsp;%1: %2 &rarr; <span style=\"color:#FFFF00\">%3</span><br>")
        .arg(qtext(c.label.c_str()).toHtmlEscaped(), qtext(c.before.c_str()).toHtmlEscaped(),
             qtext(c.after.c_str()).toHtmlEscaped());
}

QString preview_html(const scene_preview& p) {
    QString html;
    if (p.title_changes)
        html +=
            QStringLiteral("<b>%1</b><br>").arg(qtext(tr("标题"))) +
            change_html({"", p.stored_title, p.file_title}).replace(": ", "", Qt::CaseSensitive);
    if (!p.names.empty()) {
        html += QStringLiteral("<b>%1</b><br>").arg(qtext(tr("通道名称")));
        for (const scene_change& c : p.names)
            html += change_html(c);
    }
    for (const scene_change_group& g : p.groups) {
        html += QStringLiteral("<b>%1</b><br>").arg(qtext(g.strip.c_str()).toHtmlEscaped());
        for (const scene_change& c : g.changes)
            html += change_html(c);
    }
    return html;
}

strip_button* dialog_button(const char* text, QWidget* parent, uint32_t palette) {
    auto* b = new strip_button(qtext(tr(text)), parent);
    b->setFont(font_get(BUTTON_FONT));
    b->set_background(rgb888(palette), palette_darken(PALETTE_BLUE, 2));
    b->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(b, BUTTON_WIDTH, BUTTON_HEIGHT);
    return b;
}

void preview_show(const scene_preview& p) {
    mode_ops& o = ops();
    QWidget* screen = ui_screen();
    if (!screen) return;
    delete o.preview.data();
    auto* layer = new QWidget();
    obj_set_floating(layer, true);
    layer->setParent(screen);
    layer->setObjectName(QStringLiteral("scene_preview"));
    box_style(layer, size_pct(100), size_pct(100), 0, PREVIEW_DIM_OPA, COLOR_BLACK, 0, 0);
    flex_setup(layer, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);

    auto* panel = new QWidget(layer);
    box_style(panel, PREVIEW_WIDTH, PREVIEW_HEIGHT, 16, OPA_COVER, COLOR_DIALOG, 12, 1);
    obj_set_border(panel, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 8);

    preview_label(qtext(tr("导入预览")), 32, panel);
    char target[160];
    std::snprintf(target, sizeof target, tr("目标: 模式%d (%s)"), p.target,
                  shown_name(p.target).toUtf8().constData());
    char file[160];
    std::snprintf(file, sizeof file, tr("文件: %s"), p.file_title.c_str());
    preview_label(qtext(file), 20, panel)->setObjectName(QStringLiteral("preview_file"));
    preview_label(qtext(target), 20, panel);
    QLabel* summary;
    if (p.identical()) {
        summary =
            preview_label(trf("文件与模式%d相同, 不会有任何改变.", p.target), 22, panel, COLOR_OK);
    } else {
        const QString changes = p.param_changes == 1 ? qtext(tr("1 项参数将改变"))
                                                     : trf("%d 项参数将改变", p.param_changes);
        summary = preview_label(changes, 22, panel, COLOR_HINT);
    }
    summary->setObjectName(QStringLiteral("preview_summary"));
    if (p.absent > 0) {
        const QString kept = p.absent == 1 ? qtext(tr("1 项参数不在文件中, 保持当前值"))
                                           : trf("%d 项参数不在文件中, 保持当前值", p.absent);
        preview_label(kept, 20, panel)->setObjectName(QStringLiteral("preview_absent"));
    }

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: #9E9E9E; border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    box_style(scroll, size_pct(100), -1, 8, OPA_COVER, COLOR_BLACK, 8, 0);
    auto* details = new QLabel(preview_html(p));
    details->setObjectName(QStringLiteral("preview_details"));
    details->setTextFormat(Qt::RichText);
    details->setFont(font_get(18));
    details->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    details->setStyleSheet(QStringLiteral("color: #FFFFFF; background: transparent;"));
    scroll->setWidget(details);

    auto* row = new QWidget(panel);
    box_style(row, size_pct(100), SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 16);
    strip_button* import = dialog_button("导入", row, PALETTE_BLUE_MAIN);
    import->setObjectName(QStringLiteral("preview_import"));
    strip_button* cancel = dialog_button("取消", row, PALETTE_GREY_MAIN);
    cancel->setObjectName(QStringLiteral("preview_cancel"));
    QObject::connect(import, &QAbstractButton::clicked, [] { scene_preview_accept(); });
    QObject::connect(cancel, &QAbstractButton::clicked, [] { scene_preview_cancel(); });

    o.preview = layer;
    layer->show();
    ui_screen_raise(layer);
    obj_update_layout(layer);
}

// ---- Page --------------------------------------------------------------------------------------

mode_page_state* state_of(QWidget* page) {
    return page_record<mode_page_state>(page);
}

void header_update(mode_page_state* st, int mode) {
    st->shown_mode = mode;
    st->header->setText(trf("当前模式: %d", mode));
}

void check_tile(mode_page_state* st, int mode) {
    if (mode >= 1 && mode <= MODE_TILE_COUNT) radio_group_select(st->group, st->tiles[mode - 1]);
}

void hint_select() {
    toast_show(tr("请选择一个场景模式!"), COLOR_HINT, HINT_MS, nullptr, false);
}

void rename(mode_page_state* st, int mode) {
    if (mode_op_running()) return;
    QLabel* label = st->names[mode - 1];
    text_entry_begin(
        [](QWidget* target, uint16_t, int index, void*, const char* text) {
            if (auto* l = qobject_cast<QLabel*>(target)) l->setText(qtext(text));
            mode_name_set(index, text);
        },
        std::nullopt, label, 0, static_cast<uint16_t>(TEXT_ENTRY_COMMIT_OUTSIDE | mode), nullptr,
        label->text().toUtf8().constData());
}

void button_pressed(mode_page_state* st, int button) {
    const int mode = st->selected_mode();
    if (mode == 0) {
        hint_select();
        return;
    }
    mode_ops& o = ops();
    switch (button) {
        case MODE_BUTTON_RENAME:
            rename(st, mode);
            break;
        case MODE_BUTTON_CALL:
        case MODE_BUTTON_SAVE:
            if (!mode_op_running()) op_start(mode, button == MODE_BUTTON_SAVE);
            break;
        case MODE_BUTTON_IMPORT:
            // One transfer at a time: the import shares the transfer buffers with an export.
            if (scene_transfer_running() || o.preview) break;
            o.import_target = mode;
            pending_import_clear();
            scene_open_dialog();
            break;
        case MODE_BUTTON_EXPORT:
            if (scene_export_start(mode)) busy_show(trf("从场景%d导出...", mode), COLOR_WHITE);
            break;
        default:
            break;
    }
}

void import_poll() {
    std::unique_ptr<std::string> text = pending_import_take();
    if (text) scene_import_file(*text, ops().import_target);
}

void page_create(QWidget* page, int) {
    auto* st = new mode_page_state(page);
    flex_setup(page, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    auto* box = new QWidget(page);
    box_style(box, size_pct(80), size_pct(74), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(box, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, GRID_GAP);

    st->header = new QLabel(box);
    st->header->setFont(font_get(HEADER_FONT));
    obj_set_text_color(st->header, rgb565(COLOR_WHITE));
    obj_set_clickable(st->header, false);

    for (int r = 0; r < GRID_ROWS; ++r) {
        auto* row = new QWidget(box);
        box_style(row, size_pct(100), TILE_HEIGHT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
        flex_setup(row, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, GRID_GAP);
        for (int c = 0; c < GRID_COLUMNS; ++c) {
            const int i = r * GRID_COLUMNS + c;
            auto* cell = new QWidget(row);
            if (i >= MODE_TILE_COUNT) {  // the two empty cells keep the columns aligned
                box_style(cell, -1, TILE_HEIGHT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
                obj_set_clickable(cell, false);
                continue;
            }
            box_style(cell, -1, TILE_HEIGHT, 4, OPA_COVER, COLOR_BLACK, TILE_RADIUS, 0);
            obj_set_bg(cell, palette_main(PALETTE_BLUE), OPA_COVER);
            obj_set_bg_pressed(cell, palette_darken(PALETTE_BLUE, 2), OPA_COVER);
            obj_set_bg_checked(cell, palette_main(PALETTE_RED), OPA_COVER);
            flex_setup(cell, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 6);
            cell->setObjectName(QStringLiteral("mode_tile_%1").arg(i + 1));
            st->names[i] = label_create({}, cell);
            st->names[i]->setFont(font_get(NAME_FONT));
            st->names[i]->setAlignment(Qt::AlignCenter);
            obj_set_text_color(st->names[i], rgb565(COLOR_WHITE));
            obj_set_clickable(st->names[i], false);
            auto* number = new QLabel(QString::number(i + 1), cell);
            number->setFont(font_get(NUMBER_FONT));
            obj_set_text_color(number, rgb565(COLOR_WHITE));
            obj_set_clickable(number, false);
            st->tiles[i] = cell;
        }
    }
    st->group = radio_group_create(st->tiles.data(), MODE_TILE_COUNT);

    auto* row = new QWidget(box);
    box_style(row, size_pct(100), -1, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, GRID_GAP);
    for (int b = 0; b < MODE_BUTTON_COUNT; ++b) {
        st->buttons[b] = dialog_button(BUTTON_TEXTS[b], row, PALETTE_BLUE_MAIN);
        QObject::connect(st->buttons[b], &QAbstractButton::clicked, st,
                         [st, b] { button_pressed(st, b); });
    }
    ops().page = page;
}

void page_show(QWidget* page) {
    mode_page_state* st = state_of(page);
    if (!st) return;
    param_request(PARAM_CURRENT_MODE);
    const int current = param_get(PARAM_CURRENT_MODE);
    check_tile(st, current);
    header_update(st, current);
    for (int i = 0; i < MODE_TILE_COUNT; ++i)
        st->names[i]->setText(shown_name(i + 1));
    if (!mode_op_running() && !scene_transfer_running() && notice_label()) notice_label()->clear();
    for (int b = 0; b < MODE_BUTTON_COUNT; ++b)
        st->buttons[b]->setText(qtext(tr(BUTTON_TEXTS[b])));
    mode_ops& o = ops();
    if (!ui_timer_exists(o.poll_timer))
        o.poll_timer = ui_timer_create(IMPORT_POLL_MS, -1, import_poll);
}

void page_leave(QWidget*) {
    ui_timer_delete(ops().poll_timer);
    ops().poll_timer = 0;
}

void page_param_changed(QWidget* page, uint16_t id, uint16_t value, bool) {
    mode_page_state* st = state_of(page);
    // Every read answer is announced: only a new current mode moves the user's selection.
    if (!st || id != PARAM_CURRENT_MODE || value == st->shown_mode) return;
    header_update(st, value);
    check_tile(st, value);
}

void page_mode_name_changed(QWidget* page, int mode, const char* text) {
    mode_page_state* st = state_of(page);
    if (!st || mode < 1 || mode > MODE_TILE_COUNT) return;
    (void)text;
    st->names[mode - 1]->setText(shown_name(mode));
}

}  // namespace

mode_page_state::~mode_page_state() {
    radio_group_free(group);
}

int mode_page_state::selected_mode() const {
    for (int i = 0; i < MODE_TILE_COUNT; ++i)
        if (obj_checked(tiles[i])) return i + 1;
    return 0;
}

const page_desc mode_page_desc = {
    PAGE_SET_MODE, "set_mode", page_create, page_leave,         page_show, nullptr,
    nullptr,       nullptr,    nullptr,     page_param_changed, nullptr,   page_mode_name_changed};

QWidget* mode_page_get() {
    return ops().page;
}

mode_page_state* mode_page_state_get() {
    return state_of(ops().page);
}

bool mode_op_running() {
    return ui_timer_exists(ops().op_timer);
}

bool mode_key_blink_running() {
    return ui_timer_exists(ops().blink_timer);
}

bool mode_key_recall(int k) {
    if (k < 0 || k >= MODE_LAMPS || mode_op_running() || mode_recall_pending()) return false;
    if (mode_page_state* st = mode_page_state_get()) check_tile(st, k + 1);
    op_start(k + 1, false);
    blink_start(k);
    return true;
}

bool mode_key_save(int k) {
    log_printf("save scene %d\n", k + 1);
    if (k < 0 || k >= MODE_LAMPS || mode_op_running() || mode_save_pending()) return false;
    if (mode_page_state* st = mode_page_state_get()) check_tile(st, k + 1);
    op_start(k + 1, true);
    blink_start(k);
    return true;
}

bool scene_transfer_running() {
    return ui_timer_exists(ops().job_timer);
}

bool scene_export_start(int scene) {
    if (scene_transfer_running() || scene < 1 || scene > MODE_COUNT) return false;
    transfer_start(TRANSFER_EXPORT, SCENE_JOB_READ, scene);
    return true;
}

bool scene_import_file(const std::string& text, int target) {
    mode_ops& o = ops();
    if (scene_transfer_running() || o.preview || target < 1 || target > MODE_COUNT) return false;
    auto file = std::make_unique<scene_content>();
    const scene_check check = scene_file_parse(text, *file);
    if (check != SCENE_FILE_OK) {
        const scene_check_notice n = scene_check_notice_of(check);
        toast_show(tr(n.text), COLOR_ERROR, n.duration_ms, nullptr, true);
        return false;
    }
    // Nothing is written before the user has seen what changes: first read the target.
    o.file = std::move(file);
    o.import_target = target;
    transfer_start(TRANSFER_PREVIEW, SCENE_JOB_READ, target);
    busy_show(trf("读取场景%d...", target), COLOR_WHITE);
    return true;
}

QWidget* scene_preview_overlay() {
    return ops().preview;
}

void scene_preview_accept() {
    mode_ops& o = ops();
    if (!o.preview || !o.file || scene_transfer_running() || surface_locked()) return;
    o.preview->deleteLater();
    o.preview->hide();
    o.preview = nullptr;
    if (refused_out_of_range(*o.file)) {
        o.file.reset();
        return;
    }
    scene_content_to_buffers(*o.file);
    o.file.reset();
    transfer_start(TRANSFER_IMPORT, SCENE_JOB_UPLOAD, o.import_target);
    busy_show(trf("导入到场景%d...", o.import_target), COLOR_WHITE);
}

void scene_preview_cancel() {
    mode_ops& o = ops();
    if (o.preview) {
        o.preview->hide();
        o.preview->deleteLater();
    }
    o.preview = nullptr;
    o.file.reset();
}

void mode_page_reset() {
    mode_ops& o = ops();
    for (ui_timer_id t : {o.op_timer, o.blink_timer, o.poll_timer, o.job_timer})
        ui_timer_delete(t);
    delete o.preview.data();
    o.op_timer = o.blink_timer = o.poll_timer = o.job_timer = 0;
    o.job = scene_job{};
    o.file.reset();
    o.preview = nullptr;
    o.page = nullptr;
    o.import_target = 0;
}
