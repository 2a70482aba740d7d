// TCP link to the local data center: no thread; connection and reception advance in the
// receive step on the user-interface thread with zero-time readiness checks. A frame goes
// onto the stream whole or not at all: what a full socket did not take of it is kept and sent
// before anything else, at the next send or receive step.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include "core/app_state.h"
#include "core/clock.h"
#include "link/transport_parts.h"

namespace {

struct tcp_transport {
    int state = TCP_DISCONNECTED;
    uint32_t state_since = 0;
    int sock = -1;
    std::unique_ptr<uint8_t[]> buffer;
    int buffer_size = TCP_RECEIVE_MAX;
    // The rest of a frame the socket took only in part.
    std::vector<uint8_t> unsent;
};

std::unique_ptr<tcp_transport> tcp;

void drop_socket(tcp_transport* t) {
    if (t->sock >= 0) close(t->sock);
    t->sock = -1;
    t->state = TCP_DISCONNECTED;
    t->state_since = tick_ms();
    t->unsent.clear();  // a new connection starts at a frame boundary
}

// Sends what it can of `bytes` without waiting; the count sent, or -1 when the connection
// failed (a connection still being made only refuses the bytes).
int send_some(tcp_transport* t, const uint8_t* bytes, int len) {
    ssize_t n = send(t->sock, bytes, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return t->state == TCP_CONNECTED ? -1 : 0;
}

// Sends the kept rest of a frame; true when nothing is left of it.
bool flush_unsent(tcp_transport* t) {
    if (t->unsent.empty()) return true;
    int n = send_some(t, t->unsent.data(), static_cast<int>(t->unsent.size()));
    if (n < 0) {
        drop_socket(t);
        return false;
    }
    t->unsent.erase(t->unsent.begin(), t->unsent.begin() + n);
    return t->unsent.empty();
}

void tcp_connect(tcp_transport* t) {
    drop_socket(t);
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(link_config.loopback);
    to.sin_port = htons(link_config.tcp_port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
        // Refused at once: the error is consumed here and would not show on the socket.
        close(s);
        return;
    }
    t->sock = s;
    t->state = TCP_CONNECTING;
    t->state_since = tick_ms();
}

short ready(int sock, short events) {
    pollfd p{sock, events, 0};
    return poll(&p, 1, 0) > 0 ? p.revents : 0;
}

void tcp_open() {
    if (tcp) return;
    auto t = std::unique_ptr<tcp_transport>(new (std::nothrow) tcp_transport);
    if (!t) return;
    t->buffer.reset(new (std::nothrow) uint8_t[TCP_RECEIVE_MAX]);
    tcp = std::move(t);
    tcp_connect(tcp.get());
}

void tcp_send(const uint8_t* bytes, int len) {
    if (!tcp || tcp->sock < 0) return;
    tcp_transport* t = tcp.get();
    // While an earlier frame is unfinished this one is lost whole, like a lost datagram; the
    // engine's retries repair it.
    if (!flush_unsent(t)) return;
    int n = send_some(t, bytes, len);
    if (n < 0) {
        drop_socket(t);
        return;
    }
    t->unsent.assign(bytes + n, bytes + len);
}

int tcp_receive(ring_buffer* queue) {
    if (!tcp || !tcp->buffer) return 0;
    tcp_transport* t = tcp.get();
    uint32_t elapsed = tick_ms() - t->state_since;
    switch (t->state) {
        case TCP_DISCONNECTED:
            if (elapsed > TCP_RECONNECT_AFTER_MS) tcp_connect(t);
            return 0;
        case TCP_CONNECTING: {
            if (elapsed >= TCP_CONNECT_TIMEOUT_MS) {
                tcp_connect(t);
                return 0;
            }
            if (!(ready(t->sock, POLLOUT) & (POLLOUT | POLLERR | POLLHUP))) return 0;
            int err = 0;
            socklen_t n = sizeof err;
            if (getsockopt(t->sock, SOL_SOCKET, SO_ERROR, &err, &n) != 0) err = errno;
            if (err == 0) {
                t->state = TCP_CONNECTED;
                t->state_since = tick_ms();
            } else {
                drop_socket(t);
            }
            return 0;
        }
        default: {
            flush_unsent(t);
            if (t->sock < 0) return 0;
            if (!(ready(t->sock, POLLIN) & (POLLIN | POLLERR | POLLHUP))) return 0;
            // Read only what the queue can take; the socket keeps the rest for the next pass.
            const int room = std::min(t->buffer_size, queue->capacity - ring_count(queue));
            if (room <= 0) return 0;
            ssize_t n = recv(t->sock, t->buffer.get(), static_cast<size_t>(room), MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
            if (n <= 0) {
                drop_socket(t);  // closed by the peer or failed
                return 0;
            }
            ring_write(queue, t->buffer.get(), static_cast<int32_t>(n));
            return static_cast<int>(n);
        }
    }
}

void tcp_close() {
    if (!tcp) return;
    if (tcp->sock >= 0) close(tcp->sock);
    tcp.reset();
}

}  // namespace

const transport_ops tcp_transport_ops = {tcp_open, tcp_send, tcp_receive, tcp_close};

tcp_status tcp_status_get() {
    if (!tcp) return {false, TCP_DISCONNECTED, 0};
    return {true, tcp->state, tcp->state_since};
}
