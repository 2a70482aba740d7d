/*
 * Walks the folders of an attached medium by request and reply, reports each file found through a
 * callback, and tracks what the media module says about its devices. media_on_frame sorts incoming
 * frames: listing bytes join a queue, while status frames update the state and fire callbacks at
 * once. media_tick has to be called regularly; it takes at most one valid packet from the queue
 * per call and lets walk_step send the next request. A non-null root is the sign that a scan runs.
 * All of this shares one static state without locks, so the calls belong on one thread.
 */
#include "media/media_scanner.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/app_state.h"
#include "core/clock.h"
#include "core/log.h"
#include "link/frame.h"
#include "protocol/engine.h"
#include "protocol/messages.h"

namespace {

constexpr uint8_t CMD_ENTER = 0x02;
constexpr uint8_t CMD_PLAY = 0x01;
constexpr uint8_t SELECT_USB_PLAYER = 0xA8;
constexpr uint8_t SELECT_RECORDER = 0xC8;
constexpr uint8_t SELECT_BLUETOOTH = 0xC7;
constexpr uint8_t SELECT_USB_AUDIO = 0xB5;
constexpr uint8_t SELECT_SPDIF = 0xC3;
// What is left of the payload after the mark byte and the count byte.
constexpr int DATA_BYTES_MAX = MEDIA_PAYLOAD_SIZE - 2;

// FIRST: a folder was entered and its first reply is awaited. READING: an item query is out.
// FINISHED: the folder was empty and the walk pauses before climbing; folders with entries climb
// without passing through this state.
enum walk : int { WALK_FIRST = 0, WALK_READING = 1, WALK_FINISHED = 2 };

struct media_state {
    int attached = 0;
    int play_device = 0;
    int sub_state = 0;
    bool bt_connected = false;
    bool bt_playing = false;
    bool udisk_present = false;
    bool usbaudio_present = false;
    uint32_t last_status_ms = 0;
    int walk_state = WALK_FIRST;
    uint32_t pause_start_ms = 0;
    // Ticks or packets to let pass after an empty folder before the walk may go on.
    int pause_skips = 0;
    bool first_in_folder = false;
    std::unique_ptr<ring_buffer> reply_queue;
    listing_entry last;  // the last listing packet decoded
    media_node* root = nullptr;
    media_node* current = nullptr;
    // Tail of current's subfolder list, where the next folder found is appended.
    media_node* last_child = nullptr;
    int retries = 0;
    uint16_t asked_item = 0;  // of the last query: a retry asks for it again
    uint32_t request_ms = 0;
    // Set by a player command; media_tick then leaves queue and walk alone until the pause is
    // over.
    bool cmd_pause = false;
    uint32_t cmd_ms = 0;
    int song_count = 0;
    int entries = 0;   // listed in this scan, files and folders
    bool cut = false;  // a folder was skipped for its depth
    int live_nodes = 0;
    uint32_t bad_packets = 0;
    media_callbacks cb;
};

media_state& st() {
    static media_state s;
    return s;
}

// Lines go out by the level of their prefix: errors from 1, warnings from 2, the rest from 3.
void scan_log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void scan_log(int level, const char* fmt, ...) {
    if (app.scanner_log_level < level) return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    // Passed as an argument and not as the format, since a file name may contain a percent sign.
    log_printf("%s", line);
}
constexpr int LOG_ERROR = 1;
constexpr int LOG_WARNING = 2;
constexpr int LOG_INFO = 3;

// A frame that can't be built is dropped without a report; during a scan the retry in media_tick
// asks again.
void send_command(const uint8_t* payload, int len) {
    uint8_t frame[FRAME_BUFFER_SIZE];
    const int n = frame_build(frame, sizeof frame, MSG_MEDIA_CMD, payload, len);
    if (n > 0) protocol_send(frame, n);
}

// For commands from the user: these start the pause in media_tick. The walk's own requests use
// send_command directly, or each would hold up its own answer.
void player_command(const uint8_t* payload, int len) {
    media_state& s = st();
    s.cmd_pause = true;
    s.cmd_ms = tick_ms();
    send_command(payload, len);
}

ring_buffer* queue() {
    media_state& s = st();
    if (!s.reply_queue) s.reply_queue = ring_create(MEDIA_QUEUE_SIZE, false);
    return s.reply_queue.get();
}

// The node knows its parent, but the parent doesn't list it yet: linking is left to the caller.
// Null when memory is short.
media_node* node_new(media_node* parent, uint32_t entry_id, uint16_t item,
                     const std::string& name) {
    auto* n = new (std::nothrow) media_node;
    if (!n) return nullptr;
    n->parent = parent;
    n->entry_id = entry_id;
    n->item = item;
    n->name = name;
    ++st().live_nodes;
    return n;
}

// Frees this one node, so the caller must have unlinked it and emptied its subfolder list first.
void node_free(media_node* n) {
    delete n;
    --st().live_nodes;
}

// Takes everything below and beside the node along and keeps the live count right; null frees
// nothing.
void tree_free(media_node* n) {
    st().live_nodes -= media_tree_free(n);
}

// Folders between `n` and the root.
int depth_of(const media_node* n) {
    int depth = 0;
    // The root gives 0, a folder listed in it 1, a folder inside that one 2.
    for (; n && n->parent; n = n->parent)
        ++depth;
    return depth;
}

// Common end of every scan, whatever the reason. The tree is gone before the callback runs, so
// media_is_scanning already answers false there. Without a running scan no callback is made.
void finish(int reason) {
    media_state& s = st();
    const bool running = s.root != nullptr;
    tree_free(s.root);
    s.root = s.current = s.last_child = nullptr;
    // Queued replies belong to the walk that just ended; left in, they would be taken for answers
    // to the next scan's first request.
    ring_clear(queue());
    // A walk that reached its end but skipped a folder is reported as cut, not as done.
    if (reason == MEDIA_SCAN_DONE && s.cut) reason = MEDIA_SCAN_CUT;
    scan_log(LOG_INFO, "[INFO] finished!\n");
    scan_log(LOG_INFO, "[INFO] memory leak count: %d\n", s.live_nodes);
    scan_log(LOG_INFO, "[INFO] song count: %d\n", s.song_count);
    if (running && s.cb.scan_finished) s.cb.scan_finished(s.song_count, reason);
}

// Also serves as the retry: a folder still in WALK_FIRST has no subfolders recorded yet, so
// entering it again loses nothing.
void enter_folder(media_node* folder) {
    media_state& s = st();
    s.walk_state = WALK_FIRST;
    s.current = folder;
    // The new folder's subfolders are listed afresh; the parent's last one is no anchor.
    s.last_child = nullptr;
    scan_log(LOG_INFO, "[INFO] enter folder: %s\n", folder->name.c_str());
    s.request_ms = tick_ms();
    uint8_t p[9];
    send_command(p, media_enter_folder_payload(folder->entry_id, p));
}

// Restarts the retry clock as well, so every repeat gets the full waiting time.
void query_item(uint16_t item) {
    media_state& s = st();
    s.walk_state = WALK_READING;
    s.asked_item = item;
    scan_log(LOG_INFO, "[INFO] query item: %d\n", item);
    s.request_ms = tick_ms();
    uint8_t p[9];
    send_command(p, media_query_item_payload(item, p));
}

// The callback may stop the scan, which frees the tree; walk_step checks root afterwards. The
// first-in-folder flag falls only here, so it marks the first file even when subfolders were
// listed before it.
void report_file() {
    media_state& s = st();
    ++s.song_count;
    if (s.cb.file_found)
        s.cb.file_found(s.current, s.last.name.c_str(), s.last.entry_id, s.last.item,
                        s.first_in_folder);
    s.first_in_folder = false;
}

// Leaves finished folders upwards until one has a sibling still to visit, and enters that.
void climb() {
    media_state& s = st();
    media_node* n = s.current;
    // Say the root holds A and B. When A is finished, B becomes the root's first child, A is freed
    // and B is entered. When B is finished, it has no sibling, so it is freed and the loop moves
    // to the root, which has neither sibling nor parent: the scan is done.
    while (n && !n->next) {
        if (!n->parent) {
            finish(MEDIA_SCAN_DONE);
            return;
        }
        media_node* parent = n->parent;
        scan_log(LOG_INFO, "[INFO] exit folder: %s\n", n->name.c_str());
        // Unlinked before it is freed, since finish frees whatever the root still reaches. No
        // sibling is lost: the loop condition has shown there is none.
        parent->first_child = nullptr;
        node_free(n);
        n = parent;
    }
    if (!n) return;
    media_node* sibling = n->next;
    scan_log(LOG_INFO, "[INFO] exit folder: %s\n", n->name.c_str());
    n->parent->first_child = sibling;
    node_free(n);
    enter_folder(sibling);
}

// A new folder node under current; false (after finishing the scan) when memory is short.
media_node* add_folder() {
    media_state& s = st();
    media_node* n = node_new(s.current, s.last.entry_id, s.last.item, s.last.name);
    if (!n) {
        scan_log(LOG_ERROR, "[ERROR] alloc node fail!\n");
        finish(MEDIA_SCAN_NO_MEMORY);
    }
    return n;
}

// After an entry that adds nothing to visit here: the next entry, else the first subfolder,
// else up.
void walk_on(const listing_entry& e) {
    // Subfolders are entered only after the folder's last entry, so its list is complete before
    // the walk goes down. The query carries the number of the entry just read, not one higher.
    media_state& s = st();
    if (!e.is_last)
        query_item(e.item);
    else if (s.current->first_child)
        enter_folder(s.current->first_child);
    else
        climb();
}

// A damaged disk must not walk forever: false (after finishing the scan) past the bound.
bool count_entry() {
    media_state& s = st();
    // Counted before the comparison: exactly MEDIA_ENTRIES_MAX entries are handled and the one
    // after them ends the scan.
    if (++s.entries <= MEDIA_ENTRIES_MAX) return true;
    scan_log(LOG_WARNING, "[WARNING] more than %d entries, scan cut short!\n", MEDIA_ENTRIES_MAX);
    finish(MEDIA_SCAN_CUT);
    return false;
}

// A folder nested deeper than the bound (or a folder that lists itself) is not entered.
bool too_deep(const listing_entry& e) {
    media_state& s = st();
    // A current folder at the maximum depth can still have its files reported, but a folder in it
    // would lie one level too deep.
    if (depth_of(s.current) < MEDIA_DEPTH_MAX) return false;
    scan_log(LOG_WARNING, "[WARNING] more than %d folders deep, skipped: %s\n", MEDIA_DEPTH_MAX,
             e.name.c_str());
    s.cut = true;
    return true;
}

// Acts on the packet in s.last according to the walk state. Each path sends one request, begins
// the pause after an empty folder, or ends the scan.
void walk_step() {
    media_state& s = st();
    const listing_entry& e = s.last;
    if (s.walk_state == WALK_FIRST && e.kind == LISTING_KIND_EMPTY) {
        s.walk_state = WALK_FINISHED;
        s.pause_start_ms = tick_ms();
        s.pause_skips = 1;
        return;
    }
    // The pause is over. This can be reached without a new packet, so s.last is not looked at.
    if (s.walk_state == WALK_FINISHED) {
        climb();
        return;
    }
    if (!count_entry()) return;
    const bool first = s.walk_state == WALK_FIRST;
    if (first) s.first_in_folder = true;
    if (!e.is_file) {
        if (too_deep(e)) {
            walk_on(e);
            return;
        }
        media_node* n = add_folder();
        if (!n) return;
        // last_child can be null on a later entry too, when files or a skipped folder came first;
        // then this folder opens the list.
        if (!first && s.last_child)
            s.last_child->next = n;
        else
            s.current->first_child = n;
        s.last_child = n;
        scan_log(LOG_INFO, first ? "[INFO] got first folder: %s\n" : "[INFO] got next folder: %s\n",
                 n->name.c_str());
        walk_on(e);
        return;
    }
    scan_log(LOG_INFO, first ? "[INFO] got first file: %s\n" : "[INFO] got next file: %s\n",
             e.name.c_str());
    report_file();
    if (!s.root) return;  // the page stopped the scan
    walk_on(e);
}

// Looks for one whole, valid listing packet at the head of the queue; true with `s.last`
// filled when one was taken out.
bool next_packet() {
    // A packet is a start byte, a two-byte length with the high byte first, and that many bytes
    // more, the last being the sum of all before it modulo 256. A length of 20 thus makes 23
    // bytes, with bytes 0 to 21 summed and compared with byte 22.
    media_state& s = st();
    ring_buffer* q = queue();
    uint8_t packet[MEDIA_PACKET_MAX];
    // Each pass that continues has dropped at least one byte, so the bound only backs up a loop
    // that ends anyway.
    for (int guard = 0; guard < MEDIA_QUEUE_SIZE; ++guard) {
        uint8_t b = 0;
        while (ring_peek(q, 0, &b) && b != LISTING_START)
            ring_drop(q, 1);
        const int32_t have = ring_count(q);
        if (have < 4) return false;
        uint8_t head[3];
        ring_copy_out(q, head, 3, 0);
        const int size = get_be16(head + 1) + 3;
        if (size > MEDIA_PACKET_MAX) {
            // Never waited for: a queue of 512 bytes might never hold it. What is queued of
            // it goes; the rest is skipped by the search for the next start byte.
            ring_drop(q, size < have ? size : have);
            ++s.bad_packets;
            return false;
        }
        // The rest may come with later frames, so what is here stays queued.
        if (have < size) return false;
        ring_copy_out(q, packet, size, 0);
        uint8_t sum = 0;
        for (int i = 0; i < size - 1; ++i)
            sum = static_cast<uint8_t>(sum + packet[i]);
        if (sum != packet[size - 1]) {
            // Only the start byte goes: it may have been a data byte, with the real packet
            // beginning somewhere inside the bytes just summed.
            ring_drop(q, 1);
            continue;
        }
        // Taken out before decoding, so a packet that listing_decode rejects can't be found again.
        ring_drop(q, size);
        if (!listing_decode(packet, size, s.last)) {
            ++s.bad_packets;  // too short to hold its own header
            continue;
        }
        return true;
    }
    return false;
}

// Compares the frame with the stored state and reports the differences. Each value is stored
// before its callback, so the getters already give the new one inside it. The code reads up to
// p[11]; media_on_frame has checked the frame size.
void status_frame(const uint8_t* p) {
    media_state& s = st();
    if (p[0] != s.attached) {
        s.attached = p[0];
        // The disk is handled before USB audio: a direct change from disk to audio reports the
        // removal first, while a change from audio to disk reports the new disk before the audio
        // removal.
        if (!s.udisk_present && p[0] == MEDIA_ATTACHED_UDISK) {
            s.udisk_present = true;
            scan_log(LOG_INFO, "[INFO] u-disk plugged!\n");
            if (s.cb.udisk_attached) s.cb.udisk_attached();
        } else if (s.udisk_present && p[0] != MEDIA_ATTACHED_UDISK) {
            s.udisk_present = false;
            scan_log(LOG_INFO, "[INFO] u-disk pulled!\n");
            if (s.cb.udisk_removed) s.cb.udisk_removed();
        }
        if (!s.usbaudio_present && p[0] == MEDIA_ATTACHED_USB_AUDIO) {
            s.usbaudio_present = true;
            scan_log(LOG_INFO, "[INFO] usb audio plugged!\n");
            if (s.cb.usbaudio_attached) s.cb.usbaudio_attached();
        } else if (s.usbaudio_present && p[0] != MEDIA_ATTACHED_USB_AUDIO) {
            s.usbaudio_present = false;
            scan_log(LOG_INFO, "[INFO] usb audio pulled!\n");
            if (s.cb.usbaudio_removed) s.cb.usbaudio_removed();
        }
    }
    if (p[1] != s.play_device) {
        s.play_device = p[1];
        if (s.cb.play_device_changed) s.cb.play_device_changed(s.play_device);
    }
    // Bytes 10 and 11 mean this only while Bluetooth is the playing device; for the recorder and
    // the USB player they are progress values. Zero stands for yes in both.
    const bool connected = p[1] == MEDIA_BLUETOOTH && p[10] == 0;
    const bool playing = connected && p[11] == 0;
    if (connected != s.bt_connected || playing != s.bt_playing) {
        s.bt_connected = connected;
        s.bt_playing = playing;
        if (s.cb.bluetooth_changed) s.cb.bluetooth_changed(connected, playing);
    }
    if (p[2] != s.sub_state) {
        s.sub_state = p[2];
        if (s.cb.sub_state_changed) s.cb.sub_state_changed(s.sub_state);
    }
    // Sent with each such frame, changed or not. Two-byte values come low byte first: 44 and 1
    // give 300. A last byte of 0x38 is passed on as 3 and true.
    if ((s.play_device == MEDIA_RECORDER || s.play_device == MEDIA_USB_PLAYER) && s.cb.progress)
        s.cb.progress(p[5] + 256 * p[6], p[7] + 256 * p[8], p[9], p[10], p[11] >> 4,
                      (p[11] & 0x0F) == 8);
    if (s.cb.raw_status) s.cb.raw_status(p);
}

// Returns the devices to their idle values when no frame has come for too long. Each callback
// depends on a value that is reset with it, so continued silence doesn't repeat it.
void silence_fallback(uint32_t now) {
    media_state& s = st();
    // Unsigned subtraction stays right when the tick counter wraps: 5 minus 0xFFFFFFFB is 10.
    if (now - s.last_status_ms <= MEDIA_SILENCE_MS) return;
    if (s.sub_state != MEDIA_SUB_IDLE) {
        s.sub_state = MEDIA_SUB_IDLE;
        if (s.cb.sub_state_changed) s.cb.sub_state_changed(s.sub_state);
    }
    if (s.play_device != MEDIA_NONE) {
        s.play_device = MEDIA_NONE;
        if (s.cb.play_device_changed) s.cb.play_device_changed(s.play_device);
    }
    if (s.bt_connected || s.bt_playing) {
        s.bt_connected = s.bt_playing = false;
        if (s.cb.bluetooth_changed) s.cb.bluetooth_changed(false, false);
    }
    if (s.udisk_present) {
        s.udisk_present = false;
        // Back to the starting value, so a non-zero code in the next status frame counts as a
        // change and the device is announced again.
        s.attached = 0;
        if (s.cb.udisk_removed) s.cb.udisk_removed();
    }
    if (s.usbaudio_present && s.attached) {
        s.usbaudio_present = false;
        s.attached = 0;
        if (s.cb.usbaudio_removed) s.cb.usbaudio_removed();
    }
}

}  // namespace

