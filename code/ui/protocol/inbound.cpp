/*
 * Takes each extracted frame and turns it into state changes and calls to the page, media, mode
 * and system hooks. protocol_handle_frame first stores reported parameter values in the table,
 * then picks the handler by the type byte. Answers settle the pending marks that the sending side
 * set, and scene answers fill the transfer buffers and set an arrived bit if they match the
 * transfer context. Values and names written here but not yet acknowledged take precedence over
 * reports. Handlers check the frame length before reading their fields, and rely on the extraction
 * for the CRC.
 */
#include "protocol/inbound.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/log.h"
#include "core/status.h"
#include "link/transport.h"
#include "model/page_ids.h"
#include "model/strip_model.h"
#include "platform/wake.h"
#include "protocol/engine_state.h"
#include "protocol/kv.h"
#include "protocol/media_hooks.h"
#include "protocol/mode_lock_hooks.h"
#include "protocol/outbound.h"
#include "protocol/page_hooks.h"
#include "protocol/param_kinds.h"
#include "protocol/param_table.h"
#include "protocol/system_hooks.h"

using namespace engine_detail;

namespace {

// The shortest frame with one pair: 3 header bytes, 4 bytes of id and value, 2 CRC bytes.
constexpr int PAIR_LIST_MIN_FRAME = 9;
constexpr int PAIRS_AT = 3;
constexpr int NAME_FRAME_CAP = 37;  // names are bytes 4 .. min(F, 37) - 3: 31 at most
constexpr uint16_t PANEL_KEY_ID = 1;
constexpr uint16_t PANEL_CONTROL_FIRST = 53;
constexpr uint16_t PANEL_CONTROL_LAST = 103;
constexpr int PANEL_CONTROL_IGNORED = 1;
constexpr uint16_t MODE_KEY_SAVE_FLAG = 0x8000;
constexpr int PLAYER_SOURCE_SELECT = 5;

// Whole pairs only: a 13-byte frame gives (13 - 5) / 4 = 2, and one of 15 bytes gives 2 as well,
// leaving the odd bytes unread.
int pair_count(int len) {
    return len >= PAIR_LIST_MIN_FRAME ? (len - 5) / PAIR_SIZE : 0;
}

// Does no bounds check; i must be below pair_count(len).
param_pair pair_at(const uint8_t* f, int i) {
    const uint8_t* p = f + PAIRS_AT + i * PAIR_SIZE;
    return {get_be16(p), get_be16(p + 2)};
}

// Six bytes are not name: the header, the index byte and the CRC. A 20-byte frame gives 14, a
// 60-byte frame gives 37 - 6 = 31, and a 6-byte frame gives 0, an empty name.
int name_length(int len) {
    return std::max(0, std::min(len, NAME_FRAME_CAP) - 6);
}

// A value set here and not yet acknowledged is newer than any report that crosses it: a
// read answer sent before the write reached the data center would otherwise replace it, and
// the write would then carry the old value out. The write's acknowledgement, or the re-read
// after it is given up, brings the table back to the data center's value.
bool write_outstanding(uint16_t id) {
    return param_write_marks().test(id);
}

// Types 6 and 37: reported values go into the table without a write mark and answer their
// pending reads; a pending write of the same id stays, and so does its value.
void apply_values(const uint8_t* f, int len) {
    const int n = pair_count(len);
    bool stored = false;
    for (int i = 0; i < n; ++i) {
        param_pair p = pair_at(f, i);
        // Ids outside the table, such as markers, must not reach the arrays indexed below.
        if (p.id > PARAM_LAST) continue;
        if (!write_outstanding(p.id)) param_put(p.id, p.value);
        // The read counts as answered even if the value was held back by a pending write;
        // otherwise the id would be asked for again.
        param_read_marks().settle(p.id);
        engine().read_rounds[p.id] = 0;
        stored = true;
    }
    if (stored) panel_refresh_soon();
}

// Passes reported pairs on to the pages and other listeners after apply_values has stored them.
// from_data_center is true for notifications and false for answers to reads asked for here; only
// notifications trigger a mode resync or a headphone refresh.
void announce(const uint8_t* f, int len, bool from_data_center) {
    if (!page_hooks_get().page_exists()) return;
    engine_state& s = engine();
    const int n = pair_count(len);
    for (int i = 0; i < n; ++i) {
        param_pair p = pair_at(f, i);
        // Tested ahead of the filters below, which could skip the marker. Once it is set, the edge
        // detectors can report a finished read as soon as no reads are pending.
        if (p.id == PARAM_END_MARKER) read_complete_set(true);
        if (param_is_volatile(p.id)) continue;
        // Acts on a change only, as the lock state can be reported repeatedly with the same value.
        // Any nonzero value counts as locked.
        if (p.id == PARAM_LOCK_STATE && (p.value != 0) != s.lock_seen) {
            s.lock_seen = p.value != 0;
            mode_lock_hooks_get().lock_state_changed(s.lock_seen);
            if (!s.lock_seen) panel_refresh();
        }
        // The table kept the local value in this case, so announcing the reported one would make
        // the page disagree with it.
        if (p.id > PARAM_LAST || write_outstanding(p.id)) continue;
        if (from_data_center) {
            if (p.id == PARAM_CURRENT_MODE) mode_changed_resync();
            // During a full read the table is still being filled, so the refresh waits until the
            // read is complete.
            if (p.id == PARAM_HEADPHONE && read_complete()) media_hooks_get().headphone_refresh();
        }
        param_hooks_get().page_param_changed(p.id, p.value, from_data_center);
    }
}

void on_identity(const uint8_t* f, int len) {
    if (len < IDENTITY_MIN_FRAME) return;
    if (get_be16(f + IDENTITY_CODE_AT) == DEVICE_CODE && f[IDENTITY_SUBCODE_AT] == DEVICE_SUBCODE)
        return;
    app.identity_mismatch = 1;
    app.link_enabled = 0;
    app.link_type = LINK_STOPPED;
    peer_clear();
    engine_state& s = engine();
    // The link is stopped on each mismatching frame, but the notice is shown once until the engine
    // is reset.
    if (s.identity_stopped) return;
    s.identity_stopped = true;
    page_hooks_get().identity_notice(IDENTITY_NOTICE_TEXT);
}

void on_mode_recall(const uint8_t* f, int len) {
    if (len < 6) return;
    engine_state& s = engine();
    const uint8_t mode = f[3];
    // The answer must name the mode being recalled. Mode 0 means no request is pending, so a frame
    // carrying 0 must not match the idle state.
    if (mode == 0 || mode != s.recall.mode) return;
    s.recall = {};
    read_complete_set(false);
    s.read_finished = false;
    // Unsent writes belong to the settings before the recall; sent now, they would overwrite
    // values of the recalled mode. With the marks gone, the reads that follow may also replace
    // those values in the table.
    param_write_marks().drop_all();
    mark_all_reads(surface_locked());
    s.recall_succeeded = true;
    log_printf("call mode %d success!\n", mode);
}

void on_write_ack(const uint8_t* f, int len) {
    const int n = pair_count(len);
    for (int i = 0; i < n; ++i) {
        param_pair p = pair_at(f, i);
        // The value must match as well as the id. If 5 was sent and the user then set 7, the
        // acknowledgement of 5 leaves the mark in place, so that 7 still goes out.
        if (p.id <= PARAM_LAST && p.value == param_get(p.id)) {
            param_write_marks().settle(p.id);
            engine().write_finals.settle(p.id);
        }
    }
}

void on_mode_name(const uint8_t* f, int len) {
    if (len < 6) return;
    const int mode = f[3];
    if (mode < 1 || mode > MODE_COUNT) return;
    // Mode numbers start at 1 and the marks at 0. The read is settled before the check for a local
    // name, so it is not repeated even if the answer is discarded.
    engine().mode_name_reads.settle(static_cast<size_t>(mode - 1));
    // A name typed here and not yet acknowledged is newer than the answer (see apply_values).
    if (engine().mode_name_writes.test(static_cast<size_t>(mode - 1))) return;
    mode_name_put(mode, reinterpret_cast<const char*>(f + 4),
                  static_cast<size_t>(name_length(len)));
    page_hooks_get().mode_name_changed(mode, mode_name(mode));
}

void on_read_response(const uint8_t* f, int len) {
    link_heartbeat();
    // A presence probe wants a fixed answer and carries nothing to announce; it still counts as a
    // heartbeat.
    if (link_is_presence_probe(f, len)) {
        protocol_send(PRESENCE_ANSWER_FRAME, sizeof PRESENCE_ANSWER_FRAME);
        return;
    }
    announce(f, len, false);
    const engine_state& s = engine();
    // An idle link asks for the next batch without waiting for the main loop's time-out.
    if (!writes_pending() && s.recall.mode == 0 && s.save.mode == 0) wake_ui();
}

void on_strip_name(const uint8_t* f, int len) {
    if (len < 6) return;
    const int slot = f[3];
    // Slots count from 0, unlike mode numbers, so only the upper end needs a check.
    if (slot >= STRIP_NAME_SLOTS) return;
    engine().strip_name_reads.settle(static_cast<size_t>(slot));
    if (engine().strip_name_writes.test(static_cast<size_t>(slot))) return;
    strip_name_put(slot, reinterpret_cast<const char*>(f + 4),
                   static_cast<size_t>(name_length(len)));
    page_hooks_get().strip_name_changed(slot, strip_name(slot));
}

// Count byte, then names each ended by a zero byte; a name not ended inside the payload is
// not taken, whatever the count says.
void on_wifi_list(const uint8_t* f, int len) {
    // Example: an 11-byte frame with count 2 and the bytes "ab", 0, "c", 0 from position 4 has end
    // 9. The first zero is at 6, giving "ab"; the next name starts at 7 and gives "c". If the
    // count were 5, the list would still stop at two names.
    if (len < 6) return;
    const int count = f[3];
    const int end = len - 2;
    std::vector<std::string> names;
    int pos = 4;
    while (static_cast<int>(names.size()) < count && pos < end) {
        const void* zero = std::memchr(f + pos, 0, static_cast<size_t>(end - pos));
        if (!zero) break;
        const int stop = static_cast<int>(static_cast<const uint8_t*>(zero) - f);
        names.emplace_back(reinterpret_cast<const char*>(f + pos), static_cast<size_t>(stop - pos));
        pos = stop + 1;
    }
    system_hooks_get().network_wifi_list(names);
}

// The text of types 57 and 58 is bytes 3 .. F - 3; the first CRC byte becomes its end.
kv_reader frame_text(uint8_t* f, int len) {
    // Overwrites the received frame, so anything that needs the original CRC, such as a dump, must
    // come first. The length len - 4 includes this zero: a 20-byte frame gives 15 text bytes and
    // the end.
    f[len - 2] = 0;
    return kv_begin(reinterpret_cast<const char*>(f + 3), static_cast<size_t>(len - 4));
}

void on_query_reply(uint8_t* f, int len) {
    if (len < 5) return;
    system_hooks& sys = system_hooks_get();
    kv_reader r = frame_text(f, len);
    kv_pair kv;
    while (kv_next(r, kv)) {
        if (std::strcmp(kv.key, "DEVNAME") == 0) {
            // A device that reports itself as unnamed is given the default name, which is shown at
            // once without waiting for the reply.
            if (std::strcmp(kv.value, DEVICE_NAME_UNNAMED) == 0) {
                device_name_command(DEVICE_NAME_DEFAULT);
                sys.device_name_show(DEVICE_NAME_DEFAULT);
            } else {
                sys.device_name_show(kv.value);
            }
        } else if (std::strcmp(kv.key, "FW_VER") == 0) {
            sys.firmware_show(kv.value);
        } else if (std::strcmp(kv.key, "FW_BUILD") != 0) {
            // Remaining keys are taken as network settings; FW_BUILD is recognised just to keep it
            // out of them.
            sys.network_apply(kv.key, kv.value);
        }
    }
}

// A reply with CMD belongs to a password, lock or reset command. One without CMD answers a
// settings write, except that a reply starting with DEVNAME needs no action.
void on_command_reply(uint8_t* f, int len) {
    if (len < 5) return;
    system_hooks& sys = system_hooks_get();
    kv_reader r = frame_text(f, len);
    std::optional<std::string> cmd = kv_find(r, "CMD");
    if (!cmd) {
        if (r.text.rfind("DEVNAME", 0) == 0) return;
        // Settings replies echo the keys stored; a refusal says so in RESULT.
        const std::optional<std::string> result = kv_find(r, "RESULT");
        // A settings reply without RESULT counts as saved; only a RESULT other than KV_RESULT_OK
        // is a failure.
        if (result && *result != KV_RESULT_OK)
            sys.network_save_failed(result->c_str());
        else
            sys.network_saved();
        return;
    }
    // An absent RESULT compares unequal, so here, unlike for settings, it counts as a failure.
    const bool ok = kv_find(r, "RESULT") == KV_RESULT_OK;
    if (*cmd == KV_CMD_CHANGE_PASSWORD)
        sys.password_changed(ok);
    else if (*cmd == KV_CMD_LOCK)
        sys.lock_result(ok);
    else if (*cmd == KV_CMD_RESET && ok)
        sys.factory_reset_done();
}

void arrive(uint8_t type) {
    engine().xfer.arrived |= arrived_bit(type);
}

// Reads the scene byte without a length check, so callers test len first. It keeps answers about
// another scene out of the current transfer.
bool is_context_scene(const uint8_t* f) {
    return f[SCENE_NUM_AT] == engine().xfer.scene;
}

void on_scene_values(const uint8_t* f, int len) {
    if (len < SCENE_VALUES_AT + 2 || !is_context_scene(f)) return;
    const uint16_t first = get_be16(f + SCENE_FIRST_AT);
    // A block that starts elsewhere is the answer to another request, perhaps a late repeat, and
    // must not be taken for the expected one.
    if (first != engine().xfer.first) return;
    // The count byte is trusted only as far as the frame reaches.
    const int count = std::min<int>(f[SCENE_COUNT_AT], (len - 2 - SCENE_VALUES_AT) / 2);
    auto values = scene_buffer();
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        if (index > PARAM_LAST) break;
        values[static_cast<size_t>(index)] = get_be16(f + SCENE_VALUES_AT + 2 * i);
    }
    // Set after the values are stored, so whoever sees the bit finds the buffer filled.
    arrive(MSG_SCENE_READ);
}

