/*
 * Maps mixer strips, given as type and index, to slots of one flat table, and from there to
 * layers, stereo roles, display numbers, names, pages and meter parameters. The table is built
 * from the active layer lists on first use and rebuilt when strip_table_use_layers swaps them.
 * Lookups go through strip_slot and strip_table_entry, which triggers the build. Custom names are
 * kept by slot in a separate array that a rebuild leaves alone. All of this is shared static data
 * without locking, and the built names are returned in static buffers.
 */
#include "model/strip_model.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/lang.h"
#include "model/page_ids.h"

namespace {

constexpr layer_entry LAYER0[] = {
    {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 0, 0, 0}, {1, 3, 0, 0, 0}, {1, 4, 0, 0, 0},
    {1, 5, 0, 0, 0}, {1, 6, 0, 0, 0}, {1, 7, 0, 0, 0}, {1, 8, 0, 0, 0}, {1, 9, 0, 0, 0},
};
constexpr layer_entry LAYER1[] = {
    {1, 10, 0, 0, 0}, {1, 11, 0, 0, 0}, {1, 12, 0, 0, 0}, {1, 13, 0, 0, 0},
    {1, 14, 1, 0, 0}, {1, 24, 1, 0, 0}, {4, 0, 0, 0, 0},  {4, 1, 0, 0, 0},
};
constexpr layer_entry LAYER2[] = {
    {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 0, 0, 0, 0}, {3, 1, 0, 0, 0}, {3, 2, 0, 0, 0},
    {3, 3, 0, 0, 0}, {3, 4, 0, 0, 0}, {3, 5, 0, 0, 0}, {3, 8, 1, 0, 0},
};
// The position here is the layer number stored in the strip table, and the order inside each list
// is the order in which layer_feeders returns the strips.
constexpr std::array<std::span<const layer_entry>, LAYER_COUNT> layer_table = {
    std::span<const layer_entry>(LAYER0),
    std::span<const layer_entry>(LAYER1),
    std::span<const layer_entry>(LAYER2),
};

// The layers the table is built from: the built-in ones unless a test set others.
std::array<std::span<const layer_entry>, LAYER_COUNT> active_layers = layer_table;

// Cleared by strip_table_use_layers to force a rebuild.
bool table_built = false;
std::array<strip_entry, STRIP_SLOT_COUNT> strip_table{};
// Entries 0 to 15 are the channels and 16 to 21 the aux strips 0 to 5. Values count from zero, and
// -1 marks a strip without a number.
std::array<int8_t, STRIP_DISPLAY_NUMBER_COUNT> display_numbers{};
char strip_names[STRIP_NAME_SLOTS][STRIP_NAME_SIZE];

// Each call of strip_long_name overwrites this buffer, and strip_short_number does the same with
// its own. Copy a result before asking for the next one; two calls within one printf would print
// the same text twice.
char long_name_buf[64];
char short_number_buf[32];

}  // namespace

// The 0 for an unknown type makes strip_valid reject each index of that type.
int strip_type_count(int type) {
    switch (type) {
        case STRIP_CHANNEL:
            return STRIP_CHANNEL_COUNT;
        case STRIP_EFFECT:
            return STRIP_EFFECT_COUNT;
        case STRIP_AUX:
            return STRIP_AUX_COUNT;
        case STRIP_DCA:
            return STRIP_DCA_COUNT;
        default:
            return 0;
    }
}

namespace {

bool strip_valid(int type, int index) {
    return index >= 0 && index < strip_type_count(type);
}

void enter_fixed(int type, int index) {
    strip_entry& e = strip_table[strip_slot(type, index)];
    e.type = static_cast<uint8_t>(type);
    e.index = static_cast<uint8_t>(index);
}

// n of the names: the display number when the strip has one, else its own index.
int name_number(int type, int index) {
    int entry = -1;
    // Only strips with a place in display_numbers are looked up; others, such as channel 24, fall
    // through to their own index.
    if (type == STRIP_CHANNEL && index <= 15) entry = index;
    if (type == STRIP_AUX && index <= 5) entry = 16 + index;
    if (entry >= 0 && display_numbers[entry] != -1) return display_numbers[entry];
    return index;
}

}  // namespace

