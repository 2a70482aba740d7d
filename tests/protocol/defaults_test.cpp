/*
 * Checks the default value of each parameter id and the two places the defaults go: the parameter
 * table in memory and a preset file of sixteen 8192-byte records. Typed-in numbers test
 * param_default first; the later tests then use it as the reference for whole tables and file
 * bytes. The preset tests point TMPDIR at a fresh directory, where the file is created, so they
 * can damage, age or replace it freely. A sync must keep a good file and rewrite a bad one.
 */
#include "protocol/defaults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/crc16.h"
#include "protocol/param_table.h"
#include "values/value_format.h"

namespace {

namespace fs = std::filesystem;

// id is a plain int so that ids outside the table, such as -5 and 2619, can be listed too; their
// default is 0.
struct default_case {
    const char* name;
    int id;
    uint16_t value;
};

// Channel ids are 64 + 58 * index + sub, with the index counted from 0. The main-left send is sub
// 17, so for channel 16 it is 81 + 58 * 15 = 951. The expected values are typed in, not computed,
// so a slip in the default tables shows up here.
const default_case DEFAULT_CASES[] = {
    {"channel_1_fader", 72, 0},
    {"channel_1_main_left_send", 81, 1200},
    {"channel_16_main_left_send", 81 + 58 * 15, 0},
    {"channel_15_main_left_send", 81 + 58 * 14, 1200},
    {"channel_15_main_right_send", 82 + 58 * 14, 0},
    {"channel_26_main_left_send", 81 + 58 * 25, 0},
    {"channel_25_main_right_send", 82 + 58 * 24, 0},
    {"channel_17_both_main_sends", 82 + 58 * 16, 1200},
    {"channel_gate_threshold", 64 + 3, 80},
    {"channel_pan", 64 + 7, 100},
    {"channel_sub_23", 64 + 23, 1},
    {"channel_attack", 64 + 27, 100},
    {"channel_release", 64 + 28, 5000},
    {"channel_hp_frequency", 64 + 35, 0x80C4},
    {"channel_lp_frequency", 64 + 37, 20600},
    {"channel_band0_frequency", 64 + 39, 0x8320},
    {"channel_band3_frequency", 64 + 51, 12000},
    {"channel_sub_55", 64 + 55, 20000},
    {"channel_sub_57", 64 + 57, 100},
    {"aux_fader", 1572, 0},
    {"aux_sub_4", 1572 + 4, 1},
    {"aux_band0_frequency", 1572 + 21, 0x8276},
    {"aux_band6_frequency", 1572 + 45, 16000},
    {"aux_9_make_up", 1572 + 48 * 9 + 11, 1200},
    {"effect_1_type", 2128, 1},
    {"effect_2_type", 2173, 17},
    {"effect_param2", 2088 + 42, 78},
    {"effect_main_send", 2088 + 45 + 11, 1200},
    {"effect_sub_37", 2088 + 37, 20000},
    {"effect_band0_frequency", 2088 + 21, 0x8320},
    {"dca_sub_2", 2247 + 9 + 2, 1},
    {"dca_on", 2247, 0},
    {"global_2052", 2052, 100},
    {"headphone", 2053, 1200},
    {"setting_2071", 2071, 100},
    {"setting_2072", 2072, 0},
    {"pair_2179", 2179, 360},
    {"pair_2180", 2180, 480},
    {"pair_2186", 2186, 480},
    {"global_2187", 2187, 0},
    {"global_2194", 2194, 13398},
    {"current_mode", 2196, 1},
    {"global_2202", 2202, 128},
    {"global_2204", 2204, 40},
    {"effect_program_2", 2266, 1},
    {"global_2278", 2278, 30},
    {"global_2295", 2295, 0},
    {"fx1_program_1_type", 2296, 1},
    {"fx1_program_1_p2", 2298, 78},
    {"fx1_program_3_p1", 2296 + 10 + 1, 8},
    {"fx1_program_11_p1", 2296 + 50 + 1, 78},
    {"fx1_program_16_type", 2296 + 75, 16},
    {"fx1_program_17_type", 2376, 1},
    {"fx1_program_32_p2", 2376 + 75 + 2, 78},
    {"separator_2456", 2456, 0},
    {"fx2_program_1_type", 2457, 1},
    {"fx2_program_10_p1_type_26", 2457 + 45 + 1, 70},
    {"fx2_program_12_p1_type_28", 2457 + 55 + 1, 25},
    {"fx2_program_17", 2537, 1},
    {"end_marker", 2618, 0},
    {"meter", 10, 0},
    {"out_of_range", 2619, 0},
    {"negative", -5, 0},
};

TEST(Defaults, NamedValues) {
    for (const default_case& c : DEFAULT_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(param_default(c.id), c.value);
    }
}

TEST(Defaults, BuildStopsAtCount) {
    // One element more than the count passed below; it keeps 0xBEEF unless the fill runs too far.
    // Index 99 is the last one that must be written.
    std::vector<uint16_t> small(101, 0xBEEF);
    defaults_build(small.data(), 100);
    EXPECT_EQ(small[100], 0xBEEF);  // never written past count
    EXPECT_EQ(small[64 + 7], 100);
    EXPECT_EQ(small[99], param_default(99));
    // A null target must be tolerated even with a count above 0; returning at all is the check.
    defaults_build(nullptr, 10);
}

TEST(Defaults, LoadFillsTheTableWithoutMarks) {
    core_state_reset();
    param_defaults_load();
    for (int id = 0; id < PARAM_COUNT; ++id)
        ASSERT_EQ(param_get(id), param_default(id)) << id;
    // Loading defaults must not look like edits: a pending write here would mean that the load had
    // queued values for sending.
    EXPECT_FALSE(writes_pending());
    core_state_reset();
}

TEST(Defaults, EveryChannelOutsideThePairsLooksTheSame) {
    for (int ch = 1; ch < 26; ++ch) {
        // The index counts from 0, so 14 and 15 are channels 15 and 16, and 24 and 25 are channels
        // 25 and 26. Their main sends differ from channel 1: at index 15 the left send is 0, not
        // 1200.
        if (ch == 15 || ch == 25 || ch == 14 || ch == 24) continue;
        for (int sub = 0; sub < 58; ++sub)
            ASSERT_EQ(param_default(64 + 58 * ch + sub), param_default(64 + sub))
                << "channel " << ch << " sub " << sub;
    }
}

// The program tables carry the effect types' default pairs; the values layer keeps its own
// copy of those pairs for display, typed independently: both must agree.
TEST(Defaults, ProgramTablesAgreeWithTheEffectTypeTable) {
    for (int k = 1; k <= 16; ++k) {
        SCOPED_TRACE(k);
        const auto fx1 = effect_type_defaults(k);
        // The second table covers effect types 17 to 32 but stores them as 1 to 16. For k = 10 the
        // stored type is 10, while its default pair is looked up under type 26.
        const auto fx2 = effect_type_defaults(16 + k);
        // Both lookups must succeed before the pairs are read, as using an empty optional is
        // undefined.
        ASSERT_TRUE(fx1.has_value());
        ASSERT_TRUE(fx2.has_value());
        // Each program takes five values: the type, its two parameters and two more. Program 10
        // therefore starts 45 past the start of its table.
        const int p1 = PARAM_PROGRAM_TABLE_1 + 5 * (k - 1);
        const int p2 = PARAM_PROGRAM_TABLE_2 + 5 * (k - 1);
        EXPECT_EQ(param_default(p1), k);
        EXPECT_EQ(param_default(p1 + 1), fx1->param1);
        EXPECT_EQ(param_default(p1 + 2), fx1->param2);
        EXPECT_EQ(param_default(p2), k);
        EXPECT_EQ(param_default(p2 + 1), fx2->param1);
        EXPECT_EQ(param_default(p2 + 2), fx2->param2);
        EXPECT_EQ(param_default(p2 + 3), 0);
        EXPECT_EQ(param_default(p2 + 4), 0);
    }
}

// ---- Preset file ----------------------------------------------------------------------

class PresetFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old) saved_tmpdir_ = old;
        // Kept apart from the saved text so that TearDown can tell an unset TMPDIR from an empty
        // one.
        had_tmpdir_ = old != nullptr;
        // temp_directory_path reads TMPDIR itself, so the directory has to be made before the
        // variable is changed. mkdtemp then fills in the name inside templ.
        std::string templ = (fs::temp_directory_path() / "qx-preset-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        ::setenv("TMPDIR", dir_.c_str(), 1);
        path_ = dir_ / "preset.bin";
    }
    void TearDown() override {
        if (had_tmpdir_)
            ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        // With an error code passed in, remove_all reports a failure there and does not throw out
        // of the tear-down.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A missing file gives an empty vector, so callers see it as a wrong size or content.
    std::vector<uint8_t> read_file() const {
        std::ifstream in(path_, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void write_file(const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Marks the file as old so that a rewrite shows in the modification time.
    void age_file() const {
        // Both times become 1000000 seconds after the epoch, far enough back that a rewrite shows
        // even within the same second as the first write.
        struct timespec times[2] = {{1000000, 0}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
    }
    time_t mtime() const {
        struct stat st {};
        return ::stat(path_.c_str(), &st) == 0 ? st.st_mtime : 0;
    }

    fs::path dir_;
    fs::path path_;
    std::string saved_tmpdir_;
    bool had_tmpdir_ = false;
};

TEST_F(PresetFile, CreatesSixteenFactoryRecords) {
    ASSERT_EQ(preset_file_sync("preset.bin"), 0);
    const std::vector<uint8_t> bytes = read_file();
    // 16 records of 8192 bytes make 131072.
    ASSERT_EQ(bytes.size(), 131072u);
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        const uint8_t* rec = bytes.data() + r * 8192;
        // The tag fills bytes 8152 to 8159: seven letters and a zero byte.
        EXPECT_EQ(std::memcmp(rec + 8152, "Factory\0", 8), 0);
        // The checksum covers bytes 0 to 8189, so the zero gaps and the tag are included. It is
        // stored in the last two bytes, low byte first.
        const uint16_t crc = crc16_modbus(rec, 8190);
        EXPECT_EQ(rec[8190], crc & 0xFF);
        EXPECT_EQ(rec[8191], crc >> 8);
        // Value n sits at byte 2 * n. 1200 is 0x04B0, so byte 162 holds 0xB0 and byte 163 holds
        // 0x04.
        EXPECT_EQ(rec[2 * 81], 1200 & 0xFF);  // channel 1 main-left send, little-endian
        EXPECT_EQ(rec[2 * 81 + 1], 1200 >> 8);
        // The values end at id 2618, whose second byte is 5237. The gap from there to the tag must
        // be zero, as must the gap between tag and checksum.
        for (size_t i = 5238; i < 8152; ++i)
            ASSERT_EQ(rec[i], 0) << i;
        for (size_t i = 8160; i < 8190; ++i)
            ASSERT_EQ(rec[i], 0) << i;
        // Every record equals the first, which is why the loop below decodes only the first one.
        EXPECT_EQ(std::memcmp(rec, bytes.data(), 8192), 0);
    }
    for (int id = 0; id < PARAM_COUNT; ++id)
        ASSERT_EQ(bytes[2 * id] | (bytes[2 * id + 1] << 8), param_default(id)) << id;
}

TEST_F(PresetFile, CurrentFileIsLeftUntouched) {
    ASSERT_EQ(preset_file_sync("preset.bin"), 0);
    age_file();
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    ASSERT_EQ(preset_file_sync("preset.bin"), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    // The time catches a rewrite in place, the inode number a replacement by another file.
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

struct damage_case {
    const char* name;
    size_t size;   // size of the file written before the sync
    long flip_at;  // byte to change, -1 none
};

TEST_F(PresetFile, DamagedOrForeignFilesAreRewrittenWhole) {
    // The flips cover a value, the tag, the stored checksum and the last byte the checksum covers:
    // 131072 - 3 is byte 8189 of the last record. 8190 + 8192 * 7 is the low checksum byte of the
    // eighth record, so checking the first record alone would miss it. The other rows change only
    // the length.
    const damage_case cases[] = {
        {"one_byte_in_last_record", 131072, 131072 - 3},
        {"one_byte_in_first_value", 131072, 0},
        {"tag_changed", 131072, 8152},
        {"crc_changed", 131072, 8190 + 8192 * 7},
        {"one_byte_short", 131071, -1},
        {"one_byte_long", 131073, -1},
        {"empty", 0, -1},
    };
    ASSERT_EQ(preset_file_sync("preset.bin"), 0);
    const std::vector<uint8_t> good = read_file();
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bad = good;
        // Cuts the good file short or pads it with zeros; the one-byte-long case keeps all sixteen
        // records intact and is wrong by its size alone.
        bad.resize(c.size, 0);
        // Flipping one bit changes the byte whatever it held before.
        if (c.flip_at >= 0) bad[static_cast<size_t>(c.flip_at)] ^= 0x01;
        write_file(bad);
        age_file();
        ASSERT_EQ(preset_file_sync("preset.bin"), 0);
        EXPECT_EQ(read_file(), good);
        EXPECT_NE(mtime(), 1000000);
    }
}

TEST_F(PresetFile, FifoAtThePathIsReplacedWithoutBlocking) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a sync
    // that simply opened the path would hang the test.
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    ASSERT_EQ(preset_file_sync("preset.bin"), 0);
    EXPECT_TRUE(fs::is_regular_file(path_));
    EXPECT_EQ(fs::file_size(path_), 131072u);
}

TEST_F(PresetFile, MkdefWritesPresetBin) {
    // This call takes no name, yet the file must appear as preset.bin in the directory TMPDIR
    // points to.
    EXPECT_EQ(preset_file_write(), 0);
    EXPECT_EQ(fs::file_size(path_), 131072u);
}

TEST_F(PresetFile, NamesThatLeaveTheDirectoryAreRefused) {
    // Names with a slash could lead elsewhere; "..", "." and "" have none but name a directory or
    // nothing at all, so a search for slashes alone would let them through.
    for (const char* name : {"../preset.bin", "sub/preset.bin", "/etc/preset.bin", "..", ".", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(preset_file_sync(name), -1);
    }
    EXPECT_EQ(preset_file_sync(nullptr), -1);
    // A refused name must not leave even a temporary file behind.
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PresetFile, MissingDirectoryFailsQuietly) {
    ::setenv("TMPDIR", (dir_ / "missing").c_str(), 1);
    EXPECT_EQ(preset_file_sync("preset.bin"), -1);
    // The missing directory must not be created on the way to the failure.
    EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(PresetFile, TmpdirWithTrailingSlash) {
    ::setenv("TMPDIR", (dir_.string() + "/").c_str(), 1);
    ASSERT_EQ(preset_file_sync("preset.bin"), 0);
    EXPECT_EQ(fs::file_size(path_), 131072u);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_))
        files += e.is_regular_file();
    // Exactly one regular file may remain, the preset itself; a leftover temporary would make it
    // two.
    EXPECT_EQ(files, 1);
}

}  // namespace
