// The full read after "Connect", against the simulator over loopback, next to its floor: the
// read batches the surface sent times the loopback round trip of one batch (60 ids asked of
// the simulator from a socket of this bench, before the surface starts). The whole surface
// runs in this process, offscreen; t0 just before the click on "Connect", t1 at the end of the
// first full read (the end marker answered).
//   qxr90-full-read-bench [RUNS]   (default 3)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QTest>
#include <cstdio>
#include <vector>

#include "surface_bench.h"

namespace {

// The engine's link, counting the read frames it sends.
class counting_link final : public protocol_io {
  public:
    int reads = 0;
    void send(const uint8_t* frame, int len) override {
        protocol_io::send(frame, len);
        if (len >= FRAME_OVERHEAD && frame[2] == MSG_PARAM_READ) ++reads;
    }
};

// Median round trip of a 60-id read asked of the data center on `port`, in ms.
double batch_round_trip_ms(uint16_t port) {
    e2e::loopback_socket s;
    uint8_t ids[2 * IDS_PER_FRAME];
    for (int i = 0; i < IDS_PER_FRAME; ++i) {
        ids[2 * i] = static_cast<uint8_t>((100 + i) >> 8);
        ids[2 * i + 1] = static_cast<uint8_t>(100 + i);
    }
    uint8_t tx[FRAME_BUFFER_SIZE];
    const int len = frame_build(tx, sizeof tx, MSG_PARAM_READ, ids, sizeof ids);
    std::vector<double> ms;
    uint8_t rx[UDP_DATAGRAM_MAX];
    for (int k = 0; k < 30; ++k) {
        const auto t0 = bench::bench_clock::now();
        if (!s.send_to(port, tx, len)) continue;
        for (int tries = 0; tries < 8; ++tries) {
            const int n = s.receive(rx, sizeof rx, 500);
            if (n >= FRAME_OVERHEAD && rx[2] == MSG_PARAM_READ) {
                ms.push_back(
                    std::chrono::duration<double, std::milli>(bench::bench_clock::now() - t0)
                        .count());
                break;
            }
        }
    }
    return bench::percentile(ms, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bench::offscreen_app qapp(argv);
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        sim_process sim;
        if (!sim.start({})) return 1;
        const auto port = static_cast<uint16_t>(sim.udp_port);
        const double rtt = batch_round_trip_ms(port);
        e2e::surface_session surface;
        surface.start(port, e2e::loopback_discovery(port));
        counting_link link;
        protocol_io_set(&link);
        if (!QTest::qWaitFor(
                [] { return device_list_get() && !device_list_get()->buttons().empty(); }, 3000))
            return 1;
        bench::bench_clock::time_point t0;
        if (!surface.connect_first_device(3000, [&] { t0 = bench::bench_clock::now(); }))
            return 1;
        if (!bench::run_until([] { return app.link_online && read_complete(); }, 10000)) return 1;
        const double ms =
            std::chrono::duration<double, std::milli>(bench::bench_clock::now() - t0).count();
        const double floor = link.reads * rtt;
        ratios.push_back(ms / floor);
        std::printf(
            "run %d: %.2f x its floor (read %.1f ms; %d read frames x %.3f ms round trip = "
            "%.1f ms)\n",
            r + 1, ratios.back(), ms, link.reads, rtt, floor);
        std::fflush(stdout);
        protocol_io_set(nullptr);
        surface.stop();
        sim.stop();
    }
    std::printf("full read / round-trip floor: median %.2f x over %d runs\n", bench::median(ratios),
                runs);
    return 0;
}
