/*
 * Decides when the mirrored mixer state becomes a snapshot and hands the writing to a worker
 * thread. A trigger captures the mirror into a document and queues it; one write runs at a time,
 * and snapshot_tick collects the finished one, reports it and starts the next. All bookkeeping
 * sits in one taker_state used by the user-interface thread, while the worker gets its own copies
 * and a write_job to fill. The tick must keep running for results to arrive, and snapshot_join
 * must run before the program ends, since destroying a thread that was not joined terminates the
 * process.
 */
#include "history/snapshot_taker.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <thread>

#include "core/app_state.h"
#include "core/clock.h"
#include "link/transport.h"
#include "protocol/engine.h"

namespace {

// The one write under way. The thread fills `result` and then sets `done` (release); the
// user-interface thread reads `result` only after it has seen `done` (acquire).
struct write_job {
    snapshot_write_result result;
    std::atomic<bool> done{false};
    std::thread thread;
};

struct taker_state {
    // Set from the start of a write until collect has joined it; null means the next write may
    // start.
    std::unique_ptr<write_job> job;
    std::deque<snapshot_doc> queue;
    std::optional<snapshot_doc> last;  // the newest taken, for the periodic comparison
    std::string device;
    uint32_t device_peer = 0;  // the peer that told the name: another peer's name is not used
    bool name_since_read = false;
    bool read_armed = false;
    uint32_t read_done_at = 0;
    bool period_started = false;
    uint32_t period_from = 0;
    unsigned sequence = 0;
    int done = 0;
    snapshot_write_result last_result;
    snapshot_result_fn on_result;
    std::string root;
    std::function<int64_t()> wall;
};

taker_state& st() {
    static taker_state s;
    return s;
}

int64_t wall_now() {
    if (st().wall) return st().wall();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// A mirror worth keeping: a finished read of a real mixer.
bool mirror_is_a_mixer() {
    // A serial link has no peer address to ask for; other accepted links need a non-zero one.
    if (!read_complete() || app.link_type == LINK_DEMO || app.link_type == LINK_STOPPED)
        return false;
    return app.link_type == LINK_SERIAL || peer_address_get() != 0;
}

// Leaves out ids that change without the user, which would otherwise make every periodic
// comparison find a difference.
bool kept_id(int id) {
    return !param_is_volatile(id) && id != PARAM_PROBE && id != PARAM_STATUS &&
           !(id >= PARAM_STATUS_FIRST && id <= PARAM_STATUS_LAST);
}

void start_next() {
    taker_state& s = st();
    if (s.job || s.queue.empty()) return;
    auto job = std::make_unique<write_job>();
    // The job is on the heap, so this address stays valid when ownership moves to s.job; collect
    // frees it only after joining the thread.
    write_job* raw = job.get();
    snapshot_doc doc = std::move(s.queue.front());
    s.queue.pop_front();
    // Root and sequence are read here, on the calling thread, so the worker never touches
    // taker_state.
    const std::string root = snapshot_root_used();
    const unsigned seq = s.sequence++;
    job->thread = std::thread([raw, root, seq, doc = std::move(doc)] {
        raw->result = snapshot_store_write(root, doc, seq);
        raw->done.store(true, std::memory_order_release);
    });
    s.job = std::move(job);
}

void collect() {
    taker_state& s = st();
    // Returns at once while the write is still running, which keeps the tick from blocking.
    if (!s.job || !s.job->done.load(std::memory_order_acquire)) return;
    if (s.job->thread.joinable()) s.job->thread.join();
    s.last_result = s.job->result;
    // The job is cleared before the callback, so a snapshot taken from inside it can start its
    // write directly.
    s.job.reset();
    ++s.done;
    if (s.on_result) s.on_result(s.last_result);
}

void enqueue(snapshot_doc doc) {
    taker_state& s = st();
    // A full queue gives up its newest waiting document: with 1 to 8 waiting, a ninth leaves 1 to
    // 7 and 9.
    if (s.queue.size() >= SNAPSHOT_QUEUE_MAX) s.queue.pop_back();
    s.last = doc;
    s.queue.push_back(std::move(doc));
    // The periodic count starts again from the newest snapshot.
    s.period_started = true;
    s.period_from = tick_ms();
    start_next();
}

}  // namespace

snapshot_doc snapshot_capture(const char* cause) {
    snapshot_doc d;
    d.time_ms = wall_now();
    // The name is used only while the peer that reported it is still the current one; otherwise
    // the device stays empty.
    if (st().device_peer == peer_address_get()) d.device = st().device;
    if (app.link_type == LINK_SERIAL) {
        d.address = "serial";
    } else if (const uint32_t peer = peer_address_get(); peer != 0) {
        in_addr a{};
        // The peer value goes in unchanged, so it has to be in network byte order already.
        a.s_addr = peer;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &a, text, sizeof text)) d.address = text;
    }
    d.cause = cause ? cause : "";
    const auto values = param_values();
    std::copy(values.begin(), values.end(), d.values.begin());
    // Modes are numbered from 1 but stored from 0, so slot 0 holds the name of mode 1.
    for (int m = 0; m < MODE_COUNT; ++m)
        d.mode_names[static_cast<size_t>(m)] = mode_name(m + 1);
    for (int k = 0; k < STRIP_NAME_SLOTS; ++k)
        d.strip_names[static_cast<size_t>(k)] = strip_name(k);
    return d;
}

