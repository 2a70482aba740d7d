/*
 * Runs the protocol one pass at a time. protocol_pump moves received bytes into a queue, cuts them
 * into frames and passes each to protocol_handle_frame, then reacts to reads and writes that have
 * just finished, and runs the schedulers and one-shot timers. Everything sent from here leaves
 * through protocol_send and the installed link. The stores, marks and timers live in one static
 * engine_state, which the other protocol sources reach through engine(). protocol_init or
 * protocol_reset should run before the first pass, as they set the default mode names.
 */
#include "protocol/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/app_state.h"
#include "core/clock.h"
#include "core/log.h"
#include "link/transport.h"
#include "protocol/engine_state.h"
#include "protocol/inbound.h"
#include "protocol/kv.h"
#include "protocol/media_hooks.h"
#include "protocol/outbound.h"
#include "protocol/page_hooks.h"
#include "protocol/system_hooks.h"

namespace engine_detail {
namespace {

// The object stays at one address for the whole run; a reset assigns new contents to it. Names and
// the scene span handed out by the accessors therefore remain valid pointers, but their contents
// change.
engine_state state;
protocol_io default_io;
// Not null at any time, as protocol_io_set puts default_io in place of null; callers use it
// unchecked.
protocol_io* io = &default_io;

void default_mode_names() {
    for (int m = 1; m <= MODE_COUNT; ++m)
        std::snprintf(state.mode_names[m - 1], MODE_NAME_SIZE, "模式%d", m);
}

// Copies up to len bytes, a zero byte or size - 1, whichever comes first, and always terminates:
// with size 32 a 40-byte text leaves 31 bytes. Null text gives an empty name. The text needs no
// terminator when len bounds it.
void copy_name(char* dst, size_t size, const char* text, size_t len) {
    size_t n = 0;
    if (text)
        while (n < len && n + 1 < size && text[n] != '\0')
            ++n;
    if (n) std::memcpy(dst, text, n);
    dst[n] = '\0';
}

// Hex dump of a whole frame ("-ps", "-pr"). Key=value frames are dumped with the values of
// secret keys masked, and then the CRC too, since it would let a short password be
// recovered by trying candidates.
void frame_dump(const char* prefix, const uint8_t* frame, int len) {
    // Masking works on a copy, because the frame itself is still to be handled by the caller.
    // Frames too short for a header and CRC, or too long for the copy, are dumped as they are.
    uint8_t shown[FRAME_BUFFER_SIZE];
    if (len < FRAME_HEADER_SIZE + 2 || len > FRAME_BUFFER_SIZE) return hex_dump(prefix, frame, len);
    std::memcpy(shown, frame, static_cast<size_t>(len));
    const bool kv = frame[2] == MSG_KV_QUERY || frame[2] == MSG_KV_COMMAND;
    if (kv && kv_mask_secrets(reinterpret_cast<char*>(shown) + FRAME_HEADER_SIZE,
                              static_cast<size_t>(len - FRAME_HEADER_SIZE - 2)) > 0)
        shown[len - 2] = shown[len - 1] = '*';
    hex_dump(prefix, shown, len);
}

// Pending flags compared with the previous pass.
void edge_detectors() {
    // Each action fires on the pass where its flag falls from pending to idle. read_finished is a
    // latch: once a complete read has been announced, later reads that drain do not repeat the
    // announcement unless a drain finds the table incomplete and clears it.
    engine_state& s = state;
    const bool reads = reads_pending();
    if (s.prev_reads_pending && !reads) {
        if (read_complete() && !s.read_finished) {
            log_line("read finished!");
            s.read_finished = true;
            link_groups_rebuild();
            panel_refresh();
            kv_query("DEVNAME=");
            strip_names_reread();
            page_hooks_get().loading_box_hide();
        } else if (!read_complete()) {
            s.read_finished = false;
        }
    }
    s.prev_reads_pending = reads;

    const bool writes = writes_pending();
    if (s.prev_writes_pending && !writes) system_hooks_get().copy_wait_clear();
    s.prev_writes_pending = writes;

    const bool strip_reads = s.strip_name_reads.pending;
    if (s.prev_strip_reads_pending && !strip_reads) page_hooks_get().strip_names_refresh();
    s.prev_strip_reads_pending = strip_reads;
}

// The ticks follow a deadline that moves on by whole periods, so a pass that comes a little
// early (the pump timer's own period is 20 ms too) does not push the tick a period back.
void ticks_run(uint32_t now) {
    engine_state& s = state;
    uint32_t due = 1;
    bool restart = !s.tick_started;
    if (s.tick_started) {
        // The signed view of the unsigned difference stays right when the millisecond counter
        // wraps. Up to one period early is the normal wait; earlier than that can only mean a
        // changed clock.
        const auto late = static_cast<int32_t>(now - s.next_tick);
        if (late < 0 && late >= -static_cast<int32_t>(TICK_PERIOD_MS)) return;
        if (late < 0) {
            restart = true;  // the clock went back (a test swapped its source)
        } else {
            // With next_tick 100 and now 145, late is 45, so 3 ticks run and the next is due at
            // 160. At 6 or more periods, 5 ticks run and the deadline restarts at now + 20.
            const uint32_t periods = static_cast<uint32_t>(late) / TICK_PERIOD_MS + 1;
            due = std::min(periods, TICK_CATCH_UP_MAX);
            restart = periods > TICK_CATCH_UP_MAX;
        }
    }
    s.tick_started = true;
    s.next_tick = restart ? now + TICK_PERIOD_MS : s.next_tick + due * TICK_PERIOD_MS;
    for (uint32_t i = 0; i < due; ++i)
        tick_schedulers_run();
}

// Zero from frame_extract ends the loop, while a negative result tries again, so a negative result
// must have consumed something. Each frame is handled before the next one overwrites state.rx.
void extract_all(bool resync) {
    for (;;) {
        int n = frame_extract(state.ring.get(), state.rx, FRAME_BUFFER_SIZE, resync,
                              [](uint8_t type) { return message_type_known(type); });
        if (n == 0) return;
        if (n <= 0) continue;
        if (app.print_received_frames) frame_dump("R: ", state.rx, n);
        protocol_handle_frame(state.rx, n);
    }
}

}  // namespace

engine_state& engine() {
    return state;
}

void peer_clear() {
    io->peer_clear();
}

// Zero marks a type that is not a scene transfer message; scene_arrived then reports it as not
// arrived.
uint8_t arrived_bit(uint8_t type) {
    switch (type) {
        case MSG_SCENE_READ:
            return ARRIVED_SCENE_VALUES;
        case MSG_SCENE_WRITE:
            return ARRIVED_SCENE_WRITE;
        case MSG_SCENE_COMMIT:
            return ARRIVED_SCENE_COMMIT;
        case MSG_SCENE_NAME_READ:
            return ARRIVED_SCENE_NAME;
        case MSG_SCENE_NAME_WRITE:
            return ARRIVED_NAME_WRITE;
        case MSG_SCENE_TITLE_READ:
            return ARRIVED_TITLE;
        case MSG_SCENE_TITLE_WRITE:
            return ARRIVED_TITLE_WRITE;
        default:
            return 0;
    }
}

// A result of 1 means that the frame was built and handed to the link, not that it was delivered.
int send_message(uint8_t type, const uint8_t* payload, int len) {
    uint8_t tx[FRAME_BUFFER_SIZE];
    int n = frame_build(tx, FRAME_BUFFER_SIZE, type, payload, len);
    if (n <= 0) return 0;
    protocol_send(tx, n);
    return 1;
}

int send_kv(uint8_t type, const char* text, size_t len) {
    // Checked before the cast to int below, which could turn a huge length into a small or
    // negative one.
    if (len > FRAME_PAYLOAD_MAX) return 0;
    uint8_t tx[FRAME_BUFFER_SIZE];
    int n = frame_build(tx, FRAME_BUFFER_SIZE, type, reinterpret_cast<const uint8_t*>(text),
                        static_cast<int>(len));
    if (n <= 0) return 0;
    if (!app.print_sent_frames) {
        protocol_send(tx, n);
        return 1;
    }
    // The transport would dump the frame as it is; dump it here with its secrets masked.
    app.print_sent_frames = 0;
    // The print flag is off just for this call and must be set back afterwards, or all later dumps
    // of sent frames would stop.
    protocol_send(tx, n);
    app.print_sent_frames = 1;
    frame_dump("S: ", tx, n);
    return 1;
}

void timers_run() {
    // One time serves both timers. Elapsed time is an unsigned difference, so it stays correct
    // across a counter wrap.
    const uint32_t now = tick_ms();
    if (state.lamp_flush.armed && now - state.lamp_flush.started >= PANEL_TIMER_MS) {
        state.lamp_flush.armed = false;
        uint8_t payload[2 * PAIR_SIZE];
        int len = 0;
        // Only changed words are packed, each as its id and value in big-endian order. If just the
        // second changed, the payload is one pair with id LAMP_WORD_FIRST + 1. The changed flags
        // are cleared even when the frame is not sent.
        for (int w = 0; w < 2; ++w) {
            if (!state.lamp_changed[w]) continue;
            state.lamp_changed[w] = false;
            put_be16(payload + len, static_cast<uint16_t>(LAMP_WORD_FIRST + w));
            put_be16(payload + len + 2, state.lamp_words[w]);
            len += PAIR_SIZE;
        }
        if (len > 0 && app.local_data_center) send_message(MSG_PANEL_STATE, payload, len);
    }
    if (state.panel_refresh_timer.armed &&
        now - state.panel_refresh_timer.started >= PANEL_TIMER_MS) {
        // Disarmed before the call, so a refresh that arms the timer again is not undone.
        state.panel_refresh_timer.armed = false;
        panel_refresh();
    }
}

}  // namespace engine_detail

