// Latency from a change notification (type 37) arriving to the moved fader being painted.
// The whole surface runs in this process, offscreen, on the layer page. The bench itself is
// the data center: a UDP socket bound to 127.0.0.1 on a free port that the surface is linked
// to. A peer thread answers the surface's reads (so that the surface comes online through its
// own full read and keeps its meters moving), acknowledges its writes, and sends the
// notifications: t0 is taken just before sendto, t1 at the end of the fader's paintEvent with
// the new level (an event filter that runs the paint itself). Levels alternate between two
// values; the sends fall at varying phases of the 20 ms main-loop timers.
//   qxr90-fader-latency-bench [RUNS [NOTIFICATIONS]]     (defaults: 5 runs of 50)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "surface_session.h"

namespace {

using bench_clock = std::chrono::steady_clock;

constexpr int CHANNEL = 1;  // CH2 on the first layer
constexpr uint16_t LEVELS[2] = {LEVEL_ON_FLAG | LEVEL_UNITY, LEVEL_ON_FLAG | (LEVEL_UNITY - 300)};
constexpr int32_t LEVEL_TENTHS[2] = {0, -300};
constexpr int SAMPLE_LIMIT_MS = 2000;  // a notification not painted by then counts as lost

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               bench_clock::now().time_since_epoch())
        .count();
}

void put16(std::vector<uint8_t>& p, uint16_t v) {
    p.push_back(static_cast<uint8_t>(v >> 8));
    p.push_back(static_cast<uint8_t>(v));
}

// What the user-interface thread and the peer thread share about the notifications.
struct sample_state {
    std::atomic<bool> quit{false};
    std::atomic<int> runs_requested{0};
    std::atomic<int> runs_done{0};
    std::atomic<int> sent{0};             // notifications sent in the current run
    std::atomic<int> painted{0};          // of these, painted with their level
    std::atomic<int32_t> expected{9999};  // tenths of a dB the fader must show
    std::atomic<int64_t> t0{0};
    std::vector<double> latency_ms;  // the user-interface thread's alone
};

// The data center's side: reads answered from the factory values (meters moving), writes
// acknowledged, name reads answered empty, and the notifications of the bench.
class bench_peer {
  public:
    bench_peer(const e2e::loopback_socket& socket, sample_state& s) : sock_(socket), s_(s) {
        for (int id = 0; id < PARAM_COUNT; ++id)
            values_[static_cast<size_t>(id)] = param_default(id);
    }

    void serve_until(bench_clock::time_point until) {
        uint8_t rx[UDP_DATAGRAM_MAX];
        while (!s_.quit.load() && bench_clock::now() < until) {
            uint16_t from = 0;
            const int n = sock_.receive(rx, sizeof rx, 5, &from);
            if (n > 0) {
                surface_port_ = from;
                handle_datagram(rx, n);
            }
        }
    }

    // Sends one notification of `value` for the bench's fader.
    void notify(uint16_t value) {
        std::vector<uint8_t> p;
        put16(p, param_id(BLOCK_CHANNEL, CHANNEL, CH_FADER));
        put16(p, value);
        uint8_t tx[FRAME_BUFFER_SIZE];
        const int len =
            frame_build(tx, sizeof tx, MSG_PARAM_NOTIFY, p.data(), static_cast<int>(p.size()));
        s_.t0.store(now_ns());
        sock_.send_to(surface_port_, tx, len);
    }

    // The peer thread: serves the surface all along; on request, one run of `count`
    // notifications with levels alternating across runs, each sent 20..60 ms after the
    // previous one was painted (or given up).
    void main(int count) {
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> pause_ms(20, 60);
        int sequence = 0;
        while (!s_.quit.load()) {
            if (s_.runs_requested.load() == s_.runs_done.load()) {
                serve_until(bench_clock::now() + std::chrono::milliseconds(20));
                continue;
            }
            for (int i = 0; i < count && !s_.quit.load(); ++i, ++sequence) {
                serve_until(bench_clock::now() + std::chrono::milliseconds(pause_ms(rng)));
                s_.expected.store(LEVEL_TENTHS[sequence % 2]);
                s_.sent.store(i + 1);
                notify(LEVELS[sequence % 2]);
                const auto limit = bench_clock::now() + std::chrono::milliseconds(SAMPLE_LIMIT_MS);
                while (s_.painted.load() < i + 1 && bench_clock::now() < limit && !s_.quit.load())
                    serve_until(bench_clock::now() + std::chrono::milliseconds(2));
                if (s_.painted.load() < i + 1) {
                    std::printf("  notification %d not painted within %d ms\n", i + 1,
                                SAMPLE_LIMIT_MS);
                    s_.painted.store(i + 1);  // go on with the next one
                }
            }
            s_.runs_done.fetch_add(1);
        }
    }

  private:
    void handle_datagram(const uint8_t* d, int n) {
        for (int at = 0; at + FRAME_OVERHEAD <= n;) {
            const int len = d[at + 1] + 2;
            if (d[at] != FRAME_START || at + len > n || !frame_is_valid(d + at, len)) return;
            handle(d + at, len);
            at += len;
        }
    }

