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
#include "pages/global_bar.h"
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

QPointer<QWidget> the_page;

constexpr int OUTPUT_SUBS = PARAM_AUX_SUBS;  // 48
constexpr int RESET_FIRST_SUB = AUX_EQ_ON;   // 14..47: the equaliser
constexpr int RESET_LAST_SUB = 47;
constexpr int METER_MAX = 120;
// Members panel of the main output: the follow mask's low bits in the top of the first word.
constexpr int MEMBERS_LO_SHIFT = 28;
constexpr int MEMBERS_HI_SHIFT = 4;
constexpr uint32_t MEMBERS_HI_MASK = 0xFFF;

constexpr int SETTINGS_ROW_HEIGHT = 101;
constexpr int TILE_MIN_WIDTH = 100;
constexpr int BUTTON_BLOCK_GROW = 3;
constexpr int BUTTON_BLOCK_PAD = 8;
constexpr int BUTTON_RADIUS = 6;

constexpr double BAND_FREQS[OUTPUT_BANDS] = {50,       117.677,  276.959, 651.836,
                                             1534.127, 3610.641, 8497.812};

constexpr char KNOB_BLUE[] = "res/assets/slider/normal/img_slider_blue.png";
constexpr char KNOB_RED[] = "res/assets/slider/normal/img_slider_red.png";

constexpr int TAB_HPF = STRIP_PAGE_TAB_HPF;
constexpr int TAB_LPF = STRIP_PAGE_TAB_LPF;
constexpr int TAB_BAND = STRIP_PAGE_TAB_BAND;

strip_button* panel_button(QWidget* parent) {
    strip_button* b = strip_page_button(parent, -1, size_pct(100), BUTTON_RADIUS, 1);
    b->set_background(rgb565(COLOR_BUTTON), palette_main(PALETTE_BLUE));
    return b;
}

}  // namespace

// ---- output_page_state --------------------------------------------------------------------------

output_page_state::output_page_state(QWidget* p)
    : QObject(p), page(p), meters([this](size_t, int which, uint8_t level) {
          channel_strip_step_meter(strip, which, level);
      }) {}

output_page_state::~output_page_state() = default;

uint16_t output_page_state::id(int sub) const {
    return param_id(BLOCK_AUX, index, sub);
}

bool output_page_state::is_main() const {
    return index >= OUTPUT_MAIN;
}

void output_page_state::retranslate() {
    strip_page_retranslate(this);
    param_tile_set_title(delay, ::tr("延时"));
    param_tile_set_title(phase, ::tr("相位"));
    param_tile_set_title(shift, ::tr("移频"));
    limiter_button->setText(strip_page_tr("限幅"));
    input_button->setText(strip_page_tr("输入"));
    group_button->setText(strip_page_tr("辅助输出群组"));
}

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
    const uint32_t m = mask;
    channel_strip_set_members(strip, m << MEMBERS_LO_SHIFT,
                              (m >> MEMBERS_HI_SHIFT) & MEMBERS_HI_MASK);
}

void output_page_state::strip_action(int action) {
    switch (action) {
        case STRIP_ACTION_ENTER:
            nav_to(PAGE_HOME_LAYER, LAYER_ARG_CURRENT);
            break;
        case STRIP_ACTION_MUTE:
            param_set(id(AUX_ON), channel_strip_is_muted(strip) ? 0 : 1);
            break;
        case STRIP_ACTION_LISTEN:
            param_set(id(AUX_SOLO_L), channel_strip_is_listening(strip) ? LEVEL_UNITY : 0);
            break;
        case STRIP_ACTION_NAME:
            rename();
            break;
        case STRIP_ACTION_FADER: {
            const uint16_t raw =
                value_from_display(KIND_FADER, fader_get_value(strip->strip_fader()) / 10.0);
            const uint16_t v =
                static_cast<uint16_t>((param_get(id(AUX_FADER)) & LEVEL_FLAGS) | raw);
            param_set_quiet(id(AUX_FADER), v);
            global_bar_set_fader(BLOCK_AUX, index, level_db(v));
            break;
        }
        default:
            break;
    }
}

void output_page_state::rename() {
    strip_page_rename(this, this, STRIP_AUX, index, [this](int i, const char* name) {
        if (i == index) strip_page_set_tag_text(strip, name);
    });
}

void output_page_state::graph_changed(eq_band* band) {
    int tab = -1;
    if (band == graph->hpf()) {
        param_set(id(AUX_HP_FREQ), value_from_display(KIND_HP_FREQ, eq_band_get_freq(*band)));
        tab = TAB_HPF;
    } else if (band == graph->lpf()) {
        param_set(id(AUX_LP_FREQ), value_from_display(KIND_LP_FREQ, eq_band_get_freq(*band)));
        tab = TAB_LPF;
    } else {
        for (int b = 0; b < OUTPUT_BANDS; ++b) {
            if (graph->band(b) != band) continue;
            const double freq = band->freq, gain_db = band->gain;
            param_set(id(AUX_BAND_FREQ + 4 * b), value_from_display(KIND_BAND_FREQ, freq));
            param_set(id(AUX_BAND_GAIN + 4 * b), value_from_display(KIND_BAND_GAIN, gain_db));
            tab = TAB_BAND + b;
        }
    }
    if (tab < 0) return;
    model->check(tabs[tab]);
    // The tab of the dragged band is brought into view.
    if (tab >= TAB_BAND) band_row->scroll_to_view(tabs[tab], true);
}

