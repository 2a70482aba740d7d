/*
 * Shows the mixer strips grouped in layers, one scrollable panel per layer inside a stack, and
 * ties each strip to its parameters. layer_create builds all strips once and records them by layer
 * and by slot; the layer list drives the meters, the encoder and the link icons, while the slot
 * table lets layer_param_changed find the strip for an incoming parameter. User actions take the
 * opposite way, from a strip's handler through strip_action into a parameter write. Each strip
 * carries its type and index packed in its tag, and most methods recover both from there. The
 * meters run between layer_enter and layer_leave.
 */
#include "pages/layer_page.h"

#include <QEvent>
#include <QPointer>

#include "core/app_state.h"
#include "core/lang.h"
#include "geometry/meter_math.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "model/strip_model.h"
#include "pages/strip_page_behaviour.h"
#include "protocol/param_table.h"
#include "values/strip_buttons.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "values/value_step.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int METER_MAX = 120;
constexpr int PAN_GLOW_OPA = 153;
constexpr int PAN_GLOW_WIDTH = 12;
constexpr int PAN_GLOW_SPREAD = 5;
constexpr int ARROW_OPA = 127;
constexpr int ARROW_PRESSED_OPA = 255;
constexpr uint8_t DCA_SUB_COUNT = 9;
// The DCA membership takes four consecutive sub-parameters, and this is the last of them,
// inclusive.
constexpr int DCA_MEMBER_WORDS_LAST = DCA_MEMBERS + 3;

constexpr char IMG_ARROW_LEFT[] = "res/common/img_arrow_left.png";
constexpr char IMG_ARROW_RIGHT[] = "res/common/img_arrow_right.png";

// Becomes null by itself when the page is destroyed.
QPointer<QWidget> the_page;

// Sub-parameters of the strip controls by strip type (a strip type is its block).
strip_subs subs_of(int type) {
    return strip_subs_of(type);
}

// A tag holds the type in the high byte and the index in the low byte: type 2 with index 5 is
// packed as 0x0205, from which this returns 2 and code_index returns 5. An index must therefore
// stay below 256.
int code_type(uint16_t code) {
    return code >> 8;
}
int code_index(uint16_t code) {
    return code & 0xFF;
}

void set_tag_color(channel_strip* s, const QColor& c) {
    // The look is read, altered and written back so that everything except the background stays as
    // it was.
    box_look look = s->name_tag()->look();
    look.bg = c;
    s->name_tag()->set_look(look);
}

// Type-specific look and controls of a strip (see the layer table of strips).
void strip_setup(channel_strip* s, int type, int index) {
    // Runs once for a freshly created strip, so the cases set only what differs from the strip's
    // initial state. The grey knob remains for unpaired channels. Whether a channel counts as
    // stereo is decided at this moment and not looked at again for its appearance.
    const char* knob = "res/assets/slider/normal/img_slider_grey.png";
    switch (type) {
        case STRIP_CHANNEL:
            if (strip_is_stereo(type, index)) {
                // Green as on the home tile and the channel page: one look for a pair.
                set_tag_color(s, rgb888(PALETTE_GREEN_MAIN));
                knob = "res/assets/slider/normal/img_slider_green.png";
                channel_strip_hide_phantom(s);
                channel_strip_set_meter_layout(s, METER_LAYOUT_TWO);
            } else {
                set_tag_color(s, rgb565(COLOR_TAG_CHANNEL));
            }
            break;
        case STRIP_EFFECT:
            set_tag_color(s, rgb565(COLOR_TAG_EFFECT));
            knob = "res/assets/slider/normal/img_slider_gold.png";
            channel_strip_hide_phantom(s);
            channel_strip_hide_pan(s);
            channel_strip_show_caption(s);
            s->caption()->set_wrap(true);  // long effect names take two lines
            break;
        case STRIP_AUX:
            channel_strip_hide_phantom(s);
            channel_strip_hide_pan(s);
            if (index == STRIP_AUX_MAIN) {
                set_tag_color(s, rgb565(COLOR_TAG_MAIN));
                knob = "res/assets/slider/normal/img_slider_red.png";
                channel_strip_set_meter_layout(s, METER_LAYOUT_TWO);
                channel_strip_show_members(s);
                // The member display starts empty and is filled when PARAM_AUX_FOLLOW reaches
                // layer_param_changed.
                channel_strip_set_members(s, 0, 0);
                if (level_meter* m = s->meter(0)) m->show();
            } else {
                set_tag_color(s, rgb565(COLOR_TAG_AUX));
                knob = "res/assets/slider/normal/img_slider_blue.png";
            }
            break;
        case STRIP_DCA:
            set_tag_color(s, rgb565(COLOR_TAG_DCA));
            knob = "res/assets/slider/normal/img_slider_orange.png";
            channel_strip_show_members(s);
            channel_strip_hide_listen(s);
            break;
        default:
            break;
    }
    s->strip_fader()->set_knob_image(knob);
}

}  // namespace

