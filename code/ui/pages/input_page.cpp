/*
 * Builds and runs the page that edits one input channel, reusing a single set of widgets whichever
 * channel is entered. input_create lays out the tiles, the buttons and the strip once and maps
 * each editable widget to a sub-parameter; input_enter then points the record and the editing
 * model at a channel and requests its values. Changes come back through own_param, which repaints
 * the tile or strip control that belongs to the changed id. For a configured stereo pair the right
 * main send is read and written on the partner channel, so edited_id and own_param have to agree
 * on that redirection.
 */
#include "pages/input_page.h"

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

// A QPointer turns null by itself when the page is destroyed, so the getters at the end cannot
// return a dangling page.
QPointer<QWidget> the_page;

constexpr int CHANNEL_SUBS = PARAM_CHANNEL_SUBS;  // 58
constexpr int AUX_SENDS = STRIP_PAGE_AUX_SENDS;
// The pan constants are stored parameter words, written by click_link without value_from_display;
// 100 is the midpoint of the range 0 to 200.
constexpr int PAN_CENTRE = 100;
constexpr int PAN_LEFT = 0;
constexpr int PAN_RIGHT = 200;
constexpr int METER_MAX = 120;
// Channel 12's meter shows the louder of itself and channel 14.
constexpr int METER_MERGE_CHANNEL = 12;
// Both meter numbers are zero-based indexes, since they are compared with the page argument, which
// starts at 0.
constexpr int METER_MERGE_PARTNER = 14;

constexpr int BORDER = 2;
constexpr int LINK_RADIUS = 6;
constexpr int SEND_MIN_WIDTH = 100;
constexpr int PAN_GLOW_OPA = 153;
constexpr int PAN_GLOW_WIDTH = 12;
constexpr int PAN_GLOW_SPREAD = 5;

constexpr char KNOB_GREY[] = "res/assets/slider/normal/img_slider_grey.png";
constexpr char KNOB_GREEN[] = "res/assets/slider/normal/img_slider_green.png";

// The shared frame description and this page's tile array must name the same tile as left main
// send; the build stops if one is changed alone.
static_assert(STRIP_PAGE_INPUT.main_tile == INPUT_SEND_MAIN_L);

}  // namespace

// ---- input_page_state ---------------------------------------------------------------------------

input_page_state::input_page_state(QWidget* p) : strip_page_state(p, STRIP_PAGE_INPUT) {}

bool input_page_state::configured_pair() const {
    return strip_is_stereo(STRIP_CHANNEL, channel);
}

// Changes nothing but the right main send of a configured pair. With such a pair on channels 4 and
// 5 and the page on 4, that send's id for channel 4 becomes the one for channel 5; all other ids
// pass through. The editing model calls this as its resolver.
uint16_t input_page_state::edited_id(uint16_t id) const {
    if (param_block(id) == BLOCK_CHANNEL && param_index(id) == channel &&
        param_sub(id) == CH_SEND_MAIN_R && configured_pair())
        return param_id(BLOCK_CHANNEL, channel + 1, CH_SEND_MAIN_R);
    return id;
}

void input_page_state::refresh_send_titles() {
    strip_page_set_aux_titles(sends.data());
    param_tile_set_title(sends[6], strip_long_name(STRIP_EFFECT, 0));
    param_tile_set_title(sends[7], strip_long_name(STRIP_EFFECT, 1));
    param_tile_set_title(sends[INPUT_SEND_MAIN_L], ::tr("主输出(左)"));
    param_tile_set_title(sends[INPUT_SEND_MAIN_R], ::tr("主输出(右)"));
}

void input_page_state::retranslate() {
    strip_page_retranslate(this);
    char text[64];
    // Channels count from 0 but the label counts from 1, and OR with 1 gives the first label
    // number of the pair for either member: channels 4 and 5 both produce 5 and 6.
    std::snprintf(text, sizeof text, ::tr("链接%d&%d"), channel | 1, (channel | 1) + 1);
    link->setText(QString::fromUtf8(text));
    dynamics->setText(strip_page_tr("噪声门／限幅"));
    param_tile_set_title(gain, ::tr("前置增益"));
    param_tile_set_title(balance, ::tr("平衡"));
    param_tile_set_title(phase, ::tr("相位"));
    refresh_send_titles();
}

