#pragma once
// Loopback sockets and bounded waits for the link tests. Everything binds 127.0.0.0/8.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/discovery.h"
#include "link/frame.h"
#include "link/transport.h"
#include "platform/wake.h"

namespace net {

inline uint32_t loopback(uint8_t last = 1) {
    return htonl(0x7F000000u | last);
}

// A UDP socket bound to 127.0.0.<last>:port (port 0: a free one); -1 on failure.
inline int udp_socket(uint8_t last = 1, uint16_t port = 0) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = loopback(last);
    a.sin_port = htons(port);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (s >= 0) close(s);
        return -1;
    }
    return s;
}

inline uint16_t local_port(int s) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

inline int tcp_listener(uint16_t port = 0) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = loopback();
    a.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// A loopback TCP port that nothing listens on (bound once, then released).
inline uint16_t unused_tcp_port() {
    int s = tcp_listener();
    uint16_t p = local_port(s);
    close(s);
    return p;
}

inline bool readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

inline void send_to(int s, const std::vector<uint8_t>& bytes, uint32_t addr, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = addr;
    to.sin_port = htons(port);
    sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// Receive steps until at least `want` bytes reached the queue or about 2 s passed; between
// steps it waits for the reader's wake-up.
inline int receive_at_least(ring_buffer* q, int want) {
    int wake = wake_init();
    int total = 0;
    for (int round = 0; round < 100 && total < want; ++round) {
        total += transport_receive(q);
        if (total >= want) break;
        if (readable(wake, 20)) wake_drain();
    }
    return total;
}

inline std::vector<uint8_t> frame(uint8_t type, std::vector<uint8_t> payload) {
    std::vector<uint8_t> out(payload.size() + 5);
    out.resize(static_cast<size_t>(frame_build(out.data(), static_cast<int>(out.size()), type,
                                               payload.data(), static_cast<int>(payload.size()))));
    return out;
}

// True when this process runs in the private namespace of tools/test.sh (QX_NETNS=1) and no
// adapter could carry a discovery broadcast beyond this machine.
inline bool in_private_namespace() {
    const char* flag = std::getenv("QX_NETNS");
    if (!flag || std::string(flag) != "1") return false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    auto targets = discovery_targets(list);
    freeifaddrs(list);
    return targets == std::vector<uint32_t>{loopback(1)};
}

inline std::vector<uint8_t> queued(const ring_buffer* q) {
    std::vector<uint8_t> out(static_cast<size_t>(ring_count(q)));
    ring_copy_out(q, out.data(), ring_count(q), 0);
    return out;
}

}  // namespace net
