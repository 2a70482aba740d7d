/*
 * A ring buffer in storage that the caller owns, where equal indices mean empty.
 */
#include "link/byte_fifo.h"

void fifo_init(byte_fifo* f, uint8_t* storage, int32_t size) {
    f->storage = storage;
    f->fifo_size = size;
    f->read_index.store(0, std::memory_order_relaxed);
    f->write_index.store(0, std::memory_order_release);
}

int fifo_push(byte_fifo* f, uint8_t b) {
    if (f->fifo_size < 2) return 0;
    int32_t w = f->write_index.load(std::memory_order_relaxed);
    int32_t next = w + 1 == f->fifo_size ? 0 : w + 1;
    // One slot stays free, or a full queue would look empty: with size 4, read 0 and write 3, the
    // push is refused at 3 bytes.
    if (next == f->read_index.load(std::memory_order_acquire)) return 0;
    f->storage[w] = b;
    f->write_index.store(next, std::memory_order_release);
    return 1;
}

int fifo_pop(byte_fifo* f, uint8_t* out) {
    int32_t r = f->read_index.load(std::memory_order_relaxed);
    if (r == f->write_index.load(std::memory_order_acquire)) return 0;
    *out = f->storage[r];
    f->read_index.store(r + 1 == f->fifo_size ? 0 : r + 1, std::memory_order_release);
    return 1;
}

int32_t fifo_count(const byte_fifo* f) {
    // Negative once the writer has wrapped: size 8, write 1 and read 6 give -5, so 3 bytes.
    int32_t n = f->write_index.load(std::memory_order_acquire) -
                f->read_index.load(std::memory_order_acquire);
    return n < 0 ? n + f->fifo_size : n;
}