// ---- layer_page_state -------------------------------------------------------------------------

layer_page_state::layer_page_state(QWidget* p)
    : QObject(p), page(p), meters([this](size_t i, int which, uint8_t level) {
          // The index i is a position in the list last given to the meter driver. It fits the
          // shown layer's strips only because show_layer builds that list from the same vector in
          // the same order.
          channel_strip* s = layers[shown_layer].strips[i];
          channel_strip_step_meter(s, which, level);
      }) {}

// The record is a child object of the page and is deleted with it; the radio group is released by
// hand here.
layer_page_state::~layer_page_state() {
    radio_group_free(pan_selection);
}

// Accepts the block number of an arbitrary parameter as its type, so the range test comes before
// the slot lookup. Blocks that are not strips, and indexes without a slot, give null, and callers
// have to check for it.
channel_strip* layer_page_state::strip_of(int type, int index) const {
    if (type < STRIP_CHANNEL || type > STRIP_DCA) return nullptr;
    const int slot = strip_slot(type, index);
    return slot >= 0 && slot < STRIP_SLOT_COUNT ? strip_of_slot[slot] : nullptr;
}

bool layer_page_state::eventFilter(QObject* watched, QEvent* event) {
    // An event filter runs before the page itself handles the resize, when the scroll extents are
    // still the old ones. The zero-delay call puts the arrow update after that, and returning
    // false lets the event continue to the page.
    if (watched == page && event->type() == QEvent::Resize)
        call_later([this](void*, QWidget*) { update_arrows(); }, nullptr, page, 0);
    return false;
}

// Switches the stack, the layer number and the meter list together; the meter callback relies on
// the last two agreeing. A layer out of range leaves everything as it is.
void layer_page_state::show_layer(int layer) {
    if (layer < 0 || layer >= LAYER_COUNT) return;
    stack_view_show_index(stack, layer);
    shown_layer = layer;
    std::vector<strip_ref> shown;
    for (channel_strip* s : layers[layer].strips)
        shown.push_back({static_cast<uint8_t>(code_type(s->tag())),
                         static_cast<uint8_t>(code_index(s->tag()))});
    meters.set_strips(std::move(shown));
}

void layer_page_state::update_arrows() {
    QWidget* shown = stack_view_visible(stack);
    auto* panel = qobject_cast<layer_panel*>(shown);
    // With no layer panel visible there is nothing to scroll, so both arrows disappear.
    if (!panel) {
        left_arrow->hide();
        right_arrow->hide();
        return;
    }
    // An arrow is visible only while there is content left to scroll to on its side.
    left_arrow->setVisible(panel->scroll_left() > 0);
    right_arrow->setVisible(panel->scroll_right() > 0);
    left_arrow->raise();
    right_arrow->raise();
}

