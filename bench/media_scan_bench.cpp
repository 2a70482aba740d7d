// Scan time of the simulator's USB disk (121 songs in 12 folders) by the media walk over
// loopback UDP, as a ratio to the protocol's floor: the walk asks for one entry at a time,
// so it can be no faster than its listing requests times one loopback round trip.
//   qxr90-media-scan-bench [RUNS]
// Run it inside a private network namespace.
#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/core_reset.h"
#include "bench_stats.h"
#include "core/app_state.h"
#include "engine_loop.h"
#include "link/frame.h"
#include "link/transport.h"
#include "media/media_scanner.h"
#include "protocol/engine.h"
#include "protocol/media_hooks.h"
#include "protocol/messages.h"
#include "sim_process.h"

namespace {

using clock_type = std::chrono::steady_clock;
constexpr int EMPTY_FOLDERS = 2;

double ms_since(clock_type::time_point t) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t).count();
}

// The engine hands media frames and ticks to the walk, as the program wires it.
struct media_forward final : media_hooks {
    void media_frame(const uint8_t* f, int len) override { media_on_frame(f, len); }
    void media_tick() override { ::media_tick(); }
};

// Counts the listing requests (type 114) on their way out.
struct counting_io final : protocol_io {
    int requests = 0;
    void send(const uint8_t* f, int len) override {
        if (len > 2 && f[2] == MSG_MEDIA_CMD) ++requests;
        protocol_io::send(f, len);
    }
};

// One identity request and its reply over a socket of its own: the loopback round trip with
// the simulator's own handling, in milliseconds (negative on a loss).
double round_trip(uint16_t port) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    const auto start = clock_type::now();
    sendto(s, IDENTITY_REQUEST_FRAME, sizeof IDENTITY_REQUEST_FRAME, 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pollfd p{s, POLLIN, 0};
    uint8_t buf[512];
    const bool got = poll(&p, 1, 1000) > 0 && recv(s, buf, sizeof buf, 0) > 0;
    const double ms = ms_since(start);
    close(s);
    return got ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    sim_process sim;
    if (!sim.start({})) {
        std::fprintf(stderr, "qxr90-sim did not start from %s\n", QX_BINARY_DIR);
        return 1;
    }
    core_state_reset();
    protocol_init();
    media_forward forward;
    media_hooks_set(&forward);
    counting_io io;
    protocol_io_set(&io);
    link_config.udp_port = static_cast<uint16_t>(sim.udp_port);
    app.link_type = LINK_UDP;
    transport_open();
    peer_address_set(htonl(INADDR_LOOPBACK));

    std::vector<double> trips;
    for (int k = 0; k < 200; ++k) {
        const double t = round_trip(static_cast<uint16_t>(sim.udp_port));
        if (t >= 0) trips.push_back(t);
    }
    const double rtt = bench::median(trips);
    std::printf("loopback round trip (median of %zu): %.3f ms\n", trips.size(), rtt);

    std::vector<double> ratios, paused_ratios;
    for (int r = 0; r < runs; ++r) {
        int songs = -1, reason = -1;
        media_callbacks cb;
        cb.scan_finished = [&](int count, int why) {
            songs = count;
            reason = why;
        };
        media_set_callbacks(cb);
        io.requests = 0;
        const auto start = clock_type::now();
        media_scan_start();
        const bool done = pump_until([] { return !media_is_scanning(); }, 60000);
        const double ms = ms_since(start);
        const double floor = io.requests * rtt;
        if (!done || reason != MEDIA_SCAN_DONE) {
            std::printf("run %d: scan did not finish (reason %d)\n", r + 1, reason);
            continue;
        }
        // The disk's two empty folders each end with the walk's 100 ms pause, by design.
        const double paused_floor = floor + EMPTY_FOLDERS * MEDIA_FOLDER_PAUSE_MS;
        ratios.push_back(ms / floor);
        paused_ratios.push_back(ms / paused_floor);
        std::printf(
            "run %d: %d songs, %d requests, %.1f ms; floor %.1f ms, ratio %.1f; with the "
            "pauses %.1f ms, ratio %.2f\n",
            r + 1, songs, io.requests, ms, floor, ms / floor, paused_floor, ms / paused_floor);
    }
    std::printf("median ratio to the floor: %.1f; to the floor with the folder pauses: %.2f\n",
                bench::median(ratios), bench::median(paused_ratios));
    core_state_reset();
    sim.stop();
    return ratios.empty() ? 1 : 0;
}
