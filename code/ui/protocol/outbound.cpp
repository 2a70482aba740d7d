/*
 * Queues and sends the surface's traffic to the data center. Parameters, names and mode requests
 * are first marked in the shared engine state; the step functions then walk those marks, send what
 * is due and count down retries, taking parameter values and name texts at the moment of sending,
 * so a resend carries the latest one. tick_schedulers_run drives the writes, names and modes,
 * while write_fresh_step and read_scheduler_step are separate entry points. A write's last attempt
 * is watched, and the entry is read back if no answer clears it. Scene, key=value and
 * single-parameter messages go out at once and are not repeated here.
 */
#include "protocol/outbound.h"

#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "core/clock.h"
#include "core/log.h"
#include "model/page_ids.h"
#include "model/strip_model.h"
#include "platform/wake.h"
#include "protocol/engine_state.h"
#include "protocol/messages.h"
#include "protocol/page_hooks.h"
#include "protocol/param_table.h"

using namespace engine_detail;

namespace {

constexpr int SCAN_LOOK_LIMIT = 60;  // entries with attempts looked at per scan
// With these two values an unanswered request is sent on the 1st, 102nd and 203rd call of its
// step: each send is followed by 100 calls that only count down.
constexpr uint8_t MODE_REQUEST_ATTEMPTS = 3;
constexpr uint8_t MODE_REQUEST_COUNTDOWN = 100;
// Lamps 0..3 belong to modes 1..4 (see panel_refresh), so the page lamps start above them.
constexpr int LAMP_HOME = 6;
constexpr int LAMP_PLAYER = 4;
constexpr int LAMP_SETTINGS = 5;

// One look at a marked entry: steps its retry state and says whether it is to be sent now.
// The last attempt clears the bit.
template <size_t N>
retry_action look(pending_marks<N>& marks, size_t i) {
    // Works on the stored state itself, so each call uses up one step of the entry's wait; calling
    // it twice in a pass would shorten the wait.
    const retry_action a = retry_step(marks.state[i]);
    if (a == RETRY_SEND_LAST) marks.unmark(i);
    return a;
}

// The last attempt of entry i went out: its answer is awaited for one resend period more.
template <size_t N>
void final_watch(pending_marks<N>& finals, size_t i) {
    // The state is written after mark(), so the single attempt and the wait set here are what
    // final_step counts down.
    finals.mark(i);
    finals.state[i] = retry_make(finals.state[i], 1, RETRY_WAIT_AFTER_SEND);
}

// Steps every watch; an entry still unanswered when its period ends is given up: counted,
// then give_up(i) reads it back unless a newer write of it is on its way.
template <size_t N, typename Newer, typename GiveUp>
void final_step(pending_marks<N>& finals, Newer newer, GiveUp give_up) {
    if (!finals.pending) return;
    for (size_t i = 0; i < N; ++i) {
        // The watch holds one attempt, so the first result other than RETRY_HOLD means the waiting
        // time is over.
        if (!finals.test(i) || retry_step(finals.state[i]) == RETRY_HOLD) continue;
        finals.unmark(i);
        // A write marked again since then has attempts of its own; reading back now could replace
        // the user's newer value with the older one, so this entry is neither counted nor read.
        if (newer(i)) continue;
        ++engine().writes_given_up;
        if (app.print_sent_frames)
            log_printf("write given up: %s %zu (%u in all)\n", N == PARAM_COUNT ? "id" : "slot", i,
                       engine().writes_given_up);
        give_up(i);
    }
    if (!finals.any()) finals.pending = false;
}

// The ascending scan shared by the write and read schedulers. Calls take(id, last) for every
// due entry, `last` on its final attempt; stops after 60 taken or 60 looked at (counting
// `looked` already spent). Clears the pending flag only when it reached the end without
// meeting a set bit.
template <typename Take>
void scan_marks(pending_marks<PARAM_COUNT>& marks, int looked, int taken, Take take) {
    // Stays true even if the only marks met were cleared for lack of attempts; the pending flag
    // then falls on the following scan, which finds nothing.
    bool met = false;
    for (size_t id = 0; id < PARAM_COUNT; ++id) {
        if (!marks.test(id)) continue;
        met = true;
        if (retry_attempts(marks.state[id]) == 0) {
            marks.unmark(id);  // nothing left to send it with
            continue;
        }
        // Entries still waiting count as looked at too. With more than 60 marks, the higher ids
        // therefore get their turn only as lower ones are answered or run out of attempts.
        ++looked;
        const retry_action a = look(marks, id);
        if (a != RETRY_HOLD) {
            take(static_cast<uint16_t>(id), a == RETRY_SEND_LAST);
            ++taken;
        }
        // The limit on `taken` also protects the callers' payload arrays, which have room for
        // exactly 60 entries. Returning here leaves the pending flag set, because higher ids may
        // still be marked.
        if (looked >= SCAN_LOOK_LIMIT || taken >= SCAN_LOOK_LIMIT) return;
    }
    if (!met) marks.pending = false;
}

// Name schedulers: the first due entry is sent and ends the walk. With `finals`, an entry's
// last attempt is watched for its answer.
template <size_t N, typename Send>
void name_step(pending_marks<N>& marks, Send send, pending_marks<N>* finals = nullptr) {
    // Sends at most one frame per call, so 16 marked mode names need at least 16 calls. Entries
    // behind the one sent are not stepped in that call, and their waits stand still meanwhile.
    if (!marks.pending) return;
    for (size_t i = 0; i < N; ++i) {
        if (!marks.test(i)) continue;
        if (retry_attempts(marks.state[i]) == 0) {
            marks.unmark(i);
            continue;
        }
        const retry_action a = look(marks, i);
        if (a != RETRY_HOLD) {
            // look() has already cleared the mark of a last attempt, so without this watch nothing
            // would remember that an answer is still due.
            if (a == RETRY_SEND_LAST && finals) final_watch(*finals, i);
            send(static_cast<int>(i));
            break;
        }
    }
    if (!marks.any()) marks.pending = false;
}

void send_byte(uint8_t type, int value) {
    const uint8_t b = static_cast<uint8_t>(value);
    send_message(type, &b, 1);
}

// Byte followed by a text without terminator.
void send_named(uint8_t type, const uint8_t* head, int head_len, const char* text) {
    // The text is limited to NAME_TEXT_MAX bytes and the heads used here are one or two bytes
    // long, so the payload stays at 33 bytes or less. The receiver gets no terminator and must
    // take the text length from the frame.
    uint8_t payload[FRAME_PAYLOAD_MAX];
    std::memcpy(payload, head, static_cast<size_t>(head_len));
    size_t n = strnlen(text, NAME_TEXT_MAX);
    std::memcpy(payload + head_len, text, n);
    send_message(type, payload, head_len + static_cast<int>(n));
}

// A mode of 0 means no request. The countdown starts at 0, so the first call after a start sends
// immediately.
void mode_request_step(mode_request& r, uint8_t type) {
    if (r.mode == 0 || r.attempts == 0) return;
    if (r.countdown != 0) {
        --r.countdown;
        return;
    }
    r.countdown = MODE_REQUEST_COUNTDOWN;
    --r.attempts;
    // Copied first because the last attempt clears r.mode, which ends the request as pending even
    // though its answer may still be on the way.
    const uint8_t mode = r.mode;
    if (r.attempts == 0) r.mode = 0;
    send_byte(type, mode);
}

// Length of text cut to `max` bytes without splitting a UTF-8 sequence.
size_t cut_at_character(const char* text, size_t max) {
    // Looking one byte past `max` tells a text that just fits from one that is too long, and makes
    // text[max] readable below. Eleven 3-byte characters cut to 31 bytes: byte 31 is a
    // continuation byte, byte 30 starts the eleventh character, so the result is 30 and ten whole
    // characters remain.
    size_t n = strnlen(text, max + 1);
    if (n <= max) return n;
    n = max;
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// An armed timer keeps its first start time, so a stream of changes cannot keep pushing the action
// back; later changes join the one already due.
void start_timer(one_shot& t) {
    if (t.armed) return;
    t.armed = true;
    t.started = tick_ms();
}

// A refused text gives 0, the same result kv_command gives for a text that is too long.
int send_command_text(const std::optional<std::string>& text) {
    return text ? kv_command(*text) : 0;
}

}  // namespace

// Marks the whole table for reading; with skip_volatile the volatile ids are only refreshed
// instead of marked.
void engine_detail::mark_all_reads(bool skip_volatile) {
    pending_marks<PARAM_COUNT>& reads = param_read_marks();
    for (int id = 0; id < PARAM_COUNT; ++id) {
        if (skip_volatile && param_is_volatile(id))
            reads.refresh(static_cast<size_t>(id));
        else
            reads.mark(static_cast<size_t>(id));
    }
}

// ---- Schedulers ----

namespace {

// Shared by the tick and the fresh path, so the gap checked in write_fresh_step runs from the last
// write frame of either. param_write_now does not come through here and leaves that time
// unchanged.
void write_frame_send(const uint8_t* payload, int pairs) {
    engine_state& s = engine();
    send_message(MSG_PARAM_WRITE, payload, pairs * PAIR_SIZE);
    s.write_frame_sent = true;
    s.last_write_frame = tick_ms();
}

}  // namespace

// Sends up to 60 due writes in one frame of at most 240 bytes and tells whether a frame went out,
// which the tick uses for the write credits.
bool write_scheduler_step() {
    pending_marks<PARAM_COUNT>& writes = param_write_marks();
    if (!writes.pending) return false;
    uint8_t payload[PAIRS_PER_FRAME * PAIR_SIZE];
    int pairs = 0;
    scan_marks(writes, 0, 0, [&](uint16_t id, bool last) {
        // The watch starts only with the last attempt; until then the mark itself keeps the write
        // alive.
        if (last) final_watch(engine().write_finals, id);
        // Both halves are big-endian: id 300 with value 5 becomes the bytes 01 2C 00 05.
        put_be16(payload + pairs * PAIR_SIZE, id);
        put_be16(payload + pairs * PAIR_SIZE + 2, param_get(id));
        ++pairs;
    });
    if (pairs > 0) write_frame_send(payload, pairs);
    return pairs > 0;
}

// Sends new writes between ticks so that a moved control does not wait for the next one. Each
// frame costs a credit, and frames keep a minimum gap; when either is lacking the marks simply
// stay for a later call or the tick.
void write_fresh_step() {
    engine_state& s = engine();
    pending_marks<PARAM_COUNT>& writes = param_write_marks();
    if (!writes.pending || s.write_credits == 0) return;
    // last_write_frame means nothing before the first write frame, hence the separate flag.
    if (s.write_frame_sent && tick_ms() - s.last_write_frame < WRITE_FRESH_GAP_MS) return;
    uint8_t payload[PAIRS_PER_FRAME * PAIR_SIZE];
    int pairs = 0;
    for (size_t word = 0; word < writes.bits.size() && pairs < PAIRS_PER_FRAME; ++word) {
        // An id already sent since the last tick is left out even if it was marked again, so a
        // value that changes constantly goes out at most once per tick by this path.
        const uint32_t idle = writes.bits[word] & ~s.sent_since_tick[word];
        // `bits & (bits - 1)` drops the lowest set bit, so the loop visits only marked ids, in
        // ascending order. Bit 5 of word 2 gives id 2 * 32 + 5 = 69.
        for (uint32_t bits = idle; bits != 0 && pairs < PAIRS_PER_FRAME; bits &= bits - 1) {
            const uint32_t bit = bits & (~bits + 1);
            const size_t id = word * 32 + static_cast<size_t>(std::countr_zero(bits));
            uint8_t& state = writes.state[id];
            if (state != retry_fresh(state)) continue;  // sent before: the tick resends it
            // Uses up the first attempt just as the tick would, so an early send does not gain the
            // write an extra one.
            retry_step(state);
            // One tick more than a tick-sent write waits, so the first resend is never sooner
            // than the usual period.
            state = retry_make(state, retry_attempts(state), RETRY_WAIT_AFTER_SEND + 1);
            s.sent_since_tick[word] |= bit;
            put_be16(payload + pairs * PAIR_SIZE, static_cast<uint16_t>(id));
            put_be16(payload + pairs * PAIR_SIZE + 2, param_get(static_cast<int>(id)));
            ++pairs;
        }
    }
    if (pairs == 0) return;
    // Taken only when a frame really goes out; a pass that found nothing new costs no credit.
    --s.write_credits;
    write_frame_send(payload, pairs);
}

namespace {

// The last attempt of a round went out: a lost batch of a full read would otherwise leave
// stale values on screen unnoticed, so the read gets further rounds before it is given up.
void read_round_end(pending_marks<PARAM_COUNT>& reads, uint16_t id) {
    engine_state& s = engine();
    // look() has cleared the mark by now, so it is set again for the next round. If READ_ROUNDS
    // were 3, the first two round ends would restart the read and the third would give it up.
    if (++s.read_rounds[id] < READ_ROUNDS) {
        reads.mark(id);
        reads.state[id] =
            retry_make(reads.state[id], retry_attempts(RETRY_FRESH), RETRY_WAIT_AFTER_SEND);
        return;
    }
    // Back to zero so that a later read of the same id starts with its full number of rounds.
    s.read_rounds[id] = 0;
    ++s.reads_given_up;
    if (app.print_sent_frames)
        log_printf("read given up: id %u (%u in all)\n", id, s.reads_given_up);
}

}  // namespace

void read_scheduler_step() {
    pending_marks<PARAM_COUNT>& reads = param_read_marks();
    if (!reads.pending) return;
    uint8_t payload[IDS_PER_FRAME * 2];
    int ids = 0;
    int looked = 0;
    // The lock state leads the list, so an unlock is seen as early as possible.
    if (reads.test(PARAM_LOCK_STATE) && retry_attempts(reads.state[PARAM_LOCK_STATE]) != 0) {
        // The leading id counts against both limits handed to scan_marks below; otherwise a full
        // scan could write a 61st id past the end of the payload.
        ++looked;
        const retry_action a = look(reads, PARAM_LOCK_STATE);
        if (a != RETRY_HOLD) put_be16(payload + 2 * ids++, PARAM_LOCK_STATE);
        if (a == RETRY_SEND_LAST) read_round_end(reads, PARAM_LOCK_STATE);
    }
    scan_marks(reads, looked, ids, [&](uint16_t id, bool last) {
        put_be16(payload + 2 * ids++, id);
        if (last) read_round_end(reads, id);
    });
    if (ids > 0) send_message(MSG_PARAM_READ, payload, ids * 2);
}

void mode_recall_step() {
    mode_request_step(engine().recall, MSG_MODE_RECALL);
}

void mode_save_step() {
    mode_request_step(engine().save, MSG_MODE_SAVE);
}

void mode_name_read_step() {
    name_step(engine().mode_name_reads, [](int i) { send_byte(MSG_MODE_NAME_READ, i + 1); });
}

void mode_name_write_step() {
    name_step(
        engine().mode_name_writes,
        [](int i) {
            // Name entries are indexed from 0 while modes count from 1: entry 0 is mode 1.
            const uint8_t mode = static_cast<uint8_t>(i + 1);
            send_named(MSG_MODE_NAME_WRITE, &mode, 1, mode_name(i + 1));
        },
        &engine().mode_name_finals);
}

void strip_name_read_step() {
    name_step(engine().strip_name_reads, [](int i) { send_byte(MSG_STRIP_NAME_READ, i); });
}

void strip_name_write_step() {
    name_step(
        engine().strip_name_writes,
        [](int i) {
            const uint8_t slot = static_cast<uint8_t>(i);
            send_named(MSG_STRIP_NAME_WRITE, &slot, 1, strip_name(i));
        },
        &engine().strip_name_finals);
}

// Unanswered last attempts: the parameter or name is read back from the data center.
void given_up_step() {
    engine_state& s = engine();
    final_step(
        s.write_finals, [](size_t id) { return param_write_marks().test(id); },
        [](size_t id) { param_request(static_cast<int>(id)); });
    final_step(
        s.mode_name_finals, [&](size_t i) { return s.mode_name_writes.test(i); },
        [&](size_t i) { s.mode_name_reads.mark(i); });
    final_step(
        s.strip_name_finals, [&](size_t i) { return s.strip_name_writes.test(i); },
        [&](size_t i) { s.strip_name_reads.mark(i); });
}

// One tick of the write, name and mode traffic. Old watches are stepped first, so a watch started
// by a last attempt in this tick keeps its full wait.
void tick_schedulers_run() {
    engine_state& s = engine();
    given_up_step();
    // Cleared before the write scheduler runs, which opens the fresh path again for ids sent early
    // in the previous tick.
    s.sent_since_tick.fill(0);
    // The scheduler must stay on the left of &&: on the right it would not run at all while the
    // credits are full. A tick that sent no write frame earns one credit back.
    if (!write_scheduler_step() && s.write_credits < WRITE_CREDITS_MAX) ++s.write_credits;
    mode_recall_step();
    mode_save_step();
    mode_name_read_step();
    mode_name_write_step();
    strip_name_read_step();
    strip_name_write_step();
}

// ---- Parameter traffic ----

void param_write_now(int id, uint16_t value) {
    if (id < 0 || id > PARAM_LAST) return;
    uint8_t payload[PAIR_SIZE];
    put_be16(payload, static_cast<uint16_t>(id));
    put_be16(payload + 2, value);
    send_message(MSG_PARAM_WRITE, payload, PAIR_SIZE);
}

// Last attempts that are only being watched do not count as pending.
bool names_pending() {
    const engine_state& s = engine();
    return s.mode_name_reads.any() || s.mode_name_writes.any() || s.strip_name_reads.any() ||
           s.strip_name_writes.any();
}

void values_reread() {
    // recall.mode returns to 0 with the last recall attempt, so from then on the volatile ids are
    // marked like the others.
    const bool skip = surface_locked() || engine().recall.mode != 0;
    mark_all_reads(skip);
    read_complete_set(false);
    // The first batch leaves on the next pass of the loop, not up to a tick later.
    wake_ui();
}

void full_read() {
    // A full read restarts the cycle, so its end is reported again and closes the loading
    // box shown for it; otherwise a re-read after coming online would leave the box to time
    // out with "load failed".
    engine().read_finished = false;
    // Unsent parameter writes are given up before the reads are marked, so that the data center's
    // values win over local ones.
    param_write_marks().drop_all();
    values_reread();
    mode_names_reread();
    strip_names_reread();
}

void mode_names_reread() {
    for (size_t i = 0; i < MODE_COUNT; ++i)
        engine().mode_name_reads.mark(i);
}

void strip_names_reread() {
    for (size_t i = 0; i < STRIP_NAME_SLOTS; ++i)
        engine().strip_name_reads.mark(i);
}

// Empties the six mark sets but not the watches on last attempts; an entry still watched can be
// read back later by given_up_step.
void all_pending_drop() {
    engine_state& s = engine();
    param_write_marks().drop_all();
    param_read_marks().drop_all();
    s.mode_name_reads.drop_all();
    s.mode_name_writes.drop_all();
    s.strip_name_reads.drop_all();
    s.strip_name_writes.drop_all();
}

void mode_changed_resync() {
    // Must come before the rereads, since it would wipe their new marks too. Strip names are not
    // requested again here.
    all_pending_drop();
    values_reread();
    mode_names_reread();
}

void identity_request() {
    send_byte(MSG_IDENTITY, 0);
}

// ---- Modes ----

void mode_recall_start(int mode) {
    engine_state& s = engine();
    s.recall_succeeded = false;
    s.recall = {static_cast<uint8_t>(mode), MODE_REQUEST_ATTEMPTS, 0};
}

void mode_save_start(int mode) {
    engine_state& s = engine();
    // Unlike a recall, a save in progress is not replaced; the new request is ignored.
    if (s.save.mode != 0) return;
    s.save_succeeded = false;
    s.save = {static_cast<uint8_t>(mode), MODE_REQUEST_ATTEMPTS, 0};
}

// The mode being recalled, or 0 when none is. 0 also follows the last attempt, so it does not by
// itself mean success; recall_succeeded is kept separately.
int mode_recall_pending() {
    return engine().recall.mode;
}

int mode_save_pending() {
    return engine().save.mode;
}

void mode_name_set(int mode, const char* text) {
    if (mode < 1 || mode > MODE_COUNT || !text) return;
    // The local name changes at once and the write is only marked, so several edits before the
    // send result in one frame with the last text.
    mode_name_put(mode, text, cut_at_character(text, NAME_TEXT_MAX));
    engine().mode_name_writes.mark(static_cast<size_t>(mode - 1));
}

void strip_name_set(int slot, const char* text) {
    if (slot < 0 || slot >= STRIP_NAME_SLOTS || !text) return;
    strip_name_put(slot, text, cut_at_character(text, NAME_TEXT_MAX));
    engine().strip_name_writes.mark(static_cast<size_t>(slot));
}

// ---- Key=value texts ----

int kv_query(std::string_view text) {
    return send_kv(MSG_KV_QUERY, text.data(), text.size());
}

int kv_command(std::string_view text) {
    // Too long a text is refused whole, because a cut one could lose keys or end in a shortened
    // value.
    if (text.size() > KV_COMMAND_LIMIT) return 0;
    return send_kv(MSG_KV_COMMAND, text.data(), text.size());
}

void network_query() {
    // A query lists the wanted keys with nothing after "="; the keys are spread over three
    // separate query frames.
    kv_query("ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n");
    kv_query("AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n");
    kv_query(
        "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n");
}

int device_info_query() {
    return kv_query("DEVNAME=\nFW_VER=\nFW_BUILD=");
}

int device_name_command(std::string_view name) {
    return send_command_text(kv_device_name_text(name));
}

int wired_network_command(const kv_address& a) {
    return send_command_text(kv_wired_text(a));
}

int access_point_command(std::string_view ssid, std::string_view key) {
    return send_command_text(kv_access_point_text(ssid, key));
}

int station_address_command(const kv_address& a) {
    return send_command_text(kv_station_address_text(a));
}

int station_join_command(std::string_view ssid, std::string_view key) {
    return send_command_text(kv_station_join_text(ssid, key));
}

int password_change_command(std::string_view current, std::string_view next) {
    return send_command_text(kv_password_text(current, next));
}

int lock_command(std::string_view password, bool lock) {
    return send_command_text(kv_lock_text(password, lock));
}

void wifi_scan_request() {
    send_message(MSG_WIFI_LIST, nullptr, 0);
}

void factory_reset_command() {
    // Goes out once and leaves no mark behind, so no scheduler can repeat the reset later.
    param_write_now(PARAM_FACTORY_RESET, FACTORY_RESET_CONFIRM);
}

// ---- Scene transfer ----

namespace {
// Clears the arrived bit of this one reply type, leaving the others as they are. It has to happen
// before the send: a bit left from an earlier transfer would look like the answer to this request.
void open_context(int scene, uint8_t type) {
    transfer_context& x = engine().xfer;
    x.scene = static_cast<uint8_t>(scene);
    x.arrived &= static_cast<uint8_t>(~arrived_bit(type));
}
}  // namespace

void scene_read_request(int scene, int first, int count) {
    open_context(scene, MSG_SCENE_READ);
    engine().xfer.first = static_cast<uint16_t>(first);
    // Scene 2, first index 300 and count 60 give the payload 02 3C 01 2C.
    uint8_t p[4] = {static_cast<uint8_t>(scene), static_cast<uint8_t>(count)};
    put_be16(p + 2, static_cast<uint16_t>(first));
    send_message(MSG_SCENE_READ, p, sizeof p);
}

void scene_name_read_request(int scene, int slot) {
    open_context(scene, MSG_SCENE_NAME_READ);
    engine().xfer.slot = static_cast<uint8_t>(slot);
    const uint8_t p[2] = {static_cast<uint8_t>(scene), static_cast<uint8_t>(slot)};
    send_message(MSG_SCENE_NAME_READ, p, sizeof p);
}

void scene_title_read_request(int scene) {
    open_context(scene, MSG_SCENE_TITLE_READ);
    send_byte(MSG_SCENE_TITLE_READ, scene);
}

void scene_write_chunk(int scene, int first, int count) {
    // A full chunk of 60 values takes 4 + 120 = 124 bytes. Anything outside the ranges sends
    // nothing and leaves the transfer context untouched.
    if (first < 0 || first > 0xFFFF || count < 0 || 4 + 2 * count > FRAME_PAYLOAD_MAX) return;
    open_context(scene, MSG_SCENE_WRITE);
    engine().xfer.first = static_cast<uint16_t>(first);
    uint8_t p[FRAME_PAYLOAD_MAX];
    p[0] = static_cast<uint8_t>(scene);
    p[1] = static_cast<uint8_t>(count);
    put_be16(p + 2, static_cast<uint16_t>(first));
    auto values = scene_buffer();
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        // Values start at payload byte 4, which is SCENE_VALUES_AT (7) counted from the frame
        // start. Positions past the table are filled with 0 so the frame matches its count:
        // starting at PARAM_LAST - 1 with count 4 sends two stored values and two zeros.
        put_be16(p + 4 + 2 * i, index <= PARAM_LAST ? values[static_cast<size_t>(index)] : 0);
    }
    send_message(MSG_SCENE_WRITE, p, 4 + 2 * count);
}

