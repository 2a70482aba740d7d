#pragma once
// The media module: its status frames (what is attached, the active source, recorder and
// Bluetooth state, the playing position), its commands, and the walk through the USB disk.
// The surface cannot read the disk: it asks the module for one directory entry at a time and
// walks the folders depth-first, reporting every file to the player page. Free of Qt; runs on
// the user-interface thread (frames from the protocol pump, media_tick after every pass).
#include <cstdint>
#include <functional>
#include <string>

// Source codes of the module (play device).
enum media_device : int {
    MEDIA_NONE = 0,
    MEDIA_USB_PLAYER = 2,
    MEDIA_RECORDER = 5,
    MEDIA_BLUETOOTH = 6,
    MEDIA_USB_AUDIO = 9,
    MEDIA_SPDIF = 10,
};
// Attached-device codes of status frames.
inline constexpr int MEDIA_ATTACHED_UDISK = 2;
inline constexpr int MEDIA_ATTACHED_USB_AUDIO = 4;
// Sub-states: the USB player plays, the recorder records or idles.
inline constexpr int MEDIA_SUB_PLAYING = 2;
inline constexpr int MEDIA_SUB_PAUSED = 3;
inline constexpr int MEDIA_SUB_RECORDING = 5;
inline constexpr int MEDIA_SUB_IDLE = 1;

// Why a scan ended.
enum media_finish : int {
    MEDIA_SCAN_DONE = 0,
    MEDIA_SCAN_STOPPED = 1,
    MEDIA_SCAN_NO_ANSWER = 2,
    MEDIA_SCAN_NO_MEMORY = 3,
    // A damaged disk (a folder that lists itself, a listing without end): folders nested
    // deeper than MEDIA_DEPTH_MAX were skipped, or the walk stopped at MEDIA_ENTRIES_MAX.
    MEDIA_SCAN_CUT = 4,
};

inline constexpr int MEDIA_FRAME_SIZE = 17;  // type-113 frames of any other size are ignored
inline constexpr int MEDIA_PAYLOAD_SIZE = 12;
inline constexpr int MEDIA_QUEUE_SIZE = 512;
inline constexpr int MEDIA_PACKET_MAX = 256;
inline constexpr int MEDIA_NAME_MAX = 126;  // bytes of a decoded name, without the terminator
inline constexpr uint32_t MEDIA_SILENCE_MS = 4000;
inline constexpr uint32_t MEDIA_CMD_PAUSE_MS = 2000;
inline constexpr uint32_t MEDIA_RETRY_MS = 2000;
inline constexpr int MEDIA_RETRIES_MAX = 10;
inline constexpr uint32_t MEDIA_FOLDER_PAUSE_MS = 100;
// Bounds of one walk. A FAT path holds at most 260 characters, so real folders nest far less
// deep; the entry count (files and folders) keeps the walk and the song list finite.
inline constexpr int MEDIA_DEPTH_MAX = 32;  // folders below the root
inline constexpr int MEDIA_ENTRIES_MAX = 65536;

// Status frame bytes (payload offsets) and listing packet layout.
inline constexpr uint8_t MEDIA_DATA_MARK = 0x82;
inline constexpr uint8_t MEDIA_EXTRA_MARK = 0x80;
inline constexpr uint8_t LISTING_START = 0xAA;
inline constexpr int LISTING_HEADER = 12;  // start, length, kind, item, flags, spare, entry id
inline constexpr int LISTING_FIXED = 10;   // L counts these bytes besides the name
inline constexpr uint8_t LISTING_KIND_PLAYING = 0;
inline constexpr uint8_t LISTING_KIND_EMPTY = 2;
inline constexpr uint8_t LISTING_FLAG_FILE = 0x01;
inline constexpr uint8_t LISTING_FLAG_LAST = 0x40;
inline constexpr uint8_t LISTING_FLAG_UTF16 = 0x80;

// One folder of the walk; the root is "ROOT" with entry id 0.
struct media_node {
    media_node* parent = nullptr;
    media_node* first_child = nullptr;  // first subfolder still to be visited
    media_node* next = nullptr;         // next sibling still to be visited
    uint32_t entry_id = 0;
    uint16_t item = 0;  // item number the folder had in its parent
    std::string name;
};

