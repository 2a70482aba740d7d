#pragma once
// Single-producer, single-consumer byte queue between a transport's reader thread and the
// user-interface thread. Each side advances only its own index, after touching the byte, with
// release ordering; the other side reads it with acquire ordering. No lock.
#include <atomic>
#include <cstdint>

static_assert(std::atomic<int32_t>::is_always_lock_free, "byte_fifo needs lock-free indices");

// Holds at most fifo_size - 1 bytes.
struct byte_fifo {
    uint8_t* storage = nullptr;
    int32_t fifo_size = 0;
    std::atomic<int32_t> read_index{0};
    std::atomic<int32_t> write_index{0};
};

constexpr int32_t TRANSPORT_FIFO_SIZE = 1024;

void fifo_init(byte_fifo* f, uint8_t* storage, int32_t size);
// Producer side: 1 when stored, 0 when full (the byte is lost).
int fifo_push(byte_fifo* f, uint8_t b);
// Consumer side: 1 and the oldest byte, 0 when empty.
int fifo_pop(byte_fifo* f, uint8_t* out);
int32_t fifo_count(const byte_fifo* f);
