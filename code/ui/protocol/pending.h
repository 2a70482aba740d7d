#pragma once
// Pending marks with retry state: one bit and one state byte per entry plus a pending flag.
// Used for the parameter writes and reads here, and by the outbound schedulers for the
// mode-name and strip-name transfers.
#include <array>
#include <cstddef>
#include <cstdint>

// Retry state byte: bits 7..6 carried unchanged, bits 5..3 attempts left, bits 2..0 wait.
inline constexpr uint8_t RETRY_CARRIED_MASK = 0xC0;
inline constexpr uint8_t RETRY_FRESH = 0x20;  // four attempts, no wait
inline constexpr uint8_t RETRY_WAIT_AFTER_SEND = 5;

constexpr uint8_t retry_fresh(uint8_t state) {
    return static_cast<uint8_t>((state & RETRY_CARRIED_MASK) | RETRY_FRESH);
}
// Attempts and wait dropped, carried bits kept: the entry is settled.
constexpr uint8_t retry_settled(uint8_t state) {
    return static_cast<uint8_t>(state & RETRY_CARRIED_MASK);
}
constexpr int retry_attempts(uint8_t state) {
    return (state >> 3) & 7;
}
constexpr int retry_wait(uint8_t state) {
    return state & 7;
}
constexpr uint8_t retry_make(uint8_t state, int attempts, int wait) {
    return static_cast<uint8_t>((state & RETRY_CARRIED_MASK) | ((attempts & 7) << 3) | (wait & 7));
}

enum retry_action : uint8_t {
    RETRY_HOLD = 0,       // waiting; not sent this time
    RETRY_SEND = 1,       // send; attempts remain
    RETRY_SEND_LAST = 2,  // send for the last time; the caller clears the pending bit
};

// One look at an entry whose attempts are non-zero.
constexpr retry_action retry_step(uint8_t& state) {
    const int wait = retry_wait(state);
    if (wait != 0) {
        state = retry_make(state, retry_attempts(state), wait - 1);
        return RETRY_HOLD;
    }
    const int attempts = retry_attempts(state);
    if (attempts - 1 > 0) {
        state = retry_make(state, attempts - 1, RETRY_WAIT_AFTER_SEND);
        return RETRY_SEND;
    }
    state = retry_make(state, 0, 0);
    return RETRY_SEND_LAST;
}

template <size_t N>
struct pending_marks {
    static constexpr size_t size = N;

    std::array<uint32_t, (N + 31) / 32> bits{};
    std::array<uint8_t, N> state{};
    bool pending = false;  // set with any bit; cleared by a full scan that finds none

    bool test(size_t i) const { return i < N && ((bits[i / 32] >> (i % 32)) & 1u) != 0; }
    // Bit set, fresh state, pending flag set.
    void mark(size_t i) {
        if (i >= N) return;
        bits[i / 32] |= 1u << (i % 32);
        state[i] = retry_fresh(state[i]);
        pending = true;
    }
    // Fresh state without setting the bit.
    void refresh(size_t i) {
        if (i < N) state[i] = retry_fresh(state[i]);
    }
    // Acknowledged or answered: bit cleared, state settled.
    void settle(size_t i) {
        if (i >= N) return;
        bits[i / 32] &= ~(1u << (i % 32));
        state[i] = retry_settled(state[i]);
    }
    // Bit cleared, state untouched (the last attempt was used).
    void unmark(size_t i) {
        if (i < N) bits[i / 32] &= ~(1u << (i % 32));
    }
    bool any() const {
        for (uint32_t w : bits)
            if (w != 0) return true;
        return false;
    }
    // Every bit and the pending flag cleared; state bytes kept.
    void drop_all() {
        bits.fill(0);
        pending = false;
    }
    void reset() { *this = pending_marks{}; }
};
