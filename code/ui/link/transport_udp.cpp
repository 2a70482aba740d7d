// UDP link: an unbound socket, a reader thread that waits up to 10 ms at a time, and sends to
// the chosen peer only. Datagrams from anyone but the peer's data-center port are dropped:
// before a peer is chosen nothing is accepted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>

#include "link/transport_parts.h"
#include "platform/wake.h"

namespace {

constexpr int UDP_WAIT_MS = 10;
constexpr int FULL_FIFO_WAIT_MS = 1;

std::atomic<bool> udp_running{false};

struct udp_transport {
    int sock = -1;
    uint8_t buffer[UDP_DATAGRAM_MAX] = {};
    uint8_t fifo_storage[UDP_FIFO_SIZE] = {};
    byte_fifo fifo;
    std::thread reader;

    // Also runs at process exit (e.g. Qt exiting on a lost display): a joinable thread
    // would otherwise abort the process.
    ~udp_transport() {
        udp_running.store(false, std::memory_order_release);
        if (reader.joinable()) reader.join();
        if (sock >= 0) close(sock);
    }
};

std::unique_ptr<udp_transport> udp;

bool from_peer(const sockaddr_in& from, uint32_t peer, uint16_t port) {
    return peer != 0 && from.sin_family == AF_INET && from.sin_addr.s_addr == peer &&
           from.sin_port == htons(port);
}

void reader_main(udp_transport* t, uint16_t peer_port) {
    while (udp_running.load(std::memory_order_acquire)) {
        pollfd p{t->sock, POLLIN, 0};
        if (poll(&p, 1, UDP_WAIT_MS) <= 0 || !(p.revents & POLLIN)) continue;
        // A datagram enters the fifo whole or waits in the socket's buffer until there is
        // room: bytes dropped from its middle would cut a frame. The fifo can hold any
        // datagram the buffer takes; a larger one is read below and dropped whole.
        const ssize_t size = recv(t->sock, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
        const int32_t room = t->fifo.fifo_size - 1 - fifo_count(&t->fifo);
        if (size > room && size <= UDP_DATAGRAM_MAX) {
            wake_ui();
            poll(nullptr, 0, FULL_FIFO_WAIT_MS);
            continue;
        }
        sockaddr_in from{};
        iovec iov{t->buffer, sizeof t->buffer};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        ssize_t n = recvmsg(t->sock, &msg, MSG_DONTWAIT);
        if (n <= 0 || (msg.msg_flags & MSG_TRUNC)) continue;  // oversize datagrams are lost
        if (!from_peer(from, peer_address_get(), peer_port)) continue;
        for (ssize_t k = 0; k < n; ++k)
            fifo_push(&t->fifo, t->buffer[k]);
        wake_ui();
    }
}

void udp_open() {
    if (udp) return;
    auto t = std::unique_ptr<udp_transport>(new (std::nothrow) udp_transport);
    if (!t) return;
    t->sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (t->sock >= 0) {
        fifo_init(&t->fifo, t->fifo_storage, UDP_FIFO_SIZE);
        udp_running.store(true, std::memory_order_release);
        try {
            t->reader = std::thread(reader_main, t.get(), link_config.udp_port);
        } catch (...) {
            udp_running.store(false, std::memory_order_release);
        }
    }
    udp = std::move(t);
}

void udp_send(const uint8_t* bytes, int len) {
    uint32_t peer = peer_address_get();
    if (!udp || udp->sock < 0 || peer == 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = peer;
    to.sin_port = htons(link_config.udp_port);
    sendto(udp->sock, bytes, static_cast<size_t>(len), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

int udp_receive(ring_buffer* queue) {
    if (!udp || udp->sock < 0) return 0;
    return fifo_to_queue(queue, &udp->fifo);
}

void udp_close() {
    udp.reset();
}

}  // namespace

const transport_ops udp_transport_ops = {udp_open, udp_send, udp_receive, udp_close};
