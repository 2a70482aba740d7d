#pragma once
// The operations the rows of the kind table (value_kinds.cpp) name, each defined beside the
// plain form it replaces. Only the values files use them; everyone else goes through
// value_format.h, value_parse.h, value_step.h and value_range.h.
#include <cstdint>
#include <vector>

namespace kind_ops {

// value_format.cpp: display values and texts.
double display_pan(int kind, uint16_t raw);
double display_negated(int kind, uint16_t raw);
double display_sign_magnitude_tenths(int kind, uint16_t raw);
double display_tenths(int kind, uint16_t raw);
double display_tenths_single(int kind, uint16_t raw);  // in single precision
double display_signed_tenths(int kind, uint16_t raw);
double display_hundredths(int kind, uint16_t raw);
double display_level(int kind, uint16_t raw);
double display_frequency(int kind, uint16_t raw);
double display_band_gain(int kind, uint16_t raw);

const char* text_pan(int kind, uint16_t raw, bool bare);
const char* text_ratio(int kind, uint16_t raw, bool bare);
const char* text_level(int kind, uint16_t raw, bool bare);
const char* text_filter_shape(int kind, uint16_t raw, bool bare);
const char* text_frequency(int kind, uint16_t raw, bool bare);
const char* text_band_gain(int kind, uint16_t raw, bool bare);
const char* text_effect_type(int kind, uint16_t raw, bool bare);
const char* text_polarity(int kind, uint16_t raw, bool bare);
const char* text_shift(int kind, uint16_t raw, bool bare);

// value_parse.cpp: display values to raw words, and the words shown by a name.
uint16_t from_display_pan(int kind, double x);
uint16_t from_display_negated(int kind, double x);
uint16_t from_display_sign_magnitude_tenths(int kind, double x);
uint16_t from_display_tenths(int kind, double x);
uint16_t from_display_signed_tenths(int kind, double x);
uint16_t from_display_hundredths(int kind, double x);
uint16_t from_display_level(int kind, double x);
uint16_t from_display_frequency(int kind, double x);
uint16_t from_display_band_gain(int kind, double x);

void names_level(int kind, uint16_t stored, std::vector<uint16_t>& out);
void names_range_ends(int kind, uint16_t stored, std::vector<uint16_t>& out);
void names_filter_shape(int kind, uint16_t stored, std::vector<uint16_t>& out);
void names_whole_range(int kind, uint16_t stored, std::vector<uint16_t>& out);

// value_step.cpp: steps.
uint16_t step_switch(int kind, uint16_t raw, int delta, int mode);
uint16_t step_threshold(int kind, uint16_t raw, int delta, int mode);
uint16_t step_level(int kind, uint16_t raw, int delta, int mode);
uint16_t step_filter_shape(int kind, uint16_t raw, int delta, int mode);

// value_range.cpp: ranges.
bool in_range_filter_code(int kind, uint16_t raw);
bool in_range_of_fader(int kind, uint16_t raw);

}  // namespace kind_ops