void on_scene_write_ack(const uint8_t* f, int len) {
    if (len < SCENE_VALUES_AT + 2 || !is_context_scene(f)) return;
    if (get_be16(f + SCENE_FIRST_AT) == engine().xfer.first) arrive(MSG_SCENE_WRITE);
}

void on_scene_name(const uint8_t* f, int len) {
    if (len < 7 || !is_context_scene(f)) return;
    const int slot = f[SCENE_SLOT_AT];
    // The range check protects the name store; the comparison drops answers for a slot other than
    // the one last asked for.
    if (slot >= SCENE_NAME_SLOTS || slot != engine().xfer.slot) return;
    // Seven bytes are header, scene, slot and CRC, so a 7-byte frame carries an empty name.
    const int n = std::min(len - 7, NAME_TEXT_MAX);
    char name[SCENE_NAME_SIZE] = {};
    std::memcpy(name, f + SCENE_NAME_AT, static_cast<size_t>(n));
    scene_name_put(slot, name);
    arrive(MSG_SCENE_NAME_READ);
}

void on_scene_name_ack(const uint8_t* f, int len) {
    if (len < 7 || !is_context_scene(f)) return;
    if (f[SCENE_SLOT_AT] == engine().xfer.slot) arrive(MSG_SCENE_NAME_WRITE);
}

