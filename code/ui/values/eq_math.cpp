/*
 * Turns an EQ band's type, frequency, gain and Q into a response curve and adds the curves of
 * several bands. A setter changes the record only when its detector moves, then marks it dirty and
 * notifies the owner. eq_band_compute must follow with the graph's columns: it designs the band's
 * sections, adds their dB at each column and stores hundredths, which eq_response_sum adds across
 * bands. Nothing here recomputes by itself, so a sum taken before eq_band_compute still uses the
 * old curves.
 */
#include "values/eq_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One section of a cut family: first order, or second order with the quality factor the
// mixer uses for each direction (its high-pass and low-pass designs differ slightly).
struct section_q {
    double q_hp;  // 0: first order
    double q_lp;
};

// The unused tail of sections is zero-filled and looks just like first-order entries, so count
// must match the list.
struct cut_family {
    int32_t hp_code;  // the low-pass code is one more
    int count;
    section_q sections[EQ_MAX_SECTIONS];
};

// Zero is a marker and not a real Q: eq_cut_sections tests for it before choosing the second-order
// designs, which divide by Q.
constexpr section_q FIRST = {0, 0};
constexpr section_q BUTTER_12 = {0.707106544800711, 0.7071446287005226};
constexpr section_q BESSEL = {0.5773504926818718, 0.5774155654292669};
constexpr section_q BUTTER_18 = {0.9999992045996837, 0.9997589510477013};
constexpr section_q BUTTER_24_HIGH = {1.3065644940070889, 1.3067514717803075};
constexpr section_q BUTTER_24_LOW = {0.5411964065845227, 0.5411366136198881};

// FIRST adds one order and any other entry two, at 6 dB per octave for each order: code 14 has
// FIRST and BUTTER_18, order 3, so 18 dB per octave.
constexpr cut_family FAMILIES[] = {
    {8, 1, {BUTTER_12}},
    {10, 1, {BESSEL}},
    {12, 2, {FIRST, FIRST}},
    {14, 2, {FIRST, BUTTER_18}},
    {16, 2, {FIRST, BESSEL}},
    {18, 2, {FIRST, BUTTER_12}},
    {20, 2, {BUTTER_24_HIGH, BUTTER_24_LOW}},
    {22, 2, {BESSEL, BESSEL}},
    {24, 2, {BUTTER_12, BUTTER_12}},
    {26,
     4,
     {{0.5097956299341924, 0.509862408694738},
      {0.6013447988467182, 0.6013821034084735},
      {0.8999759830684372, 0.9000991248190391},
      {2.5629186436560953, 2.563485122055519}}},
    {28, 4, {BESSEL, BESSEL, BESSEL, BESSEL}},
    {30, 4, {BUTTER_24_HIGH, BUTTER_24_LOW, BUTTER_24_HIGH, BUTTER_24_LOW}},
    {40, 1, {FIRST}},
    {42, 1, {FIRST}},
    {44, 1, {FIRST}},
    {46,
     3,
     {FIRST, {1.6180339888271817, 1.6180339888271817}, {0.6180339887902606, 0.6180339887902606}}},
    {48, 3, {FIRST, BESSEL, BESSEL}},
    {50, 3, {FIRST, BUTTER_12, BUTTER_18}},
    {52,
     3,
     {{0.5176381882164414, 0.5175921050402528},
      BUTTER_12,
      {1.931851489633714, 1.9314301856396467}}},
    {54, 3, {BESSEL, BESSEL, BESSEL}},
    {56, 4, {FIRST, FIRST, BUTTER_18, BUTTER_18}},
    {58,
     4,
     {FIRST,
      {2.246979603823764, 2.246979603823764},
      {0.8019377357999808, 0.8019377357999808},
      {0.5549581321144866, 0.5549581321144866}}},
    {60, 4, {FIRST, BESSEL, BESSEL, BESSEL}},
    {62, 4, {FIRST, BUTTER_18, BUTTER_24_HIGH, BUTTER_24_LOW}},
};

const cut_family* find_family(int32_t code) {
    // Clearing the low bit brings both directions to one row: 14 and 15 both look up 14. Codes
    // such as 32 or 64 match no row and give null.
    const int32_t hp_code = code - (code & 1);
    for (const cut_family& family : FAMILIES)
        if (family.hp_code == hp_code) return &family;
    return nullptr;
}

struct unit_point {
    double s, c;
};

unit_point design_point(double freq) {
    // The angle in radians per sample: 12000 Hz is a quarter turn, with sine about 1 and cosine
    // about 0.
    const double w = EQ_TWO_PI * freq / EQ_SAMPLE_RATE;
    return {std::sin(w), std::cos(w)};
}