// One decoded listing packet.
struct listing_entry {
    uint8_t kind = 0;
    uint16_t item = 0;
    bool is_file = false;
    bool is_last = false;
    bool utf16 = false;
    uint32_t entry_id = 0;
    std::string name;  // UTF-8 when the packet held UTF-16; at most MEDIA_NAME_MAX bytes
};

// Decodes one whole packet of `len` bytes (start byte to checksum). False, with `out` left
// as it was, when the start byte, the length field, the size or the checksum does not hold:
// nothing is read outside the `len` bytes.
bool listing_decode(const uint8_t* packet, int len, listing_entry& out);

// UTF-16 little-endian code units to UTF-8, cut at a character boundary within max_bytes; a
// zero unit ends the text, an odd last byte is ignored, a pair of surrogates gives one 4-byte
// character and a lone surrogate U+FFFD.
std::string utf16le_to_utf8(const uint8_t* units, int byte_len, int max_bytes);

// Command payloads of type-114 frames; `out` holds at least 9 bytes. Returns the length.
int media_enter_folder_payload(uint32_t entry_id, uint8_t* out);
int media_query_item_payload(uint16_t item, uint8_t* out);
int media_play_entry_payload(uint32_t entry_id, uint8_t* out);

// What the player page hears; any may be empty.
struct media_callbacks {
    std::function<void()> udisk_attached;
    std::function<void()> udisk_removed;
    std::function<void()> usbaudio_attached;
    std::function<void()> usbaudio_removed;
    std::function<void(int code)> play_device_changed;
    std::function<void(int state)> sub_state_changed;
    std::function<void(bool connected, bool playing)> bluetooth_changed;
    std::function<void(int total, int number, int minutes, int seconds, int file_type,
                       bool repeat_one)>
        progress;
    std::function<void(int a, int b, int c, uint32_t x, uint32_t y)> extra_status;
    std::function<void(const uint8_t* payload)> raw_status;
    std::function<void(const media_node* folder, const char* name, uint32_t entry_id, uint16_t item,
                       bool first_in_folder)>
        file_found;
    std::function<void(int song_count, int reason)> scan_finished;
    std::function<void(const char* name, uint32_t entry_id, uint16_t item)> playing_file;
};

// Clears the state (a running scan is dropped without a report) and the callbacks, and makes
// an empty reply queue.
void media_init();
void media_set_callbacks(const media_callbacks& callbacks);

// Every type-113 frame, whole.
void media_on_frame(const uint8_t* frame, int len);
// End of every pump pass: the silence fallback, retries, the listing packets and the walk.
void media_tick();

void media_scan_start();
void media_scan_stop();  // finishes with MEDIA_SCAN_STOPPED
bool media_is_scanning();

int media_attached();
int media_play_device();
int media_sub_state();
bool media_bt_connected();
bool media_bt_playing();
bool media_udisk_present();
// Name of a source code for the log ("u-disk", "bluetooth" ...).
const char* media_device_name(int code);

// Each sets the command pause (the walk and its retries rest for 2 s), then sends.
void media_select_usb_player();
void media_select_recorder();
void media_select_bluetooth();
void media_select_usb_audio();
void media_select_spdif(int input);  // 0..2; others are ignored
void media_play_entry(uint32_t entry_id);
// Player keys (00 00 xx): play, pause, Bluetooth play/pause, previous, next, repeat, record.
inline constexpr uint8_t MEDIA_KEY_PLAY = 0xA0;
inline constexpr uint8_t MEDIA_KEY_PAUSE = 0xA1;
inline constexpr uint8_t MEDIA_KEY_BT_PLAY_PAUSE = 0xA2;
inline constexpr uint8_t MEDIA_KEY_PREVIOUS = 0xA4;
inline constexpr uint8_t MEDIA_KEY_NEXT = 0xA6;
inline constexpr uint8_t MEDIA_KEY_REPEAT = 0xAA;
inline constexpr uint8_t MEDIA_KEY_RECORD = 0xE0;
void media_key(uint8_t key);

// Frees `root`, every folder below it and the siblings that follow it, without recursion
// (a tree of any depth); returns how many nodes were freed.
int media_tree_free(media_node* root);

// Diagnostics of the walk.
int media_song_count();
int media_live_nodes();
// Listing packets and data frames refused as malformed since media_init.
uint32_t media_bad_packets();