using namespace engine_detail;

int protocol_io::receive(ring_buffer* queue) {
    return transport_receive(queue);
}
void protocol_io::send(const uint8_t* frame, int len) {
    frame_send(frame, len);
}
void protocol_io::peer_clear() {
    peer_address_set(0);
}

// The caller keeps ownership and must keep the link alive until another is installed. It is held
// outside engine_state, so protocol_reset leaves it in place.
void protocol_io_set(protocol_io* link) {
    io = link ? link : &default_io;
}

void protocol_send(const uint8_t* frame, int len) {
    io->send(frame, len);
}

void protocol_reset() {
    // This frees the old queue, so a pointer from protocol_ring must not be kept across a reset.
    state = engine_state{};
    state.ring = ring_create(RECEIVE_QUEUE_SIZE, false);
    default_mode_names();
}

void protocol_init() {
    param_defaults_load();
    protocol_reset();
}

ring_buffer* protocol_ring() {
    // Creates the queue on demand, so a pass also works before protocol_init.
    if (!state.ring) state.ring = ring_create(RECEIVE_QUEUE_SIZE, false);
    return state.ring.get();
}

void protocol_pump() {
    ring_buffer* ring = protocol_ring();
    // One chunk a pass falls behind a flood of small frames when passes come slowly (a busy
    // machine); a few steps more keep up with the reader without holding the window long.
    for (int step = 0; step < RECEIVE_STEPS_MAX && io->receive(ring) > 0; ++step) {
        // Strict extraction goes first; only bytes it leaves in the queue are tried again with
        // resynchronising.
        extract_all(false);
        if (ring_count(ring) > 0) extract_all(true);
    }
    // Runs after the receive loop, so answers handled in this pass already count as no longer
    // pending.
    edge_detectors();
    read_scheduler_step();
    ticks_run(tick_ms());
    // Follows the ticks because a tick that sends no write frame leaves a credit, which this step
    // can spend at once.
    write_fresh_step();
    timers_run();
    media_hooks_get().media_tick();
}

