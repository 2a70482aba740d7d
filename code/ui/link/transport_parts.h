#pragma once
// The individual transports behind transport_open / frame_send / transport_receive /
// transport_close; only transport.cpp calls these.
#include <cstdint>

#include "link/frame.h"
#include "link/transport.h"

void udp_open();
void udp_send(const uint8_t* bytes, int len);
int udp_receive(ring_buffer* queue);
void udp_close();

void tcp_open();
void tcp_send(const uint8_t* bytes, int len);
int tcp_receive(ring_buffer* queue);
void tcp_close();

void serial_transport_open();
void serial_transport_send(const uint8_t* bytes, int len);
int serial_transport_receive(ring_buffer* queue);
void serial_transport_close();
// The open serial port, or none (tests watch its reader).
struct serial_port;
serial_port* serial_transport_port();
