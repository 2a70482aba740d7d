// qxr90-sim: a stand-in for the mixer's data center on the loopback interface. It answers
// every message the surfaces send, pushes heartbeats, meters and change notifications to each
// of them, tells the others of one surface's writes, and misbehaves on request (dropped
// frames, no acknowledgements, silence, foreign identity).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/frame.h"
#include "protocol/messages.h"
#include "sim_engine.h"
#include "sim_media.h"
#include "sim_modes.h"

namespace {

// Serves UDP surfaces, at most one TCP connection and commands from standard input in a single
// thread. After start has bound the sockets, run polls them and then calls timers, which sends
// whatever has fallen due. Received bytes pass through extract_all to handle, which has the frame
// answered from the shared parameter table and tells the other surfaces about writes. Replies,
// notices and periodic frames leave through emit, where silence and random loss are applied; a
// stray datagram bypasses it. UDP surfaces are entered in clients_ when they are first heard, and
// each keeps its own list of notices awaiting an echo.
constexpr int LOOP_WAIT_MS = 20;
// Size of the receive buffer for one datagram; the kernel cuts off whatever is longer.
constexpr int DATAGRAM_MAX = 2048;
constexpr int TCP_QUEUE_SIZE = 4096;
// The surfaces served at once; beyond that the one heard from least recently makes room.
constexpr size_t CLIENTS_MAX = 16;
// Another surface's write notified to a surface is sent again until it is echoed, with the
// value the id has then, this many times at most.
constexpr uint32_t NOTICE_RESEND_MS = 60;
// The sends go out at about 0, 60, ... 540 ms, and the notice is given up when it falls due again
// at about 600 ms.
constexpr int NOTICE_ATTEMPTS = 10;
constexpr int64_t NS_PER_MS = 1000000;

// This type may be written in a signal handler and read by the main loop.
volatile std::sig_atomic_t stop_requested = 0;

// Sets the flag and nothing else, as little else is allowed in a handler. The signal also
// interrupts poll, so run sees the flag without waiting out its timeout.
void on_signal(int) {
    stop_requested = 1;
}

struct timed_push {
    // Counted from the simulator's start, not an absolute time. Once sent, timers sets it to
    // UINT32_MAX as the mark for done.
    uint32_t at_ms;
    uint16_t id;
    uint16_t value;
};

struct options {
    uint32_t bind_address = 0x7F000001;  // host order
    int udp_port = DATA_CENTER_UDP_PORT;
    bool tcp = false;
    int tcp_port = DATA_CENTER_TCP_PORT;
    // 0 turns the heartbeat off; media_ms works the same way.
    uint32_t heartbeat_ms = HEARTBEAT_PERIOD_MS;
    uint32_t media_ms = 1000;
    double drop = 0.0;
    double drop_in = 0.0;
    uint32_t seed = 1;
    // Negative means never, 0 means silent from the start.
    int silent_after_s = -1;
    // A surface polls at least once a second; one silent this long has gone away (the one
    // heard from last is kept, so a lone surface keeps its heartbeats whatever it does).
    uint32_t client_idle_ms = 10000;
    bool verbose = false;
    std::vector<timed_push> pushes;
    sim_config config;
};

const char USAGE[] =
    "usage: qxr90-sim [options]\n"
    "  --port N              UDP port on the bind address (default 8086, 0 = any free port)\n"
    "  --bind ADDR           loopback address to bind, 127.0.0.0/8 only (default 127.0.0.1)\n"
    "  --tcp                 also accept one TCP connection (port 8087)\n"
    "  --tcp-port N          TCP port (implies --tcp; 0 = any free port)\n"
    "  --name TEXT           device name in identity replies (default \"unnamed\")\n"
    "  --password-file PATH  password of the password and lock commands (first line)\n"
    "  --password-env NAME   take that password from environment variable NAME\n"
    "  --push ID=VALUE@MS    notify a change MS milliseconds after start (repeatable)\n"
    "  --heartbeat-ms N      heartbeat period (default 1000, 0 = none)\n"
    "  --media-ms N          media module status period (default 1000, 0 = none)\n"
    "  --client-idle-ms N    a surface silent this long is no longer served (default 10000)\n"
    "  --drop FRACTION       drop this fraction (0..1) of the frames it sends\n"
    "  --drop-in FRACTION    drop this fraction (0..1) of the frames it receives\n"
    "  --seed N              seed of the drop decisions (default 1)\n"
    "  --no-ack              apply writes without acknowledging them\n"
    "  --no-reset-answer     never answer (nor do) a factory reset\n"
    "  --silent-after S      stop answering and sending after S seconds\n"
    "  --foreign-identity    report another device code\n"
    "  -v                    one line per event\n"
    "commands on standard input, one per line:\n"
    "  set ID VALUE [ID VALUE ...]   store and notify (type 37)\n"
    "  key N | control C VALUE       panel events (type 96)\n"
    "  burst N MS FIRST              N notifications of one value each, ids FIRST..FIRST+N-1\n"
    "                                (lowest bit flipped), spread evenly over MS ms\n"
    "  stray ADDR PORT ID VALUE ...  a notification to the surface from ADDR:PORT (127.x.y.z,\n"
    "                                PORT 0 = any), not stored\n"
    "  media pull | media plug       take the USB disk out, put it back\n"
    "  media lock other|free         another client holds the player lock, or nobody\n"
    "  media mode N                  the source changed at the mixer (2, 5, 6, 9, 10)\n"
    "  dump                          the table: 'dump begin', ID=VALUE lines, 'dump end'\n"
    "  clients                       one line per UDP surface: writes, rates, notifications\n"
    "  writes                        the last value a UDP surface wrote to each id, and which\n"
    "  mode-dump N                   stored mode N: title, strip names, ID=VALUE lines\n"
    "  silent | talk | quit\n";

uint32_t now_ms() {
    using namespace std::chrono;
    // Milliseconds of a clock that is not affected by setting the time, cut to 32 bits, so the
    // value wraps after about 49 days. Times are therefore compared through their difference and
    // not directly.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Accepts a whole string as a number in min..max, otherwise gives nothing. Base 0 allows 0x for
// hexadecimal and reads a leading 0 as octal, so "010" is 8.
std::optional<long> number(const char* text, long min, long max) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long v = std::strtol(text, &end, 0);
    if (errno || end == text || *end || v < min || v > max) return std::nullopt;
    return v;
}

std::optional<timed_push> parse_push(const char* text) {
    unsigned id = 0, value = 0, at = 0;
    int used = 0;
    // %n stores how many characters were read and is not counted in the result, so three matches
    // are a full parse. The character at that place must then be the end of the text: "5=1@200"
    // passes and "5=1@200x" does not.
    if (std::sscanf(text, "%u=%u@%u%n", &id, &value, &at, &used) != 3 || text[used] != '\0' ||
        id >= PARAM_COUNT || value > 0xFFFF)
        return std::nullopt;
    return timed_push{at, static_cast<uint16_t>(id), static_cast<uint16_t>(value)};
}

std::optional<std::string> read_secret_file(const char* path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string line;
    std::getline(in, line);
    // getline has removed the line feed already; this takes off the carriage return of a file with
    // CRLF line ends. An empty file gives an empty password, not a failure.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// Returns false (after a message) when the command line is not usable.
bool parse_options(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i past it, or gives null at the end of the line. The
        // options without a value are compared before it is called, so every other word uses up
        // its successor, and an unknown one is reported in the last branch.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "-v") {
            o.verbose = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (a == "--tcp") {
            o.tcp = true;
        } else if (a == "--no-ack") {
            o.config.never_acknowledge = true;
        } else if (a == "--no-reset-answer") {
            o.config.silent_reset = true;
        } else if (a == "--foreign-identity") {
            o.config.foreign_identity = true;
        } else if (!(v = value())) {
            std::fprintf(stderr, "qxr90-sim: '%s' needs a value or is unknown\n%s", a.c_str(),
                         USAGE);
            return false;
        } else if (a == "--port" || a == "--tcp-port") {
            auto n = number(v, 0, 65535);
            // The comma prints the message and then returns false, which keeps each failure on one
            // line.
            if (!n) return std::fprintf(stderr, "qxr90-sim: bad port '%s'\n", v), false;
            if (a == "--port") {
                o.udp_port = static_cast<int>(*n);
            } else {
                // Naming a TCP port is enough to turn TCP on.
                o.tcp = true;
                o.tcp_port = static_cast<int>(*n);
            }
        } else if (a == "--bind") {
            in_addr addr{};
            // Takes dotted IPv4 addresses whose first byte is 127, so the simulator cannot be
            // bound to an outside interface. The address is turned to host order first, which puts
            // that byte on top.
            if (inet_pton(AF_INET, v, &addr) != 1 || (ntohl(addr.s_addr) >> 24) != 127) {
                std::fprintf(stderr, "qxr90-sim: --bind takes a 127.x.y.z address\n");
                return false;
            }
            o.bind_address = ntohl(addr.s_addr);
        } else if (a == "--name") {
            o.config.device_name = v;
        } else if (a == "--password-file") {
            auto secret = read_secret_file(v);
            if (!secret) return std::fprintf(stderr, "qxr90-sim: cannot read '%s'\n", v), false;
            o.config.password = *secret;
        } else if (a == "--password-env") {
            const char* secret = std::getenv(v);
            if (!secret) {
                std::fprintf(stderr, "qxr90-sim: environment variable '%s' is not set\n", v);
                return false;
            }
            o.config.password = secret;
        } else if (a == "--push") {
            auto p = parse_push(v);
            if (!p) return std::fprintf(stderr, "qxr90-sim: bad --push '%s'\n", v), false;
            o.pushes.push_back(*p);
        } else if (a == "--heartbeat-ms" || a == "--media-ms" || a == "--client-idle-ms") {
            // From 0 up to one hour in milliseconds.
            auto n = number(v, 0, 3600000);
            if (!n) return std::fprintf(stderr, "qxr90-sim: bad period '%s'\n", v), false;
            (a == "--heartbeat-ms" ? o.heartbeat_ms
             : a == "--media-ms"   ? o.media_ms
                                   : o.client_idle_ms) = static_cast<uint32_t>(*n);
        } else if (a == "--drop" || a == "--drop-in") {
            char* end = nullptr;
            double d = std::strtod(v, &end);
            // Written as a negated range so that NaN is refused too: both comparisons are false
            // for it.
            if (end == v || *end || !(d >= 0.0 && d <= 1.0))
                return std::fprintf(stderr, "qxr90-sim: %s takes 0..1\n", a.c_str()), false;
            (a == "--drop" ? o.drop : o.drop_in) = d;
        } else if (a == "--seed") {
            auto n = number(v, 0, 0xFFFFFFFFL);
            if (!n) return std::fprintf(stderr, "qxr90-sim: bad seed '%s'\n", v), false;
            o.seed = static_cast<uint32_t>(*n);
        } else if (a == "--silent-after") {
            // At most one day, so the later product with 1000 is 86,400,000 and fits 32 bits.
            auto n = number(v, 0, 86400);
            if (!n) return std::fprintf(stderr, "qxr90-sim: bad time '%s'\n", v), false;
            o.silent_after_s = static_cast<int>(*n);
        } else {
            std::fprintf(stderr, "qxr90-sim: unknown option '%s'\n%s", a.c_str(), USAGE);
            return false;
        }
    }
    return true;
}

// Opens an IPv4 socket bound to the address, given in host order, and makes it listen if it is a
// stream socket. Returns -1 on failure with nothing left open; on success the caller owns the
// descriptor.
int bound_socket(int type, uint32_t address, int port) {
    int s = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int one = 1;
    // Lets TCP bind again soon after a restart while old connections linger in the kernel. UDP
    // goes without it, so a second process on the same port fails to bind.
    if (type == SOCK_STREAM) setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (type == SOCK_STREAM && listen(s, 1) != 0)) {
        close(s);
        return -1;
    }
    return s;
}