bool is_off(const eq_band& band) {
    if (band.kind == EQ_KIND_HPF) return band.freq <= EQ_HPF_OFF_FREQ;
    if (band.kind == EQ_KIND_LPF) return band.freq >= EQ_LPF_OFF_FREQ;
    // A peak has no off position; at gain 0 it still goes through the full computation.
    return false;
}

eq_sections band_sections(const eq_band& band) {
    if (band.kind == EQ_KIND_PEAK) {
        eq_sections out;
        out.count = 1;
        out.section[0] = eq_peak_coeffs(band.freq, band.gain, band.q);
        return out;
    }
    return eq_cut_sections(band.cut_type, band.freq);
}

// Stores the value and detector when the detector moves; tells the owner.
bool set_value(eq_band& band, double& field, int32_t& detector, double value) {
    // eq_x100 would turn NaN and infinities into ordinary detector values, so they are refused
    // before it.
    if (!std::isfinite(value)) return false;
    const int32_t x100 = eq_x100(value);
    // The comparison is with the last stored value, so small steps add up: from 1000, 1000.003 is
    // ignored, but 1000.006 rounds to 100001 and is stored.
    if (x100 == detector) return false;
    field = value;
    detector = x100;
    band.dirty = true;
    // Value, detector and dirty flag are all set by now, so the callback sees the finished change.
    if (band.notify) band.notify(band);
    return true;
}

}  // namespace

eq_column eq_column_at(double f) {
    const double w = EQ_TWO_PI * f / EQ_SAMPLE_RATE;
    return {f, std::sin(w), std::cos(w)};
}

std::vector<eq_column> eq_columns(int n) {
    std::vector<eq_column> columns;
    if (n <= 0) return columns;
    columns.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; j++) {
        // Dividing by n rather than n - 1 keeps the right edge out: two columns fall at 14 Hz and
        // about 580 Hz, the geometric middle.
        const double t = static_cast<double>(j) / n;
        columns.push_back(
            eq_column_at(std::exp(EQ_LN_FREQ_MIN + t * (EQ_LN_FREQ_MAX - EQ_LN_FREQ_MIN))));
    }
    return columns;
}

// The numerator is a multiple of (1 - z^-1) squared, so the gain is 0 at 0 Hz and 1 at Nyquist. q
// must not be 0.
eq_biquad eq_highpass2(double freq, double q) {
    const auto [s, c] = design_point(freq);
    const double alpha = s * 0.5 / q;
    const double a0 = 1 + alpha;
    const double b0 = (1 + c) / 2 / a0;
    return {b0, -(1 + c) / a0, b0, -2 * c / a0, (1 - alpha) / a0};
}

// Mirror of eq_highpass2 with the same denominator: gain 1 at 0 Hz and 0 at Nyquist.
eq_biquad eq_lowpass2(double freq, double q) {
    const auto [s, c] = design_point(freq);
    const double alpha = s * 0.5 / q;
    const double a0 = 1 + alpha;
    const double b0 = (1 - c) / 2 / a0;
    return {b0, (1 - c) / a0, b0, -2 * c / a0, (1 - alpha) / a0};
}

eq_biquad eq_highpass1(double freq) {
    const auto [s, c] = design_point(freq);
    // Equals (1 - tan(w/2)) / (1 + tan(w/2)), the pole of the bilinear transform. At 12000 Hz k is
    // about 0 and b0 about 0.5.
    const double k = c / (1 + s);
    const double b0 = (1 + k) / 2;
    return {b0, -b0, 0, -k, 0};
}

eq_biquad eq_lowpass1(double freq) {
    const auto [s, c] = design_point(freq);
    const double k = c / (1 + s);
    const double b0 = (1 - k) / 2;
    return {b0, b0, 0, -k, 0};
}

eq_biquad eq_peak_coeffs(double freq, double gain, double q) {
    // Q 0 would divide by zero and leave NaN everywhere; a band without a width is no band.
    if (!(q > 0) || !std::isfinite(q)) return EQ_UNITY;
    const float w = static_cast<float>(EQ_TWO_PI * freq / EQ_SAMPLE_RATE);
    // The gain is split between numerator and denominator, so A is the square root of the peak's
    // amplitude: 6 dB gives exponent 0.15, A about 1.41 and a factor of about 2 at the centre.
    // Gain 0 makes A 1 and both polynomials equal, a flat curve.
    const float exponent = static_cast<float>(gain / 40);
    const double A = static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
    const double s = static_cast<float>(std::sin(static_cast<double>(w)));
    const double c = static_cast<float>(std::cos(static_cast<double>(w)));
    const double alpha = s / (2 * q);
    const double a0 = 1 + alpha / A;
    return {(1 + alpha * A) / a0, -2 * c / a0, (1 - alpha * A) / a0, -2 * c / a0,
            (1 - alpha / A) / a0};
}

