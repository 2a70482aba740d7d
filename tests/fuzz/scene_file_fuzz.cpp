// Scene file import checks: any text, or an exported document with bytes changed and cut
// short. The parser never reads outside what it was given, an accepted file keeps every name
// and the title within 31 bytes, and what it accepted builds into a document that reads back
// the same. Scrambling twice gives the bytes back.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "protocol/messages.h"
#include "scene/scene_file.h"

namespace {

const std::string& exported() {
    static const std::string doc = [] {
        scene_content s;
        s.num = 3;
        s.title = "Sunday service";
        for (int k = 0; k < SCENE_NAME_SLOTS; k += 5)
            s.names[static_cast<size_t>(k)] = "Vox " + std::to_string(k);
        for (int id = 0; id < PARAM_COUNT; ++id)
            s.values[static_cast<size_t>(id)] = static_cast<uint16_t>(id * 31);
        return scene_file_build(s);
    }();
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::string text;
    if (in.ConsumeBool()) {
        text = exported();
        const auto keep = in.ConsumeIntegralInRange<size_t>(0, text.size() + 16);
        for (int i = 0; i < 32 && in.remaining_bytes() >= 3; ++i) {
            const auto at = in.ConsumeIntegralInRange<size_t>(0, text.size() - 1);
            text[at] = static_cast<char>(in.ConsumeIntegral<uint8_t>());
        }
        text.resize(keep, ' ');
    } else {
        const std::vector<uint8_t> raw = in.ConsumeRemainingBytes<uint8_t>();
        text.assign(raw.begin(), raw.end());
    }

    std::string scrambled = text;
    scene_scramble(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size());
    scene_scramble(reinterpret_cast<uint8_t*>(scrambled.data()), scrambled.size());
    FUZZ_CHECK(scrambled == text);

    scene_content out;
    if (scene_file_parse(text, out) != SCENE_FILE_OK) return 0;
    FUZZ_CHECK(out.title.size() <= static_cast<size_t>(NAME_TEXT_MAX));
    for (const std::string& n : out.names)
        FUZZ_CHECK(n.size() <= static_cast<size_t>(NAME_TEXT_MAX));
    scene_content again;
    FUZZ_CHECK(scene_file_parse(scene_file_build(out), again) == SCENE_FILE_OK);
    FUZZ_CHECK(again.title == out.title && again.names == out.names && again.values == out.values);
    return 0;
}
