// Frame extraction as the pump runs it (strict pass, then the resynchronising pass with the
// engine's known types) on a byte stream fed into the 1024-byte receive queue in chunks that
// the input chooses. First input byte: bit 0 picks a raw stream (every other byte chunk sizes
// and stream bytes mixed) or a stream of whole valid frames whose payloads come from the
// input. Every frame taken must be valid, be the stream bytes just before the queue's new
// head, and in a stream of whole frames be exactly the next frame sent: bytes inside a frame,
// however they are chunked, are never taken as a frame of their own.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "link/frame.h"
#include "protocol/messages.h"

namespace {

constexpr int RECEIVE_STEP_MAX = 320;  // what one receive step moves at most

bool known(uint8_t type) {
    return message_type_known(type);
}

struct run {
    std::unique_ptr<ring_buffer> q = ring_create(RECEIVE_QUEUE_SIZE, false);
    std::vector<uint8_t> stream;
    size_t fed = 0;
    std::vector<std::vector<uint8_t>> taken;

    void extract(bool resync) {
        uint8_t out[FRAME_BUFFER_SIZE];
        for (int guard = 0; guard < RECEIVE_QUEUE_SIZE + 1; ++guard) {
            const int n = frame_extract(q.get(), out, FRAME_BUFFER_SIZE, resync, known);
            if (n == 0) return;
            if (n < 0) continue;
            FUZZ_CHECK(n <= FRAME_BUFFER_SIZE);
            FUZZ_CHECK(frame_is_valid(out, n));
            FUZZ_CHECK(out[1] + 2 == n);
            const size_t head = fed - static_cast<size_t>(ring_count(q.get()));
            FUZZ_CHECK(head >= static_cast<size_t>(n) && head <= fed);
            FUZZ_CHECK(std::memcmp(stream.data() + head - n, out, static_cast<size_t>(n)) == 0);
            taken.emplace_back(out, out + n);
        }
        FUZZ_CHECK(!"extraction did not stop");
    }

    // One receive step of at most `want` bytes (only what the queue can take), then the
    // pump's two passes.
    void step(size_t want) {
        const size_t room = static_cast<size_t>(RECEIVE_QUEUE_SIZE - ring_count(q.get()));
        size_t n = std::min({want, room, stream.size() - fed});
        if (n > 0) {
            FUZZ_CHECK(ring_write(q.get(), stream.data() + fed, static_cast<int32_t>(n)) == 1);
            fed += n;
        }
        extract(false);
        if (ring_count(q.get()) > 0) extract(true);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool whole_frames = in.ConsumeBool();
    run r;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> chunks;
    if (whole_frames) {
        static constexpr uint8_t TYPES[] = {0,  1,  3,  4,  6,  16, 17, 37, 46,  47,  56,  57,
                                            58, 90, 91, 92, 93, 94, 96, 99, 106, 107, 113, 114};
        while (in.remaining_bytes() > 0 && sent.size() < 64) {
            const uint8_t type = TYPES[in.ConsumeIntegral<uint8_t>() % sizeof TYPES];
            const auto len = in.ConsumeIntegralInRange<int>(0, FRAME_PAYLOAD_MAX);
            std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(static_cast<size_t>(len));
            std::vector<uint8_t> f(payload.size() + FRAME_OVERHEAD);
            const int n = frame_build(f.data(), static_cast<int>(f.size()), type, payload.data(),
                                      static_cast<int>(payload.size()));
            FUZZ_CHECK(n == static_cast<int>(f.size()));
            r.stream.insert(r.stream.end(), f.begin(), f.end());
            sent.push_back(std::move(f));
            chunks.push_back(in.ConsumeIntegral<uint8_t>());
        }
    } else {
        while (in.remaining_bytes() > 1) {
            chunks.push_back(in.ConsumeIntegral<uint8_t>());
            r.stream.push_back(in.ConsumeIntegral<uint8_t>());
        }
    }
    // Chunk sizes 1..320 cycle over the chosen values; the top bit adds a pass that receives
    // nothing.
    size_t k = 0;
    for (int guard = 0; r.fed < r.stream.size() && guard < 100000; ++guard) {
        const uint8_t c = chunks.empty() ? 0xFF : chunks[k++ % chunks.size()];
        r.step(1 + (c * 5u) % RECEIVE_STEP_MAX);
        if (c & 0x80) r.step(0);
    }
    FUZZ_CHECK(r.fed == r.stream.size());
    r.step(0);
    if (whole_frames) {
        FUZZ_CHECK(r.taken == sent);
        FUZZ_CHECK(ring_count(r.q.get()) == 0);
    }
    return 0;
}
