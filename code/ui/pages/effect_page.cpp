/*
 * Builds one effect page and points it at whichever effect it is entered for. effect_create lays
 * out the tiles, dialogs and editing model once; effect_enter then sets the index in the page
 * state and the model, on which the parameter ids depend. Edits go out through the model or
 * param_set, and own_param redraws the tiles from the changes reported to it. The program number
 * is kept outside the strip's parameter block, so selection, stepping and notification each treat
 * it as a special case. The dialogs sit on the screen and the send overview lies over the page, so
 * entering and leaving hide them explicitly.
 */
#include "pages/effect_page.h"

#include <QPointer>
#include <cstdio>
#include <string>

#include "core/assets.h"
#include "core/lang.h"
#include "geometry/meter_math.h"
#include "history/undo.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/press_watch.h"
#include "kit/radio_group.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "model/strip_model.h"
#include "pages/effect_dialog.h"
#include "pages/send_overview.h"
#include "pages/sub_page.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "values/eq_math.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "widgets/channel_strip.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/image_view.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

namespace {

// A QPointer turns null by itself when the page widget is destroyed, so effect_page_get never
// hands out a dangling pointer.
QPointer<QWidget> the_page;

constexpr int PARAM_REQUEST_FIRST = FX_PARAM1;  // 41..44 follow a new type
constexpr int PARAM_REQUEST_LAST = 44;
constexpr int AUX_SENDS = STRIP_PAGE_AUX_SENDS;
constexpr int METER_MAX = 120;
// Serves both as the size of one effect's range of types and as the offset between program 17 and
// user number 1.
constexpr int TYPES_PER_EFFECT = 16;

constexpr int INPUT_RADIUS = 6;
constexpr int BOX_MIN_WIDTH = 100;
constexpr int SELECT_X = 4;
constexpr int SELECT_Y = 2;

constexpr char IMG_EDIT[] = "res/common/img_edit.png";
constexpr char KNOB_GOLD[] = "res/assets/slider/normal/img_slider_gold.png";

// The shared strip code and this page must agree on which send tile is the left main output; a
// change to one alone stops the build.
static_assert(STRIP_PAGE_EFFECT.main_tile == EFFECT_SEND_MAIN_L);

QWidget* separator(QWidget* parent) {
    auto* s = new QWidget(parent);
    box_style(s, 1, size_pct(95), 0, OPA_TRANSP, COLOR_BLACK, 0, 1);
    obj_set_border(s, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    return s;
}

}  // namespace

// ---- effect_page_state --------------------------------------------------------------------------

effect_page_state::effect_page_state(QWidget* p) : strip_page_state(p, STRIP_PAGE_EFFECT) {}

// The program numbers have consecutive ids: index 0 uses the first, any other index the one after
// it.
uint16_t effect_page_state::program_id() const {
    return static_cast<uint16_t>(PARAM_EFFECT_PROGRAM_FIRST + (index != 0 ? 1 : 0));
}

int effect_page_state::program() const {
    return param_get(program_id());
}

int effect_page_state::type() const {
    return param_get(id(FX_TYPE));
}

// Reads the current program and type as well as the language, so effect_enter runs it again after
// changing the index. Every widget it touches must exist by then, including both dialogs.
void effect_page_state::retranslate() {
    strip_page_retranslate(this);
    select_label->set_text(strip_page_tr("选择效果"));
    refresh_program_title();
    param_tile_set_title(param1, effect_param1_label(type()));
    param_tile_set_title(param2, effect_param2_label(type()));
    strip_page_set_aux_titles(sends.data());
    param_tile_set_title(sends[EFFECT_SEND_MAIN_L], ::tr("主输出(左)"));
    param_tile_set_title(sends[EFFECT_SEND_MAIN_R], ::tr("主输出(右)"));
    input_button->setText(strip_page_tr("输入"));
    for (effect_dialog* d : {program_dialog, algorithm_dialog})
        d->set_button_texts(strip_page_tr("取消"), strip_page_tr("确认"));
}

// Programs 1 to 16 show their own number and 17 to 32 a user number from 1, so program 20 is shown
// as user 4. Any other value, such as 0, gets the plain title.
void effect_page_state::refresh_program_title() {
    const int p = program();
    char text[64];
    if (p >= 1 && p < EFFECT_USER_PROGRAM_FIRST)
        std::snprintf(text, sizeof text, ::tr("效果%d"), p);
    else if (p >= EFFECT_USER_PROGRAM_FIRST && p < EFFECT_USER_PROGRAM_FIRST + TYPES_PER_EFFECT)
        std::snprintf(text, sizeof text, ::tr("效果(用户%d)"), p - TYPES_PER_EFFECT);
    else
        std::snprintf(text, sizeof text, "%s", ::tr("效果"));
    param_tile_set_title(effect_box, text);
}

// The edit mark offers the type of a user program while the effect box is selected.
void effect_page_state::refresh_edit_mark() {
    // The mark depends on both the selection and the program number, so every place that changes
    // either one has to call this.
    const bool on = model->selected() == effect_box && program() >= EFFECT_USER_PROGRAM_FIRST;
    edit_mark->setVisible(on);
    if (on) edit_mark->raise();
}

void effect_page_state::open_overview() {
    sub_host->show();
    sub_host->raise();
    page_host_show(sub_host, PAGE_CHINFO, index);
    send_overview_set_destination(STRIP_EFFECT, index);
    // The overview covers the tiles, so the selection is dropped and the wheel has no hidden
    // parameter left to change. The mark is refreshed afterwards because it depends on that
    // selection.
    model->clear();
    refresh_edit_mark();
}

// The program dialog shows the current built-in program checked; a user program checks none.
void effect_page_state::open_program_dialog() {
    const int p = program(), t = type();
    // The checked entry comes from the type, not the program number. Types run on from one effect
    // to the next, and the remainder brings them back to 0..15: type 19 gives 18 % 16 = 2, the
    // third name.
    program_dialog->check(
        p >= 1 && p < EFFECT_USER_PROGRAM_FIRST && t != 0 ? (t - 1) % TYPES_PER_EFFECT : -1);
    program_dialog->open();
}

// Only a user program's type can be chosen freely.
void effect_page_state::open_algorithm_dialog() {
    // The edit mark is hidden for built-in programs, but a press on the effect box also leads here
    // whatever the program is, so the check cannot be left to the mark.
    if (program() < EFFECT_USER_PROGRAM_FIRST) return;
    const int t = type();
    algorithm_dialog->check(t >= 1 && t <= EFFECT_TYPE_COUNT ? (t - 1) % TYPES_PER_EFFECT : -1);
    algorithm_dialog->open();
}

void effect_page_state::confirm_program(int k) {
    // Confirming with nothing checked delivers -1, which changes nothing. A valid choice selects
    // built-in program 1 to 16, numbered alike for every effect, unlike the types.
    if (k < 0 || k >= EFFECT_DIALOG_CHOICES) return;
    param_set(program_id(), static_cast<uint16_t>(k + 1));
}

// A chosen type brings its own default parameters; they are written, not asked for again.
void effect_page_state::confirm_algorithm(int k) {
    if (k < 0 || k >= EFFECT_DIALOG_CHOICES) return;
    // Turns the choice back into a type number: choice 2 is type 3 on effect 0 and 16 + 2 + 1 = 19
    // on the next. This must match the names effect_enter puts in the dialog.
    const int t = TYPES_PER_EFFECT * (index > 0 ? 1 : 0) + k + 1;
    const auto defaults = effect_type_defaults(t);
    // Without known defaults nothing is written, so a type is never stored beside parameters that
    // belong to another one.
    if (!defaults) return;
    // While the flag is up, the FX_TYPE case of own_param skips its parameter requests. It covers
    // only changes reported during the writes below, so it must be set before the first and
    // cleared after the last.
    program_loading = true;
    undo_action_scope action("选择效果");  // the type and its defaults in one action
    // The type goes first because the labels and texts of both parameters are worked out from it.
    param_set(id(FX_TYPE), static_cast<uint16_t>(t));
    param_set(id(FX_PARAM1), defaults->param1);
    param_set(id(FX_PARAM2), defaults->param2);
    program_loading = false;
}

// Returns true when the change was shown here, and false for anything else, including parameters
// of an effect other than the one on the page.
bool effect_page_state::own_param(uint16_t changed, uint16_t value, bool) {
    if (changed == program_id()) {
        refresh_program_title();
        refresh_edit_mark();
        return true;
    }
    if (param_block(changed) != BLOCK_EFFECT || param_index(changed) != index) return false;
    switch (param_sub(changed)) {
        case FX_TYPE:
            param_tile_set_value(effect_box, param_text(changed));
            param_tile_set_title(param1, effect_param1_label(value));
            param_tile_set_title(param2, effect_param2_label(value));
            // The parameters' texts depend on the type.
            param_tile_set_value(param1, param_text(id(FX_PARAM1)));
            param_tile_set_value(param2, param_text(id(FX_PARAM2)));
            // For a type change from anywhere but confirm_algorithm, the tiles show the stored
            // parameters until the requested ones arrive, which the cases below then display.
            if (!program_loading)
                for (int s = PARAM_REQUEST_FIRST; s <= PARAM_REQUEST_LAST; ++s)
                    param_request(id(s));
            return true;
        case FX_PARAM1:
            param_tile_set_value(param1, param_text(changed));
            return true;
        case FX_PARAM2:
            param_tile_set_value(param2, param_text(changed));
            return true;
        default:
            return false;
    }
}

// The effect box steps the program number, which lives outside the strip's block; a program
// change takes effect at once, not at the next write pass.
void effect_page_state::step(int step) {
    // The effect box has no param_map entry, so the model cannot find its id. The id and drag step
    // are set again here from the current index, as the selection callback does.
    if (model->selected() == effect_box) {
        model->selected_id = program_id();
        model->drag_step = static_cast<int16_t>(param_coarse_step(program_id()));
    }
    if (!model->selected() || model->selected_id <= 0) return;
    const int stepped = model->selected_id;
    const uint16_t before = param_get(stepped);
    model->step(step);
    const uint16_t after = param_get(stepped);
    // The values are compared because a step can leave the number as it was, for example at the
    // end of its range; then nothing is written or notified.
    if (param_kind(stepped) == KIND_PROGRAM && after != before) {
        param_write_now(stepped, after);
        param_notify(stepped);
    }
}

void effect_page_state::shown() {
    // When coming back from a channel page, the earlier return target is kept; taking a new one
    // would make this page lead back to the wrong place.
    if (!returning) back_to = strip_return_handover();
    refresh_edit_mark();
}

// ---- Page hooks ---------------------------------------------------------------------------------

namespace {

void build_effect_block(effect_page_state* st, QWidget* lower) {
    QWidget* block =
        strip_page_box(lower, size_pct(26), size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_CENTER, 4);
    QWidget* first = strip_page_box(block, size_pct(100), -1, FLEX_ROW, FLEX_START, FLEX_CENTER, 4);
    st->effect_box = strip_page_tile(first, BOX_MIN_WIDTH);
    param_tile_set_title(st->effect_box, ::tr("效果"));
    param_tile_set_value(st->effect_box, "-");
    QWidget* second =
        strip_page_box(block, size_pct(100), -1, FLEX_ROW, FLEX_START, FLEX_CENTER, 4);
    st->param1 = strip_page_tile(second, BOX_MIN_WIDTH);
    st->param2 = strip_page_tile(second, BOX_MIN_WIDTH);
    param_tile_set_title(st->param1, ::tr("参数1"));
    param_tile_set_title(st->param2, ::tr("参数2"));
    param_tile_set_value(st->param1, "-");
    param_tile_set_value(st->param2, "-");

    // The label and the edit mark float over the effect tile outside its layout and take their own
    // clicks: the label opens the program dialog, the mark the type dialog.
    st->select_label = obj_add_floating(new box_label(), st->effect_box);
    st->select_label->setFont(font_get(STRIP_PAGE_TITLE_FONT));
    st->select_label->set_text_color(palette_main(PALETTE_CYAN));
    st->select_label->set_clickable(true);
    obj_set_size(st->select_label, SIZE_CONTENT, SIZE_CONTENT);
    obj_align(st->select_label, ALIGN_TOP_LEFT, SELECT_X, SELECT_Y);

    st->edit_mark = obj_add_floating(new image_view(), st->effect_box);
    st->edit_mark->set_source(IMG_EDIT);
    st->edit_mark->set_recolor(rgb565(COLOR_WHITE));
    st->edit_mark->set_clickable(true);
    obj_set_size(st->edit_mark, SIZE_CONTENT, SIZE_CONTENT);
    obj_align(st->edit_mark, ALIGN_TOP_RIGHT, 0, 0);
    st->edit_mark->hide();
}

void build_dialogs(effect_page_state* st) {
    // The screen is preferred as parent so that the dimmed layer covers the whole window; the page
    // stands in only when there is no screen.
    QWidget* screen = ui_screen();
    st->program_dialog = new effect_dialog(screen ? screen : st->page);
    st->algorithm_dialog = new effect_dialog(screen ? screen : st->page);
    // The dialogs live on the screen, not in the page: they go with the page all the same.
    QObject::connect(st, &QObject::destroyed, st->program_dialog, &QObject::deleteLater);
    QObject::connect(st, &QObject::destroyed, st->algorithm_dialog, &QObject::deleteLater);
    // With st as the context object, Qt drops these connections when the state is destroyed, so
    // the lambdas never run on a dead pointer.
    QObject::connect(st->program_dialog, &effect_dialog::confirmed, st,
                     [st](int k) { st->confirm_program(k); });
    QObject::connect(st->algorithm_dialog, &effect_dialog::confirmed, st,
                     [st](int k) { st->confirm_algorithm(k); });
}

void effect_create(QWidget* page, int) {
    auto* st = new effect_page_state(page);
    const strip_page_areas areas = st->build_frame();
    QWidget* lower = areas.lower;
    build_effect_block(st, lower);
    separator(lower);
    QWidget* send_block =
        strip_page_box(lower, -1, size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_START, 4);
    for (int row = 0; row < 2; ++row) {
        QWidget* r =
            strip_page_box(send_block, size_pct(100), -1, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, 4);
        for (int k = 0; k < 4; ++k) {
            param_tile* t = strip_page_tile(r, BOX_MIN_WIDTH);
            param_tile_set_value(t, "0.0dB");
            // Fills the array row by row: indexes 0 to 3 in the first row, 4 to 7 in the second,
            // which puts the left and right main sends (6 and 7) last.
            st->sends[row * 4 + k] = t;
        }
    }
    separator(lower);
    QWidget* input_column =
        strip_page_box(lower, size_pct(9), size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_CENTER, 4);
    st->input_button =
        strip_page_button(input_column, size_pct(100), size_pct(50), INPUT_RADIUS, 1);
    st->input_button->set_background(rgb565(COLOR_BUTTON), palette_main(PALETTE_BLUE));

    // Right column: the return strip.
    QWidget* step_column = strip_page_build_strip(st, page, areas);
    channel_strip* s = st->strip;
    box_look tag = s->name_tag()->look();
    tag.bg = rgb565(COLOR_TAG_EFFECT);
    s->name_tag()->set_look(tag);
    s->strip_fader()->set_knob_image(KNOB_GOLD);
    channel_strip_hide_phantom(s);
    channel_strip_hide_pan(s);
    channel_strip_set_meter_layout(s, METER_LAYOUT_ONE);
    channel_strip_set_meter_range(s, -1, 0, METER_MAX);
    channel_strip_set_meter(s, -1, 0);
    st->send_tiles = st->sends;

    // The editing model.
    st->model = new edit_model(st, BLOCK_EFFECT);
    strip_page_add_steps(st, step_column);
    strip_page_add_sub_host(st, page, PAGE_CHINFO);

    build_dialogs(st);

    std::vector<QWidget*> members(st->tabs.begin(), st->tabs.end());
    for (QWidget* w : {static_cast<QWidget*>(st->effect_box), static_cast<QWidget*>(st->param1),
                       static_cast<QWidget*>(st->param2)})
        members.push_back(w);
    members.insert(members.end(), st->sends.begin(), st->sends.end());
    st->model->set_members(members);
    st->model->set_untyped({st->effect_box, st->param1, st->param2});
    st->add_eq_tabs();
    // The map holds only sub-parameters, and the model adds the first id of the strip in use. One
    // set of entries therefore serves every effect, and changing the index needs no new mapping.
    param_map_set(st->param1, FX_PARAM1);
    param_map_set(st->param2, FX_PARAM2);
    for (int n = 0; n < AUX_SENDS; ++n)
        param_map_set(st->sends[n], FX_SEND_AUX + n);
    param_map_set(st->sends[EFFECT_SEND_MAIN_L], FX_SEND_MAIN_L);
    param_map_set(st->sends[EFFECT_SEND_MAIN_R], FX_SEND_MAIN_R);
    // The effect box edits the program number, which lives outside the strip's block.
    st->model->set_on_select([st](QWidget* w) {
        if (w == st->effect_box) {
            st->model->selected_id = st->program_id();
            st->model->drag_step = static_cast<int16_t>(param_coarse_step(st->program_id()));
        }
        st->refresh_edit_mark();
    });

    press_watch_add(st->effect_box, {nullptr, [st] { st->open_algorithm_dialog(); }, nullptr});
    QObject::connect(st->select_label, &box_label::clicked, st,
                     [st] { st->open_program_dialog(); });
    QObject::connect(st->edit_mark, &image_view::clicked, st,
                     [st] { st->open_algorithm_dialog(); });
    st->connect_frame();
    QObject::connect(st->input_button, &QAbstractButton::clicked, st,
                     [st] { st->open_overview(); });

    // Comes last because it writes to the labels, tiles, button and dialogs built above.
    st->retranslate();
    the_page = page;
}

void effect_enter(QWidget* page, int arg) {
    effect_page_state* st = page_record<effect_page_state>(page);
    // An argument outside the effect range leaves the page on its previous effect, with nothing
    // reset.
    if (!st || arg < 0 || arg >= STRIP_EFFECT_COUNT) return;
    if (!st->returning) st->back_to = strip_return_handover();
    // Both copies of the index must change together and before the calls below: the page builds
    // its ids from one, the model from the other.
    st->index = arg;
    st->model->set_index(arg);
    channel_strip_set_name(st->strip, strip_long_name(STRIP_EFFECT, arg));
    st->set_tag_text(strip_shown_name(STRIP_EFFECT, arg));
    st->retranslate();

    char text[64];
    for (int k = 0; k < EFFECT_DIALOG_CHOICES; ++k) {
        // The second effect's names start at type 17, so k = 2 names type 3 or type 19, the same
        // numbers confirm_algorithm writes.
        const int t = k + 1 + (arg != 0 ? EFFECT_USER_PROGRAM_FIRST - 1 : 0);
        const char* name = value_text(KIND_EFFECT_TYPE, static_cast<uint16_t>(t));
        std::snprintf(text, sizeof text, "%d. %s", k + 1, name);
        st->program_dialog->set_choice_text(k, QString::fromUtf8(text));
        st->algorithm_dialog->set_choice_text(k, QString::fromUtf8(name));
    }

    st->request_strip();
    // Notifying shows the stored program number at once, and the requests then ask for a fresh
    // one. Both ids are covered; own_param picks out the one belonging to this effect.
    param_notify(PARAM_EFFECT_PROGRAM_FIRST);
    param_notify(PARAM_EFFECT_PROGRAM_FIRST + 1);
    param_request(PARAM_EFFECT_PROGRAM_FIRST);
    param_request(PARAM_EFFECT_PROGRAM_FIRST + 1);
    panel_refresh_all();

    st->program_dialog->hide();
    st->algorithm_dialog->hide();
    st->meters.set_strips({{STRIP_EFFECT, static_cast<uint8_t>(arg)}});
    st->meters.start();
    st->model->clear();
    st->refresh_edit_mark();
    st->sub_host->hide();
    // The overview's page is hidden but still current in its host, so it is entered with the new
    // index too; otherwise it would stay on the previous effect.
    if (auto [desc, sub] = page_host_current(st->sub_host); desc && desc->enter)
        desc->enter(sub, arg);
}

// The dialogs and the overview close with the page.
void effect_leave(QWidget* page) {
    strip_page_leave(page);
    effect_page_state* st = page_record<effect_page_state>(page);
    if (!st) return;
    st->program_dialog->hide();
    st->algorithm_dialog->hide();
    st->sub_host->hide();
}

}  // namespace

const page_desc effect_page_desc =
    strip_page_desc(PAGE_EFX, "efx", effect_create, effect_leave, effect_enter);

QWidget* effect_page_get() {
    return the_page;
}

effect_page_state* effect_page_state_get() {
    return page_record<effect_page_state>(the_page);
}

void effect_page_return_to_overview(int index) {
    // Raised before navigating, because effect_enter and shown run on the way and would otherwise
    // replace the return target. If the page does not exist yet, there is no target to keep.
    effect_page_state* st = effect_page_state_get();
    if (st) st->returning = true;
    nav_to(PAGE_EFX, index);
    // Fetched again because navigation may have just created the page. The overview can only be
    // opened now, since effect_enter hides it.
    st = effect_page_state_get();
    if (!st) return;
    st->open_overview();
    st->returning = false;
}
