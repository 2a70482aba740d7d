#pragma once
// The mirrored parameter table: 2,619 unsigned 16-bit values addressed by id 0..2618, the
// static description of every id, the kind descriptors, the write rules with their coupled,
// linked and grouped partners, and the pending-write / pending-read marks drained by the
// outbound schedulers. Free of Qt; only the user-interface thread touches it.
#include <cstdint>
#include <optional>
#include <span>

#include "model/strip_model.h"
#include "protocol/param_kinds.h"
#include "protocol/pending.h"

inline constexpr int PARAM_COUNT = 2619;
inline constexpr int PARAM_LAST = 2618;

// Blocks of the id layout; blocks 1..4 equal the strip types of the strip model.
enum : uint8_t {
    BLOCK_NONE = 0,
    BLOCK_CHANNEL = 1,
    BLOCK_EFFECT = 2,
    BLOCK_AUX = 3,
    BLOCK_DCA = 4,
};

// Id layout per block: first id, ids per strip, strip count.
inline constexpr int PARAM_CHANNEL_FIRST = 64;
inline constexpr int PARAM_CHANNEL_SUBS = 58;
inline constexpr int PARAM_CHANNEL_STRIPS = 26;
inline constexpr int PARAM_AUX_FIRST = 1572;
inline constexpr int PARAM_AUX_SUBS = 48;
inline constexpr int PARAM_AUX_STRIPS = 10;
inline constexpr int PARAM_EFFECT_FIRST = 2088;
inline constexpr int PARAM_EFFECT_SUBS = 45;
inline constexpr int PARAM_EFFECT_STRIPS = 2;
inline constexpr int PARAM_DCA_FIRST = 2247;
inline constexpr int PARAM_DCA_SUBS = 9;
inline constexpr int PARAM_DCA_STRIPS = 2;
inline constexpr uint16_t PARAM_ID_NONE = 2293;  // param_id of anything outside the layout

// Global ids.
inline constexpr uint16_t PARAM_PROBE = 0;
inline constexpr uint16_t PARAM_STATUS = 1;
inline constexpr uint16_t PARAM_VOLATILE_FIRST = 2;  // level meters
inline constexpr uint16_t PARAM_VOLATILE_LAST = 53;
inline constexpr uint16_t PARAM_FACTORY_RESET = 56;
inline constexpr uint16_t PARAM_HEADPHONE = 2053;
inline constexpr uint16_t PARAM_SETTINGS_FIRST = 2056;  // 32 settings of range 0..100
inline constexpr uint16_t PARAM_CURRENT_MODE = 2196;
inline constexpr uint16_t PARAM_LINK_GROUP_FIRST = 2208;      // 38 group numbers
inline constexpr uint16_t PARAM_EFFECT_PROGRAM_FIRST = 2265;  // 2265, 2266
inline constexpr uint16_t PARAM_STEREO_LINK_CHANNEL = 2275;
inline constexpr uint16_t PARAM_STEREO_LINK_AUX = 2276;
inline constexpr uint16_t PARAM_AUX_FOLLOW = 2279;  // aux_follow_mask
inline constexpr uint16_t PARAM_STATUS_FIRST = 2281;
inline constexpr uint16_t PARAM_STATUS_LAST = 2292;
inline constexpr uint16_t PARAM_LOCK_STATE = 2291;
inline constexpr uint16_t PARAM_PROGRAM_TABLE_1 = 2296;  // 32 programs x 5 words
inline constexpr uint16_t PARAM_PROGRAM_TABLE_2 = 2457;
inline constexpr uint16_t PARAM_END_MARKER = 2618;
inline constexpr uint16_t PARAM_MAIN_LEFT_FADER = PARAM_AUX_FIRST + STRIP_AUX_MAIN * PARAM_AUX_SUBS;

