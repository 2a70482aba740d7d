/*
 * Checks how stored 16-bit parameter words become display texts and numbers, both from a kind with
 * a raw value and through ids in the parameter table. Rows of data feed the simple conversions,
 * while separate tests cover filter codes, effect types, translation, text lifetime, buffer limits
 * and rounding. Formatted texts share a buffer, so a result has to be compared or copied before
 * the next formatting call. The parameter table and the registered language are global state as
 * well, which is why tests that read them run on a fixture that sets up both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/core_reset.h"
#include "core/lang.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"

namespace {

// A language without translations: tr gives the Chinese source texts back.
const lang_record SOURCE_ONLY[] = {{"zh-cn", nullptr}, {nullptr, nullptr}};

// Gives each test a fresh core state and a language without entries, so a value or translation
// left by an earlier test cannot leak in. Registration follows the reset, so nothing the reset
// does can undo it.
class values_format : public testing::Test {
  protected:
    void SetUp() override {
        core_state_reset();
        lang_register(SOURCE_ONLY);
    }
};

// One conversion case. GoogleTest needs the name to be unique within its suite and made of
// letters, digits and underscores; the raw word is given as stored, flag bits included.
struct text_row {
    const char* name;
    int kind;
    uint16_t raw;
    const char* text;
};

std::string row_name(const testing::TestParamInfo<text_row>& info) {
    return info.param.name;
}

// The parameter comes in through WithParamInterface and not TestWithParam, because values_format
// already derives from testing::Test and a second such base would be ambiguous.
class value_text_rows : public values_format, public testing::WithParamInterface<text_row> {};

TEST_P(value_text_rows, formats_raw_value) {
    EXPECT_STREQ(value_text(GetParam().kind, GetParam().raw), GetParam().text);
}

// Levels are tenths of a dB around 1200 in the low 14 bits: 1100 gives (1100 - 1200) / 10 = -10.0,
// and level 0 means minus infinity. Pan is centred on 100, EQ gain on 500 in tenths. A frequency
// with bit 15 set counts tenths, so 0x8355 is 853 tenths, or 85.3 Hz; without it the word is whole
// hertz. Threshold is sign and magnitude (0x807D is -125 tenths), whereas delay is two's
// complement (0xFFF6 is -10 tenths).
INSTANTIATE_TEST_SUITE_P(
    values_format, value_text_rows,
    testing::Values(
        text_row{"fader_minus_10", KIND_FADER, 1100, "-10.0dB"},
        text_row{"fader_zero_level_is_minus_infinity", KIND_FADER, 0, "-\u221E"},
        text_row{"fader_flags_ignored", KIND_FADER, 0x8000 | 1200, "0.0dB"},
        text_row{"fader_off_flag_only_is_minus_infinity", KIND_FADER, 0x4000, "-\u221E"},
        text_row{"send_top", KIND_SEND, 1300, "10.0dB"},
        text_row{"makeup_gain", KIND_MAKEUP, 1350, "15.0dB"},
        text_row{"pan_left_30", KIND_PAN, 70, "L 30%"},
        text_row{"pan_centre", KIND_PAN, 100, "L = R"},
        text_row{"pan_right_30", KIND_PAN, 130, "R 30%"},
        text_row{"pan_hard_left", KIND_PAN, 0, "L 100%"},
        text_row{"high_pass_19_6_is_off", KIND_HP_FREQ, 0x80C4, "OFF"},
        text_row{"high_pass_19_7", KIND_HP_FREQ, 0x80C5, "19.7Hz"},
        text_row{"high_pass_85_3", KIND_HP_FREQ, 0x8355, "85.3Hz"},
        text_row{"high_pass_250", KIND_HP_FREQ, 250, "250Hz"},
        text_row{"band_1500", KIND_BAND_FREQ, 1500, "1.5kHz"},
        text_row{"band_12500", KIND_BAND_FREQ, 12500, "12.5kHz"},
        text_row{"band_20000", KIND_BAND_FREQ, 20000, "20kHz"},
        text_row{"band_19593_three_digits", KIND_BAND_FREQ, 19593, "19.6kHz"},
        text_row{"low_pass_20600_is_off", KIND_LP_FREQ, 20600, "OFF"},
        text_row{"frequency_plain_below_100", KIND_BAND_FREQ, 50, "50.0Hz"},
        text_row{"threshold_minus_12_5", KIND_THRESHOLD, 0x807D, "-12.5dB"},
        text_row{"threshold_positive", KIND_THRESHOLD, 100, "10.0dB"},
        text_row{"threshold_negative_zero", KIND_THRESHOLD, 0x8000, "0.0dB"},
        text_row{"ratio_4", KIND_RATIO, 40, "1 : 4.0"},
        text_row{"ratio_2_5", KIND_RATIO, 25, "1 : 2.5"},
        text_row{"eq_gain_plus_12", KIND_BAND_GAIN, 620, "12.0dB"},
        text_row{"eq_gain_minus_3_5", KIND_BAND_GAIN, 465, "-3.5dB"},
        text_row{"eq_gain_flat", KIND_BAND_GAIN, 500, "0.0dB"},
        text_row{"q_1_41", KIND_BAND_Q, 141, "1.41"},
        text_row{"attack_10", KIND_ATTACK, 100, "10.0mS"},
        text_row{"release_100", KIND_RELEASE, 1000, "100mS"},
        text_row{"gate_threshold", KIND_GATE_THRESHOLD, 40, "-40dB"},
        text_row{"gain_plain", KIND_GAIN, 30, "30"}, text_row{"delay_4_5", KIND_DELAY, 45, "4.5mS"},
        text_row{"delay_signed", KIND_DELAY, 0xFFF6, "-1.0mS"},
        text_row{"polarity_normal", KIND_POLARITY, 1, "正相"},
        text_row{"polarity_inverted", KIND_POLARITY, 0, "反相"},
        text_row{"shift_off", KIND_SHIFT, 0, "关"}, text_row{"shift_2", KIND_SHIFT, 2, "2"},
        text_row{"effect_type_name", KIND_EFFECT_TYPE, 13, "合唱"},
        text_row{"effect_type_unknown", KIND_EFFECT_TYPE, 33, ""},
        text_row{"filter_word_shape_name", KIND_HP_SHAPE, 22, "贝塞尔"},
        text_row{"filter_word_none", KIND_LP_SHAPE, 0, ""},
        text_row{"plain_word", KIND_PLAIN, 65535, "65535"},
        text_row{"unused_kind_as_plain", 6, 1234, "1234"},
        text_row{"effect_param_without_strip_is_plain", KIND_EFFECT_PARAM1, 30, "30"},
        text_row{"setting", KIND_SETTING, 100, "100"}),
    row_name);

class value_text_bare_rows : public values_format, public testing::WithParamInterface<text_row> {};

TEST_P(value_text_bare_rows, formats_without_generic_unit) {
    EXPECT_STREQ(value_text_bare(GetParam().kind, GetParam().raw), GetParam().text);
}

// The bare form drops the unit of levels, times and thresholds, yet frequencies, EQ gain and pan
// keep theirs: 1500 still reads 1.5kHz, since 1.5 without the k would be a thousand times off.
// Code that adds its own unit must know which kinds already carry one.
INSTANTIATE_TEST_SUITE_P(
    values_format, value_text_bare_rows,
    testing::Values(text_row{"fader", KIND_FADER, 1100, "-10.0"},
                    text_row{"attack", KIND_ATTACK, 100, "10.0"},
                    text_row{"release", KIND_RELEASE, 1000, "100"},
                    text_row{"threshold", KIND_THRESHOLD, 0x807D, "-12.5"},
                    text_row{"frequency_keeps_hz", KIND_BAND_FREQ, 1500, "1.5kHz"},
                    text_row{"eq_gain_keeps_db", KIND_BAND_GAIN, 620, "12.0dB"},
                    text_row{"pan", KIND_PAN, 70, "L 30%"},
                    text_row{"minus_infinity", KIND_SEND, 0, "-\u221E"}),
    row_name);

struct display_row {
    const char* name;
    int kind;
    uint16_t raw;
    double display;
};

std::string display_name(const testing::TestParamInfo<display_row>& info) {
    return info.param.name;
}

class value_display_rows : public testing::TestWithParam<display_row> {};

TEST_P(value_display_rows, converts_raw_value) {
    EXPECT_NEAR(value_display(GetParam().kind, GetParam().raw), GetParam().display, 1e-6);
}

// Off-centre pan comes out 0.001 further from zero than the plain difference: 130 - 100 gives
// 30.001 and 70 - 100 gives -30.001, while the centre stays at 0. A later cut toward zero then
// still yields 30, where a value just under 30 would fall to 29.
INSTANTIATE_TEST_SUITE_P(
    values_format, value_display_rows,
    testing::Values(display_row{"pan_right_nudged", KIND_PAN, 130, 30.001},
                    display_row{"pan_left_nudged", KIND_PAN, 70, -30.001},
                    display_row{"pan_centre", KIND_PAN, 100, 0.0},
                    display_row{"gate_threshold_negated", KIND_GATE_THRESHOLD, 40, -40.0},
                    display_row{"delay_signed", KIND_DELAY, 0xFFF6, -1.0},
                    display_row{"threshold_sign_magnitude", KIND_THRESHOLD, 0x807D, -12.5},
                    display_row{"attack_tenths", KIND_ATTACK, 125, 12.5},
                    display_row{"ratio_tenths", KIND_RATIO, 35, 3.5},
                    display_row{"fader_flags_masked", KIND_FADER, 0xC000 | 1100, -10.0},
                    display_row{"frequency_tenths", KIND_HP_FREQ, 0x80C4, 19.6},
                    display_row{"frequency_hertz", KIND_LP_FREQ, 20600, 20600.0},
                    display_row{"eq_gain", KIND_BAND_GAIN, 380, -12.0},
                    display_row{"q_hundredths", KIND_BAND_Q, 2808, 28.08},
                    display_row{"plain", KIND_PROGRAM, 7, 7.0}),
    display_name);

TEST_F(values_format, filter_text_gives_shape_then_slope_in_one_buffer) {
    // Both pointers lead into the same storage: the slope text starts right after the terminator
    // of the shape name. Code that holds only the shape pointer can therefore reach the slope at
    // strlen + 1, as the check on value_text below does.
    const filter_texts texts = filter_text(22);
    EXPECT_STREQ(texts.shape_name, "贝塞尔");
    EXPECT_STREQ(texts.slope_text, "24dB");
    EXPECT_EQ(texts.slope_text, texts.shape_name + strlen(texts.shape_name) + 1);

    const char* shape = value_text(KIND_LP_SHAPE, 9);  // low-pass 12 dB Butterworth
    EXPECT_STREQ(shape, "巴特沃斯");
    EXPECT_STREQ(shape + strlen(shape) + 1, "12dB");
}

TEST_F(values_format, filter_text_of_no_code_is_two_empty_texts) {
    // None of these codes stands for a filter. The result is two readable empty strings and not
    // null pointers.
    for (const uint16_t code : {0, 7, 32, 64, 0xFFFF}) {
        const filter_texts texts = filter_text(code);
        EXPECT_STREQ(texts.shape_name, "") << code;
        EXPECT_STREQ(texts.slope_text, "") << code;
    }
}

// Walks the whole code table and decodes each entry back to its position. This fails as soon as a
// code appears twice, on one side or across both, so codes must stay unique when the table
// changes.
TEST_F(values_format, filter_decode_finds_every_code_on_its_own_side_only) {
    for (int side = 0; side < FILTER_SIDES; side++) {
        for (int slope = 0; slope < FILTER_SLOPES; slope++) {
            for (int shape = 0; shape < FILTER_SHAPES; shape++) {
                const uint16_t code = filter_codes[side][slope].codes[shape];
                const std::optional<filter_pos> pos = filter_decode(code, side);
                ASSERT_TRUE(pos) << code;
                EXPECT_EQ(pos->shape, shape);
                EXPECT_EQ(pos->slope, slope);
                EXPECT_FALSE(filter_decode(code, 1 - side)) << code;
            }
        }
    }
    EXPECT_FALSE(filter_decode(0, 0));
    EXPECT_FALSE(filter_decode(8, 2));
    EXPECT_EQ(filter_decode(46, 0)->slope, 3);  // 30 dB
    EXPECT_EQ(filter_decode(31, 1)->slope, 6);  // 48 dB Linkwitz-Riley
    EXPECT_EQ(filter_decode(31, 1)->shape, 2);
}

TEST_F(values_format, only_12_and_24_db_slopes_are_enabled) {
    for (int side = 0; side < FILTER_SIDES; side++) {
        for (int slope = 0; slope < FILTER_SLOPES; slope++) {
            EXPECT_EQ(filter_codes[side][slope].enabled != 0, slope == 0 || slope == 2)
                << FILTER_SLOPE_TEXTS[slope];
        }
    }
}

struct effect_text_row {
    const char* name;
    uint16_t type;
    int sub;
    uint16_t value;
    const char* text;
};

std::string effect_name(const testing::TestParamInfo<effect_text_row>& info) {
    return info.param.name;
}

class effect_param_text_rows : public values_format,
                               public testing::WithParamInterface<effect_text_row> {};

// Through the table: the effect type comes from the strip of the parameter.
TEST_P(effect_param_text_rows, formats_by_strip_effect_type) {
    const effect_text_row& row = GetParam();
    for (int strip = 0; strip < PARAM_EFFECT_STRIPS; strip++) {
        // Formatting an effect parameter needs two words of the table, its own and the type of its
        // strip, so both are stored before the text is read.
        param_put(param_id(BLOCK_EFFECT, strip, FX_TYPE), row.type);
        param_put(param_id(BLOCK_EFFECT, strip, row.sub), row.value);
        EXPECT_STREQ(param_text(param_id(BLOCK_EFFECT, strip, row.sub)), row.text);
        EXPECT_STREQ(param_text_bare(param_id(BLOCK_EFFECT, strip, row.sub)), row.text);
    }
}

// The same raw number reads differently by type: 30 under type 8 counts steps of 5 ms and gives
// 150ms, while 78 under type 11 counts tenths of a second and gives 7.8s. Types 0 and 33 lie
// outside the valid 1 to 32, so their text is empty and not a plain number.
INSTANTIATE_TEST_SUITE_P(
    values_format, effect_param_text_rows,
    testing::Values(effect_text_row{"delay_ms_times_5", 8, FX_PARAM1, 30, "150ms"},
                    effect_text_row{"gate_reverb_tenths", 11, FX_PARAM1, 78, "7.8s"},
                    effect_text_row{"hall_predelay_ms", 1, FX_PARAM1, 12, "12ms"},
                    effect_text_row{"hall_time_seconds", 1, FX_PARAM2, 78, "7.8s"},
                    effect_text_row{"echo_repeat_percent", 6, FX_PARAM2, 50, "50%"},
                    effect_text_row{"pitch_slope_plain", 12, FX_PARAM1, 35, "35"},
                    effect_text_row{"chorus_hz", 13, FX_PARAM1, 25, "25Hz"},
                    effect_text_row{"no_type_empty", 0, FX_PARAM1, 30, ""},
                    effect_text_row{"type_33_empty", 33, FX_PARAM2, 30, ""}),
    effect_name);

// A newly added type needs a name, both labels and defaults within bounds to pass. The first
// default is checked against a maximum that differs by type, the second against a fixed 100.
TEST_F(values_format, effect_types_keep_their_defaults_inside_their_bounds) {
    for (int type = 1; type <= EFFECT_TYPE_COUNT; type++) {
        const std::optional<effect_defaults> d = effect_type_defaults(type);
        ASSERT_TRUE(d) << type;
        EXPECT_LE(d->param1, effect_param1_max(type)) << type;
        EXPECT_LE(d->param2, 100) << type;
        EXPECT_STRNE(effect_type_name(type), "") << type;
        EXPECT_STRNE(effect_param1_label(type), "") << type;
        EXPECT_STRNE(effect_param2_label(type), "") << type;
    }
}

TEST_F(values_format, effect_type_rows) {
    EXPECT_STREQ(effect_type_name(1), "大厅混响");
    EXPECT_STREQ(effect_type_name(17), "大厅混响");  // the second processor's bank repeats
    EXPECT_STREQ(effect_type_name(32), "节拍延时");
    EXPECT_STREQ(effect_param1_label(11), "混响延时");
    EXPECT_STREQ(effect_param2_label(11), "回声延时");
    EXPECT_STREQ(effect_param2_label(28), "混合比例");
    EXPECT_EQ(effect_param1_max(16), 127);
    EXPECT_EQ(effect_param1_max(30), 42);
    EXPECT_EQ(effect_type_defaults(3)->param1, 8);
    EXPECT_EQ(effect_type_defaults(3)->param2, 80);
    EXPECT_EQ(effect_type_defaults(26)->param1, 70);
}

// An unknown type gives an empty name but a visible label, which is itself translatable. Negative
// and large numbers end the same way as 0 and 33, so the index has to be checked at both ends.
TEST_F(values_format, effect_type_outside_range_is_undefined) {
    for (const int type : {0, 33, -1, 1000}) {
        EXPECT_STREQ(effect_type_name(type), "") << type;
        EXPECT_STREQ(effect_param1_label(type), "未定义") << type;
        EXPECT_STREQ(effect_param2_label(type), "未定义") << type;
        EXPECT_EQ(effect_param1_max(type), 0) << type;
        EXPECT_FALSE(effect_type_defaults(type)) << type;
    }
}

TEST_F(values_format, fixed_texts_go_through_translation) {
    static const lang_entry entries[] = {
        {"贝塞尔", "BESSEL"},        {"正相", "0"},       {"反相", "180"},   {"关", "OFF"},
        {"大厅混响", "REVERB HALL"}, {"未定义", "undef"}, {nullptr, nullptr}};
    static const lang_record english[] = {{"en", entries}, {nullptr, nullptr}};
    ASSERT_EQ(lang_register(english), 0);
    EXPECT_STREQ(filter_text(22).shape_name, "BESSEL");
    EXPECT_STREQ(value_text(KIND_POLARITY, 1), "0");
    EXPECT_STREQ(value_text(KIND_POLARITY, 0), "180");
    EXPECT_STREQ(value_text(KIND_SHIFT, 0), "OFF");
    EXPECT_STREQ(value_text(KIND_EFFECT_TYPE, 1), "REVERB HALL");
    EXPECT_STREQ(effect_param1_label(0), "undef");
}

TEST_F(values_format, a_text_lives_until_the_next_call) {
    const char* first = value_text(KIND_FADER, 1100);
    EXPECT_STREQ(first, "-10.0dB");
    const char* second = value_text(KIND_PAN, 130);
    // The addresses are equal because both calls write to one buffer, so the text behind the first
    // pointer has changed to the second result. Whoever needs two texts at once has to copy the
    // first.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "R 30%");
}

TEST_F(values_format, a_long_translation_is_cut_whole_characters_inside_the_buffer) {
    // One ASCII letter, then three-byte characters far past the buffer: the cut falls
    // inside a character, which is dropped whole.
    static std::string long_name;
    static const std::string long_shape(100, 'B');
    long_name = "A";
    for (int i = 0; i < 40; i++)
        long_name += "混";
    // Not const, because the translations are filled in at run time from the long strings. Those
    // strings are static too, so the pointers do not dangle once the test body returns.
    static lang_entry entries[] = {{"大厅混响", nullptr}, {"贝塞尔", nullptr}, {nullptr, nullptr}};
    entries[0].translated_text = long_name.c_str();
    entries[1].translated_text = long_shape.c_str();
    static const lang_record longest[] = {{"xx", entries}, {nullptr, nullptr}};
    ASSERT_EQ(lang_register(longest), 0);

    const std::string text = value_text(KIND_EFFECT_TYPE, 1);
    // One byte goes to the letter A and one to the terminator; the rest holds whole three-byte
    // characters. A size of 24, for example, would leave 22 bytes for 7 characters: 1 + 21 = 22
    // bytes of text, with one byte unused.
    EXPECT_EQ(text.size(), 1u + 3 * ((VALUE_TEXT_SIZE - 2) / 3));
    EXPECT_EQ(long_name.compare(0, text.size(), text), 0);

    // A shape name that fills the buffer leaves no room: the slope text is empty.
    const filter_texts texts = filter_text(22);
    EXPECT_EQ(std::string(texts.shape_name), long_shape.substr(0, VALUE_TEXT_SIZE - 1));
    EXPECT_STREQ(texts.slope_text, "");
    // Even with no room left, the slope pointer must stay inside the buffer, where the final
    // terminator serves as an empty text. One step past that terminator would already be outside.
    EXPECT_LT(texts.slope_text, texts.shape_name + VALUE_TEXT_SIZE);
}

TEST_F(values_format, param_text_uses_the_kind_of_the_id) {
    const int fader = param_id(BLOCK_CHANNEL, 3, CH_FADER);
    param_put(fader, 0x8000 | 1100);
    EXPECT_STREQ(param_text(fader), "-10.0dB");
    EXPECT_STREQ(param_text_bare(fader), "-10.0");
    const int hp = param_id(BLOCK_AUX, 2, AUX_HP_SHAPE);
    param_put(hp, 20);
    const char* shape = param_text(hp);
    EXPECT_STREQ(shape, "巴特沃斯");
    EXPECT_STREQ(shape + strlen(shape) + 1, "24dB");
}

TEST_F(values_format, display_value_and_scaled_value_of_an_id) {
    const int fader = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    param_put(fader, 0x4000 | 1100);
    EXPECT_DOUBLE_EQ(param_display_value(fader), -10.0);
    // Scaled values are integers in the step of the kind: tenths of a dB for a fader, so -10.0
    // becomes -100, whole percent for pan, where 30.001 comes down to 30, and hundredths for Q. An
    // id past the table gives 0.
    EXPECT_EQ(param_scaled(fader), -100);
    const int pan = param_id(BLOCK_CHANNEL, 0, CH_PAN);
    param_put(pan, 130);
    EXPECT_EQ(param_scaled(pan), 30);
    const int q = param_id(BLOCK_CHANNEL, 0, CH_BAND_Q);
    param_put(q, 141);
    EXPECT_EQ(param_scaled(q), 141);
    EXPECT_EQ(param_scaled(PARAM_COUNT), 0);
}

// NaN and values outside the range of int32_t have no defined conversion to it in C++, so they
// must be caught before the cast: large ones stop at the limits and NaN becomes 0.
TEST(values_rounding, halves_go_away_from_zero_and_limits_saturate) {
    EXPECT_EQ(value_round(32.5), 33);
    EXPECT_EQ(value_round(-32.5), -33);
    EXPECT_EQ(value_round(0.49999), 0);
    EXPECT_EQ(value_round(-0.5), -1);
    EXPECT_EQ(value_round(1e300), INT32_MAX);
    EXPECT_EQ(value_round(-1e300), INT32_MIN);
    EXPECT_EQ(value_round(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
