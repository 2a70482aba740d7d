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

using bench::bench_clock;

// The engine's link, counting the read frames it sends and timing each: how long its send
// took, how long until the pump next had bytes (its answer, as a rule), and from there to the
// next batch's send (the handling of the answer).
class counting_link final : public protocol_io {
  public:
    int reads = 0;
    std::vector<bench_clock::time_point> before, after, answered;

    void restart() {
        reads = 0;
        before.clear();
        after.clear();
        answered.clear();
    }
    void send(const uint8_t* frame, int len) override {
        const auto t0 = bench_clock::now();
        protocol_io::send(frame, len);
        if (len < FRAME_OVERHEAD || frame[2] != MSG_PARAM_READ) return;
        ++reads;
        before.push_back(t0);
        after.push_back(bench_clock::now());
        answered.emplace_back();
    }
    int receive(ring_buffer* queue) override {
        const int n = protocol_io::receive(queue);
        if (n > 0 && !answered.empty() && answered.back() == bench_clock::time_point{})
            answered.back() = bench_clock::now();
        return n;
    }
    // Medians over the batches, in us: the send, the wait for bytes, the handling up to the
    // next send.
    void print_batches(bench_clock::time_point click) const {
        const auto us = [](bench_clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count();
        };
        std::vector<double> send, wait, handle;
        for (size_t i = 0; i + 1 < before.size(); ++i) {
            send.push_back(us(after[i] - before[i]));
            wait.push_back(us(answered[i] - after[i]));
            handle.push_back(us(before[i + 1] - answered[i]));
        }
        if (send.empty()) return;
        std::printf(
            "  click to first batch %.0f us; per batch (medians): send %.1f us, to the answer's "
            "bytes %.1f us, handling to the next send %.1f us\n",
            us(before.front() - click), bench::median(send), bench::median(wait),
            bench::median(handle));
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
    std::vector<double> ratios, reads_ms, floors_ms;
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
        if (!surface.connect_first_device(3000, [&] {
                t0 = bench::bench_clock::now();
                link.restart();  // reads the status timer asked for before
            }))
            return 1;
        if (!bench::run_until([] { return app.link_online && read_complete(); }, 10000)) return 1;
        const double ms =
            std::chrono::duration<double, std::milli>(bench::bench_clock::now() - t0).count();
        const double floor = link.reads * rtt;
        ratios.push_back(ms / floor);
        reads_ms.push_back(ms);
        floors_ms.push_back(floor);
        std::printf(
            "run %d: %.2f x its floor (read %.1f ms; %d read frames x %.3f ms round trip = "
            "%.1f ms)\n",
            r + 1, ratios.back(), ms, link.reads, rtt, floor);
        link.print_batches(t0);
        std::fflush(stdout);
        protocol_io_set(nullptr);
        surface.stop();
        sim.stop();
    }
    std::printf("full read: median %.2f ms; its floor: median %.2f ms\n", bench::median(reads_ms),
                bench::median(floors_ms));
    std::printf("full read / round-trip floor: median %.2f x over %d runs\n", bench::median(ratios),
                runs);
    return 0;
}