// Channel sub-parameters (block 1); band b of the four: CH_BAND_TYPE + 4 * b, ...
enum : uint8_t {
    CH_PHANTOM = 1,
    CH_GATE_ON = 2,
    CH_GATE_THRESHOLD = 3,
    CH_GAIN = 4,
    CH_POLARITY = 5,
    CH_ON = 6,
    CH_PAN = 7,
    CH_FADER = 8,
    CH_SEND_AUX = 9,  // 9..16 aux outputs 1..8
    CH_SEND_MAIN_L = 17,
    CH_SEND_MAIN_R = 18,
    CH_SOLO_L = 19,
    CH_SOLO_R = 20,
    CH_SEND_FX = 21,  // 21, 22
    CH_LIMITER_ON = 25,
    CH_RATIO = 26,
    CH_ATTACK = 27,
    CH_RELEASE = 28,
    CH_THRESHOLD = 29,
    CH_MAKEUP = 31,
    CH_EQ_ON = 32,
    CH_HP_SHAPE = 34,
    CH_HP_FREQ = 35,
    CH_LP_SHAPE = 36,
    CH_LP_FREQ = 37,
    CH_BAND_TYPE = 38,
    CH_BAND_FREQ = 39,
    CH_BAND_GAIN = 40,
    CH_BAND_Q = 41,
};

// Aux-output sub-parameters (block 3); seven bands from AUX_BAND_TYPE.
enum : uint8_t {
    AUX_FADER = 0,
    AUX_POLARITY = 1,
    AUX_ON = 2,
    AUX_SHIFT = 3,
    AUX_DELAY = 5,
    AUX_LIMITER_ON = 6,
    AUX_RATIO = 7,
    AUX_ATTACK = 8,
    AUX_RELEASE = 9,
    AUX_THRESHOLD = 10,
    AUX_MAKEUP = 11,
    AUX_SOLO_L = 12,
    AUX_SOLO_R = 13,
    AUX_EQ_ON = 14,
    AUX_HP_SHAPE = 16,
    AUX_HP_FREQ = 17,
    AUX_LP_SHAPE = 18,
    AUX_LP_FREQ = 19,
    AUX_BAND_TYPE = 20,
    AUX_BAND_FREQ = 21,
    AUX_BAND_GAIN = 22,
    AUX_BAND_Q = 23,
};

// Effect sub-parameters (block 2); four bands from FX_BAND_TYPE.
enum : uint8_t {
    FX_FADER = 0,
    FX_ON = 1,
    FX_SEND_AUX = 2,  // 2..9
    FX_SEND_MAIN_L = 10,
    FX_SEND_MAIN_R = 11,
    FX_SOLO_L = 12,
    FX_SOLO_R = 13,
    FX_EQ_ON = 14,
    FX_HP_SHAPE = 16,
    FX_HP_FREQ = 17,
    FX_LP_SHAPE = 18,
    FX_LP_FREQ = 19,
    FX_BAND_TYPE = 20,
    FX_BAND_FREQ = 21,
    FX_BAND_GAIN = 22,
    FX_BAND_Q = 23,
    FX_TYPE = 40,
    FX_PARAM1 = 41,
    FX_PARAM2 = 42,
};

// DCA sub-parameters (block 4).
enum : uint8_t {
    DCA_ON = 0,
    DCA_FADER = 1,
    DCA_LISTEN = 3,
    DCA_MEMBERS = 4,  // 4..8: five 16-bit words, bit n = strip slot n
};

// ---- Static description -------------------------------------------------------------

// One 4-byte record per id: byte 0 = block (bits 7..5) and index (bits 4..0), sub, kind, 0.
struct param_meta_entry {
    uint8_t block_index;
    uint8_t sub;
    uint8_t kind;
    uint8_t spare;
};

// The record of an id; ids outside 0..2618 give an all-zero record.
const param_meta_entry& param_meta(int id);
int param_block(int id);
int param_index(int id);
int param_sub(int id);
int param_kind(int id);

// Id of (block, index, sub); PARAM_ID_NONE for another block, or an index or sub outside the
// block's strips.
uint16_t param_id(int block, int index, int sub);

// True for the volatile readings 2..53.
bool param_is_volatile(int id);

// ---- Kind descriptors ---------------------------------------------------------------