// Hides the link icons of every layer and then places those of the shown one. A pair contributes
// only its left strip, so it gets one entry rather than two.
void layer_page_state::link_layout() {
    for (layer& l : layers)
        l.link_icons.hide();
    layer& l = layers[shown_layer];
    // The pending layout has to be carried out first, because geometry() below would otherwise
    // return outdated positions.
    obj_update_layout(l.panel);
    std::vector<QRect> left_strips;
    for (channel_strip* s : l.strips) {
        const int type = code_type(s->tag()), index = code_index(s->tag());
        if ((type == STRIP_CHANNEL || type == STRIP_AUX) && stereo_link_is_left(type, index))
            left_strips.push_back(s->geometry());  // content coordinates: scrolled with the row
    }
    l.link_icons.show_at(left_strips);
}

void layer_page_state::strip_action(channel_strip* s, int action) {
    const int type = code_type(s->tag()), n = code_index(s->tag());
    const strip_subs subs = subs_of(type);
    switch (action) {
        case STRIP_ACTION_ENTER:
            nav_to(strip_page_of(type), n);
            break;
        case STRIP_ACTION_MUTE: {
            const uint16_t id = param_id(type, n, subs.on);
            // Mute is a toggle of the stored word: the current parameter is read and its muted
            // state inverted, without asking the button.
            param_set_quiet(id, strip_mute_word(!strip_muted(param_get(id))));
            break;
        }
        case STRIP_ACTION_LISTEN: {
            const uint16_t id = param_id(type, n, subs.listen);
            const bool on = channel_strip_is_listening(s);
            // Listen takes the new state from the strip instead, and passes the present word along
            // so that the replacement is formed from it.
            param_set_quiet(id, strip_listen_word(type, on, param_get(id)));
            break;
        }
        case STRIP_ACTION_PHANTOM:
            // The sub-parameter numbers of a channel have a different meaning in other blocks, so
            // phantom and pan are written for channel strips only.
            if (type == STRIP_CHANNEL)
                param_set_quiet(param_id(type, n, CH_PHANTOM),
                                channel_strip_is_phantom_on(s) ? 1 : 0);
            break;
        case STRIP_ACTION_PAN:
            if (type == STRIP_CHANNEL)
                param_set_quiet(param_id(type, n, CH_PAN),
                                value_from_display(KIND_PAN, channel_strip_get_pan(s)));
            break;
        case STRIP_ACTION_FADER:
            strip_fader_moved(param_id(type, n, subs.fader), s->strip_fader());
            break;
        default:
            break;
    }
}

// Rewrites the button texts in the current language, and the tags with the names now in use. A DCA
// strip keeps the tag text it got in layer_create, and its mute button carries an on label with
// its own colours instead.
void layer_page_state::refresh_names() {
    for (layer& l : layers) {
        for (channel_strip* s : l.strips) {
            const int type = code_type(s->tag()), index = code_index(s->tag());
            if (type == STRIP_DCA) {
                s->mute_button()->setText(QString::fromUtf8(::tr("开")));
                s->mute_button()->set_background(rgb565(COLOR_STRIP_TOGGLE), rgb565(COLOR_DCA_ON),
                                                 rgb565(COLOR_DCA_ON));
            } else {
                channel_strip_set_tag_text(s, strip_shown_name(type, index));
                s->mute_button()->setText(QString::fromUtf8(::tr("静音")));
            }
            s->enter_button()->setText(QString::fromUtf8(::tr("进入")));
            s->listen_button()->setText(QString::fromUtf8(::tr("监听")));
        }
    }
}

// Turns the membership of each DCA into a 64-bit mask split over two words, one bit per strip
// slot. Slot 5 sets bit 5 of lo, and slot 35 sets bit 3 of hi. The split also keeps each shift
// below 32, since shifting a 32-bit value by 32 or more is undefined.
void layer_page_state::refresh_members() {
    for (int dca = 0; dca < STRIP_DCA_COUNT; ++dca) {
        channel_strip* s = strip_of(STRIP_DCA, dca);
        if (!s) continue;
        uint32_t lo = 0, hi = 0;
        for (int k = 0; k < STRIP_SLOT_COUNT; ++k) {
            if (!dca_member_get(dca, k)) continue;
            if (k < 32)
                lo |= 1u << k;
            else
                hi |= 1u << (k - 32);
        }
        channel_strip_set_members(s, lo, hi);
    }
}