void scene_name_write(int scene, int slot) {
    if (slot < 0 || slot >= SCENE_NAME_SLOTS) return;
    open_context(scene, MSG_SCENE_NAME_WRITE);
    engine().xfer.slot = static_cast<uint8_t>(slot);
    const uint8_t head[2] = {static_cast<uint8_t>(scene), static_cast<uint8_t>(slot)};
    send_named(MSG_SCENE_NAME_WRITE, head, 2, scene_name(slot));
}

void scene_title_write(int scene) {
    open_context(scene, MSG_SCENE_TITLE_WRITE);
    const uint8_t head = static_cast<uint8_t>(scene);
    send_named(MSG_SCENE_TITLE_WRITE, &head, 1, scene_title());
}

void scene_commit(int scene) {
    open_context(scene, MSG_SCENE_COMMIT);
    send_byte(MSG_SCENE_COMMIT, scene);
}

// ---- Panel indicators ----

void lamp_set(int lamp, bool on) {
    // Changes only the stored word and starts the flush timer, so lamps switched together can
    // share one flush. Lamp 6 is bit 6 of word 0, mask 0x0040.
    if (lamp < 0 || lamp >= LAMP_COUNT) return;
    engine_state& s = engine();
    const int w = lamp / 16;
    const uint16_t bit = static_cast<uint16_t>(1u << (lamp % 16));
    // A lamp already in the wanted state causes no traffic.
    if (((s.lamp_words[w] & bit) != 0) == on) return;
    s.lamp_words[w] = static_cast<uint16_t>(on ? s.lamp_words[w] | bit : s.lamp_words[w] & ~bit);
    s.lamp_changed[w] = true;
    start_timer(s.lamp_flush);
}

