#pragma once
// Frames on the link to the data center and the receive queue in which the byte stream is
// reassembled. Everything here belongs to the user-interface thread.
#include <cstdint>
#include <memory>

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

// Takes one complete, CRC-valid frame out of the queue (with everything before it) into
// `out`: its length, 0 when none is complete yet, -1 when an oversize frame was discarded.
int frame_extract(ring_buffer* q, uint8_t* out, int capacity, bool lenient);

// True when a received datagram starts with a valid frame (including the extended form whose
// LEN and TYPE are both 0xFF and whose CRC covers 262 bytes). Never reads beyond `len`.
bool frame_is_valid(const uint8_t* data, int len);

// Trace line: prefix, the bytes as "%02X" without separators, " ts: <tick>\n".
void hex_dump(const char* prefix, const uint8_t* bytes, int len);
