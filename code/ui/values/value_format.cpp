/*
 * Turns raw parameter words into display numbers and texts. A kind may name its own display and
 * text operations, the kind_ops functions at the end; where it names none, the raw word is the
 * number and generic_text adds decimals and unit. Functions taking an id read the current word
 * first, and texts of effect parameters go by the strip's effect type instead of the kind.
 * Formatted texts land in one shared buffer, so each lives only until the next is made; plain
 * translated names don't use it.
 */
#include "values/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/lang.h"
#include "protocol/param_table.h"
#include "values/kind_ops.h"
#include "values/value_kinds.h"

// Indexed by side, slope and shape: side 0, slope 2, shape 1 holds 22, a 24dB Bessel. Side 1 holds
// the same codes plus one. A code appears only once in the table, so filter_decode can stop at the
// first match.
const filter_slope filter_codes[FILTER_SIDES][FILTER_SLOPES] = {
    {
        {1, {8, 10, 12}},
        {0, {14, 16, 18}},
        {1, {20, 22, 24}},
        {0, {46, 48, 50}},
        {0, {52, 54, 56}},
        {0, {58, 60, 62}},
        {0, {26, 28, 30}},
    },
    {
        {1, {9, 11, 13}},
        {0, {15, 17, 19}},
        {1, {21, 23, 25}},
        {0, {47, 49, 51}},
        {0, {53, 55, 57}},
        {0, {59, 61, 63}},
        {0, {27, 29, 31}},
    },
};

const char* const FILTER_SLOPE_TEXTS[FILTER_SLOPES] = {"12dB", "18dB", "24dB", "30dB",
                                                       "36dB", "42dB", "48dB"};

// In the order of the three codes of a filter_codes row; changing one order without the other
// would mislabel the filters.
const char* const FILTER_SHAPE_NAMES[FILTER_SHAPES] = {"巴特沃斯", "贝塞尔", "林克-瑞尔"};

namespace {

// Kept untranslated: tr is applied when a label is asked for, so the table below holds for every
// language.
constexpr const char* REVERB_PREDELAY = "混响预延时";
constexpr const char* REVERB_TIME = "混响时间";
constexpr const char* ECHO_DELAY = "回声延时";
constexpr const char* ECHO_REPEAT = "回声次数";
constexpr const char* REVERB_DELAY = "混响延时";
constexpr const char* SLOPE = "斜率";
constexpr const char* FREQUENCY = "频率";
constexpr const char* DEPTH = "深度";
constexpr const char* MIX_RATIO = "混合比例";
constexpr const char* UNDEFINED = "未定义";

}  // namespace

