#include "values/value_parse.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "core/lang.h"
#include "protocol/param_table.h"
#include "values/kind_ops.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_range.h"

const char* const RE_INTEGER = R"(^\s*[+-]?\d+\s*$)";
const char* const RE_NUMBER = R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*$)";
const char* const RE_BALANCE_CENTRE = R"(^\s*[lL]+\s*=\s*[rR]+\s*$)";
const char* const RE_BALANCE_SIDE = R"(^\s*([lLrR]+)\s*(\d+)\s*%?\s*$)";
const char* const RE_DB = R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*[dD][bB]\s*$)";
const char* const RE_MS = R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*[mM][sS]\s*$)";
const char* const RE_RATIO = R"(^\s*1\s*:\s*([0-9]+\.?[0-9]*)\s*$)";
const char* const RE_OFF = R"(^\s*[oO][fF][fF]\s*$)";
const char* const RE_HZ = R"(^\s*([0-9]+\.?[0-9]*)[hH][zZ]\s*$)";
const char* const RE_K = R"(^\s*([0-9]+\.?[0-9]*)k\s*$)";
const char* const RE_KHZ = R"(^\s*([0-9]+\.?[0-9]*)k[hH][zZ]\s*$)";
const char* const RE_SECONDS = R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*[sS]\s*$)";
const char* const RE_PERCENT = R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*%\s*$)";

namespace {

enum pattern_id {
    P_INTEGER,
    P_NUMBER,
    P_CENTRE,
    P_SIDE,
    P_DB,
    P_MS,
    P_RATIO,
    P_OFF,
    P_HZ,
    P_K,
    P_KHZ,
    P_SECONDS,
    P_PERCENT
};

// Compiled once, on first use.
const std::regex& pattern(pattern_id p) {
    static const std::regex compiled[] = {
        std::regex(RE_INTEGER),
        std::regex(RE_NUMBER),
        std::regex(RE_BALANCE_CENTRE),
        std::regex(RE_BALANCE_SIDE),
        std::regex(RE_DB),
        std::regex(RE_MS),
        std::regex(RE_RATIO),
        std::regex(RE_OFF),
        std::regex(RE_HZ),
        std::regex(RE_K),
        std::regex(RE_KHZ),
        std::regex(RE_SECONDS),
        std::regex(RE_PERCENT),
    };
    return compiled[p];
}

// Longer than any value a person types. The matcher recurses once per character, so a
// pasted or received text of some thousands of characters would overflow the stack.
constexpr size_t TEXT_MAX = 64;

bool matches(const char* text, pattern_id p, std::cmatch* m = nullptr) {
    if (text == nullptr || strnlen(text, TEXT_MAX + 1) > TEXT_MAX) return false;
    std::cmatch local;
    return std::regex_search(text, m ? *m : local, pattern(p));
}

// Decimal text (optional sign, digits, optional point and digits) to float, independent of
// the C locale. Numbers too large for a float become infinite and are limited by the caller.
float decimal_to_float(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        first++;
    }
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        // Too large, or a fraction too small: only a non-zero integer part can be too large.
        const char* p = first;
        while (p < last && *p == '0')
            p++;
        const bool big = p < last && *p >= '1' && *p <= '9';
        value = big ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (ec != std::errc()) {
        value = 0.0f;
    }
    (void)ptr;
    return negative ? -value : value;
}

// Integer conversion that saturates at the 64-bit limits instead of overflowing.
int64_t decimal_to_integer(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    constexpr int64_t LIMIT = std::numeric_limits<int64_t>::max() / 10 - 1;
    for (; *text >= '0' && *text <= '9'; text++) {
        if (value > LIMIT)
            return negative ? std::numeric_limits<int64_t>::min()
                            : std::numeric_limits<int64_t>::max();
        value = value * 10 + (*text - '0');
    }
    return negative ? -value : value;
}

std::optional<float> read_capture(const char* text, pattern_id p) {
    std::cmatch m;
    if (!matches(text, p, &m)) return std::nullopt;
    return decimal_to_float(m[1].str());
}

uint16_t clamp_u16(int64_t v) {
    if (v < 0) return 0;
    if (v > 0xFFFF) return 0xFFFF;
    return static_cast<uint16_t>(v);
}

