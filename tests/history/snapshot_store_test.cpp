// The snapshot store: one folder per device whatever its name, the newest kept within the
// bounds, damaged files named and left out, and a full disk that loses nothing earlier.
#include "history/snapshot_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "history/snapshot_test_util.h"
#include "support/tiny_disk.h"

namespace {

using namespace snapshot_test;

TEST(snapshot_store, a_folder_name_never_leaves_the_store_whatever_the_device_calls_itself) {
    struct name_case {
        const char* device;
        const char* address;
    };
    // Parent steps, both kinds of slash, control bytes, a byte that is not valid UTF-8 and empty
    // texts, on the device side, the address side or both.
    const name_case cases[] = {
        {"../../etc", "192.0.2.1"},
        {"..", ".."},
        {".", "192.0.2.2"},
        {"a/b\\c", "1.2.3.4/../x"},
        {"", ""},
        {"混音台\n\t", "192.0.2.3"},
        {"\x01\x7f\xff", "192.0.2.4"},
        {"...", "192.0.2.5"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.device);
        const std::string n = snapshot_folder_name(c.device, c.address);
        EXPECT_FALSE(n.empty());
        EXPECT_LE(n.size(), SNAPSHOT_FOLDER_NAME_MAX);
        EXPECT_EQ(n.find('/'), std::string::npos);
        EXPECT_EQ(n.find(".."), std::string::npos);
        EXPECT_NE(n.front(), '.');
        // Read as unsigned char because isalnum is undefined for negative values, which a plain
        // char can hold for bytes above 127.
        for (unsigned char ch : n)
            EXPECT_TRUE(std::isalnum(ch) || ch == '_' || ch == '-' || ch == '.') << int(ch);
    }
    // Both parts are far too long, and the joined name must be cut to exactly the maximum.
    const std::string huge = snapshot_folder_name(std::string(500, 'x'), std::string(500, '9'));
    EXPECT_EQ(huge.size(), SNAPSHOT_FOLDER_NAME_MAX);
    // The space becomes an underscore, and another underscore joins device and address. An empty
    // device turns into "unnamed" and an empty address into "local", so neither part is ever
    // missing.
    EXPECT_EQ(snapshot_folder_name("R90 Main", "192.0.2.20"), "R90_Main_192.0.2.20");
    EXPECT_EQ(snapshot_folder_name("", ""), "unnamed_local");
    // Two devices of one name are told apart by their address.
    EXPECT_NE(snapshot_folder_name("R90", "192.0.2.1"), snapshot_folder_name("R90", "192.0.2.3"));
}

TEST(snapshot_store, the_root_follows_the_data_home_else_the_home_folder) {
    const char* old_data = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied at once, since the setenv calls below may invalidate the text getenv points to. Later
    // the old pointers serve only to tell whether a variable was set.
    const std::string keep_data = old_data ? old_data : "", keep_home = old_home ? old_home : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(snapshot_root(), "/data/home/qxr90/snapshots");
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the rule says
    ::setenv("HOME", "/home/eng", 1);
    EXPECT_EQ(snapshot_root(), "/home/eng/.local/share/qxr90/snapshots");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(snapshot_root(), "/home/eng/.local/share/qxr90/snapshots");
    // A variable that was not set is removed again rather than set to an empty text, which other
    // code could tell apart.
    old_data ? ::setenv("XDG_DATA_HOME", keep_data.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    old_home ? ::setenv("HOME", keep_home.c_str(), 1) : ::unsetenv("HOME");
}

TEST(snapshot_store, the_newest_are_kept_by_count_and_by_size_oldest_out_first) {
    struct bound_case {
        const char* what;
        int writes;
        // The first member bounds the count and the second the total bytes; {} takes the defaults,
        // whose count bound is 100.
        snapshot_bounds bounds;
        size_t kept;
    };
    // The unit for the size bounds. If one snapshot took 1000 bytes, the second case would allow
    // 5500: five fit and a sixth does not. The third would allow 500, less than the newest alone,
    // which is kept all the same.
    const size_t one = snapshot_build(sample_doc()).size();
    const bound_case cases[] = {
        {"the usual bounds keep the last hundred", 105, {}, 100},
        {"the size bound keeps what fits", 12, {100, one * 5 + one / 2}, 5},
        {"the newest stays even when it alone is too large", 3, {100, one / 2}, 1},
    };
    for (const bound_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir root;
        int removed = 0;
        for (int k = 0; k < c.writes; ++k) {
            // The times lie one second apart, so which snapshot is oldest is never in doubt.
            const snapshot_write_result r = snapshot_store_write(
                root.path(), sample_doc(1767400000000 + k * 1000), k, c.bounds);
            ASSERT_EQ(r.error, 0);
            removed += r.removed;
        }
        const std::string dir =
            root.path() + "/" + snapshot_folder_name(sample_doc().device, sample_doc().address);
        // Counts what really lies in the folder, while the listing further down counts what can be
        // read; both must agree with the bound.
        const std::set<std::string> names = names_in(dir);
        ASSERT_EQ(names.size(), c.kept);
        // Every write reports how many old files it removed, and the sum must account for all that
        // are gone: 105 - 100 = 5, 12 - 5 = 7 and 3 - 1 = 2.
        EXPECT_EQ(removed, c.writes - static_cast<int>(c.kept));
        // The ones left are the newest, listed newest first.
        const snapshot_listing list = snapshot_store_list(root.path());
        ASSERT_EQ(list.entries.size(), c.kept);
        // In the first case the newest is write 104 and the oldest left is write 5, as writes 0 to
        // 4 were removed.
        EXPECT_EQ(list.entries.front().doc.time_ms, 1767400000000 + (c.writes - 1) * 1000);
        EXPECT_EQ(list.entries.back().doc.time_ms,
                  1767400000000 + (c.writes - static_cast<int>(c.kept)) * 1000);
    }
}

TEST(snapshot_store, a_damaged_snapshot_is_named_and_left_out_of_the_list) {
    scratch_dir root;
    snapshot_doc other = sample_doc(1767400100000);
    // Another device name means another folder, so the listing has to gather good and refused
    // files across folders.
    other.device = "FOH";
    ASSERT_EQ(snapshot_store_write(root.path(), sample_doc(1767400000000), 0).error, 0);
    const snapshot_write_result cut =
        snapshot_store_write(root.path(), sample_doc(1767400050000), 1);
    const snapshot_write_result edited = snapshot_store_write(root.path(), other, 2);
    ASSERT_EQ(cut.error, 0);
    ASSERT_EQ(edited.error, 0);
    const std::string text = read_file(cut.path);
    write_file(cut.path, text.substr(0, text.size() - 30));
    std::string e = read_file(edited.path);
    // Flips one bit in the first letter of the cause. The length stays the same, so this file is
    // refused as ALTERED and the shortened one as TRUNCATED.
    e[e.find("cause ") + 6] ^= 1;
    write_file(edited.path, e);

    const snapshot_listing list = snapshot_store_list(root.path());
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].doc, sample_doc(1767400000000));
    ASSERT_EQ(list.refused.size(), 2u);
    // Looked up by name, so the test does not depend on the order in which refused files are
    // listed.
    std::map<std::string, snapshot_check> refused(list.refused.begin(), list.refused.end());
    // Refused files are named relative to the root, as folder/file, so the folder name is rebuilt
    // here and joined to the last part of the written path.
    const std::string cut_name = snapshot_folder_name(sample_doc().device, sample_doc().address) +
                                 "/" + cut.path.substr(cut.path.rfind('/') + 1);
    const std::string edited_name = snapshot_folder_name("FOH", other.address) + "/" +
                                    edited.path.substr(edited.path.rfind('/') + 1);
    EXPECT_EQ(refused[cut_name], SNAPSHOT_TRUNCATED);
    EXPECT_EQ(refused[edited_name], SNAPSHOT_ALTERED);
}