// One strip serves every channel, so both the pair and the single case set each property
// explicitly. Leaving one out of either branch would let the look of the previously entered
// channel show through. A configured pair has no gain tile or link button here.
void input_page_state::apply_strip_look() {
    const bool pair = configured_pair();
    box_look look = strip->name_tag()->look();
    look.bg = pair ? rgb888(PALETTE_GREEN_MAIN) : rgb565(COLOR_TAG_CHANNEL);
    strip->name_tag()->set_look(look);
    strip->strip_fader()->set_knob_image(pair ? KNOB_GREEN : KNOB_GREY);
    if (pair)
        channel_strip_hide_phantom(strip);
    else
        channel_strip_show_phantom(strip);
    channel_strip_set_meter_layout(strip, pair ? METER_LAYOUT_TWO : METER_LAYOUT_ONE);
    gain->setVisible(!pair);
    link->setVisible(!pair);
    // The meter goes back to 0 so that the previous channel's last level does not linger until new
    // readings arrive.
    channel_strip_set_meter_range(strip, -1, 0, METER_MAX);
    channel_strip_set_meter(strip, -1, 0);
}

// The strip control already holds its new state when this runs, so the value is read from the
// widget and written to the parameter. Pan needs value_from_display because the slider works in
// display units.
void input_page_state::own_strip_action(int action) {
    switch (action) {
        case STRIP_ACTION_PHANTOM:
            param_set(id(CH_PHANTOM), channel_strip_is_phantom_on(strip) ? 1 : 0);
            break;
        case STRIP_ACTION_PAN:
            param_set(id(CH_PAN), value_from_display(KIND_PAN, channel_strip_get_pan(strip)));
            break;
        default:
            break;
    }
}

void input_page_state::click_link() {
    undo_action_scope action("立体声连接");  // the link, the copied settings and the pans
    // The copy runs from the channel on the page to its neighbour, but the pans depend on position
    // alone. Pressing link on channel 5 gives partner 5 ^ 1 = 4, so 4 takes over the settings of
    // 5, then 4 is panned left and 5 right.
    const int even = channel & ~1, odd = channel | 1;
    auto pan_to = [](int ch, uint16_t v) {
        const uint16_t id = param_id(BLOCK_CHANNEL, ch, CH_PAN);
        // The quiet write is followed by an explicit notification, so the balance tile and the
        // strip's pan are repainted when this is the shown channel.
        param_set_quiet(id, v);
        param_notify(id);
    };
    if (stereo_link_get(BLOCK_CHANNEL, channel)) {
        stereo_link_set(BLOCK_CHANNEL, channel, false);
        pan_to(even, PAN_CENTRE);
        pan_to(odd, PAN_CENTRE);
    } else {
        const int partner = channel ^ 1;
        for (int sub = 0; sub < CHANNEL_SUBS; ++sub) {
            const uint16_t from = param_id(BLOCK_CHANNEL, channel, sub);
            // Pan is left out of the copy because the two sides receive opposite pans below.
            if (param_kind(from) == KIND_PAN) continue;
            const uint16_t v = param_get(from);
            param_set_quiet(param_id(BLOCK_CHANNEL, partner, sub), v);
        }
        pan_to(even, PAN_LEFT);
        pan_to(odd, PAN_RIGHT);
        stereo_link_set(BLOCK_CHANNEL, channel, true);
    }
    // A checkable button flips itself on a click, so its state is set again from the stored link
    // and cannot drift from it.
    link->setChecked(stereo_link_get(BLOCK_CHANNEL, channel));
}

void input_page_state::click_dynamics() {
    sub_host->show();
    sub_host->raise();
    page_host_show(sub_host, PAGE_CHARTS, channel);
    model->clear();
}

// Returns true when the change has been dealt with here and false to leave it to the caller. The
// aux sends and the left main send have no case below and so return false.
bool input_page_state::own_param(uint16_t changed, uint16_t value, bool) {
    if (changed == PARAM_STEREO_LINK_CHANNEL) {
        link->setChecked(stereo_link_get(BLOCK_CHANNEL, channel));
        return true;
    }
    if (param_block(changed) != BLOCK_CHANNEL) return false;
    const int at = param_index(changed), sub = param_sub(changed);
    auto show_send = [changed, value](param_tile* t) { strip_page_show_send(t, changed, value); };
    // A configured pair shows the partner's right main send as its own.
    if (sub == CH_SEND_MAIN_R && configured_pair()) {
        if (at == channel + 1) show_send(sends[INPUT_SEND_MAIN_R]);
        // The pair's own right main word is claimed without being shown; otherwise it would
        // overwrite the partner's value on the same tile.
        return at == channel || at == channel + 1;
    }
    if (at != channel) return false;
    switch (sub) {
        case CH_PHANTOM:
            channel_strip_set_phantom(strip, value != 0);
            break;
        case CH_GAIN:
            param_tile_set_value(gain, param_text(changed));
            break;
        case CH_POLARITY:
            param_tile_set_value(phase, param_text(changed));
            break;
        case CH_PAN:
            param_tile_set_value(balance, param_text(changed));
            channel_strip_set_pan(strip, static_cast<int>(param_display_value(changed)));
            break;
        case CH_SEND_FX:
        case CH_SEND_FX + 1:
            // The effect tiles follow the aux tiles, so the second effect send lands on tile 6 + 1
            // = 7.
            show_send(sends[AUX_SENDS + sub - CH_SEND_FX]);
            break;
        default:
            return false;
    }
    return true;
}

