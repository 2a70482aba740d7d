/*
 * Works out the parameters' start values and stores them as a preset file. Per-strip tables and
 * global_default feed a list built at compile time; defaults_build clears its destination, unpacks
 * that list and lets apply_overrides have the last word. default_copy does this once and keeps the
 * result, which param_default, param_defaults_load and preset_record_build read. preset_file_sync
 * compares the resulting record with the file on disk and replaces the file when it differs.
 */
#include "protocol/defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/crc16.h"
#include "model/strip_model.h"
#include "platform/safe_file.h"
#include "protocol/param_table.h"

namespace {

// ---- The built-in list ----------------------------------------------------------------
// Generated at compile time from the per-strip defaults below, in the stored form: pairs
// of 32-bit words (id, value) in id order, zero values left out, ended by 0xFFFF.

constexpr uint16_t HP_OFF = 0x80C4;  // 19.6 Hz
// A frequency with bit 15 set holds tenths of a hertz: 0x80C4 is 0x8000 + 196, so 19.6 Hz, and
// 0x8320 is 0x8000 + 800, so 80.0 Hz.
constexpr uint16_t LP_OFF = 20600;

// The position in the table is the sub number within a channel. Each band takes four subs from 38
// on, so band b starts at 38 + 4 * b and band 2 at 46.
constexpr std::array<uint16_t, PARAM_CHANNEL_SUBS> CHANNEL_DEFAULTS = {
    0, 0,      1,   80,  0,  1,      1,  100,    0,    0,  // 0..9
    0, 0,      0,   0,   0,  0,      0,  1200,   1200, 0,  // 10..19
    0, 0,      0,   1,   0,  1,      10, 100,    5000, 0,  // 20..29
    0, 1200,   1,   1,   20, HP_OFF, 21, LP_OFF,           // 30..37
    7, 0x8320, 500, 100,                                   // band 0 (80.0 Hz)
    7, 400,    500, 100,                                   // band 1
    7, 2500,   500, 100,                                   // band 2
    7, 12000,  500, 100,                                   // band 3
    7, 20000,  500, 100,                                   // 54..57
};

// The twenty listed values end where the bands begin; the loop then fills seven bands of four
// subs, from 20 to 47. Subs beyond that stay zero.
constexpr std::array<uint16_t, PARAM_AUX_SUBS> AUX_DEFAULTS = [] {
    std::array<uint16_t, PARAM_AUX_SUBS> d{0, 1,    1, 0, 1, 0, 1,  10,     100, 5000,
                                           0, 1200, 0, 0, 1, 1, 20, HP_OFF, 21,  LP_OFF};
    const uint16_t freqs[7] = {0x8276, 150, 400, 1000, 2500, 6300, 16000};  // 0x8276: 63.0 Hz
    for (int b = 0; b < 7; ++b) {
        d[20 + 4 * b] = 7;
        d[21 + 4 * b] = freqs[b];
        d[22 + 4 * b] = 500;
        d[23 + 4 * b] = 100;
    }
    return d;
}();

constexpr std::array<uint16_t, PARAM_EFFECT_SUBS> EFFECT_DEFAULTS = [] {
    std::array<uint16_t, PARAM_EFFECT_SUBS> d{0,    1,    0, 0, 0, 0, 0,  0,      0,  0,
                                              1200, 1200, 0, 0, 1, 1, 20, HP_OFF, 21, LP_OFF};
    // Effect bands start at sub 20 and channel bands at 38, hence the offset of 18: sub 20 takes
    // channel sub 38 and sub 35 takes 53. A change to the channel's first four bands therefore
    // changes the effects too.
    for (int s = 20; s < 36; ++s)
        d[s] = CHANNEL_DEFAULTS[18 + s];  // bands 0..3 as a channel's
    d[36] = 7;
    d[37] = 20000;
    d[38] = 500;
    d[39] = 100;
    // 0 and 78 are also the EFFECT_TYPE_DEFAULTS pair of types 1 and 17, the two types
    // listed_default hands out.
    d[41] = 0;
    d[42] = 78;
    return d;
}();

constexpr std::array<uint16_t, PARAM_DCA_SUBS> DCA_DEFAULTS = {0, 0, 1, 0, 0, 0, 0, 0, 0};

// Default (p1, p2) of effect types 1..32, as the values layer's effect type table gives them.
constexpr uint8_t EFFECT_TYPE_DEFAULTS[32][2] = {
    {0, 78},  {0, 78},  {8, 80},  {0, 78},  {0, 78},  {30, 50}, {30, 50}, {30, 50},
    {30, 50}, {30, 50}, {78, 50}, {35, 50}, {25, 50}, {35, 50}, {35, 50}, {35, 50},
    {0, 78},  {0, 78},  {8, 80},  {0, 78},  {0, 78},  {30, 50}, {30, 50}, {30, 50},
    {30, 50}, {70, 50}, {78, 50}, {25, 50}, {35, 50}, {30, 50}, {35, 50}, {30, 50},
};

// Word w (0..4) of program k (1..32) of effect e (0, 1).
constexpr uint16_t program_word(int e, int k, int w) {
    // Only the first sixteen programs have a type of their own; the rest share one fixed set of
    // words.
    if (k > 16) {
        const uint16_t tail[5] = {1, 0, 78, 0, 0};
        return tail[w];
    }
    // The first effect uses types 1 to 16 and the second 17 to 32, while word 0 stays the program
    // number. Program 3 of the second effect is type 19, so its words are 3, 8, 80, 0, 0.
    const int type = e == 0 ? k : 16 + k;
    const uint16_t words[5] = {static_cast<uint16_t>(k), EFFECT_TYPE_DEFAULTS[type - 1][0],
                               EFFECT_TYPE_DEFAULTS[type - 1][1], 0, 0};
    return words[w];
}

constexpr uint16_t global_default(int id) {
    if (id == 2052) return 100;
    if (id == PARAM_HEADPHONE) return LEVEL_UNITY;
    if (id >= 2056 && id <= 2071) return 100;
    // Four pairs in a row: 2179 gives 360, 2180 gives 480, and so on to 2186.
    if (id >= 2179 && id <= 2186) return (id - 2179) % 2 == 0 ? 360 : 480;
    if (id >= 2188 && id <= 2190) return 1;
    switch (id) {
        case 2193:
            return 18;
        case 2194:
            return 13398;
        case PARAM_CURRENT_MODE:
            return 1;
        case 2197:
            return 1;
        case 2199:
            return 1000;
        case 2200:
            return 6;
        case 2201:
            return 1;
        case 2202:
            return 128;
        case 2203:
            return 1;
        case 2204:
            return 40;
        case 2265:
        case 2266:
            return 1;
        case 2278:
            return 30;
        default:
            break;
    }
    for (int e = 0; e < 2; ++e) {
        // Each table holds 32 programs of five words, 160 in all. Offset 12 is program 12 / 5 + 1
        // = 3, word 12 % 5 = 2, which is 80 in the first table.
        const int first = e == 0 ? PARAM_PROGRAM_TABLE_1 : PARAM_PROGRAM_TABLE_2;
        if (id >= first && id < first + 160)
            return program_word(e, (id - first) / 5 + 1, (id - first) % 5);
    }
    return 0;
}

// The remainder of the offset within a block picks the sub, so the strips of a block share one
// table. Ids outside the four strip blocks fall through to global_default.
constexpr uint16_t listed_default(int id) {
    if (id >= PARAM_CHANNEL_FIRST && id < PARAM_AUX_FIRST)
        return CHANNEL_DEFAULTS[(id - PARAM_CHANNEL_FIRST) % PARAM_CHANNEL_SUBS];
    if (id >= PARAM_AUX_FIRST && id < PARAM_AUX_FIRST + PARAM_AUX_SUBS * PARAM_AUX_STRIPS)
        return AUX_DEFAULTS[(id - PARAM_AUX_FIRST) % PARAM_AUX_SUBS];
    if (id >= PARAM_EFFECT_FIRST &&
        id < PARAM_EFFECT_FIRST + PARAM_EFFECT_SUBS * PARAM_EFFECT_STRIPS) {
        const int index = (id - PARAM_EFFECT_FIRST) / PARAM_EFFECT_SUBS;
        const int sub = (id - PARAM_EFFECT_FIRST) % PARAM_EFFECT_SUBS;
        // The type is the one sub that differs between effect strips, so it is answered before the
        // shared table is read.
        if (sub == FX_TYPE) return index == 0 ? 1 : 17;
        return EFFECT_DEFAULTS[sub];
    }
    if (id >= PARAM_DCA_FIRST && id < PARAM_DCA_FIRST + PARAM_DCA_SUBS * PARAM_DCA_STRIPS)
        return DCA_DEFAULTS[(id - PARAM_DCA_FIRST) % PARAM_DCA_SUBS];
    return global_default(id);
}

// The array below needs its size as a constant, so the entries are counted first. Both loops must
// skip the same ids, or the list would not fit its array.
constexpr int LISTED_COUNT = [] {
    int n = 0;
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (listed_default(id) != 0) ++n;
    return n;
}();

constexpr std::array<uint32_t, 2 * LISTED_COUNT + 2> DEFAULT_LIST = [] {
    std::array<uint32_t, 2 * LISTED_COUNT + 2> list{};
    int w = 0;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t v = listed_default(id);
        if (v == 0) continue;
        list[w++] = static_cast<uint32_t>(id);
        list[w++] = v;
    }
    // The end mark sits in the id position, so no listed parameter may have the id 0xFFFF.
    list[w++] = 0xFFFF;
    list[w++] = 0;
    return list;
}();

