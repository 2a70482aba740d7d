#pragma once
// Display values and display texts of raw parameter words, by kind; filter shapes and slopes;
// the effect types with the labels and text forms of their two parameters.
#include <cstdint>
#include <optional>

// Every text below is written into one shared buffer and lives until the next call of any
// text function here; callers copy what they keep. Long texts are cut at a character boundary.
constexpr int VALUE_TEXT_SIZE = 64;

// ---- Filter words (KIND_HP_SHAPE and KIND_LP_SHAPE) ----------------------------------------
constexpr int FILTER_SIDES = 2;   // 0 high-pass, 1 low-pass
constexpr int FILTER_SLOPES = 7;  // 12, 18, 24, 30, 36, 42, 48 dB per octave
constexpr int FILTER_SHAPES = 3;  // Butterworth, Bessel, Linkwitz-Riley

struct filter_slope {
    uint8_t enabled;
    uint16_t codes[FILTER_SHAPES];
};

extern const filter_slope filter_codes[FILTER_SIDES][FILTER_SLOPES];
extern const char* const FILTER_SLOPE_TEXTS[FILTER_SLOPES];
extern const char* const FILTER_SHAPE_NAMES[FILTER_SHAPES];  // untranslated

struct filter_pos {
    int shape;
    int slope;
};

// Position of a code in one side's table; none for a code of the other side or no code.
std::optional<filter_pos> filter_decode(uint16_t code, int side);

struct filter_texts {
    const char* shape_name;
    const char* slope_text;
};

// Shape name (translated) and slope text, both in the shared buffer, the slope text right
// after the name's terminator; two empty texts for a word that is no filter code.
filter_texts filter_text(uint16_t code);

// ---- Effect types 1..32 --------------------------------------------------------------------
constexpr int EFFECT_TYPE_COUNT = 32;

enum effect_form : uint8_t {
    EFFECT_FORM_MS,        // "%dms" of v
    EFFECT_FORM_MS_X5,     // "%dms" of 5v
    EFFECT_FORM_TENTHS_S,  // "%d.%ds" of v/10, v%10
    EFFECT_FORM_PLAIN,     // "%d"
    EFFECT_FORM_HZ,        // "%dHz"
    EFFECT_FORM_SECONDS,   // "%d.%ds" of v/10, v%10
    EFFECT_FORM_PERCENT,   // "%d%%"
};

struct effect_type {
    const char* name;  // untranslated, as are the labels
    const char* param1_label;
    effect_form param1_form;
    uint16_t param1_max;
    const char* param2_label;
    effect_form param2_form;
    uint16_t default_param1;
    uint16_t default_param2;
};

// Index = type number - 1.
extern const effect_type effect_types[EFFECT_TYPE_COUNT];

struct effect_defaults {
    uint16_t param1;
    uint16_t param2;
};

// Translated texts; outside 1..32 the empty name and the label "未定义".
const char* effect_type_name(int type);
const char* effect_param1_label(int type);
const char* effect_param2_label(int type);
int effect_param1_max(int type);  // 0 outside 1..32
// Largest value of effect parameter 1 or 2 (`which`) under the type; 0 outside 1..32.
int effect_param_max(int type, int which);
std::optional<effect_defaults> effect_type_defaults(int type);

// Effect type selected on the effect strip of an id; 0 for ids of other blocks.
int strip_effect_type(int id);

// Text of effect parameter 1 or 2 (`which`) holding v under the given type; "" outside 1..32.
const char* effect_param_text(int type, int which, uint16_t v);

// ---- Values by kind ------------------------------------------------------------------------
// Nearest integer, halves away from zero; saturates at the 32-bit limits, NaN gives 0.
int32_t value_round(double x);

double value_display(int kind, uint16_t raw);
int32_t scaled_of(int kind, double x);    // round(scale * x)
double unscaled_of(int kind, int32_t n);  // n / scale

const char* value_text(int kind, uint16_t raw);
const char* value_text_bare(int kind, uint16_t raw);  // no unit suffix in the generic form

// By parameter id: the kind and stored value of the id; effect parameters take the effect
// type of their own strip.
const char* param_text(int id);
const char* param_text_bare(int id);

// Display value of the stored value of an id, and that value in the kind's scaled units.
double param_display_value(int id);
int32_t param_scaled(int id);