// This count and the one for reads return to zero with protocol_reset.
uint32_t writes_given_up() {
    return state.writes_given_up;
}

uint32_t reads_given_up() {
    return state.reads_given_up;
}

// Modes count from 1 while the array starts at 0, so mode 1 is entry 0. The result points into the
// store, and a later mode_name_put changes the text behind it.
const char* mode_name(int mode) {
    if (mode < 1 || mode > MODE_COUNT) return "";
    return state.mode_names[mode - 1];
}

void mode_name_put(int mode, const char* text, size_t len) {
    if (mode < 1 || mode > MODE_COUNT) return;
    copy_name(state.mode_names[mode - 1], MODE_NAME_SIZE, text, len);
}

bool mode_recall_succeeded() {
    return state.recall_succeeded;
}
bool mode_save_succeeded() {
    return state.save_succeeded;
}

// A view of the engine's own array, not a copy: writing through it changes the stored scene.
std::span<uint16_t, PARAM_COUNT> scene_buffer() {
    return state.scene_values;
}

const char* scene_name(int slot) {
    if (slot < 0 || slot >= SCENE_NAME_SLOTS) return "";
    return state.scene_names[slot];
}

// Slots count from 0, unlike modes, and a number out of range is ignored. Null text clears the
// name.
void scene_name_put(int slot, const char* text) {
    if (slot < 0 || slot >= SCENE_NAME_SLOTS) return;
    copy_name(state.scene_names[slot], SCENE_NAME_SIZE, text, SCENE_NAME_SIZE);
}

const char* scene_title() {
    return state.scene_title;
}

void scene_title_put(const char* text) {
    copy_name(state.scene_title, SCENE_NAME_SIZE, text, SCENE_NAME_SIZE);
}

uint8_t scene_context() {
    return state.xfer.scene;
}

bool scene_arrived(uint8_t type) {
    const uint8_t bit = arrived_bit(type);
    return bit != 0 && (state.xfer.arrived & bit) != 0;
}