double eq_biquad_db(const eq_biquad& h, double s, double c) {
    // z² = (c² - s²) + i 2cs on the unit circle.
    const double zr2 = c * c - s * s;
    const double zi2 = 2 * c * s;
    // Numerator and denominator are both multiplied by z², which leaves their ratio alone and
    // avoids negative powers.
    const double nr = h.b0 * zr2 + h.b1 * c + h.b2;
    const double ni = h.b0 * zi2 + h.b1 * s;
    const double dr = zr2 + h.a1 * c + h.a2;
    const double di = zi2 + h.a1 * s;
    const double d2 = dr * dr + di * di;
    const double qr = (nr * dr + ni * di) / d2;
    const double qi = (ni * dr - nr * di) / d2;
    return 20 * std::log10(std::sqrt(qr * qr + qi * qi));
}

eq_sections eq_cut_sections(int32_t code, double freq) {
    eq_sections out;
    const cut_family* family = find_family(code);
    // The count is still 0 here, which eq_band_compute takes as a flat curve.
    if (!family) return out;
    const bool lowpass = (code & 1) != 0;
    for (int i = 0; i < family->count; i++) {
        const section_q& entry = family->sections[i];
        const double q = lowpass ? entry.q_lp : entry.q_hp;
        if (q == 0)
            out.section[i] = lowpass ? eq_lowpass1(freq) : eq_highpass1(freq);
        else
            out.section[i] = lowpass ? eq_lowpass2(freq, q) : eq_highpass2(freq, q);
    }
    out.count = family->count;
    return out;
}

int16_t eq_hundredths(double db) {
    // A zero of H gives -inf and a degenerate design NaN; neither may reach the int cast.
    if (std::isnan(db)) return 0;
    // Minus infinity passes through the rounding and lands on the floor; 3.456 becomes 346.
    const double v = std::round(100 * db);
    if (v < EQ_RESPONSE_FLOOR) return EQ_RESPONSE_FLOOR;
    if (v > EQ_RESPONSE_CEILING) return EQ_RESPONSE_CEILING;
    return static_cast<int16_t>(v);
}

int32_t eq_x100(double value) {
    if (std::isnan(value)) return 0;
    const double v = std::round(100 * value);
    // Casting a double beyond the int32_t range is undefined, so both ends are caught first.
    if (v <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

eq_band eq_band_make_cut(int32_t kind, double freq, int32_t code) {
    eq_band band;
    band.kind = kind;
    band.freq = freq;
    band.cut_type = code;
    // The detector starts in step with freq, so setting the same frequency again reports no
    // change.
    band.freq_x100 = eq_x100(freq);
    return band;
}

eq_band eq_band_make_peak(double freq, double gain, double q) {
    eq_band band;
    band.kind = EQ_KIND_PEAK;
    band.freq = freq;
    band.gain = gain;
    band.q = q;
    band.freq_x100 = eq_x100(freq);
    band.gain_x100 = eq_x100(gain);
    band.q_x100 = eq_x100(q);
    return band;
}

void eq_band_compute(eq_band& band, std::span<const eq_column> columns) {
    // A full row of zeros comes first, so an off band or an unknown code still has a flat curve of
    // the right length.
    band.response.assign(columns.size(), 0);
    // Cleared ahead of the early returns, or an off band would stay dirty after its computation.
    band.dirty = false;
    if (is_off(band)) return;
    const eq_sections sections = band_sections(band);
    if (sections.count == 0) return;
    for (size_t j = 0; j < columns.size(); j++) {
        // Cascaded sections multiply, so their dB values add.
        double total = 0;
        for (int i = 0; i < sections.count; i++)
            total += eq_biquad_db(sections.section[i], columns[j].sin_w, columns[j].cos_w);
        band.response[j] = eq_hundredths(total);
    }
}

bool eq_band_set_freq(eq_band& band, double f) {
    return set_value(band, band.freq, band.freq_x100, f);
}

bool eq_band_set_gain(eq_band& band, double g) {
    return set_value(band, band.gain, band.gain_x100, g);
}

bool eq_band_set_q(eq_band& band, double q) {
    return set_value(band, band.q, band.q_x100, q);
}

bool eq_band_set_type(eq_band& band, int32_t code) {
    if (code == band.cut_type) return false;
    // A code without a family is stored as well; a cut band then computes as flat.
    band.cut_type = code;
    band.dirty = true;
    if (band.notify) band.notify(band);
    return true;
}

void eq_response_sum(std::span<const eq_band* const> bands, std::span<int32_t> sum) {
    for (int32_t& v : sum)
        v = 0;
    for (const eq_band* band : bands) {
        if (!band) continue;
        // A band computed for fewer columns, or not yet at all, adds only what it has. The sum is
        // 32-bit because two bands at the floor already make -65534.
        const size_t n = std::min(sum.size(), band->response.size());
        for (size_t j = 0; j < n; j++)
            sum[j] += band->response[j];
    }
}