    void handle(const uint8_t* f, int len) {
        std::vector<uint8_t> p;
        const uint8_t* payload = f + FRAME_HEADER_SIZE;
        const int size = len - FRAME_OVERHEAD;
        switch (f[2]) {
            case MSG_PARAM_READ:
                for (int k = 0; k + 2 <= size; k += 2) {
                    const uint16_t id = get_be16(payload + k);
                    if (id >= PARAM_COUNT) continue;
                    put16(p, id);
                    put16(p, value_of(id));
                }
                break;
            case MSG_PARAM_WRITE:
                for (int k = 0; k + PAIR_SIZE <= size; k += PAIR_SIZE) {
                    const uint16_t id = get_be16(payload + k);
                    if (id < PARAM_COUNT) values_[id] = get_be16(payload + k + 2);
                }
                p.assign(payload, payload + size);
                break;
            case MSG_MODE_NAME_READ:
            case MSG_STRIP_NAME_READ:
                if (size >= 1) p.push_back(payload[0]);
                break;
            default:
                return;  // echoes, identity and key=value queries need no answer here
        }
        if (p.empty()) return;
        uint8_t tx[FRAME_BUFFER_SIZE];
        const int out = frame_build(tx, sizeof tx, f[2], p.data(), static_cast<int>(p.size()));
        if (out > 0) sock_.send_to(surface_port_, tx, out);
    }

    // Meters rise and fall with time, like a signal; everything else keeps its value.
    uint16_t value_of(uint16_t id) const {
        if (id < PARAM_VOLATILE_FIRST || id > PARAM_VOLATILE_LAST) return values_[id];
        const double t = static_cast<double>(now_ns()) * 1e-9;
        const auto level = [&](double rate) {
            return static_cast<uint8_t>(60 + 50 * std::sin(t * rate + id));
        };
        return static_cast<uint16_t>(level(2.1) << 8 | level(3.3));
    }

    const e2e::loopback_socket& sock_;
    sample_state& s_;
    std::array<uint16_t, PARAM_COUNT> values_{};
    uint16_t surface_port_ = 0;
};

// Runs the fader's paint itself so that t1 is the end of its paintEvent.
class paint_timer : public QObject {
  public:
    paint_timer(fader* f, sample_state& s) : fader_(f), s_(s) { f->installEventFilter(this); }
    ~paint_timer() override { fader_->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != fader_ || event->type() != QEvent::Paint) return false;
        static_cast<QObject*>(fader_)->event(event);
        const int64_t t1 = now_ns();
        if (s_.painted.load() < s_.sent.load() && fader_->value() == s_.expected.load()) {
            s_.latency_ms.push_back(static_cast<double>(t1 - s_.t0.load()) / 1e6);
            s_.painted.fetch_add(1);
        }
        return true;
    }

  private:
    fader* fader_;
    sample_state& s_;
};

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// One run of `count` notifications; the latencies in ms (fewer when some were not painted).
std::vector<double> run_once(fader* f, sample_state& s) {
    s.latency_ms.clear();
    s.sent.store(0);
    s.painted.store(0);
    QEventLoop loop;
    paint_timer timer(f, s);
    const int done = s.runs_done.load();
    s.runs_requested.fetch_add(1);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (s.runs_done.load() > done) loop.quit();
    });
    watch.start(50);
    loop.exec();
    return s.latency_ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int count = argc > 2 ? std::max(2, std::atoi(argv[2])) : 50;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication qapp(qt_argc, argv);

    e2e::loopback_socket sock;
    if (!sock.ok()) {
        std::fprintf(stderr, "cannot bind a UDP socket on 127.0.0.1\n");
        return 1;
    }
    e2e::surface_session surface;
    // The device list lists this process's own socket as the one device found.
    surface.start(sock.port(), [](device_list& list) {
        device_entry e;
        e.address = htonl(INADDR_LOOPBACK);
        std::snprintf(e.name, sizeof e.name, "%s", "bench peer");
        list = {e};
        return 1;
    });
    // The surface comes online through its own full read, answered by the peer thread.
    sample_state s;
    bench_peer peer(sock, s);
    std::thread peer_thread([&] { peer.main(count); });
    const bool online = surface.connect_first_device(3000) && surface.wait_read_finished(8000) &&
                        surface.show_layer(0) &&
                        QTest::qWaitFor([&] { return surface.meters_lit(); }, 2000);
    channel_strip* strip = surface.strip(STRIP_CHANNEL, CHANNEL);
    if (!online || !strip) {
        std::fprintf(stderr,
                     "the surface did not come online with the layer page and moving meters\n");
        s.quit.store(true);
        peer_thread.join();
        return 1;
    }

    std::vector<double> all, medians;
    for (int r = 0; r < runs; ++r) {
        std::vector<double> ms = run_once(strip->strip_fader(), s);
        all.insert(all.end(), ms.begin(), ms.end());
        medians.push_back(percentile(ms, 0.5));
        std::printf("run %d: %zu/%d painted, median %.3f ms, p90 %.3f ms, max %.3f ms%s\n", r + 1,
                    ms.size(), count, medians.back(), percentile(ms, 0.9), percentile(ms, 1.0),
                    app.link_online && read_complete() ? "" : " [link went offline]");
        std::fflush(stdout);
    }
    std::printf(
        "notification to painted fader: median %.3f ms (median of run medians %.3f ms, "
        "p90 %.3f ms, max %.3f ms) over %zu notifications in %d runs\n",
        percentile(all, 0.5), percentile(medians, 0.5), percentile(all, 0.9), percentile(all, 1.0),
        all.size(), runs);
    s.quit.store(true);
    peer_thread.join();
    surface.stop();
    return 0;
}
