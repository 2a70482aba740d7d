#pragma once
// The fixed strip model shared by the mixer pages, the parameter table's coupling rules and
// the factory defaults: 40 strip slots, the three fader layers, configured stereo pairs,
// display numbers, strip names and meter sources. Free of Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Strip types; equal to the parameter blocks 1..4.
enum : uint8_t {
    STRIP_NONE = 0,
    STRIP_CHANNEL = 1,
    STRIP_EFFECT = 2,
    STRIP_AUX = 3,
    STRIP_DCA = 4,
};

inline constexpr int STRIP_SLOT_COUNT = 40;   // slots 0..39
inline constexpr int STRIP_SLOT_NONE = 40;    // strip_slot of an index outside its type
inline constexpr int STRIP_SLOT_EFFECT = 26;  // first effect slot
inline constexpr int STRIP_SLOT_AUX = 28;     // first aux-output slot
inline constexpr int STRIP_SLOT_DCA = 38;     // first DCA slot
inline constexpr int STRIP_CHANNEL_COUNT = 26;
inline constexpr int STRIP_EFFECT_COUNT = 2;
inline constexpr int STRIP_AUX_COUNT = 10;
// The main output is the aux pair 8 (left) and 9 (right); aux outputs 0..7 are the mixes.
inline constexpr int STRIP_AUX_MAIN = 8;
inline constexpr int STRIP_DCA_COUNT = 2;
inline constexpr int STRIP_DISPLAY_NUMBER_COUNT = 22;  // channels 0..15, aux outputs 0..5
inline constexpr int LAYER_COUNT = 3;

inline constexpr int STRIP_NAME_SLOTS = 64;  // custom names kept per name slot
inline constexpr int STRIP_NAME_SIZE = 32;   // bytes per name, terminator included

// Stereo roles of a strip-table entry.
enum : uint8_t {
    STEREO_NONE = 0,
    STEREO_FIRST = 1,   // left strip of a configured pair
    STEREO_SECOND = 2,  // right strip of a configured pair
};

// One slot of the strip table.
struct strip_entry {
    uint8_t type;  // STRIP_*; 0 when the slot is not used
    uint8_t index;
    uint8_t stereo_role;
    int8_t layer;  // 0-based fader layer, -1 none
    uint8_t unnumbered;
};

// One entry of a fader layer; stereo = 1 stands for the strip and the next one as a pair.
struct layer_entry {
    uint8_t type;
    uint8_t index;
    uint8_t stereo;
    uint8_t reserved;
    uint8_t unnumbered;
};

struct strip_ref {
    uint8_t type;
    uint8_t index;
};

// A strip as one number, type << 8 | index, as the pages' buttons and tiles carry it.
constexpr uint16_t strip_code(int type, int index) {
    return static_cast<uint16_t>(type << 8 | index);
}
constexpr int strip_code_type(uint16_t code) {
    return code >> 8;
}
constexpr int strip_code_index(uint16_t code) {
    return code & 0xFF;
}

// Which parameter carries a strip's level meter, and which byte of it.
struct strip_meter {
    uint16_t id;
    bool high_byte;
};

// Builds the strip table and display numbers; later calls do nothing. The accessors below
// build the table on first use too, so none of them sees an empty table.
void strip_table_init();

// Number of strips of a type (indexes 0..count-1); 0 for other types.
int strip_type_count(int type);

// Slot 0..39 of a strip; any other type gives 0, an index outside its type's range
// STRIP_SLOT_NONE (which every accessor treats as "no strip").
int strip_slot(int type, int index);

// The strip of a slot, or none for slots above 39 and unused slots.
std::optional<strip_ref> strip_info(int slot);

// Fader layer of a slot, -1 for none and for slots outside 0..39.
int strip_layer(int slot);

// Stereo role (STEREO_*) of a slot; 0 outside 0..39.
int strip_stereo_role(int slot);

// True for either aux strip of the main output.
constexpr bool strip_is_main(int type, int index) {
    return type == STRIP_AUX && (index == STRIP_AUX_MAIN || index == STRIP_AUX_MAIN + 1);
}

// True when the strip is the first of a configured stereo pair.
bool strip_is_stereo(int type, int index);

// The whole entry of a slot, or null outside 0..39.
const strip_entry* strip_table_entry(int slot);

// Display number entry 0..21 (-1: the strip's own index is used); -1 outside the range.
int strip_display_number(int entry);

// Entries of a fader layer in order; empty for layers outside 0..2.
std::span<const layer_entry> layer_entries(int layer);

// The strips of the fader layers, in layer order, that feed other strips: channels and
// effects, and with `with_aux` the aux outputs too (never the main output). A stereo pair is
// one entry, its first strip. A DCA's members and a send overview's tiles.
std::vector<strip_ref> layer_feeders(bool with_aux);

// Rebuilds the table from other layers (the first layers.size() of the three; the rest stay
// built-in), for tests of other stereo set-ups; an empty list restores the built-in layers.
// The layers must outlive their use.
void strip_table_use_layers(std::span<const std::span<const layer_entry>> layers);

// Names in a buffer owned by each function, overwritten by its next call.
const char* strip_long_name(int type, int index);
const char* strip_short_number(int type, int index);
// Custom name of the strip's slot when not empty, else its long name.
const char* strip_shown_name(int type, int index);

// The page that shows a strip type (channel 2, effect 4, aux 3, DCA 5); PAGE_NONE otherwise.
int strip_page_of(int type);

// The meter parameter of a strip, or none (DCAs, other types, indexes out of range).
std::optional<strip_meter> strip_meter_param(int type, int index);

// Custom strip names received from the data center, one per name slot 0..63.
// strip_name gives "" for an empty name and for slots outside 0..63.
const char* strip_name(int slot);
// Stores up to 31 bytes of text (stops early at a zero byte), zero-terminated; other slots
// are ignored.
void strip_name_put(int slot, const char* text, size_t len);
// Empties every custom name.
void strip_names_clear();