// Type numbers start at 1 and the row order gives them their meaning. Names repeat (types 1 and 17
// share one), so a name can't identify a type. A row holds the first parameter's label, form and
// limit, the second's label and form, then both defaults as raw words. Type 6 defaults to 30 and
// 50, shown as "150ms" and "50%".
const effect_type effect_types[EFFECT_TYPE_COUNT] = {
    {"大厅混响", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"房间混响", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"板式混响", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 8, 80},
    {"人声混响1", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"人声混响2", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"人声回声1", ECHO_DELAY, EFFECT_FORM_MS_X5, 68, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"人声回声2", ECHO_DELAY, EFFECT_FORM_MS_X5, 68, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"延时1", ECHO_DELAY, EFFECT_FORM_MS_X5, 135, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"延时2", ECHO_DELAY, EFFECT_FORM_MS_X5, 135, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"调制延迟", ECHO_DELAY, EFFECT_FORM_MS_X5, 135, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"门限混响", REVERB_DELAY, EFFECT_FORM_TENTHS_S, 100, ECHO_DELAY, EFFECT_FORM_PERCENT, 78, 50},
    {"音高变化", SLOPE, EFFECT_FORM_PLAIN, 63, DEPTH, EFFECT_FORM_PERCENT, 35, 50},
    {"合唱", FREQUENCY, EFFECT_FORM_HZ, 42, DEPTH, EFFECT_FORM_PERCENT, 25, 50},
    {"移相", FREQUENCY, EFFECT_FORM_HZ, 63, DEPTH, EFFECT_FORM_PERCENT, 35, 50},
    {"镶边", FREQUENCY, EFFECT_FORM_HZ, 63, DEPTH, EFFECT_FORM_PERCENT, 35, 50},
    {"颤音", FREQUENCY, EFFECT_FORM_HZ, 127, DEPTH, EFFECT_FORM_PERCENT, 35, 50},
    {"大厅混响", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"房间混响", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"板式混响", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 8, 80},
    {"人声混响1", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"人声混响2", REVERB_PREDELAY, EFFECT_FORM_MS, 30, REVERB_TIME, EFFECT_FORM_SECONDS, 0, 78},
    {"人声回声1", ECHO_DELAY, EFFECT_FORM_MS_X5, 68, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"人声回声2", ECHO_DELAY, EFFECT_FORM_MS_X5, 68, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"延时1", ECHO_DELAY, EFFECT_FORM_MS_X5, 135, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"延时2", ECHO_DELAY, EFFECT_FORM_MS_X5, 135, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"早期反射", REVERB_DELAY, EFFECT_FORM_TENTHS_S, 100, ECHO_REPEAT, EFFECT_FORM_PERCENT, 70, 50},
    {"门限混响", REVERB_DELAY, EFFECT_FORM_TENTHS_S, 100, ECHO_REPEAT, EFFECT_FORM_PERCENT, 78, 50},
    {"人声增强", FREQUENCY, EFFECT_FORM_HZ, 42, MIX_RATIO, EFFECT_FORM_PERCENT, 25, 50},
    {"镶边", FREQUENCY, EFFECT_FORM_HZ, 63, MIX_RATIO, EFFECT_FORM_PERCENT, 35, 50},
    {"交响乐", ECHO_DELAY, EFFECT_FORM_MS_X5, 42, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
    {"失真", FREQUENCY, EFFECT_FORM_HZ, 63, DEPTH, EFFECT_FORM_PERCENT, 35, 50},
    {"节拍延时", ECHO_DELAY, EFFECT_FORM_MS_X5, 135, ECHO_REPEAT, EFFECT_FORM_PERCENT, 30, 50},
};

namespace {

// One buffer for all formatted texts: two results can't be held at once without copying the first.
char value_text_buf[VALUE_TEXT_SIZE];

const effect_type* effect_type_of(int type) {
    // Type 0, which strip_effect_type gives outside the effect strips, ends here as null.
    if (type < 1 || type > EFFECT_TYPE_COUNT) return nullptr;
    return &effect_types[type - 1];
}

// A cut must not leave half of a multi-byte character behind (names and units are UTF-8).
void drop_partial_char(char* text, size_t len) {
    // Steps back over continuation bytes (10xxxxxx) until start - 1 is the index of the last
    // character's first byte.
    size_t start = len;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        start--;
    if (start == 0) {
        text[0] = '\0';
        return;
    }
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    // The first byte tells how long the character should be; plain ASCII needs just itself.
    size_t need = 1;
    if (lead >= 0xF0) {
        need = 4;
    } else if (lead >= 0xE0) {
        need = 3;
    } else if (lead >= 0xC0) {
        need = 2;
    }
    // With two bytes left of a three-byte character, len - (start - 1) is 2 and need is 3, so the
    // text ends before it. A complete character stays.
    if (len - (start - 1) < need) text[start - 1] = '\0';
}

// Formats into the shared buffer at `at`; never writes past its end.
__attribute__((format(printf, 2, 3))) char* text_format_at(size_t at, const char* format, ...) {
    // Past the end, the buffer's last byte serves as an empty string; it is always zero, since
    // vsnprintf puts at most a terminator there.
    if (at >= sizeof(value_text_buf)) return value_text_buf + sizeof(value_text_buf) - 1;
    char* out = value_text_buf + at;
    const size_t room = sizeof(value_text_buf) - at;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(out, room, format, args);
    va_end(args);
    // After a formatting error the buffer's content can't be relied on, so it is emptied.
    if (n < 0) {
        out[0] = '\0';
    } else if (static_cast<size_t>(n) >= room) {
        // n is the length the whole text would have had; what was written is room - 1 bytes long.
        drop_partial_char(out, room - 1);
    }
    return out;
}

}  // namespace

// Takes any id of an effect strip and reads the type word of that same strip; 0 elsewhere, which
// matches no row of effect_types.
int strip_effect_type(int id) {
    if (param_block(id) != BLOCK_EFFECT) return 0;
    return param_get(param_id(BLOCK_EFFECT, param_index(id), FX_TYPE));
}

namespace {

// Numbers are formatted without the C locale, which the host may have set to one with a
// decimal comma.
struct number_text {
    char text[48];
};

// std::to_chars writes no terminator, so one byte is kept back for it; if the number doesn't fit,
// the text becomes empty.
number_text number_of(double v, std::chars_format format, int precision) {
    number_text out{};
    const auto [end, ec] =
        std::to_chars(out.text, out.text + sizeof(out.text) - 1, v, format, precision);
    *(ec == std::errc() ? end : out.text) = '\0';
    return out;
}

number_text fixed_of(double v, int places) {
    return number_of(v, std::chars_format::fixed, places);
}

// Integer arithmetic keeps the tenths exact and free of a decimal comma: 78 splits into 7 and 8,
// "7.8s". The factor 5 makes "675ms" of 135.
const char* effect_form_text(effect_form form, uint16_t v) {
    switch (form) {
        case EFFECT_FORM_MS:
            return text_format_at(0, "%dms", v);
        case EFFECT_FORM_MS_X5:
            return text_format_at(0, "%dms", 5 * v);
        case EFFECT_FORM_TENTHS_S:
        case EFFECT_FORM_SECONDS:
            return text_format_at(0, "%d.%ds", v / 10, v % 10);
        case EFFECT_FORM_PLAIN:
            return text_format_at(0, "%d", v);
        case EFFECT_FORM_HZ:
            return text_format_at(0, "%dHz", v);
        case EFFECT_FORM_PERCENT:
            return text_format_at(0, "%d%%", v);
    }
    return text_format_at(0, "%s", "");
}

const char* generic_text(int kind, uint16_t raw, bool bare) {
    const kind_info& info = kind_info_of(kind);
    const double d = value_display(kind, raw);
    const char* unit = (bare || info.unit == nullptr) ? "" : info.unit;
    // The temporary holding the digits lives until the end of the full expression, so it outlasts
    // the formatting.
    if (info.decimals == 2) return text_format_at(0, "%s%s", fixed_of(d, 2).text, unit);
    if (info.decimals == 1) return text_format_at(0, "%s%s", fixed_of(d, 1).text, unit);
    // Any other number of decimals means a whole number, rounded rather than cut.
    return text_format_at(0, "%d%s", value_round(d), unit);
}

// A text operation that wants the plain form must call generic_text; calling this function with
// its own kind would lead straight back to it.
const char* kind_text(int kind, uint16_t raw, bool bare) {
    const auto text = kind_behaviour_of(kind).text;
    return text ? text(kind, raw, bare) : generic_text(kind, raw, bare);
}

const char* id_text(int id, bool bare) {
    const int kind = param_kind(id);
    const uint16_t raw = param_get(id);
    // The unit of an effect parameter depends on a second word, the strip's type, which kind_text
    // doesn't get. The bare flag makes no difference here, so the unit stays.
    if (const int which = kind_behaviour_of(kind).effect_param)
        return effect_param_text(strip_effect_type(id), which, raw);
    return kind_text(kind, raw, bare);
}

}  // namespace

std::optional<filter_pos> filter_decode(uint16_t code, int side) {
    if (side < 0 || side >= FILTER_SIDES) return std::nullopt;
    for (int slope = 0; slope < FILTER_SLOPES; slope++) {
        for (int shape = 0; shape < FILTER_SHAPES; shape++) {
            if (filter_codes[side][slope].codes[shape] == code) return filter_pos{shape, slope};
        }
    }
    return std::nullopt;
}

filter_texts filter_text(uint16_t code) {
    std::optional<filter_pos> pos = filter_decode(code, 0);
    // The two sides share no code, so trying one after the other finds the right row without
    // knowing the filter's direction.
    if (!pos) pos = filter_decode(code, 1);
    if (!pos) {
        // Two empty strings side by side, so callers can use both pointers as for a known code.
        // Code 64, for one, ends here.
        value_text_buf[0] = '\0';
        value_text_buf[1] = '\0';
        return {value_text_buf, value_text_buf + 1};
    }
    const char* name = text_format_at(0, "%s", tr(FILTER_SHAPE_NAMES[pos->shape]));
    // The slope goes behind the name's terminator, so both strings live in the buffer together.
    // Should the name fill it, at equals the buffer size and the slope comes back empty.
    const size_t at = strlen(name) + 1;
    const char* slope = text_format_at(at, "%s", FILTER_SLOPE_TEXTS[pos->slope]);
    return {name, slope};
}

// Returns the translation or a literal without touching the shared buffer, which is why
// text_effect_type can format the result into it.
const char* effect_type_name(int type) {
    const effect_type* t = effect_type_of(type);
    return t ? tr(t->name) : "";
}

const char* effect_param1_label(int type) {
    const effect_type* t = effect_type_of(type);
    return tr(t ? t->param1_label : UNDEFINED);
}

const char* effect_param2_label(int type) {
    const effect_type* t = effect_type_of(type);
    return tr(t ? t->param2_label : UNDEFINED);
}

int effect_param1_max(int type) {
    const effect_type* t = effect_type_of(type);
    return t ? t->param1_max : 0;
}

int effect_param_max(int type, int which) {
    const effect_type* t = effect_type_of(type);
    if (!t) return 0;
    return which == 1 ? t->param1_max : 100;  // the second runs to 100 under every type
}

// These are raw words, not display values; effect_param_text gives their shown form.
std::optional<effect_defaults> effect_type_defaults(int type) {
    const effect_type* t = effect_type_of(type);
    if (!t) return std::nullopt;
    return effect_defaults{t->default_param1, t->default_param2};
}

const char* effect_param_text(int type, int which, uint16_t v) {
    const effect_type* t = effect_type_of(type);
    if (!t) return text_format_at(0, "%s", "");
    // Any which other than 1 means the second parameter.
    return effect_form_text(which == 1 ? t->param1_form : t->param2_form, v);
}

int32_t value_round(double x) {
    // NaN would fail both range tests below and reach the cast, which is undefined for it.
    if (std::isnan(x)) return 0;
    const double r = std::round(x);  // halves away from zero
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

double value_display(int kind, uint16_t raw) {
    const auto display = kind_behaviour_of(kind).display;
    return display ? display(kind, raw) : raw;
}

// With a scale of 10, 12.5 becomes 125, and unscaled_of turns 125 back into 12.5.
int32_t scaled_of(int kind, double x) {
    return value_round(kind_info_of(kind).scale * x);
}

double unscaled_of(int kind, int32_t n) {
    const int32_t scale = kind_info_of(kind).scale;
    // A scale of 0 passes n through instead of dividing by it.
    return scale != 0 ? static_cast<double>(n) / scale : n;
}

const char* value_text(int kind, uint16_t raw) {
    return kind_text(kind, raw, false);
}

const char* value_text_bare(int kind, uint16_t raw) {
    return kind_text(kind, raw, true);
}

const char* param_text(int id) {
    return id_text(id, false);
}

const char* param_text_bare(int id) {
    return id_text(id, true);
}

// Goes by the kind alone: the effect type's forms shape only the texts, not this number.
double param_display_value(int id) {
    return value_display(param_kind(id), param_get(id));
}

int32_t param_scaled(int id) {
    return scaled_of(param_kind(id), param_display_value(id));
}

// ---- Display values and texts of the kinds that differ from the plain form ------------------

namespace kind_ops {

double display_pan(int, uint16_t raw) {
    // The nudge keeps the truncated percentage of "L"/"R" texts exact.
    const int r = raw;
    // 150 gives 50.001, which text_pan truncates to "R 50%"; 30 gives -70.001 below and so "L
    // 70%".
    if (r > 100) return r - 100 + 0.001;
    if (r < 100) return r - 100 - 0.001;
    return 0.0;
}

double display_negated(int, uint16_t raw) {
    return -static_cast<int>(raw);
}

double display_sign_magnitude_tenths(int, uint16_t raw) {
    // The minus applies to the integer before the division, so 0x8000 gives a plain 0 and not a
    // negative zero that would print its sign. 0x8019 gives -2.5.
    if (raw & 0x8000) return -(raw & 0x7FFF) / 10.0;
    return raw / 10.0;
}

double display_tenths(int, uint16_t raw) {
    return raw / 10.0;
}

double display_tenths_single(int, uint16_t raw) {
    // Dividing as float leaves a single-precision value: 1 gives about 0.1000000015, not the
    // double 0.1 of display_tenths.
    return static_cast<float>(raw) / 10.0f;
}

double display_signed_tenths(int, uint16_t raw) {
    // Two's complement, unlike the sign bit above: 0xFFE7 is -25 as int16_t and gives -2.5.
    return static_cast<float>(static_cast<int16_t>(raw)) / 10.0f;
}

double display_hundredths(int, uint16_t raw) {
    return raw / 100.0;
}

double display_level(int, uint16_t raw) {
    // The mask drops any bits outside the level, so they don't move the number. LEVEL_UNITY reads
    // 0, and 15 steps below it -1.5.
    return ((raw & LEVEL_BITS) - LEVEL_UNITY) / 10.0;
}

// 0x80C5 holds 197 tenths and gives 19.7; a word without the mark, such as 440, is whole hertz.
double display_frequency(int, uint16_t raw) {
    // Bit 15 marks tenths of a hertz (below 100 Hz).
    if (raw & 0x8000) return (raw & 0x7FFF) / 10.0;
    return raw;
}

double display_band_gain(int, uint16_t raw) {
    // 500 is the zero point: 620 gives 12 and 485 gives -1.5.
    return static_cast<float>(raw - 500) / 10.0f;
}

const char* text_pan(int kind, uint16_t raw, bool) {
    const int n = static_cast<int>(std::trunc(value_display(kind, raw)));
    if (n < 0) return text_format_at(0, "L %d%%", -n);
    if (n == 0) return text_format_at(0, "L = R");
    return text_format_at(0, "R %d%%", n);
}

const char* text_ratio(int, uint16_t raw, bool) {
    // 25 reads "1 : 2.5"; the ratio comes from the raw word, not from the kind's display
    // operation.
    return text_format_at(0, "1 : %s", fixed_of(raw / 10.0, 1).text);
}

const char* text_level(int kind, uint16_t raw, bool bare) {
    // Level bits of 0 mean silence whatever the other bits say, and would otherwise show as an
    // ordinary number.
    if ((raw & LEVEL_BITS) == 0) return text_format_at(0, "-\u221E");
    return generic_text(kind, raw, bare);
}

const char* text_filter_shape(int, uint16_t raw, bool) {
    // The slope is formatted too and stays in the buffer behind the name.
    return filter_text(raw).shape_name;
}

const char* text_frequency(int kind, uint16_t raw, bool) {
    const double d = value_display(kind, raw);
    // In whole tenths of a hertz: 19.6 gives 196 and reads OFF, 19.7 is the first value shown and
    // 20000 the last. This agrees with the off limits in eq_math.h.
    const int32_t c = value_round(10.0 * d);
    if (c < 197 || c > 200000) return text_format_at(0, "OFF");
    if (c <= 999) return text_format_at(0, "%sHz", fixed_of(d, 1).text);
    if (c <= 9999) return text_format_at(0, "%dHz", value_round(d));
    // Three significant digits without trailing zeros: 1234 gives 1.234 and "1.23kHz", 20000 gives
    // "20kHz".
    const double khz = value_round(d) / 1000.0;
    return text_format_at(0, "%skHz", number_of(khz, std::chars_format::general, 3).text);
}

const char* text_band_gain(int kind, uint16_t raw, bool) {
    // The unit stays even in the bare form.
    return text_format_at(0, "%sdB", fixed_of(value_display(kind, raw), 1).text);
}

const char* text_effect_type(int, uint16_t raw, bool) {
    // Copied into the shared buffer, so the name lives no longer than other formatted texts; an
    // unknown type gives an empty one.
    return text_format_at(0, "%s", effect_type_name(raw));
}

const char* text_polarity(int, uint16_t raw, bool) {
    // Zero is the inverted state; any other word reads as normal.
    return text_format_at(0, "%s", tr(raw != 0 ? "正相" : "反相"));
}

const char* text_shift(int, uint16_t raw, bool) {
    // 0 has a word of its own for off; other values are shown as bare numbers.
    if (raw == 0) return text_format_at(0, "%s", tr("关"));
    return text_format_at(0, "%d", raw);
}

}  // namespace kind_ops
