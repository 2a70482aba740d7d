#pragma once
// The byte-stream transport to the data center, chosen by app.link_type: serial, UDP, TCP or
// demo. Sends and receive steps run on the user-interface thread; the serial and UDP readers
// run on their own threads and hand bytes over through lock-free byte_fifo queues.
#include <cstdint>

#include "link/byte_fifo.h"
#include "link/frame.h"

// Endpoints of the link. Defaults are the product's; tests move them to free ports.
struct link_settings {
    uint32_t loopback = 0x7F000001;            // 127.0.0.1, host order
    uint16_t udp_port = DATA_CENTER_UDP_PORT;  // the data center's port on every peer
    uint16_t tcp_port = DATA_CENTER_TCP_PORT;  // TCP transport, on the loopback address
    uint16_t probe_port = LOCAL_PROBE_PORT;    // local side of the presence probe (0: any)
    const char* serial_device = QX_SERIAL_DEVICE;
    uint32_t serial_baud = 128000;
};

extern link_settings link_config;

constexpr int FIFO_CHUNK_MAX = 320;     // bytes moved per receive step from a reader's queue
constexpr int UDP_DATAGRAM_MAX = 1024;  // larger datagrams are dropped whole
// The UDP reader's queue holds any datagram up to UDP_DATAGRAM_MAX whole, so a datagram that
// does not fit now waits in the socket until it does, and none is ever cut.
constexpr int32_t UDP_FIFO_SIZE = 2 * UDP_DATAGRAM_MAX;
static_assert(UDP_FIFO_SIZE - 1 >= UDP_DATAGRAM_MAX, "a whole datagram must fit the fifo");
constexpr int TCP_RECEIVE_MAX = 1024;
constexpr uint32_t TCP_RECONNECT_AFTER_MS = 5000;  // reconnect when disconnected for longer
constexpr uint32_t TCP_CONNECT_TIMEOUT_MS = 2001;  // abandon a connection attempt

// The data center's IPv4 address in network order, 0 for none. Set by the device list's
// "Connect"; the UDP link sends only to it and accepts only datagrams from it.
void peer_address_set(uint32_t address);
uint32_t peer_address_get();

// Opens the transport named by app.link_type (once, at start).
void transport_open();
// Sends one built frame; dumps it with "S: " when app.print_sent_frames is set.
void frame_send(const uint8_t* bytes, int len);
// Moves newly received bytes into the receive queue; returns how many (0 when none).
int transport_receive(ring_buffer* queue);
// Closes the transport named by app.link_type and frees its resources.
void transport_close();

// Pops up to FIFO_CHUNK_MAX bytes from a reader's queue into the receive queue (the chunk is
// refused whole when it does not fit there); returns the number popped.
int fifo_to_queue(ring_buffer* queue, byte_fifo* fifo);

// On the serial link the data center probes the surface with the presence probe; true when
// `frame` is that probe on a serial link (the engine then sends the fixed answer).
bool link_is_presence_probe(const uint8_t* frame, int len);

// TCP connection state, visible for the status display and tests.
enum : int { TCP_DISCONNECTED = 0, TCP_CONNECTING = 1, TCP_CONNECTED = 2 };
struct tcp_status {
    bool open;
    int state;
    uint32_t state_since;
};
tcp_status tcp_status_get();

// Closes every transport, clears the peer and restores link_config (tests start from here).
void transport_reset();