void on_scene_title(const uint8_t* f, int len) {
    if (len < 6 || !is_context_scene(f)) return;
    // A title has no slot byte, hence 6 here where a scene name has 7.
    const int n = std::min(len - 6, NAME_TEXT_MAX);
    char title[SCENE_NAME_SIZE] = {};
    std::memcpy(title, f + SCENE_TITLE_AT, static_cast<size_t>(n));
    scene_title_put(title);
    arrive(MSG_SCENE_TITLE_READ);
}

void panel_key(uint16_t key) {
    mode_lock_hooks& modes = mode_lock_hooks_get();
    page_hooks& pages = page_hooks_get();
    // Keys pressed while the surface is locked or a mode key is blinking are dropped, not kept for
    // later.
    if (surface_locked() || modes.mode_key_blink_running()) return;
    // The top bit asks for a save instead of a recall: 0x8002 saves with mode key 2, while 2 alone
    // recalls with it. Save requests for keys above 3 are ignored.
    if (key & MODE_KEY_SAVE_FLAG) {
        const int k = key & 0x7FFF;
        if (k <= 3) modes.mode_key_save(k);
        return;
    }
    switch (key) {
        case 0:
        case 1:
        case 2:
        case 3:
            modes.mode_key_recall(key);
            return;
        case 4:
            pages.nav_to(PAGE_PLAYER,
                         media_hooks_get().player_source() == PLAYER_SOURCE_SELECT ? 5 : 2);
            break;
        case 5:
            pages.nav_to(PAGE_SETTING, 0);
            break;
        case 6:
            pages.nav_to(PAGE_HOME, 0);
            break;
        case 7:
            pages.layer_next();
            break;
        default:
            // Keys with no fixed meaning go to the current page, and the full lamp refresh below
            // is skipped because no page was changed here.
            pages.page_key(key);
            return;
    }
    // The page changed: the old page's lamp goes dark too.
    panel_refresh_all();
}