// ---- Builder ----------------------------------------------------------------------------

void put(uint16_t* dst, size_t count, int id, uint16_t v) {
    if (id >= 0 && static_cast<size_t>(id) < count) dst[id] = v;
}

// Drops a strip or sub that param_id does not know; put() then drops ids beyond `count`, so a
// short destination receives just what fits.
void put_strip(uint16_t* dst, size_t count, int block, int index, int sub, uint16_t v) {
    const uint16_t id = param_id(block, index, sub);
    if (id != PARAM_ID_NONE) put(dst, count, id, v);
}

// Runs on top of the unpacked list, so a value written here replaces the one from the tables.
// Zeros are written out because the list may have put something else there.
void apply_overrides(uint16_t* dst, size_t count) {
    for (int ch = 0; ch < PARAM_CHANNEL_STRIPS; ++ch) {
        for (int sub = CH_FADER; sub <= 16; ++sub)
            put_strip(dst, count, BLOCK_CHANNEL, ch, sub, 0);
        put_strip(dst, count, BLOCK_CHANNEL, ch, CH_SEND_MAIN_L, LEVEL_UNITY);
        put_strip(dst, count, BLOCK_CHANNEL, ch, CH_SEND_MAIN_R, LEVEL_UNITY);
        for (int sub = CH_SOLO_L; sub <= 22; ++sub)
            put_strip(dst, count, BLOCK_CHANNEL, ch, sub, 0);
    }
    for (int fx = 0; fx < PARAM_EFFECT_STRIPS; ++fx) {
        put_strip(dst, count, BLOCK_EFFECT, fx, FX_FADER, 0);
        for (int sub = FX_SEND_AUX; sub <= 9; ++sub)
            put_strip(dst, count, BLOCK_EFFECT, fx, sub, 0);
        put_strip(dst, count, BLOCK_EFFECT, fx, FX_SEND_MAIN_L, LEVEL_UNITY);
        put_strip(dst, count, BLOCK_EFFECT, fx, FX_SEND_MAIN_R, LEVEL_UNITY);
        put_strip(dst, count, BLOCK_EFFECT, fx, FX_SOLO_L, 0);
        put_strip(dst, count, BLOCK_EFFECT, fx, FX_SOLO_R, 0);
    }
    for (int aux = 0; aux < PARAM_AUX_STRIPS; ++aux)
        put_strip(dst, count, BLOCK_AUX, aux, AUX_FADER, 0);
    for (int dca = 0; dca < PARAM_DCA_STRIPS; ++dca)
        put_strip(dst, count, BLOCK_DCA, dca, DCA_FADER, 0);
    for (int ch = 0; ch < PARAM_CHANNEL_STRIPS; ++ch)
        put_strip(dst, count, BLOCK_CHANNEL, ch, CH_ATTACK, 100);
    for (int aux = 0; aux < PARAM_AUX_STRIPS; ++aux)
        put_strip(dst, count, BLOCK_AUX, aux, AUX_ATTACK, 100);
    // A stereo strip keeps only its left main send and the next strip only its right one. This has
    // to follow the loop that sets both sends to LEVEL_UNITY, which would otherwise undo it. The
    // bound leaves room for the partner at ch + 1.
    for (int ch = 0; ch + 1 < PARAM_CHANNEL_STRIPS; ++ch) {
        if (!strip_is_stereo(STRIP_CHANNEL, ch)) continue;
        put_strip(dst, count, BLOCK_CHANNEL, ch, CH_SEND_MAIN_R, 0);
        put_strip(dst, count, BLOCK_CHANNEL, ch + 1, CH_SEND_MAIN_L, 0);
    }
    for (int dca = 0; dca < PARAM_DCA_STRIPS; ++dca)
        put_strip(dst, count, BLOCK_DCA, dca, 2, 1);
    put(dst, count, 2295, 0);
    for (int e = 0; e < 2; ++e) {
        const int first = e == 0 ? PARAM_PROGRAM_TABLE_1 : PARAM_PROGRAM_TABLE_2;
        // Programs count from 1, so the last word of program 32 lands at offset 5 * 31 + 4 = 159,
        // the end of the table.
        for (int k = 1; k <= 32; ++k)
            for (int w = 0; w < 5; ++w)
                put(dst, count, first + 5 * (k - 1) + w, program_word(e, k, w));
    }
    put(dst, count, 2456, 0);
    put(dst, count, 2265, 1);
    put(dst, count, 2266, 1);
    for (int id = 2056; id <= 2071; ++id)
        put(dst, count, id, 100);
    for (int id = 2072; id <= 2087; ++id)
        put(dst, count, id, 0);
    put(dst, count, PARAM_HEADPHONE, LEVEL_UNITY);
    put(dst, count, 2277, 0);
    put(dst, count, 2278, 30);
}

