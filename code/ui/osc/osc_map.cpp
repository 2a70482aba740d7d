/*
 * Translates addresses into parameter ids or other commands and ids back into addresses, and
 * converts stored words to and from the numbers sent for them. Incoming text is cut up by
 * segments_of, osc_route_of branches on the first part, and strip addresses go on through
 * strip_route and strip_field to a route or a refusal with its reason. The way back,
 * osc_address_of, reads a table that named_params builds on first use. Both directions take their
 * sub-parameters from fields_of but spell the field names separately, so a new field has to go
 * into strip_field and add_strip_names alike. The route's form then tells osc_value_of and
 * osc_raw_of how to convert.
 */
#include "osc/osc_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "model/strip_model.h"
#include "protocol/param_table.h"
#include "values/strip_buttons.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"

namespace {

// Marks a control that a strip type lacks. It is tested before an id is formed, because param_id
// would otherwise be called with sub -1.
constexpr int NONE = -1;

// The sub-parameters behind the addresses of one strip type; NONE where the type has none.
struct strip_fields {
    // The tables in fields_of fill these members by position, so a change of order here must be
    // repeated in all four of them.
    int fader, mute, solo, pan, gain, on;
    int send_aux, send_fx;  // first of the sends to aux outputs 1.. and effects 1..2
    int band_freq, bands;   // first band's frequency (gain and Q follow), number of bands
};

// The default branch returns the DCA table, so a type outside the four gets DCA fields rather than
// an error; callers pass one of the four strip types.
const strip_fields& fields_of(int type) {
    static const strip_fields channel{CH_FADER, CH_ON,       CH_SOLO_L,  CH_PAN,       CH_GAIN,
                                      NONE,     CH_SEND_AUX, CH_SEND_FX, CH_BAND_FREQ, 4};
    static const strip_fields effect{FX_FADER, FX_ON,       FX_SOLO_L, NONE,         NONE,
                                     NONE,     FX_SEND_AUX, NONE,      FX_BAND_FREQ, 4};
    static const strip_fields aux{AUX_FADER, AUX_ON, AUX_SOLO_L, NONE,          NONE,
                                  NONE,      NONE,   NONE,       AUX_BAND_FREQ, 7};
    // A DCA has its switch under "on" and no "mute". With bands at 0 the EQ branch refuses before
    // band_freq, which is NONE here, is used.
    static const strip_fields dca{DCA_FADER, NONE, NONE, NONE, NONE, DCA_ON, NONE, NONE, NONE, 0};
    switch (type) {
        case STRIP_CHANNEL:
            return channel;
        case STRIP_EFFECT:
            return effect;
        case STRIP_AUX:
            return aux;
        default:
            return dca;
    }
}

constexpr int SEND_FX_COUNT = 2;

// Strips addressed by number: /aux/1..8 stop before the main output, which has its own name.
int strip_count(int type) {
    // This gives 8 for aux although the type has 10 strips, so loops and range checks leave out
    // indexes 8 and 9.
    return type == STRIP_AUX ? STRIP_AUX_MAIN : strip_type_count(type);
}

bool strip_used(int type, int index) {
    // An index outside its type gives slot 40, for which the table returns null, so it counts as
    // unused. An unknown type would give slot 0 and test the wrong strip, so type must be a real
    // one.
    const strip_entry* e = strip_table_entry(strip_slot(type, index));
    return e && e->type != STRIP_NONE;
}

// A decimal 1..9999 with nothing else.
std::optional<int> number_of(std::string_view s) {
    // Four digits at most keep n within 9999, so the sum below cannot overflow. Leading zeros are
    // accepted ("007" gives 7), and so is "0", which /param/0 needs; callers with one-based
    // numbers check the lower bound themselves.
    if (s.empty() || s.size() > 4) return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Cuts "/ch/3/fader" into "ch", "3", "fader". The parts are views into address, so they are valid
// only as long as its text is. A missing leading slash gives an empty list, while a doubled or
// trailing slash gives an empty part, which osc_route_of refuses.
std::vector<std::string_view> segments_of(std::string_view address) {
    std::vector<std::string_view> out;
    if (address.empty() || address[0] != '/') return out;
    size_t at = 1;
    // Up to eight parts are taken; a slash after the eighth leaves the loop and the whole address
    // is dropped, which bounds the work on long input.
    for (int k = 0; k < 8; ++k) {
        const size_t end = address.find('/', at);
        out.push_back(address.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return out;
        at = end + 1;
    }
    out.clear();  // deeper than any address
    return out;
}

osc_lookup refused(const char* why) {
    osc_lookup l;
    l.why = why;
    return l;
}

// Forms a successful parameter route; the caller must have ruled out NONE and checked ranges, as
// nothing is tested here.
osc_lookup param_route(int type, int index, int sub, osc_form form) {
    osc_lookup l;
    l.ok = true;
    l.route.verb = OSC_PARAM;
    l.route.id = param_id(type, index, sub);
    l.route.form = form;
    return l;
}

// The fields after /ch/N, /fx/N, /aux/N, /main, /dca/N.
osc_lookup strip_field(int type, int index, const std::vector<std::string_view>& seg, size_t at) {
    const strip_fields& f = fields_of(type);
    if (at >= seg.size()) return refused("a field is missing (fader, mute, ...)");
    const std::string_view name = seg[at];
    // Parts left after the field name. For /ch/3/send/aux/2, at is 2 and five parts exist, so rest
    // is 2, as send and eq require; plain fields require 0.
    const size_t rest = seg.size() - at - 1;
    auto single = [&](int sub, osc_form form) {
        if (rest != 0) return refused("no such address");
        if (sub == NONE) return refused("this strip has no such control");
        return param_route(type, index, sub, form);
    };
    if (name == "fader") return single(f.fader, OSC_FORM_LEVEL);
    if (name == "mute") return single(f.mute, OSC_FORM_MUTE);
    if (name == "solo") return single(f.solo, OSC_FORM_LISTEN);
    if (name == "pan") return single(f.pan, OSC_FORM_NUMBER);
    if (name == "gain") return single(f.gain, OSC_FORM_NUMBER);
    if (name == "on") return single(f.on, OSC_FORM_INT);
    if (name == "name") {
        if (rest != 0) return refused("no such address");
        osc_lookup l;
        l.ok = true;
        l.route.verb = OSC_STRIP_NAME;
        // The name route carries a slot, not a parameter id. For a stereo pair it is the first
        // strip's slot, since strip_route has already moved the index there.
        l.route.number = strip_slot(type, index);
        return l;
    }
    if (name == "send") {
        if (rest != 2) return refused("send address is send/aux/M or send/fx/M");
        const std::optional<int> m = number_of(seg[at + 2]);
        if (seg[at + 1] == "aux") {
            if (f.send_aux == NONE) return refused("this strip has no aux sends");
            // The target must exist on this mixer, but a second strip of an aux pair is not folded
            // into the first here, so both sends of a pair can be addressed. The same test in
            // add_strip_names keeps the two directions in step.
            if (!m || *m < 1 || *m > STRIP_AUX_MAIN || !strip_used(STRIP_AUX, *m - 1))
                return refused("no such aux output");
            // Sends lie one after another: send/aux/1 is send_aux itself and send/aux/3 is
            // send_aux + 2.
            return param_route(type, index, f.send_aux + *m - 1, OSC_FORM_LEVEL);
        }
        if (seg[at + 1] == "fx") {
            if (f.send_fx == NONE) return refused("this strip has no effect sends");
            if (!m || *m < 1 || *m > SEND_FX_COUNT) return refused("no such effect");
            return param_route(type, index, f.send_fx + *m - 1, OSC_FORM_LEVEL);
        }
        return refused("send address is send/aux/M or send/fx/M");
    }
    if (name == "eq") {
        if (f.bands == 0) return refused("this strip has no EQ");
        if (rest != 2) return refused("EQ address is eq/B/freq, eq/B/gain or eq/B/q");
        const std::optional<int> b = number_of(seg[at + 1]);
        if (!b || *b < 1 || *b > f.bands) return refused("no such EQ band");
        // Bands are four sub-parameters apart, with frequency, gain and Q in the first three. Band
        // 3 starts at band_freq + 8, so its gain is + 9 and its Q + 10.
        const int first = f.band_freq + 4 * (*b - 1);
        const std::string_view what = seg[at + 2];
        if (what == "freq") return param_route(type, index, first, OSC_FORM_NUMBER);
        if (what == "gain") return param_route(type, index, first + 1, OSC_FORM_NUMBER);
        if (what == "q") return param_route(type, index, first + 2, OSC_FORM_NUMBER);
        return refused("EQ address is eq/B/freq, eq/B/gain or eq/B/q");
    }
    return refused("no such address");
}

// The strip of a one-based number; the second strip of a stereo pair stands for the pair.
osc_lookup strip_route(int type, std::string_view number, const std::vector<std::string_view>& seg,
                       size_t at) {
    const std::optional<int> n = number_of(number);
    // This test has to come before the range check, which would also refuse aux 9 and 10 but with
    // a message that does not point to /main.
    if (type == STRIP_AUX && n && (*n == STRIP_AUX_MAIN + 1 || *n == STRIP_AUX_MAIN + 2))
        return refused("the main output is /main");
    if (!n || *n < 1 || *n > strip_count(type)) return refused("strip number out of range");
    int index = *n - 1;
    if (!strip_used(type, index)) return refused("no such strip on this mixer");
    // With channels 1 and 2 as a pair, /ch/2/fader has index 1, becomes index 0 and reaches the
    // same parameter as /ch/1/fader. Without this step it would address the second strip's own
    // word.
    if (strip_stereo_role(strip_slot(type, index)) == STEREO_SECOND) index -= 1;
    return strip_field(type, index, seg, at);
}

// Returns the number one-based as it was typed; callers whose route counts from 0 subtract 1
// afterwards, and only when ok is set.
osc_lookup numbered(osc_verb verb, std::string_view text, int first, int last, const char* why) {
    const std::optional<int> n = number_of(text);
    if (!n || *n < first || *n > last) return refused(why);
    osc_lookup l;
    l.ok = true;
    l.route.verb = verb;
    l.route.number = *n;
    return l;
}

// An empty address means that the parameter has no name and is reached by /param/ID.
struct named_param {
    std::string address;
    osc_form form = OSC_FORM_INT;
};

// The reverse of strip_field: writes the address and form of each control the strip has at that
// control's parameter id. The strip's custom name is left out because it is not a parameter.
void add_strip_names(std::array<named_param, PARAM_COUNT>& names, int type, int index,
                     const std::string& prefix) {
    const strip_fields& f = fields_of(type);
    auto put = [&](int sub, const std::string& field, osc_form form) {
        if (sub == NONE) return;
        named_param& n = names[param_id(type, index, sub)];
        // The first address entered for an id stays, so the order of the calls decides if two
        // fields share a parameter.
        if (n.address.empty()) n = {prefix + "/" + field, form};
    };
    put(f.fader, "fader", OSC_FORM_LEVEL);
    put(f.mute, "mute", OSC_FORM_MUTE);
    put(f.solo, "solo", OSC_FORM_LISTEN);
    put(f.pan, "pan", OSC_FORM_NUMBER);
    put(f.gain, "gain", OSC_FORM_NUMBER);
    put(f.on, "on", OSC_FORM_INT);
    if (f.send_aux != NONE)
        for (int m = 1; m <= STRIP_AUX_MAIN; ++m)
            if (strip_used(STRIP_AUX, m - 1))
                put(f.send_aux + m - 1, "send/aux/" + std::to_string(m), OSC_FORM_LEVEL);
    if (f.send_fx != NONE)
        for (int m = 1; m <= SEND_FX_COUNT; ++m)
            put(f.send_fx + m - 1, "send/fx/" + std::to_string(m), OSC_FORM_LEVEL);
    for (int b = 1; b <= f.bands; ++b) {
        const int first = f.band_freq + 4 * (b - 1);
        const std::string band = "eq/" + std::to_string(b) + "/";
        put(first, band + "freq", OSC_FORM_NUMBER);
        put(first + 1, band + "gain", OSC_FORM_NUMBER);
        put(first + 2, band + "q", OSC_FORM_NUMBER);
    }
}

// Every named address, built once from the strip model.
const std::array<named_param, PARAM_COUNT>& named_params() {
    // Initialized once, even when several threads call first. The addresses therefore reflect the
    // layers in force at that moment: a later strip_table_use_layers changes what osc_route_of
    // accepts but not this table.
    static const auto table = [] {
        // The array holds a string per parameter, so it is built on the heap rather than on the
        // caller's stack.
        auto names = std::make_unique<std::array<named_param, PARAM_COUNT>>();
        const struct {
            int type;
            const char* prefix;
        } types[] = {{STRIP_CHANNEL, "/ch/"},
                     {STRIP_EFFECT, "/fx/"},
                     {STRIP_AUX, "/aux/"},
                     {STRIP_DCA, "/dca/"}};
        for (const auto& t : types) {
            for (int index = 0; index < strip_count(t.type); ++index) {
                // The second strip of a pair gets no named address, so a change of its own
                // parameters goes out as /param/ID.
                if (!strip_used(t.type, index) ||
                    strip_stereo_role(strip_slot(t.type, index)) == STEREO_SECOND)
                    continue;
                add_strip_names(*names, t.type, index, t.prefix + std::to_string(index + 1));
            }
        }
        // The loop above stops before the main output, so its left strip is added here as /main.
        // The right strip, aux index 9, gets no name.
        add_strip_names(*names, STRIP_AUX, STRIP_AUX_MAIN, "/main");
        (*names)[PARAM_CURRENT_MODE] = {"/mode/current", OSC_FORM_INT};
        return names;
    }();
    return *table;
}

// The display value at the kind's resolution (0.1 dB, 0.1 Hz below 100 Hz, whole pan steps).
float shown(uint16_t id) {
    return static_cast<float>(unscaled_of(param_kind(id), param_scaled(id)));
}

}  // namespace

osc_lookup osc_route_of(std::string_view address) {
    const std::vector<std::string_view> seg = segments_of(address);
    // Empty for text without a leading slash and also for more than eight parts, so seg[0] below
    // is valid.
    if (seg.empty()) return refused("not an address");
    for (std::string_view s : seg)
        if (s.empty()) return refused("empty part in the address");
    const std::string_view head = seg[0];
    const size_t n = seg.size();
    // A lone /ch falls through to the last refusal, while /ch/3 gets as far as strip_field and is
    // told that a field is missing.
    if (head == "ch" && n >= 2) return strip_route(STRIP_CHANNEL, seg[1], seg, 2);
    if (head == "fx" && n >= 2) return strip_route(STRIP_EFFECT, seg[1], seg, 2);
    if (head == "aux" && n >= 2) return strip_route(STRIP_AUX, seg[1], seg, 2);
    if (head == "dca" && n >= 2) return strip_route(STRIP_DCA, seg[1], seg, 2);
    // There is no number part, so the field is at position 1 instead of 2 and strip_route with its
    // checks is skipped.
    if (head == "main") return strip_field(STRIP_AUX, STRIP_AUX_MAIN, seg, 1);
    if (head == "param" && n == 2) {
        const std::optional<int> id = number_of(seg[1]);
        // Only the upper end is tested, because number_of cannot return a negative number and id 0
        // is valid.
        if (!id || *id > PARAM_LAST) return refused("parameter id out of range (0..2618)");
        osc_lookup l;
        l.ok = true;
        l.route.id = static_cast<uint16_t>(*id);
        // The form follows the parameter's kind, so a strip's "on" word is not inverted here as it
        // is under /ch/N/mute.
        l.route.form = osc_param_form(l.route.id);
        return l;
    }
    if (head == "mode" && n == 2 && seg[1] == "recall") {
        osc_lookup l;
        l.ok = true;
        // The mode to recall is not part of the address, so number stays 0; the same holds for
        // save below.
        l.route.verb = OSC_MODE_RECALL;
        return l;
    }
    if (head == "mode" && n == 2 && seg[1] == "save") {
        osc_lookup l;
        l.ok = true;
        l.route.verb = OSC_MODE_SAVE;
        return l;
    }
    if (head == "mode" && n == 2 && seg[1] == "current") {
        osc_lookup l;
        l.ok = true;
        l.route = {OSC_PARAM, PARAM_CURRENT_MODE, OSC_FORM_INT, 0};
        return l;
    }
    // Mode numbers stay one-based in the route, unlike the strip slots and layers below.
    if (head == "mode" && n == 3 && seg[1] == "name")
        return numbered(OSC_MODE_NAME, seg[2], 1, OSC_MODE_COUNT,
                        "mode number out of range (1..16)");
    if (head == "name" && n == 3 && seg[1] == "strip") {
        osc_lookup l = numbered(OSC_STRIP_NAME, seg[2], 1, OSC_NAME_STRIPS,
                                "strip number out of range (1..40)");
        // /name/strip/1 becomes slot 0 and /name/strip/40 slot 39. The slot is used directly,
        // without folding a stereo pair onto its first strip.
        if (l.ok) l.route.number -= 1;
        return l;
    }
    if (head == "subscribe" && n == 1) {
        osc_lookup l;
        l.ok = true;
        l.route.verb = OSC_SUBSCRIBE;
        return l;
    }
    if (head == "unsubscribe" && n == 1) {
        osc_lookup l;
        l.ok = true;
        l.route.verb = OSC_UNSUBSCRIBE;
        return l;
    }
    if (head == "meters" && n == 3 && seg[1] == "layer") {
        osc_lookup l =
            numbered(OSC_METERS, seg[2], 1, LAYER_COUNT, "layer number out of range (1..3)");
        if (l.ok) l.route.number -= 1;
        return l;
    }
    return refused("no such address");
}

std::string osc_address_of(uint16_t id, osc_form* form) {
    // The range check keeps id inside the table; named_params must not be indexed without it.
    if (id <= PARAM_LAST) {
        const named_param& n = named_params()[id];
        if (!n.address.empty()) {
            if (form) *form = n.form;
            return n.address;
        }
    }
    if (form) *form = osc_param_form(id);
    return "/param/" + std::to_string(id);
}

// Gives just LEVEL, NUMBER or INT. MUTE and LISTEN depend on the strip field and come from the
// named addresses.
osc_form osc_param_form(uint16_t id) {
    const int kind = param_kind(id);
    if (kind_is_level(kind)) return OSC_FORM_LEVEL;
    const kind_info& info = kind_info_of(kind);
    // A scale other than 1 can give fractions, so such a kind needs a float even when it has no
    // unit.
    return (info.scale != 1 || info.unit != nullptr) ? OSC_FORM_NUMBER : OSC_FORM_INT;
}

osc_value osc_value_of(uint16_t id, osc_form form) {
    osc_value v;
    const uint16_t raw = param_get(id);
    switch (form) {
        case OSC_FORM_LEVEL:
            v.type = 'f';
            // Only the level bits are compared, so a level at the bottom reads as -inf even when
            // flag bits are set in the same word.
            v.f = (raw & LEVEL_BITS) == 0 ? -std::numeric_limits<float>::infinity() : shown(id);
            break;
        case OSC_FORM_NUMBER:
            v.type = 'f';
            v.f = shown(id);
            break;
        case OSC_FORM_INT:
            // The type is left at its default 'i' here and in the two cases below.
            v.i = value_round(param_display_value(id));
            break;
        case OSC_FORM_MUTE:
            v.i = strip_muted(raw) ? 1 : 0;
            break;
        case OSC_FORM_LISTEN:
            v.i = strip_listening(raw) ? 1 : 0;
            break;
    }
    return v;
}

// Only computes the word and stores nothing; the caller has to write it. The current word is read
// first because the listen and typed-entry conversions take it as input.
uint16_t osc_raw_of(uint16_t id, osc_form form, double x) {
    const uint16_t stored = param_get(id);
    switch (form) {
        case OSC_FORM_MUTE:
            // Any nonzero number mutes, so 0.5 counts as 1. The result does not depend on the
            // stored word.
            return strip_mute_word(x != 0);
        case OSC_FORM_LISTEN:
            return strip_listen_word(param_block(id), x != 0, stored);
        default: {
            // A double beyond the float range has no float (converting it is undefined);
            // any such number is past every parameter's limit anyway.
            constexpr double FLOAT_MAX = std::numeric_limits<float>::max();
            // This also makes -inf finite, so the bottom level that osc_value_of reports can be
            // sent back and is then limited to the parameter's lowest value.
            const double limited = std::clamp(x, -FLOAT_MAX, FLOAT_MAX);
            return value_entered(param_kind(id), static_cast<float>(limited), stored);
        }
    }
}