// int() of a display value: toward zero, limited to the 32-bit range, NaN as 0.
int64_t truncated(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int64_t>(x);
}

// The display value the kind's reader takes from the text; none when the kind has no reader
// (or, for a level, raw entry is asked for) or the reader fails.
std::optional<float> read_by_kind(const char* text, int kind, int raw_entry) {
    const auto read = kind_behaviour_of(kind).read;
    if (read == nullptr || (raw_entry && kind_is_level(kind))) return std::nullopt;
    return read(text);
}

// The typed text against a text the surface shows: white space around it and the case of
// Latin letters do not count, and "off" also names the translated "关".
bool names_shown_text(const char* typed, const char* shown) {
    if (typed == nullptr) return false;
    while (*typed == ' ' || (*typed >= '\t' && *typed <= '\r'))
        typed++;
    size_t n = strnlen(typed, TEXT_MAX + 1);
    if (n > TEXT_MAX || shown[0] == '\0') return false;
    while (n > 0 && (typed[n - 1] == ' ' || (typed[n - 1] >= '\t' && typed[n - 1] <= '\r')))
        n--;
    if (strcmp(shown, tr("关")) == 0 && matches(typed, P_OFF)) return true;
    if (strlen(shown) != n) return false;
    for (size_t i = 0; i < n; i++) {
        const auto a = static_cast<unsigned char>(typed[i]);
        const auto b = static_cast<unsigned char>(shown[i]);
        if (a != b && !(a < 0x80 && b < 0x80 && std::tolower(a) == std::tolower(b))) return false;
    }
    return true;
}

// Words the surface shows by a name rather than a number ("OFF", "-\u221E", a filter shape, an
// effect type, a polarity): the first candidate whose text is the typed one, the stored word
// first, so that one of two types of the same name stays as it is.
std::optional<uint16_t> named_word(const char* text, int kind, uint16_t stored) {
    const auto names = kind_behaviour_of(kind).names;
    if (names == nullptr) return std::nullopt;
    std::vector<uint16_t> candidates{stored};
    names(kind, stored, candidates);
    for (uint16_t c : candidates) {
        // "-\u221E" of a make-up gain is below its range: a name never leads out of it.
        if (c != stored && !value_in_range(kind, c)) continue;
        if (names_shown_text(text, value_text(kind, c))) return c;
    }
    return std::nullopt;
}

// Effect parameters are typed in the form their effect type shows them ("150ms" of a delay is
// raw 30); none when the text is not in that form.
std::optional<uint16_t> effect_param_parse(const char* text, int type, int which) {
    if (type < 1 || type > EFFECT_TYPE_COUNT) return std::nullopt;
    const effect_type& t = effect_types[type - 1];
    const effect_form form = which == 1 ? t.param1_form : t.param2_form;
    const int max = effect_param_max(type, which);
    std::optional<float> x;
    double per_unit = 1.0;
    switch (form) {
        case EFFECT_FORM_MS:
            x = read_ms(text);
            break;
        case EFFECT_FORM_MS_X5:
            x = read_ms(text);
            per_unit = 0.2;
            break;
        case EFFECT_FORM_TENTHS_S:
        case EFFECT_FORM_SECONDS:
            x = read_number(text);
            if (!x) x = read_capture(text, P_SECONDS);
            per_unit = 10.0;
            break;
        case EFFECT_FORM_PLAIN:
            x = read_number(text);
            break;
        case EFFECT_FORM_HZ:
            x = read_number(text);
            if (!x) x = read_capture(text, P_HZ);
            break;
        case EFFECT_FORM_PERCENT:
            x = read_number(text);
            if (!x) x = read_capture(text, P_PERCENT);
            break;
    }
    if (!x) return std::nullopt;
    const int32_t n = value_round(static_cast<double>(*x) * per_unit);
    return static_cast<uint16_t>(n < 0 ? 0 : (n > max ? max : n));
}

}  // namespace

std::optional<float> read_integer(const char* text) {
    if (!matches(text, P_INTEGER)) return std::nullopt;
    return static_cast<float>(decimal_to_integer(text));
}

std::optional<float> read_number(const char* text) {
    return read_capture(text, P_NUMBER);
}

