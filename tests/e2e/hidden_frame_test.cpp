// Frames hidden in names, through the real transports and the pump: a read answer and a network
// list whose names are whole frames, cut in two at every byte and sent as two writes. Each
// receive step of the pump moves at most 320 bytes and frames are extracted after every step,
// so a real frame is often cut at a step; only the two real frames may ever be handled.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "engine_loop.h"
#include "link/net_helpers.h"
#include "link/transport.h"
#include "platform/wake.h"
#include "protocol/engine.h"
#include "protocol/engine_fixture.h"

namespace {

// Writes one piece of the data center's byte stream to the surface.
struct data_center_end {
    virtual ~data_center_end() = default;
    virtual bool write(const bytes& piece) = 0;
};

struct udp_end : data_center_end {
    int dc = -1;
    uint16_t link_port = 0;
    ~udp_end() override {
        if (dc >= 0) close(dc);
    }
    bool open() {
        dc = net::udp_socket(1);
        if (dc < 0) return false;
        link_config.udp_port = net::local_port(dc);
        app.link_type = LINK_UDP;
        transport_open();
        peer_address_set(net::loopback(1));
        // The link's own port, from the first frame it sends.
        frame_send(PRESENCE_PROBE_FRAME, sizeof PRESENCE_PROBE_FRAME);
        if (!net::readable(dc, 2000)) return false;
        uint8_t buf[64];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        if (recvfrom(dc, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &n) <= 0)
            return false;
        link_port = ntohs(from.sin_port);
        return true;
    }
    bool write(const bytes& piece) override {
        net::send_to(dc, piece, net::loopback(1), link_port);
        return true;
    }
};

// A pseudo-terminal stands in for the serial adapter.
struct serial_end : data_center_end {
    int master = -1;
    std::string device;
    ~serial_end() override {
        if (master >= 0) close(master);
    }
    bool open() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
        device = ptsname(master);
        link_config.serial_device = device.c_str();
        app.link_type = LINK_SERIAL;
        ::testing::internal::CaptureStdout();  // the port's "open ... success!" line
        transport_open();
        ::testing::internal::GetCapturedStdout();
        return true;
    }
    bool write(const bytes& piece) override {
        return ::write(master, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size());
    }
};

class hidden_frames : public ::testing::TestWithParam<const char*> {
  protected:
    event_log log;
    recording_hooks hooks;
    recording_table_hooks table_hooks;

    void SetUp() override {
        core_state_reset();
        protocol_init();
        hooks.log = &log;
        table_hooks.log = &log;
        hooks.install();
        param_hooks_set(&table_hooks);
    }
    void TearDown() override { core_state_reset(); }
};

TEST_P(hidden_frames, cut_anywhere_only_the_real_frames_are_handled) {
    std::unique_ptr<data_center_end> end;
    if (std::string(GetParam()) == "udp") {
        auto u = std::make_unique<udp_end>();
        ASSERT_TRUE(u->open());
        end = std::move(u);
    } else {
        auto s = std::make_unique<serial_end>();
        ASSERT_TRUE(s->open());
        end = std::move(s);
    }
    const hostile_stream h = make_hostile_stream();
    const bytes all = h.joined();
    ASSERT_GT(all.size(), static_cast<size_t>(FIFO_CHUNK_MAX)) << "more than one step moves";
    const uint16_t fader_before = param_get(PARAM_MAIN_LEFT_FADER);
    int lists = 0;
    for (size_t cut = 1; cut < all.size(); ++cut) {
        SCOPED_TRACE(cut);
        param_put(159, 0);
        hooks.wifi.clear();
        ASSERT_TRUE(end->write(bytes(all.begin(), all.begin() + static_cast<long>(cut))));
        ASSERT_TRUE(end->write(bytes(all.begin() + static_cast<long>(cut), all.end())));
        ASSERT_TRUE(pump_until([&] { return !hooks.wifi.empty(); }, 2000));
        ++lists;
        EXPECT_EQ(hooks.wifi, h.names);
        EXPECT_EQ(param_get(159), 160) << "the read answer before the list";
        EXPECT_EQ(param_get(PARAM_MAIN_LEFT_FADER), fader_before);
        EXPECT_FALSE(log.has("factory_reset_done"));
        EXPECT_EQ(ring_count(protocol_ring()), 0);
        if (HasFailure()) break;
    }
    EXPECT_EQ(lists, static_cast<int>(all.size()) - 1);
    EXPECT_FALSE(log.has("param_changed " + std::to_string(PARAM_MAIN_LEFT_FADER) + " " +
                         std::to_string(h.forged_fader) + " dc"));
}

INSTANTIATE_TEST_SUITE_P(transports, hidden_frames, ::testing::Values("udp", "serial"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
