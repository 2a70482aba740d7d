#pragma once
// The protocol engine: the pump that the main loop runs on every pass, the byte path to the
// transport, and the receive-side stores (mode names, scene transfer buffers and context, mode
// results). Free of Qt; only the user-interface thread touches it.
#include <cstdint>
#include <span>

#include "link/frame.h"
#include "protocol/param_table.h"

// The link underneath the engine. The default uses the transport of link/transport.h; tests
// install their own to feed bytes and capture frames.
struct protocol_io {
    virtual ~protocol_io() = default;
    // Moves newly received bytes into the queue; returns how many.
    virtual int receive(ring_buffer* queue);
    // Sends one built frame; dumps it with "S: " when app.print_sent_frames is set.
    virtual void send(const uint8_t* frame, int len);
    // Forgets the data center (identity mismatch).
    virtual void peer_clear();
};

// Installs the link (not owned); null restores the transport.
void protocol_io_set(protocol_io* io);

// build_ui step 4: factory defaults into the table, the sixteen default mode names and an
// empty receive queue.
void protocol_init();
// A fresh engine for tests: empty stores and marks, default mode names, empty receive
// queue, no pending recall or save, lamps dark, timers stopped. The parameter table, the
// strip names and `app` are reset by their own owners; core_state_reset (app/) resets all.
void protocol_reset();

// One pass: receive, extract (strict, then resynchronising), handle every frame, edge detectors,
// the read scheduler, the other schedulers once per 20 ms tick (a late pass runs the ticks
// it missed), the engine's timers, the media scanner's tick.
void protocol_pump();

// The 1024-byte receive queue.
ring_buffer* protocol_ring();

// Sends one frame through the installed link.
void protocol_send(const uint8_t* frame, int len);

// ---- Receive-side stores ----

inline constexpr int MODE_NAME_SIZE = 32;
inline constexpr int SCENE_NAME_SLOTS = 64;
inline constexpr int SCENE_NAME_SIZE = 32;
inline constexpr uint32_t TICK_PERIOD_MS = 20;
// Receive steps (each up to FIFO_CHUNK_MAX bytes, then extraction) in one pass at most.
inline constexpr int RECEIVE_STEPS_MAX = 8;
// Ticks one late pass makes up for. Enough for any timer jitter, and fewer than the six
// between two attempts of a write, so a pass never sends the same write twice; after a
// longer stall the rest are dropped (no answer could have come between them) and the
// period starts again from that pass.
inline constexpr uint32_t TICK_CATCH_UP_MAX = 5;

// Name of mode 1..16; "" for other numbers.
// Writes (parameters, mode and strip names) given up unanswered since the engine started;
// each was read back from the data center.
uint32_t writes_given_up();
// Reads whose every round of attempts went unanswered since the engine started.
inline constexpr int READ_ROUNDS = 4;
uint32_t reads_given_up();

const char* mode_name(int mode);
// Stores a name without marking it for writing (at most 31 bytes).
void mode_name_put(int mode, const char* text, size_t len);

// Set by the data center's acknowledgement; cleared when a recall or save starts.
bool mode_recall_succeeded();
bool mode_save_succeeded();

// Scene transfer buffers (scene files): 2,619 values, 64 names, one title.
std::span<uint16_t, PARAM_COUNT> scene_buffer();
const char* scene_name(int slot);
void scene_name_put(int slot, const char* text);
const char* scene_title();
void scene_title_put(const char* text);

// Transfer context: the scene of the last request and whether the answer to the last request
// of a transfer message type (90, 91, 92, 93, 94, 106, 107) has arrived.
uint8_t scene_context();
bool scene_arrived(uint8_t type);
