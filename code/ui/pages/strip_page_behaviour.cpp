/*
 * Carries the behaviour of a strip page for whichever strip its index names, with the
 * sub-parameter numbers taken from a strip_page_subs table. Touches on the strip, graph and
 * buttons become parameter writes; changes come back through on_param, which offers them to the
 * page's own_param and then lets show_shared update the widget concerned. Controls that already
 * show their new state write quietly, the others rely on the announcement. build_frame has to run
 * before connect_frame, which wires the widgets it made. The page hooks at the end serve the
 * record and then pass the event to the sub-page in the host.
 */
#include "pages/strip_page_behaviour.h"

#include <QAbstractButton>
#include <QPointer>

#include "core/lang.h"
#include "core/wheel_route.h"
#include "history/undo.h"
#include "history/snapshot_taker.h"
#include "pages/sub_page.h"
#include "protocol/outbound.h"
#include "values/eq_math.h"
#include "values/strip_buttons.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "widgets/channel_strip.h"
#include "widgets/confirm_dialog.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/image_view.h"
#include "widgets/layer_panel.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

namespace {

constexpr int TAB_HPF = STRIP_PAGE_TAB_HPF;
constexpr int TAB_LPF = STRIP_PAGE_TAB_LPF;
constexpr int TAB_BAND = STRIP_PAGE_TAB_BAND;
// The tab items a notch over a graph handle edits.
constexpr int FILTER_ITEM_FREQ = 0;
// Both are positions in the item lists that add_eq_tabs builds. A band's list is frequency, gain,
// Q, so Q is 2; reordering those lists means changing these as well.
constexpr int BAND_ITEM_Q = 2;

// The sub-page the host shows, on screen or not.
std::pair<const page_desc*, QWidget*> sub_page(strip_page_state* st) {
    return st && st->sub_host ? page_host_current(st->sub_host)
                              : std::pair<const page_desc*, QWidget*>{nullptr, nullptr};
}

// The pointer has to be the strip_page_state pointer that build_frame passed. The record has two
// bases, and a void pointer made from another of its types could hold a different address.
void on_graph(eq_graph*, eq_band* band, void* data) {
    static_cast<strip_page_state*>(data)->graph_changed(band);
}

}  // namespace

// The meter callback runs later than this constructor, so it finds the strip built by then and
// reaches the page's own meter_level override. The table is kept by reference and must outlive the
// record.
strip_page_state::strip_page_state(QWidget* p, const strip_page_subs& s)
    : QObject(p), page(p), subs(s), meters([this](size_t, int which, uint8_t level) {
          channel_strip_step_meter(strip, which, meter_level(which, level));
      }) {}

strip_page_state::~strip_page_state() = default;

// Depends on the index at the moment of the call. Code that runs later for a particular strip has
// to keep that index itself, as click_reset does.
uint16_t strip_page_state::id(int sub) const {
    return param_id(subs.block, index, sub);
}

void strip_page_state::set_tag_text(const char* text) {
    strip_page_set_tag_text(strip, text);
}

// Mute and listen derive the word to write from the state of the strip widget; listen also needs
// the stored word. Actions not handled here go to the page's own_strip_action.
void strip_page_state::strip_action(int action) {
    switch (action) {
        case STRIP_ACTION_ENTER:
            nav_to(PAGE_HOME_LAYER, LAYER_ARG_CURRENT);
            break;
        case STRIP_ACTION_MUTE:
            param_set(id(subs.on), strip_mute_word(channel_strip_is_muted(strip)));
            break;
        case STRIP_ACTION_LISTEN: {
            const uint16_t solo = id(subs.solo);
            param_set(solo, strip_listen_word(subs.block, channel_strip_is_listening(strip),
                                              param_get(solo)));
            break;
        }
        case STRIP_ACTION_NAME:
            rename();
            break;
        case STRIP_ACTION_FADER:
            strip_fader_moved(id(subs.fader), strip->strip_fader());
            break;
        default:
            own_strip_action(action);
            break;
    }
}

void strip_page_state::rename() {
    strip_page_rename(this, this, subs.block, index, [this](int i, const char* name) {
        // The page may show another strip by the time the name is entered, so the tag changes only
        // if the renamed strip is still the one shown.
        if (i == index) set_tag_text(name);
    });
}

