#pragma once
// Frames on the link to the data center: their layout, the identity exchange, the ports, and
// the receive queue in which the byte stream is reassembled. Everything here belongs to the
// user-interface thread.
#include <cstdint>
#include <memory>

// ---- Frame layout -------------------------------------------------------------------------
// 0x80, LEN (payload length + 3), TYPE, payload, CRC-16/MODBUS of the first LEN bytes stored
// high byte first.
constexpr uint8_t FRAME_START = 0x80;
constexpr int FRAME_HEADER_SIZE = 3;        // start, LEN, TYPE
constexpr int FRAME_OVERHEAD = 5;           // header + CRC
constexpr int FRAME_BUFFER_SIZE = 256;      // transmit and receive buffers
constexpr int FRAME_PAYLOAD_MAX = 251;      // what fits a 256-byte transmit buffer
constexpr int FRAME_EXTENDED_CRC_AT = 262;  // whole-datagram check of LEN = TYPE = 0xFF

// ---- Identity and presence ---------------------------------------------------------------
// The mixer model the surface serves: identity reply, discovery and scene files.
constexpr uint16_t DEVICE_CODE = 0xE002;
constexpr uint8_t DEVICE_SUBCODE = 0x30;

// Identity request and reply (TYPE 0); discovery and the engine both use it.
constexpr uint8_t MSG_IDENTITY = 0;

// Identity reply, frame offsets: 3 unused, 4..5 device code, 6 sub-code, 7 unused, 8.. name
// ending at the first zero byte or at the CRC.
constexpr int IDENTITY_CODE_AT = 4;
constexpr int IDENTITY_SUBCODE_AT = 6;
constexpr int IDENTITY_NAME_AT = 8;
constexpr int IDENTITY_MIN_FRAME = 10;  // smaller replies carry no code to check

// Fixed frames: the identity request (TYPE 0, payload 00), the presence probe (TYPE 6,
// payload 00 00, reads parameter 0) and the surface's answer to a probe on the serial link.
constexpr uint8_t IDENTITY_REQUEST_FRAME[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
constexpr uint8_t PRESENCE_PROBE_FRAME[] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
constexpr uint8_t PRESENCE_ANSWER_FRAME[] = {0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13};

// ---- Ports --------------------------------------------------------------------------------
constexpr uint16_t DATA_CENTER_UDP_PORT = 8086;
constexpr uint16_t DATA_CENTER_TCP_PORT = 8087;
constexpr uint16_t LOCAL_PROBE_PORT = 1080;  // the surface's side of the presence probe

// Big-endian words of frames and payloads.
inline uint16_t get_be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline void put_be16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Byte queue of fixed capacity. Without overwrite a write that does not fit is refused whole;
// with overwrite the oldest bytes make room.
struct ring_buffer {
    int32_t write_pos = 0;
    int32_t read_pos = 0;
    std::unique_ptr<uint8_t[]> storage;
    int32_t capacity = 0;
    uint8_t overwrite = 0;
    uint8_t is_full = 0;
};

constexpr int32_t RING_CAPACITY_MAX = 2147483615;
constexpr int32_t RECEIVE_QUEUE_SIZE = 1024;

// Empty queue, or none when capacity is not 1..RING_CAPACITY_MAX or memory is short.
std::unique_ptr<ring_buffer> ring_create(int32_t capacity, bool overwrite);
int32_t ring_count(const ring_buffer* q);
// 1 and the byte `offset` places after the oldest, 0 when there is none.
int ring_peek(const ring_buffer* q, int32_t offset, uint8_t* out);
// Copies without removing; returns the number copied.
int32_t ring_copy_out(const ring_buffer* q, uint8_t* dest, int32_t n, int32_t offset);
// Removes up to n oldest bytes; returns the number removed.
int32_t ring_drop(ring_buffer* q, int32_t n);
// 1 when stored, 0 when refused. A null `data` stores len zero bytes.
int ring_write(ring_buffer* q, const uint8_t* data, int32_t len);
void ring_clear(ring_buffer* q);

// Builds 0x80, LEN, TYPE, payload, CRC into `out`; returns payload_len + 5, or 0 when it does
// not fit `capacity` or LEN would not fit one byte. `payload` may already be `out` + 3.
int frame_build(uint8_t* out, int capacity, uint8_t type, const uint8_t* payload, int payload_len);

// Which TYPE bytes the receiver knows; a frame start of another type is not waited for.
using frame_type_filter = bool (*)(uint8_t type);

// Takes one complete, CRC-valid frame out of the queue (with everything before it) into
// `out`: its length, 0 when none is complete yet, -1 when an oversize frame was discarded.
// Bytes before a start byte, and a complete frame start whose CRC fails, are skipped one byte
// at a time. An incomplete frame at the head is waited for; with `resync` (the pump's second
// pass) it is skipped instead when it can never complete (the queue is full) or its TYPE is
// one `known` rejects. Bytes inside a frame are never searched for frames: its payload is
// written by others (names, network lists) and may hold whole frames.
int frame_extract(ring_buffer* q, uint8_t* out, int capacity, bool resync,
                  frame_type_filter known = nullptr);

// True when a received datagram starts with a valid frame (including the extended form whose
// LEN and TYPE are both 0xFF and whose CRC covers 262 bytes). Never reads beyond `len`.
bool frame_is_valid(const uint8_t* data, int len);

// Trace line: prefix, the bytes as "%02X" without separators, " ts: <tick>\n".
void hex_dump(const char* prefix, const uint8_t* bytes, int len);
