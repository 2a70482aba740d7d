/*
 * Checks how typed text and display values become the 16-bit words of the parameter table. Most
 * cases are rows of a table, run through one parameterized body per function: the readers turn
 * text into a display value, value_parse_kind turns text into a word for a given kind, and
 * value_from_display encodes a number. The later tests go through parameter ids instead, where
 * kind and stored word come from the shared table, so they reset that state first. Throughout,
 * unreadable text keeps the stored word, while a readable number out of range is limited. Address
 * checks for dotted quads stand beside them.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <regex>
#include <string>

#include "app/core_reset.h"
#include "protocol/param_table.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"

namespace {

// Names a case after its row, for any row type with a name member. GoogleTest accepts only ASCII
// letters, digits and underscores here, and two rows of one suite may not share a name.
template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// One typed entry and the word it must give. The stored word matters even when the text is
// readable, since levels take their flags from it.
struct parse_row {
    const char* name;
    int kind;
    const char* text;
    // The word held before the entry, which is also the result when the text is refused.
    uint16_t stored;
    // With 1 the text is the word itself, flags included: "33968" gives 33968, while "-10 dB" is
    // refused.
    int raw_entry;
    uint16_t raw;
};

class value_parse_rows : public testing::TestWithParam<parse_row> {};

TEST_P(value_parse_rows, gives_raw_value) {
    const parse_row& row = GetParam();
    EXPECT_EQ(value_parse_kind(row.text, row.kind, row.stored, row.raw_entry), row.raw);
}

// A level is 1200 plus ten times the dB, below two flag bits: "-10" gives 1200 - 100 = 1100, and
// 0xC000 from the stored word stays on top. Pan is 100 plus the percentage, EQ gain 500 plus
// tenths of a dB, Q hundredths. A threshold below zero sets 0x8000 over its size in tenths, so
// -12.5 is 0x8000 + 125 = 0x807D. In a frequency the same bit marks tenths of a hertz: 85.3 is
// 0x8000 + 853 = 0x8355. Halves round away from zero, so ratio 3.25 becomes 32.5 and then 33.
INSTANTIATE_TEST_SUITE_P(
    values_parse, value_parse_rows,
    testing::Values(
        // Levels, flags carried over from the stored word.
        parse_row{"fader_minus_10", KIND_FADER, "-10", 1200, 0, 1100},
        parse_row{"fader_plus_3_db", KIND_FADER, "+3 dB", 1200, 0, 1230},
        parse_row{"fader_20_clamped_to_plus_10", KIND_FADER, "20", 1200, 0, 1300},
        parse_row{"fader_keeps_both_flags", KIND_FADER, "-10", 0xC000 | 500, 0, 0xC000 | 1100},
        parse_row{"fader_keeps_on_flag", KIND_FADER, "0dB", 0x8000, 0, 0x8000 | 1200},
        parse_row{"send_clamped_to_0_db", KIND_SEND, "6", 1000, 0, 1200},
        parse_row{"send_floor", KIND_SEND, "-200", 1000, 0, 0},
        parse_row{"makeup_gain", KIND_MAKEUP, "5.5", 0x4000, 0, 0x4000 | 1255},
        parse_row{"fader_minus_infinity_keeps_flags", KIND_FADER, "-\u221E", 0x8000 | 1100, 0,
                  0x8000},
        parse_row{"level_raw_entry_takes_word", KIND_FADER, "33968", 1200, 1, 33968},
        parse_row{"level_raw_entry_refuses_db", KIND_FADER, "-10 dB", 1234, 1, 1234},
        parse_row{"level_raw_entry_refuses_decimal", KIND_SEND, "-10.5", 1234, 1, 1234},
        // Pan.
        parse_row{"pan_left_percent", KIND_PAN, "L 30%", 100, 0, 70},
        parse_row{"pan_right_short", KIND_PAN, "r30", 100, 0, 130},
        parse_row{"pan_centre", KIND_PAN, "l=r", 0, 0, 100},
        parse_row{"pan_centre_spaced", KIND_PAN, " LL = R ", 0, 0, 100},
        parse_row{"pan_minus_150_clamped", KIND_PAN, "-150", 100, 0, 0},
        parse_row{"pan_plain_right", KIND_PAN, "+25", 100, 0, 125},
        parse_row{"pan_decimal_refused", KIND_PAN, "30.5", 42, 0, 42},
        // Frequencies.
        parse_row{"high_pass_off_raised_to_19_6", KIND_HP_FREQ, "off", 1000, 0, 0x80C4},
        parse_row{"low_pass_off_is_the_top", KIND_LP_FREQ, "off", 1000, 0, 20600},
        parse_row{"low_pass_off_capitals", KIND_LP_FREQ, " OFF ", 0x80C5, 0, 20600},
        parse_row{"high_pass_kilo", KIND_HP_FREQ, "1.5k", 0, 0, 1500},
        parse_row{"high_pass_hz_tenths", KIND_HP_FREQ, "85.3Hz", 0, 0, 0x8355},
        parse_row{"band_khz", KIND_BAND_FREQ, "2kHz", 0, 0, 2000},
        parse_row{"band_plain", KIND_BAND_FREQ, "440", 0, 0, 440},
        parse_row{"band_top_limited", KIND_BAND_FREQ, "25k", 0, 0, 20000},
        parse_row{"low_pass_top_is_20600", KIND_LP_FREQ, "25k", 0, 0, 20600},
        parse_row{"hz_after_space_refused", KIND_HP_FREQ, "85.3 Hz", 777, 0, 777},
        parse_row{"capital_k_refused", KIND_HP_FREQ, "2K", 777, 0, 777},
        // Dynamics.
        parse_row{"ratio_colon_form", KIND_RATIO, "1 : 4", 20, 0, 40},
        parse_row{"ratio_half_rounds_away", KIND_RATIO, "3.25", 20, 0, 33},
        parse_row{"ratio_one_point_one_five", KIND_RATIO, "1.15", 20, 0, 12},
        parse_row{"ratio_below_range", KIND_RATIO, "0.5", 20, 0, 10},
        parse_row{"threshold_minus_12_5", KIND_THRESHOLD, "-12.5", 0, 0, 0x807D},
        parse_row{"threshold_db_suffix", KIND_THRESHOLD, "-12.5dB", 0, 0, 0x807D},
        parse_row{"threshold_above_range", KIND_THRESHOLD, "30", 0, 0, 100},
        parse_row{"gate_threshold", KIND_GATE_THRESHOLD, "-40", 0, 0, 40},
        parse_row{"gate_threshold_positive_clamped", KIND_GATE_THRESHOLD, "5", 7, 0, 0},
        parse_row{"gate_threshold_floor", KIND_GATE_THRESHOLD, "-130", 0, 0, 120},
        parse_row{"attack_ms", KIND_ATTACK, "12.5 ms", 0, 0, 125},
        parse_row{"attack_floor", KIND_ATTACK, "1", 0, 0, 30},
        parse_row{"release_ms", KIND_RELEASE, "250", 0, 0, 2500},
        parse_row{"release_top", KIND_RELEASE, "9999", 0, 0, 50000},
        parse_row{"delay_not_negative", KIND_DELAY, "-5", 9, 0, 0},
        parse_row{"delay_tenths", KIND_DELAY, "12.3", 0, 0, 123},
        parse_row{"gain_plain", KIND_GAIN, "12", 0, 0, 12},
        parse_row{"gain_decimal_rounds", KIND_GAIN, "12.5", 0, 0, 13},
        parse_row{"gain_clamped", KIND_GAIN, "46", 0, 0, 45},
        // EQ.
        parse_row{"q_clamped_to_0_60", KIND_BAND_Q, "0.5", 100, 0, 60},
        parse_row{"q_plain", KIND_BAND_Q, "1.41", 100, 0, 141},
        parse_row{"q_top", KIND_BAND_Q, "30", 100, 0, 2808},
        parse_row{"eq_gain_minus_3_5", KIND_BAND_GAIN, "-3.5", 500, 0, 465},
        parse_row{"eq_gain_db_clamped", KIND_BAND_GAIN, "20dB", 500, 0, 620},
        // Kinds without a reader: a plain integer is the raw word, anything else keeps it.
        parse_row{"plain_integer", KIND_PLAIN, "7", 0, 0, 7},
        parse_row{"switch_integer_unchecked", KIND_SWITCH, "7", 0, 0, 7},
        parse_row{"switch_text_keeps_stored", KIND_SWITCH, "abc", 1, 0, 1},
        parse_row{"plain_text_keeps_stored", KIND_PLAIN, "abc", 4321, 0, 4321},
        parse_row{"fader_text_keeps_stored", KIND_FADER, "abc", 4321, 0, 4321},
        parse_row{"empty_keeps_stored", KIND_FADER, "", 4321, 0, 4321},
        parse_row{"null_keeps_stored", KIND_BAND_Q, nullptr, 4321, 0, 4321},
        parse_row{"effect_param_integer", KIND_EFFECT_PARAM1, " 12 ", 0, 0, 12},
        parse_row{"effect_param_unit_refused", KIND_EFFECT_PARAM1, "150ms", 30, 0, 30},
        // Huge typed numbers are limited, never wrapped.
        parse_row{"plain_above_word_limited", KIND_PLAIN, "70000", 0, 0, 65535},
        parse_row{"plain_negative_limited", KIND_PLAIN, "-1", 5, 0, 0},
        parse_row{"plain_huge", KIND_PLAIN, "99999999999999999999999", 0, 0, 65535},
        parse_row{"fader_huge", KIND_FADER, "99999999999999999999999", 0, 0, 1300},
        parse_row{"fader_huge_negative", KIND_FADER, "-99999999999999999999", 1200, 0, 0},
        parse_row{"pan_huge_integer", KIND_PAN, "99999999999999999999", 100, 0, 200},
        parse_row{"pan_huge_side", KIND_PAN, "L99999999999999999999", 100, 0, 0},
        parse_row{"frequency_huge", KIND_HP_FREQ,
                  "1000000000000000000000000000000000000000000000000000000000000000", 0, 0, 20000},
        parse_row{"eq_gain_exponent_refused", KIND_BAND_GAIN, "-1e5", 500, 0, 500},
        parse_row{"release_huge", KIND_RELEASE, "123456789012345678901234567890.5", 0, 0, 50000},
        parse_row{"raw_entry_huge", KIND_SEND, "123456789", 1234, 1, 65535}),
    row_name<parse_row>);

using reader = std::optional<float> (*)(const char*);

// One text for one reader function. The function pointer lets a single test body serve readers of
// different units.
struct reader_row {
    const char* name;
    reader read;
    const char* text;
    // Empty when the reader must refuse the text, which differs from a value of 0, as "L = R"
    // gives.
    std::optional<float> value;
};

class reader_rows : public testing::TestWithParam<reader_row> {};

// Compares presence first, because the value may be dereferenced only when both sides hold one.
TEST_P(reader_rows, reads_display_value) {
    const reader_row& row = GetParam();
    const std::optional<float> got = row.read(row.text);
    ASSERT_EQ(got.has_value(), row.value.has_value()) << row.text;
    if (got) {
        // Allows a few units in the last place, since decimals such as 85.3 have no exact float
        // form.
        EXPECT_FLOAT_EQ(*got, *row.value);
    }
}

// The readers give display units and apply no range of a kind. The left side is negative, so
// "ll10" is -10, and "1.5k" is multiplied out to 1500. "off" reads as 0, and the kind decides
// later what that means: the high pass raises it to 19.6 Hz, the low pass takes its top, 20600.
INSTANTIATE_TEST_SUITE_P(
    values_parse, reader_rows,
    testing::Values(reader_row{"integer_signed_spaced", read_integer, "  -42 ", -42.0f},
                    reader_row{"integer_refuses_decimal", read_integer, "4.2", std::nullopt},
                    reader_row{"integer_refuses_prefix", read_integer, "x7", std::nullopt},
                    reader_row{"integer_refuses_suffix", read_integer, "7x", std::nullopt},
                    reader_row{"number_trailing_point", read_number, "3.", 3.0f},
                    reader_row{"number_plus", read_number, "+2.5", 2.5f},
                    reader_row{"number_refuses_leading_point", read_number, ".5", std::nullopt},
                    reader_row{"number_refuses_exponent", read_number, "1e3", std::nullopt},
                    reader_row{"balance_right_percent", read_balance, "R 45 %", 45.0f},
                    reader_row{"balance_left_letters", read_balance, "ll10", -10.0f},
                    reader_row{"balance_first_letter_decides", read_balance, "Lr 5", -5.0f},
                    reader_row{"balance_centre", read_balance, "L = R", 0.0f},
                    reader_row{"balance_refuses_word", read_balance, "left 5", std::nullopt},
                    reader_row{"db_lower_case", read_db, "-3db", -3.0f},
                    reader_row{"db_refuses_other_unit", read_db, "-3 dBu", std::nullopt},
                    reader_row{"ms_upper_case", read_ms, "40 MS", 40.0f},
                    reader_row{"ratio_colon", read_ratio, " 1:2.5 ", 2.5f},
                    reader_row{"ratio_refuses_other_head", read_ratio, "2 : 4", std::nullopt},
                    reader_row{"frequency_off_any_case", read_frequency, " OfF ", 0.0f},
                    reader_row{"frequency_hz", read_frequency, "85.3hz", 85.3f},
                    reader_row{"frequency_k", read_frequency, "1.5k ", 1500.0f},
                    reader_row{"frequency_khz", read_frequency, "12.5kHZ", 12500.0f},
                    reader_row{"frequency_refuses_negative_hz", read_frequency, "-5Hz",
                               std::nullopt}),
    row_name<reader_row>);

// regex_search looks for a match anywhere in the text, so refusing "a 12" and "12 a" shows that
// the pattern itself holds the anchors.
TEST(values_parse, patterns_are_anchored_ecmascript) {
    EXPECT_TRUE(std::regex_search(" 12 ", std::regex(RE_INTEGER)));
    EXPECT_FALSE(std::regex_search("a 12", std::regex(RE_INTEGER)));
    EXPECT_FALSE(std::regex_search("12 a", std::regex(RE_INTEGER)));
    std::cmatch m;
    // Group 1 must stay the side letter and group 2 the bare number, without blank or percent
    // sign.
    ASSERT_TRUE(std::regex_search("L 30%", m, std::regex(RE_BALANCE_SIDE)));
    EXPECT_EQ(m[1].str(), "L");
    EXPECT_EQ(m[2].str(), "30");
}

// A text and whether is_ipv4 must take it as an address; a null text is a valid input that gives
// false.
struct ipv4_row {
    const char* name;
    const char* text;
    bool valid;
};

class ipv4_rows : public testing::TestWithParam<ipv4_row> {};

TEST_P(ipv4_rows, accepts_only_a_dotted_quad) {
    EXPECT_EQ(is_ipv4(GetParam().text), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    values_parse, ipv4_rows,
    testing::Values(ipv4_row{"typical", "192.0.2.10", true}, ipv4_row{"zeros", "0.0.0.0", true},
                    ipv4_row{"longest", "255.255.255.255", true}, ipv4_row{"empty", "", false},
                    ipv4_row{"null", nullptr, false}, ipv4_row{"part_256", "256.1.1.1", false},
                    ipv4_row{"three_parts", "1.2.3", false},
                    ipv4_row{"five_parts", "1.2.3.4.5", false},
                    ipv4_row{"empty_part", "1..2.3", false},
                    ipv4_row{"trailing_dot", "1.2.3.4.", false},
                    ipv4_row{"negative_part", "1.2.3.-4", false},
                    ipv4_row{"trailing_letters", "1.2.3.4x", false},
                    ipv4_row{"leading_space", " 1.2.3.4", false},
                    ipv4_row{"newline_then_command", "1.2.3.4\nIP=9", false},
                    ipv4_row{"text_past_15_characters", "123.123.123.123abc", false},
                    ipv4_row{"four_digit_part", "1.2.3.0004", false}),
    row_name<ipv4_row>);

// A text and the address it must give, or none when no single device can have that address.
struct device_ip_row {
    const char* name;
    const char* text;
    std::optional<uint32_t> address;  // host order
};

class device_ip_rows : public testing::TestWithParam<device_ip_row> {};

// device_ipv4 returns network byte order, so the result goes through ntohl before it is compared
// with the row.
TEST_P(device_ip_rows, a_device_address_is_a_unicast_quad) {
    const std::optional<uint32_t> got = device_ipv4(GetParam().text);
    ASSERT_EQ(got.has_value(), GetParam().address.has_value()) << GetParam().text;
    if (got) {
        EXPECT_EQ(ntohl(*got), *GetParam().address);
    }
}

INSTANTIATE_TEST_SUITE_P(
    values_parse, device_ip_rows,
    testing::Values(device_ip_row{"documentation", "192.0.2.20", 0xC0000214},
                    device_ip_row{"loopback", "127.0.0.1", 0x7F000001},
                    device_ip_row{"highest_unicast", "223.255.255.254", 0xDFFFFFFE},
                    device_ip_row{"not_a_quad", "300.1.1.1", std::nullopt},
                    device_ip_row{"no_peer", "0.0.0.0", std::nullopt},
                    device_ip_row{"this_network", "0.1.2.3", std::nullopt},
                    device_ip_row{"multicast", "224.0.0.1", std::nullopt},
                    device_ip_row{"broadcast", "255.255.255.255", std::nullopt},
                    device_ip_row{"null", nullptr, std::nullopt}),
    row_name<device_ip_row>);

// A number in display units and the word it must encode to. No stored word takes part, so the
// expected levels carry no flags.
struct from_display_row {
    const char* name;
    int kind;
    double x;
    uint16_t raw;
};

class from_display_rows : public testing::TestWithParam<from_display_row> {};

TEST_P(from_display_rows, encodes_display_value) {
    EXPECT_EQ(value_from_display(GetParam().kind, GetParam().x), GetParam().raw);
}

// Not a number compares false with any limit, so a plain range check would let it through; the
// rows using it expect 0.
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Values are limited to what the word can hold, not to the range of the kind: 1e9 Hz gives 65535
// here, where typed text stops at 20000. A huge fader value stops at 0x3FFF so that it cannot
// reach the flag bits. A negative delay is two's complement, -1.0 being -10 or 0xFFF6, unlike the
// sign bit of a threshold. The float -11.2f lies just above -11.2, so cutting its tenths to -111
// would give 1089 instead of 1088.
INSTANTIATE_TEST_SUITE_P(
    values_parse, from_display_rows,
    testing::Values(from_display_row{"pan_right", KIND_PAN, 30.0, 130},
                    from_display_row{"pan_left", KIND_PAN, -30.0, 70},
                    from_display_row{"pan_centre", KIND_PAN, 0.0, 100},
                    from_display_row{"pan_truncates", KIND_PAN, 30.9, 130},
                    from_display_row{"gate_threshold", KIND_GATE_THRESHOLD, -12.0, 12},
                    from_display_row{"threshold_negative", KIND_THRESHOLD, -12.5, 0x807D},
                    from_display_row{"threshold_positive", KIND_THRESHOLD, 5.0, 50},
                    from_display_row{"ratio", KIND_RATIO, 4.0, 40},
                    from_display_row{"delay_negative_signed", KIND_DELAY, -1.0, 0xFFF6},
                    from_display_row{"fader", KIND_FADER, -9.5, 1105},
                    from_display_row{"fader_table_entry", KIND_FADER, double{-11.2f}, 1088},
                    from_display_row{"frequency_tenths", KIND_HP_FREQ, 19.6, 0x80C4},
                    from_display_row{"frequency_tenths_from_float", KIND_LP_FREQ, double{19.7f},
                                     0x80C5},
                    from_display_row{"frequency_hertz", KIND_BAND_FREQ, 1500.4, 1500},
                    from_display_row{"frequency_negative", KIND_BAND_FREQ, -1.0, 0},
                    from_display_row{"eq_gain", KIND_BAND_GAIN, -3.5, 465},
                    from_display_row{"eq_gain_below_one", KIND_BAND_GAIN, -60.0, 0},
                    from_display_row{"q", KIND_BAND_Q, 1.41, 141},
                    from_display_row{"other_truncates", KIND_SETTING, 7.9, 7},
                    // Beyond the word: limited to what it can hold, never wrapped.
                    from_display_row{"fader_huge_stays_in_level_bits", KIND_FADER, 1e12, 0x3FFF},
                    from_display_row{"fader_huge_negative", KIND_FADER, -1e12, 0},
                    from_display_row{"threshold_huge_negative", KIND_THRESHOLD, -1e9, 0xFFFF},
                    from_display_row{"threshold_huge", KIND_THRESHOLD, 1e9, 0x7FFF},
                    from_display_row{"gate_threshold_positive", KIND_GATE_THRESHOLD, 5.0, 0},
                    from_display_row{"frequency_huge", KIND_HP_FREQ, 1e9, 65535},
                    from_display_row{"frequency_nan", KIND_HP_FREQ, NOT_A_NUMBER, 0},
                    from_display_row{"delay_huge", KIND_DELAY, 1e9, 0x7FFF},
                    from_display_row{"delay_huge_negative", KIND_DELAY, -1e9, 0x8000},
                    from_display_row{"pan_huge_negative", KIND_PAN, -1e12, 0},
                    from_display_row{"other_huge", KIND_PLAIN, 1e10, 65535},
                    from_display_row{"other_negative", KIND_PLAIN, -3.0, 0},
                    from_display_row{"other_nan", KIND_PLAIN, NOT_A_NUMBER, 0}),
    row_name<from_display_row>);

// The result is in the steps of the kind, tenths for a fader and hundredths for Q, before any
// offset or flag is added. Infinity and -1e30 have to be limited while still floating point,
// because converting them to int has no defined result.
TEST(values_parse, scaled_clamp_limits_to_kind_range) {
    EXPECT_EQ(scaled_clamp(KIND_FADER, -9.5f), -95);
    EXPECT_EQ(scaled_clamp(KIND_FADER, 20.0f), 100);
    EXPECT_EQ(scaled_clamp(KIND_FADER, -1e30f), -1200);
    EXPECT_EQ(scaled_clamp(KIND_HP_FREQ, 0.0f), 196);
    EXPECT_EQ(scaled_clamp(KIND_BAND_Q, std::numeric_limits<float>::infinity()), 2808);
}

// Takes an id instead of a kind, so the fader and the ratio read similar text by different rules.
TEST(values_parse, value_parse_reads_kind_and_stored_value_of_the_id) {
    // The parameter table is shared by the whole test program, so values left by another test must
    // not decide this one.
    core_state_reset();
    const int fader = param_id(BLOCK_AUX, 1, AUX_FADER);
    param_put(fader, 0x8000 | 1200);
    EXPECT_EQ(value_parse("-10", fader, 0), 0x8000 | 1100);
    // The old level is still there after "-10" was parsed: value_parse returns the word and leaves
    // storing it to the caller.
    EXPECT_EQ(value_parse("nonsense", fader, 0), 0x8000 | 1200);
    // A raw entry replaces the flags too; 40000 is not merged with the stored 0x8000.
    EXPECT_EQ(value_parse("40000", fader, 1), 40000);
    const int ratio = param_id(BLOCK_CHANNEL, 0, CH_RATIO);
    EXPECT_EQ(value_parse("1:4", ratio, 0), 40);
    // PARAM_COUNT is one past the last id, so this must be answered without reading the table
    // there.
    EXPECT_EQ(value_parse("7", PARAM_COUNT, 0), 7);  // no kind beyond the table
}

// A pasted or sent text of any length is refused quickly and keeps the stored value; the
// regular expressions would recurse once per character and overflow the stack.
TEST(values_parse, overlong_text_keeps_stored_value) {
    const std::string digits(200000, '1');
    // Differs from "-5 dB" only by its leading zeros, so the length alone is the reason to refuse
    // it.
    const std::string db = "-" + std::string(5000, '0') + "5 dB";
    // Blanks around a number are otherwise allowed; here they count towards the length, so the
    // text is refused before any trimming.
    const std::string padded = std::string(100, ' ') + "-10" + std::string(100, ' ');
    // The rows refer to the strings above rather than copy them, so those must be named objects
    // that outlive the loop.
    struct {
        const std::string& text;
        int kind;
    } rows[] = {{digits, KIND_PLAIN},
                {digits, KIND_FADER},
                {db, KIND_FADER},
                {digits, KIND_BAND_FREQ},
                {padded, KIND_FADER}};
    // Expecting the stored word tells refusal from limiting: digits that were read would give
    // 65535 for a plain value and 1300 for a fader.
    for (const auto& row : rows)
        EXPECT_EQ(value_parse_kind(row.text.c_str(), row.kind, 0x8000 | 1200, 0), 0x8000 | 1200)
            << row.text.substr(0, 16) << "... kind " << row.kind;
    // The readers refuse long text themselves, so a caller that skips value_parse_kind is covered
    // as well.
    EXPECT_FALSE(read_db(db.c_str()));
    EXPECT_FALSE(read_number(digits.c_str()));
}

}  // namespace

namespace {

// An effect parameter is typed in the form its effect type shows it, limited to that type.
TEST(values_parse, effect_parameters_are_read_in_the_form_of_their_type) {
    // The same parameter id takes milliseconds, seconds, hertz or percent, depending on the effect
    // type stored in its block.
    core_state_reset();
    const int type = param_id(BLOCK_EFFECT, 0, FX_TYPE);
    // Relies on the two parameters following the type directly in the id order of the block.
    const int p1 = type + 1, p2 = type + 2;
    // Type 8 counts in steps of 5 ms: "150ms" is 150 / 5 = 30, and "900ms" is limited to 675 ms,
    // which is 135 steps. Type 11 keeps tenths of a second, so "7.8s" is 78. A number without its
    // unit is read too, while type 0 takes no entry at all for "12".
    struct {
        int effect_type;
        int id;
        const char* text;
        uint16_t raw;
    } rows[] = {
        {8, p1, "150", 30},   {8, p1, "150ms", 30}, {8, p1, "900ms", 135}, {11, p1, "7.8s", 78},
        {1, p1, "12ms", 12},  {13, p1, "42Hz", 42}, {1, p2, "7.8", 78},    {6, p2, "50%", 50},
        {6, p2, "150%", 100}, {12, p1, "-5", 0},    {8, p1, "fast", 9},    {0, p1, "12", 9},
    };
    for (const auto& row : rows) {
        // value_parse finds the form through the stored type, so the type has to be in the table
        // before the text is parsed.
        param_put(type, static_cast<uint16_t>(row.effect_type));
        // No readable row gives 9, so a result of 9 shows that the text was refused and the stored
        // word kept.
        param_put(row.id, 9);
        EXPECT_EQ(value_parse(row.text, row.id, 0), row.raw)
            << "type " << row.effect_type << " text " << row.text;
    }
}

}  // namespace

namespace {

// A typed entry is refused only for text that reads as nothing; a number beyond the range is
// read and limited, as value_parse does, and the refusal names the range as the surface shows it.
TEST(values_parse, checked_parse_refuses_only_unreadable_text_and_names_the_range) {
    // Needed before the type is set below, since the reset would otherwise undo it.
    core_state_reset();
    const int gain = param_id(BLOCK_CHANNEL, 0, CH_GAIN);
    const int band = param_id(BLOCK_CHANNEL, 0, CH_BAND_GAIN);
    const int fader = param_id(BLOCK_AUX, 1, AUX_FADER);
    const int p1 = param_id(BLOCK_EFFECT, 0, FX_PARAM1);
    // Fixes the form of p1 for both tables: "150ms" is readable and the limits are in milliseconds
    // only because of this type.
    param_put(param_id(BLOCK_EFFECT, 0, FX_TYPE), 8);
    // "999" counts as read although gain ends at 45, since being out of range is no refusal. "3
    // dbx" fails on the letter after a valid unit, and the infinity sign is accepted as the bottom
    // of a fader.
    struct {
        int id;
        const char* text;
        bool read;
    } rows[] = {
        {gain, "abc", false},     {gain, "", false},       {gain, "12", true},
        {gain, "999", true},      {band, "-3 dB", true},   {band, "3 dbx", false},
        {fader, "-\u221E", true}, {fader, "-inf?", false}, {p1, "150ms", true},
        {p1, "fast", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<uint16_t> v = value_parse_checked(row.text, row.id, 0);
        EXPECT_EQ(v.has_value(), row.read);
        // Ties the two functions together: they agree on readable text, and where the checked one
        // gives nothing, value_parse returns the stored word.
        EXPECT_EQ(value_parse(row.text, row.id, 0), v.value_or(param_get(row.id)));
    }
    // The texts match the limits the parser applies: 675 ms is 135 steps of 5 ms, and 12.0 dB is
    // the 620 at which EQ gain stops.
    struct {
        int id;
        const char* low;
        const char* high;
    } limits[] = {
        {band, "-12.0dB", "12.0dB"},
        {p1, "0ms", "675ms"},
    };
    for (const auto& l : limits) {
        const value_limit_texts t = value_limits(l.id);
        EXPECT_EQ(t.low, l.low);
        EXPECT_EQ(t.high, l.high);
    }
    // Gain has no unit in its text, so its lower limit is a bare number.
    EXPECT_EQ(value_limits(param_id(BLOCK_CHANNEL, 0, CH_GAIN)).low, "0");
}

}  // namespace
