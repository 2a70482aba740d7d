/*
 * Builds and runs the page that edits one aux output or the main output, on top of the frame the
 * strip pages share. output_create builds the widgets once; output_enter then points that same
 * page at an output on each visit by setting the index, on which the strip's look, the tile
 * updates and the sub-pages depend. Parameter changes come in through own_param, which fills the
 * three tiles and the follow members. The three buttons open the limiter, follow and overview
 * editors in a nested page host over the page.
 */
#include "pages/output_page.h"

#include <QPointer>
#include <string>

#include "core/assets.h"
#include "core/lang.h"
#include "geometry/meter_math.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "model/strip_model.h"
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
#include "widgets/layer_panel.h"
#include "widgets/level_meter.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

namespace {

// Set at the end of output_create; the QPointer turns null when the widget is deleted, and both
// getters below then return null.
QPointer<QWidget> the_page;

constexpr int METER_MAX = 120;
// Members panel of the main output: the follow mask's low bits in the top of the first word.
constexpr int MEMBERS_LO_SHIFT = 28;
constexpr int MEMBERS_HI_SHIFT = 4;
// A 16-bit mask has twelve bits left once its low four have been shifted out.
constexpr uint32_t MEMBERS_HI_MASK = 0xFFF;

constexpr int SETTINGS_ROW_HEIGHT = 101;
constexpr int TILE_MIN_WIDTH = 100;
constexpr int BUTTON_BLOCK_GROW = 3;
constexpr int BUTTON_BLOCK_PAD = 8;
constexpr int BUTTON_RADIUS = 6;

// Evenly spaced by ratio: each frequency is about 2.3535 times the one before (50 * 2.3535 =
// 117.68), and one more step would reach about 20000.
constexpr double BAND_FREQS[OUTPUT_BANDS] = {50,       117.677,  276.959, 651.836,
                                             1534.127, 3610.641, 8497.812};

constexpr char KNOB_BLUE[] = "res/assets/slider/normal/img_slider_blue.png";
constexpr char KNOB_RED[] = "res/assets/slider/normal/img_slider_red.png";

// BAND_FREQS is sized by OUTPUT_BANDS while the frame is set up from STRIP_PAGE_OUTPUT; the two
// counts must change together.
static_assert(STRIP_PAGE_OUTPUT.bands == OUTPUT_BANDS);

strip_button* panel_button(QWidget* parent) {
    strip_button* b = strip_page_button(parent, -1, size_pct(100), BUTTON_RADIUS, 1);
    b->set_background(rgb565(COLOR_BUTTON), palette_main(PALETTE_BLUE));
    return b;
}

}  // namespace

// ---- output_page_state --------------------------------------------------------------------------

output_page_state::output_page_state(QWidget* p) : strip_page_state(p, STRIP_PAGE_OUTPUT) {}

bool output_page_state::is_main() const {
    return strip_is_main(STRIP_AUX, index);
}

// Needs all tiles and buttons to exist, so output_create calls it last. output_enter repeats it,
// so a language changed while the page was hidden shows on the next visit.
void output_page_state::retranslate() {
    strip_page_retranslate(this);
    // The :: is needed: inside a QObject class a plain tr would find QObject::tr.
    param_tile_set_title(delay, ::tr("延时"));
    param_tile_set_title(phase, ::tr("相位"));
    param_tile_set_title(shift, ::tr("移频"));
    limiter_button->setText(strip_page_tr("限幅"));
    input_button->setText(strip_page_tr("输入"));
    group_button->setText(strip_page_tr("辅助输出群组"));
}

// Reads the index through is_main, so output_enter sets the index first. One strip widget serves
// both kinds of output, so each difference is set both ways: going from the main output to an aux
// one turns the knob blue again, hides the follow button and empties the members.
void output_page_state::apply_strip_look() {
    const bool main = is_main();
    box_look look = strip->name_tag()->look();
    look.bg = rgb565(main ? COLOR_TAG_MAIN : COLOR_TAG_AUX);
    strip->name_tag()->set_look(look);
    strip->strip_fader()->set_knob_image(main ? KNOB_RED : KNOB_BLUE);
    group_button->setVisible(main);
    // The members panel takes the first meter's place; the output keeps its meter.
    channel_strip_show_members(strip);
    strip->meter(0)->show();
    show_members(main ? param_get(PARAM_AUX_FOLLOW) : 0);
    channel_strip_set_meter_layout(
        strip, strip_is_stereo(STRIP_AUX, index) ? METER_LAYOUT_TWO : METER_LAYOUT_ONE);
    channel_strip_set_meter_range(strip, -1, 0, METER_MAX);
    channel_strip_set_meter(strip, -1, 0);
}