// Asks the kernel for the port in use, which differs from the requested one when that was 0.
uint16_t port_of(int s) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

bool same_endpoint(const sockaddr_in& a, const sockaddr_in& b) {
    // Both sides are in network order, so they can be compared without conversion.
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

std::string endpoint_text(const sockaddr_in& a) {
    char ip[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(ntohs(a.sin_port));
}

uint64_t endpoint_key(const sockaddr_in& a) {
    return uint64_t{ntohl(a.sin_addr.s_addr)} << 16 | ntohs(a.sin_port);
}

std::string key_text(uint64_t key) {
    // Reverses endpoint_key: the shift gives the address back and the cast to 16 bits keeps the
    // port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(static_cast<uint32_t>(key >> 16));
    a.sin_port = htons(static_cast<uint16_t>(key));
    return endpoint_text(a);
}

int64_t ns_of(const timespec& t) {
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

int64_t realtime_ns() {
    timespec t{};
    // The same clock the kernel stamps datagrams with, so this time can stand in for a missing
    // stamp.
    clock_gettime(CLOCK_REALTIME, &t);
    return ns_of(t);
}

// Calls fn(id, value) for each (id, value) pair of a pair-list frame of n bytes (header,
// pairs, CRC).
template <typename Fn>
void for_each_pair(const uint8_t* f, int n, Fn fn) {
    // The last two bytes are the CRC and are not read as a pair. The bound asks for a whole pair,
    // so a leftover of fewer bytes is skipped and a frame without pairs causes no call.
    for (int at = FRAME_HEADER_SIZE; at + PAIR_SIZE <= n - 2; at += PAIR_SIZE)
        fn(get_be16(f + at), get_be16(f + at + 2));
}

// The write frames one surface sent, as they reached the socket: how many, and the most in any
// second and in any 5 ms, which the data center's input relies on staying low.
struct write_rate {
    std::deque<int64_t> last_second;  // arrival times (ns) of the last second
    uint32_t frames = 0;
    size_t max_per_second = 0;
    int max_in_5ms = 0;

    // Counts one arrival in two windows that both end at it. Arrivals at 0, 2, 4 and 6 ms give at
    // most 3 in 5 ms: at 6 ms those of 2, 4 and 6 count, and the one of 0 is too old.
    void add(int64_t at) {
        while (!last_second.empty() && at - last_second.front() >= 1000 * NS_PER_MS)
            last_second.pop_front();
        last_second.push_back(at);
        ++frames;
        max_per_second = std::max(max_per_second, last_second.size());
        // Walks back from the newest arrival, which is always counted itself, and stops at the
        // first one 5 ms old or older.
        int near = 0;
        for (auto t = last_second.rbegin(); t != last_second.rend() && at - *t < 5 * NS_PER_MS; ++t)
            ++near;
        max_in_5ms = std::max(max_in_5ms, near);
    }
};

// A UDP surface the data center talks to, with the other surfaces' changes it has not echoed
// yet.
struct udp_client {
    struct notice {
        uint32_t due_ms = 0;
        int attempts = 0;
    };
    sockaddr_in address{};
    uint32_t heard_ms = 0;
    // Keyed by id: a new change of an id that is still waiting replaces the old notice instead of
    // queueing behind it.
    std::map<uint16_t, notice> notices;
    uint32_t notified = 0;  // pairs first sent
    uint32_t resent = 0;    // pairs sent again
    uint32_t given_up = 0;  // pairs never echoed
};

class simulator {
  public:
    // The two generators get different seeds derived from one option, so a run's losses in both
    // directions can be repeated.
    explicit simulator(const options& o) : opt_(o), rng_(o.seed), rng_in_(o.seed ^ 0x5EEDu) {
        sim_init(state_, o.config);
        sim_media_init(media_);
        tcp_queue_ = ring_create(TCP_QUEUE_SIZE, false);
    }
    ~simulator() {
        // A descriptor of -1 was not opened or is closed already.
        for (int fd : {udp_, tcp_listen_, tcp_conn_})
            if (fd >= 0) close(fd);
    }

    // Binds the sockets and sets the first due times; run relies on it having succeeded. After a
    // failure the destructor closes what was opened.
    bool start() {
        udp_ = bound_socket(SOCK_DGRAM, opt_.bind_address, opt_.udp_port);
        if (udp_ < 0) {
            std::fprintf(stderr, "qxr90-sim: cannot bind UDP port %d: %s\n", opt_.udp_port,
                         std::strerror(errno));
            return false;
        }
        int one = 1;
        // Has the kernel attach the arrival time to each datagram, which read_udp picks up.
        setsockopt(udp_, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
        char ip[INET_ADDRSTRLEN];
        in_addr a{htonl(opt_.bind_address)};
        inet_ntop(AF_INET, &a, ip, sizeof ip);
        // Prints the port the kernel really gave, which is how a caller who asked for port 0
        // learns it.
        std::printf("qxr90-sim: udp %s:%u\n", ip, port_of(udp_));
        if (opt_.tcp) {
            tcp_listen_ = bound_socket(SOCK_STREAM, opt_.bind_address, opt_.tcp_port);
            if (tcp_listen_ < 0) {
                std::fprintf(stderr, "qxr90-sim: cannot listen on TCP port %d: %s\n", opt_.tcp_port,
                             std::strerror(errno));
                return false;
            }
            std::printf("qxr90-sim: tcp %s:%u\n", ip, port_of(tcp_listen_));
        }
        // Output to a pipe is buffered, so without this a process waiting for the port lines would
        // not see them.
        std::fflush(stdout);
        start_ms_ = now_ms();
        // The first heartbeat comes one full period after the start, not at once.
        next_heartbeat_ = start_ms_ + opt_.heartbeat_ms;
        next_media_ = start_ms_ + opt_.media_ms;
        return true;
    }

    void run() {
        while (!stop_requested && !quit_) {
            // Rebuilt on every turn because the TCP connection and standard input come and go
            // while the loop runs.
            std::vector<pollfd> fds;
            fds.push_back({udp_, POLLIN, 0});
            if (tcp_listen_ >= 0) fds.push_back({tcp_listen_, POLLIN, 0});
            if (tcp_conn_ >= 0) fds.push_back({tcp_conn_, POLLIN, 0});
            if (stdin_open_) fds.push_back({STDIN_FILENO, POLLIN, 0});
            // A burst in progress is paced by the millisecond.
            int r = poll(fds.data(), fds.size(), burst_.count > 0 ? 1 : LOOP_WAIT_MS);
            // An interrupted poll is no failure: no descriptor is marked then, the timers run and
            // the loop condition looks at the stop flag.
            if (r < 0 && errno != EINTR) break;
            // accept_tcp may replace the connection during this loop. The new descriptor is opened
            // before the old one is closed, so the two numbers differ and the old entry matches
            // none of the branches.
            for (const auto& p : fds) {
                // Hang-ups and errors go to the readers too, since it is their failed read that
                // closes the connection or stops the polling of standard input.
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                if (p.fd == udp_)
                    read_udp();
                else if (p.fd == tcp_listen_)
                    accept_tcp();
                else if (p.fd == tcp_conn_)
                    read_tcp();
                else if (p.fd == STDIN_FILENO)
                    read_stdin();
            }
            // Runs after every poll, idle or not, so due times are checked at least about every 20
            // ms while the handlers return quickly.
            timers();
        }
        std::printf("qxr90-sim: stopped\n");
        std::fflush(stdout);
    }

  private:
    // Prints a line with the milliseconds since the start when -v was given. The format is
    // argument 2 for the compiler's check because the hidden `this` is argument 1.
    void event(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (!opt_.verbose) return;
        va_list ap;
        va_start(ap, fmt);
        std::printf("[%6u] ", now_ms() - start_ms_);
        std::vprintf(fmt, ap);
        std::printf("\n");
        std::fflush(stdout);
        va_end(ap);
    }

    bool silent() {
        // Silence by command comes first. The "talk" command lifts only that one: once the time of
        // --silent-after has passed, the simulator stays silent.
        if (silent_by_command_) return true;
        if (opt_.silent_after_s < 0) return false;
        bool s = now_ms() - start_ms_ >= static_cast<uint32_t>(opt_.silent_after_s) * 1000u;
        // The flag keeps the announcement to one line although this is called for every frame.
        if (s && !silent_announced_) {
            silent_announced_ = true;
            event("silent from now on");
        }
        return s;
    }

    // Sends one frame to a UDP endpoint (`to`) or over the TCP connection (`to` null).
    void emit(const sim_frame& f, const sockaddr_in* to) {
        // Checked before the random draw, so a silent spell uses up no random numbers and does not
        // shift later drop decisions.
        if (f.empty() || silent()) return;
        // The draw lies in 0 up to but not including 1, so a fraction of 1 drops every frame. With
        // 0 nothing is drawn at all.
        if (opt_.drop > 0.0 && std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < opt_.drop) {
            event("dropped type %u (%zu bytes)", f[2], f.size());
            return;
        }
        if (to) {
            sendto(udp_, f.data(), f.size(), 0, reinterpret_cast<const sockaddr*>(to), sizeof *to);
        } else if (tcp_conn_ >= 0) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error result instead of a
            // signal.
            send(tcp_conn_, f.data(), f.size(), MSG_NOSIGNAL);
        }
    }

    // Frames the data center sends on its own go to the surfaces it is talking to.
    void emit_to_clients(const sim_frame& f) {
        // Each recipient gets its own drop decision, so one surface can miss a frame that another
        // receives.
        for (const auto& c : clients_)
            emit(f, &c.address);
        if (tcp_conn_ >= 0) emit(f, nullptr);
    }

    udp_client* client_of(const sockaddr_in& a) {
        // The pointer returned points into the vector and is good only until a surface is added or
        // removed.
        for (auto& c : clients_)
            if (same_endpoint(c.address, a)) return &c;
        return nullptr;
    }

    // The sender of anything but discovery and the presence probe is a surface: heartbeats
    // and notifications go to it from now on.
    udp_client& client_heard(const sockaddr_in& from, uint32_t now) {
        // Remembered for surfaces already known as well: timers keeps the last one heard however
        // long it is idle, and stray datagrams are sent to it.
        udp_client_ = from;
        if (udp_client* c = client_of(from)) {
            c->heard_ms = now;
            return *c;
        }
        // With 16 surfaces served, a seventeenth removes the one whose last frame is oldest. The
        // notices that one was waiting for go with it.
        if (clients_.size() >= CLIENTS_MAX) {
            auto oldest = std::min_element(
                clients_.begin(), clients_.end(),
                [](const udp_client& a, const udp_client& b) { return a.heard_ms < b.heard_ms; });
            event("client %s makes room", endpoint_text(oldest->address).c_str());
            clients_.erase(oldest);
        }
        clients_.push_back({});
        clients_.back().address = from;
        clients_.back().heard_ms = now;
        // Done once per entry, when the surface is added; the media module gets address and port
        // in host order.
        sim_media_client(media_, state_, ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
        event("client %s", endpoint_text(from).c_str());
        return clients_.back();
    }

    // Sends the client's notices that are due, each with the value its id has now: a late
    // resend never brings back a value that has been replaced.
    void notices_send(udp_client& c, uint32_t now) {
        // Collects every due change so that they are sent together, not in one frame each.
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        for (auto it = c.notices.begin(); it != c.notices.end();) {
            auto& n = it->second;
            // The signed difference stays right when the clock wraps: due at 0xFFFFFFF0 and now
            // 0x10 gives 32, which is due.
            if (static_cast<int32_t>(now - n.due_ms) < 0) {
                ++it;
                continue;
            }
            // Tested before sending, so a notice whose last send has gone out still gets a full
            // resend period for its echo.
            if (n.attempts >= NOTICE_ATTEMPTS) {
                ++c.given_up;
                event("notice of %u to %s never echoed", it->first,
                      endpoint_text(c.address).c_str());
                it = c.notices.erase(it);
                continue;
            }
            (n.attempts++ == 0 ? c.notified : c.resent) += 1;
            // The next send is timed from this one, so a late loop does not make the resends bunch
            // up.
            n.due_ms = now + NOTICE_RESEND_MS;
            // written_ids lets only ids below PARAM_COUNT into the notices, which keeps this index
            // inside the table.
            pairs.emplace_back(it->first, state_.params[it->first]);
            ++it;
        }
        for (const auto& f : sim_notify(state_, pairs))
            emit(f, &c.address);
    }

    // One surface's write (`writer` null: the TCP one's) changed `ids`: every other surface is
    // told, a UDP one until it echoes.
    void writes_notify(const sockaddr_in* writer, const std::vector<uint16_t>& ids, uint32_t now) {
        if (ids.empty()) return;
        for (auto& c : clients_) {
            if (writer && same_endpoint(c.address, *writer)) {
                for (uint16_t id : ids)
                    c.notices.erase(id);  // its own value is the table's now
                continue;
            }
            // A notice already waiting for the id starts again with no attempts used, because
            // there is a new value to deliver.
            for (uint16_t id : ids)
                c.notices[id] = {now, 0};
            // Sent at once; timers then looks after the repeats.
            notices_send(c, now);
        }
        // The TCP surface is told once and owes no echo, as the stream delivers in order. A null
        // writer is the TCP surface itself, which is not told of its own write.
        if (writer && tcp_conn_ >= 0) {
            std::vector<std::pair<uint16_t, uint16_t>> pairs;
            for (uint16_t id : ids)
                pairs.emplace_back(id, state_.params[id]);
            for (const auto& f : sim_notify(state_, pairs))
                emit(f, nullptr);
        }
    }

    // An echoed notice is done when it carries the value the id still has; an echo of an
    // older value leaves the newer one to be sent again.
    void notices_echoed(udp_client& c, const uint8_t* f, int n) {
        for_each_pair(f, n, [&](uint16_t id, uint16_t value) {
            auto it = c.notices.find(id);
            // If an id was notified as 10 and has since become 12, an echo of 10 finds a different
            // table value and the notice stays until 12 comes back.
            if (it != c.notices.end() && id < PARAM_COUNT && value == state_.params[id])
                c.notices.erase(it);
        });
    }

    // The ids a write frame changed: its pairs and whatever they loaded (notified in `out`).
    static std::vector<uint16_t> written_ids(const uint8_t* f, int n,
                                             const std::vector<sim_frame>& out) {
        // Keeps the order of first appearance and lists an id once, however often it occurs in the
        // frames.
        std::vector<uint16_t> ids;
        auto pairs_of = [&](const uint8_t* g, int len) {
            for_each_pair(g, len, [&](uint16_t id, uint16_t) {
                // The bound protects the later table lookups by these ids. The reset command
                // itself is left out, so other surfaces are not sent it as a change.
                if (id < PARAM_COUNT && id != PARAM_FACTORY_RESET &&
                    std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
            });
        };
        pairs_of(f, n);
        // Notifications among the answers carry values that changed as a result of the write, and
        // the other surfaces have to hear of those too.
        for (const auto& o : out)
            if (o.size() > 2 && o[2] == MSG_PARAM_NOTIFY)
                pairs_of(o.data(), static_cast<int>(o.size()));
        return ids;
    }

    void handle(const uint8_t* f, int n, const sockaddr_in* from) {
        // Counted before the simulated loss, since the rate is meant to show what reached the
        // socket.
        if (from && f[2] == MSG_PARAM_WRITE) rates_[endpoint_key(*from)].add(arrival_ns_);
        if (opt_.drop_in > 0.0 &&
            std::uniform_real_distribution<double>(0.0, 1.0)(rng_in_) < opt_.drop_in) {
            event("lost on the way in: type %u (%d bytes)", f[2], n);
            return;
        }
        uint32_t now = now_ms();
        std::vector<sim_frame> out;
        // Silence holds back only what is sent: the frame is still carried out and the table still
        // changes. It is read here, before the answers are made, for the log line below.
        bool quiet = silent();
        std::string what = f[2] == MSG_MEDIA_CMD
                               ? sim_media_command(media_, f + 3, f[1] - 3, now, out)
                               : sim_handle(state_, f, n, now, out);
        // Comes after the table has taken the write, so the media module sees the new values.
        if (f[2] == MSG_PARAM_WRITE) sim_media_after_write(media_, state_, f, n);
        // The size is compared first, so a shorter frame is not read past its end and a longer one
        // is not taken for the probe.
        bool probe = n == static_cast<int>(sizeof PRESENCE_PROBE_FRAME) &&
                     std::memcmp(f, PRESENCE_PROBE_FRAME, sizeof PRESENCE_PROBE_FRAME) == 0;
        // Discovery and the presence probe come from short-lived sockets; everything else
        // comes from a surface.
        udp_client* client =
            from && f[2] != MSG_IDENTITY && !probe ? &client_heard(*from, now) : nullptr;
        event("%s type %u: %s%s", from ? endpoint_text(*from).c_str() : "tcp", f[2], what.c_str(),
              quiet ? " (silent)" : "");
        // The sender's answers go out before other surfaces are told of the change.
        for (const auto& o : out)
            emit(o, from);
        if (f[2] == MSG_PARAM_WRITE) {
            // Needs the answers as well as the frame, because a write can load further values.
            const std::vector<uint16_t> ids = written_ids(f, n, out);
            if (from)
                for_each_pair(f, n, [&](uint16_t id, uint16_t value) {
                    // Later writes replace earlier ones, so the "writes" command shows the last
                    // value and its sender for each id. Writes over TCP are not recorded.
                    if (id < PARAM_COUNT) last_writes_[id] = {value, endpoint_key(*from)};
                });
            writes_notify(from, ids, now);
        } else if (f[2] == MSG_PARAM_NOTIFY && client) {
            // A notification coming from a surface is its echo of one it was sent.
            notices_echoed(*client, f, n);
        }
    }

    void read_udp() {
        uint8_t buf[DATAGRAM_MAX];
        // At most 64 datagrams are taken per turn, so a flood cannot keep the timers, the TCP
        // connection and the commands waiting. What is left is read after the next poll.
        for (int k = 0; k < 64; ++k) {
            sockaddr_in from{};
            iovec iov{buf, sizeof buf};
            // Room for one time stamp, aligned because the kernel writes a header structure into
            // it.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr m{};
            m.msg_name = &from;
            m.msg_namelen = sizeof from;
            m.msg_iov = &iov;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof control;
            // Does not block, so the loop ends when the socket is empty. An empty datagram ends
            // this turn as well.
            ssize_t n = recvmsg(udp_, &m, MSG_DONTWAIT);
            if (n <= 0) return;
            // The kernel's arrival time: frames that waited for this loop keep their spacing.
            arrival_ns_ = realtime_ns();
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec t{};
                    // Copied bytewise because the data in a control message need not be aligned
                    // for a timespec.
                    std::memcpy(&t, CMSG_DATA(c), sizeof t);
                    arrival_ns_ = ns_of(t);
                }
            // A datagram carries whole frames; reassemble them like a stream all the same.
            auto q = ring_create(static_cast<int32_t>(n), false);
            // Each datagram gets a ring of its own, so an incomplete frame from one surface cannot
            // join with the bytes of the next.
            ring_write(q.get(), buf, static_cast<int32_t>(n));
            extract_all(q.get(), &from);
        }
    }

    void extract_all(ring_buffer* q, const sockaddr_in* from) {
        uint8_t f[FRAME_BUFFER_SIZE];
        // The first pass takes frames without resynchronising. Only if bytes are left does a
        // second one let the extractor resynchronise over them.
        for (bool resync : {false, true}) {
            // Bounds the work for one call, since a negative result neither ends the loop nor
            // hands over a frame.
            for (int k = 0; k < 4096; ++k) {
                int n = frame_extract(q, f, sizeof f, resync,
                                      [](uint8_t type) { return message_type_known(type); });
                if (n == 0) break;
                if (n > 0) handle(f, n, from);
            }
            if (ring_count(q) == 0) break;
        }
    }

    void accept_tcp() {
        // The listener is itself blocking, but accept is called only after poll has reported it.
        // The new connection is made non-blocking, so a slow surface cannot stall the loop.
        int c = accept4(tcp_listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) return;
        if (tcp_conn_ >= 0) close(tcp_conn_);  // one surface at a time: the newest wins
        tcp_conn_ = c;
        // Half a frame left from the old connection would otherwise be joined to the first bytes
        // of the new one.
        ring_clear(tcp_queue_.get());
        event("tcp connection");
    }

    void read_tcp() {
        uint8_t buf[1024];
        ssize_t n = recv(tcp_conn_, buf, sizeof buf, MSG_DONTWAIT);
        // Nothing to read or an interrupted call leaves the connection open; only an end of stream
        // or another error closes it below.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0) {
            close(tcp_conn_);
            tcp_conn_ = -1;
            event("tcp connection closed");
            return;
        }
        // When the ring does not take the bytes, everything in it is dropped and the stream starts
        // over from what arrives next.
        if (!ring_write(tcp_queue_.get(), buf, static_cast<int32_t>(n)))
            ring_clear(tcp_queue_.get());
        extract_all(tcp_queue_.get(), nullptr);
    }

    void read_stdin() {
        char buf[512];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // At its end the input would be reported ready on every poll and the loop would spin,
            // so it is no longer polled.
            stdin_open_ = false;  // no more commands; keep serving
            return;
        }
        line_.append(buf, static_cast<size_t>(n));
        // Runs each complete line and keeps the rest: "dump\nqu" runs "dump" and leaves "qu" until
        // more arrives.
        for (size_t nl; (nl = line_.find('\n')) != std::string::npos;) {
            command(line_.substr(0, nl));
            line_.erase(0, nl + 1);
        }
        // An unfinished line beyond 4096 characters is thrown away, so input without line ends
        // cannot grow the buffer without limit.
        if (line_.size() > 4096) line_.clear();
    }

    void command(const std::string& text) {
        std::istringstream in(text);
        std::string verb;
        in >> verb;
        if (verb == "set") {
            std::vector<std::pair<uint16_t, uint16_t>> pairs;
            long id = 0, value = 0;
            // Reads pairs until one does not parse and skips those out of range: "set 5 1 6 70000
            // 7 2" keeps ids 5 and 7. The frames are sent once and not repeated until echoed,
            // unlike a surface's write.
            while (in >> id >> value)
                if (id >= 0 && id < PARAM_COUNT && value >= 0 && value <= 0xFFFF)
                    pairs.emplace_back(static_cast<uint16_t>(id), static_cast<uint16_t>(value));
            for (const auto& f : sim_notify(state_, pairs))
                emit_to_clients(f);
            event("notify %zu values", pairs.size());
        } else if (verb == "key" || verb == "control") {
            long a = 0, b = 0;
            in >> a >> b;
            // A key is sent as id 1 with the key number as its value. A control has its number
            // added to 53: "control 2 700" is id 55 with value 700.
            uint16_t id = verb == "key" ? uint16_t{1} : static_cast<uint16_t>(53 + a);
            uint16_t value = static_cast<uint16_t>(verb == "key" ? a : b);
            emit_to_clients(sim_panel_event(id, value));
            event("panel %s %ld", verb.c_str(), a);
        } else if (verb == "burst") {
            long n = 0, ms = 0, first = 0;
            in >> n >> ms >> first;
            // Checked here because burst_step indexes the table with first up to first + n - 1 and
            // does not test again.
            if (n < 1 || ms < 0 || ms > 60000 || first < 0 || first + n > PARAM_COUNT) {
                event("bad burst");
                return;
            }
            // Replaces a burst still in progress, whose remaining notifications are then not sent.
            burst_ = {static_cast<int>(n), static_cast<uint32_t>(ms), static_cast<uint16_t>(first),
                      0, now_ms()};
            event("burst of %ld over %ld ms from %ld", n, ms, first);
        } else if (verb == "stray") {
            std::string address;
            long port = -1, id = 0, value = 0;
            in >> address >> port;
            std::vector<uint8_t> p;
            while (in >> id >> value)
                if (id >= 0 && id < PARAM_COUNT && value >= 0 && value <= 0xFFFF)
                    for (long w : {id, value}) {
                        // High byte first, as the pairs are read back: id 300 becomes 0x01 0x2C.
                        p.push_back(static_cast<uint8_t>(w >> 8));
                        p.push_back(static_cast<uint8_t>(w));
                    }
            send_stray(address, port, sim_build(MSG_PARAM_NOTIFY, p));
        } else if (verb == "media") {
            std::string rest;
            // Passes on the rest of the line untouched, including the space after "media".
            std::getline(in, rest);
            std::vector<sim_frame> out;
            const std::string what = sim_media_console(media_, state_, rest, now_ms(), out);
            for (const auto& f : out)
                emit_to_clients(f);
            event("%s", what.c_str());
        } else if (verb == "dump") {
            // One time for the whole table, so that values depending on it belong to the same
            // moment.
            uint32_t now = now_ms();
            std::printf("dump begin\n");
            for (int id = 0; id < PARAM_COUNT; ++id)
                std::printf("%d=%u\n", id, sim_param(state_, static_cast<uint16_t>(id), now));
            std::printf("dump end\n");
            std::fflush(stdout);
        } else if (verb == "clients") {
            clients_print();
        } else if (verb == "writes") {
            std::printf("writes begin\n");
            for (const auto& [id, w] : last_writes_)
                std::printf("%u=%u %s\n", id, w.first, key_text(w.second).c_str());
            std::printf("writes end\n");
            std::fflush(stdout);
        } else if (verb == "mode-dump") {
            // A missing or unreadable number leaves 0, and sim_mode_dump decides whether that is a
            // mode.
            int mode = 0;
            in >> mode;
            if (!sim_mode_dump(state_, mode, stdout)) event("bad mode-dump");
        } else if (verb == "silent" || verb == "talk") {
            silent_by_command_ = verb == "silent";
            event("%s", verb.c_str());
        } else if (verb == "quit") {
            quit_ = true;
        } else if (!verb.empty()) {
            event("unknown command '%s'", verb.c_str());
        }
    }

    // One line per UDP surface heard since the start (served now or not), in the order heard.
    void clients_print() {
        std::printf("clients begin\n");
        // Surfaces being served come first. The others are known only from rates_, so one that has
        // gone is listed only if it sent a write, and its notice counters read 0.
        std::vector<uint64_t> keys;
        for (const auto& c : clients_)
            keys.push_back(endpoint_key(c.address));
        for (const auto& [key, rate] : rates_)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        for (uint64_t key : keys) {
            const udp_client* c = nullptr;
            for (const auto& k : clients_)
                if (endpoint_key(k.address) == key) c = &k;
            // Gives zeros for a surface that has been heard but has not written yet.
            const write_rate none;
            auto r = rates_.find(key);
            const write_rate& w = r == rates_.end() ? none : r->second;
            std::printf(
                "client %s served %d writes %u max_1s %zu max_5ms %d notified %u resent %u "
                "given_up %u pending %zu\n",
                key_text(key).c_str(), c ? 1 : 0, w.frames, w.max_per_second, w.max_in_5ms,
                c ? c->notified : 0u, c ? c->resent : 0u, c ? c->given_up : 0u,
                c ? c->notices.size() : size_t{0});
        }
        std::printf("clients end\n");
        std::fflush(stdout);
    }

    // A datagram to the surface from another loopback endpoint than the data center's own.
    void send_stray(const std::string& address, long port, const sim_frame& f) {
        in_addr a{};
        if (!udp_client_ || f.empty() || port < 0 || port > 65535 ||
            inet_pton(AF_INET, address.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127) {
            event("stray not sent (no surface or bad address)");
            return;
        }
        // A socket bound for this one datagram gives it the foreign source address. It is sent
        // directly, so simulated loss and silence do not apply to it.
        int s = bound_socket(SOCK_DGRAM, ntohl(a.s_addr), static_cast<int>(port));
        if (s < 0) {
            event("stray: cannot bind %s:%ld: %s", address.c_str(), port, std::strerror(errno));
            return;
        }
        ssize_t n = sendto(s, f.data(), f.size(), 0,
                           reinterpret_cast<const sockaddr*>(&*udp_client_), sizeof *udp_client_);
        event("stray from %s:%u: %zd bytes", address.c_str(), port_of(s), n);
        close(s);
    }

    // Sends the notifications of the burst that are due by now.
    void burst_step(uint32_t now) {
        burst& b = burst_;
        while (b.sent < b.count) {
            // Four notifications over 100 ms fall due at 0, 25, 50 and 75 ms. The product is taken
            // in 64 bits because period times count could pass 32.
            uint64_t due = b.ms * static_cast<uint64_t>(b.sent) / static_cast<uint64_t>(b.count);
            if (now - b.start_ms < due) break;
            uint16_t id = static_cast<uint16_t>(b.first + b.sent);
            // The lowest bit of the stored value is flipped, 6 to 7 or 7 to 6, so every
            // notification is a real change.
            for (const auto& f :
                 sim_notify(state_, {{id, static_cast<uint16_t>(state_.params[id] ^ 1u)}}))
                emit_to_clients(f);
            ++b.sent;
        }
        // An idle burst has count 0 and is passed over. Resetting it also lets run go back to its
        // longer wait.
        if (b.count > 0 && b.sent == b.count) {
            event("burst done: %d notifications in %u ms", b.count, now - b.start_ms);
            b = {};
        }
    }

    void timers() {
        // One reading of the clock serves all the steps below.
        uint32_t now = now_ms();
        burst_step(now);
        for (auto& c : clients_)
            if (!c.notices.empty()) notices_send(c, now);
        // Surfaces gone quiet stop taking heartbeats, except the one heard from last.
        std::erase_if(clients_, [&](const udp_client& c) {
            // The unsigned difference is the time since the surface was last heard, also across a
            // wrap of the clock. A surface taken off loses its pending notices and is entered
            // afresh when it is heard again.
            const bool gone = now - c.heard_ms > opt_.client_idle_ms &&
                              !(udp_client_ && same_endpoint(c.address, *udp_client_));
            if (gone) event("client %s gone quiet", endpoint_text(c.address).c_str());
            return gone;
        });
        if (opt_.heartbeat_ms && static_cast<int32_t>(now - next_heartbeat_) >= 0) {
            // Counted from now and not from the missed time, so after a delay one heartbeat goes
            // out instead of several in a row. It moves on even when there is no surface to send
            // to.
            next_heartbeat_ = now + opt_.heartbeat_ms;
            if (!clients_.empty() || tcp_conn_ >= 0) emit_to_clients(sim_heartbeat(state_));
        }
        if (opt_.media_ms && static_cast<int32_t>(now - next_media_) >= 0) {
            next_media_ = now + opt_.media_ms;
            if (!clients_.empty() || tcp_conn_ >= 0)
                for (const auto& f : sim_media_periodic(media_, now))
                    emit_to_clients(f);
        }
        for (auto& p : opt_.pushes) {
            // A push waits for its time only, not for a surface: the change is made even when no
            // one is there to be told.
            if (p.at_ms == UINT32_MAX || now - start_ms_ < p.at_ms) continue;
            for (const auto& f : sim_notify(state_, {{p.id, p.value}}))
                emit_to_clients(f);
            event("notify %u=%u", p.id, p.value);
            p.at_ms = UINT32_MAX;  // done
        }
    }

    // A running series of notifications: `sent` of `count` are out, spread over `ms` from
    // start_ms. The default values mean that none is running.
    struct burst {
        int count = 0;
        uint32_t ms = 0;
        uint16_t first = 0;
        int sent = 0;
        uint32_t start_ms = 0;
    };

    // A copy, so timers can mark the pushes in it as done without touching the caller's options.
    options opt_;
    burst burst_;
    sim_state state_;
    sim_media media_;
    std::mt19937 rng_;
    std::mt19937 rng_in_;  // its own stream: adding receive loss keeps the send drops of a seed
    int udp_ = -1;
    int tcp_listen_ = -1;
    int tcp_conn_ = -1;
    std::unique_ptr<ring_buffer> tcp_queue_;
    std::optional<sockaddr_in> udp_client_;  // the surface heard from last
    // In the order first heard. Adding or removing an entry invalidates pointers and references to
    // the others.
    std::vector<udp_client> clients_;
    std::map<uint64_t, write_rate> rates_;  // by endpoint, from every write frame received
    // The last value each id was written with by a UDP surface, and by which.
    std::map<uint16_t, std::pair<uint16_t, uint64_t>> last_writes_;
    // Set by read_udp for each datagram before its frames are handled. It does not belong to TCP
    // frames, for which no rate is kept.
    int64_t arrival_ns_ = 0;
    bool stdin_open_ = true;
    // Input received so far that has no line end yet.
    std::string line_;
    bool quit_ = false;
    bool silent_by_command_ = false;
    bool silent_announced_ = false;
    uint32_t start_ms_ = 0;
    uint32_t next_heartbeat_ = 0;
    uint32_t next_media_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    options o;
    // Exits with 2 for an unusable command line, 1 when a socket cannot be bound and 0 after a
    // normal stop.
    if (!parse_options(argc, argv, o)) return 2;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // Without a restart flag the signal interrupts the wait in poll, which lets run end promptly.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // Writing to an output pipe whose reader has gone then fails with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);

    auto sim = std::make_unique<simulator>(o);
    if (!sim->start()) return 1;
    sim->run();
    return 0;
}
