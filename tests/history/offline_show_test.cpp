// The local show prepared in Demo: its file read back as written, a damaged or foreign file
// refused whole, edits noticed and written once they pause, and the show back in the mirror
// when Demo starts again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core_reset.h"
#include "history/offline_session.h"
#include "history/offline_show.h"
#include "protocol/outbound.h"

namespace {

const int CH1_FADER = param_id(BLOCK_CHANNEL, 0, CH_FADER);
const int CH2_ON = param_id(BLOCK_CHANNEL, 1, CH_ON);

offline_show sample_show() {
    offline_show s;
    // 37 is odd, so ids below 65536 get different values even where the cast to 16 bits wraps. A
    // value read back into another id's slot therefore shows up.
    for (int id = 0; id < PARAM_COUNT; ++id)
        s.values[static_cast<size_t>(id)] = static_cast<uint16_t>(id * 37 + 5);
    // Quotes, angle brackets, an ampersand and multi-byte UTF-8 must all survive the text form of
    // the file.
    s.mode_names[0] = "Sunday \"service\"";
    s.mode_names[15] = "晚会";
    s.strip_names[3] = "Kick <in>";
    s.strip_names[63] = "Über & co";
    s.edited = true;
    s.saved_at = 1767000000;
    return s;
}

bool same(const offline_show& a, const offline_show& b) {
    // edited and saved_at are compared by name, so the round trip covers them whether or not
    // same_show looks at them.
    return a.same_show(b) && a.edited == b.edited && a.saved_at == b.saved_at;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class offline_show_file : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char dir[] = "/tmp/qxr90-offline-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder_ = dir;
        // Set before any test body runs, because offline_show_path() leads into this folder;
        // otherwise the tests would read and write the user's own show.
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
        core_state_reset();
        offline_session_reset();
    }
    void TearDown() override {
        offline_session_reset();
        std::system(("rm -rf '" + folder_ + "'").c_str());
        unsetenv("XDG_DATA_HOME");
    }
    std::string folder_;
};

TEST_F(offline_show_file, a_written_show_reads_back_as_it_was) {
    const offline_show s = sample_show();
    offline_show back;
    ASSERT_EQ(offline_show_decode(offline_show_encode(s), back), OFFLINE_LOAD_OK);
    EXPECT_TRUE(same(s, back));
    EXPECT_EQ(offline_show_path(), folder_ + "/qxr90/local-show/show.txt");
}

TEST_F(offline_show_file, a_damaged_or_foreign_file_is_refused_whole) {
    const std::string good = offline_show_encode(sample_show());
    std::string altered_value = good;
    // 7 skips the word and its space, and 40 lands inside the encoded values. Flipping the lowest
    // bit keeps the length, so only the content can give the damage away.
    altered_value[good.find("values ") + 7 + 40] ^= 1;
    std::string altered_name = good;
    altered_name[good.find("strip ") + 6] = 'F';
    std::string altered_sum = good;
    // The text ends in a newline, so size - 2 is the last checksum digit. Choosing between '0' and
    // '1' by what is there makes sure the digit really changes.
    altered_sum[good.size() - 2] = altered_sum[good.size() - 2] == '0' ? '1' : '0';
    // A well-formed file of a later version: its checksum matches, its version does not.
    std::string newer = good.substr(0, good.rfind("crc32 "));
    newer.replace(newer.find("version 1"), 9, "version 2");
    const struct {
        const char* name;
        std::string text;
        offline_load want;
    } cases[] = {
        {"empty", "", OFFLINE_LOAD_DAMAGED},
        {"cut in half", good.substr(0, good.size() / 2), OFFLINE_LOAD_DAMAGED},
        {"last line cut", good.substr(0, good.size() - 1), OFFLINE_LOAD_DAMAGED},
        {"one value bit", altered_value, OFFLINE_LOAD_DAMAGED},
        {"a name altered", altered_name, OFFLINE_LOAD_DAMAGED},
        {"checksum altered", altered_sum, OFFLINE_LOAD_DAMAGED},
        {"text after the checksum", good + "more\n", OFFLINE_LOAD_DAMAGED},
        {"another version, unsealed", newer + "crc32 00000000\n", OFFLINE_LOAD_DAMAGED},
        {"too large", std::string(OFFLINE_SHOW_FILE_MAX + 1, 'a'), OFFLINE_LOAD_DAMAGED},
    };
    for (const auto& c : cases) {
        offline_show out = sample_show();
        // sample_show() leaves strip 0 without a name, so a decoder that filled its output while
        // still checking could blank this marker. Decoding has to finish its checks before it
        // touches out.
        out.strip_names[0] = "untouched";
        EXPECT_EQ(offline_show_decode(c.text, out), c.want) << c.name;
        EXPECT_EQ(out.strip_names[0], "untouched") << c.name << ": filled in part";
    }
}

