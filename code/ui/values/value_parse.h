#pragma once
// Typed text to raw parameter words: one reader per unit, the parser by kind, and the
// display-to-raw conversion shared with stepping and the pages.
#include <cstdint>
#include <optional>
#include <string>

// Anchored patterns (ECMAScript syntax); the captures hold the number to read.
extern const char* const RE_INTEGER;
extern const char* const RE_NUMBER;
extern const char* const RE_BALANCE_CENTRE;
extern const char* const RE_BALANCE_SIDE;
extern const char* const RE_DB;
extern const char* const RE_MS;
extern const char* const RE_RATIO;
extern const char* const RE_OFF;
extern const char* const RE_HZ;
extern const char* const RE_K;
extern const char* const RE_KHZ;
extern const char* const RE_SECONDS;  // effect times, "7.8s"
extern const char* const RE_PERCENT;  // "50%"

// Readers: the display value of the text, or none when its pattern does not match.
std::optional<float> read_integer(const char* text);
std::optional<float> read_number(const char* text);
std::optional<float> read_balance(const char* text);    // "L 30%", "r30", "L=R", "-30"
std::optional<float> read_db(const char* text);         // "-10", "+3 dB"
std::optional<float> read_ms(const char* text);         // "12.5", "40 ms"
std::optional<float> read_ratio(const char* text);      // "4", "1 : 4"
std::optional<float> read_frequency(const char* text);  // "85.3Hz", "1.5k", "2kHz", "off"

// A dotted quad "a.b.c.d" of decimal parts 0..255 and nothing else.
bool is_ipv4(const char* text);

// The address a typed dotted quad names, in network order, when it passes is_ipv4 and can be
// a data center: not 0.0.0.0/8 ("this host", and 0 means no peer) and not multicast, reserved
// or broadcast (224.0.0.0 and above). None otherwise.
std::optional<uint32_t> device_ipv4(const char* text);

// round(x * scale) limited to the kind's range, in scaled units.
int32_t scaled_clamp(int kind, float x);

// Raw word for display value x of the kind; results beyond what the word can hold are
// limited to its range instead of wrapping.
uint16_t value_from_display(int kind, double x);

// Raw word for a display value entered as a number (typed, or sent by a remote control): limited
// to the kind's range, rounded as typed; a level keeps the flag bits of the stored word.
uint16_t value_entered(int kind, float x, uint16_t stored);

// New raw value for the typed text of parameter id; the stored value when the text cannot be
// read. With raw_entry set a level takes only a plain integer, as its raw word. A text the
// surface shows for a word gives that word back ("OFF", "-\u221E", names); an effect parameter
// is read in the form of its strip's effect type.
uint16_t value_parse(const char* text, int id, int raw_entry);

// The same for a kind and a stored value.
uint16_t value_parse_kind(const char* text, int kind, uint16_t stored, int raw_entry);

// The word value_parse gives, or none when the text cannot be read at all ("abc"), so that a
// typed entry can be refused instead of silently keeping the stored value. A number beyond the
// range is read and limited, as value_parse does.
std::optional<uint16_t> value_parse_checked(const char* text, int id, int raw_entry);

// The texts of the lowest and the highest word parameter id can take, as the surface shows
// them ("-12.0dB", "20.0dB"); both empty when the kind has no range of display values.
struct value_limit_texts {
    std::string low;
    std::string high;
};
value_limit_texts value_limits(int id);
