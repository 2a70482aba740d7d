/*
 * Finds devices by sending identity requests over UDP to the broadcast address of each usable
 * interface and to loopback, then collecting the matching replies for a fixed time.
 * discovery_thread runs such a pass in the background and hands new entries over under a mutex,
 * which its owner collects by polling take(). device_roster merges repeated passes into a steady
 * list, through pass_begun, then seen for each entry, then pass_ended. probe_local is separate and
 * only checks whether something answers on loopback.
 */
#include "link/discovery.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/log.h"
#include "link/frame.h"
#include "link/transport.h"

namespace {

constexpr int PROBE_REPLY_MAX = 16;
constexpr int STOP_CHECK_MS = 50;  // longest wait of a pass between looks at its stop flag

// Closes the descriptor when the pass ends, whichever way it ends.
struct socket_guard {
    int fd;
    ~socket_guard() {
        if (fd >= 0) close(fd);
    }
};

// A timeout and a failed poll both give false; callers then simply go round their loop again.
bool wait_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

// The address is already in network byte order, as getifaddrs gives it; the port is in host order.
void send_to(int fd, const uint8_t* bytes, size_t len, uint32_t address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    sendto(fd, bytes, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Virtual adapters of desktop hypervisors carry no mixers.
bool skipped_adapter(const char* name) {
    return name && std::strstr(name, "vmnet") != nullptr;
}

}  // namespace

std::vector<uint32_t> discovery_targets(const ifaddrs* interfaces) {
    std::vector<uint32_t> out;
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr)
            continue;
        if (skipped_adapter(i->ifa_name)) continue;
        uint32_t own = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        uint32_t bcast = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr;
        if (own == 0 || bcast == 0) continue;
        if (std::find(out.begin(), out.end(), bcast) == out.end()) out.push_back(bcast);
    }
    // Loopback is added even when the interface list is null, so the result is never empty.
    uint32_t local = htonl(link_config.loopback);
    if (std::find(out.begin(), out.end(), local) == out.end()) out.push_back(local);
    return out;
}

bool discovery_accept(device_list& list, const uint8_t* datagram, int len, uint32_t source) {
    if (static_cast<int>(list.size()) >= DEVICE_LIST_MAX) return false;
    if (!frame_is_valid(datagram, len)) return false;
    int frame_len = datagram[1];  // bytes before the CRC
    // The length is checked first, so that the subcode byte lies inside the frame before it is
    // read below.
    if (frame_len <= IDENTITY_SUBCODE_AT || datagram[2] != MSG_IDENTITY) return false;
    if (get_be16(datagram + IDENTITY_CODE_AT) != DEVICE_CODE ||
        datagram[IDENTITY_SUBCODE_AT] != DEVICE_SUBCODE)
        return false;
    for (const auto& e : list)
        if (e.address == source) return false;

    device_entry e;
    e.address = source;
    // The name ends at a zero byte or at the end of the frame; a frame that stops before it gives
    // an empty name.
    int end = IDENTITY_NAME_AT;
    while (end < frame_len && datagram[end] != 0)
        ++end;
    int n = std::max(0, end - IDENTITY_NAME_AT);
    static const char UNNAMED[] = "unnamed";
    bool unnamed =
        end < frame_len && n == 7 && std::memcmp(datagram + IDENTITY_NAME_AT, UNNAMED, 7) == 0;
    if (unnamed) {
        std::snprintf(e.name, sizeof e.name, "%s", "QX-R90");
    } else {
        n = std::min(n, DEVICE_NAME_MAX);
        std::memcpy(e.name, datagram + IDENTITY_NAME_AT, static_cast<size_t>(n));
        e.name[n] = '\0';
    }
    list.push_back(e);
    return true;
}

// The text sits in one static buffer and the next call overwrites it, so copy it to keep it. 16
// bytes fit the longest form with its terminator.
const char* device_address_text(uint32_t address) {
    static char text[16];
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

int discovery_run(device_list& list, const discovery_reply_fn& on_reply,
                  const std::atomic<bool>* stop) {
    list.clear();
    std::vector<uint32_t> targets;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) == 0) {
        targets = discovery_targets(interfaces);
        freeifaddrs(interfaces);
    } else {
        targets = discovery_targets(nullptr);
    }

    socket_guard s{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (s.fd < 0) return 0;
    int one = 1;
    // Without this option the system refuses to send to a broadcast address.
    setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);

    using clock = std::chrono::steady_clock;
    using ms = std::chrono::milliseconds;
    const clock::time_point start = clock::now();
    const clock::time_point end = start + ms(DISCOVERY_PASS_MS);
    int requests = 0;
    uint8_t reply[DISCOVERY_REPLY_MAX];
    while (!(stop && stop->load(std::memory_order_acquire))) {
        const clock::time_point now = clock::now();
        // Counted from the start of the pass, not from the last request, so delays do not add up.
        const clock::time_point next_request = start + ms(requests * DISCOVERY_REQUEST_SPACING_MS);
        if (requests < DISCOVERY_REQUESTS && now >= next_request) {
            for (uint32_t target : targets) {
                send_to(s.fd, IDENTITY_REQUEST_FRAME, sizeof IDENTITY_REQUEST_FRAME, target,
                        link_config.udp_port);
                if (requests == 0) log_printf("discover %s\n", device_address_text(target));
            }
            ++requests;
            continue;
        }
        if (now >= end) break;
        // Short waits, so that a stop request ends the pass soon.
        const clock::time_point until = requests < DISCOVERY_REQUESTS ? next_request : end;
        // The cast drops fractions: with 0.4 ms left it gives 0, and the loop would spin without
        // waiting. Adding 1 makes it wait.
        const auto left = std::chrono::duration_cast<ms>(until - now).count() + 1;
        if (!wait_readable(s.fd, static_cast<int>(std::min<long long>(left, STOP_CHECK_MS))))
            continue;
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        // poll can report a datagram that the kernel then discards; a blocking read would hang
        // here past the end of the pass.
        ssize_t n = recvfrom(s.fd, reply, sizeof reply, MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n <= 0) continue;
        if (discovery_accept(list, reply, static_cast<int>(n), from.sin_addr.s_addr) && on_reply)
            on_reply(list.back());
    }
    return static_cast<int>(list.size());
}