// The order matters: slots are emptied, the fixed strips entered, the layer lists laid over them,
// and the display numbers counted last, since they depend on the unnumbered marks from the lists.
void strip_table_init() {
    if (table_built) return;
    table_built = true;
    // Type 0 marks an empty slot, for which strip_info returns nothing.
    for (strip_entry& e : strip_table)
        e = strip_entry{0, 0, STEREO_NONE, -1, 0};

    for (int i = 0; i <= 15; ++i)
        enter_fixed(STRIP_CHANNEL, i);
    // Channels 16 to 23 are not entered, so their slots stay empty although strip_slot still maps
    // them.
    enter_fixed(STRIP_CHANNEL, 24);
    enter_fixed(STRIP_CHANNEL, 25);
    enter_fixed(STRIP_EFFECT, 0);
    enter_fixed(STRIP_EFFECT, 1);
    for (int i = 0; i <= 5; ++i)
        enter_fixed(STRIP_AUX, i);
    enter_fixed(STRIP_AUX, STRIP_AUX_MAIN);
    enter_fixed(STRIP_DCA, 0);
    enter_fixed(STRIP_DCA, 1);

    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        for (const layer_entry& le : active_layers[layer]) {
            int slot = strip_slot(le.type, le.index);
            if (slot > 39) continue;
            strip_table[slot].layer = static_cast<int8_t>(layer);
            strip_table[slot].unnumbered = le.unnumbered;
            // A stereo row marks its own slot as the first half and the next slot as the second. A
            // stereo row for channel 14 makes slot 15 the second half, which stays on no layer
            // unless it has a row of its own. Slot 39 has no neighbour to mark.
            if (le.stereo) {
                strip_table[slot].stereo_role = STEREO_FIRST;
                if (slot < 39) strip_table[slot + 1].stereo_role = STEREO_SECOND;
            }
        }
    }

    // An unnumbered strip keeps -1 and uses up no number. If channel 3 is unnumbered, channel 4
    // gets the value 3 and is shown as 4, because the names add one.
    display_numbers.fill(-1);
    int8_t next = 0;
    for (int i = 0; i <= 15; ++i) {
        if (strip_table[strip_slot(STRIP_CHANNEL, i)].unnumbered == 0) display_numbers[i] = next++;
    }
    // The aux strips count from zero again, apart from the channels.
    next = 0;
    for (int i = 0; i <= 5; ++i) {
        if (strip_table[strip_slot(STRIP_AUX, i)].unnumbered == 0) display_numbers[16 + i] = next++;
    }
}

// An unknown type gives slot 0, the same slot as channel 0, while a bad index of a known type
// gives STRIP_SLOT_NONE. Callers that must tell these apart have to check the type first.
int strip_slot(int type, int index) {
    if (strip_type_count(type) == 0) return 0;
    if (!strip_valid(type, index)) return STRIP_SLOT_NONE;
    switch (type) {
        case STRIP_CHANNEL:
            return index;
        case STRIP_EFFECT:
            return STRIP_SLOT_EFFECT + index;
        case STRIP_AUX:
            return STRIP_SLOT_AUX + index;
        default:
            return STRIP_SLOT_DCA + index;
    }
}

const strip_entry* strip_table_entry(int slot) {
    if (slot < 0 || slot >= STRIP_SLOT_COUNT) return nullptr;
    strip_table_init();
    return &strip_table[slot];
}

std::optional<strip_ref> strip_info(int slot) {
    const strip_entry* e = strip_table_entry(slot);
    if (e == nullptr || e->type == 0) return std::nullopt;
    return strip_ref{e->type, e->index};
}

int strip_layer(int slot) {
    const strip_entry* e = strip_table_entry(slot);
    return e ? e->layer : -1;
}

int strip_stereo_role(int slot) {
    const strip_entry* e = strip_table_entry(slot);
    return e ? e->stereo_role : 0;
}

// True for the first half of a pair only; asking for the second half gives false.
bool strip_is_stereo(int type, int index) {
    if (!strip_valid(type, index)) return false;
    return strip_stereo_role(strip_slot(type, index)) == STEREO_FIRST;
}

// Takes a position in display_numbers, not a slot: aux 2 is entry 18. The result -1 stands for
// both an unnumbered strip and an entry out of range.
int strip_display_number(int entry) {
    if (entry < 0 || entry >= STRIP_DISPLAY_NUMBER_COUNT) return -1;
    strip_table_init();
    return display_numbers[entry];
}

std::span<const layer_entry> layer_entries(int layer) {
    if (layer < 0 || layer >= LAYER_COUNT) return {};
    return active_layers[layer];
}

// DCA strips are not returned, and the main output is left out even when with_aux is set.
std::vector<strip_ref> layer_feeders(bool with_aux) {
    std::vector<strip_ref> out;
    for (int layer = 0; layer < LAYER_COUNT; ++layer)
        for (const layer_entry& e : layer_entries(layer))
            if (e.type == STRIP_CHANNEL || e.type == STRIP_EFFECT ||
                (with_aux && e.type == STRIP_AUX && !strip_is_main(e.type, e.index)))
                out.push_back({e.type, e.index});
    return out;
}

// Starts again from the built-in lists, so layers not given fall back to them and an empty
// argument restores them all; surplus layers are ignored. Only the spans are stored, so the
// caller's arrays must stay alive as long as they are in use.
void strip_table_use_layers(std::span<const std::span<const layer_entry>> layers) {
    active_layers = layer_table;
    for (size_t k = 0; k < layers.size() && k < active_layers.size(); ++k)
        active_layers[k] = layers[k];
    table_built = false;
    strip_table_init();
}

