/*
 * Shows the stored modes as a grid of tiles with five action buttons, and follows a recall or save
 * from its start to its notice. A button acts on the checked tile; recall goes straight to
 * mode_op_start, save passes a confirmation first. mode_op_start fills one static record and
 * starts a timer, whose op_tick polls the engine until success or the time limit. The record lives
 * outside the page, so progress needs no page. The change callbacks keep header, tiles and names
 * in step with the stored values.
 */
#include "pages/mode_page.h"

#include <QLabel>
#include <cstdio>
#include <cstring>

#include "core/assets.h"
#include "core/lang.h"
#include "history/snapshot_taker.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "pages/mode_keys.h"
#include "pages/mode_parts.h"
#include "pages/scene_transfer.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "widgets/confirm_dialog.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/text_fit.h"

using namespace mode_detail;

namespace {

// Columns times rows must reach MODE_TILE_COUNT: 6 * 3 gives 18 cells for 16 tiles. A smaller grid
// would leave null entries in st->names, which page_show dereferences.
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

// Same order as enum mode_button, which indexes it. The texts are keys for tr(), looked up at
// creation and again on page show.
const char* const BUTTON_TEXTS[MODE_BUTTON_COUNT] = {"修改名称", "调用模式", "保存模式", "导入",
                                                     "导出"};

// What outlives the page: the one recall or save.
struct mode_ops {
    // Doubles as the running flag: mode_op_running asks whether this timer exists.
    ui_timer_id op_timer = 0;
    int op_ticks = 0;
    int op_mode = 0;
    bool op_save = false;
    // Turns null by itself when the page widget is destroyed.
    QPointer<QWidget> page;
};

mode_ops& ops() {
    static mode_ops o;
    return o;
}

// ---- Recall and save progress ------------------------------------------------------------------

void op_tick() {
    mode_ops& o = ops();
    // t counts from 0, so at 100 ms a tick, t == 4 is the fifth tick (about 500 ms) and t == 49
    // the fiftieth (about 5 s).
    const int t = o.op_ticks++;
    // Success is tested before the limit, so an answer seen on the last tick still counts.
    if (o.op_save ? mode_save_succeeded() : mode_recall_succeeded()) {
        ui_timer_delete(o.op_timer);
        o.op_timer = 0;
        toast_show(tr(o.op_save ? "保存成功!" : "调用成功!"), COLOR_OK, OP_DONE_MS, nullptr, false);
        busy_hide();
        return;
    }
    // Equality, not >=, gives one attempt to show the box; an operation that succeeds sooner never
    // raises it, and a box already up keeps its text.
    if (t == MODE_OP_BOX_TICK && !busy_visible())
        busy_show(trf(o.op_save ? "保存到模式%d..." : "调用模式%d...", o.op_mode), COLOR_WHITE);
    if (t >= MODE_OP_FAIL_TICK) {
        busy_show(qtext(tr(o.op_save ? "保存失败!" : "调用失败!")), COLOR_ERROR);
        ui_timer_delete(o.op_timer);
        o.op_timer = 0;
        // The timer is gone and no later tick can take the failure text down, so a delayed call
        // does it.
        call_later([](void*, QWidget*) { busy_hide(); }, nullptr, nullptr, MODE_FAIL_SHOWN_MS);
    }
}

// ---- Page --------------------------------------------------------------------------------------

mode_page_state* state_of(QWidget* page) {
    return page_record<mode_page_state>(page);
}

// shown_mode and the text change together, because page_param_changed compares against shown_mode
// to tell a new mode from a repeated answer.
void header_update(mode_page_state* st, int mode) {
    st->shown_mode = mode;
    st->header->setText(trf("当前模式: %d", mode));
}

// Callers pass raw parameter values; one outside 1..16 leaves the selection as it was instead of
// indexing outside tiles.
void check_tile(mode_page_state* st, int mode) {
    if (mode >= 1 && mode <= MODE_TILE_COUNT) radio_group_select(st->group, st->tiles[mode - 1]);
}

void hint_select() {
    toast_show(tr("请选择一个场景模式!"), COLOR_HINT, HINT_MS, nullptr, false);
}

void rename(mode_page_state* st, int mode) {
    if (mode_op_running()) return;
    QLabel* label = st->names[mode - 1];
    // The mode shares a 16-bit argument with the commit flag, and the callback uses its index as
    // the mode. The editor starts from the shown text, which for a default name is the translated
    // one.
    text_entry_begin(
        [](QWidget* target, uint16_t, int index, void*, const char* text) {
            if (auto* l = qobject_cast<QLabel*>(target)) l->setText(qtext(text));
            mode_name_set(index, text);
        },
        std::nullopt, label, 0, static_cast<uint16_t>(TEXT_ENTRY_COMMIT_OUTSIDE | mode), nullptr,
        label->text().toUtf8().constData());
}

// A save replaces everything the mode held: ask first, naming the mode and its name.
void ask_save(int mode) {
    // The two-argument arg() fills both places in one pass, so a mode name that itself contains %1
    // is not expanded.
    confirm_ask({QString::fromUtf8(tr("把当前设置保存到模式%1 “%2”?"))
                     .arg(QString::number(mode), shown_name(mode)),
                 trf("模式%d中原有的设置将被覆盖.", mode), qtext(tr("保存模式")), [mode] {
                     // Asked again here because another recall or save may have started while the
                     // question was open.
                     if (!mode_op_running()) mode_op_start(mode, true);
                 },
                 qtext(tr("取消|设置"))});
}

void button_pressed(mode_page_state* st, int button) {
    // With no tile checked, all five buttons end in the hint, so the cases below can rely on a
    // mode of 1..16.
    const int mode = st->selected_mode();
    if (mode == 0) {
        hint_select();
        return;
    }
    switch (button) {
        case MODE_BUTTON_RENAME:
            rename(st, mode);
            break;
        case MODE_BUTTON_CALL:
            if (!mode_op_running()) mode_op_start(mode, false);
            break;
        case MODE_BUTTON_SAVE:
            if (!mode_op_running()) ask_save(mode);
            break;
        case MODE_BUTTON_IMPORT:
            scene_import_choose(mode);
            break;
        case MODE_BUTTON_EXPORT:
            if (scene_export_start(mode)) busy_show(trf("从场景%d导出...", mode), COLOR_WHITE);
            break;
        default:
            break;
    }
}

void page_create(QWidget* page, int) {
    // A child of the page, deleted with it by Qt.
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
            // The checked state is more than a colour: selected_mode reads the selection back from
            // it.
            obj_set_bg_checked(cell, palette_main(PALETTE_RED), OPA_COVER);
            flex_setup(cell, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 6);
            cell->setObjectName(QStringLiteral("mode_tile_%1").arg(i + 1));
            // As wide as the tile: a long name shrinks and is cut at its end, and the rename
            // box laid over it gets the whole width of the tile.
            st->names[i] = new fit_label({}, cell);
            obj_set_width(st->names[i], size_pct(100));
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
    // Created after the loops because it takes the filled tile array.
    st->group = radio_group_create(st->tiles.data(), MODE_TILE_COUNT);

    auto* row = new QWidget(box);
    box_style(row, size_pct(100), -1, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, GRID_GAP);
    for (int b = 0; b < MODE_BUTTON_COUNT; ++b) {
        st->buttons[b] = dialog_button(BUTTON_TEXTS[b], row, PALETTE_BLUE_MAIN);
        // st is the context object, so the connection ends with it and the lambda cannot run on a
        // deleted record.
        QObject::connect(st->buttons[b], &QAbstractButton::clicked, st,
                         [st, b] { button_pressed(st, b); });
    }
    ops().page = page;
}

void page_show(QWidget* page) {
    mode_page_state* st = state_of(page);
    if (!st) return;
    // The answer comes later through page_param_changed; until then the page shows the value
    // already in the table.
    param_request(PARAM_CURRENT_MODE);
    const int current = param_get(PARAM_CURRENT_MODE);
    // Each show moves the selection back to the current mode, dropping a tile the user had checked
    // before leaving.
    check_tile(st, current);
    header_update(st, current);
    for (int i = 0; i < MODE_TILE_COUNT; ++i)
        st->names[i]->setText(shown_name(i + 1));
    if (!mode_op_running() && !scene_transfer_running() && notice_label()) notice_label()->clear();
    // Texts are set again on each show, so a language change made elsewhere reaches the buttons.
    for (int b = 0; b < MODE_BUTTON_COUNT; ++b)
        st->buttons[b]->setText(qtext(tr(BUTTON_TEXTS[b])));
    scene_import_poll_start();
}

void page_leave(QWidget*) {
    scene_import_poll_stop();
}

// Example: the header shows mode 3 and the user has checked tile 7. Another answer of 3 leaves
// tile 7 checked; an answer of 5 moves both header and selection to 5.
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
    // Reads the name through shown_name instead of using text, so that a default name appears
    // translated.
    st->names[mode - 1]->setText(shown_name(mode));
}

}  // namespace