std::optional<float> read_balance(const char* text) {
    if (std::optional<float> n = read_integer(text)) return n;
    if (matches(text, P_CENTRE)) return 0.0f;
    std::cmatch m;
    if (!matches(text, P_SIDE, &m)) return std::nullopt;
    const auto n = static_cast<float>(decimal_to_integer(m[2].str().c_str()));
    const char side = *m[1].first;
    return (side == 'L' || side == 'l') ? -n : n;
}

std::optional<float> read_db(const char* text) {
    if (std::optional<float> x = read_number(text)) return x;
    return read_capture(text, P_DB);
}

std::optional<float> read_ms(const char* text) {
    if (std::optional<float> x = read_number(text)) return x;
    return read_capture(text, P_MS);
}

std::optional<float> read_ratio(const char* text) {
    if (std::optional<float> x = read_number(text)) return x;
    return read_capture(text, P_RATIO);
}

std::optional<float> read_frequency(const char* text) {
    if (std::optional<float> x = read_number(text)) return x;
    if (matches(text, P_OFF)) return 0.0f;
    if (std::optional<float> x = read_capture(text, P_HZ)) return x;
    std::optional<float> k = read_capture(text, P_K);
    if (!k) k = read_capture(text, P_KHZ);
    if (!k) return std::nullopt;
    return *k * 1000.0f;
}

bool is_ipv4(const char* text) {
    // The text goes verbatim into a key=value command: nothing but the quad may pass.
    if (text == nullptr || text[0] == '\0' || strlen(text) > 15) return false;
    int parts = 0;
    const char* p = text;
    for (;;) {
        int digits = 0;
        int value = 0;
        for (; *p >= '0' && *p <= '9'; p++) {
            if (++digits > 3) return false;
            value = value * 10 + (*p - '0');
        }
        if (digits == 0 || value > 255) return false;
        parts++;
        if (*p == '\0') break;
        if (*p != '.') return false;
        p++;
    }
    return parts == 4;
}

std::optional<uint32_t> device_ipv4(const char* text) {
    if (!is_ipv4(text)) return std::nullopt;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return std::nullopt;
    if (a == 0 || a >= 224) return std::nullopt;
    return htonl((a << 24) | (b << 16) | (c << 8) | d);
}

int32_t scaled_clamp(int kind, float x) {
    const kind_info& info = kind_info_of(kind);
    // Single precision as typed: 1.15 x 10 rounds to 12, as the user means.
    const float product = x * static_cast<float>(info.scale);
    const int32_t s = value_round(product);
    if (s < info.min) return info.min;
    return s < info.max ? s : info.max;
}

uint16_t value_from_display(int kind, double x) {
    const auto from_display = kind_behaviour_of(kind).from_display;
    return from_display ? from_display(kind, x) : clamp_u16(truncated(x));
}

uint16_t value_entered(int kind, float x, uint16_t stored) {
    const uint16_t kept = kind_behaviour_of(kind).kept_flags;
    const uint16_t v = value_from_display(kind, unscaled_of(kind, scaled_clamp(kind, x)));
    return static_cast<uint16_t>((v & ~kept) | (stored & kept));
}

namespace {

std::optional<uint16_t> parse_kind_checked(const char* text, int kind, uint16_t stored,
                                           int raw_entry) {
    if (!(raw_entry && kind_is_level(kind)))
        if (std::optional<uint16_t> named = named_word(text, kind, stored)) return *named;
    if (std::optional<float> x = read_by_kind(text, kind, raw_entry))
        return value_entered(kind, *x, stored);
    // A plain integer is the raw word itself; it is limited to the word, never wrapped.
    if (matches(text, P_INTEGER)) return clamp_u16(decimal_to_integer(text));
    return std::nullopt;
}

}  // namespace

uint16_t value_parse_kind(const char* text, int kind, uint16_t stored, int raw_entry) {
    return parse_kind_checked(text, kind, stored, raw_entry).value_or(stored);
}

std::optional<uint16_t> value_parse_checked(const char* text, int id, int raw_entry) {
    const int kind = param_kind(id);
    if (const int which = kind_behaviour_of(kind).effect_param)
        return effect_param_parse(text, strip_effect_type(id), which);
    return parse_kind_checked(text, kind, param_get(id), raw_entry);
}

uint16_t value_parse(const char* text, int id, int raw_entry) {
    return value_parse_checked(text, id, raw_entry).value_or(param_get(id));
}

