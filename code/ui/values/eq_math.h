#pragma once
// EQ band records and the mathematics of their response curves, free of Qt. Every filter is
// a cascade of first- and second-order sections designed at 48 kHz, evaluated on the unit
// circle at the graph's columns; curves are in hundredths of a dB and add up across bands.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr double EQ_SAMPLE_RATE = 48000.0;
inline constexpr double EQ_TWO_PI = 6.2831854820251465;  // 2π as the mixer has it: single
inline constexpr double EQ_FREQ_MIN = 14.0;              // left edge of the graph, Hz
inline constexpr double EQ_FREQ_MAX = 24000.0;           // right edge (Nyquist), Hz
inline constexpr double EQ_LN_FREQ_MIN = 2.6390573296152584;
inline constexpr double EQ_LN_FREQ_MAX = 10.085809109330082;

// A high-pass at or below this, or a low-pass at or above the next, is off. The high-pass
// limit is the single-precision 19.6 that the graph's drag and the frequency steps produce.
inline constexpr double EQ_HPF_OFF_FREQ = static_cast<double>(19.6f);
inline constexpr double EQ_LPF_OFF_FREQ = 20001.0;

inline constexpr int16_t EQ_RESPONSE_FLOOR = -32767;
inline constexpr int16_t EQ_RESPONSE_CEILING = 32767;
inline constexpr int EQ_MAX_SECTIONS = 4;

enum : int32_t {
    EQ_KIND_HPF = 0,
    EQ_KIND_LPF = 1,
    EQ_KIND_PEAK = 2,
};

// ---- Columns ---------------------------------------------------------------------------

// One graph column: its frequency and the point e^{iw} on the unit circle.
struct eq_column {
    double f;
    double sin_w;
    double cos_w;
};

eq_column eq_column_at(double f);

// n columns spaced logarithmically from 14 Hz up to just below 24000 Hz; none for n <= 0.
std::vector<eq_column> eq_columns(int n);

// ---- Sections --------------------------------------------------------------------------

// Normalised biquad: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct eq_biquad {
    double b0, b1, b2, a1, a2;
};

inline constexpr eq_biquad EQ_UNITY = {1.0, 0.0, 0.0, 0.0, 0.0};

eq_biquad eq_highpass2(double freq, double q);
eq_biquad eq_lowpass2(double freq, double q);
eq_biquad eq_highpass1(double freq);
eq_biquad eq_lowpass1(double freq);

// Peaking band. w, gain / 40, A, sin w and cos w are rounded to single precision as the
// mixer's DSP does; the rest is double. A q that is not positive gives EQ_UNITY.
eq_biquad eq_peak_coeffs(double freq, double gain, double q);

// 20 log10 |H(z)| at z = c + i s; -inf where H is 0.
double eq_biquad_db(const eq_biquad& section, double s, double c);

struct eq_sections {
    int count = 0;
    std::array<eq_biquad, EQ_MAX_SECTIONS> section{};
};

// The cascade of a cut-filter type code at freq: even codes high-pass, odd codes low-pass.
// Flat codes (64..69) and codes without a family have no sections.
eq_sections eq_cut_sections(int32_t code, double freq);

// ---- Values ----------------------------------------------------------------------------

// A dB value as hundredths, halves away from zero, held to -32767..32767; NaN gives 0.
int16_t eq_hundredths(double db);

// round(100 x value), halves away from zero, saturated to 32 bits; the change detectors.
int32_t eq_x100(double value);

// ---- Band records ----------------------------------------------------------------------

struct eq_band;

// Called by a setter that changed a band, so that its owner schedules a recomputation.
using eq_band_notify = void (*)(eq_band& band);

struct eq_band {
    int32_t id = 0;
    void* graph = nullptr;            // the owner, for notify
    eq_band_notify notify = nullptr;  // none: nobody is told
    int32_t kind = EQ_KIND_PEAK;
    double freq = 0;
    double gain = 0;
    double q = 0;
    int32_t cut_type = 0;
    std::vector<int16_t> response;  // one value per column, hundredths of a dB
    int32_t freq_x100 = 0;
    int32_t gain_x100 = 0;
    int32_t q_x100 = 0;
    bool dirty = true;
};

eq_band eq_band_make_cut(int32_t kind, double freq, int32_t code);
eq_band eq_band_make_peak(double freq, double gain, double q);

// Recompute response for these columns and clear dirty.
void eq_band_compute(eq_band& band, std::span<const eq_column> columns);

// Each stores the value and its detector, marks the band dirty and notifies the owner, but
// only when round(100 x value) differs from the stored detector (a code: when it differs).
// Non-finite values are ignored. True when the band changed.
bool eq_band_set_freq(eq_band& band, double f);
bool eq_band_set_gain(eq_band& band, double g);
bool eq_band_set_q(eq_band& band, double q);
bool eq_band_set_type(eq_band& band, int32_t code);

inline double eq_band_get_freq(const eq_band& band) {
    return band.freq;
}
inline double eq_band_get_gain(const eq_band& band) {
    return band.gain;
}

// sum[j] = the sum of every band's response[j]; null entries (absent filters) count 0.
void eq_response_sum(std::span<const eq_band* const> bands, std::span<int32_t> sum);
