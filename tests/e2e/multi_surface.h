#pragma once
// Several surfaces and OSC cue programs on one simulated mixer: each surface is a child
// process running the Qt-free engine against the simulator (the engine's state is
// process-wide), the first ones also serving OSC on a loopback port; the parent plays the cue
// programs. All of them change a small shared set of parameters at random for a while; then
// the parent watches until every mirror equals the simulator's table and checks the outcome.
// Used by the end-to-end test and the bench of the same scenario.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "link/frame.h"
#include "link/transport.h"
#include "osc/osc_client.h"
#include "osc/osc_map.h"
#include "osc/osc_server.h"
#include "platform/wake.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "sim_process.h"

namespace multi {

struct scenario {
    int surfaces = 4;
    int osc_clients = 2;  // cue program k talks to surface k's OSC server
    int change_ms = 8000;
    uint32_t seed = 7;
    int agree_limit_ms = 20000;
    std::vector<std::string> sim_args = {"--drop", "0.05", "--drop-in", "0.05", "--seed", "26"};
};

// What the simulator says of one surface's endpoint (its "clients" command).
struct client_line {
    std::string endpoint;
    bool served = false;
    uint32_t writes = 0;
    uint32_t max_per_second = 0;
    uint32_t max_in_5ms = 0;
    uint32_t notified = 0;
    uint32_t resent = 0;
    uint32_t given_up = 0;
    uint32_t pending = 0;
};

struct outcome {
    bool agreed = false;
    double agree_ms = -1;       // from the last change anywhere to every mirror agreeing
    uint64_t values_set = 0;    // values the surfaces stored as their own (pages and OSC)
    uint32_t osc_sent = 0;      // OSC sets the cue programs sent
    uint32_t write_frames = 0;  // type-3 frames that reached the simulator
    uint32_t notified = 0;      // pairs of other surfaces' writes notified
    uint32_t resent = 0;
    uint32_t given_up = 0;
    uint32_t max_per_second = 0;  // the most write frames from one surface in any second
    uint32_t max_in_5ms = 0;
    double change_seconds = 0;
    double round_ms = 0;  // one look at every table while waiting: the agreement's resolution
    std::vector<std::string> problems;  // empty when every check held
};

// The shared parameters: faders, mutes, pans and a send of four channels, an aux output's
// fader and mute.
inline std::vector<uint16_t> shared_ids() {
    std::vector<uint16_t> ids;
    for (int ch = 0; ch < 4; ++ch)
        for (int sub : {CH_FADER, CH_ON, CH_PAN, CH_SEND_AUX})
            ids.push_back(param_id(BLOCK_CHANNEL, ch, sub));
    ids.push_back(param_id(BLOCK_AUX, 0, AUX_FADER));
    ids.push_back(param_id(BLOCK_AUX, 0, AUX_ON));
    return ids;
}

// A random number as OSC carries it for the id: a level in dB, a pan, or a switch.
inline double random_number(osc_form form, std::mt19937& rng) {
    switch (form) {
        case OSC_FORM_LEVEL:
            return std::uniform_real_distribution<double>(-60.0, 10.0)(rng);
        case OSC_FORM_NUMBER:
            return std::uniform_int_distribution<int>(-100, 100)(rng);
        default:
            return std::uniform_int_distribution<int>(0, 1)(rng);
    }
}

inline int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The loopback UDP ports this process has sockets on, but `skip`'s: the surface's link.
inline std::vector<uint16_t> own_udp_ports(int skip) {
    std::vector<uint16_t> ports;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return ports;
    for (dirent* e; (e = readdir(d)) != nullptr;) {
        const int fd = std::atoi(e->d_name);
        struct stat st {};
        if (fd <= 2 || fd == skip || fd == dirfd(d) || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        int type = 0;
        socklen_t tl = sizeof type;
        sockaddr_in a{};
        socklen_t al = sizeof a;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &tl) == 0 && type == SOCK_DGRAM &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &al) == 0 && a.sin_family == AF_INET)
            ports.push_back(ntohs(a.sin_port));
    }
    closedir(d);
    return ports;
}

// Every value the surface stores as its own, in order, and when the last change was made (set
// by the loop below for sets the observer is not told of).
struct set_recorder : param_write_observer {
    std::vector<std::pair<uint16_t, uint16_t>> sets;
    int64_t last_ns = 0;
    void surface_write(uint16_t id, uint16_t, uint16_t after, int) override {
        sets.emplace_back(id, after);
        last_ns = now_ns();
    }
};