TEST_F(offline_show_file, edits_in_demo_are_flagged_written_after_a_pause_and_loaded_again) {
    // The scratch folder holds no show yet: that is reported as NONE, apart from DAMAGED, and Demo
    // starts with an unedited show.
    EXPECT_EQ(offline_demo_begin(0), OFFLINE_LOAD_NONE);
    EXPECT_FALSE(offline_current().edited);
    // A meter moving is no edit.
    param_put(PARAM_VOLATILE_FIRST, 1234);
    offline_demo_tick(200, 1);
    EXPECT_FALSE(offline_current().edited);

    param_set(CH1_FADER, 0x8000 | 900);
    param_set(CH2_ON, 0);
    strip_name_set(5, "Vox");
    mode_name_set(2, "Rehearsal");
    // Edits are noticed by the tick, not by the setters. This one at 400 sees all four changes and
    // starts the pause that must pass before a write.
    offline_demo_tick(400, 2);
    EXPECT_TRUE(offline_current().edited);
    // Flushing completes writes already handed over; it must not force out edits still inside
    // their pause, so no file may exist afterwards.
    offline_store_flush();
    EXPECT_FALSE(std::ifstream(offline_show_path()).good()) << "written before the edits paused";

    // Exactly one quiet period after the tick at 400, with no edit between, so the limit itself
    // already counts as a pause.
    offline_demo_tick(400 + OFFLINE_SAVE_QUIET_MS, 3);
    offline_store_flush();
    offline_show on_disk;
    ASSERT_EQ(offline_show_decode(read_all(offline_show_path()), on_disk), OFFLINE_LOAD_OK);
    EXPECT_TRUE(on_disk.edited);
    EXPECT_EQ(on_disk.values[static_cast<size_t>(CH1_FADER)], 0x8000 | 900);
    EXPECT_EQ(on_disk.strip_names[5], "Vox");
    // Modes are numbered from 1 in mode_name_set but stored from 0, so mode 2 is read at index 1.
    // Strips use the same index in both places.
    EXPECT_EQ(on_disk.mode_names[1], "Rehearsal");
    EXPECT_EQ(on_disk.values[PARAM_VOLATILE_FIRST], 0) << "meters are not part of the show";
    EXPECT_EQ(offline_store_last_error(), 0);

    // A restart: fresh state, then Demo again puts the show into the mirror.
    offline_session_reset();
    core_state_reset();
    // Shows that the reset really cleared the fader; without this the check after
    // offline_demo_begin could pass on a leftover value.
    ASSERT_NE(param_get(CH1_FADER), 0x8000 | 900);
    EXPECT_EQ(offline_demo_begin(0), OFFLINE_LOAD_OK);
    EXPECT_EQ(param_get(CH1_FADER), 0x8000 | 900);
    EXPECT_EQ(param_get(CH2_ON), 0);
    EXPECT_STREQ(strip_name(5), "Vox");
    EXPECT_STREQ(mode_name(2), "Rehearsal");
    EXPECT_TRUE(offline_current().edited);
    EXPECT_FALSE(writes_pending()) << "loading the show marks nothing for writing";
    EXPECT_EQ(offline_show_differences(offline_current()), 0);
}

