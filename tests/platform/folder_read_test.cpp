/*
 * Checks folder listing and the path helpers, the listing against real files in a temporary folder
 * made afresh for each test. The fixture makes and removes that folder; its helpers fill it and
 * flatten a listing into one string, so that kind, order and content are compared together.
 */
#include "platform/folder_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

class folder_read_case : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X's, so the template has to be a writable
        // array and not a literal.
        char tmpl[] = "/tmp/qxr90-folder-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    void file(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
    void folder(const std::string& name) { ::mkdir((dir_ + "/" + name).c_str(), 0755); }
    // Folders come out in brackets and a space follows each entry, the last one too, hence the
    // trailing space in the expected texts.
    std::string listed(const folder_listing& l) {
        std::string s;
        for (const folder_entry& e : l.entries)
            s += (e.folder ? "[" + e.name + "]" : e.name) + " ";
        return s;
    }
    std::string dir_;
};

TEST_F(folder_read_case, lists_folders_first_then_scene_files_by_name_and_nothing_else) {
    for (const char* f :
         {"b.scn", "A.SCN", "notes.txt", "scn", ".hidden.scn", "c.scn.bak", "场景.scn"})
        file(f);
    for (const char* d : {"zeta", "Alpha", ".git", "show.scn"})
        folder(d);
    // Links are judged by their target: one to a folder lists as a folder, one to a file as a
    // file, and one without a target is left out.
    ASSERT_EQ(::symlink((dir_ + "/zeta").c_str(), (dir_ + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((dir_ + "/b.scn").c_str(), (dir_ + "/linked.scn").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", (dir_ + "/dangling.scn").c_str()), 0);
    const folder_listing l = folder_read(dir_, ".scn");
    EXPECT_EQ(l.error, 0);
    EXPECT_FALSE(l.truncated);
    EXPECT_EQ(listed(l), "[Alpha] [link] [show.scn] [zeta] A.SCN b.scn linked.scn 场景.scn ");
}

TEST_F(folder_read_case, a_large_folder_is_cut_after_sorting_and_says_so) {
    for (int i = 0; i < 30; ++i)
        file("m" + std::to_string(100 + i) + ".scn");
    folder("z_folder");
    // Limit 5 over 31 entries: the folder, though made last, still comes first, then four of the
    // thirty files.
    const folder_listing l = folder_read(dir_, ".scn", 5);
    EXPECT_TRUE(l.truncated);
    EXPECT_EQ(listed(l), "[z_folder] m100.scn m101.scn m102.scn m103.scn ");
}

TEST_F(folder_read_case, a_folder_that_cannot_be_read_gives_its_reason) {
    EXPECT_EQ(folder_read(dir_ + "/missing", ".scn").error, ENOENT);
    file("plain.scn");
    EXPECT_EQ(folder_read(dir_ + "/plain.scn", ".scn").error, ENOTDIR);
}

TEST(folder_paths, parent_and_join) {
    struct row {
        const char* path;
        const char* parent;
    };
    const row rows[] = {{"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a", "/"},
                        {"/", "/"},     {"//", "/"},     {"/场景/演出 1", "/场景"}};
    for (const row& r : rows)
        EXPECT_EQ(folder_parent(r.path), r.parent) << r.path;
    // A slash is added only where the folder does not already end in one.
    EXPECT_EQ(folder_join("/", "x.scn"), "/x.scn");
    EXPECT_EQ(folder_join("/a", "x.scn"), "/a/x.scn");
    EXPECT_EQ(folder_join("/a/", "x.scn"), "/a/x.scn");
}

}  // namespace
