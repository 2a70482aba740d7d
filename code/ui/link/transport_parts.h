#pragma once
// The transports behind transport_open / frame_send / transport_receive / transport_close:
// one table of operations each, as a driver keeps its backends. transport.cpp picks the one
// of the link type; nothing else calls them.
#include <cstdint>

#include "link/frame.h"
#include "link/transport.h"

struct transport_ops {
    void (*open)();
    void (*send)(const uint8_t* bytes, int len);
    // One receive step: moves what has arrived into the queue, returns how many bytes.
    int (*receive)(ring_buffer* queue);
    // Closes and frees; harmless when not open.
    void (*close)();
};

extern const transport_ops serial_transport_ops;
extern const transport_ops udp_transport_ops;
extern const transport_ops tcp_transport_ops;

// The open serial port, or none (tests watch its reader).
struct serial_port;
serial_port* serial_transport_port();