// Turns a dragged handle into parameter writes and selects its tab. A handle that matches neither
// filter nor band leaves tab at -1, and nothing is selected.
void strip_page_state::graph_changed(eq_band* band) {
    int tab = -1;
    if (band == graph->hpf()) {
        param_set(id(subs.hp_freq), value_from_display(KIND_HP_FREQ, eq_band_get_freq(*band)));
        tab = TAB_HPF;
    } else if (band == graph->lpf()) {
        param_set(id(subs.lp_freq), value_from_display(KIND_LP_FREQ, eq_band_get_freq(*band)));
        tab = TAB_LPF;
    } else {
        for (int b = 0; b < subs.bands; ++b) {
            if (graph->band(b) != band) continue;
            // Both values are read before the first write. param_set announces the change, which
            // can come back through show_shared and set this very band, so the gain must not be
            // read after it.
            const double freq = band->freq, gain_db = band->gain;
            // Frequency and gain of one handle share a single undo gesture, keyed by the band's
            // frequency word. For b = 2 that is band_freq + 8, as the words of a band repeat every
            // 4.
            undo_gesture_scope one_handle(id(subs.band_freq + 4 * b));
            param_set(id(subs.band_freq + 4 * b), value_from_display(KIND_BAND_FREQ, freq));
            param_set(id(subs.band_gain + 4 * b), value_from_display(KIND_BAND_GAIN, gain_db));
            tab = TAB_BAND + b;
        }
    }
    if (tab < 0) return;
    model->check(tabs[tab]);
    // In a scrolling band row the tab of the dragged band is brought into view.
    if (tab >= TAB_BAND && band_row) band_row->scroll_to_view(tabs[tab], true);
}

void strip_page_state::click_reset() {
    // A whole equaliser goes in one tap: ask first, naming the strip.
    const int at = index;
    // The answer may come after the page is gone or shows another strip. The QPointer covers the
    // first case; the copied index makes the reset hit the strip the question named.
    QPointer<strip_page_state> self(this);
    confirm_ask(
        {QString::fromUtf8(::tr("复位%1的均衡器?")).arg(confirm_strip_name(subs.block, at)),
         QString::fromUtf8(::tr("高通、低通和全部%1个频段恢复为默认值 (0 dB).")).arg(subs.bands),
         QString::fromUtf8(::tr("复位")), [self, at] {
             if (!self) return;
             undo_action_scope action("复位均衡器");  // one undo takes the whole reset back
             // Has to come before the loop, while the old values are still stored.
             snapshot_before(SNAPSHOT_CAUSE_EQ_RESET);
             // The range includes reset_last. The ids are built from the kept index and not with
             // id(), which would follow the strip shown now.
             for (int sub = self->subs.reset_first; sub <= self->subs.reset_last; ++sub) {
                 const uint16_t p = param_id(self->subs.block, at, sub);
                 param_set(p, param_default(p));
             }
         }});
}

// Qt has flipped the checkable button before clicked arrives, so checked means the equaliser is to
// be off and 0 is written. The write is quiet because the button shows the new state already.
void strip_page_state::click_bypass() {
    param_set_quiet(id(subs.eq_on), bypass->isChecked() ? 0 : 1);
}

// own_param comes before the check of block and index, so a page can also react to parameters that
// do not belong to its strip.
void strip_page_state::on_param(uint16_t changed, uint16_t value, bool from_device) {
    if (own_param(changed, value, from_device)) return;
    if (param_block(changed) != subs.block || param_index(changed) != index) return;
    show_shared(param_sub(changed), changed, value);
}

