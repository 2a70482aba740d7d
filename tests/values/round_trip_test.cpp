// Typing what a field shows gives a word that shows the same text again: for every kind of the
// parameter table, at named edges and over a sweep of its range, in both languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/core_reset.h"
#include "core/lang.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "values/value_range.h"

namespace {

// Both suites run once per entry. start_in asserts that lang_select returns 0 for the name, so an
// entry has to be a language that the built-in list registers.
constexpr const char* LANGUAGES[] = {"en", "zh-cn"};
// Counts intervals, not points: sweep() runs from 0 to SWEEP_POINTS inclusive, so it tries 401
// positions.
constexpr int SWEEP_POINTS = 400;

// The first id of every kind the table uses.
std::map<int, int> ids_by_kind() {
    std::map<int, int> ids;
    // emplace leaves an existing key alone, so walking the ids upwards keeps the lowest id of a
    // kind; assigning through [] would keep the last one.
    for (int id = 0; id < PARAM_COUNT; ++id)
        ids.emplace(param_kind(id), id);
    return ids;
}

// Takes the strip index from the parameter's own id, so the type that gets written belongs to the
// same effect strip as the parameter under test.
int effect_type_id(int id) {
    return param_id(BLOCK_EFFECT, param_index(id), FX_TYPE);
}

void start_in(const char* language) {
    // The list is registered before the selection that looks a name up in it. The function has to
    // return void because ASSERT_EQ leaves it through a plain return.
    core_state_reset();
    lang_register(lang_builtin_list());
    ASSERT_EQ(lang_select(language), 0);
}

// The shown text (with and without unit) typed over `other` must give back a word of the same
// text. Returns whether both did.
bool round_trips(int id, uint16_t raw, uint16_t other) {
    // Texts are compared, not words, so a different word that shows the same text passes. The
    // second form is still tried when the first one fails.
    bool ok = true;
    for (bool bare : {true, false}) {
        param_put(id, raw);
        const std::string shown = bare ? param_text_bare(id) : param_text(id);
        // The text must be taken before this line overwrites the word it shows. With `other`
        // stored, a parse that merely hands back the stored word shows the text of `other`, not
        // the typed one.
        param_put(id, other);
        const uint16_t back = value_parse(shown.c_str(), id, 0);
        param_put(id, back);
        const std::string again = bare ? param_text_bare(id) : param_text(id);
        EXPECT_EQ(again, shown) << "id " << id << " kind " << param_kind(id) << " raw " << raw
                                << " typed over " << other << " gave " << back
                                << (bare ? " (bare)" : "");
        ok = ok && again == shown;
    }
    return ok;
}

// Raw words across the whole range of the kind (under an effect type for kinds 24 and 25).
std::vector<uint16_t> sweep(int kind, int effect_type) {
    std::vector<uint16_t> out;
    // Filter words are separate codes, not a continuous span, so they are read from the code
    // table: entry 0 for high-pass, entry 1 for low-pass.
    if (kind == KIND_HP_SHAPE || kind == KIND_LP_SHAPE) {
        for (const filter_slope& s : filter_codes[kind == KIND_HP_SHAPE ? 0 : 1])
            for (uint16_t code : s.codes)
                out.push_back(code);
        return out;
    }
    if (kind == KIND_EFFECT_PARAM1 || kind == KIND_EFFECT_PARAM2) {
        // The upper end of parameter 1 depends on the effect type, while parameter 2 runs to 100
        // here under any type. These ranges are short enough to try each word.
        const int max = kind == KIND_EFFECT_PARAM1 ? effect_param1_max(effect_type) : 100;
        for (int v = 0; v <= max; ++v)
            out.push_back(static_cast<uint16_t>(v));
        return out;
    }
    const kind_info& info = kind_info_of(kind);
    // Widened before the subtraction, so that neither it nor span * i below can overflow an int.
    const int64_t span = int64_t{info.max} - info.min;
    for (int i = 0; i <= SWEEP_POINTS; ++i) {
        // Integer division repeats values on a short range: with a span of 100, i = 0 to 3 give
        // the minimum, i = 4 gives minimum + 1, and i = 400 gives exactly the maximum.
        const auto s = static_cast<int32_t>(info.min + span * i / SWEEP_POINTS);
        const uint16_t raw = value_from_display(kind, unscaled_of(kind, s));
        // A position whose word is refused is dropped, so the result can be shorter than 401
        // entries. Callers assert that it is not empty before they index it.
        if (value_in_range(kind, raw)) out.push_back(raw);
    }
    return out;
}

struct edge_row {
    const char* name;
    int kind;
    uint16_t raw;
    int effect_type;  // for kinds 24 and 25
};

// gtest finds this overload through the row's type and prints the row's name in messages instead
// of its raw bytes.
void PrintTo(const edge_row& row, std::ostream* os) {
    *os << row.name;
}

// Test names may not contain a hyphen, so "zh-cn" loses it: the row high_pass_off becomes
// high_pass_off_zhcn.
std::string edge_name(const testing::TestParamInfo<std::tuple<edge_row, const char*>>& info) {
    std::string lang = std::get<1>(info.param);
    lang.erase(std::remove(lang.begin(), lang.end(), '-'), lang.end());
    return std::string(std::get<0>(info.param).name) + "_" + lang;
}

class value_round_trip_edges : public testing::TestWithParam<std::tuple<edge_row, const char*>> {};

TEST_P(value_round_trip_edges, shown_text_types_back_to_itself) {
    const auto& [row, language] = GetParam();
    start_in(language);
    const std::map<int, int> ids = ids_by_kind();
    ASSERT_TRUE(ids.count(row.kind));
    const int id = ids.at(row.kind);
    // Must come before the sweep and the texts, since both are made for this type. A row with 0
    // leaves the type as the reset set it.
    if (row.effect_type) param_put(effect_type_id(id), static_cast<uint16_t>(row.effect_type));
    // Typed over a word far from it, so that keeping the stored word cannot pass.
    const std::vector<uint16_t> range = sweep(row.kind, row.effect_type);
    ASSERT_FALSE(range.empty());
    for (uint16_t other : {range.front(), range[range.size() / 2], range.back()})
        round_trips(id, row.raw, other);
}

INSTANTIATE_TEST_SUITE_P(
    values_round_trip, value_round_trip_edges,
    testing::Combine(
        testing::Values(
            edge_row{"high_pass_off", KIND_HP_FREQ, 0x80C4, 0},
            edge_row{"high_pass_lowest_shown", KIND_HP_FREQ, 0x80C5, 0},
            edge_row{"high_pass_top", KIND_HP_FREQ, 20000, 0},
            edge_row{"low_pass_off", KIND_LP_FREQ, 20600, 0},
            edge_row{"low_pass_off_below_top", KIND_LP_FREQ, 20300, 0},
            edge_row{"low_pass_20k", KIND_LP_FREQ, 20000, 0},
            edge_row{"low_pass_bottom", KIND_LP_FREQ, 0x80C5, 0},
            edge_row{"band_bottom", KIND_BAND_FREQ, 0x80C5, 0},
            edge_row{"band_1_5k", KIND_BAND_FREQ, 1500, 0},
            edge_row{"fader_minus_infinity", KIND_FADER, 0, 0},
            edge_row{"fader_minus_infinity_on", KIND_FADER, 0x8000, 0},
            edge_row{"fader_top", KIND_FADER, 1300, 0},
            edge_row{"send_minus_infinity", KIND_SEND, 0x4000, 0},
            edge_row{"makeup_top", KIND_MAKEUP, 1400, 0}, edge_row{"pan_hard_left", KIND_PAN, 0, 0},
            edge_row{"pan_centre", KIND_PAN, 100, 0}, edge_row{"pan_right_1", KIND_PAN, 101, 0},
            edge_row{"ratio_top", KIND_RATIO, 200, 0},
            edge_row{"threshold_bottom", KIND_THRESHOLD, 0x8000 | 800, 0},
            edge_row{"gate_bottom", KIND_GATE_THRESHOLD, 120, 0},
            edge_row{"band_gain_bottom", KIND_BAND_GAIN, 380, 0},
            edge_row{"q_top", KIND_BAND_Q, 2808, 0}, edge_row{"shift_off", KIND_SHIFT, 0, 0},
            edge_row{"shift_3", KIND_SHIFT, 3, 0}, edge_row{"polarity_normal", KIND_POLARITY, 1, 0},
            edge_row{"polarity_inverted", KIND_POLARITY, 0, 0},
            edge_row{"effect_type_17_shares_a_name", KIND_EFFECT_TYPE, 17, 0},
            edge_row{"high_pass_bessel_24", KIND_HP_SHAPE, 22, 0},
            edge_row{"low_pass_linkwitz_12", KIND_LP_SHAPE, 13, 0},
            edge_row{"delay_echo_150ms", KIND_EFFECT_PARAM1, 30, 8},
            edge_row{"gate_reverb_7_8s", KIND_EFFECT_PARAM1, 78, 11},
            edge_row{"chorus_42hz", KIND_EFFECT_PARAM1, 42, 13},
            edge_row{"pitch_slope_63", KIND_EFFECT_PARAM1, 63, 12},
            edge_row{"hall_time_7_8s", KIND_EFFECT_PARAM2, 78, 1},
            edge_row{"echo_repeat_50", KIND_EFFECT_PARAM2, 50, 6}),
        testing::ValuesIn(LANGUAGES)),
    edge_name);

class value_round_trip_sweep : public testing::TestWithParam<const char*> {};

TEST_P(value_round_trip_sweep, every_kind_over_its_range) {
    start_in(GetParam());
    for (const auto& [kind, id] : ids_by_kind()) {
        const bool effect = kind == KIND_EFFECT_PARAM1 || kind == KIND_EFFECT_PARAM2;
        // Kinds that do not depend on an effect type pass once with type 0; the two effect
        // parameter kinds repeat for types 1 to EFFECT_TYPE_COUNT.
        for (int type = effect ? 1 : 0; type <= (effect ? EFFECT_TYPE_COUNT : 0); ++type) {
            if (effect) param_put(effect_type_id(id), static_cast<uint16_t>(type));
            const std::vector<uint16_t> range = sweep(kind, type);
            ASSERT_FALSE(range.empty()) << "kind " << kind;
            // Counted anew for each kind and type, so a broken kind stops after three bad words
            // and the kinds after it still run.
            int failures = 0;
            // Pairs each word with its mirror image: of 401 words, word 0 is typed over word 400
            // and word 1 over word 399.
            for (size_t i = 0; i < range.size() && failures < 3; ++i)
                if (!round_trips(id, range[i], range[range.size() - 1 - i])) ++failures;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(values_round_trip, value_round_trip_sweep, testing::ValuesIn(LANGUAGES),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Looks at the first letter alone. A language added to LANGUAGES
                             // needs its own name here, as gtest refuses two tests of one name in
                             // a suite.
                             return std::string(info.param[0] == 'e' ? "en" : "zhcn");
                         });

}  // namespace
