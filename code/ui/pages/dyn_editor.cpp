/*
 * Runs two editor pages from one set of hooks; the sub-parameter table picked by the page id
 * decides whether the gate half is built. Data goes round in a loop: a tap on a switch, a drag on
 * a graph or a step on the selected tile writes a parameter, and editor_param_changed brings
 * values back to the switches, tiles and graphs. All hooks share the dyn_editor_state created by
 * editor_create, whose strip number decides which parameters are addressed. editor_enter sets that
 * strip and asks for its values, so it has to follow creation and be called again for each change
 * of strip.
 */
#include "pages/dyn_editor.h"

#include <QLabel>

#include "core/assets.h"
#include "core/lang.h"
#include "history/undo.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/radio_group.h"
#include "kit/theme.h"
#include "pages/edit_model.h"
#include "pages/sub_page.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "widgets/dyn_graph.h"
#include "widgets/modal_frame.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/toggle_switch.h"

namespace {

constexpr int EDITOR_PANEL_PCT = 80;
// Beside a gate the limiter gets the same 43 percent, so two columns take 86 and leave 14 for the
// separator and the step controls; alone it takes 80.
constexpr int COLUMN_PCT_CHARTS = 43;
constexpr int COLUMN_PCT_OUTCOMP = 80;
constexpr int COLUMN_PAD = 8;
constexpr int COLUMN_PAD_TOP = 24;
constexpr int GATE_GAP = 4;
constexpr int LIMITER_GAP = 8;
constexpr int TITLE_ROW_PCT = 60;
constexpr int TITLE_GAP = 4;
constexpr int TITLE_FONT = 24;
constexpr int TILE_ROW_PCT = 80;
constexpr int TILE_ROW_H = 80;
constexpr int TILE_GAP = 8;
constexpr int TILE_TITLE_FONT = 20;
constexpr int TILE_VALUE_FONT = 24;
constexpr int GATE_TILE_PCT = 50;
constexpr int SEPARATOR_PCT = 80;
constexpr int STEP_COLUMN_MAX_W = 100;
constexpr int STEP_BLOCK_PCT = 70;
constexpr int STEP_GAP = 2;
// The gate graph shows only the level; its times are fixed.
constexpr double GATE_ATTACK = 80;
constexpr double GATE_HOLD = 2300;
constexpr double GATE_RELEASE = 1500;

// The text is translated once, here, so a later change of language reaches the label only through
// retranslate().
QLabel* title_label(const char* text, QWidget* parent) {
    auto* l = new QLabel(QString::fromUtf8(::tr(text)), parent);
    l->setFont(font_get(TITLE_FONT));
    obj_set_text_color(l, rgb565(COLOR_WHITE));
    obj_set_clickable(l, false);
    obj_set_size(l, SIZE_CONTENT, SIZE_CONTENT);
    return l;
}

QWidget* plain(QWidget* parent, int w, int h) {
    auto* o = new QWidget(parent);
    box_style(o, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return o;
}

// A title row: the section's name and its switch, centred.
QWidget* title_row(QWidget* column, const char* text, QLabel** label, toggle_switch** sw) {
    QWidget* row = plain(column, size_pct(TITLE_ROW_PCT), SIZE_CONTENT);
    flex_setup(row, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, TITLE_GAP);
    *label = title_label(text, row);
    *sw = new toggle_switch(row);
    obj_set_size(*sw, TOGGLE_SWITCH_W, TOGGLE_SWITCH_H);
    return row;
}

// The title is translated, the value is shown as given: it stands only until editor_param_changed
// brings the strip's own value.
param_tile* tile(QWidget* row, int w, int h, const char* title, const char* value) {
    param_tile* t = param_tile_create(row);
    obj_set_size(t, w, h);
    t->setFont(font_get(TILE_TITLE_FONT));
    t->set_value_font(font_get(TILE_VALUE_FONT));
    param_tile_set_title(t, ::tr(title));
    param_tile_set_value(t, value);
    return t;
}

QWidget* tile_row(QWidget* column) {
    QWidget* row = plain(column, size_pct(TILE_ROW_PCT), TILE_ROW_H);
    flex_setup(row, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, TILE_GAP);
    return row;
}

QWidget* column(QWidget* panel, int w_pct, int gap) {
    QWidget* c = plain(panel, size_pct(w_pct), size_pct(100));
    obj_set_pad(c, COLUMN_PAD_TOP, COLUMN_PAD, COLUMN_PAD, COLUMN_PAD);
    flex_setup(c, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, gap);
    return c;
}

// The state keeps the result as a reference, so it has to be a table that lives as long as the
// program, as both constants do. Any id but PAGE_CHARTS gets the output table.
const dyn_editor_subs& subs_of(int page_id) {
    return page_id == PAGE_CHARTS ? CHARTS_SUBS : OUTCOMP_SUBS;
}

void on_limiter_dragged(dyn_editor_state* st) {
    // Each report from the graph writes both threshold and ratio, so the scope has to enclose both
    // writes for undo to take them as one gesture.
    undo_gesture_scope one_handle(st->id(st->subs.threshold));
    param_set(st->id(st->subs.threshold),
              value_from_display(KIND_THRESHOLD, dyn_graph_get_threshold(st->limiter)));
    param_set(st->id(st->subs.ratio),
              value_from_display(KIND_RATIO, dyn_graph_get_ratio(st->limiter)));
}

void on_gate_dragged(dyn_editor_state* st) {
    // Only the level is a parameter: a drag of the other handles springs back.
    gate_graph_set_attack(st->gate, GATE_ATTACK);
    gate_graph_set_hold(st->gate, GATE_HOLD);
    gate_graph_set_release(st->gate, GATE_RELEASE);
    param_set(st->id(st->subs.gate_threshold),
              value_from_display(KIND_GATE_THRESHOLD, gate_graph_get_level(st->gate)));
}

// ---- Page hooks -----------------------------------------------------------------------------

void editor_create(QWidget* page, int page_id) {
    const dyn_editor_subs& subs = subs_of(page_id);
    // CHARTS_SUBS has gate_switch 2 and gets the gate column; OUTCOMP_SUBS has -1, and its gate
    // pointers in the state stay null.
    const bool gate = subs.gate_switch >= 0;
    // A child of the page, so Qt deletes it with the page. The lambdas below may capture it
    // because it is also the context object of their connections, which end with it.
    auto* st = new dyn_editor_state(page, subs);

    // The page is the frame: the dimmed background with the panel and its close button.
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 0);
    st->frame = new modal_frame(page, EDITOR_PANEL_PCT, EDITOR_PANEL_PCT);
    obj_set_size(st->frame, size_pct(100), size_pct(100));
    QWidget* panel = st->frame->panel();

    if (gate) {
        QWidget* col = column(panel, COLUMN_PCT_CHARTS, GATE_GAP);
        title_row(col, "噪声门", &st->gate_title, &st->gate_switch);
        st->gate = gate_graph_create(col, nullptr, 0, GATE_Y_GRID, GATE_Y_GRID_COUNT);
        st->gate->set_color(rgb565(COLOR_OK));
        obj_set_size(st->gate, size_pct(100), -1);
        gate_graph_set_attack(st->gate, GATE_ATTACK);
        gate_graph_set_hold(st->gate, GATE_HOLD);
        gate_graph_set_release(st->gate, GATE_RELEASE);
        // The row spans the column, so that the tile is half the column wide.
        QWidget* row = plain(col, size_pct(100), SIZE_CONTENT);
        flex_setup(row, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, TILE_GAP);
        st->gate_threshold = tile(row, size_pct(GATE_TILE_PCT), TILE_ROW_H, "阈值", "0dB");

        QWidget* sep = plain(panel, 1, size_pct(SEPARATOR_PCT));
        obj_set_border(sep, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
        obj_set_clickable(sep, false);
    }

    QWidget* col = column(panel, gate ? COLUMN_PCT_CHARTS : COLUMN_PCT_OUTCOMP, LIMITER_GAP);
    title_row(col, "限幅", &st->limiter_title, &st->limiter_switch);
    st->limiter = dyn_graph_create(col, LIMITER_X_GRID, LIMITER_GRID_COUNT, LIMITER_Y_GRID,
                                   LIMITER_GRID_COUNT);
    st->limiter->set_color(rgb565(COLOR_HINT));
    obj_set_size(st->limiter, size_pct(100), -1);
    QWidget* row = tile_row(col);
    st->threshold = tile(row, -1, size_pct(100), "阈值", "0dB");
    st->ratio = tile(row, -1, size_pct(100), "比例", "1:1.0");
    // In the narrow column of page 16 attack and release go to a second row; on page 17 all four
    // tiles share the first.
    if (gate) row = tile_row(col);
    st->attack = tile(row, -1, size_pct(100), "启动时间", "10ms");
    st->release = tile(row, -1, size_pct(100), "释放时间", "100ms");

    // The step controls, as on the strip pages.
    QWidget* steps = plain(panel, size_pct(100), size_pct(100));
    // The column asks for the full width; this cap holds it to 100 pixels and leaves the rest to
    // the graphs.
    steps->setMaximumWidth(STEP_COLUMN_MAX_W);
    flex_setup(steps, FLEX_COLUMN, FLEX_CENTER, FLEX_START, FLEX_START, STEP_GAP);
    QWidget* block = plain(steps, size_pct(100), size_pct(STEP_BLOCK_PCT));
    flex_setup(block, FLEX_COLUMN, FLEX_SPACE_BETWEEN, FLEX_START, FLEX_START, STEP_GAP);
    // Made before the pad, which takes the model to read its drag distance.
    st->model = new edit_model(st, subs.block);
    st->plus = step_button_create(block, STEP_PLUS_TEXT, 1);
    st->pad = new step_pad(block, st->model);
    st->minus = step_button_create(block, STEP_MINUS_TEXT, -1);

    // Selection: the tiles, each editing its sub-parameter.
    std::vector<QWidget*> members;
    if (gate) {
        members.push_back(st->gate_threshold);
        param_map_set(st->gate_threshold, subs.gate_threshold);
    }
    // The map tells the model which sub-parameter a tile edits: the threshold tile gets 29 on page
    // 16 and 10 on page 17. The pairs have to be in place before a tile is picked, since a widget
    // without one reads as sub 0.
    for (auto [t, sub] :
         {std::pair{st->threshold, subs.threshold}, std::pair{st->ratio, subs.ratio},
          std::pair{st->attack, subs.attack}, std::pair{st->release, subs.release}}) {
        members.push_back(t);
        param_map_set(t, sub);
    }
    st->model->set_members(members);

    QObject::connect(st->frame->close_button(), &QAbstractButton::clicked, st, [st, page] {
        sub_page_close(page);
        st->model->clear();
    });
    // clicked comes from the user only; setChecked() in editor_param_changed does not emit it, so
    // a value coming in is not written out again. The graph is switched here as well, without
    // waiting for editor_param_changed.
    QObject::connect(st->limiter_switch, &QAbstractButton::clicked, st, [st](bool on) {
        param_set_quiet(st->id(st->subs.limiter_switch), on ? 1 : 0);
        dyn_graph_set_enabled(st->limiter, on);
    });
    QObject::connect(st->limiter, &dyn_graph_base::valueChanged, st,
                     [st] { on_limiter_dragged(st); });
    if (gate) {
        QObject::connect(st->gate_switch, &QAbstractButton::clicked, st, [st](bool on) {
            param_set_quiet(st->id(st->subs.gate_switch), on ? 1 : 0);
            dyn_graph_set_enabled(st->gate, on);
        });
        QObject::connect(st->gate, &dyn_graph_base::valueChanged, st,
                         [st] { on_gate_dragged(st); });
    }
}

// Drops the selection and the typing icon with it, so that neither outlasts the page's time on
// screen.
void editor_leave(QWidget* page) {
    if (dyn_editor_state* st = dyn_editor_of(page)) st->model->clear();
}

void editor_show(QWidget* page) {
    dyn_editor_state* st = dyn_editor_of(page);
    if (!st) return;
    st->model->clear();
    // Puts the button above its siblings in the frame, where none of them can cover it.
    st->frame->close_button()->raise();
}

void editor_enter(QWidget* page, int strip) {
    dyn_editor_state* st = dyn_editor_of(page);
    if (!st) return;
    // The strip has to be set in both the state and the model before anything is requested:
    // editor_param_changed drops values of other strips, and the model builds its ids from its own
    // index.
    st->strip = strip;
    st->model->set_index(strip);
    st->retranslate();
    const dyn_editor_subs& s = st->subs;
    // param_request asks for the value and param_notify announces the one already stored, so the
    // widgets need not go on showing the previous strip.
    auto bind = [st](int sub) {
        param_request(st->id(sub));
        param_notify(st->id(sub));
    };
    // The gate's subs 2 and 3 lie outside the range 25 to 31 requested below, so they are bound
    // one by one.
    if (s.gate_switch >= 0) {
        bind(s.gate_switch);
        bind(s.gate_threshold);
    }
    // The range may hold subs without a widget, such as 30 and 31 on page 16 or 11 on page 17;
    // editor_param_changed passes over them.
    for (int sub = s.first_requested; sub <= s.last_requested; ++sub)
        bind(sub);
}

void editor_encoder(QWidget* page, int source, int step) {
    dyn_editor_state* st = dyn_editor_of(page);
    // Only source 0 edits here, the one edit_deliver_step and the wheel use. An id of 0 or below
    // means that nothing is selected for editing.
    if (!st || source != 0 || !st->model->selected() || st->model->selected_id <= 0) return;
    // The host keeps a hidden editor on its current strip, so having a state does not mean being
    // on screen.
    if (!sub_page_visible(page)) return;
    // A higher ratio compresses harder, which reads as turning the level down.
    if (param_sub(st->model->selected_id) == st->subs.ratio) step = -step;
    st->model->step(step);
}

void editor_param_changed(QWidget* page, uint16_t id, uint16_t value, bool) {
    dyn_editor_state* st = dyn_editor_of(page);
    // Changes of other blocks and strips can arrive here too; without this test they would
    // overwrite what is shown for the current strip.
    if (!st || param_block(id) != st->subs.block || param_index(id) != st->strip) return;
    const dyn_editor_subs& s = st->subs;
    const int sub = param_sub(id);
    auto text = [id] { return param_text(id); };
    // The gate widgets are null on page 17, so both gate branches first check that the table has
    // the control.
    if (s.gate_switch >= 0 && sub == s.gate_switch) {
        st->gate_switch->setChecked(value != 0);
        dyn_graph_set_enabled(st->gate, value != 0);
    } else if (s.gate_threshold >= 0 && sub == s.gate_threshold) {
        param_tile_set_value(st->gate_threshold, text());
        gate_graph_set_level(st->gate, param_display_value(id));
    } else if (sub == s.limiter_switch) {
        // The graph follows the switch, whoever moved it.
        st->limiter_switch->setChecked(value != 0);
        dyn_graph_set_enabled(st->limiter, value != 0);
    } else if (sub == s.ratio) {
        param_tile_set_value(st->ratio, text());
        dyn_graph_set_ratio(st->limiter, param_display_value(id));
    } else if (sub == s.attack) {
        // Attack and release have a tile only; the limiter graph is given just the threshold, the
        // ratio and the on state.
        param_tile_set_value(st->attack, text());
    } else if (sub == s.release) {
        param_tile_set_value(st->release, text());
    } else if (sub == s.threshold) {
        param_tile_set_value(st->threshold, text());
        dyn_graph_set_threshold(st->limiter, param_display_value(id));
    }
}

}  // namespace

dyn_editor_state::dyn_editor_state(QWidget* page, const dyn_editor_subs& s)
    : QObject(page), subs(s) {}

// Built from the current strip at each call, so an id kept across editor_enter would still address
// the old strip.
uint16_t dyn_editor_state::id(int sub) const {
    return param_id(subs.block, strip, sub);
}

// Only the gate's widgets may be missing. The limiter's are used unchecked, so this must not run
// before editor_create has finished.
void dyn_editor_state::retranslate() {
    if (gate_title) gate_title->setText(QString::fromUtf8(::tr("噪声门")));
    if (gate_threshold) param_tile_set_title(gate_threshold, ::tr("阈值"));
    limiter_title->setText(QString::fromUtf8(::tr("限幅")));
    param_tile_set_title(threshold, ::tr("阈值"));
    param_tile_set_title(ratio, ::tr("比例"));
    param_tile_set_title(attack, ::tr("启动时间"));
    param_tile_set_title(release, ::tr("释放时间"));
}

dyn_editor_state* dyn_editor_of(QWidget* page) {
    return page_record<dyn_editor_state>(page);
}

// Both descriptions share the same hooks; the page id handed to editor_create is what makes the
// two pages differ.
const page_desc charts_page_desc = {
    PAGE_CHARTS, "charts",       editor_create, editor_leave,         editor_show, editor_enter,
    nullptr,     editor_encoder, nullptr,       editor_param_changed, nullptr,     nullptr};

const page_desc outcomp_page_desc = {
    PAGE_OUTCOMP, "outcomp",      editor_create, editor_leave,         editor_show, editor_enter,
    nullptr,      editor_encoder, nullptr,       editor_param_changed, nullptr,     nullptr};