// Every pair the surface sends in write frames, in order, on the way to the real transport. A
// value set equal to the one stored is written but not told to the write observer.
struct wire_recorder : protocol_io {
    std::vector<std::pair<uint16_t, uint16_t>> sent;
    void send(const uint8_t* f, int len) override {
        if (len > FRAME_OVERHEAD && f[2] == MSG_PARAM_WRITE)
            for (int at = FRAME_HEADER_SIZE; at + PAIR_SIZE <= len - 2; at += PAIR_SIZE)
                sent.emplace_back(get_be16(f + at), get_be16(f + at + 2));
        protocol_io::send(f, len);
    }
};

inline std::string pairs_text(const char* word,
                              const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
    std::string t = word;
    for (auto [id, value] : pairs)
        t += " " + std::to_string(id) + "=" + std::to_string(value);
    return t + "\n";
}

inline void write_all(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// One surface in a child process. Lines to it: "go", "table", "quit"; lines from it:
// "ready OSC_PORT UDP_PORT...", "table LAST_NS DONE V0 .. V2618" (DONE 1 once its changes have
// ended), and at the end "sets ID=VALUE ..."
// and "sent ID=VALUE ...".
[[noreturn]] inline void surface_main(int index, const scenario& sc, int sim_port, int in,
                                      int out) {
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(devnull, STDOUT_FILENO);  // the engine's log lines
    const auto hard_end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    core_state_reset();
    protocol_init();
    set_recorder recorder;
    wire_recorder wire;
    protocol_io_set(&wire);
    link_config.udp_port = static_cast<uint16_t>(sim_port);
    app.link_type = LINK_UDP;
    transport_open();
    peer_address_set(htonl(INADDR_LOOPBACK));
    full_read();
    while (!read_complete() && std::chrono::steady_clock::now() < hard_end) {
        pollfd p{wake_init(), POLLIN, 0};
        poll(&p, 1, static_cast<int>(TICK_PERIOD_MS));
        wake_drain();
        protocol_pump();
    }
    param_write_observer_set(&recorder);  // after the read: only the surface's own values
    uint16_t osc_port = 0;
    if (index < sc.osc_clients) {
        osc_settings s;
        std::string why;
        if (osc_server_start(s, why)) osc_port = osc_server_port();
    }
    std::string ready = "ready " + std::to_string(osc_port);
    for (uint16_t p : own_udp_ports(osc_port ? osc_server_fd() : -1))
        ready += " " + std::to_string(p);
    write_all(out, ready + "\n");

    const std::vector<uint16_t> ids = shared_ids();
    std::mt19937 rng(sc.seed * 101 + static_cast<uint32_t>(index));
    int64_t change_end = 0, next_change = 0, next_osc_tick = 0;
    std::string line;
    bool quit = false;
    while (!quit && std::chrono::steady_clock::now() < hard_end) {
        const int64_t now = now_ns();
        int wait_ms = static_cast<int>(TICK_PERIOD_MS);
        if (change_end > now) wait_ms = std::clamp<int>((next_change - now) / 1000000, 0, wait_ms);
        pollfd p[3] = {{wake_init(), POLLIN, 0}, {in, POLLIN, 0}, {-1, POLLIN, 0}};
        if (osc_port) p[2].fd = osc_server_fd();
        poll(p, 3, wait_ms);
        wake_drain();
        if (p[2].revents & POLLIN) {
            // A set equal to the stored value is written too, unseen by the observer.
            const uint32_t before = osc_server_counters().writes;
            osc_server_poll();
            if (osc_server_counters().writes != before) recorder.last_ns = now_ns();
        }
        if (osc_port && now_ns() >= next_osc_tick) {
            osc_server_tick();
            next_osc_tick = now_ns() + OSC_COALESCE_MS * 1000000LL;
        }
        if (change_end > now_ns() && now_ns() >= next_change) {
            const uint16_t id = ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(rng)];
            osc_form form = OSC_FORM_INT;
            osc_address_of(id, &form);
            param_set(id, osc_raw_of(id, form, random_number(form, rng)));
            recorder.last_ns = now_ns();
            next_change = now_ns() + std::uniform_int_distribution<int>(5, 40)(rng) * 1000000LL;
        }
        protocol_pump();
        if (!(p[1].revents & (POLLIN | POLLHUP))) continue;
        char buf[256];
        const ssize_t n = read(in, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
        for (size_t nl; (nl = line.find('\n')) != std::string::npos; line.erase(0, nl + 1)) {
            const std::string verb = line.substr(0, nl);
            if (verb == "go") {
                change_end = now_ns() + sc.change_ms * 1000000LL;
                next_change = now_ns();
            } else if (verb == "table") {
                std::string t = "table " + std::to_string(recorder.last_ns) +
                                (change_end > now_ns() ? " 0" : " 1");
                for (uint16_t v : param_values())
                    t += " " + std::to_string(v);
                write_all(out, t + "\n");
            } else if (verb == "quit") {
                quit = true;
            }
        }
    }
    write_all(out, pairs_text("sets", recorder.sets) + pairs_text("sent", wire.sent));
    osc_server_stop();
    transport_close();
    _exit(0);
}

// The parent's end of one surface.
class surface_child {
  public:
    bool start(int index, const scenario& sc, int sim_port) {
        int down[2], up[2];
        if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return false;
        std::fflush(stdout);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            surface_main(index, sc, sim_port, down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        to_ = down[1];
        from_ = up[0];
        return true;
    }
    ~surface_child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {to_, from_})
            if (fd >= 0) close(fd);
    }
    void say(const std::string& verb) { write_all(to_, verb + "\n"); }
    // One line from the child; empty after the time limit or at its end.
    std::string hear(int timeout_ms) {
        const int64_t end = now_ns() + timeout_ms * 1000000LL;
        for (;;) {
            const size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            const int left = static_cast<int>((end - now_ns()) / 1000000);
            pollfd p{from_, POLLIN, 0};
            if (left < 0 || poll(&p, 1, left) <= 0) return {};
            char buf[65536];
            const ssize_t n = read(from_, buf, sizeof buf);
            if (n <= 0) return {};
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }
    // Waits for the child's end (killed after the limit).
    void join(int timeout_ms) {
        for (int k = 0; k < timeout_ms / 10 && pid_ > 0; ++k) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
            if (pid_ > 0) usleep(10000);
        }
    }

    uint16_t osc_port = 0;
    std::vector<uint16_t> udp_ports;
    int64_t last_change_ns = 0;
    std::vector<uint16_t> table;
    std::vector<std::pair<uint16_t, uint16_t>> sets;
    std::vector<std::pair<uint16_t, uint16_t>> sent;

  private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buffer_;
};