// The aux outputs that follow the main fader, as the main strip's members.
void output_page_state::show_members(uint16_t mask) {
    // Widened to unsigned first: a uint16_t would be promoted to int, and a shift by 28 could then
    // run into the sign bit.
    const uint32_t m = mask;
    // Mask bits 0 to 3 land in bits 28 to 31 of the first word, bits 4 to 15 in bits 0 to 11 of
    // the second. For mask 0x0031 the words are 0x10000000 and 0x3.
    channel_strip_set_members(strip, m << MEMBERS_LO_SHIFT,
                              (m >> MEMBERS_HI_SHIFT) & MEMBERS_HI_MASK);
}

void output_page_state::open_sub_page(int page_id) {
    sub_page_open(sub_host, page_id, index);
    model->clear();
}

void output_page_state::open_overview() {
    open_sub_page(PAGE_CHINFO);
    send_overview_set_destination(STRIP_AUX, index);
}

// Returns true when the change has been dealt with here, false when it is none of this page's own.
// The tiles take their text from param_text by id; only the follow mask uses the value passed in.
bool output_page_state::own_param(uint16_t changed, uint16_t value, bool) {
    // The follow mask is tested before the index check because it belongs to no single aux output.
    // On an aux output it is still consumed, but the members stay empty.
    if (changed == PARAM_AUX_FOLLOW) {
        if (is_main()) show_members(value);
        return true;
    }
    // Without the index check, another output's delay would appear on this output's tile.
    if (param_block(changed) != BLOCK_AUX || param_index(changed) != index) return false;
    switch (param_sub(changed)) {
        case AUX_POLARITY:
            param_tile_set_value(phase, param_text(changed));
            return true;
        case AUX_SHIFT:
            param_tile_set_value(shift, param_text(changed));
            return true;
        case AUX_DELAY:
            param_tile_set_value(delay, param_text(changed));
            return true;
        default:
            return false;
    }
}

// ---- Page hooks ---------------------------------------------------------------------------------