bool lamp_get(int lamp) {
    if (lamp < 0 || lamp >= LAMP_COUNT) return false;
    return (engine().lamp_words[lamp / 16] >> (lamp % 16)) & 1u;
}

// Only switches lamps on. Lamps of a page or mode that was left stay lit unless they were cleared
// before, as panel_refresh_all does.
void panel_refresh() {
    const int page = page_hooks_get().current_page_id();
    if (page == PAGE_HOME) lamp_set(LAMP_HOME, true);
    if (page == PAGE_PLAYER) lamp_set(LAMP_PLAYER, true);
    if (page == PAGE_SETTING) lamp_set(LAMP_SETTINGS, true);
    const uint16_t mode = param_get(PARAM_CURRENT_MODE);
    // Modes 5 to 16 have no lamp.
    if (mode >= 1 && mode <= 4) lamp_set(mode - 1, true);
}

void panel_refresh_all() {
    engine_state& s = engine();
    // Written directly instead of through lamp_set, which would skip lamps that are already off;
    // marking both words as changed gets them sent even if they end up the same as before.
    s.lamp_words[0] = s.lamp_words[1] = 0;
    s.lamp_changed[0] = s.lamp_changed[1] = true;
    start_timer(s.lamp_flush);
    panel_refresh();
}

// Repeated calls while the timer is armed lead to a single refresh, timed from the first call.
void panel_refresh_soon() {
    start_timer(engine().panel_refresh_timer);
}