namespace mode_detail {

QString qtext(const char* s) {
    return QString::fromUtf8(s);
}

// The translation must keep exactly one int conversion such as %d; a result longer than 127 bytes
// is cut.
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
    // Mode 3 stored as "模式3" is shown translated, but "模式4" stored in mode 3 counts as a custom
    // name and is shown unchanged.
    return std::strcmp(name, fallback) == 0 ? trf("模式%d", mode) : qtext(name);
}

// Calling it again while the box is up replaces text and colour; without a notice label it does
// nothing.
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
    // isHidden tests the overlay's own hidden flag, so the answer does not depend on whether its
    // parent window is on screen.
    return notice_overlay() && !notice_overlay()->isHidden();
}

// text is translated once, here; a button that outlives a language change needs its text set
// again. The pressed colour is dark blue whatever palette is given.
strip_button* dialog_button(const char* text, QWidget* parent, uint32_t palette) {
    auto* b = new strip_button(qtext(tr(text)), parent);
    b->setFont(font_get(BUTTON_FONT));
    b->set_background(rgb888(palette), palette_darken(PALETTE_BLUE, 2));
    b->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(b, BUTTON_WIDTH, BUTTON_HEIGHT);
    return b;
}

}  // namespace mode_detail

mode_page_state::~mode_page_state() {
    radio_group_free(group);
}