void output_page_state::click_reset() {
    for (int sub = RESET_FIRST_SUB; sub <= RESET_LAST_SUB; ++sub)
        param_set(id(sub), param_default(id(sub)));
}

void output_page_state::click_bypass() {
    param_set_quiet(id(AUX_EQ_ON), bypass->isChecked() ? 0 : 1);
}

void output_page_state::open_sub_page(int page_id) {
    sub_page_open(sub_host, page_id, index);
    model->clear();
}

void output_page_state::open_overview() {
    open_sub_page(PAGE_CHINFO);
    send_overview_set_destination(STRIP_AUX, index);
}

void output_page_state::on_param(uint16_t changed, uint16_t value, bool) {
    if (changed == PARAM_AUX_FOLLOW) {
        if (is_main()) show_members(value);
        return;
    }
    if (param_block(changed) != BLOCK_AUX || param_index(changed) != index) return;
    const int sub = param_sub(changed);
    const int kind = param_kind(changed);
    switch (sub) {
        case AUX_FADER:
            channel_strip_set_fader(strip, param_scaled(changed));
            break;
        case AUX_POLARITY:
            param_tile_set_value(phase, param_text(changed));
            break;
        case AUX_ON:
            channel_strip_set_mute(strip, value == 0);
            break;
        case AUX_SHIFT:
            param_tile_set_value(shift, param_text(changed));
            break;
        case AUX_DELAY:
            param_tile_set_value(delay, param_text(changed));
            break;
        case AUX_SOLO_L:
            channel_strip_set_listen(strip, level_is_audible(value));
            break;
        case AUX_EQ_ON:
            bypass->setChecked(value == 0);
            break;
        case AUX_HP_SHAPE:
            strip_page_show_filter_type(this, TAB_HPF, graph->hpf(), value);
            break;
        case AUX_HP_FREQ:
            strip_page_show_filter_freq(this, TAB_HPF, graph->hpf(), changed);
            break;
        case AUX_LP_SHAPE:
            strip_page_show_filter_type(this, TAB_LPF, graph->lpf(), value);
            break;
        case AUX_LP_FREQ:
            strip_page_show_filter_freq(this, TAB_LPF, graph->lpf(), changed);
            break;
        default:
            if (sub > AUX_BAND_TYPE && sub < AUX_BAND_TYPE + 4 * OUTPUT_BANDS &&
                kind >= KIND_BAND_FREQ && kind <= KIND_BAND_Q) {
                strip_page_show_band_value(this, (sub - AUX_BAND_TYPE) / 4, changed);
            }
            break;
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

void build_model(output_page_state* st) {
    st->model = new edit_model(st, BLOCK_AUX);
    std::vector<QWidget*> members(st->tabs.begin(), st->tabs.end());
    members.push_back(st->delay);
    members.push_back(st->phase);
    members.push_back(st->shift);
    st->model->set_members(members);
    st->model->set_untyped({st->phase});
    st->model->add_tab({st->tabs[TAB_HPF], {AUX_HP_FREQ, AUX_HP_SHAPE, AUX_HP_SHAPE}, true});
    st->model->add_tab({st->tabs[TAB_LPF], {AUX_LP_FREQ, AUX_LP_SHAPE, AUX_LP_SHAPE}, true});
    for (int b = 0; b < OUTPUT_BANDS; ++b)
        st->model->add_tab({st->tabs[TAB_BAND + b],
                            {AUX_BAND_FREQ + 4 * b, AUX_BAND_GAIN + 4 * b, AUX_BAND_Q + 4 * b},
                            false});
    param_map_set(st->delay, AUX_DELAY);
    param_map_set(st->phase, AUX_POLARITY);
    param_map_set(st->shift, AUX_SHIFT);
}

void output_create(QWidget* page, int) {
    auto* st = new output_page_state(page);
    const strip_page_areas areas =
        strip_page_build_frame(st, page,
                               [](eq_graph*, eq_band* band, void* data) {
                                   static_cast<output_page_state*>(data)->graph_changed(band);
                               },
                               st, {BAND_FREQS, true});
    build_settings_row(st, areas.lower);

    // Right column: the output strip.
    QWidget* step_column = strip_page_build_strip(st, page, areas);
    channel_strip* s = st->strip;
    box_look tag = s->name_tag()->look();
    tag.bg = rgb565(COLOR_TAG_AUX);
    s->name_tag()->set_look(tag);
    s->strip_fader()->set_knob_image(KNOB_BLUE);
    channel_strip_hide_phantom(s);
    channel_strip_hide_pan(s);
    channel_strip_set_meter_layout(s, METER_LAYOUT_ONE);
    channel_strip_set_meter_range(s, -1, 0, METER_MAX);
    channel_strip_set_meter(s, -1, 0);
    channel_strip_set_handler(
        s, [st](channel_strip*, int action, uint32_t) { st->strip_action(action); }, 0);

    build_model(st);
    strip_page_add_steps(st, step_column);
    static constexpr int SUB_PAGES[] = {PAGE_OUTCOMP, PAGE_OUTLINK, PAGE_CHINFO};
    strip_page_add_sub_host(st, page, SUB_PAGES);

    QObject::connect(st->reset, &QAbstractButton::clicked, st, [st] { st->click_reset(); });
    QObject::connect(st->bypass, &QAbstractButton::clicked, st, [st] { st->click_bypass(); });
    QObject::connect(st->limiter_button, &QAbstractButton::clicked, st,
                     [st] { st->open_sub_page(PAGE_OUTCOMP); });
    QObject::connect(st->group_button, &QAbstractButton::clicked, st,
                     [st] { st->open_sub_page(PAGE_OUTLINK); });
    QObject::connect(st->input_button, &QAbstractButton::clicked, st,
                     [st] { st->open_overview(); });
    // The output page is reached from the layer page only: back always leads there.
    QObject::connect(st->back, &image_view::clicked, st, [] { strip_return_go({}); });

    st->retranslate();
    the_page = page;
}

std::pair<const page_desc*, QWidget*> sub_page(output_page_state* st) {
    return st && st->sub_host ? page_host_current(st->sub_host)
                              : std::pair<const page_desc*, QWidget*>{nullptr, nullptr};
}

void output_enter(QWidget* page, int arg) {
    output_page_state* st = page_record<output_page_state>(page);
    if (!st || arg < 0 || arg >= STRIP_AUX_COUNT) return;
    st->index = arg;
    st->model->set_index(arg);
    st->apply_strip_look();
    channel_strip_set_name(st->strip, strip_long_name(STRIP_AUX, arg));
    strip_page_set_tag_text(st->strip, strip_shown_name(STRIP_AUX, arg));
    st->retranslate();

    const uint16_t first = st->id(0);
    param_request_count(first, OUTPUT_SUBS);
    for (int sub = 0; sub < OUTPUT_SUBS; ++sub)
        param_notify(first + sub);
    param_request(PARAM_AUX_FOLLOW);
    panel_refresh_all();
    text_entry_hide_icon();

    st->meters.set_strips({{STRIP_AUX, static_cast<uint8_t>(arg)}});
    st->meters.start();

    // The limiter editor follows the output, even while it is not shown.
    st->sub_host->hide();
    page_host_show(st->sub_host, PAGE_OUTCOMP, arg);
    st->model->clear();
    strip_page_update_band_arrows(st);
}

void output_show(QWidget* page) {
    output_page_state* st = page_record<output_page_state>(page);
    if (!st) return;
    st->model->clear();
    st->model->drag_step = 0;
    if (auto [desc, sub] = sub_page(st); desc && desc->show) desc->show(sub);
}

void output_leave(QWidget* page) {
    output_page_state* st = page_record<output_page_state>(page);
    if (!st) return;
    st->meters.stop();
    text_entry_hide_icon();
    if (auto [desc, sub] = sub_page(st); desc && desc->leave) desc->leave(sub);
}

void output_encoder(QWidget* page, int source, int step) {
    output_page_state* st = page_record<output_page_state>(page);
    if (!st || source != 0) return;
    st->model->step(step);
    auto [desc, sub] = sub_page(st);
    sub_page_encoder(desc, sub, source, step);
}

void output_param_changed(QWidget* page, uint16_t id, uint16_t value, bool from_device) {
    output_page_state* st = page_record<output_page_state>(page);
    if (!st) return;
    st->on_param(id, value, from_device);
    if (auto [desc, sub] = sub_page(st); desc && desc->param_changed)
        desc->param_changed(sub, id, value, from_device);
}

void output_name_changed(QWidget* page, int slot, const char* text) {
    output_page_state* st = page_record<output_page_state>(page);
    if (!st) return;
    if (slot == strip_slot(STRIP_AUX, st->index))
        strip_page_set_tag_text(st->strip,
                                text && text[0] ? text : strip_long_name(STRIP_AUX, st->index));
    if (auto [desc, sub] = sub_page(st); desc && desc->name_changed)
        desc->name_changed(sub, slot, text);
}

}  // namespace

const page_desc output_page_desc = {
    PAGE_OUTPUT,         "output", output_create,  output_leave, output_show,
    output_enter,        nullptr,  output_encoder, nullptr,      output_param_changed,
    output_name_changed, nullptr};

QWidget* output_page_get() {
    return the_page;
}

output_page_state* output_page_state_get() {
    return page_record<output_page_state>(the_page);
}

void output_page_return_to_overview(int index) {
    nav_to(PAGE_OUTPUT, index);
    if (output_page_state* st = output_page_state_get(); st && st->index == index)
        st->open_overview();
}