// ---- Page hooks ---------------------------------------------------------------------------------

namespace {

void layer_create(QWidget* page, int) {
    auto* st = new layer_page_state(page);
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, 0);
    st->stack = stack_view_create(page);
    std::vector<QWidget*> mono_pans;
    for (int k = 0; k < LAYER_COUNT; ++k) {
        layer_page_state::layer& l = st->layers[k];
        l.panel = new layer_panel();
        stack_view_add(st->stack, l.panel);
        // A resized panel changes both how far it can scroll and where the pairs sit, so the
        // arrows and the link icons are brought up to date together.
        QObject::connect(l.panel, &layer_panel::size_changed, st, [st] {
            st->update_arrows();
            st->link_relayout.request();
        });
        QObject::connect(l.panel, &layer_panel::scroll_ended, st, [st] { st->update_arrows(); });
        for (const layer_entry& e : layer_entries(k)) {
            channel_strip* s = channel_strip_create(l.panel->content());
            obj_set_size(s, -1, size_pct(100));
            s->set_background(rgb565(COLOR_PANEL));
            s->set_text_color(rgb565(COLOR_WHITE));
            s->set_border(0, Qt::transparent);
            s->pan_slider()->setCheckable(true);
            s->pan_slider()->set_checked_glow(rgb565(COLOR_PAN_GLOW), PAN_GLOW_WIDTH,
                                              PAN_GLOW_SPREAD, PAN_GLOW_OPA);
            strip_setup(s, e.type, e.index);
            channel_strip_set_meter_range(s, -1, 0, METER_MAX);
            channel_strip_set_meter(s, -1, 0);
            s->strip_fader()->set_track_color(rgb565(COLOR_STRIP_FADER_LIT));
            channel_strip_set_name(s, strip_long_name(e.type, e.index));
            channel_strip_set_tag_text(s, strip_long_name(e.type, e.index));
            const uint16_t code = static_cast<uint16_t>(e.type << 8 | e.index);
            channel_strip_set_tag(s, code);
            channel_strip_set_handler(
                s,
                [st](channel_strip* strip, int action, uint32_t) {
                    st->strip_action(strip, action);
                },
                code);
            // Enters the strip in the slot table, which is how strip_of finds it for incoming
            // parameters.
            const int slot = strip_slot(e.type, e.index);
            if (slot >= 0 && slot < STRIP_SLOT_COUNT) st->strip_of_slot[slot] = s;
            l.strips.push_back(s);
            // Only the pans of unpaired channels join the selection group, so the encoder cannot
            // turn the pan of a configured pair.
            if (e.type == STRIP_CHANNEL && !strip_is_stereo(e.type, e.index))
                mono_pans.push_back(s->pan_slider());
        }
        l.link_icons.create(l.panel->content());
    }
    // Has to follow the loop, because it reads the strips of layer 0 to set up the meters.
    st->show_layer(0);

    QWidget* view = stack_view_widget(st->stack);
    // The arrows float over the stack view instead of taking part in its layout, which is why they
    // are aligned by hand and raised again later.
    st->left_arrow = obj_add_floating(new image_view(), view);
    st->right_arrow = obj_add_floating(new image_view(), view);
    for (image_view* a : {st->left_arrow, st->right_arrow}) {
        a->set_source(a == st->left_arrow ? IMG_ARROW_LEFT : IMG_ARROW_RIGHT);
        a->set_clickable(true);
        a->set_opacity(ARROW_OPA, ARROW_PRESSED_OPA);
        obj_set_size(a, SIZE_CONTENT, SIZE_CONTENT);
    }
    obj_align(st->left_arrow, ALIGN_LEFT_MID, 0, 0);
    obj_align(st->right_arrow, ALIGN_RIGHT_MID, 0, 0);
    // The layer is looked up at the time of the click, so one pair of arrows serves all layers.
    // The emptiness test is needed because front() and back() are undefined on an empty vector.
    QObject::connect(st->left_arrow, &image_view::clicked, st, [st] {
        const auto& l = st->layers[st->shown_layer];
        if (!l.strips.empty()) l.panel->scroll_to_view(l.strips.front(), true);
    });
    QObject::connect(st->right_arrow, &image_view::clicked, st, [st] {
        const auto& l = st->layers[st->shown_layer];
        if (!l.strips.empty()) l.panel->scroll_to_view(l.strips.back(), true);
    });

