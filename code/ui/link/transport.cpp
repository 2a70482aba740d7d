#include "link/transport.h"

#include <atomic>
#include <cstring>

#include "core/app_state.h"
#include "link/transport_parts.h"

link_settings link_config;

namespace {

std::atomic<uint32_t> peer{0};

// The transport of each link type, the link's one choice. Demo and stopped links have none:
// they send and receive nothing. The type is looked up at each call, so a link stopped under
// way falls silent at once.
struct link_transport {
    uint32_t type;
    const transport_ops* ops;
};
constexpr link_transport TRANSPORTS[] = {
    {LINK_SERIAL, &serial_transport_ops},
    {LINK_UDP, &udp_transport_ops},
    {LINK_TCP, &tcp_transport_ops},
};

const transport_ops* transport_of(uint32_t type) {
    for (const link_transport& t : TRANSPORTS)
        if (t.type == type) return t.ops;
    return nullptr;
}

}  // namespace

void peer_address_set(uint32_t address) {
    peer.store(address, std::memory_order_release);
}

uint32_t peer_address_get() {
    return peer.load(std::memory_order_acquire);
}

void transport_open() {
    if (const transport_ops* t = transport_of(app.link_type)) t->open();
}

void frame_send(const uint8_t* bytes, int len) {
    if (!bytes || len <= 0) return;
    if (const transport_ops* t = transport_of(app.link_type)) t->send(bytes, len);
    if (app.print_sent_frames) hex_dump("S: ", bytes, len);
}

int transport_receive(ring_buffer* queue) {
    if (!queue) return 0;
    const transport_ops* t = transport_of(app.link_type);
    return t ? t->receive(queue) : 0;
}

void transport_close() {
    if (const transport_ops* t = transport_of(app.link_type)) t->close();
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
    for (const link_transport& t : TRANSPORTS)
        t.ops->close();
    peer_address_set(0);
    link_config = link_settings{};
}