struct kind_info {
    int32_t scale;  // display value x scale = integer in scaled units
    int32_t step;   // fine step in scaled units
    int32_t min;
    int32_t max;
    int32_t decimals;
    const char* unit;     // "dB", "mS", "Hz" or null
    int32_t coarse_step;  // 0 means 5
    int32_t reserved1;
    int32_t reserved2;
};

// The raw descriptors, all-zero ones included.
extern const kind_info kind_infos[KIND_COUNT];

// Descriptor of a kind; kinds outside the table and all-zero descriptors give KIND_PLAIN's.
const kind_info& kind_info_of(int kind);
const kind_info& param_kind_info(int id);
// Knob step of the id's kind: coarse_step, or 5 when that is 0.
int param_coarse_step(int id);

// ---- Level words (KIND_MAKEUP .. KIND_SEND) ---------------------------------------------

inline constexpr uint16_t LEVEL_ON_FLAG = 0x8000;
inline constexpr uint16_t LEVEL_OFF_FLAG = 0x4000;
inline constexpr uint16_t LEVEL_FLAGS = 0xC000;
inline constexpr uint16_t LEVEL_BITS = 0x3FFF;
inline constexpr uint16_t LEVEL_UNITY = 1200;       // 0.0 dB; one step = 0.1 dB
inline constexpr uint16_t LEVEL_ON_UNITY = 0x84B0;  // on, 0.0 dB

constexpr bool level_on_flag(uint16_t v) {
    return (v & LEVEL_ON_FLAG) != 0;
}
constexpr bool level_off_flag(uint16_t v) {
    return (v & LEVEL_OFF_FLAG) != 0;
}
constexpr bool level_is_on(uint16_t v) {
    return level_on_flag(v);
}
constexpr uint16_t level_with_on(uint16_t v) {
    return static_cast<uint16_t>(v | LEVEL_ON_FLAG);
}
constexpr uint16_t level_without_on(uint16_t v) {
    return static_cast<uint16_t>(v & 0x7FFF);
}
constexpr bool level_is_audible(uint16_t v) {
    return !level_off_flag(v) && (v & LEVEL_BITS) != 0;
}
constexpr uint16_t level_turned_off(uint16_t v) {
    return static_cast<uint16_t>((v & LEVEL_BITS) | LEVEL_OFF_FLAG);
}
// The level in dB of a level word (flags ignored).
constexpr double level_db(uint16_t v) {
    return ((v & LEVEL_BITS) - 1200) / 10.0;
}

// ---- Side effects owned by other subsystems -----------------------------------------

// What the table needs from the pages, the global bar, the panel and the lock. The default
// does nothing (and reports unlocked, no recall pending); the program installs its own at
// start, tests install a recording fake.
struct param_hooks {
    virtual ~param_hooks() = default;
    // The current page's parameter-changed handler.
    virtual void page_param_changed(uint16_t id, uint16_t value, bool from_data_center) {
        (void)id, (void)value, (void)from_data_center;
    }
    // Panel indicators to be refreshed shortly (local device only).
    virtual void panel_refresh_soon() {}
    // The surface's own unlock screen is up (parameter 2291 is read by surface_locked).
    virtual bool unlock_screen_up() { return false; }
    virtual bool mode_recall_pending() { return false; }
};

// Installs the hooks (not owned); null restores the default.
void param_hooks_set(param_hooks* hooks);
param_hooks& param_hooks_get();

// The one lock rule, for pages, panel keys, the wheel, imports and every remote: true while
// the mixer reports itself locked (parameter 2291) or the unlock screen is up. Nothing a user
// or a remote does writes while it holds; param_set refuses and shows the stored value again.
bool surface_locked();

// Told of every stored value that differs from the one before, whoever stored it (the data
// center, a page, a partner rule, an import). The remote control and the global bar follow
// the mixer through it. Only the user-interface thread stores, so it is called there.
struct param_watch {
    virtual ~param_watch() = default;
    virtual void param_changed(uint16_t id, uint16_t value) = 0;
};

inline constexpr int PARAM_WATCHERS_MAX = 4;