    // One group spans every layer, so at most one pan is selected on the whole page, possibly on a
    // layer that is not shown.
    st->pan_selection = radio_group_create(mono_pans.data(), static_cast<int>(mono_pans.size()));
    page->installEventFilter(st);
    the_page = page;
}

void layer_show(QWidget* page) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    st->refresh_names();
    // Each value is both requested and notified, so the strip is painted from the stored value as
    // well as from whatever the request brings.
    auto request_notify = [](int block, int index, uint8_t sub) {
        const uint16_t id = param_id(block, index, sub);
        param_request(id);
        param_notify(id);
    };
    for (int n = 0; n < STRIP_CHANNEL_COUNT; ++n)
        for (uint8_t sub : {CH_ON, CH_SOLO_L, CH_PHANTOM, CH_PAN, CH_FADER})
            request_notify(BLOCK_CHANNEL, n, sub);
    for (int n = 0; n < STRIP_AUX_COUNT; ++n)
        for (uint8_t sub : {AUX_ON, AUX_SOLO_L, AUX_FADER})
            request_notify(BLOCK_AUX, n, sub);
    for (int n = 0; n < STRIP_EFFECT_COUNT; ++n)
        for (uint8_t sub : {FX_ON, FX_SOLO_L, FX_FADER, FX_TYPE})
            request_notify(BLOCK_EFFECT, n, sub);
    for (int n = 0; n < STRIP_DCA_COUNT; ++n)
        for (uint8_t sub = 0; sub < DCA_SUB_COUNT; ++sub)
            request_notify(BLOCK_DCA, n, sub);
    // The member display of the main strip depends on this word, which is not among the strip
    // parameters requested above.
    param_request(PARAM_AUX_FOLLOW);
    param_notify(PARAM_AUX_FOLLOW);
    st->left_arrow->raise();
    st->right_arrow->raise();
}

void layer_enter(QWidget* page, int arg) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    // The placeholder argument is replaced by the current layer first; if the result is still out
    // of range, the layer already shown stays.
    if (arg == LAYER_ARG_CURRENT) arg = current_layer();
    if (arg >= 0 && arg < LAYER_COUNT) st->show_layer(arg);
    st->update_arrows();
    // No pan is selected on arrival, so the encoder does nothing until the user picks one.
    radio_group_select(st->pan_selection, nullptr);
    // The notification returns through layer_param_changed, which requests a new placement of the
    // link icons for the layer now shown.
    param_notify(PARAM_STEREO_LINK_CHANNEL);
    st->meters.start();
}

void layer_leave(QWidget* page) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    // Counterpart of the start in layer_enter; without it the meters would keep running for a page
    // that has been left.
    st->meters.stop();
    radio_group_select(st->pan_selection, nullptr);
}

void layer_encoder(QWidget* page, int source, int step) {
    layer_page_state* st = page_record<layer_page_state>(page);
    // Reacts to encoder source 0 alone, and only while this page is the current one.
    if (!st || source != 0 || current_page().second != page) return;
    QWidget* selected = radio_group_selected(st->pan_selection);
    if (!selected) return;
    // Only the shown layer is searched, so a pan selected on another layer is not moved out of
    // sight. The matching strip supplies the channel index for the step.
    for (channel_strip* s : st->layers[st->shown_layer].strips) {
        if (s->pan_slider() != selected || code_type(s->tag()) != STRIP_CHANNEL) continue;
        value_step(param_id(BLOCK_CHANNEL, code_index(s->tag()), CH_PAN), step, STEP_MODE_VALUE);
        return;
    }
}

