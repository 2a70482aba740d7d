#pragma once
// Message catalogue of the link to the data center: frame TYPE numbers, payload offsets and
// the fixed values both sides must agree on. Shared by the surface and the simulator; a plain
// list of constants and small helpers, free of Qt and of any state.
#include <cstddef>
#include <cstdint>

// The frame layout, the identity exchange, the presence probe and the ports belong to the
// link (link/frame.h); parameter ids to the table.
#include "link/frame.h"
#include "protocol/param_table.h"

// ---- Message types ------------------------------------------------------------------------
enum : uint8_t {
    // TYPE 0, the identity request and reply: MSG_IDENTITY of link/frame.h.
    MSG_MODE_RECALL = 1,          // out/in: mode 1..16
    MSG_PARAM_WRITE = 3,          // out: pair list; in: the pairs as applied
    MSG_MODE_NAME_READ = 4,       // out: mode; in: mode, name text
    MSG_PARAM_READ = 6,           // out: id list; in: pair list (also the heartbeat)
    MSG_MODE_NAME_WRITE = 16,     // out: mode, name text; in: mode
    MSG_MODE_SAVE = 17,           // out: mode; in: acknowledgement
    MSG_PARAM_NOTIFY = 37,        // in: pair list; out: the frame echoed unchanged
    MSG_STRIP_NAME_READ = 46,     // out: slot; in: slot, name text
    MSG_STRIP_NAME_WRITE = 47,    // out: slot, name text; in: slot
    MSG_WIFI_LIST = 56,           // out: empty; in: count, zero-terminated names
    MSG_KV_QUERY = 57,            // key=value text both ways
    MSG_KV_COMMAND = 58,          // key=value text both ways
    MSG_SCENE_READ = 90,          // out: scene, count, first(2); in: + count values
    MSG_SCENE_WRITE = 91,         // out: scene, count, first(2), values; in: scene, count, first
    MSG_SCENE_COMMIT = 92,        // out/in: scene
    MSG_SCENE_NAME_READ = 93,     // out: scene, slot; in: scene, slot, name text
    MSG_SCENE_NAME_WRITE = 94,    // out: scene, slot, name text; in: scene, slot
    MSG_PANEL_EVENT = 96,         // in: pair list; out: the frame echoed unchanged
    MSG_PANEL_STATE = 99,         // out: pair list of indicator words; in: acknowledgement
    MSG_SCENE_TITLE_READ = 106,   // out: scene; in: scene, title text
    MSG_SCENE_TITLE_WRITE = 107,  // out: scene, title text; in: scene
    MSG_MEDIA = 113,              // in: media status and listing data (17-byte frames)
    MSG_MEDIA_CMD = 114,          // out: media commands
};

// The types a frame from the data center may have: the receiver waits for the rest of a
// frame only when its TYPE is one of these.
constexpr bool message_type_known(uint8_t type) {
    switch (type) {
        case MSG_IDENTITY:
        case MSG_MODE_RECALL:
        case MSG_PARAM_WRITE:
        case MSG_MODE_NAME_READ:
        case MSG_PARAM_READ:
        case MSG_MODE_NAME_WRITE:
        case MSG_MODE_SAVE:
        case MSG_PARAM_NOTIFY:
        case MSG_STRIP_NAME_READ:
        case MSG_STRIP_NAME_WRITE:
        case MSG_WIFI_LIST:
        case MSG_KV_QUERY:
        case MSG_KV_COMMAND:
        case MSG_SCENE_READ:
        case MSG_SCENE_WRITE:
        case MSG_SCENE_COMMIT:
        case MSG_SCENE_NAME_READ:
        case MSG_SCENE_NAME_WRITE:
        case MSG_PANEL_EVENT:
        case MSG_PANEL_STATE:
        case MSG_SCENE_TITLE_READ:
        case MSG_SCENE_TITLE_WRITE:
        case MSG_MEDIA:
        case MSG_MEDIA_CMD:
            return true;
        default:
            return false;
    }
}

// ---- Payload limits -----------------------------------------------------------------------
constexpr int PAIR_SIZE = 4;         // id (2) + value (2), big-endian
constexpr int PAIRS_PER_FRAME = 60;  // writes and acknowledgements
constexpr int IDS_PER_FRAME = 60;    // read requests
constexpr int MODE_COUNT = 16;       // modes 1..16
// Strip-name slots 0..63: STRIP_NAME_SLOTS of model/strip_model.h.
constexpr int NAME_TEXT_MAX = 31;    // names and titles, without terminator
constexpr int SCENE_CHUNK = 60;      // values per scene transfer frame
constexpr int KV_COMMAND_MAX = 249;  // longest key=value command text

// Scene transfer payload offsets (frame offsets): scene, count, first index (2), values.
constexpr int SCENE_NUM_AT = 3;
constexpr int SCENE_COUNT_AT = 4;
constexpr int SCENE_FIRST_AT = 5;
constexpr int SCENE_VALUES_AT = 7;
constexpr int SCENE_SLOT_AT = 4;   // name read and write
constexpr int SCENE_NAME_AT = 5;   // name text after scene and slot
constexpr int SCENE_TITLE_AT = 4;  // title text after scene

// ---- Fixed parameters and commands --------------------------------------------------------
// Factory reset: a write of PARAM_FACTORY_RESET with this confirmation value makes the data center
// restore its factory settings; it answers with the key=value result "CMD=RESET\nRESULT=OK".
// Any other value written to the parameter is stored like a plain value.
constexpr uint16_t FACTORY_RESET_CONFIRM = 0xA55A;

// Heartbeat: the data center sends a type-6 frame carrying the pair (PARAM_STATUS, status)
// to its client at this period; the surface counts every type-6 frame as one.
constexpr uint32_t HEARTBEAT_PERIOD_MS = 1000;

// Key=value commands (type 58) carry "CMD=<name>"; the data center answers with the same CMD
// and "RESULT=OK" or "RESULT=FAIL".
inline constexpr char KV_CMD_CHANGE_PASSWORD[] = "CHGPWD";
inline constexpr char KV_CMD_LOCK[] = "CHGLOCK";
inline constexpr char KV_CMD_RESET[] = "RESET";
inline constexpr char KV_RESULT_OK[] = "OK";
inline constexpr char KV_RESULT_FAIL[] = "FAIL";

// ---- Small structs and helpers ------------------------------------------------------------
struct param_pair {
    uint16_t id;
    uint16_t value;
};
