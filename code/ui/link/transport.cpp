#include "link/transport.h"

#include <atomic>
#include <cstring>

#include "core/app_state.h"
#include "link/transport_parts.h"

link_settings link_config;

namespace {
std::atomic<uint32_t> peer{0};
}  // namespace

void peer_address_set(uint32_t address) {
    peer.store(address, std::memory_order_release);
}

uint32_t peer_address_get() {
    return peer.load(std::memory_order_acquire);
}

void transport_open() {
    switch (app.link_type) {
        case LINK_SERIAL:
            serial_transport_open();
            break;
        case LINK_UDP:
            udp_open();
            break;
        case LINK_TCP:
            tcp_open();
            break;
        default:
            break;  // demo: nothing to open
    }
}

void frame_send(const uint8_t* bytes, int len) {
    if (!bytes || len <= 0) return;
    switch (app.link_type) {
        case LINK_SERIAL:
            serial_transport_send(bytes, len);
            break;
        case LINK_UDP:
            udp_send(bytes, len);
            break;
        case LINK_TCP:
            tcp_send(bytes, len);
            break;
        default:
            break;  // demo and stopped links send nothing
    }
    if (app.print_sent_frames) hex_dump("S: ", bytes, len);
}

int transport_receive(ring_buffer* queue) {
    if (!queue) return 0;
    switch (app.link_type) {
        case LINK_SERIAL:
            return serial_transport_receive(queue);
        case LINK_UDP:
            return udp_receive(queue);
        case LINK_TCP:
            return tcp_receive(queue);
        default:
            return 0;
    }
}

void transport_close() {
    switch (app.link_type) {
        case LINK_SERIAL:
            serial_transport_close();
            break;
        case LINK_UDP:
            udp_close();
            break;
        case LINK_TCP:
            tcp_close();
            break;
        default:
            break;
    }
}

int fifo_to_queue(ring_buffer* queue, byte_fifo* fifo) {
    uint8_t staging[FIFO_CHUNK_MAX];
    // Only what the queue can take leaves the fifo; the rest waits for the next pass.
    const int32_t room = queue->capacity - ring_count(queue);
    const int32_t available = fifo_count(fifo);
    int n = 0;
    while (n < FIFO_CHUNK_MAX && n < room && n < available && fifo_pop(fifo, &staging[n]))
        ++n;
    if (n == 0) return 0;
    ring_write(queue, staging, n);
    return n;
}

bool link_is_presence_probe(const uint8_t* frame, int len) {
    return app.link_type == LINK_SERIAL && len == static_cast<int>(sizeof PRESENCE_PROBE_FRAME) &&
           std::memcmp(frame, PRESENCE_PROBE_FRAME, sizeof PRESENCE_PROBE_FRAME) == 0;
}

void transport_reset() {
    serial_transport_close();
    udp_close();
    tcp_close();
    peer_address_set(0);
    link_config = link_settings{};
}