// ---- Packets and payloads -------------------------------------------------------------------

std::string utf16le_to_utf8(const uint8_t* units, int byte_len, int max_bytes) {
    // Stops at a zero unit, at the end of the input or before the character that would exceed
    // max_bytes. An odd last byte is ignored.
    std::string out;
    const int n = byte_len / 2;
    for (int i = 0; i < n; ++i) {
        uint32_t c = units[2 * i] | units[2 * i + 1] << 8;
        if (c == 0) break;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            const uint32_t low = units[2 * i + 2] | units[2 * i + 3] << 8;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // second unit is used up here, hence the extra step of i.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Half a pair has no UTF-8 form, so the replacement character takes its place.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        char buf[4];
        int len;
        if (c < 0x80) {
            buf[0] = static_cast<char>(c);
            len = 1;
        } else if (c < 0x800) {
            buf[0] = static_cast<char>(0xC0 | c >> 6);
            buf[1] = static_cast<char>(0x80 | (c & 0x3F));
            len = 2;
        } else if (c < 0x10000) {
            // The top four bits go into the first byte and six into each of the others: 20AC
            // becomes E2 82 AC.
            buf[0] = static_cast<char>(0xE0 | c >> 12);
            buf[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            buf[2] = static_cast<char>(0x80 | (c & 0x3F));
            len = 3;
        } else {
            buf[0] = static_cast<char>(0xF0 | c >> 18);
            buf[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
            buf[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
            buf[3] = static_cast<char>(0x80 | (c & 0x3F));
            len = 4;
        }
        // Checked for the whole character, so the limit never cuts one in the middle.
        if (static_cast<int>(out.size()) + len > max_bytes) break;
        out.append(buf, static_cast<size_t>(len));
    }
    return out;
}

// Checks everything itself, though next_packet has already summed the bytes, because it can be
// called on its own. A rejected packet leaves out untouched.
bool listing_decode(const uint8_t* packet, int len, listing_entry& out) {
    if (!packet || len < LISTING_HEADER + 1 || packet[0] != LISTING_START) return false;
    const int l = get_be16(packet + 1);
    // The length field must describe exactly this packet and cover its own header.
    if (l + 3 != len || l < LISTING_FIXED || len > MEDIA_PACKET_MAX) return false;
    uint8_t sum = 0;
    for (int i = 0; i < len - 1; ++i)
        sum = static_cast<uint8_t>(sum + packet[i]);
    if (sum != packet[len - 1]) return false;
    listing_entry e;
    e.kind = packet[3];
    e.item = get_be16(packet + 4);
    const uint8_t flags = packet[6];
    e.is_file = flags & LISTING_FLAG_FILE;
    e.is_last = flags & LISTING_FLAG_LAST;
    e.utf16 = flags & LISTING_FLAG_UTF16;
    // High byte first. Widened before the shift, as a byte of 0x80 or more moved up by 24 would
    // not fit a signed int.
    e.entry_id = uint32_t{packet[8]} << 24 | uint32_t{packet[9]} << 16 | uint32_t{packet[10]} << 8 |
                 packet[11];
    const uint8_t* name = packet + LISTING_HEADER;
    const int name_len = l - LISTING_FIXED;  // ends just before the checksum
    if (e.utf16) {
        e.name = utf16le_to_utf8(name, name_len, MEDIA_NAME_MAX);
    } else {
        const void* zero = std::memchr(name, 0, static_cast<size_t>(name_len));
        // A name without a terminating zero uses the whole field.
        int n = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - name) : name_len;
        if (n > MEDIA_NAME_MAX) n = MEDIA_NAME_MAX;
        e.name.assign(reinterpret_cast<const char*>(name), static_cast<size_t>(n));
    }
    out = std::move(e);
    return true;
}

// Sends the upper half of the id before the lower, each low byte first: 0x12345678 becomes 34 12
// D1 78 56 D2 02 00 D0. The caller's buffer needs 9 bytes.
int media_enter_folder_payload(uint32_t e, uint8_t* out) {
    const uint8_t p[9] = {static_cast<uint8_t>(e >> 16),
                          static_cast<uint8_t>(e >> 24),
                          0xD1,
                          static_cast<uint8_t>(e),
                          static_cast<uint8_t>(e >> 8),
                          0xD2,
                          CMD_ENTER,
                          0x00,
                          0xD0};
    std::memcpy(out, p, sizeof p);
    return sizeof p;
}

// The same bytes as for entering a folder, except that byte 6 asks for playing.
int media_play_entry_payload(uint32_t e, uint8_t* out) {
    const int n = media_enter_folder_payload(e, out);
    out[6] = CMD_PLAY;
    return n;
}

// Writes 6 bytes, the number low byte first: item 0x0123 becomes 23 01 D1 08 00 D0.
int media_query_item_payload(uint16_t item, uint8_t* out) {
    const uint8_t p[6] = {
        static_cast<uint8_t>(item), static_cast<uint8_t>(item >> 8), 0xD1, 0x08, 0x00, 0xD0};
    std::memcpy(out, p, sizeof p);
    return sizeof p;
}

// ---- State ----------------------------------------------------------------------------------

void media_init() {
    media_state& s = st();
    // A running scan ends here without its finished callback.
    tree_free(s.root);
    s.root = s.current = s.last_child = nullptr;
    // Set aside because the assignment below would free it. That assignment clears the callbacks
    // too, so media_set_callbacks has to come after media_init.
    auto q = std::move(s.reply_queue);
    s = media_state{};
    s.reply_queue = q ? std::move(q) : ring_create(MEDIA_QUEUE_SIZE, false);
    ring_clear(s.reply_queue.get());
}

void media_set_callbacks(const media_callbacks& callbacks) {
    st().cb = callbacks;
}

void media_on_frame(const uint8_t* frame, int len) {
    if (!frame || len != MEDIA_FRAME_SIZE) return;
    media_state& s = st();
    const uint8_t* p = frame + FRAME_HEADER_SIZE;
    // Any frame of the right size counts as a sign of life, listing data and broken counts
    // included.
    s.last_status_ms = tick_ms();
    if (p[0] == MEDIA_DATA_MARK) {
        // The count comes from the module: more than the frame holds is a broken frame.
        if (p[1] > DATA_BYTES_MAX) {
            ++s.bad_packets;
            return;
        }
        // Packets needn't match frames: the bytes are only strung together here, and next_packet
        // finds the boundaries.
        ring_write(queue(), p + 2, p[1]);
        return;
    }
    if (p[0] == MEDIA_EXTRA_MARK) {
        if (s.cb.extra_status)
            s.cb.extra_status(
                p[1], p[2], p[3],
                uint32_t{p[4]} << 24 | uint32_t{p[5]} << 16 | uint32_t{p[6]} << 8 | p[7],
                uint32_t{p[8]} << 24 | uint32_t{p[9]} << 16 | uint32_t{p[10]} << 8 | p[11]);
        return;
    }
    if (p[0] >= 0x80) return;  // a sign of life only
    status_frame(p);
}

// One step of the scanner: silence check, command pause, retry, then at most one packet. Replies
// are handled even when no scan runs, since playing-file packets come unasked.
void media_tick() {
    media_state& s = st();
    const uint32_t now = tick_ms();
    silence_fallback(now);
    if (s.cmd_pause) {
        if (now - s.cmd_ms < MEDIA_CMD_PAUSE_MS) return;
        // This tick skips the retry check, so an answer that came during the pause is read before
        // its request can be called overdue.
        s.cmd_pause = false;
    } else if (s.root && now - s.request_ms > MEDIA_RETRY_MS) {
        // After an empty folder no request is open, so there is nothing to repeat.
        if (s.walk_state == WALK_READING || s.walk_state == WALK_FIRST) {
            // The last request had its full 2 s too before the walk gives up.
            if (s.retries >= MEDIA_RETRIES_MAX) {
                finish(MEDIA_SCAN_NO_ANSWER);
                return;
            }
            ++s.retries;
            if (s.walk_state == WALK_READING) {
                scan_log(LOG_INFO, "[INFO] #### retry read item ####\n");
                // Not the last packet's item: a playing-file packet may have come since.
                query_item(s.asked_item);
            } else {
                scan_log(LOG_INFO, "[INFO] #### retry enter folder ####\n");
                enter_folder(s.current);
            }
        }
    }
    if (next_packet()) {
        // Not part of the walk: it neither resets the retry count nor moves the walk on.
        if (s.last.kind == LISTING_KIND_PLAYING) {
            scan_log(LOG_INFO, "[INFO] got playing file: %s\n", s.last.name.c_str());
            if (s.cb.playing_file)
                s.cb.playing_file(s.last.name.c_str(), s.last.entry_id, s.last.item);
            return;
        }
        // A listing packet that arrives after the scan ended is dropped.
        if (!s.root) return;
        s.retries = 0;
        // After an empty folder the first packet uses up the skip and the second one climbs
        // without waiting for the pause to run out. With no packets, the branch below uses up the
        // skip and then waits the time out.
        if (s.walk_state != WALK_FINISHED || now - s.pause_start_ms > MEDIA_FOLDER_PAUSE_MS ||
            s.pause_skips == 0)
            walk_step();
        else
            --s.pause_skips;
        return;
    }
    // A partly received packet holds this back until the queue is empty or the packet is complete.
    if (s.root && s.walk_state == WALK_FINISHED && ring_count(queue()) == 0) {
        if (s.pause_skips > 0)
            --s.pause_skips;
        else if (now - s.pause_start_ms > MEDIA_FOLDER_PAUSE_MS)
            walk_step();
    }
}

void media_scan_start() {
    media_state& s = st();
    // A second start leaves the running scan as it is.
    if (s.root) {
        scan_log(LOG_WARNING, "[WARNING] scanner is working!\n");
        return;
    }
    s.root = node_new(nullptr, 0, 0, "ROOT");
    if (!s.root) {
        scan_log(LOG_ERROR, "[ERROR] alloc node fail!\n");
        return;
    }
    // Gives the module a fresh silence period, so the fallback doesn't report the disk removed on
    // old silence just as the scan begins.
    s.last_status_ms = tick_ms();
    s.first_in_folder = true;
    s.song_count = 0;
    s.entries = 0;
    s.cut = false;
    s.retries = 0;
    // A pause left from an earlier player command would otherwise hold up the first replies.
    s.cmd_pause = false;
    s.pause_skips = 0;
    enter_folder(s.root);
}

// May be called from file_found or with no scan running; in the second case it only empties the
// queue and logs.
void media_scan_stop() {
    finish(MEDIA_SCAN_STOPPED);
}

bool media_is_scanning() {
    return st().root != nullptr;
}

int media_attached() {
    return st().attached;
}
int media_play_device() {
    return st().play_device;
}
int media_sub_state() {
    return st().sub_state;
}
bool media_bt_connected() {
    return st().bt_connected;
}
bool media_bt_playing() {
    return st().bt_playing;
}
bool media_udisk_present() {
    return st().udisk_present;
}
int media_tree_free(media_node* root) {
    // Each step either frees a node without subfolders or turns its first subfolder into
    // the node above it, so the tree is taken apart in place, in linear time.
    int freed = 0;
    // Example: the root holds A and B, and A holds C. A is put above the root, then C above A; C
    // and A are freed, the root comes up again, B is put above it, and B and the root follow: 4
    // freed. Without recursion, deep trees cost no stack. The live count is left to tree_free.
    media_node* n = root;
    while (n) {
        if (media_node* child = n->first_child) {
            n->first_child = child->next;
            child->next = n;
            n = child;
        } else {
            media_node* next = n->next;
            delete n;
            ++freed;
            n = next;
        }
    }
    return freed;
}

int media_song_count() {
    return st().song_count;
}
int media_live_nodes() {
    return st().live_nodes;
}
uint32_t media_bad_packets() {
    return st().bad_packets;
}

const char* media_device_name(int code) {
    static const char* const names[] = {"none",
                                        "sd card",
                                        "u-disk",
                                        "fm",
                                        "linein",
                                        "unknown",
                                        "bluetooth",
                                        "linein to u-disk",
                                        "linein to sd card",
                                        "usb audio",
                                        "spdif"};
    // The code is the index into the table; a code outside it gets the same name as code 5.
    return code >= 0 && code < static_cast<int>(std::size(names)) ? names[code] : "unknown";
}

// ---- Commands -------------------------------------------------------------------------------

namespace {
// Goes through player_command, so every mode change or key also pauses the scan's tick.
void select_mode(uint8_t a, uint8_t code) {
    const uint8_t p[3] = {a, 0x00, code};
    player_command(p, sizeof p);
}
}  // namespace

void media_select_usb_player() {
    select_mode(0, SELECT_USB_PLAYER);
}
void media_select_recorder() {
    select_mode(0, SELECT_RECORDER);
}
void media_select_bluetooth() {
    select_mode(0, SELECT_BLUETOOTH);
}
void media_select_usb_audio() {
    select_mode(0, SELECT_USB_AUDIO);
}
void media_select_spdif(int input) {
    // Inputs 0 to 2 go out as 1 to 3, since the other modes send 0 in that byte; other numbers
    // send nothing.
    if (input < 0 || input > 2) return;
    select_mode(static_cast<uint8_t>(input + 1), SELECT_SPDIF);
}
void media_play_entry(uint32_t entry_id) {
    // Takes an entry id as file_found reports it; a running scan isn't stopped, only paused.
    uint8_t p[9];
    player_command(p, media_play_entry_payload(entry_id, p));
}
void media_key(uint8_t key) {
    select_mode(0, key);
}