namespace {

void build_settings_row(output_page_state* st, QWidget* lower) {
    // At most 101 high: the tabs above take what is left.
    obj_set_grow(lower, 0);
    obj_set_size(lower, size_pct(100), SETTINGS_ROW_HEIGHT);
    st->delay = strip_page_tile(lower, TILE_MIN_WIDTH);
    st->phase = strip_page_tile(lower, TILE_MIN_WIDTH);
    st->shift = strip_page_tile(lower, TILE_MIN_WIDTH);
    param_tile_set_value(st->delay, "0mS");
    param_tile_set_value(st->phase, "0");
    param_tile_set_value(st->shift, ::tr("关"));
    QWidget* block = strip_page_box(lower, -BUTTON_BLOCK_GROW, size_pct(100), FLEX_ROW, FLEX_CENTER,
                                    FLEX_CENTER, BUTTON_BLOCK_PAD);
    obj_set_pad(block, BUTTON_BLOCK_PAD, BUTTON_BLOCK_PAD, BUTTON_BLOCK_PAD, BUTTON_BLOCK_PAD);
    st->limiter_button = panel_button(block);
    st->input_button = panel_button(block);
    st->group_button = panel_button(block);
}

// Runs after build_settings_row, because the model is given the pointers of the three tiles made
// there.
void build_model(output_page_state* st) {
    st->model = new edit_model(st, BLOCK_AUX);
    std::vector<QWidget*> members(st->tabs.begin(), st->tabs.end());
    members.push_back(st->delay);
    members.push_back(st->phase);
    members.push_back(st->shift);
    st->model->set_members(members);
    st->model->set_untyped({st->phase});
    st->add_eq_tabs();
    // The same three sub-parameters are handled in own_param; a tile added here needs a case there
    // too.
    param_map_set(st->delay, AUX_DELAY);
    param_map_set(st->phase, AUX_POLARITY);
    param_map_set(st->shift, AUX_SHIFT);
}

void output_create(QWidget* page, int) {
    auto* st = new output_page_state(page);
    const strip_page_areas areas = st->build_frame({BAND_FREQS, true});
    build_settings_row(st, areas.lower);

    // Right column: the output strip.
    QWidget* step_column = strip_page_build_strip(st, page, areas);
    channel_strip* s = st->strip;
    // No output is chosen yet, so the strip starts with the aux look; apply_strip_look sets the
    // real one on entry.
    box_look tag = s->name_tag()->look();
    tag.bg = rgb565(COLOR_TAG_AUX);
    s->name_tag()->set_look(tag);
    s->strip_fader()->set_knob_image(KNOB_BLUE);
    channel_strip_hide_phantom(s);
    channel_strip_hide_pan(s);
    channel_strip_set_meter_layout(s, METER_LAYOUT_ONE);
    channel_strip_set_meter_range(s, -1, 0, METER_MAX);
    channel_strip_set_meter(s, -1, 0);

    build_model(st);
    strip_page_add_steps(st, step_column);
    static constexpr int SUB_PAGES[] = {PAGE_OUTCOMP, PAGE_OUTLINK, PAGE_CHINFO};
    strip_page_add_sub_host(st, page, SUB_PAGES);

    st->connect_frame();
    // With st as the context object, Qt drops these connections when st is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(st->limiter_button, &QAbstractButton::clicked, st,
                     [st] { st->open_sub_page(PAGE_OUTCOMP); });
    QObject::connect(st->group_button, &QAbstractButton::clicked, st,
                     [st] { st->open_sub_page(PAGE_OUTLINK); });
    QObject::connect(st->input_button, &QAbstractButton::clicked, st,
                     [st] { st->open_overview(); });

    st->retranslate();
    the_page = page;
}

// An argument out of range leaves the page on its previous output, which
// output_page_return_to_overview detects by comparing the index.
void output_enter(QWidget* page, int arg) {
    output_page_state* st = page_record<output_page_state>(page);
    if (!st || arg < 0 || arg >= STRIP_AUX_COUNT) return;
    st->back_to = strip_return_handover();
    // Another output starts with its first bands in view, as the graph shows them from the
    // left; back on the same output the row stays where the user left it.
    if (arg != st->index) st->band_row->scroll_to(0, false);
    // Set after the comparison above, which needs the previous output, and before the calls below
    // that read it.
    st->index = arg;
    st->model->set_index(arg);
    st->apply_strip_look();
    channel_strip_set_name(st->strip, strip_long_name(STRIP_AUX, arg));
    st->set_tag_text(strip_shown_name(STRIP_AUX, arg));
    st->retranslate();

    st->request_strip();
    param_request(PARAM_AUX_FOLLOW);
    panel_refresh_all();
    text_entry_hide_icon();

    st->meters.set_strips({{STRIP_AUX, static_cast<uint8_t>(arg)}});
    st->meters.start();

    // The limiter editor follows the output, even while it is not shown.
    st->sub_host->hide();
    // This shows the page only inside its host, and a child of a hidden widget stays invisible, so
    // the editor is entered for the new output without appearing.
    page_host_show(st->sub_host, PAGE_OUTCOMP, arg);
    st->model->clear();
    strip_page_update_band_arrows(st);
}

}  // namespace

const page_desc output_page_desc =
    strip_page_desc(PAGE_OUTPUT, "output", output_create, strip_page_leave, output_enter);

QWidget* output_page_get() {
    return the_page;
}

output_page_state* output_page_state_get() {
    return page_record<output_page_state>(the_page);
}

// The overview is opened after nav_to because output_enter hides the sub-page host. If the
// navigation was refused or the index was out of range, the indexes differ and no overview opens
// over the wrong output.
void output_page_return_to_overview(int index) {
    nav_to(PAGE_OUTPUT, index);
    if (output_page_state* st = output_page_state_get(); st && st->index == index)
        st->open_overview();
}
