#pragma once
// What the engine-driving fuzz targets share: a link that checks every frame the engine sends
// and feeds queued bytes at the next receive step, and quiet diagnostics.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "link/frame.h"
#include "protocol/engine.h"

struct checking_link : protocol_io {
    std::vector<uint8_t> incoming;
    size_t sent = 0;

    int receive(ring_buffer* q) override {
        if (incoming.empty()) return 0;
        const int n = static_cast<int>(incoming.size());
        const int ok = ring_write(q, incoming.data(), n);
        incoming.clear();
        return ok ? n : 0;
    }
    void send(const uint8_t* f, int len) override {
        FUZZ_CHECK(f != nullptr);
        FUZZ_CHECK(len >= FRAME_OVERHEAD && len <= FRAME_BUFFER_SIZE);
        FUZZ_CHECK(f[0] == FRAME_START);
        FUZZ_CHECK(f[1] + 2 == len);
        FUZZ_CHECK(frame_is_valid(f, len));
        ++sent;
    }
    void peer_clear() override {}
};

// The engine's diagnostics go to standard output; keep the fuzzer's own output readable.
inline int fuzz_quiet_stdout() {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    return 0;
}