// Built at the first call and never again, so the answers strip_is_stereo gives at that moment are
// fixed for the rest of the run. The strip table has to be set up before anything asks for a
// default.
const std::array<uint16_t, PARAM_COUNT>& default_copy() {
    static const std::array<uint16_t, PARAM_COUNT> copy = [] {
        std::array<uint16_t, PARAM_COUNT> d{};
        defaults_build(d.data(), d.size());
        return d;
    }();
    return copy;
}

// ---- Preset file ------------------------------------------------------------------------

// A plain file name: no directory part, nothing that leaves the temporary directory.
bool plain_file_name(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strchr(name, '/') == nullptr;
}

// An unset or empty TMPDIR means /tmp, so the string is never empty when back() is called. The
// closing slash lets the caller append a bare file name.
std::string temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    std::string d = (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
    if (d.back() != '/') d.push_back('/');
    return d;
}

// read() may deliver less than asked, so it repeats until `len` bytes are in. An early end of the
// file counts as failure, as an error does.
bool read_full(int fd, uint8_t* buf, size_t len) {
    size_t done = 0;
    while (done < len) {
        const ssize_t n = ::read(fd, buf + done, len - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Non-blocking open: a FIFO planted at the path must not stall start-up.
bool file_is_current(const std::string& path, const uint8_t* record) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // Type and size are checked before the content, so a longer file that merely starts with the
    // right records is not accepted, and nothing is read from a FIFO.
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<size_t>(st.st_size) == PRESET_FILE_SIZE;
    std::array<uint8_t, PRESET_RECORD_SIZE> got{};
    for (int r = 0; same && r < PRESET_RECORD_COUNT; ++r)
        same = read_full(fd, got.data(), got.size()) &&
               std::memcmp(got.data(), record, got.size()) == 0;
    ::close(fd);
    return same;
}

// The whole file or the old one, never half of it: a reader at start-up may race a writer.
bool file_replace(const std::string& path, const uint8_t* record) {
    // The file is the same record repeated PRESET_RECORD_COUNT times, which is what
    // file_is_current checks for.
    std::string bytes;
    bytes.reserve(PRESET_FILE_SIZE);
    for (int r = 0; r < PRESET_RECORD_COUNT; ++r)
        bytes.append(reinterpret_cast<const char*>(record), PRESET_RECORD_SIZE);
    return safe_file_write(path, bytes) == 0;
}

}  // namespace

void defaults_build(uint16_t* dst, size_t count) {
    if (dst == nullptr) return;
    // The list leaves out zero values, so whatever it does not name must be cleared here.
    for (size_t i = 0; i < count; ++i)
        dst[i] = 0;
    for (size_t w = 0; w + 1 < DEFAULT_LIST.size(); w += 2) {
        const uint32_t id = DEFAULT_LIST[w] & 0xFFFF;
        if (id == 0xFFFF) break;
        if (id < count) dst[id] = static_cast<uint16_t>(DEFAULT_LIST[w + 1] & 0xFFFF);
    }
    apply_overrides(dst, count);
}

uint16_t param_default(int id) {
    if (id < 0 || id >= PARAM_COUNT) return 0;
    return default_copy()[id];
}

void param_defaults_load() {
    const auto& d = default_copy();
    for (int id = 0; id < PARAM_COUNT; ++id)
        param_put(id, d[id]);
}

void preset_record_build(uint8_t* record) {
    if (record == nullptr) return;
    // Bytes that nothing below fills must be the same each time, because the record is compared
    // with the file byte by byte.
    std::memset(record, 0, PRESET_RECORD_SIZE);
    const auto& d = default_copy();
    for (int id = 0; id < PARAM_COUNT; ++id) {
        // Low byte first: 0x80C4 is stored as C4 80 at offset 2 * id.
        record[2 * id] = static_cast<uint8_t>(d[id] & 0xFF);
        record[2 * id + 1] = static_cast<uint8_t>(d[id] >> 8);
    }
    // Eight bytes take in the terminating zero of the seven-letter tag.
    std::memcpy(record + PRESET_TAG_OFFSET, "Factory", 8);
    // The checksum covers the bytes in front of PRESET_CRC_OFFSET, so those must be final before
    // it is taken.
    const uint16_t crc = crc16_modbus(record, PRESET_CRC_OFFSET);
    record[PRESET_CRC_OFFSET] = static_cast<uint8_t>(crc & 0xFF);
    record[PRESET_CRC_OFFSET + 1] = static_cast<uint8_t>(crc >> 8);
}

// Returns 0 both when the file already matches, which leaves it untouched, and after a successful
// replacement; -1 means a rejected name or a failed write.
int preset_file_sync(const char* name) {
    if (!plain_file_name(name)) return -1;
    // Has to come before preset_record_build, whose first use of default_copy asks which channels
    // are stereo.
    strip_table_init();
    const std::string path = temp_dir() + name;
    std::array<uint8_t, PRESET_RECORD_SIZE> record{};
    preset_record_build(record.data());
    if (file_is_current(path, record.data())) return 0;
    return file_replace(path, record.data()) ? 0 : -1;
}

int preset_file_write() {
    return preset_file_sync(PRESET_FILE_NAME);
}