// Adds a watcher (not owned) beside the others, once however often; false when all places
// are taken. The table's reset removes every watcher.
bool param_watch_add(param_watch* watch);
void param_watch_remove(param_watch* watch);
// Installs the one watcher in place of every other; null removes them all.
void param_watch_set(param_watch* watch);

// Told of each value the surface itself stores: a write of a page, the panel, the wheel or a
// remote through param_set, with its partners, group members and followers (`origin` is the
// id that write was made for), and a store made directly with param_store (`origin` -1: a
// bulk restore or a show sent). Values the data center reports (param_put) are never told,
// so the observer can tell the surface's own changes from the mixer's. The undo history
// installs it; the table's reset removes it.
struct param_write_observer {
    virtual ~param_write_observer() = default;
    virtual void surface_write(uint16_t id, uint16_t before, uint16_t after, int origin) = 0;
};

// Installs the one observer (not owned); null removes it.
void param_write_observer_set(param_write_observer* observer);

// ---- Store operations ---------------------------------------------------------------

// Value of an id; ids above 2618 give 0.
uint16_t param_get(int id);
// The whole value table, id order.
std::span<const uint16_t, PARAM_COUNT> param_values();
// Stores without any mark or side effect (values reported by the data center, imports).
void param_put(int id, uint16_t value);
// Stores, marks pending-write, and on a local device asks for a panel refresh (blocks 1..4).
void param_store(int id, uint16_t value);
// The full user write: partners, links, groups and aux follow; notifies every changed id
// except coupled ones.
void param_set(int id, uint16_t value);
// As param_set without notifying the id itself (its widget already shows the value).
void param_set_quiet(int id, uint16_t value);
// Announces the stored value to the current page; a fader (KIND_FADER) also moves the global bar.
void param_notify(int id);

// Marks pending-read. Volatile ids are skipped while locked or a mode recall is pending;
// the read-state byte is made fresh in either case.
void param_request(int id);
void param_request_count(int first, int count);
// Inclusive; nothing when last < first.
void param_request_span(int first, int last);

// Factory default of an id; ids above 2618 give 0.
uint16_t param_default(int id);
// Fills the value table with the factory defaults.
void param_defaults_load();

// Coupled partner of an id (write steps 3 and 4), or none.
std::optional<uint16_t> coupled_id(int id);

// ---- Stereo links, DCA membership, aux follow ---------------------------------------

// User stereo link of a channel (block 1, id 2275) or aux-output (block 3, id 2276) pair,
// bit index/2; other blocks and indexes give false / do nothing.
bool stereo_link_get(int block, int index);
void stereo_link_set(int block, int index, bool on);
bool stereo_link_is_left(int block, int index);

inline constexpr int DCA_MEMBER_SLOTS = 80;
bool dca_member_get(int dca, int slot);
void dca_member_set(int dca, int slot, bool on);

uint16_t aux_follow_mask();

// ---- Link groups --------------------------------------------------------------------

inline constexpr int LINK_GROUP_SLOTS = 38;  // channels 0..25, aux 26..35, effects 36..37

// Group slot of a strip (channel index, 26 + aux index, 36 + effect index), or -1.
int link_group_slot(int block, int index);

struct link_members {
    uint8_t count = 0;
    uint8_t members[LINK_GROUP_SLOTS - 1] = {};
};

// Regroups from the group numbers at ids 2208..2245.
void link_groups_rebuild();
// The other members of a slot's group in ascending order; none without a group.
link_members link_group_members(int slot);

// ---- Pending marks ------------------------------------------------------------------

// write_pending_bits / write_state / writes_pending, and the read counterparts.
pending_marks<PARAM_COUNT>& param_write_marks();
pending_marks<PARAM_COUNT>& param_read_marks();
bool writes_pending();
bool reads_pending();
bool param_write_pending(int id);
bool param_read_pending(int id);
uint8_t param_write_state(int id);
uint8_t param_read_state(int id);

// Set when id 2618 arrives in a read response; cleared when a full re-read starts.
bool read_complete();
void read_complete_set(bool on);

// A fresh table for tests: values zero, no marks, no groups, read_complete clear,
// default hooks, no watcher, no write observer.
void param_table_reset();
