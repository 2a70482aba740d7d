// The key=value reader and the secret masking used by the frame traces. kv_next and kv_find
// must agree; after masking, every value the reader finds under a secret key is all '*' and
// the other pairs are untouched; a command text read back gives the values it was built from.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "protocol/kv.h"

namespace {

using pair_list = std::vector<std::pair<std::string, std::string>>;

pair_list read_all(const char* text, size_t len) {
    pair_list out;
    kv_reader r = kv_begin(text, len);
    kv_pair p;
    for (size_t guard = 0; guard <= len && kv_next(r, p); ++guard) {
        FUZZ_CHECK(terminated_within(p.key, KV_BUFFER_SIZE));
        FUZZ_CHECK(terminated_within(p.value, KV_BUFFER_SIZE));
        out.emplace_back(p.key, p.value);
    }
    return out;
}

bool plain_value(std::string_view v) {
    return v.size() < KV_BUFFER_SIZE && (v.empty() || (v.front() != ' ' && v.back() != ' '));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string key = in.ConsumeRandomLengthString(40);
    const std::string a = in.ConsumeRandomLengthString(80);
    const std::string b = in.ConsumeRandomLengthString(80);
    std::string text = in.ConsumeRemainingBytesAsString();

    const pair_list pairs = read_all(text.data(), text.size());
    const kv_reader r = kv_begin(text.data(), text.size());
    std::optional<std::string> first;
    for (const auto& [k, v] : pairs)
        if (k == key) {
            first = v;
            break;
        }
    if (!key.empty() && key.size() <= KV_FIND_KEY_MAX) FUZZ_CHECK(kv_find(r, key) == first);

    std::string masked = text;
    kv_mask_secrets(masked.data(), masked.size());
    FUZZ_CHECK(masked.size() == text.size());
    const pair_list after = read_all(masked.data(), masked.size());
    pair_list plain_before, plain_after;
    for (const auto& p : pairs)
        if (!kv_is_secret_key(p.first)) plain_before.push_back(p);
    for (const auto& p : after) {
        if (kv_is_secret_key(p.first))
            FUZZ_CHECK(p.second.find_first_not_of('*') == std::string::npos);
        else
            plain_after.push_back(p);
    }
    // Masking can only turn a zero byte into '*', which lets the reader see further.
    FUZZ_CHECK(plain_after.size() >= plain_before.size());
    FUZZ_CHECK(std::equal(plain_before.begin(), plain_before.end(), plain_after.begin()));

    // A command text gives back its values, or is refused because one could break its line.
    const bool safe = kv_value_safe(a) && kv_value_safe(b);
    const auto join = kv_station_join_text(a, b);
    FUZZ_CHECK(join.has_value() == safe);
    if (join) {
        const kv_reader jr = kv_begin(join->data(), join->size());
        if (plain_value(a) && join->find('\0') == std::string::npos)
            FUZZ_CHECK(kv_find(jr, "STA_SSID") == a);
        std::string m = *join;
        kv_mask_secrets(m.data(), m.size());
        const auto hidden = kv_find(kv_begin(m.data(), m.size()), "STA_KEY");
        if (hidden) FUZZ_CHECK(hidden->find_first_not_of('*') == std::string::npos);
    }
    return 0;
}