// Finds the widget for one sub-parameter of the strip shown. False means that the shared part has
// nothing to show for it.
bool strip_page_state::show_shared(int sub, uint16_t changed, uint16_t value) {
    auto show_send = [changed, value](param_tile* t) { strip_page_show_send(t, changed, value); };
    const int kind = param_kind(changed);
    if (sub == subs.fader) {
        channel_strip_set_fader(strip, param_scaled(changed));
    } else if (sub == subs.on) {
        channel_strip_set_mute(strip, strip_muted(value));
    } else if (sub == subs.solo) {
        channel_strip_set_listen(strip, strip_listening(value));
    } else if (sub == subs.eq_on) {
        bypass->setChecked(value == 0);
    } else if (sub == subs.hp_shape) {
        strip_page_show_filter_type(this, TAB_HPF, graph->hpf(), value);
    } else if (sub == subs.hp_freq) {
        strip_page_show_filter_freq(this, TAB_HPF, graph->hpf(), changed);
    } else if (sub == subs.lp_shape) {
        strip_page_show_filter_type(this, TAB_LPF, graph->lpf(), value);
    } else if (sub == subs.lp_freq) {
        strip_page_show_filter_freq(this, TAB_LPF, graph->lpf(), changed);
    } else if (sub >= subs.band_type && sub < subs.band_type + 4 * subs.bands &&
               kind >= KIND_BAND_FREQ && kind <= KIND_BAND_Q) {
        // Integer division finds the band: band_type + 9 gives 9 / 4 = 2, the third band. The test
        // on kind lets only frequency to Q through, so a band's type word is not shown here.
        strip_page_show_band_value(this, (sub - subs.band_type) / 4, changed);
    } else if (subs.send_aux != STRIP_PAGE_NO_SUB && sub >= subs.send_aux &&
               sub < subs.send_aux + STRIP_PAGE_AUX_SENDS) {
        // The check against STRIP_PAGE_NO_SUB is needed for strips without sends. With -1 as the
        // first of six sends, the range test alone would accept subs 0 to 4 and index tiles that
        // belong to no send.
        show_send(send_tiles[static_cast<size_t>(sub - subs.send_aux)]);
    } else if (subs.send_main_l != STRIP_PAGE_NO_SUB && sub == subs.send_main_l) {
        show_send(send_tiles[static_cast<size_t>(subs.main_tile)]);
    } else if (subs.send_main_r != STRIP_PAGE_NO_SUB && sub == subs.send_main_r) {
        show_send(send_tiles[static_cast<size_t>(subs.main_tile + 1)]);
    } else {
        return false;
    }
    return true;
}

strip_page_areas strip_page_state::build_frame(const strip_page_eq& eq) {
    // The pointer travels as user data and comes back in on_graph, which casts it to this same
    // type.
    return strip_page_build_frame(this, page, on_graph, static_cast<strip_page_state*>(this), eq);
}

void strip_page_state::connect_frame() {
    channel_strip_set_handler(
        strip, [this](channel_strip*, int action, uint32_t) { strip_action(action); }, 0);
    QObject::connect(reset, &QAbstractButton::clicked, this, [this] { click_reset(); });
    QObject::connect(bypass, &QAbstractButton::clicked, this, [this] { click_bypass(); });
    // back_to is read at the click, so it may be set or changed after the wiring.
    QObject::connect(back, &image_view::clicked, this, [this] { strip_return_go(back_to); });
    wheel_handler_set(graph, [this](const wheel_notch& n) { return wheel_on_graph(n); });
}

// A notch over a handle edits its tab as a drag there selects it: a band's Q (what a drag
// cannot change), a filter's frequency. Elsewhere on the graph the notch goes on.
bool strip_page_state::wheel_on_graph(const wheel_notch& n) {
    const eq_band* band = graph->handle_at(n.at);
    if (!band) return false;
    int tab = band == graph->hpf() ? TAB_HPF : band == graph->lpf() ? TAB_LPF : -1;
    for (int b = 0; b < subs.bands && tab < 0; ++b)
        if (graph->band(b) == band) tab = TAB_BAND + b;
    // Covers both a handle that matched nothing and a tab that was not built; false lets the notch
    // go on.
    if (tab < 0 || tab >= static_cast<int>(tabs.size())) return false;
    const int item = tab >= TAB_BAND ? BAND_ITEM_Q : FILTER_ITEM_FREQ;
    return model->wheel(tabs[static_cast<size_t>(tab)], item, n.step, n.fine);
}

void strip_page_state::add_eq_tabs() {
    // A filter has only two values, so its shape fills the third place of the list as well.
    // Frequency stays first, where FILTER_ITEM_FREQ expects it.
    model->add_tab({tabs[TAB_HPF], {subs.hp_freq, subs.hp_shape, subs.hp_shape}, true});
    model->add_tab({tabs[TAB_LPF], {subs.lp_freq, subs.lp_shape, subs.lp_shape}, true});
    for (int b = 0; b < subs.bands; ++b)
        model->add_tab({tabs[static_cast<size_t>(TAB_BAND + b)],
                        {subs.band_freq + 4 * b, subs.band_gain + 4 * b, subs.band_q + 4 * b},
                        false});
}