// An invalid strip gives an empty string, not null. The translated texts serve as printf formats,
// so each translation must keep the same %d fields as its source.
const char* strip_long_name(int type, int index) {
    long_name_buf[0] = '\0';
    if (!strip_valid(type, index)) return long_name_buf;
    strip_table_init();
    const int n = name_number(type, index);
    switch (type) {
        case STRIP_CHANNEL:
            // Tested before stereo, so this strip keeps its fixed name even when its row makes it
            // a pair.
            if (index == 24) {
                std::snprintf(long_name_buf, sizeof long_name_buf, "%s", "PC/MP3");
            } else if (strip_is_stereo(type, index)) {
                // The second number is simply the first plus one: a pair whose display number is
                // 14 reads 15/16.
                std::snprintf(long_name_buf, sizeof long_name_buf, tr("通道%d/%d"), n + 1, n + 2);
            } else {
                std::snprintf(long_name_buf, sizeof long_name_buf, tr("通道%d"), n + 1);
            }
            break;
        case STRIP_EFFECT:
            std::snprintf(long_name_buf, sizeof long_name_buf, tr("效果器%d"), index + 1);
            break;
        case STRIP_AUX:
            if (strip_is_main(type, index)) {
                std::snprintf(long_name_buf, sizeof long_name_buf, "%s", tr("主输出"));
            } else {
                std::snprintf(long_name_buf, sizeof long_name_buf, tr("辅助输出%d"), n + 1);
            }
            break;
        case STRIP_DCA:
            std::snprintf(long_name_buf, sizeof long_name_buf, tr("群组%d"), index + 1);
            break;
    }
    return long_name_buf;
}

const char* strip_short_number(int type, int index) {
    short_number_buf[0] = '\0';
    if (!strip_valid(type, index)) return short_number_buf;
    strip_table_init();
    const int n = name_number(type, index);
    if (type == STRIP_CHANNEL && index == 24) {
        std::snprintf(short_number_buf, sizeof short_number_buf, "MP3");
    } else if (type == STRIP_CHANNEL && strip_is_stereo(type, index)) {
        // Limited to channels, so a main output marked stereo still reaches the MAIN case below.
        std::snprintf(short_number_buf, sizeof short_number_buf, "%d/%d", n + 1, n + 2);
    } else if (strip_is_main(type, index)) {
        std::snprintf(short_number_buf, sizeof short_number_buf, "MAIN");
    } else if (type == STRIP_CHANNEL || type == STRIP_AUX) {
        std::snprintf(short_number_buf, sizeof short_number_buf, "%d", n + 1);
    } else {
        std::snprintf(short_number_buf, sizeof short_number_buf, "%d", index + 1);
    }
    return short_number_buf;
}

// The result points either into the stored names or into the shared long-name buffer, so it can
// change with a later strip_name_put or strip_long_name.
const char* strip_shown_name(int type, int index) {
    const char* custom = strip_name(strip_slot(type, index));
    return custom && *custom ? custom : strip_long_name(type, index);
}

int strip_page_of(int type) {
    switch (type) {
        case STRIP_CHANNEL:
            return PAGE_INPUT;
        case STRIP_EFFECT:
            return PAGE_EFX;
        case STRIP_AUX:
            return PAGE_OUTPUT;
        case STRIP_DCA:
            return PAGE_DCA;
        default:
            return PAGE_NONE;
    }
}

// Neighbouring channels share one parameter, and the flag is set for the odd index: channels 4 and
// 5 both use 2 + 2 = 4, with the flag false and true. Aux strips pair up the same way from 43,
// each effect has its own parameter from 41, and DCA strips have no meter.
std::optional<strip_meter> strip_meter_param(int type, int index) {
    if (!strip_valid(type, index)) return std::nullopt;
    switch (type) {
        case STRIP_CHANNEL:
            return strip_meter{static_cast<uint16_t>(2 + index / 2), (index & 1) != 0};
        case STRIP_EFFECT:
            return strip_meter{static_cast<uint16_t>(41 + index), false};
        case STRIP_AUX:
            return strip_meter{static_cast<uint16_t>(43 + index / 2), (index & 1) != 0};
        default:
            return std::nullopt;
    }
}

const char* strip_name(int slot) {
    if (slot < 0 || slot >= STRIP_NAME_SLOTS) return "";
    return strip_names[slot];
}

// Copies up to len bytes, the first NUL or the slot's size less one, whichever comes first, so
// text needs no terminator. A null text stores an empty name, and a slot out of range is ignored.
void strip_name_put(int slot, const char* text, size_t len) {
    if (slot < 0 || slot >= STRIP_NAME_SLOTS) return;
    size_t n = 0;
    if (text != nullptr) {
        while (n < len && n < STRIP_NAME_SIZE - 1 && text[n] != '\0')
            ++n;
        std::memcpy(strip_names[slot], text, n);
    }
    strip_names[slot][n] = '\0';
}

// Empty names make strip_shown_name fall back to the built-in ones.
void strip_names_clear() {
    std::memset(strip_names, 0, sizeof strip_names);
}
