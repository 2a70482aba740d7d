// The preset file check behind start-up: whatever file is found (any bytes, or the current
// file with bytes changed and its length cut), it is current afterwards, byte for byte.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <fstream>
#include <vector>

#include "fuzz_check.h"
#include "protocol/defaults.h"
#include "temp_dir.h"

namespace {

// Every record comes from the same preset_record_build call, which takes only a destination, so
// the file is one record repeated PRESET_RECORD_COUNT times. It is built once and serves as both
// the seed and the expected result.
const std::vector<uint8_t>& current_file() {
    static const std::vector<uint8_t> file = [] {
        std::vector<uint8_t> f(PRESET_FILE_SIZE);
        for (int r = 0; r < PRESET_RECORD_COUNT; ++r)
            preset_record_build(f.data() + r * PRESET_RECORD_SIZE);
        return f;
    }();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // preset_file_sync gets a bare file name while the test uses full paths in fuzz_temp_dir(), so
    // TMPDIR must name that directory before the first input runs.
    setenv("TMPDIR", fuzz_temp_dir().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<uint8_t> found;
    if (in.ConsumeBool()) {
        found = current_file();
        const auto keep = in.ConsumeIntegralInRange<size_t>(0, found.size() + 16);
        // Edits come before the resize, so any offset in the full file is valid even when keep is
        // 0. With the input used up, further rounds would only write zero to offset 0.
        for (int i = 0; i < 64 && in.remaining_bytes() >= 3; ++i) {
            const auto at = in.ConsumeIntegralInRange<size_t>(0, found.size() - 1);
            found[at] = in.ConsumeIntegral<uint8_t>();
        }
        // Cuts the file, or pads it with up to 16 zero bytes.
        found.resize(keep);
    } else {
        found = in.ConsumeRemainingBytes<uint8_t>();
    }
    const std::string path = fuzz_temp_dir() + "/" + PRESET_FILE_NAME;
    {
        // The inner block closes the stream, so the bytes are on file before the sync looks.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(found.data()),
                  static_cast<std::streamsize>(found.size()));
        FUZZ_CHECK(out.good());
    }
    FUZZ_CHECK(preset_file_sync(PRESET_FILE_NAME) == 0);
    // Opening at the end makes tellg give the file size.
    std::ifstream back(path, std::ios::binary | std::ios::ate);
    FUZZ_CHECK(static_cast<size_t>(back.tellg()) == PRESET_FILE_SIZE);
    std::vector<uint8_t> now(PRESET_FILE_SIZE);
    back.seekg(0);
    back.read(reinterpret_cast<char*>(now.data()), static_cast<std::streamsize>(now.size()));
    FUZZ_CHECK(back.good() && now == current_file());
    return 0;
}
