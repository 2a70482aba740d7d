// The protocol pump on frames of every type with valid CRCs, the engine fresh for each input
// and driven by a manual clock. Every frame the engine sends must be well formed, and every
// name it keeps (mode, strip, scene names and title) at most 31 bytes and terminated.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/core_reset.h"
#include "core/clock.h"
#include "fuzz_check.h"
#include "fuzz_link.h"
#include "link/frame.h"
#include "model/strip_model.h"
#include "protocol/engine.h"

namespace {

void check_names() {
    for (int m = 1; m <= 16; ++m)
        FUZZ_CHECK(terminated_within(mode_name(m), MODE_NAME_SIZE));
    for (int s = 0; s < STRIP_NAME_SLOTS; ++s)
        FUZZ_CHECK(terminated_within(strip_name(s), STRIP_NAME_SIZE));
    for (int s = 0; s < SCENE_NAME_SLOTS; ++s)
        FUZZ_CHECK(terminated_within(scene_name(s), SCENE_NAME_SIZE));
    FUZZ_CHECK(terminated_within(scene_title(), SCENE_NAME_SIZE));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz_quiet_stdout();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    manual_clock clock{100000};
    checking_link link;
    core_state_reset();
    protocol_io_set(&link);
    // Each record: a type byte, a payload length and payload, and a control byte whose low bits
    // say how many 20 ms ticks pass before the pump runs and whose top bit batches the frame
    // with the next one into a single receive step.
    for (int records = 0; in.remaining_bytes() > 0 && records < 256; ++records) {
        const auto type = in.ConsumeIntegral<uint8_t>();
        const auto len = in.ConsumeIntegralInRange<int>(0, FRAME_PAYLOAD_MAX);
        std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(static_cast<size_t>(len));
        const auto control = in.ConsumeIntegral<uint8_t>();
        uint8_t f[FRAME_BUFFER_SIZE];
        const int n =
            frame_build(f, sizeof f, type, payload.data(), static_cast<int>(payload.size()));
        FUZZ_CHECK(n > 0);
        link.incoming.insert(link.incoming.end(), f, f + n);
        if (control & 0x80 && link.incoming.size() < 700) continue;
        clock.advance((control & 0x3F) * TICK_PERIOD_MS);
        protocol_pump();
        check_names();
    }
    // Let every retry and timeout run out.
    for (int i = 0; i < 60; ++i) {
        clock.advance(TICK_PERIOD_MS * 5);
        protocol_pump();
    }
    check_names();
    protocol_io_set(nullptr);
    core_state_reset();
    return 0;
}
