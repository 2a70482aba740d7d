/*
 * Turns a received byte stream into checked frames and payloads into frames ready to send.
 * ring_write adds bytes at write_pos and ring_drop moves read_pos past the oldest; frame_extract
 * works at the head of the queue and can leave an incomplete frame there for a later call. Equal
 * positions mean empty or full, and is_full tells which, so whatever moves a position must also
 * settle that flag. The queue takes no lock.
 */
#include "link/frame.h"

#include <cstring>
#include <new>
#include <string>

#include "core/clock.h"
#include "core/crc16.h"
#include "core/log.h"

namespace {

// The sum comes in as 64 bits because a position plus an offset can pass the int32_t range when
// the capacity is near RING_CAPACITY_MAX.
int32_t wrap(const ring_buffer* q, int64_t pos) {
    return static_cast<int32_t>(pos % q->capacity);
}

bool crc_matches(const uint8_t* bytes, int n) {
    return crc16_modbus(bytes, static_cast<size_t>(n)) == get_be16(bytes + n);
}

}  // namespace

std::unique_ptr<ring_buffer> ring_create(int32_t capacity, bool overwrite) {
    if (capacity <= 0 || capacity > RING_CAPACITY_MAX) return nullptr;
    auto q = std::unique_ptr<ring_buffer>(new (std::nothrow) ring_buffer);
    if (!q) return nullptr;
    q->storage.reset(new (std::nothrow) uint8_t[capacity]);
    if (!q->storage) return nullptr;
    q->capacity = capacity;
    q->overwrite = overwrite ? 1 : 0;
    return q;
}

int32_t ring_count(const ring_buffer* q) {
    if (q->is_full) return q->capacity;
    // A write position behind the read position means the content wraps: capacity 8, read_pos 6
    // and write_pos 2 give -4 + 8 = 4 bytes.
    int32_t n = q->write_pos - q->read_pos;
    return n < 0 ? n + q->capacity : n;
}

int ring_peek(const ring_buffer* q, int32_t offset, uint8_t* out) {
    if (offset < 0 || offset >= ring_count(q)) return 0;
    *out = q->storage[wrap(q, int64_t{q->read_pos} + offset)];
    return 1;
}

int32_t ring_copy_out(const ring_buffer* q, uint8_t* dest, int32_t n, int32_t offset) {
    int32_t count = ring_count(q);
    if (n <= 0 || offset < 0 || offset >= count) return 0;
    int32_t todo = n < count - offset ? n : count - offset;
    int32_t start = wrap(q, int64_t{q->read_pos} + offset);
    int32_t first = todo < q->capacity - start ? todo : q->capacity - start;
    std::memcpy(dest, &q->storage[start], static_cast<size_t>(first));
    std::memcpy(dest + first, &q->storage[0], static_cast<size_t>(todo - first));
    return todo;
}

int32_t ring_drop(ring_buffer* q, int32_t n) {
    int32_t count = ring_count(q);
    if (n <= 0 || count == 0) return 0;
    int32_t todo = n < count ? n : count;
    q->read_pos = wrap(q, int64_t{q->read_pos} + todo);
    // At least one byte has gone, so equal positions now mean empty.
    q->is_full = 0;
    return todo;
}

int ring_write(ring_buffer* q, const uint8_t* data, int32_t len) {
    if (len <= 0 || len > q->capacity) return 0;
    int32_t free_space = q->capacity - ring_count(q);
    if (free_space < len) {
        if (!q->overwrite) return 0;
        ring_drop(q, len - free_space);
    }
    int32_t first = len < q->capacity - q->write_pos ? len : q->capacity - q->write_pos;
    if (data) {
        std::memcpy(&q->storage[q->write_pos], data, static_cast<size_t>(first));
        std::memcpy(&q->storage[0], data + first, static_cast<size_t>(len - first));
    } else {
        std::memset(&q->storage[q->write_pos], 0, static_cast<size_t>(first));
        std::memset(&q->storage[0], 0, static_cast<size_t>(len - first));
    }
    q->write_pos = wrap(q, int64_t{q->write_pos} + len);
    // len is at least 1 here, so positions that meet after a write mean full, not empty.
    q->is_full = q->write_pos == q->read_pos ? 1 : 0;
    return 1;
}

void ring_clear(ring_buffer* q) {
    q->write_pos = 0;
    q->read_pos = 0;
    q->is_full = 0;
}

int frame_build(uint8_t* out, int capacity, uint8_t type, const uint8_t* payload, int payload_len) {
    if (payload_len < 0 || payload_len + FRAME_HEADER_SIZE > 0xFF) return 0;
    int total = payload_len + FRAME_OVERHEAD;
    if (capacity < total) return 0;
    int len = payload_len + FRAME_HEADER_SIZE;
    // The payload moves before the header is written, since it may overlap the first bytes of out.
    if (payload != out + FRAME_HEADER_SIZE && payload_len > 0)
        std::memmove(out + FRAME_HEADER_SIZE, payload, static_cast<size_t>(payload_len));
    out[0] = FRAME_START;
    out[1] = static_cast<uint8_t>(len);
    out[2] = type;
    // The CRC covers the header too, so it comes last; a one-byte payload gives len 4, the CRC at
    // out[4] and out[5], and total 6.
    put_be16(out + len, crc16_modbus(out, static_cast<size_t>(len)));
    return total;
}

int frame_extract(ring_buffer* q, uint8_t* out, int capacity, bool resync,
                  frame_type_filter known) {
    for (;;) {
        uint8_t b = 0;
        if (!ring_peek(q, 0, &b)) return 0;
        if (b != FRAME_START) {
            ring_drop(q, 1);  // garbage before a start byte
            continue;
        }
        const int32_t count = ring_count(q);
        uint8_t len = 0, type = 0;
        const bool complete = count >= FRAME_OVERHEAD && ring_peek(q, 1, &len) && count >= len + 2;
        if (!complete) {
            const bool never = count >= q->capacity;
            // With fewer than three bytes queued the TYPE is not there yet, so the start is not
            // judged foreign.
            const bool foreign = known && ring_peek(q, 2, &type) && !known(type);
            if (resync && (never || foreign)) {
                ring_drop(q, 1);
                continue;
            }
            return 0;  // wait for the rest
        }
        const int32_t c = len + 2;
        if (c > capacity) {
            ring_drop(q, c);
            return -1;
        }
        ring_copy_out(q, out, c, 0);
        if (crc_matches(out, len)) {
            ring_drop(q, c);
            return c;
        }
        // Only the start byte goes, because a real frame may begin among the bytes its LEN
        // claimed.
        ring_drop(q, 1);  // a false start byte
    }
}

bool frame_is_valid(const uint8_t* data, int len) {
    if (len < 2 || data[0] != FRAME_START) return false;
    int n = data[1];
    // The CRC then sits at bytes 262 and 263, so the datagram must hold at least 264 bytes.
    if (n == 0xFF && len >= 3 && data[2] == 0xFF) n = FRAME_EXTENDED_CRC_AT;
    if (len < n + 2) return false;
    return crc_matches(data, n);
}

void hex_dump(const char* prefix, const uint8_t* bytes, int len) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(static_cast<size_t>(len > 0 ? len : 0) * 2);
    for (int k = 0; k < len; ++k) {
        hex.push_back(digits[bytes[k] >> 4]);
        hex.push_back(digits[bytes[k] & 0x0F]);
    }
    log_printf("%s%s ts: %u\n", prefix, hex.c_str(), tick_ms());
}