value_limit_texts value_limits(int id) {
    const int kind = param_kind(id);
    if (const int which = kind_behaviour_of(kind).effect_param) {
        const int type = strip_effect_type(id);
        const int max = effect_param_max(type, which);
        if (max <= 0) return {};
        std::string low = effect_param_text(type, which, 0);
        return {std::move(low), effect_param_text(type, which, static_cast<uint16_t>(max))};
    }
    const kind_info& info = kind_info_of(kind);
    if (info.min >= info.max) return {};
    // Copied at once: the texts share one buffer.
    std::string low = value_text(kind, value_from_display(kind, unscaled_of(kind, info.min)));
    return {std::move(low),
            value_text(kind, value_from_display(kind, unscaled_of(kind, info.max)))};
}

// ---- Raw words of the kinds that differ from the plain form, and words shown by a name -------

namespace kind_ops {

uint16_t from_display_pan(int, double x) {
    if (x > 0) return clamp_u16(truncated(x + 0.001) + 100);
    if (x < 0) return clamp_u16(truncated(x - 0.001) + 100);
    return 100;
}

uint16_t from_display_negated(int, double x) {
    return clamp_u16(-int64_t{value_round(x)});
}

uint16_t from_display_sign_magnitude_tenths(int, double x) {
    const int64_t n = value_round(x * 10);
    if (n >= 0) return static_cast<uint16_t>(n < 0x7FFF ? n : 0x7FFF);
    return static_cast<uint16_t>(0x8000 | (-n < 0x7FFF ? -n : 0x7FFF));
}

uint16_t from_display_tenths(int, double x) {
    return clamp_u16(value_round(x * 10));
}

uint16_t from_display_signed_tenths(int, double x) {
    // Signed tenths in the raw word.
    int64_t n = value_round(x * 10);
    if (n < INT16_MIN) n = INT16_MIN;
    if (n > INT16_MAX) n = INT16_MAX;
    return static_cast<uint16_t>(static_cast<int16_t>(n));
}

uint16_t from_display_hundredths(int, double x) {
    return clamp_u16(value_round(x * 100));
}

uint16_t from_display_level(int, double x) {
    // Kept inside the 14 level bits so that the flags above stay untouched.
    const int64_t n = int64_t{value_round(x * 10)} + LEVEL_UNITY;
    if (n < 0) return 0;
    return static_cast<uint16_t>(n < LEVEL_BITS ? n : LEVEL_BITS);
}

uint16_t from_display_frequency(int, double x) {
    if (std::isnan(x) || x < 0) return 0;
    if (x < 100) return static_cast<uint16_t>(value_round(x * 10) | 0x8000);
    return clamp_u16(value_round(x));
}

uint16_t from_display_band_gain(int, double x) {
    const int64_t n = int64_t{value_round(x * 10)} + 500;
    if (n < 1) return 0;
    return clamp_u16(n);
}

void names_level(int, uint16_t stored, std::vector<uint16_t>& out) {
    out.push_back(stored & LEVEL_FLAGS);
}

void names_range_ends(int kind, uint16_t, std::vector<uint16_t>& out) {
    // "OFF" is an end of the range: the bottom of a high-pass, the top of a low-pass.
    const kind_info& info = kind_info_of(kind);
    out.push_back(value_from_display(kind, unscaled_of(kind, info.min)));
    out.push_back(value_from_display(kind, unscaled_of(kind, info.max)));
}

void names_filter_shape(int kind, uint16_t stored, std::vector<uint16_t>& out) {
    // A shape name keeps the slope of the stored word.
    const int side = kind_behaviour_of(kind).filter_side;
    const std::optional<filter_pos> at = filter_decode(stored, side);
    if (at)
        for (uint16_t code : filter_codes[side][at->slope].codes)
            out.push_back(code);
    for (const filter_slope& slope : filter_codes[side])
        for (uint16_t code : slope.codes)
            out.push_back(code);
}

void names_whole_range(int kind, uint16_t, std::vector<uint16_t>& out) {
    const kind_info& info = kind_info_of(kind);
    for (int32_t v = info.max; v >= info.min; v--)
        out.push_back(static_cast<uint16_t>(v));
}

}  // namespace kind_ops