void layer_param_changed(QWidget* page, uint16_t id, uint16_t value, bool) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    if (id == PARAM_STEREO_LINK_CHANNEL) {
        st->link_relayout.request();
        return;
    }
    if (id == PARAM_AUX_FOLLOW) {
        if (channel_strip* main = st->strip_of(STRIP_AUX, STRIP_AUX_MAIN)) {
            const uint32_t mask = value;
            // Bit n of the word stands for strip slot 28 + n, so the mask straddles the two member
            // words. Bits 0 to 3 land in bits 28 to 31 of the first and bit 4 starts the second:
            // 0x0011 gives 0x10000000 and 0x1.
            channel_strip_set_members(main, mask << 28, mask >> 4);
        }
        return;
    }
    const int block = param_block(id), index = param_index(id), sub = param_sub(id);
    // The block number doubles as the strip type; parameters that belong to no strip yield null
    // and are ignored.
    channel_strip* s = st->strip_of(block, index);
    if (!s) return;
    switch (block) {
        case BLOCK_CHANNEL:
            if (sub == CH_PHANTOM)
                channel_strip_set_phantom(s, value != 0);
            else if (sub == CH_ON)
                channel_strip_set_mute(s, strip_muted(value));
            else if (sub == CH_PAN)
                channel_strip_set_pan(s, static_cast<int>(param_display_value(id)));
            else if (sub == CH_FADER)
                channel_strip_set_fader(s, param_scaled(id));
            else if (sub == CH_SOLO_L)
                channel_strip_set_listen(s, strip_listening(value));
            break;
        case BLOCK_EFFECT:
            if (sub == FX_ON)
                channel_strip_set_mute(s, strip_muted(value));
            else if (sub == FX_FADER)
                channel_strip_set_fader(s, param_scaled(id));
            else if (sub == FX_SOLO_L)
                channel_strip_set_listen(s, strip_listening(value));
            else if (sub == FX_TYPE)
                channel_strip_set_caption(s, param_text(id));
            break;
        case BLOCK_AUX:
            if (sub == AUX_ON)
                channel_strip_set_mute(s, strip_muted(value));
            else if (sub == AUX_FADER)
                channel_strip_set_fader(s, param_scaled(id));
            else if (sub == AUX_SOLO_L)
                channel_strip_set_listen(s, strip_listening(value));
            break;
        case BLOCK_DCA:
            if (sub == DCA_ON) {
                // This button is labelled as on for a DCA, so it lights for a nonzero word, while
                // the other strip types light it when strip_muted says so.
                channel_strip_set_mute(s, value != 0);
            } else if (sub == DCA_FADER) {
                channel_strip_set_fader(s, param_scaled(id));
            } else if (sub == DCA_LISTEN) {
                channel_strip_set_listen(s, strip_listening(value));
            } else if (sub >= DCA_MEMBERS && sub <= DCA_MEMBER_WORDS_LAST &&
                       !st->member_refresh_pending) {
                // Membership words tend to arrive together, four per DCA. The first one schedules
                // a single refresh and the flag absorbs the others until it has run;
                // refresh_members reads every DCA again, so none of the absorbed changes is lost.
                st->member_refresh_pending = true;
                call_later(
                    [st](void*, QWidget*) {
                        st->refresh_members();
                        st->member_refresh_pending = false;
                    },
                    nullptr, page, 0);
            }
            break;
        default:
            break;
    }
}

}  // namespace

// The hooks are matched by position, so an entry must keep its place and an unused hook needs its
// nullptr.
const page_desc layer_page_desc = {
    PAGE_HOME_LAYER, "home_layer",  layer_create, layer_leave,         layer_show, layer_enter,
    nullptr,         layer_encoder, nullptr,      layer_param_changed, nullptr,    nullptr};

QWidget* layer_page_get() {
    return the_page;
}

layer_page_state* layer_page_state_get() {
    return page_record<layer_page_state>(the_page);
}

// Does nothing as long as there is no page record; layer_show refreshes the names anyway when the
// page appears.
void layer_page_refresh_names() {
    if (layer_page_state* st = layer_page_state_get()) st->refresh_names();
}