inline std::vector<client_line> parse_clients(sim_process& sim) {
    std::vector<client_line> lines;
    sim.command("clients");
    for (int k = 0; k < 100; ++k) {
        const std::string l = sim.read_line(3000);
        if (l.empty() || l == "clients end") break;
        if (l.rfind("client ", 0) != 0) continue;
        client_line c;
        char endpoint[64] = {};
        int served = 0;
        if (std::sscanf(l.c_str(),
                        "client %63s served %d writes %u max_1s %u max_5ms %u notified %u resent "
                        "%u given_up %u pending %u",
                        endpoint, &served, &c.writes, &c.max_per_second, &c.max_in_5ms, &c.notified,
                        &c.resent, &c.given_up, &c.pending) == 9) {
            c.endpoint = endpoint;
            c.served = served != 0;
            lines.push_back(c);
        }
    }
    return lines;
}

// The last value each id was written with by a surface, and the port it came from.
inline std::map<uint16_t, std::pair<uint16_t, uint16_t>> parse_last_writes(sim_process& sim) {
    std::map<uint16_t, std::pair<uint16_t, uint16_t>> w;
    sim.command("writes");
    for (int k = 0; k < PARAM_COUNT + 10; ++k) {
        const std::string l = sim.read_line(3000);
        if (l.empty() || l == "writes end") break;
        unsigned id = 0, value = 0, a = 0, b = 0, c = 0, d = 0, port = 0;
        if (std::sscanf(l.c_str(), "%u=%u %u.%u.%u.%u:%u", &id, &value, &a, &b, &c, &d, &port) == 7)
            w[static_cast<uint16_t>(id)] = {static_cast<uint16_t>(value),
                                            static_cast<uint16_t>(port)};
    }
    return w;
}