TEST(snapshot_store, a_full_disk_loses_no_earlier_snapshot_and_says_so) {
    // The steps report a failure as text and success as an empty string; the result is judged only
    // after on_tiny_disk returns.
    const disk_check r = on_tiny_disk(200 * 1024, [](tiny_disk& disk) -> std::string {
        const std::string root = disk.path("snapshots");
        for (int k = 0; k < 3; ++k)
            if (snapshot_store_write(root, sample_doc(1767400000000 + k), k).error != 0)
                return "an early write failed";
        // Taken before the disk is filled, as the reference for what must still be there after the
        // failed write.
        const snapshot_listing before = snapshot_store_list(root);
        if (!disk.fill()) return "could not fill the disk";
        const snapshot_write_result w = snapshot_store_write(root, sample_doc(1767400009999), 9);
        if (w.error != ENOSPC) return "the full disk was reported as " + std::to_string(w.error);
        // Old snapshots may make room only for one that was really written; removing them first
        // would lose history when the write then fails.
        if (w.removed != 0) return "an old snapshot was removed for a failed write";
        const snapshot_listing after = snapshot_store_list(root);
        if (after.entries.size() != 3 || !after.refused.empty())
            return "the store holds " + std::to_string(after.entries.size()) + " good and " +
                   std::to_string(after.refused.size()) + " refused";
        for (size_t k = 0; k < 3; ++k)
            if (!(after.entries[k].doc == before.entries[k].doc)) return "a snapshot changed";
        const std::string dir =
            root + "/" + snapshot_folder_name(sample_doc().device, sample_doc().address);
        // A half-written file need not appear in the listing, so the folder itself is counted:
        // three snapshots and nothing else.
        if (names_in(dir).size() != 3) return "a temporary file was left behind";
        return "";
    });
    // Where the small disk cannot be set up the test is skipped with the reason, so it counts
    // neither as passed nor as failed.
    if (r.skipped) GTEST_SKIP() << "no private tmpfs here: " << r.message;
    EXPECT_EQ(r.message, "");
}

}  // namespace