void input_page_state::shown() {
    back_to = strip_return_handover();
}

uint8_t input_page_state::meter_level(int which, uint8_t level) {
    if (channel != METER_MERGE_CHANNEL) return level;
    if (const auto other = strip_meter_param(STRIP_CHANNEL, METER_MERGE_PARTNER)) {
        // A meter word carries two level bytes. The second meter takes the high byte, and the
        // first takes the high or low one as high_byte says.
        const uint16_t v = meter_word(other->id);
        const uint8_t partner =
            static_cast<uint8_t>(which == 1 || other->high_byte ? v >> 8 : v & 0xFF);
        // Levels compare as signed bytes: 0xF6 is -10 and loses to 0x05, whereas an unsigned
        // comparison would let it win.
        if (static_cast<int8_t>(partner) > static_cast<int8_t>(level)) level = partner;
    }
    return level;
}

// ---- Page hooks ---------------------------------------------------------------------------------

namespace {

void input_create(QWidget* page, int) {
    auto* st = new input_page_state(page);
    const strip_page_areas areas = st->build_frame();
    QWidget* lower = areas.lower;
    QWidget* left =
        strip_page_box(lower, size_pct(36), size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_CENTER, 4);
    QWidget* link_row =
        strip_page_box(left, size_pct(100), -1, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, 4);
    obj_set_pad(link_row, 8, 8, 8, 8);
    st->link = strip_page_button(link_row, -1, size_pct(100), LINK_RADIUS, BORDER);
    st->link->setCheckable(true);
    st->link->set_background(rgb565(COLOR_BUTTON), rgb888(PALETTE_GREEN_MAIN),
                             rgb888(PALETTE_GREEN_MAIN));
    st->dynamics = strip_page_button(link_row, size_pct(50), size_pct(100), LINK_RADIUS, BORDER);
    st->dynamics->set_background(rgb565(COLOR_BUTTON), rgb888(PALETTE_BLUE_MAIN));
    QWidget* tile_row =
        strip_page_box(left, size_pct(100), -1, FLEX_ROW, FLEX_START, FLEX_CENTER, 4);
    st->gain = strip_page_tile(tile_row, 0);
    st->balance = strip_page_tile(tile_row, 0);
    st->phase = strip_page_tile(tile_row, 0);
    // Placeholder texts, shown until the first notifications for a channel replace them.
    param_tile_set_value(st->gain, "0dB");
    param_tile_set_value(st->balance, "L = R");
    param_tile_set_value(st->phase, "0");

    auto* separator = new QWidget(lower);
    box_style(separator, 1, size_pct(100), 0, OPA_COVER, COLOR_SEPARATOR, 0, 0);

    QWidget* send_block =
        strip_page_box(lower, -1, size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_START, 4);
    for (int row = 0; row < 2; ++row) {
        QWidget* r =
            strip_page_box(send_block, size_pct(100), -1, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, 4);
        for (int k = 0; k < 5; ++k) {
            param_tile* t = strip_page_tile(r, SEND_MIN_WIDTH);
            param_tile_set_value(t, "0.0dB");
            // The tiles fill row by row: row 1, column 3 is tile 8, the left main send. The order
            // has to match the titles in refresh_send_titles and the sub-parameter mapping below.
            st->sends[row * 5 + k] = t;
        }
    }

    // Right column: the channel's strip.
    QWidget* step_column = strip_page_build_strip(st, page, areas);
    channel_strip* s = st->strip;
    s->pan_slider()->setCheckable(true);
    s->pan_slider()->set_checked_glow(rgb565(COLOR_PAN_GLOW), PAN_GLOW_WIDTH, PAN_GLOW_SPREAD,
                                      PAN_GLOW_OPA);
    st->send_tiles = st->sends;

    // The editing model.
    st->model = new edit_model(st, BLOCK_CHANNEL);
    // Without this resolver an edit on a pair's right main tile would go to this channel's own
    // word, while own_param displays the partner's.
    st->model->set_resolver([st](uint16_t id) { return st->edited_id(id); });
    strip_page_add_steps(st, step_column);
    strip_page_add_sub_host(st, page, PAGE_CHARTS);

    std::vector<QWidget*> members(st->tabs.begin(), st->tabs.end());
    for (QWidget* w : {static_cast<QWidget*>(st->gain), static_cast<QWidget*>(st->balance),
                       static_cast<QWidget*>(st->phase), static_cast<QWidget*>(s->pan_slider())})
        members.push_back(w);
    members.insert(members.end(), st->sends.begin(), st->sends.end());
    st->model->set_members(members);
    st->model->set_untyped({st->phase});
    st->add_eq_tabs();
    param_map_set(st->gain, CH_GAIN);
    param_map_set(st->balance, CH_PAN);
    // The balance tile and the strip's pan slider share one parameter, so own_param updates both
    // for a pan change.
    param_map_set(s->pan_slider(), CH_PAN);
    param_map_set(st->phase, CH_POLARITY);
    for (int n = 0; n < AUX_SENDS; ++n)
        param_map_set(st->sends[n], CH_SEND_AUX + n);
    param_map_set(st->sends[6], CH_SEND_FX);
    param_map_set(st->sends[7], CH_SEND_FX + 1);
    param_map_set(st->sends[INPUT_SEND_MAIN_L], CH_SEND_MAIN_L);
    param_map_set(st->sends[INPUT_SEND_MAIN_R], CH_SEND_MAIN_R);

    // Aux and effect sends switch on and off by a long press; the mains do not.
    for (int n = 0; n < INPUT_SEND_MAIN_L; ++n) {
        param_tile* t = st->sends[n];
        press_watch_add(t, {nullptr, [st, t] { st->model->toggle_on_flag(t); }, nullptr});
    }
    st->connect_frame();
    QObject::connect(st->link, &QAbstractButton::clicked, st, [st] { st->click_link(); });
    QObject::connect(st->dynamics, &QAbstractButton::clicked, st, [st] { st->click_dynamics(); });

    // The titles are written into the tiles, so this has to wait until all of them exist.
    st->retranslate();
    the_page = page;
}

void input_enter(QWidget* page, int arg) {
    input_page_state* st = page_record<input_page_state>(page);
    if (!st || arg < 0 || arg >= STRIP_CHANNEL_COUNT) return;
    st->back_to = strip_return_handover();
    // The channel must be set before the calls below: the link label, the pair test and the strip
    // look all read it. It is a reference to the base record's index, so the shared code sees the
    // same number.
    st->channel = arg;
    st->model->set_index(arg);
    channel_strip_set_name(st->strip, strip_long_name(STRIP_CHANNEL, arg));
    st->set_tag_text(strip_shown_name(STRIP_CHANNEL, arg));
    st->retranslate();
    st->apply_strip_look();

    st->request_strip();
    // The right main tile of a pair displays a word of the next channel, so that word is requested
    // and notified separately from the channel's own strip.
    if (st->configured_pair()) {
        const uint16_t partner = param_id(BLOCK_CHANNEL, arg + 1, CH_SEND_MAIN_R);
        param_request(partner);
        param_notify(partner);
    }
    param_notify(PARAM_STEREO_LINK_CHANNEL);
    panel_refresh_all();
    text_entry_hide_icon();

    st->meters.set_strips({{STRIP_CHANNEL, static_cast<uint8_t>(arg)}});
    std::vector<uint16_t> requests;
    // Channel 12 asks for its own meter and for that of channel 14, which meter_level merges;
    // channel 5 asks for its own and skips 14.
    for (int ch : {arg, METER_MERGE_PARTNER}) {
        if (ch != arg && arg != METER_MERGE_CHANNEL) continue;
        if (const auto m = strip_meter_param(STRIP_CHANNEL, ch)) requests.push_back(m->id);
    }
    st->meters.set_requests(std::move(requests));
    st->meters.start();

    // The overlay is put away on entry, but its charts page is still given the new channel, so it
    // does not stay on the previous one.
    st->sub_host->hide();
    page_host_show(st->sub_host, PAGE_CHARTS, arg);
    st->model->clear();
}

}  // namespace

const page_desc input_page_desc =
    strip_page_desc(PAGE_INPUT, "input", input_create, strip_page_leave, input_enter);

QWidget* input_page_get() {
    return the_page;
}

input_page_state* input_page_state_get() {
    return page_record<input_page_state>(the_page);
}
