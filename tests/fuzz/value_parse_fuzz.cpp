// Typed text to raw words, per value kind: every reader, the parser by kind and by parameter
// id, and the display-to-raw conversion with any double (no undefined conversion anywhere).
// A text that no reader can read leaves the stored value.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <string>

#include "fuzz_check.h"
#include "protocol/param_table.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"

namespace {

// The 27 named kinds, listed so that half the inputs are sure to reach one of them.
constexpr int KINDS[] = {KIND_PLAIN,          KIND_SWITCH,        KIND_PAN,     KIND_GAIN,
                         KIND_GATE_THRESHOLD, KIND_THRESHOLD,     KIND_ATTACK,  KIND_RATIO,
                         KIND_RELEASE,        KIND_MAKEUP,        KIND_FADER,   KIND_SEND,
                         KIND_HP_SHAPE,       KIND_LP_SHAPE,      KIND_HP_FREQ, KIND_LP_FREQ,
                         KIND_BAND_FREQ,      KIND_BAND_GAIN,     KIND_BAND_Q,  KIND_EFFECT_TYPE,
                         KIND_EFFECT_PARAM1,  KIND_EFFECT_PARAM2, KIND_PROGRAM, KIND_DELAY,
                         KIND_POLARITY,       KIND_SHIFT,         KIND_SETTING};

void read_all(const char* t) {
    // A reader may decline the text by giving no value, but a value it does give must not be NaN.
    for (auto reader :
         {read_integer, read_number, read_balance, read_db, read_ms, read_ratio, read_frequency})
        if (auto v = reader(t)) FUZZ_CHECK(!std::isnan(*v));
    is_ipv4(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool any_kind = in.ConsumeBool();
    // The range -1 to 40 holds 42 numbers against 27 in KINDS, so the kind functions also meet
    // numbers outside that list.
    const int kind = any_kind ? in.ConsumeIntegralInRange<int>(-1, 40)
                              : KINDS[in.ConsumeIntegralInRange<size_t>(0, std::size(KINDS) - 1)];
    const auto stored = in.ConsumeIntegral<uint16_t>();
    const int raw_entry = in.ConsumeBool() ? 1 : 0;
    const int id = in.ConsumeIntegralInRange<int>(-2, PARAM_COUNT + 1);
    const double x = in.ConsumeFloatingPoint<double>();
    // Taken last, because it uses up everything the earlier fields left.
    const std::string text = in.ConsumeRemainingBytesAsString();
    const char* t = text.c_str();

    read_all(t);
    // Results are dropped from here to scaled_clamp: these calls only have to return without a
    // crash or a sanitizer report.
    value_parse_kind(t, kind, stored, raw_entry);
    // The id is drawn from two below zero to two past the last parameter, but only ids inside the
    // table are passed on.
    if (id >= 0 && id < PARAM_COUNT) value_parse(t, id, raw_entry);
    value_from_display(kind, x);
    scaled_clamp(kind, static_cast<float>(x));
    // Empty or all-space text must give back the stored word. The search covers the whole string,
    // not just the part before a zero byte: two spaces are checked, but two spaces and a zero byte
    // are not, although t reads the same for both.
    if (text.find_first_not_of(" ") == std::string::npos)
        FUZZ_CHECK(value_parse_kind(t, kind, stored, raw_entry) == stored);
    return 0;
}
