#pragma once
// State of the protocol engine shared by its source files (engine, inbound, outbound). Not
// for use outside protocol/.
#include <array>
#include <cstdint>
#include <memory>

#include "link/frame.h"
#include "model/strip_model.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
#include "protocol/pending.h"

namespace engine_detail {

// Bits of transfer_context::arrived, one per transfer message type.
enum : uint8_t {
    ARRIVED_SCENE_VALUES = 1 << 0,  // 90
    ARRIVED_SCENE_WRITE = 1 << 1,   // 91
    ARRIVED_SCENE_COMMIT = 1 << 2,  // 92
    ARRIVED_SCENE_NAME = 1 << 3,    // 93
    ARRIVED_NAME_WRITE = 1 << 4,    // 94
    ARRIVED_TITLE = 1 << 5,         // 106
    ARRIVED_TITLE_WRITE = 1 << 6,   // 107
};
uint8_t arrived_bit(uint8_t type);

struct transfer_context {
    uint8_t scene = 0;
    uint16_t first = 0;  // expected first index (read) or first index last sent (write)
    uint8_t slot = 0;    // slot last asked or sent
    uint8_t arrived = 0;
};

// A pending mode recall or save.
struct mode_request {
    uint8_t mode = 0;  // 0 = none
    uint8_t attempts = 0;
    uint8_t countdown = 0;
};

// A one-shot timer run by the pump.
struct one_shot {
    bool armed = false;
    uint32_t started = 0;
};

// Credits for write frames sent between ticks, and the least gap between such a frame and the
// write frame before it: with at most one tick frame in any 5 ms, never more than five.
inline constexpr uint8_t WRITE_CREDITS_MAX = 4;
inline constexpr uint32_t WRITE_FRESH_GAP_MS = 2;

struct engine_state {
    std::unique_ptr<ring_buffer> ring;
    uint8_t rx[FRAME_BUFFER_SIZE] = {};

    pending_marks<MODE_COUNT> mode_name_reads, mode_name_writes;
    pending_marks<STRIP_NAME_SLOTS> strip_name_reads, strip_name_writes;
    // Writes whose last attempt went out: awaited one resend period more, then given up and
    // read back, so the surface never keeps showing a value the mixer may not have.
    pending_marks<PARAM_COUNT> write_finals;
    pending_marks<MODE_COUNT> mode_name_finals;
    pending_marks<STRIP_NAME_SLOTS> strip_name_finals;
    uint32_t writes_given_up = 0;
    // Rounds of attempts each read has had without an answer, and reads given up after all.
    std::array<uint8_t, PARAM_COUNT> read_rounds{};
    uint32_t reads_given_up = 0;
    mode_request recall, save;
    bool recall_succeeded = false;
    bool save_succeeded = false;

    char mode_names[MODE_COUNT][MODE_NAME_SIZE] = {};
    std::array<uint16_t, PARAM_COUNT> scene_values{};
    char scene_names[SCENE_NAME_SLOTS][SCENE_NAME_SIZE] = {};
    char scene_title[SCENE_NAME_SIZE] = {};
    transfer_context xfer;

    // Pump bookkeeping: previous pending flags for the edge detectors, the latch, the time
    // the next tick is due.
    bool tick_started = false;
    uint32_t next_tick = 0;
    bool prev_reads_pending = false;
    bool prev_writes_pending = false;
    bool prev_strip_reads_pending = false;
    bool read_finished = false;
    bool lock_seen = false;
    bool identity_stopped = false;

    // Writes between ticks: a tick that sent no write frame leaves its slot as a credit for
    // one frame sent at once (at most WRITE_CREDITS_MAX held), so the data center sees no
    // more write frames than ticks plus that handful. Ids sent that way since the last tick
    // wait for the tick with any later change.
    uint8_t write_credits = WRITE_CREDITS_MAX;
    bool write_frame_sent = false;
    uint32_t last_write_frame = 0;
    std::array<uint32_t, (PARAM_COUNT + 31) / 32> sent_since_tick{};

    // Panel indicators: two words, changed flags, the flush and refresh timers.
    uint16_t lamp_words[2] = {};
    bool lamp_changed[2] = {};
    one_shot lamp_flush;
    one_shot panel_refresh_timer;
};

engine_state& engine();

// Sends a type-57/58 text; a dump of a frame that carries a password shows it masked.
int send_kv(uint8_t type, const char* text, size_t len);
// Builds and sends one frame; 0 when it does not fit the transmit buffer.
int send_message(uint8_t type, const uint8_t* payload, int len);

// Forgets the data center through the installed link.
void peer_clear();
// Runs due one-shot timers (lamp flush, panel refresh).
void timers_run();
// Every id marked for reading from scratch; volatile ids only refreshed when skipped.
void mark_all_reads(bool skip_volatile);

}  // namespace engine_detail