// Time and cause are not compared: they say when and why a snapshot was taken, not what it holds.
bool snapshot_differs(const snapshot_doc& a, const snapshot_doc& b) {
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (kept_id(id) && a.values[static_cast<size_t>(id)] != b.values[static_cast<size_t>(id)])
            return true;
    return a.mode_names != b.mode_names || a.strip_names != b.strip_names || a.device != b.device ||
           a.address != b.address;
}

bool snapshot_before(const char* cause) {
    if (!mirror_is_a_mixer()) return false;
    enqueue(snapshot_capture(cause));
    return true;
}

void snapshot_full_read_done() {
    // The engine asks for the name as the read finishes; the snapshot waits for the answer.
    st().name_since_read = false;
    st().read_armed = true;
    st().read_done_at = tick_ms();
}

void snapshot_device_seen(const char* name) {
    st().device = name ? name : "";
    st().device_peer = peer_address_get();
    st().name_since_read = true;
}

const std::string& snapshot_device_name() {
    return st().device;
}

void snapshot_tick() {
    taker_state& s = st();
    collect();
    const uint32_t now = tick_ms();
    // Unsigned subtraction survives the tick counter wrapping: from 0xFFFFFF00 to 0x00000B00 is
    // 3072 ms, past the 3000 ms wait, so the snapshot is taken even without a name.
    if (s.read_armed && (s.name_since_read || now - s.read_done_at >= SNAPSHOT_NAME_WAIT_MS)) {
        s.read_armed = false;
        snapshot_before(SNAPSHOT_CAUSE_READ);
    }
    // The first tick only starts the period, so the first periodic comparison comes ten minutes
    // later.
    if (!s.period_started) {
        s.period_started = true;
        s.period_from = now;
    } else if (now - s.period_from >= SNAPSHOT_PERIOD_MS) {
        // Moved on even when nothing is taken, so an unchanged or absent mixer is looked at once
        // per period and not on every tick.
        s.period_from = now;
        if (mirror_is_a_mixer()) {
            snapshot_doc d = snapshot_capture(SNAPSHOT_CAUSE_TIMER);
            if (!s.last || snapshot_differs(*s.last, d)) enqueue(std::move(d));
        }
    }
    // Picks up a waiting document after collect has freed the slot, even when this tick queued
    // nothing.
    start_next();
}

void snapshot_result_set(snapshot_result_fn fn) {
    st().on_result = std::move(fn);
}

int snapshot_writes_done() {
    return st().done;
}

int snapshot_writes_waiting() {
    return static_cast<int>(st().queue.size()) + (st().job ? 1 : 0);
}

const snapshot_write_result& snapshot_last_result() {
    return st().last_result;
}

void snapshot_root_override(std::string root) {
    st().root = std::move(root);
}

std::string snapshot_root_used() {
    return st().root.empty() ? snapshot_root() : st().root;
}

void snapshot_wall_clock_set(std::function<int64_t()> clock) {
    st().wall = std::move(clock);
}

void snapshot_join() {
    taker_state& s = st();
    // The running write, then what waits: nothing taken is lost at the end of the program.
    for (size_t k = 0; k <= SNAPSHOT_QUEUE_MAX && s.job; ++k) {
        s.job->thread.join();
        collect();
        start_next();
    }
}

void snapshot_reset() {
    // Cleared before the join so that waiting documents are dropped and only the running write is
    // waited for, its result still reported.
    st().queue.clear();
    snapshot_join();
    st() = taker_state{};
}
