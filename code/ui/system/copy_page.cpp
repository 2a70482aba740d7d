/*
 * Copies every setting of one strip onto the strips checked beside it, with one section for input
 * channels and one for aux outputs. A click on a copy label gathers the checked targets and asks
 * for confirmation; the answer runs the burst of parameter writes and starts a poll timer.
 * copy_wait_clear lowers the in-progress flag once the writes are settled, and the next poll tick
 * reports success or failure, reading the targets back if a write was given up. Both sections
 * share that flag, so one copy runs at a time. Captions are built empty and get their texts when
 * the page is shown.
 */
#include "system/copy_page.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <algorithm>

#include "core/assets.h"
#include "core/lang.h"
#include "history/snapshot_taker.h"
#include "kit/theme.h"
#include "history/undo.h"
#include "kit/ui_kit.h"
#include "model/strip_model.h"
#include "protocol/engine.h"
#include "protocol/param_table.h"
#include "system/sys_parts.h"
#include "widgets/confirm_dialog.h"
#include "widgets/drop_down.h"

namespace {

constexpr int CONTENT_PAD = 16;
constexpr int SECTION_GAP = 64;
constexpr int ROW_GAP = 16;
constexpr int CELL_MIN = 80;
constexpr int DROPDOWN_WIDTH = 140;
constexpr int DROPDOWN_FONT = 24;
constexpr int LIST_FONT = 20;
constexpr int COPY_WIDTH = 128;
constexpr int TOGGLE_HEIGHT = 48;
constexpr int TOGGLE_RADIUS = 4;
constexpr int GRID_COLUMNS = 8;
constexpr int GRID_GAP = 8;

// Raised by copy_run with its first target and lowered by copy_wait_clear or copy_page_reset. It
// says nothing about the result, which finish works out from the count of given-up writes.
bool in_progress = false;
// Becomes null by itself when the page is deleted, so no stale pointer is left behind.
QPointer<QWidget> the_page;

copy_page_state* state_of(QWidget* page) {
    return page_record<copy_page_state>(page);
}

QLabel* white(QWidget* parent) {
    return sys_label("", parent);
}

drop_down* dropdown(QWidget* parent) {
    auto* d = new drop_down(parent);
    d->setFont(font_get(DROPDOWN_FONT));
    d->set_list_font(font_get(LIST_FONT));
    obj_set_size(d, DROPDOWN_WIDTH, TOGGLE_HEIGHT);
    return d;
}

// The checked state of the label is the selection itself: the click flips it, and copy_clicked
// later reads it from there. No other record of the chosen targets exists.
QLabel* toggle(QWidget* parent) {
    auto* t = label_create({}, parent);
    t->setFont(font_get(SYS_FONT));
    box_style(t, -1, TOGGLE_HEIGHT, 0, OPA_COVER, COLOR_BAR, TOGGLE_RADIUS, 0);
    obj_set_text_color(t, rgb565(COLOR_WHITE));
    obj_set_bg_checked(t, palette_main(PALETTE_BLUE), OPA_COVER);
    label_center_vertically(t);
    obj_on_click(t, [t] { obj_set_checked(t, !obj_checked(t)); });
    return t;
}

QWidget* plain(QWidget* parent, int w, int h) {
    auto* o = new QWidget(parent);
    box_style(o, w, h, 1, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return o;
}

// The label cell and the growing block of a source or target row.
QWidget* section_row(QWidget* section, QLabel** name, int main) {
    // The caller fills the returned block, which takes the width the label cell leaves over. The
    // name label goes out through name and stays empty until page_show.
    QWidget* row = plain(section, size_pct(100), SIZE_CONTENT);
    flex_setup(row, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, ROW_GAP);
    QWidget* cell = plain(row, SIZE_CONTENT, SIZE_CONTENT);
    flex_setup(cell, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    // Both rows of a section have the same minimum, so their blocks start at the same x as long as
    // neither caption is wider than 80.
    cell->setMinimumWidth(CELL_MIN);
    *name = white(cell);
    QWidget* block = plain(row, -1, SIZE_CONTENT);
    flex_setup(block, FLEX_ROW, main, FLEX_CENTER, FLEX_CENTER, ROW_GAP);
    return block;
}

void copy_clicked(copy_page_state* st, copy_section& sec, int block);

// The source entries in the current language; the box widens when one would be cut.
void fill_sources(copy_section& sec, int block) {
    // Item k of the list is strip k, so copy_clicked can use the selected position directly as the
    // strip index.
    const int count = block == BLOCK_CHANNEL ? COPY_INPUTS : COPY_OUTPUTS;
    QStringList names;
    for (int k = 0; k < count; ++k)
        names << QString::fromUtf8(strip_long_name(block, k));
    sec.source->set_items(names);
    // Measured after the items are set, since it depends on them: a fitting width of 180 gives
    // 180, one of 90 stays at 140.
    obj_set_width(sec.source, std::max(DROPDOWN_WIDTH, sec.source->fitting_width()));
}

// Builds one section and stores its widgets in sec. The click handler keeps sec by reference, so
// sec has to be a member of st, which lives as long as the page.
void build_section(copy_page_state* st, copy_section& sec, QWidget* content, int block) {
    QWidget* s = plain(content, size_pct(100), block == BLOCK_CHANNEL ? SIZE_CONTENT : -1);
    flex_setup(s, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, ROW_GAP);
    sec.title = white(s);
    QWidget* src = section_row(s, &sec.source_name, FLEX_SPACE_BETWEEN);
    sec.source = dropdown(src);
    sec.source->set_list_area(st->page);
    fill_sources(sec, block);
    // Selecting comes after filling: position 0 exists only once the list has its items.
    sec.source->set_current(0);
    QWidget* act = plain(src, -1, SIZE_CONTENT);
    flex_setup(act, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, ROW_GAP);
    sec.copy = label_create({}, act);
    sec.copy->setFont(font_get(SYS_FONT));
    box_style(sec.copy, COPY_WIDTH, TOGGLE_HEIGHT, 1, OPA_COVER, COLOR_BLACK, 4, 0);
    // The one blue of the settings pages' buttons (sys_button).
    obj_set_bg(sec.copy, palette_main(PALETTE_BLUE), OPA_COVER);
    obj_set_bg_pressed(sec.copy, palette_darken(PALETTE_BLUE, 2), OPA_COVER);
    obj_set_text_color(sec.copy, rgb565(COLOR_WHITE));
    label_center_vertically(sec.copy);
    obj_on_click(sec.copy, [st, &sec, block] { copy_clicked(st, sec, block); });
    sec.status = white(act);

    QWidget* tgt = section_row(s, &sec.target_name, FLEX_START);
    if (block == BLOCK_CHANNEL) {
        auto* grid = new QWidget(tgt);
        box_style(grid, -1, SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
        flex_setup(grid, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, GRID_GAP);
        QWidget* line = nullptr;
        // Creates 24 toggles in three lines of eight, of which the first 14 stay visible. For
        // those, targets[k] is channel k, because the filler cells are not added to targets;
        // copy_clicked and page_show rely on that.
        for (int k = 0; k < COPY_INPUT_TOGGLES; ++k) {
            if (k % GRID_COLUMNS == 0) {
                line = plain(grid, size_pct(100), SIZE_CONTENT);
                flex_setup(line, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, GRID_GAP);
            }
            // At k = 14 the second line already holds channels 8 to 13 in columns 0 to 5, so e
            // runs over 6 and 7 and adds two fillers.
            if (k == COPY_INPUTS) {
                // Empty cells keep the used toggles in their columns.
                for (int e = k % GRID_COLUMNS; e < GRID_COLUMNS; ++e)
                    obj_set_size(plain(line, -1, TOGGLE_HEIGHT), -1, TOGGLE_HEIGHT);
            }
            QLabel* t = toggle(line);
            sec.targets.push_back(t);
            if (k >= COPY_INPUTS) t->hide();
        }
    } else {
        QWidget* line = plain(tgt, -1, SIZE_CONTENT);
        flex_setup(line, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, GRID_GAP);
        for (int k = 0; k < COPY_OUTPUTS; ++k)
            sec.targets.push_back(toggle(line));
    }
}

// Clears both labels, not just the watched one: a copy in the other section may have moved watched
// on before the earlier copy was finished, leaving its text behind.
void clear_status(copy_page_state* st) {
    st->input.status->clear();
    st->output.status->clear();
}

// Runs from the poll tick once in_progress is down. Setting the timer id back to 0 lets the next
// copy take a new baseline and start its own poll.
void finish(copy_page_state* st) {
    ui_timer_delete(st->timer);
    st->timer = 0;
    QLabel* l = st->watched;
    // Only growth of the count since the copy began means failure: from 3 to 3 is a success, from
    // 3 to 4 a failure.
    const bool failed = writes_given_up() > st->given_up_before;
    uint32_t keep = COPY_CLEAR_MS;
    // The count does not tell which target was hit, so each one in copied is requested again in
    // full.
    if (failed) {
        // Some targets may hold other values than shown: read them back from the mixer.
        for (auto [block, index] : st->copied)
            param_request_count(param_id(block, index, 0),
                                block == BLOCK_CHANNEL ? PARAM_CHANNEL_SUBS : PARAM_AUX_SUBS);
        obj_set_text_color(l, rgb565(COLOR_ERROR));
        l->setText(QString::fromUtf8(tr("复制失败！")));
        keep = COPY_FAILED_CLEAR_MS;
    } else {
        obj_set_text_color(l, rgb565(COLOR_OK));
        l->setText(QString::fromUtf8(tr("复制完成！")));
    }
    // Emptied only after the read-back has used it. Kept longer, these targets would be requested
    // again when a later copy fails.
    st->copied.clear();
    call_later([st](void*, QWidget*) { clear_status(st); }, nullptr, st->page, keep);
}

// Writes every setting of strip s of the block onto the targets and follows the writes.
void copy_run(copy_page_state* st, copy_section& sec, int block, int s,
              const std::vector<int>& targets) {
    // Tested again because the confirmation is answered later than the click that tested it first.
    if (in_progress) return;
    const int subs = block == BLOCK_CHANNEL ? PARAM_CHANNEL_SUBS : PARAM_AUX_SUBS;
    undo_action_scope action("复制通道");  // every target in one action
    // Has to come before the first write, so that the snapshot still holds the old values of the
    // targets.
    snapshot_before(SNAPSHOT_CAUSE_COPY);
    for (int t : targets) {
        // The baseline is taken before the first write. A copy started after the flag dropped but
        // before the poll tick finds the timer still set and keeps the older baseline; the tick
        // then judges both copies together, and copied holds the targets of both.
        if (!in_progress && !st->timer) st->given_up_before = writes_given_up();
        in_progress = true;
        st->copied.emplace_back(block, t);
        for (int i = 0; i < subs; ++i) {
            const uint16_t id = param_id(block, t, i);
            // Index i stands for the same setting in source and target, as both strips are of one
            // block. The source is never among the targets, so its values do not change during the
            // loop.
            param_set_quiet(id, param_get(param_id(block, s, i)));
        }
    }
    obj_set_text_color(sec.status, rgb565(COLOR_WHITE));
    sec.status->setText(QString::fromUtf8(tr("正在复制...")));
    st->watched = sec.status;
    // A poll left from the copy before is reused. Ticks do nothing while in_progress is up, so the
    // result appears up to 1000 ms after it drops.
    if (!st->timer)
        st->timer = ui_timer_create(COPY_POLL_MS, -1, [st] {
            if (!in_progress) finish(st);
        });
}

// Turns the checked toggles into a target list and asks before copying. Source and targets go into
// the confirmation by value, so toggles changed in the meantime do not alter what is copied.
void copy_clicked(copy_page_state* st, copy_section& sec, int block) {
    if (in_progress) return;
    const int s = sec.source->current();
    const int count = block == BLOCK_CHANNEL ? COPY_INPUTS : COPY_OUTPUTS;
    std::vector<int> targets;
    QStringList names;
    for (int t = 0; t < count; ++t) {
        // A pair is an even index and the odd one after it, which the XOR test detects: s = 4 and
        // t = 5 give 1, so a linked t is skipped, while s = 5 and t = 6 give 3 and t stays.
        if (!obj_checked(sec.targets[static_cast<size_t>(t)]) || t == s) continue;
        // The two channels of a linked pair share their settings already.
        if (block == BLOCK_CHANNEL && (t ^ s) == 1 && stereo_link_get(BLOCK_CHANNEL, t)) continue;
        targets.push_back(t);
    }
    // Nothing to copy onto (only the source or its linked partner checked): nothing is asked.
    if (targets.empty()) return;
    // A few targets with their own names; many by their numbers alone, so the list stays short.
    constexpr size_t NAMED_TARGETS_MAX = 3;
    for (int t : targets)
        names << (targets.size() <= NAMED_TARGETS_MAX
                      ? confirm_strip_name(block, t)
                      : QString::fromUtf8(strip_long_name(block, t)));
    // Every setting of the targets is replaced at once: ask first, naming source and targets.
    const char* what = block == BLOCK_CHANNEL
                           ? "增益、静音、均衡、噪声门、限幅、发送、平衡和推子都会被替换, 名称保留."
                           : "静音、均衡、限幅、延时、相位和推子都会被替换, 名称保留.";
    // Both names go into one arg call, which replaces %1 and %2 in a single pass, so a strip name
    // that itself contains %2 stays as it is.
    confirm_ask({QString::fromUtf8(tr("把%1的全部设置复制到%2?"))
                     .arg(confirm_strip_name(block, s), names.join(QStringLiteral(", "))),
                 QString::fromUtf8(tr(what)), QString::fromUtf8(tr("复制")),
                 [st, &sec, block, s, targets] { copy_run(st, sec, block, s, targets); },
                 QString::fromUtf8(tr("取消|设置"))});
}

void page_create(QWidget* page, int) {
    // Owned by the page as its QObject child, so it is deleted together with the page.
    auto* st = new copy_page_state(page);
    box_style(page, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(page, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    QWidget* content = plain(page, size_pct(100), size_pct(100));
    obj_set_pad(content, CONTENT_PAD, CONTENT_PAD, CONTENT_PAD, CONTENT_PAD);
    flex_setup(content, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, SECTION_GAP);
    build_section(st, st->input, content, BLOCK_CHANNEL);
    build_section(st, st->output, content, BLOCK_AUX);
    the_page = page;
}

// Sets the texts on each show rather than once in page_create, so they follow a change of language
// or of strip names. The hidden toggles from COPY_INPUTS upwards get no text.
void page_show(QWidget* page) {
    copy_page_state* st = state_of(page);
    if (!st) return;
    param_request(PARAM_CURRENT_MODE);
    st->input.title->setText(QString::fromUtf8(tr("输入通道")));
    st->output.title->setText(QString::fromUtf8(tr("输出通道")));
    for (copy_section* sec : {&st->input, &st->output}) {
        sec->source_name->setText(QString::fromUtf8(tr("源通道")));
        sec->target_name->setText(QString::fromUtf8(tr("目标通道")));
        sec->copy->setText(QString::fromUtf8(tr("复制")));
    }
    fill_sources(st->input, BLOCK_CHANNEL);
    fill_sources(st->output, BLOCK_AUX);
    for (int k = 0; k < COPY_INPUTS; ++k)
        st->input.targets[static_cast<size_t>(k)]->setText(
            QString::fromUtf8(strip_long_name(BLOCK_CHANNEL, k)));
    for (int k = 0; k < COPY_OUTPUTS; ++k)
        st->output.targets[static_cast<size_t>(k)]->setText(
            QString::fromUtf8(strip_long_name(BLOCK_AUX, k)));
}

}  // namespace

// The poll lambda holds a bare pointer to this object, so the timer must not outlive it.
copy_page_state::~copy_page_state() {
    if (timer) ui_timer_delete(timer);
}

const page_desc copy_page_desc = {PAGE_SET_COPY, "set_copy", page_create, nullptr,
                                  page_show,     nullptr,    nullptr,     nullptr,
                                  nullptr,       nullptr,    nullptr,     nullptr};

copy_page_state* copy_page_state_get() {
    return state_of(the_page);
}

bool copy_in_progress() {
    return in_progress;
}

// Only lowers the flag; the status text changes with the next poll tick, not here.
void copy_wait_clear() {
    in_progress = false;
}

// Leaves the state of an existing page alone: a poll still running treats the copy as ended at its
// next tick.
void copy_page_reset() {
    in_progress = false;
}
