/*
 * Checks a byte fifo alone, then between a producer thread and the test thread, and last as the
 * source that fifo_to_queue() moves into a ring queue. The fifo works in storage supplied by the
 * caller, which must therefore live as long as the fifo.
 */
#include "link/byte_fifo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "link/frame.h"
#include "link/transport.h"

namespace {

TEST(ByteFifo, HoldsOneLessThanItsSize) {
    uint8_t storage[8];
    byte_fifo f;
    fifo_init(&f, storage, 8);
    for (int k = 0; k < 7; ++k)
        EXPECT_TRUE(fifo_push(&f, static_cast<uint8_t>(k)));
    EXPECT_FALSE(fifo_push(&f, 99)) << "the eighth byte is lost";
    EXPECT_EQ(fifo_count(&f), 7);
    uint8_t b = 0;
    for (int k = 0; k < 7; ++k) {
        ASSERT_TRUE(fifo_pop(&f, &b));
        // Reading back 0 to 6 also shows that the refused 99 overwrote nothing.
        EXPECT_EQ(b, k);
    }
    EXPECT_FALSE(fifo_pop(&f, &b));
    EXPECT_EQ(fifo_count(&f), 0);
}

TEST(ByteFifo, CountAcrossTheWrap) {
    uint8_t storage[8];
    byte_fifo f;
    fifo_init(&f, storage, 8);
    uint8_t b = 0;
    // Five rounds of five push 25 bytes through 8 places, so the positions pass the end of the
    // storage several times.
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < 5; ++k)
            ASSERT_TRUE(fifo_push(&f, static_cast<uint8_t>(round + k)));
        EXPECT_EQ(fifo_count(&f), 5);
        for (int k = 0; k < 5; ++k) {
            ASSERT_TRUE(fifo_pop(&f, &b));
            EXPECT_EQ(b, round + k);
        }
    }
}

TEST(ByteFifo, ProducerThreadDeliversEveryByteInOrder) {
    constexpr int TOTAL = 200000;
    uint8_t storage[TRANSPORT_FIFO_SIZE];
    byte_fifo f;
    fifo_init(&f, storage, TRANSPORT_FIFO_SIZE);
    // Both loops stop at this time, so a lost byte ends in a failed check and not in a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::thread producer([&] {
        for (int k = 0; k < TOTAL && std::chrono::steady_clock::now() < deadline;) {
            if (fifo_push(&f, static_cast<uint8_t>(k * 7))) {
                // Moves on only after a successful push; a full fifo means the same byte is tried
                // again.
                ++k;
            } else {
                std::this_thread::yield();
            }
        }
    });
    int received = 0;
    int mismatches = 0;
    while (received < TOTAL && std::chrono::steady_clock::now() < deadline) {
        uint8_t b = 0;
        if (!fifo_pop(&f, &b)) {
            std::this_thread::yield();
            continue;
        }
        // Multiples of 7 cut to 8 bits repeat only after 256 bytes, so a lost or swapped byte
        // shows up as a mismatch.
        if (b != static_cast<uint8_t>(received * 7)) ++mismatches;
        ++received;
    }
    producer.join();
    EXPECT_EQ(received, TOTAL);
    EXPECT_EQ(mismatches, 0);
}

class FifoToQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        core_state_reset();
        fifo_init(&fifo, storage, TRANSPORT_FIFO_SIZE);
    }
    // Ignores refused pushes, so n must fit into the fifo.
    void fill(int n) {
        for (int k = 0; k < n; ++k)
            fifo_push(&fifo, static_cast<uint8_t>(k));
    }
    uint8_t storage[TRANSPORT_FIFO_SIZE];
    byte_fifo fifo;
};

TEST_F(FifoToQueue, MovesAtMost320BytesPerStep) {
    auto q = ring_create(RECEIVE_QUEUE_SIZE, false);
    fill(1000);
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 320);
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 320);
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 320);
    // Three full steps move 960 of the 1000 bytes, which leaves 40.
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 40);
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 0);
    EXPECT_EQ(ring_count(q.get()), 1000);
    uint8_t b = 0;
    ring_peek(q.get(), 999, &b);
    EXPECT_EQ(b, static_cast<uint8_t>(999));
}

// Only what the queue can take leaves the fifo; the rest follows once the queue has room.
TEST_F(FifoToQueue, WhatDoesNotFitWaitsInTheFifo) {
    auto q = ring_create(100, false);
    fill(150);
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 100);
    EXPECT_EQ(ring_count(q.get()), 100);
    EXPECT_EQ(fifo_count(&fifo), 50);
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 0) << "a full queue takes nothing";
    // Makes room for the 50 bytes still waiting.
    ring_drop(q.get(), 100);
    EXPECT_EQ(fifo_to_queue(q.get(), &fifo), 50);
    EXPECT_EQ(fifo_count(&fifo), 0);
}

}  // namespace