void strip_page_state::request_strip() {
    // The ids of one strip are consecutive, so a single request covers them all. The loop then
    // fills the page from the stored values without waiting for the answer.
    const uint16_t first = id(0);
    param_request_count(first, subs.subs);
    for (int sub = 0; sub < subs.subs; ++sub)
        param_notify(first + sub);
}

void strip_page_state::own_strip_action(int) {}

bool strip_page_state::own_param(uint16_t, uint16_t, bool) {
    return false;
}

void strip_page_state::step(int step) {
    model->step(step);
}

void strip_page_state::shown() {}

uint8_t strip_page_state::meter_level(int, uint8_t level) {
    return level;
}

// ---- Page hooks ---------------------------------------------------------------------------------

void strip_page_show(QWidget* page) {
    strip_page_state* st = page_record<strip_page_state>(page);
    if (!st) return;
    // Clears the editing model and its drag step, so that nothing carries over from the last time
    // the page was shown. The page's own shown() runs last, after the sub-page has been told.
    st->model->clear();
    st->model->drag_step = 0;
    if (auto [desc, sub] = sub_page(st); desc && desc->show) desc->show(sub);
    st->shown();
}

void strip_page_leave(QWidget* page) {
    strip_page_state* st = page_record<strip_page_state>(page);
    if (!st) return;
    // The meters run only while the page is shown; an override of shown() or the enter hook has to
    // start them again.
    st->meters.stop();
    text_entry_hide_icon();
    if (auto [desc, sub] = sub_page(st); desc && desc->leave) desc->leave(sub);
}

void strip_page_encoder(QWidget* page, int source, int step) {
    strip_page_state* st = page_record<strip_page_state>(page);
    // Only source 0 drives a strip page; steps from other sources reach neither the model nor the
    // sub-page.
    if (!st || source != 0) return;
    st->step(step);
    auto [desc, sub] = sub_page(st);
    sub_page_encoder(desc, sub, source, step);
}

void strip_page_param_changed(QWidget* page, uint16_t id, uint16_t value, bool from_device) {
    strip_page_state* st = page_record<strip_page_state>(page);
    if (!st) return;
    st->on_param(id, value, from_device);
    // The sub-page gets every change, including those for other strips and those that own_param
    // has taken.
    if (auto [desc, sub] = sub_page(st); desc && desc->param_changed)
        desc->param_changed(sub, id, value, from_device);
}

void strip_page_name_changed(QWidget* page, int slot, const char* text) {
    strip_page_state* st = page_record<strip_page_state>(page);
    if (!st) return;
    const int type = st->subs.block;
    // A null or empty name puts the strip's default long name on the tag. The sub-page below gets
    // the text as it came and for every slot.
    if (slot == strip_slot(type, st->index))
        st->set_tag_text(text && text[0] ? text : strip_long_name(type, st->index));
    if (auto [desc, sub] = sub_page(st); desc && desc->name_changed)
        desc->name_changed(sub, slot, text);
}

void strip_page_show_send(param_tile* tile, uint16_t id, uint16_t value) {
    // The text is looked up by id while the flag comes from value, so the new value has to be
    // stored before this is called.
    param_tile_set_value(tile, param_text(id));
    param_tile_set_p(tile, level_on_flag(value));
}

// ---- Faders -------------------------------------------------------------------------------------

uint16_t strip_fader_word(uint16_t id, int32_t tenths) {
    // Dividing by 10.0 keeps the fraction: -125 tenths are -12.5 dB, where integer division would
    // give -12. Only the level part is replaced; the flag bits come from the stored word, so
    // moving a fader does not switch a send or strip on or off.
    const uint16_t raw = value_from_display(KIND_FADER, tenths / 10.0);
    return static_cast<uint16_t>((param_get(id) & LEVEL_FLAGS) | raw);
}

void strip_fader_moved(uint16_t id, const fader* f) {
    param_set_quiet(id, strip_fader_word(id, fader_get_value(f)));
}
