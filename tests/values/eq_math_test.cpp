/*
 * Checks the equalizer curve arithmetic: the frequency columns of a graph, the response of a band
 * in hundredths of a dB, the filter coefficients behind it and the sum over bands. Most checks are
 * tables of named rows run through parameterized tests. Expected values come from hand-known
 * points, such as the level at a filter's corner, or from a separate long double model built by
 * power() and reference_db(). A band is made, computed over columns and then read through its
 * response, and its setters mark it dirty again when a value really moves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "values/eq_math.h"
#include "values/value_format.h"

namespace {

template <typename Row>
std::string row_name(const testing::TestParamInfo<Row>& info) {
    // The result becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores and needs distinct names within a suite. Row names must keep to that, which is
    // why 3.5 is written 3_5.
    return info.param.name;
}

// Failures name the row instead of dumping its bytes.
template <typename Row>
requires requires(const Row& row) {
    // The constraint limits the printer below to types with a name member, so other types in this
    // namespace keep GoogleTest's default printing.
    row.name;
}
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the row types.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

constexpr int GRAPH_COLUMNS = 304;

// ---- Columns ---------------------------------------------------------------------------

TEST(values_eq_columns, span_14_hz_to_just_below_24_khz_in_equal_ratios) {
    const std::vector<eq_column> columns = eq_columns(GRAPH_COLUMNS);
    ASSERT_EQ(columns.size(), size_t{GRAPH_COLUMNS});
    EXPECT_NEAR(columns.front().f, 14.0, 1e-9);
    EXPECT_LT(columns.back().f, 24000.0);
    EXPECT_GT(columns.back().f, 23000.0);
    // Column j lies at 14 * (24000 / 14)^(j / 304), so 24 kHz itself would be column 304, one past
    // the end. The ratio is about 1.0248, which puts the last column near 23419 Hz, between the
    // two bounds checked above.
    const double ratio = std::pow(24000.0 / 14.0, 1.0 / GRAPH_COLUMNS);
    for (size_t j = 1; j < columns.size(); j++)
        EXPECT_NEAR(columns[j].f / columns[j - 1].f, ratio, 1e-9) << "column " << j;
}

TEST(values_eq_columns, quarter_of_the_sample_rate_is_a_quarter_turn) {
    // With a sample rate of 48000 Hz, 12000 Hz gives w = 2π / 4. The single-precision 2π is about
    // 1.7e-7 too large, so the cosine comes out near -4.4e-8 instead of the 6e-17 that a double π
    // gives. The last check would fail if the constant were replaced by the more exact one.
    const eq_column column = eq_column_at(12000);
    EXPECT_NEAR(column.sin_w, 1.0, 1e-12);
    EXPECT_NEAR(column.cos_w, 0.0, 1e-6);  // 2π is the single-precision value
    EXPECT_NE(column.cos_w, std::cos(std::numbers::pi / 2));
}

TEST(values_eq_columns, none_for_an_empty_or_negative_count) {
    // Both counts must give an empty list; a negative one converted to an unsigned size would ask
    // for an enormous vector.
    EXPECT_TRUE(eq_columns(0).empty());
    EXPECT_TRUE(eq_columns(-3).empty());
}

// ---- Rounding --------------------------------------------------------------------------

struct hundredths_row {
    const char* name;
    double db;
    // Hundredths of a dB. The lower limit is -32767, not the type's own minimum of -32768, so the
    // range is symmetric.
    int16_t expected;
};

class hundredths_rows : public testing::TestWithParam<hundredths_row> {};

TEST_P(hundredths_rows, rounds_and_limits) {
    EXPECT_EQ(eq_hundredths(GetParam().db), GetParam().expected);
}

constexpr double INF = std::numeric_limits<double>::infinity();

// 0.125 and 0.375 are exact in binary, so their products 12.5 and 37.5 are true ties. Rounding
// ties to even would give 12 for the first, so 13 pins rounding away from zero. -327.675 is about
// -32767.5 and would round to -32768, one below the floor. Negative infinity is what the logarithm
// of a zero magnitude gives, and NaN has no order, so a plain range limit would not settle it.
INSTANTIATE_TEST_SUITE_P(values_eq, hundredths_rows,
                         testing::Values(hundredths_row{"half_up_away_from_zero", 0.125, 13},
                                         hundredths_row{"half_down_away_from_zero", -0.125, -13},
                                         hundredths_row{"odd_half_up", 0.375, 38},
                                         hundredths_row{"odd_half_down", -0.375, -38},
                                         hundredths_row{"below_half", 0.124, 12},
                                         hundredths_row{"zero", 0.0, 0},
                                         hundredths_row{"at_floor", -327.67, -32767},
                                         hundredths_row{"below_floor_raised", -327.675, -32767},
                                         hundredths_row{"far_below_floor", -5000.0, -32767},
                                         hundredths_row{"zero_of_h_is_floor", -INF, -32767},
                                         hundredths_row{"above_range_held", 400.0, 32767},
                                         hundredths_row{"pole_is_ceiling", INF, 32767},
                                         hundredths_row{"nan_is_flat", std::nan(""), 0}),
                         row_name<hundredths_row>);

TEST(values_eq, detectors_round_halves_away_from_zero_and_saturate) {
    // 1000.004 becomes 100000.4 and drops to 100000, so a change of less than half a hundredth
    // disappears. The setters further down rely on such a comparison.
    EXPECT_EQ(eq_x100(1000.004), 100000);
    EXPECT_EQ(eq_x100(0.125), 13);
    EXPECT_EQ(eq_x100(-0.125), -13);
    // Converting a double outside the integer's range is undefined in C++, so the limit has to
    // apply before the cast. Here the full int32_t range is used, including its minimum.
    EXPECT_EQ(eq_x100(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(eq_x100(-1e300), std::numeric_limits<int32_t>::min());
}

// ---- One band at one frequency ---------------------------------------------------------

struct point_row {
    const char* name;
    eq_band band;
    double at;  // Hz
    int16_t expected;
};

class point_rows : public testing::TestWithParam<point_row> {};

TEST_P(point_rows, gives_hundredths_of_a_db) {
    // The parameter is const and shared by the suite, while computing writes the response and the
    // dirty flag, so the test works on a copy. The span treats the single column as an array of
    // one.
    eq_band band = GetParam().band;
    const eq_column column = eq_column_at(GetParam().at);
    eq_band_compute(band, std::span(&column, 1));
    ASSERT_EQ(band.response.size(), 1u);
    EXPECT_EQ(band.response[0], GetParam().expected);
}

// At its corner a second-order section has a magnitude equal to its Q, which explains the levels:
// 0.7071 is -3.01 dB and 0.5774 is -4.77 dB. The 12 dB Linkwitz-Riley types use two first-order
// sections of -3.01 dB each, giving -6.02. Ten octaves at 48 dB per octave would be about -480 dB,
// well past the floor of -327.67.
INSTANTIATE_TEST_SUITE_P(
    values_eq, point_rows,
    testing::Values(
        // A peaking band at its own frequency gives its gain.
        point_row{"peak_plus_6_at_1k", eq_band_make_peak(1000, 6, 1), 1000, 600},
        point_row{"peak_minus_12_at_100", eq_band_make_peak(100, -12, 0.7), 100, -1200},
        point_row{"peak_plus_15_narrow_at_16k", eq_band_make_peak(16000, 15, 10), 16000, 1500},
        point_row{"peak_minus_3_5_at_63", eq_band_make_peak(63, -3.5, 2), 63, -350},
        point_row{"peak_far_away_is_flat", eq_band_make_peak(100, 6, 4), 15000, 0},
        // Cut filters at their corner.
        point_row{"butterworth_12_hp_corner", eq_band_make_cut(EQ_KIND_HPF, 1000, 8), 1000, -301},
        point_row{"bessel_12_hp_corner", eq_band_make_cut(EQ_KIND_HPF, 1000, 10), 1000, -477},
        point_row{"linkwitz_12_hp_corner", eq_band_make_cut(EQ_KIND_HPF, 1000, 12), 1000, -602},
        point_row{"butterworth_12_lp_corner", eq_band_make_cut(EQ_KIND_LPF, 1000, 9), 1000, -301},
        point_row{"bessel_12_lp_corner", eq_band_make_cut(EQ_KIND_LPF, 1000, 11), 1000, -477},
        point_row{"linkwitz_12_lp_corner", eq_band_make_cut(EQ_KIND_LPF, 1000, 13), 1000, -602},
        point_row{"hp_corner_at_80", eq_band_make_cut(EQ_KIND_HPF, 80, 8), 80, -301},
        point_row{"lp_corner_at_12k", eq_band_make_cut(EQ_KIND_LPF, 12000, 9), 12000, -301},
        point_row{"hp_on_just_above_its_off_limit", eq_band_make_cut(EQ_KIND_HPF, 19.7f, 12), 19.7f,
                  -602},
        point_row{"lp_on_just_below_its_off_limit", eq_band_make_cut(EQ_KIND_LPF, 20000, 13), 20000,
                  -602},
        // Far below the scale the value stops at the floor.
        point_row{"lp_48_ten_octaves_up_is_floor", eq_band_make_cut(EQ_KIND_LPF, 20, 27), 20000,
                  -32767},
        point_row{"hp_48_ten_octaves_down_is_floor", eq_band_make_cut(EQ_KIND_HPF, 15000, 26), 14,
                  -32767},
        // A low-pass at 0 Hz passes nothing: |H| = 0 must not turn into a wrapped integer.
        point_row{"lp_at_0_hz_is_floor", eq_band_make_cut(EQ_KIND_LPF, 0, 9), 1000, -32767},
        // A gain beyond the 16-bit range is held at the top rather than wrapped.
        point_row{"huge_gain_held_at_ceiling", eq_band_make_peak(1000, 600, 1), 1000, 32767}),
    row_name<point_row>);

// ---- Bands that contribute nothing ------------------------------------------------------

struct flat_row {
    const char* name;
    eq_band band;
};

class flat_rows : public testing::TestWithParam<flat_row> {};

TEST_P(flat_rows, are_0_at_every_column) {
    eq_band band = GetParam().band;
    eq_band_compute(band, eq_columns(GRAPH_COLUMNS));
    // A band that is off still fills one value per column, so code that adds bands up can index
    // its response like that of any other band.
    ASSERT_EQ(band.response.size(), size_t{GRAPH_COLUMNS});
    for (size_t j = 0; j < band.response.size(); j++)
        ASSERT_EQ(band.response[j], 0) << "column " << j;
}

// A high-pass is off at 19.6 Hz and below, a low-pass at 20001 Hz and above. 19.6f widens to about
// 19.60000038, slightly more than the double 19.6, so a plain comparison with the double would
// leave that band on; both spellings must be flat. The suite above holds the other side of the
// limits, with 19.7f and 20000 still filtering.
INSTANTIATE_TEST_SUITE_P(
    values_eq, flat_rows,
    testing::Values(flat_row{"hp_at_19_6", eq_band_make_cut(EQ_KIND_HPF, 19.6, 26)},
                    flat_row{"hp_at_single_19_6", eq_band_make_cut(EQ_KIND_HPF, 19.6f, 8)},
                    flat_row{"hp_below_19_6", eq_band_make_cut(EQ_KIND_HPF, 10, 12)},
                    flat_row{"lp_at_20001", eq_band_make_cut(EQ_KIND_LPF, 20001, 27)},
                    flat_row{"lp_above_20001", eq_band_make_cut(EQ_KIND_LPF, 23000, 9)},
                    flat_row{"code_64_flat", eq_band_make_cut(EQ_KIND_HPF, 1000, 64)},
                    flat_row{"code_65_flat", eq_band_make_cut(EQ_KIND_LPF, 1000, 65)},
                    flat_row{"code_69_flat", eq_band_make_cut(EQ_KIND_LPF, 1000, 69)},
                    flat_row{"code_33_undefined", eq_band_make_cut(EQ_KIND_LPF, 1000, 33)},
                    flat_row{"code_7_undefined", eq_band_make_cut(EQ_KIND_LPF, 1000, 7)},
                    flat_row{"code_70_undefined", eq_band_make_cut(EQ_KIND_HPF, 1000, 70)},
                    flat_row{"peak_gain_0", eq_band_make_peak(1000, 0, 1)},
                    // Q 0 would divide by zero; a band without a width is no band.
                    flat_row{"peak_q_0", eq_band_make_peak(1000, 6, 0)},
                    flat_row{"peak_q_negative", eq_band_make_peak(1000, 6, -1)}),
    row_name<flat_row>);

// ---- Every cut family against its analytic magnitude -----------------------------------

// A section as the type table lists it: first order, or second order of a Q per direction.
struct ref_section {
    long double q_hp;  // 0: first order
    // The two directions have slightly different Q values, 0.7071065 against 0.7071446 for the 12
    // dB Butterworth, so a swapped pair has to be caught by a tight comparison.
    long double q_lp;
};

struct family_row {
    const char* name;
    // Code of the high-pass form, an even number. The low-pass form of the same family is the next
    // code up, for example 8 and 9.
    int32_t hp_code;
    std::vector<ref_section> sections;
};

constexpr ref_section R1 = {0, 0};
constexpr ref_section RBW12 = {0.707106544800711L, 0.7071446287005226L};
constexpr ref_section RBE = {0.5773504926818718L, 0.5774155654292669L};
constexpr ref_section RBW18 = {0.9999992045996837L, 0.9997589510477013L};
constexpr ref_section RBW24A = {1.3065644940070889L, 1.3067514717803075L};
constexpr ref_section RBW24B = {0.5411964065845227L, 0.5411366136198881L};

// |H(e^{iw})|² of b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2, from the cosine series.
long double power(long double b0, long double b1, long double b2, long double a1, long double a2,
                  long double w) {
    // Multiplying the polynomial by its complex conjugate leaves the squares plus cosine terms:
    // neighbouring coefficients meet at cos(w), and b0 with b2 at cos(2w). The denominator is the
    // same series with a leading coefficient of 1, so callers must have divided by a0 already.
    const long double num =
        b0 * b0 + b1 * b1 + b2 * b2 + 2 * (b0 * b1 + b1 * b2) * cosl(w) + 2 * b0 * b2 * cosl(2 * w);
    const long double den =
        1 + a1 * a1 + a2 * a2 + 2 * (a1 + a1 * a2) * cosl(w) + 2 * a2 * cosl(2 * w);
    return num / den;
}

// The cascade's magnitude in dB at f, designed and evaluated in long double.
long double reference_db(const family_row& row, bool lowpass, long double corner, long double f) {
    // This is 2π rounded to single precision, the same value the tested code uses. A more exact
    // constant would shift every corner slightly and make the reference disagree for a reason
    // other than the filters.
    const long double two_pi = 6.2831854820251465L;
    const long double w0 = two_pi * corner / 48000;
    const long double w = two_pi * f / 48000;
    const long double s = sinl(w0), c = cosl(w0);
    long double db = 0;
    for (const ref_section& section : row.sections) {
        const long double q = lowpass ? section.q_lp : section.q_hp;
        long double p;
        if (q == 0) {
            // First-order section with its pole at k. A corner of 12000 Hz has sine 1 and cosine
            // 0, so k is 0 and b0 is 0.5. The scaling gives the low-pass a gain of 1 at 0 Hz and
            // the high-pass a gain of 1 at half the sample rate; the sign of b1 selects the
            // direction.
            const long double k = c / (1 + s);
            const long double b0 = lowpass ? (1 - k) / 2 : (1 + k) / 2;
            p = power(b0, lowpass ? b0 : -b0, 0, -k, 0, w);
        } else {
            // Second-order section, with all coefficients divided by a0 as power() requires. b2
            // equals b0 in both directions, so b0 is passed twice.
            const long double alpha = s / (2 * q);
            const long double a0 = 1 + alpha;
            const long double b0 = (lowpass ? 1 - c : 1 + c) / 2 / a0;
            const long double b1 = lowpass ? (1 - c) / a0 : -(1 + c) / a0;
            p = power(b0, b1, b0, -2 * c / a0, (1 - alpha) / a0, w);
        }
        // The factor is 10 rather than 20 because power() returns a squared magnitude. Sections in
        // series multiply, so their levels in dB add.
        db += 10 * log10l(p);
    }
    return db;
}

class family_rows : public testing::TestWithParam<family_row> {};

TEST_P(family_rows, match_the_analytic_cascade_in_both_directions) {
    const family_row& row = GetParam();
    const double corner = 1000;
    // The points lie on both sides of the 1000 Hz corner and on it, so the stop band, the
    // transition and the pass band are covered in both directions.
    const double at[10] = {20, 60, 250, 700, 950, 1000, 1300, 3000, 9000, 20000};
    std::vector<eq_column> columns;
    for (double f : at)
        columns.push_back(eq_column_at(f));
    for (bool lowpass : {false, true}) {
        const int32_t code = row.hp_code + (lowpass ? 1 : 0);
        eq_band band = eq_band_make_cut(lowpass ? EQ_KIND_LPF : EQ_KIND_HPF, corner, code);
        eq_band_compute(band, columns);
        const eq_sections sections = eq_cut_sections(code, corner);
        // Fatal on purpose: a wrong number of sections would make all comparisons below
        // meaningless.
        ASSERT_EQ(sections.count, static_cast<int>(row.sections.size())) << "code " << code;
        for (size_t j = 0; j < columns.size(); j++) {
            const long double reference = reference_db(row, lowpass, corner, at[j]);
            // Unrounded, tight enough to tell the high-pass Q values from the low-pass ones.
            double db = 0;
            for (int i = 0; i < sections.count; i++)
                db += eq_biquad_db(sections.section[i], columns[j].sin_w, columns[j].cos_w);
            EXPECT_NEAR(db, static_cast<double>(reference), 1e-5)
                << "code " << code << " at " << at[j] << " Hz";
            // The stored response stops at -32767, so the reference is limited in the same way
            // before the two are compared.
            const long double expected = std::max(100 * reference, -32767.0L);
            // Rounding to a whole hundredth may move the value by 0.5, and the 1e-5 dB allowed
            // above is another 0.001 hundredths; together they make 0.501.
            EXPECT_NEAR(band.response[j], static_cast<double>(expected), 0.501)
                << "code " << code << " at " << at[j] << " Hz";
        }
    }
}

// The slope in a name can be checked against its sections: a first-order one adds 6 dB per octave
// and a second-order one 12. linkwitz_riley_30 is 6 + 12 + 12. In the first_order rows the number
// is the code, not a slope.
INSTANTIATE_TEST_SUITE_P(
    values_eq, family_rows,
    testing::Values(family_row{"butterworth_12", 8, {RBW12}}, family_row{"bessel_12", 10, {RBE}},
                    family_row{"linkwitz_riley_12", 12, {R1, R1}},
                    family_row{"butterworth_18", 14, {R1, RBW18}},
                    family_row{"bessel_18", 16, {R1, RBE}},
                    family_row{"linkwitz_riley_18", 18, {R1, RBW12}},
                    family_row{"butterworth_24", 20, {RBW24A, RBW24B}},
                    family_row{"bessel_24", 22, {RBE, RBE}},
                    family_row{"linkwitz_riley_24", 24, {RBW12, RBW12}},
                    family_row{"butterworth_48",
                               26,
                               {{0.5097956299341924L, 0.509862408694738L},
                                {0.6013447988467182L, 0.6013821034084735L},
                                {0.8999759830684372L, 0.9000991248190391L},
                                {2.5629186436560953L, 2.563485122055519L}}},
                    family_row{"bessel_48", 28, {RBE, RBE, RBE, RBE}},
                    family_row{"linkwitz_riley_48", 30, {RBW24A, RBW24B, RBW24A, RBW24B}},
                    family_row{"first_order_40", 40, {R1}}, family_row{"first_order_42", 42, {R1}},
                    family_row{"first_order_44", 44, {R1}},
                    family_row{"butterworth_30",
                               46,
                               {R1,
                                {1.6180339888271817L, 1.6180339888271817L},
                                {0.6180339887902606L, 0.6180339887902606L}}},
                    family_row{"bessel_30", 48, {R1, RBE, RBE}},
                    family_row{"linkwitz_riley_30", 50, {R1, RBW12, RBW18}},
                    family_row{"butterworth_36",
                               52,
                               {{0.5176381882164414L, 0.5175921050402528L},
                                RBW12,
                                {1.931851489633714L, 1.9314301856396467L}}},
                    family_row{"bessel_36", 54, {RBE, RBE, RBE}},
                    family_row{"linkwitz_riley_36", 56, {R1, R1, RBW18, RBW18}},
                    family_row{"butterworth_42",
                               58,
                               {R1,
                                {2.246979603823764L, 2.246979603823764L},
                                {0.8019377357999808L, 0.8019377357999808L},
                                {0.5549581321144866L, 0.5549581321144866L}}},
                    family_row{"bessel_42", 60, {R1, RBE, RBE, RBE}},
                    family_row{"linkwitz_riley_42", 62, {R1, RBW18, RBW24A, RBW24B}}),
    row_name<family_row>);

TEST(values_eq, every_code_of_the_type_table_has_a_cascade_of_its_direction) {
    for (int side = 0; side < FILTER_SIDES; side++)
        for (int slope = 0; slope < FILTER_SLOPES; slope++)
            for (int shape = 0; shape < FILTER_SHAPES; shape++) {
                const int32_t code = filter_codes[side][slope].codes[shape];
                // The lowest bit of a code is its side, 0 for high-pass and 1 for low-pass. The
                // family test depends on this when it adds 1 to reach the low-pass form.
                EXPECT_EQ(code & 1, side) << "code " << code;
                EXPECT_GT(eq_cut_sections(code, 1000).count, 0) << "code " << code;
            }
}

// ---- Peaking coefficients ----------------------------------------------------------------

struct peak_row {
    const char* name;
    double freq, gain, q;
};

class peak_rows : public testing::TestWithParam<peak_row> {};

// The mixer rounds w, gain / 40, A, sin w and cos w to single precision; the curve must
// show the same coefficients, not the slightly different all-double ones.
TEST_P(peak_rows, round_the_named_terms_to_single_precision) {
    const peak_row& row = GetParam();
    // The order of rounding is part of what is tested: A is raised from the already rounded g40,
    // and the sine and cosine are taken of the already rounded w. alpha and a0 stay in double,
    // since row.q is a double.
    const float w = static_cast<float>(6.2831854820251465 * row.freq / 48000);
    const float g40 = static_cast<float>(row.gain / 40);
    const float A = static_cast<float>(std::pow(10.0, double{g40}));
    const float s = static_cast<float>(std::sin(double{w}));
    const float c = static_cast<float>(std::cos(double{w}));
    const double alpha = s / (2 * row.q);
    const double a0 = 1 + alpha / A;
    const eq_biquad h = eq_peak_coeffs(row.freq, row.gain, row.q);
    EXPECT_DOUBLE_EQ(h.b0, (1 + alpha * A) / a0);
    EXPECT_DOUBLE_EQ(h.b1, -2 * c / a0);
    EXPECT_DOUBLE_EQ(h.b2, (1 - alpha * A) / a0);
    EXPECT_DOUBLE_EQ(h.a1, -2 * c / a0);
    EXPECT_DOUBLE_EQ(h.a2, (1 - alpha / A) / a0);

    // The same terms without the rounding, but with the same 2π constant, so the rounding is the
    // sole difference. The result must be more than 1e-12 away from b0, which shows that the row
    // can tell the two ways apart.
    const double wd = 6.2831854820251465 * row.freq / 48000;
    const double Ad = std::pow(10.0, row.gain / 40);
    const double alpha_d = std::sin(wd) / (2 * row.q);
    EXPECT_GT(std::abs(h.b0 - (1 + alpha_d * Ad) / (1 + alpha_d / Ad)), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(values_eq, peak_rows,
                         testing::Values(peak_row{"boost_1k", 1000, 6, 1},
                                         peak_row{"cut_low", 47.3, -9.5, 0.6},
                                         peak_row{"boost_high_narrow", 17123, 12.25, 28.076}),
                         row_name<peak_row>);

// ---- Band records ------------------------------------------------------------------------

TEST(values_eq_band, is_created_dirty_and_recomputed_for_the_column_count) {
    eq_band band = eq_band_make_peak(1000, 3, 1);
    EXPECT_TRUE(band.dirty);
    eq_band_compute(band, eq_columns(GRAPH_COLUMNS));
    EXPECT_FALSE(band.dirty);
    EXPECT_EQ(band.response.size(), size_t{GRAPH_COLUMNS});
    // The band is clean at this point, yet another column count must still resize the response
    // from 304 to 100 values.
    eq_band_compute(band, eq_columns(100));
    EXPECT_EQ(band.response.size(), 100u);
}

enum class field { freq, gain, q, type };

struct setter_row {
    const char* name;
    field which;
    double from;
    double to;
    bool changes;
};

class setter_rows : public testing::TestWithParam<setter_row> {};

TEST_P(setter_rows, change_only_when_the_detector_moves) {
    const setter_row& row = GetParam();
    eq_band band = eq_band_make_peak(1000, 0, 1);
    // Set directly on a peaking band so that the type rows start from a known code. The graph and
    // the callback are attached afterwards.
    band.cut_type = 8;
    int notified = 0;
    // The callback captures nothing, so it reaches the counter through the band's untyped graph
    // pointer. The counter must outlive the setter calls below.
    band.graph = &notified;
    band.notify = [](eq_band& b) { ++*static_cast<int*>(b.graph); };
    auto set = [&](double v) {
        switch (row.which) {
            case field::freq:
                return eq_band_set_freq(band, v);
            case field::gain:
                return eq_band_set_gain(band, v);
            case field::q:
                return eq_band_set_q(band, v);
            case field::type:
                return eq_band_set_type(band, static_cast<int32_t>(v));
        }
        return false;
    };
    // A lambda with several returns needs one type for all of them, hence the cast of the integer
    // code to double and the 0.0 at the end.
    auto get = [&] {
        switch (row.which) {
            case field::freq:
                return eq_band_get_freq(band);
            case field::gain:
                return eq_band_get_gain(band);
            case field::q:
                return band.q;
            case field::type:
                return static_cast<double>(band.cut_type);
        }
        return 0.0;
    };
    set(row.from);
    // Moving to the start value may itself mark the band dirty and notify. Computing clears the
    // flag and the next line clears the count, so the checks see the second move alone.
    eq_band_compute(band, eq_columns(8));
    notified = 0;

    EXPECT_EQ(set(row.to), row.changes);
    EXPECT_EQ(band.dirty, row.changes);
    EXPECT_EQ(notified, row.changes ? 1 : 0);
    // A move too small to count is not stored either: after 1000 to 1000.004 the band still reads
    // 1000. Otherwise many tiny steps could drift the value without a redraw.
    EXPECT_EQ(get(), row.changes ? row.to : row.from);
}

INSTANTIATE_TEST_SUITE_P(
    values_eq, setter_rows,
    testing::Values(setter_row{"freq_within_half_a_hundredth", field::freq, 1000, 1000.004, false},
                    setter_row{"freq_same", field::freq, 250, 250, false},
                    setter_row{"freq_next_hundredth", field::freq, 1000, 1000.006, true},
                    setter_row{"freq_to_off", field::freq, 80, 19.6f, true},
                    setter_row{"freq_nan_ignored", field::freq, 1000, std::nan(""), false},
                    setter_row{"gain_within", field::gain, 6, 6.004, false},
                    setter_row{"gain_sign", field::gain, 6, -6, true},
                    setter_row{"q_within", field::q, 1, 1.0049, false},
                    setter_row{"q_next_hundredth", field::q, 1, 1.01, true},
                    setter_row{"type_same", field::type, 8, 8, false},
                    setter_row{"type_other", field::type, 8, 26, true}),
    row_name<setter_row>);

// ---- Sum of a graph's bands ----------------------------------------------------------------

TEST(values_eq, sum_adds_every_present_band_per_column) {
    const std::vector<eq_column> columns = {eq_column_at(14), eq_column_at(1000),
                                            eq_column_at(23000)};
    eq_band hpf = eq_band_make_cut(EQ_KIND_HPF, 1000, 8);
    eq_band lpf = eq_band_make_cut(EQ_KIND_LPF, 20001, 9);  // off
    eq_band boost = eq_band_make_peak(1000, 6, 1);
    eq_band cut = eq_band_make_peak(1000, -2, 1);
    for (eq_band* band : {&hpf, &lpf, &boost, &cut})
        eq_band_compute(*band, columns);

    const eq_band* parts[] = {&hpf, &lpf, nullptr, &boost, &cut};
    // Filled with a value that is not zero to show that the sum replaces the old content instead
    // of adding to it. The null entry in parts stands for an absent band and must be skipped.
    std::vector<int32_t> sum(columns.size(), 12345);
    eq_response_sum(parts, sum);
    // At 1000 Hz the high-pass is at its corner and both peaks are at their centre, so the total
    // is 99. The low-pass is off and adds 0, which is why the loop below leaves it out.
    EXPECT_EQ(sum[1], -301 + 600 - 200);
    for (size_t j = 0; j < columns.size(); j++)
        EXPECT_EQ(sum[j], hpf.response[j] + boost.response[j] + cut.response[j]) << j;
}

TEST(values_eq, sum_of_no_bands_is_0) {
    // Starts at 7 so that a function returning early on an empty list, without clearing the
    // output, would fail.
    std::vector<int32_t> sum(GRAPH_COLUMNS, 7);
    eq_response_sum({}, sum);
    for (int32_t v : sum)
        ASSERT_EQ(v, 0);
}

}  // namespace