// ---- discovery_thread ----

discovery_thread::discovery_thread(pass_fn pass)
    : pass_(pass ? std::move(pass) : pass_fn(discovery_run)) {}

// The flag must be set before the join, which lasts until the pass returns; discovery_run looks at
// it at least about every 50 ms.
discovery_thread::~discovery_thread() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
}

// Refuses until take() has reported the end of the previous pass, even if its thread has already
// finished.
bool discovery_thread::start() {
    if (running_) return false;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (thread_.joinable()) thread_.join();  // its pass has ended
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arrived_.clear();
        ended_ = false;
    }
    stop_.store(false, std::memory_order_release);
    try {
        thread_ = std::thread([this] {
            device_list found;
            pass_(
                found,
                [this](const device_entry& e) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    arrived_.push_back(e);
                },
                &stop_);
            // Set under the same mutex after the last arrival, so a take() that sees the end also
            // gets every entry.
            std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        });
    } catch (...) {
        return false;
    }
    running_ = true;
    return true;
}

bool discovery_thread::take(device_list& arrived) {
    if (!running_) return false;
    // Entries are appended to the caller's list. The end is reported once per pass; later calls
    // return false until the next start().
    bool ended;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        arrived.insert(arrived.end(), arrived_.begin(), arrived_.end());
        arrived_.clear();
        ended = ended_;
    }
    if (ended) running_ = false;
    return ended;
}

// ---- device_roster ----

void device_roster::pass_begun() {
    ++pass_;
}

// True when the visible list changed, by a new device or a new name. A known device has its pass
// renewed either way; a new one is dropped when the list is full.
bool device_roster::seen(const device_entry& entry) {
    for (kept& k : kept_) {
        if (k.entry.address != entry.address) continue;
        k.last_pass = pass_;
        const bool renamed = std::strcmp(k.entry.name, entry.name) != 0;
        k.entry = entry;
        return renamed;
    }
    if (static_cast<int>(kept_.size()) >= DEVICE_LIST_MAX) return false;
    kept_.push_back({entry, pass_});
    return true;
}

// A device survives some missed passes: if DISCOVERY_KEEP_PASSES were 3, one last seen in pass 5
// would go at the end of pass 8. True when something was removed.
bool device_roster::pass_ended() {
    const size_t before = kept_.size();
    std::erase_if(kept_,
                  [this](const kept& k) { return pass_ - k.last_pass >= DISCOVERY_KEEP_PASSES; });
    return kept_.size() != before;
}

device_list device_roster::devices() const {
    device_list out;
    for (const kept& k : kept_)
        out.push_back(k.entry);
    return out;
}

// Returns the number of valid answers, or -1 when the socket cannot be opened or bound. max_tries
// 0 means no limit; otherwise it caps the unanswered probes in total, not in a row.
int probe_local(int wanted, int wait_ms, int max_tries, int pause_ms) {
    socket_guard s{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (s.fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(link_config.loopback);
    local.sin_port = htons(link_config.probe_port);
    if (bind(s.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return -1;

    int answers = 0;
    int unanswered = 0;
    uint8_t reply[PROBE_REPLY_MAX];
    while (answers < wanted && (max_tries == 0 || unanswered < max_tries)) {
        send_to(s.fd, PRESENCE_PROBE_FRAME, sizeof PRESENCE_PROBE_FRAME,
                htonl(link_config.loopback), link_config.udp_port);
        bool valid = false;
        if (wait_readable(s.fd, wait_ms)) {
            ssize_t n = recv(s.fd, reply, sizeof reply, MSG_DONTWAIT);
            valid = n > 0 && frame_is_valid(reply, static_cast<int>(n));
        }
        // An invalid reply uses up a try just as silence does.
        if (!valid) {
            ++unanswered;
            continue;
        }
        ++answers;
        if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    return answers;
}

bool local_probe() {
    // One answer is enough; three silent probes of 100 ms end it after about 300 ms.
    return probe_local(1, 100, 3, 0) > 0;
}

bool wait_for_data_center() {
    // Blocks without limit until three answers have come; false only when the socket cannot be set
    // up.
    return probe_local(3, DISCOVERY_WAIT_MS, 0, DISCOVERY_WAIT_MS) >= 0;
}
