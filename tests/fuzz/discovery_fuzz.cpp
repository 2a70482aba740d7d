// Discovery replies: a datagram is listed only when it is a valid identity reply of this model
// from a new source, and the listed name is at most 31 bytes and terminated.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "link/discovery.h"
#include "link/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto listed = in.ConsumeIntegralInRange<int>(0, DEVICE_LIST_MAX);
    const auto source = in.ConsumeIntegral<uint32_t>();
    const bool fix_crc = in.ConsumeBool();
    std::vector<uint8_t> d = in.ConsumeRemainingBytes<uint8_t>();
    // Mostly give the datagram a valid frame, so the checks behind the CRC are reached.
    if (fix_crc && d.size() >= FRAME_OVERHEAD) {
        d[0] = FRAME_START;
        const int len = std::min<int>(d[1], static_cast<int>(d.size()) - 2);
        d[1] = static_cast<uint8_t>(std::max(len, FRAME_HEADER_SIZE));
        if (d[1] + 2 <= static_cast<int>(d.size())) {
            std::vector<uint8_t> f(d.size());
            frame_build(f.data(), static_cast<int>(f.size()), d[2], d.data() + 3, d[1] - 3);
            std::copy(f.begin(), f.begin() + d[1] + 2, d.begin());
        }
    }
    device_list list;
    for (int i = 0; i < listed; ++i)
        list.push_back(device_entry{source + 1 + static_cast<uint32_t>(i), {}});
    const int len = static_cast<int>(d.size());
    // An exact-size copy lets AddressSanitizer catch any read past the datagram.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[d.size()]);
    std::copy(d.begin(), d.end(), exact.get());
    const bool added = discovery_accept(list, exact.get(), len, source);
    FUZZ_CHECK(list.size() == static_cast<size_t>(listed) + (added ? 1 : 0));
    if (!added) return 0;
    FUZZ_CHECK(frame_is_valid(d.data(), len));
    FUZZ_CHECK(d[2] == MSG_IDENTITY);
    FUZZ_CHECK(get_be16(d.data() + IDENTITY_CODE_AT) == DEVICE_CODE);
    FUZZ_CHECK(d[IDENTITY_SUBCODE_AT] == DEVICE_SUBCODE);
    FUZZ_CHECK(list.back().address == source);
    FUZZ_CHECK(terminated_within(list.back().name, sizeof list.back().name));
    FUZZ_CHECK(!discovery_accept(list, exact.get(), len, source));
    return 0;
}
