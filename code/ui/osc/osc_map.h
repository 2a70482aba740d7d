#pragma once
// OSC addresses as a sound engineer reads them (/ch/3/fader, /main/mute, /dca/1/on,
// /param/ID, ...), mapped onto parameter ids through the strip model, and the values they
// carry: levels in dB (-inf at the bottom), switches 0/1, frequencies in Hz, through the
// values layer's conversions. Free of Qt and of sockets.
#include <cstdint>
#include <string>
#include <string_view>

// How a parameter's value reads in OSC.
enum osc_form : uint8_t {
    OSC_FORM_LEVEL,   // float dB; -inf at the bottom of a level
    OSC_FORM_NUMBER,  // float display value in the kind's unit (dB, Hz, pan -100..100, Q)
    OSC_FORM_INT,     // int display value (switches, plain words, type numbers)
    OSC_FORM_MUTE,    // int 1 muted, 0 playing (the strip's "on" word inverted)
    OSC_FORM_LISTEN,  // int 1 soloed, 0 not (the strip's listen send)
};

enum osc_verb : uint8_t {
    OSC_PARAM,        // a parameter: id and form
    OSC_MODE_RECALL,  // /mode/recall N
    OSC_MODE_SAVE,    // /mode/save N
    OSC_MODE_NAME,    // /mode/name/N, number = mode 1..16
    OSC_STRIP_NAME,   // /name/strip/N or /ch/N/name ..., number = strip slot 0..39
    OSC_SUBSCRIBE,    // /subscribe
    OSC_UNSUBSCRIBE,  // /unsubscribe
    OSC_METERS,       // /meters/layer/N, number = layer 0..2
};

struct osc_route {
    osc_verb verb = OSC_PARAM;
    uint16_t id = 0;
    osc_form form = OSC_FORM_INT;
    int number = 0;
};

// A route, or why the address is refused.
struct osc_lookup {
    bool ok = false;
    osc_route route;
    const char* why = "";
};

inline constexpr int OSC_MODE_COUNT = 16;

osc_lookup osc_route_of(std::string_view address);

// The address that carries a parameter's changes: its named address when it has one (the
// first strip of a stereo pair stands for the pair), else "/param/ID". The form goes to form.
std::string osc_address_of(uint16_t id, osc_form* form = nullptr);

// The form of /param/ID: levels in dB, kinds with a unit or a scale as numbers, others as ints.
osc_form osc_param_form(uint16_t id);

// A value as OSC carries it: type 'f' or 'i'.
struct osc_value {
    char type = 'i';
    float f = 0;
    int32_t i = 0;
};

// The value of a parameter in the table, in its form.
osc_value osc_value_of(uint16_t id, osc_form form);

// The raw word a number sent for a parameter gives, limited to the parameter's range as typed
// entry limits it (levels keep their flags). x must not be NaN.
uint16_t osc_raw_of(uint16_t id, osc_form form, double x);

// One-based strip number of the name addresses: /name/strip/N is strip slot N - 1.
inline constexpr int OSC_NAME_STRIPS = 40;
