/*
 * Keeps the demo show in step with the mirror and saves it to disk in the background. Each tick
 * compares the mirror with the held show, and once edits settle the encoded text goes to a single
 * writer thread. The session state has no lock, so its functions belong on one thread; only the
 * writer's fields are shared, under its mutex. Loading reads the file on the calling thread
 * without waiting for a pending write, so offline_store_flush has to come first where the newest
 * text matters.
 */
#include "history/offline_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/safe_file.h"

namespace {

// The one writer thread: started with the first write, fed the latest text.
struct show_writer {
    // Guards text, path, busy, stop and error, which both threads use.
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    // Holds one pending text at most: a newer one replaces one not yet written, so intermediate
    // states may never reach the disk.
    std::optional<std::string> text;
    std::string path;
    bool busy = false;
    bool stop = false;
    int error = 0;
    // Joinable from the first write until offline_session_reset. It must be joined before the
    // writer is destroyed, as destroying a joinable std::thread terminates the program.
    std::thread thread;

    void run() {
        std::unique_lock<std::mutex> l(lock);
        for (;;) {
            wake.wait(l, [this] { return stop || text; });
            // Leaves only when nothing is pending, so a stop still lets the last text be written.
            if (!text) break;
            std::string t = std::move(*text);
            const std::string p = path;
            text.reset();
            busy = true;
            // Unlocked during the disk work, so callers can hand over new text without waiting.
            // busy covers this gap, in which text is already empty.
            l.unlock();
            const int e = write_file(p, t);
            l.lock();
            busy = false;
            error = e;
            idle.notify_all();
        }
        idle.notify_all();
    }

    static int make_folders(const std::string& folder) {
        // Starts at 1 to skip a leading slash: /a/b makes /a and then /a/b. Folders that exist
        // already are accepted.
        for (size_t at = 1; at <= folder.size(); ++at) {
            if (at != folder.size() && folder[at] != '/') continue;
            const std::string part = folder.substr(0, at);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        }
        return 0;
    }

    static int write_file(const std::string& path, const std::string& t) {
        if (path.empty()) return ENOENT;
        const int e = make_folders(path.substr(0, path.rfind('/')));
        return e != 0 ? e : safe_file_write(path, t);
    }
};

struct session_state {
    offline_show show;
    bool demo = false;
    bool dirty = false;
    uint32_t first_change = 0;
    uint32_t last_change = 0;
};

show_writer& writer() {
    static show_writer w;
    return w;
}

session_state& ss() {
    static session_state s;
    return s;
}

void write_now(int64_t wall_s) {
    session_state& s = ss();
    s.show.saved_at = wall_s;
    // Cleared on handing over, not on completion; the result of the write shows only in
    // offline_store_last_error.
    s.dirty = false;
    offline_store_write(s.show);
}

// The mirror compared with the show: true when it changed (an edit).
bool take_edits(uint32_t now_ms) {
    session_state& s = ss();
    offline_show now;
    offline_show_capture(now);
    if (now.same_show(s.show)) return false;
    now.edited = true;
    // The captured show replaces the held one, so the time of the last save is carried over until
    // write_now sets a new one.
    now.saved_at = s.show.saved_at;
    s.show = std::move(now);
    // Marks the first unsaved edit, while last_change moves with each edit.
    if (!s.dirty) s.first_change = now_ms;
    s.dirty = true;
    s.last_change = now_ms;
    return true;
}

offline_load load_file(offline_show& out) {
    const std::string path = offline_show_path();
    if (path.empty()) return OFFLINE_LOAD_NONE;
    // A symbolic link as the last path component is refused and reported as damaged, like any open
    // error but a missing file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? OFFLINE_LOAD_NONE : OFFLINE_LOAD_DAMAGED;
    std::string text;
    char buf[16384];
    // Bounds the work to 64 reads of 16 KiB; an interrupted read uses up a turn.
    for (int k = 0; k < 64; ++k) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > OFFLINE_SHOW_FILE_MAX) break;
    }
    close(fd);
    return offline_show_decode(text, out);
}

}  // namespace

offline_load offline_demo_begin(uint32_t now_ms) {
    session_state& s = ss();
    // Demo again while in Demo (the device list opened and closed): the mirror is the show,
    // with edits the file may not hold yet.
    if (s.demo) return OFFLINE_LOAD_OK;
    const offline_load r = offline_session_load();
    if (r == OFFLINE_LOAD_OK) {
        offline_show_apply(s.show);
    } else {
        // Nothing usable on the disk: the show starts from what the mirror holds. A refused
        // file stays as it is until the first edit replaces it.
        offline_show_capture(s.show);
        s.show.edited = false;
    }
    s.demo = true;
    s.dirty = false;
    s.first_change = s.last_change = now_ms;
    return r;
}

bool offline_demo_active() {
    return ss().demo;
}

void offline_demo_tick(uint32_t now_ms, int64_t wall_s) {
    session_state& s = ss();
    if (!s.demo) return;
    take_edits(now_ms);
    if (!s.dirty) return;
    // Saves after a quiet spell, or after the maximum delay when edits keep coming. Unsigned
    // subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (now_ms - s.last_change >= OFFLINE_SAVE_QUIET_MS ||
        now_ms - s.first_change >= OFFLINE_SAVE_MAX_MS)
        write_now(wall_s);
}

void offline_demo_end(int64_t wall_s) {
    session_state& s = ss();
    if (!s.demo) return;
    // Catches edits made since the last tick. No clock value is passed in, and the time does not
    // matter because a dirty show is written at once.
    take_edits(s.last_change);
    s.demo = false;
    if (s.dirty) write_now(wall_s);
}

const offline_show& offline_current() {
    return ss().show;
}

offline_load offline_session_load() {
    offline_show loaded;
    const offline_load r = load_file(loaded);
    // A failed load leaves the held show as it was.
    if (r == OFFLINE_LOAD_OK) ss().show = std::move(loaded);
    return r;
}

void offline_mark_sent(int64_t wall_s) {
    session_state& s = ss();
    s.show.edited = false;
    write_now(wall_s);
}

void offline_store_write(const offline_show& show) {
    show_writer& w = writer();
    // Encoded before taking the lock, so the writer thread gets its own text and never touches the
    // show.
    std::string text = offline_show_encode(show);
    std::lock_guard<std::mutex> l(w.lock);
    w.path = offline_show_path();
    w.text = std::move(text);
    // Also starts a new thread after a reset, since a joined thread is no longer joinable.
    if (!w.thread.joinable()) {
        w.stop = false;
        w.thread = std::thread([&w] { w.run(); });
    }
    w.wake.notify_one();
}

int offline_store_last_error() {
    show_writer& w = writer();
    std::lock_guard<std::mutex> l(w.lock);
    return w.error;
}

void offline_store_flush() {
    show_writer& w = writer();
    std::unique_lock<std::mutex> l(w.lock);
    // With no thread nothing is pending, and nobody would signal idle.
    if (!w.thread.joinable()) return;
    w.idle.wait(l, [&w] { return !w.text && !w.busy; });
}

void offline_session_reset() {
    show_writer& w = writer();
    {
        std::lock_guard<std::mutex> l(w.lock);
        w.stop = true;
        w.wake.notify_one();
    }
    // Joined without the lock, which run() needs in order to finish.
    if (w.thread.joinable()) w.thread.join();
    {
        std::lock_guard<std::mutex> l(w.lock);
        w.text.reset();
        w.busy = false;
        w.stop = false;
        w.error = 0;
    }
    ss() = session_state{};
}