int mode_page_state::selected_mode() const {
    for (int i = 0; i < MODE_TILE_COUNT; ++i)
        if (obj_checked(tiles[i])) return i + 1;
    return 0;
}

// Matched to the fields of page_desc by position, so the nullptr entries must keep their places.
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

// Callers check mode_op_running first: a second start would overwrite op_timer and lose the id of
// the running timer.
void mode_op_start(int mode, bool save) {
    mode_ops& o = ops();
    o.op_ticks = 0;
    o.op_mode = mode;
    o.op_save = save;
    o.op_timer = ui_timer_create(MODE_OP_PERIOD_MS, -1, op_tick);
    if (save) {
        mode_save_start(mode);
    } else {
        // Must come before the recall, which replaces the settings the snapshot is to keep.
        snapshot_before(SNAPSHOT_CAUSE_RECALL);
        mode_recall_start(mode);
    }
}

// Moves only the selection; it recalls nothing and leaves the header alone.
void mode_page_select(int mode) {
    if (mode_page_state* st = mode_page_state_get()) check_tile(st, mode);
}

void mode_page_reset() {
    mode_ops& o = ops();
    ui_timer_delete(o.op_timer);
    o.op_timer = 0;
    // Forgets the page without deleting it. The other fields of the record can stay, since
    // mode_op_start sets them anew.
    o.page = nullptr;
    mode_keys_reset();
    scene_transfer_reset();
}
