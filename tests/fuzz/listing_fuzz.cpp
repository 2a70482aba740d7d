// The media module's listing packets, which another device writes: one packet decoded on its
// own, or a stream of type-113 data frames (any claimed count, any bytes) fed to a running
// disk walk on a manual clock. Nothing may be read outside a packet or a frame; a decoded
// name is at most 126 bytes without a zero byte, and valid UTF-8 when it came as UTF-16; the
// walk never holds a folder after it ends.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/clock.h"
#include "fuzz_check.h"
#include "fuzz_link.h"
#include "link/frame.h"
#include "media/media_scanner.h"
#include "protocol/engine.h"
#include "protocol/messages.h"

namespace {

struct quiet_link : protocol_io {
    int receive(ring_buffer*) override { return 0; }
    void send(const uint8_t* f, int len) override {
        FUZZ_CHECK(len >= FRAME_OVERHEAD && frame_is_valid(f, len));
    }
    void peer_clear() override {}
};

bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

void check_name(const std::string& name, bool utf16) {
    FUZZ_CHECK(name.size() <= static_cast<size_t>(MEDIA_NAME_MAX));
    FUZZ_CHECK(name.find('\0') == std::string::npos);
    if (utf16) FUZZ_CHECK(valid_utf8(name));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return fuzz_quiet_stdout();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (!in.ConsumeBool()) {
        // One packet, in a buffer of exactly its size so that any read past it is caught.
        const std::vector<uint8_t> packet = in.ConsumeRemainingBytes<uint8_t>();
        listing_entry e;
        if (listing_decode(packet.data(), static_cast<int>(packet.size()), e)) {
            FUZZ_CHECK(packet.size() >= static_cast<size_t>(LISTING_HEADER + 1));
            FUZZ_CHECK(packet.size() <= static_cast<size_t>(MEDIA_PACKET_MAX));
            FUZZ_CHECK(get_be16(packet.data() + 1) + 3u == packet.size());
            check_name(e.name, e.utf16);
        }
        return 0;
    }

    core_state_reset();
    static quiet_link link;
    protocol_io_set(&link);
    manual_clock clock(1000);
    media_callbacks cb;
    cb.file_found = [](const media_node* folder, const char* name, uint32_t, uint16_t, bool) {
        FUZZ_CHECK(folder != nullptr);
        FUZZ_CHECK(terminated_within(name, MEDIA_NAME_MAX + 1));
    };
    cb.playing_file = [](const char* name, uint32_t, uint16_t) {
        FUZZ_CHECK(terminated_within(name, MEDIA_NAME_MAX + 1));
    };
    media_set_callbacks(cb);
    media_scan_start();
    for (int frames = 0; frames < 4096 && in.remaining_bytes() > 0; ++frames) {
        uint8_t payload[MEDIA_PAYLOAD_SIZE] = {MEDIA_DATA_MARK, in.ConsumeIntegral<uint8_t>()};
        const std::vector<uint8_t> chunk = in.ConsumeBytes<uint8_t>(MEDIA_PAYLOAD_SIZE - 2);
        std::copy(chunk.begin(), chunk.end(), payload + 2);
        uint8_t frame[FRAME_BUFFER_SIZE];
        const int n = frame_build(frame, sizeof frame, MSG_MEDIA, payload, sizeof payload);
        FUZZ_CHECK(n == MEDIA_FRAME_SIZE);
        media_on_frame(frame, n);
        clock.advance(in.ConsumeIntegralInRange<uint32_t>(0, 250));
        media_tick();
        FUZZ_CHECK(media_live_nodes() >= 0);
    }
    media_scan_stop();
    FUZZ_CHECK(media_live_nodes() == 0);
    core_state_reset();
    return 0;
}