void on_panel_events(const uint8_t* f, int len) {
    // The frame goes back unchanged before its events are acted on, and also when the surface is
    // locked and they are ignored.
    protocol_send(f, len);
    const int n = pair_count(len);
    for (int i = 0; i < n; ++i) {
        param_pair p = pair_at(f, i);
        if (p.id == PANEL_KEY_ID) {
            panel_key(p.value);
        } else if (p.id >= PANEL_CONTROL_FIRST && p.id <= PANEL_CONTROL_LAST) {
            // Controls are numbered from the first id, so id 60 is control 7 and id 54 is the
            // ignored control 1.
            const int control = p.id - PANEL_CONTROL_FIRST;
            if (control == PANEL_CONTROL_IGNORED || surface_locked()) continue;
            // The value is a signed step in 16 bits: 0xFFFF arrives as -1.
            page_hooks_get().page_encoder(control, static_cast<int16_t>(p.value));
        }
    }
}

}  // namespace

// The frame is not const because the key=value handlers write a zero into it.
void protocol_handle_frame(uint8_t* f, int len) {
    if (!f || len < FRAME_OVERHEAD) return;
    engine_state& s = engine();
    const uint8_t type = f[2];
    // Done before the dispatch, so that hooks called from announce find the new values in the
    // table.
    if (type == MSG_PARAM_READ || type == MSG_PARAM_NOTIFY) apply_values(f, len);

    switch (type) {
        case MSG_IDENTITY:
            on_identity(f, len);
            break;
        case MSG_MODE_RECALL:
            on_mode_recall(f, len);
            break;
        case MSG_PARAM_WRITE:
            on_write_ack(f, len);
            break;
        case MSG_MODE_NAME_READ:
            on_mode_name(f, len);
            break;
        case MSG_PARAM_READ:
            on_read_response(f, len);
            break;
        case MSG_MODE_NAME_WRITE:
            if (len >= 6 && f[3] >= 1) {
                s.mode_name_writes.settle(static_cast<size_t>(f[3] - 1));
                // The final-attempt mark must go too, or an acknowledged write would still be
                // treated as unanswered, given up and read back.
                s.mode_name_finals.settle(static_cast<size_t>(f[3] - 1));
            }
            break;
        case MSG_MODE_SAVE:
            s.save = {};
            s.save_succeeded = true;
            log_line("save mode success!");
            break;
        case MSG_PARAM_NOTIFY:
            // A notification is returned to the sender unchanged before the pages hear of it.
            protocol_send(f, len);
            announce(f, len, true);
            break;
        case MSG_STRIP_NAME_READ:
            on_strip_name(f, len);
            break;
        case MSG_STRIP_NAME_WRITE:
            if (len >= 6) {
                s.strip_name_writes.settle(f[3]);
                s.strip_name_finals.settle(f[3]);
            }
            break;
        case MSG_WIFI_LIST:
            on_wifi_list(f, len);
            break;
        case MSG_KV_QUERY:
            on_query_reply(f, len);
            break;
        case MSG_KV_COMMAND:
            on_command_reply(f, len);
            break;
        case MSG_SCENE_READ:
            on_scene_values(f, len);
            break;
        case MSG_SCENE_WRITE:
            on_scene_write_ack(f, len);
            break;
        case MSG_SCENE_COMMIT:
            if (len >= 6 && is_context_scene(f)) arrive(MSG_SCENE_COMMIT);
            break;
        case MSG_SCENE_NAME_READ:
            on_scene_name(f, len);
            break;
        case MSG_SCENE_NAME_WRITE:
            on_scene_name_ack(f, len);
            break;
        case MSG_PANEL_EVENT:
            on_panel_events(f, len);
            break;
        case MSG_SCENE_TITLE_READ:
            on_scene_title(f, len);
            break;
        case MSG_SCENE_TITLE_WRITE:
            if (len >= 6 && is_context_scene(f)) arrive(MSG_SCENE_TITLE_WRITE);
            break;
        case MSG_MEDIA:
            media_hooks_get().media_frame(f, len);
            break;
        default:
            break;  // 99 and unknown types
    }
}