inline std::vector<uint16_t> numbers_after(const std::string& line, int64_t* first, int* second) {
    std::istringstream in(line);
    std::string word;
    in >> word >> *first >> *second;
    std::vector<uint16_t> v;
    for (unsigned x; in >> x;)
        v.push_back(static_cast<uint16_t>(x));
    return v;
}

inline bool same_tables(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    if (a.size() != PARAM_COUNT || b.size() != PARAM_COUNT) return false;
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (!param_is_volatile(id) && a[static_cast<size_t>(id)] != b[static_cast<size_t>(id)])
            return false;
    return true;
}

// Runs the scenario against a simulator that is already started.
inline outcome run(const scenario& sc, sim_process& sim) {
    outcome r;
    std::vector<std::unique_ptr<surface_child>> kids;
    for (int i = 0; i < sc.surfaces; ++i) {
        kids.push_back(std::make_unique<surface_child>());
        if (!kids.back()->start(i, sc, sim.udp_port)) {
            r.problems.push_back("surface " + std::to_string(i) + " did not start");
            return r;
        }
    }
    const int64_t ready_by = now_ns() + 20000 * 1000000LL;  // the full reads, all at once
    for (int i = 0; i < sc.surfaces; ++i) {
        std::istringstream in(
            kids[i]->hear(static_cast<int>(std::max<int64_t>(0, ready_by - now_ns()) / 1000000)));
        std::string word;
        in >> word >> kids[i]->osc_port;
        for (uint16_t p; in >> p;)
            kids[i]->udp_ports.push_back(p);
        if (word != "ready" || (i < sc.osc_clients && kids[i]->osc_port == 0)) {
            r.problems.push_back("surface " + std::to_string(i) + " did not get ready");
            return r;
        }
    }
    const std::vector<uint16_t> initial = sim.table();
    const std::vector<uint16_t> ids = shared_ids();
    std::vector<std::unique_ptr<osc_test::client>> cues;
    for (int k = 0; k < sc.osc_clients && k < sc.surfaces; ++k) {
        cues.push_back(std::make_unique<osc_test::client>());
        cues.back()->target(kids[k]->osc_port);
    }

    // The changes: the surfaces on their own clocks, the cue programs from here.
    for (auto& k : kids)
        k->say("go");
    const int64_t start = now_ns();
    const int64_t change_end = start + sc.change_ms * 1000000LL;
    std::mt19937 rng(sc.seed);
    std::vector<int64_t> next_cue(cues.size(), start);
    for (int n = 0; n < 1000000 && now_ns() < change_end; ++n) {
        for (size_t k = 0; k < cues.size(); ++k) {
            if (now_ns() < next_cue[k]) continue;
            const uint16_t id = ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(rng)];
            osc_form form = OSC_FORM_INT;
            const std::string address = osc_address_of(id, &form);
            const double x = random_number(form, rng);
            const bool sent = form == OSC_FORM_LEVEL || form == OSC_FORM_NUMBER
                                  ? cues[k]->send_float(address.c_str(), static_cast<float>(x))
                                  : cues[k]->send_int(address.c_str(), static_cast<int32_t>(x));
            r.osc_sent += sent ? 1 : 0;
            next_cue[k] = now_ns() + std::uniform_int_distribution<int>(10, 50)(rng) * 1000000LL;
        }
        usleep(1000);
    }
    r.change_seconds = static_cast<double>(now_ns() - start) / 1e9;

    // Until every mirror equals the simulator's table.
    std::vector<uint16_t> final_table;
    const int64_t limit = now_ns() + sc.agree_limit_ms * 1000000LL;
    int64_t agreed_at = 0;
    const int64_t watch_start = now_ns();
    int rounds = 0;
    for (int round = 0; round < 100000 && now_ns() < limit && !agreed_at; ++round) {
        ++rounds;
        final_table = sim.table();
        bool all = final_table.size() == PARAM_COUNT;
        for (auto& k : kids) {
            k->say("table");
            int done = 0;
            k->table = numbers_after(k->hear(5000), &k->last_change_ns, &done);
            all = all && done == 1 && same_tables(k->table, final_table);
        }
        if (all) agreed_at = now_ns();
        if (!all) usleep(5000);
    }
    int64_t last_change = 0;
    for (auto& k : kids)
        last_change = std::max(last_change, k->last_change_ns);
    r.agreed = agreed_at != 0;
    r.round_ms = static_cast<double>(now_ns() - watch_start) / 1e6 / std::max(1, rounds);
    if (r.agreed) r.agree_ms = static_cast<double>(agreed_at - last_change) / 1e6;
    if (r.agreed && agreed_at < last_change) r.problems.push_back("a change after the agreement");

    const std::vector<client_line> clients = parse_clients(sim);
    const auto last_writes = parse_last_writes(sim);
    for (auto& k : kids) {
        k->say("quit");
        for (auto* list : {&k->sets, &k->sent}) {
            std::istringstream in(k->hear(5000));
            std::string word;
            in >> word;
            for (std::string pair; in >> pair;) {
                const size_t eq = pair.find('=');
                if (eq != std::string::npos)
                    list->emplace_back(static_cast<uint16_t>(std::stoul(pair.substr(0, eq))),
                                       static_cast<uint16_t>(std::stoul(pair.substr(eq + 1))));
            }
        }
        k->join(3000);
    }

    // The figures.
    for (const auto& c : clients) {
        r.write_frames += c.writes;
        r.notified += c.notified;
        r.resent += c.resent;
        r.given_up += c.given_up;
        r.max_per_second = std::max(r.max_per_second, c.max_per_second);
        r.max_in_5ms = std::max(r.max_in_5ms, c.max_in_5ms);
        if (c.served && c.writes > 0 && c.notified == 0)
            r.problems.push_back(c.endpoint + " was never told of another surface's write");
        if (c.max_per_second > 56 || c.max_in_5ms > 5)
            r.problems.push_back(c.endpoint + " sent " + std::to_string(c.max_per_second) +
                                 " write frames in one second, " + std::to_string(c.max_in_5ms) +
                                 " within 5 ms");
    }
    for (auto& k : kids)
        r.values_set += k->sets.size();

    // The checks.
    if (!r.agreed) {
        std::string why = "the mirrors did not agree with the simulator:";
        for (size_t i = 0; i < kids.size(); ++i)
            for (int id = 0; id < PARAM_COUNT && kids[i]->table.size() == PARAM_COUNT &&
                             final_table.size() == PARAM_COUNT;
                 ++id)
                if (!param_is_volatile(id) && kids[i]->table[id] != final_table[id])
                    why += " surface " + std::to_string(i) + " id " + std::to_string(id) + ": " +
                           std::to_string(kids[i]->table[id]) + "/" +
                           std::to_string(final_table[id]);
        r.problems.push_back(why.substr(0, 2000));
    }
    if (final_table.size() != PARAM_COUNT || initial.size() != PARAM_COUNT) {
        r.problems.push_back("no table from the simulator");
        return r;
    }
    std::map<uint16_t, std::set<uint16_t>> ever;  // every value some surface set, by id
    for (auto& k : kids)
        for (auto [id, value] : k->sets)
            ever[id].insert(value);
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t v = final_table[static_cast<size_t>(id)];
        if (param_is_volatile(id) || v == initial[static_cast<size_t>(id)] || ever[id].count(v))
            continue;
        r.problems.push_back("id " + std::to_string(id) + " ends at " + std::to_string(v) +
                             ", a value nobody set");
    }
    // The last write the simulator applied is what the table holds, and it is the last value
    // its sender wrote: no write lost, no older one applied again over a newer one.
    for (const auto& [id, w] : last_writes) {
        if (final_table[id] != w.first)
            r.problems.push_back("id " + std::to_string(id) + " holds " +
                                 std::to_string(final_table[id]) + ", the last write was " +
                                 std::to_string(w.first));
        const surface_child* writer = nullptr;
        for (auto& k : kids)
            if (std::find(k->udp_ports.begin(), k->udp_ports.end(), w.second) != k->udp_ports.end())
                writer = k.get();
        if (!writer) {
            r.problems.push_back("id " + std::to_string(id) + " was written from port " +
                                 std::to_string(w.second) + ", no surface's");
            continue;
        }
        uint16_t last = initial[id];
        bool any = false;
        for (auto [sid, value] : writer->sent)
            if (sid == id) last = value, any = true;
        if (!any || last != w.first)
            r.problems.push_back("id " + std::to_string(id) + ": the last write applied was " +
                                 std::to_string(w.first) + ", its surface last wrote " +
                                 (any ? std::to_string(last) : "nothing"));
    }
    for (uint16_t id : ids)
        if (!last_writes.count(id))
            r.problems.push_back("id " + std::to_string(id) + " was never written");
    return r;
}

}  // namespace multi