TEST_F(offline_show_file, a_drag_that_never_pauses_is_still_written_now_and_then) {
    offline_demo_begin(0);
    uint32_t now = 0;
    // The fader gets a new value every 200 ms, so the edits never rest. The loop ends once now
    // reaches OFFLINE_SAVE_MAX_MS, or after 30 steps (6000 ms) at the latest.
    for (int k = 0; k < 30 && now < OFFLINE_SAVE_MAX_MS; ++k) {
        now += 200;
        param_set(CH1_FADER, static_cast<uint16_t>(0x8000 | (100 + k)));
        offline_demo_tick(now, k);
    }
    offline_demo_tick(now + 200, 99);
    offline_store_flush();
    offline_show on_disk;
    // A file that decodes is proof enough that a write took place; which fader value it caught
    // depends on when the write fell, so none is checked.
    EXPECT_EQ(offline_show_decode(read_all(offline_show_path()), on_disk), OFFLINE_LOAD_OK);
}

TEST_F(offline_show_file, demo_pressed_again_keeps_edits_not_written_yet) {
    offline_demo_begin(0);
    param_set(CH1_FADER, 0x8000 | 800);
    offline_demo_tick(100, 1);
    // The edit was noticed at 100 but not flushed to the disk. Starting Demo again must carry on
    // with the show in memory rather than reload or clear it.
    EXPECT_EQ(offline_demo_begin(200), OFFLINE_LOAD_OK);
    EXPECT_EQ(param_get(CH1_FADER), 0x8000 | 800);
    // Counted from the second start at 200, so a full pause has passed whether it runs from there
    // or from the edit seen at 100.
    offline_demo_tick(200 + OFFLINE_SAVE_QUIET_MS, 2);
    offline_store_flush();
    offline_show on_disk;
    ASSERT_EQ(offline_show_decode(read_all(offline_show_path()), on_disk), OFFLINE_LOAD_OK);
    EXPECT_EQ(on_disk.values[static_cast<size_t>(CH1_FADER)], 0x8000 | 800);
}

TEST_F(offline_show_file, a_damaged_file_is_not_loaded_and_stays_on_the_disk) {
    const std::string path = offline_show_path();
    // The damaged file is written directly, without the store that would otherwise make its
    // folder, so the folder is made here first.
    ASSERT_EQ(std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()), 0);
    std::string text = offline_show_encode(sample_show());
    // The checksum line, eight digits after its word, takes 15 characters with its newline, so
    // cutting 30 removes it and part of what stands before it.
    text.resize(text.size() - 30);
    std::ofstream(path, std::ios::binary) << text;
    const uint16_t before = param_get(CH1_FADER);
    EXPECT_EQ(offline_demo_begin(0), OFFLINE_LOAD_DAMAGED);
    EXPECT_EQ(param_get(CH1_FADER), before);
    // The damaged text names strip 3, so an empty name here shows that nothing of the file reached
    // the mirror.
    EXPECT_STREQ(strip_name(3), "");
    EXPECT_FALSE(offline_current().edited);
    EXPECT_EQ(read_all(path), text);
}

TEST_F(offline_show_file, a_folder_that_cannot_be_made_is_reported) {
    const std::string blocker = folder_ + "/file";
    std::ofstream(blocker) << "x";
    // The data home is now a regular file. No folder can be made beneath it, whatever rights the
    // user running the test has.
    setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    offline_demo_begin(0);
    param_set(CH1_FADER, 0x8000 | 700);
    // No tick runs after the edit, so ending Demo must itself notice the change and hand it over
    // without waiting for the pause. The error below appears only if that write was tried.
    offline_demo_end(5);
    offline_store_flush();
    EXPECT_NE(offline_store_last_error(), 0);
}

}  // namespace
