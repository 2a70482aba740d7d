// The web remote under load: the whole surface in this process, offscreen, linked to the
// simulator over loopback, with the web server started as "-web PORT" starts it and 8 phone
// clients (QWebSockets on their own thread, signed in with aux PINs, meters live).
//  1. CPU of the surface's thread (the clients' thread is not counted) over windows of
//     SECONDS, next to the process's CPU, with 8 clients receiving meters and values;
//  2. latency: a client's send message (t0 just before it is handed to its socket) to the
//     type-3 write frame carrying that level handed to the UDP socket (t1, a wrapper around
//     the engine's link); sets spaced 30..50 ms so they fall at every phase of the timers.
//   qxr90-web-bench [SETS [RUNS [SECONDS]]]   (defaults: 200 sets, 3 windows of 10 s)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "surface_bench.h"
#include "web/web_access.h"
#include "web/web_server.h"

namespace {

using bench::bench_clock;
using bench::percentile;
using bench::seconds_of;
using bench::timed_link;

constexpr int CLIENTS = 8;

// The phones: one thread, its own event loop, every socket living there.
class phones final : public QObject {
  public:
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    std::atomic<int> signed_in{0};
    std::atomic<long> messages{0};
    std::atomic<bench_clock::rep> sent_at{0};

    void open(uint16_t port) {
        for (int i = 0; i < CLIENTS; ++i) {
            auto ws = std::make_unique<QWebSocket>();
            QWebSocket* w = ws.get();
            const QString pin = QString::number(1000 + i);
            connect(w, &QWebSocket::connected, this, [w, pin] {
                w->sendTextMessage(
                    QString::fromUtf8(QJsonDocument(QJsonObject{{"t", "auth"}, {"pin", pin}})
                                          .toJson(QJsonDocument::Compact)));
            });
            connect(w, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
                ++messages;
                const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
                if (o.value("t").toString() == "auth" && o.value("ok").toBool()) ++signed_in;
            });
            w->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
            sockets.push_back(std::move(ws));
        }
    }
    // Client 0 sets a level; the moment it hands the message over is kept.
    void set(int id, double db) {
        const QByteArray m = QJsonDocument(QJsonObject{{"t", "level"}, {"id", id}, {"db", db}})
                                 .toJson(QJsonDocument::Compact);
        sent_at = bench_clock::now().time_since_epoch().count();
        sockets[0]->sendTextMessage(QString::fromUtf8(m));
    }
};

// The moment the table takes a value of one id (the server's param_set).
class stored_watch final : public param_watch {
  public:
    uint16_t id = 0;
    bench_clock::time_point at{};
    bool seen = false;
    void param_changed(uint16_t i, uint16_t) override {
        if (i == id && !seen) {
            at = bench_clock::now();
            seen = true;
        }
    }
};

// Runs the event loop until done() or limit_ms; unlike QTest::qWaitFor it never sleeps between
// passes, so a message from the phones' thread is read the moment it arrives.
bool run_until(const std::function<bool()>& done, int limit_ms) {
    QEventLoop loop;
    QTimer check, limit;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, [&] { loop.quit(); });
    check.start(1);
    limit.setSingleShot(true);
    limit.start(limit_ms);
    if (!done()) loop.exec();
    return done();
}

}  // namespace

int main(int argc, char** argv) {
    const int sets = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int seconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const bench::offscreen_app qapp(argv);

    sim_process sim;
    e2e::surface_session surface;
    if (!bench::surface_online(sim, surface)) return 1;
    for (int i = 0; i < CLIENTS; ++i)
        web_pin_set(i, std::to_string(1000 + i));
    web_server server;
    std::string why;
    if (!server.start(web_settings{}, why)) {
        std::fprintf(stderr, "the web server did not start: %s\n", why.c_str());
        return 1;
    }

    QThread thread;
    phones ph;
    ph.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(&ph, [&] { ph.open(server.port()); });
    if (!QTest::qWaitFor([&] { return ph.signed_in.load() == CLIENTS; }, 5000)) {
        std::fprintf(stderr, "only %d phones signed in\n", ph.signed_in.load());
        return 1;
    }
    bench::run_event_loop(1000);  // the first meter requests settle

    // 1. CPU with 8 phones and live meters.
    std::vector<double> thread_pct, process_pct;
    for (int r = 0; r < runs; ++r) {
        const long m0 = ph.messages;
        const double t0 = seconds_of(CLOCK_THREAD_CPUTIME_ID);
        const double p0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID);
        const double w0 = seconds_of(CLOCK_MONOTONIC);
        bench::run_event_loop(seconds * 1000);
        const double wall = seconds_of(CLOCK_MONOTONIC) - w0;
        thread_pct.push_back(100.0 * (seconds_of(CLOCK_THREAD_CPUTIME_ID) - t0) / wall);
        process_pct.push_back(100.0 * (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - p0) / wall);
        std::printf(
            "run %d: surface thread %.2f %% of one core, process %.2f %%, %ld messages "
            "to the phones per second\n",
            r + 1, thread_pct.back(), process_pct.back(),
            static_cast<long>((ph.messages - m0) / wall));
    }
    std::printf(
        "web remote, %d phones with live meters: surface thread median %.2f %% of one "
        "core (process %.2f %%) over %d runs of %d s\n",
        CLIENTS, bench::median(thread_pct), bench::median(process_pct), runs, seconds);

    // 2. A phone's send message to the write frame on the wire.
    timed_link link;
    protocol_io_set(&link);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> gap_ms(30, 50);
    std::vector<double> ms, stored_ms;
    int lost = 0;
    stored_watch stored;
    param_watch_add(&stored);
    link.id = param_id(BLOCK_CHANNEL, 2, CH_SEND_AUX + 0);  // channel 3 -> aux 1 (client 0)
    for (int k = 0; k < sets; ++k) {
        const double db = (k % 2) ? -10.0 : -20.0;
        link.value = static_cast<uint16_t>((param_get(link.id) & LEVEL_FLAGS) |
                                           (db < -15 ? LEVEL_UNITY - 200 : LEVEL_UNITY - 100));
        link.found = false;
        stored.id = link.id;
        stored.seen = false;
        const int id = link.id;
        QMetaObject::invokeMethod(&ph, [&ph, id, db] { ph.set(id, db); });
        if (run_until([&] { return link.found; }, 1000)) {
            const bench_clock::time_point t0{bench_clock::duration(ph.sent_at.load())};
            ms.push_back(std::chrono::duration<double, std::milli>(link.seen - t0).count());
            if (stored.seen)
                stored_ms.push_back(
                    std::chrono::duration<double, std::milli>(stored.at - t0).count());
        } else {
            ++lost;
        }
        QTest::qWait(gap_ms(rng));
    }
    std::printf(
        "phone send message -> write frame on the wire, %zu sets: median %.2f ms, "
        "p90 %.2f ms, p99 %.2f ms, max %.2f ms, not sent within 1 s: %d\n",
        ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), percentile(ms, 0.99),
        percentile(ms, 1.0), lost);
    std::printf(
        "  of which the message to the value stored by the server: median %.2f ms, p90 %.2f ms\n",
        percentile(stored_ms, 0.5), percentile(stored_ms, 0.9));
    param_watch_remove(&stored);

    protocol_io_set(nullptr);
    QMetaObject::invokeMethod(
        &ph, [&ph] { ph.sockets.clear(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    surface.stop();
    sim.stop();
    return 0;
}
