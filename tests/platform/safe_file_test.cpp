// The one writer of every file the program keeps, and the settings file through it, against
// a real full and a real read-only disk (a tiny tmpfs in a private mount namespace).
#include "platform/safe_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/core_reset.h"
#include "platform/settings.h"
#include "support/tiny_disk.h"

namespace {

// 65536 bytes leave room for the longest text here, 30000 bytes, beside the small files of the
// same test, yet are quickly filled.
constexpr size_t DISK_BYTES = 64 * 1024;

// A file that cannot be opened reads as "", just like an empty one, so tests that care about the
// difference also compare the folder's names. Binary mode keeps each \r\n as it is.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next step. Set-up goes through here and not through the writer being tested.
void write_plain(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The dot entries are dropped so that the result compares directly with a list of file names. A
// folder that cannot be opened gives an empty set.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                out.insert(e->d_name);
        ::closedir(d);
    }
    return out;
}

// "" when `path` still holds `want` and the folder holds nothing but `names`.
std::string untouched(tiny_disk& disk, const std::string& name, const std::string& want,
                      const std::set<std::string>& names) {
    // The message carries the size and only the first 40 characters, since the file may hold 20000
    // bytes.
    const std::string got = read_file(disk.path(name));
    if (got != want)
        return name + " changed: " + std::to_string(got.size()) + " bytes \"" + got.substr(0, 40) +
               "\"";
    if (names_in(disk.dir()) != names) return "a temporary file was left behind";
    return "";
}

// GTEST_SKIP returns from this helper only: the test is marked as skipped, but a caller's loop
// still goes on to its next fault.
void expect_checked(const disk_check& r) {
    if (r.skipped) GTEST_SKIP() << "no private tmpfs here: " << r.message;
    EXPECT_EQ(r.message, "");
}

// The writes under test touch [app] only; [osc] is there to show whether a failed write loses a
// neighbouring section.
const std::string SETTINGS_TEXT =
    "[app]\r\nLANG=en\r\nLAST_IP=192.0.2.20\r\n[osc]\r\nPORT=9000\r\nALLOW=127.0.0.1\r\n";

// make is a plain function pointer, so the lambdas in the table cannot capture anything. error is
// the errno value that safe_file_write must return for that fault.
struct disk_fault {
    const char* name;
    bool (*make)(tiny_disk&);
    int error;
};
const disk_fault FAULTS[] = {
    {"full", [](tiny_disk& d) { return d.fill(); }, ENOSPC},
    {"read-only", [](tiny_disk& d) { return d.make_read_only(); }, EROFS},
};

TEST(safe_file, a_failing_disk_leaves_the_old_file_and_no_temporary_and_says_why) {
    const std::string big(20000, 'n');
    for (const disk_fault& f : FAULTS) {
        SCOPED_TRACE(f.name);
        expect_checked(on_tiny_disk(DISK_BYTES, [&](tiny_disk& disk) -> std::string {
            // The old file has to exist before the fault is made, because afterwards the disk
            // takes no more data.
            write_plain(disk.path("old.scn"), "old contents");
            if (!f.make(disk)) return "could not make the disk fail";
            // The names are taken after the fault, so anything that make itself put on the disk
            // counts as expected.
            const std::set<std::string> names = names_in(disk.dir());
            const int err = safe_file_write(disk.path("old.scn"), big);
            if (err != f.error)
                return std::string("reported \"") + std::strerror(err) + "\", not \"" +
                       std::strerror(f.error) + "\"";
            // new.scn is not in names, so a partly written new file would also fail the check
            // below.
            if (safe_file_write(disk.path("new.scn"), big) != f.error)
                return "a new file was not refused";
            return untouched(disk, "old.scn", "old contents", names);
        }));
    }
}

TEST(safe_file, a_good_disk_gets_the_whole_file_with_the_old_permissions_and_a_link_replaced) {
    expect_checked(on_tiny_disk(DISK_BYTES, [](tiny_disk& disk) -> std::string {
        const std::string text(30000, 'x');
        const std::string path = disk.path("scene.scn");
        write_plain(path, "old");
        ::chmod(path.c_str(), 0600);
        if (safe_file_write(path, text) != 0) return "the write failed";
        struct stat st {};
        ::stat(path.c_str(), &st);
        // The mask 07777 drops the file type bits and keeps the permission, setuid, setgid and
        // sticky bits.
        if ((st.st_mode & 07777) != 0600) return "the permissions were not kept";
        if (read_file(path) != text) return "the file is not the new text";
        // A link is replaced by the file, its target never written through.
        write_plain(disk.path("target"), "target");
        if (::symlink(disk.path("target").c_str(), disk.path("link").c_str()) != 0)
            return "no link";
        if (safe_file_write(disk.path("link"), "data") != 0) return "the link was not replaced";
        // Reading "link" gives "data" whether the link was replaced or followed. Only the target's
        // unchanged text tells the two apart.
        if (read_file(disk.path("target")) != "target") return "written through the link";
        if (read_file(disk.path("link")) != "data") return "the link holds the wrong data";
        // A null pointer is accepted with length 0 and must still create the file; its name in the
        // set below proves it.
        if (safe_file_write(disk.path("empty"), nullptr, 0) != 0) return "no empty file";
        return untouched(disk, "scene.scn", text, {"scene.scn", "target", "link", "empty"});
    }));
}

TEST(safe_file, a_settings_write_on_a_failing_disk_keeps_every_section) {
    for (const disk_fault& f : FAULTS) {
        SCOPED_TRACE(f.name);
        expect_checked(on_tiny_disk(DISK_BYTES, [&](tiny_disk& disk) -> std::string {
            core_state_reset();
            settings_set_path(disk.path("nativecfg.ini"));
            write_plain(disk.path("nativecfg.ini"), SETTINGS_TEXT);
            if (!f.make(disk)) return "could not make the disk fail";
            const std::set<std::string> names = names_in(disk.dir());
            // The settings calls report a failure as -1, where safe_file_write returns the errno
            // value.
            if (settings_set_lang("zh-cn") != -1) return "the language write reported success";
            if (settings_set_last_address("192.0.2.21") != -1)
                return "the address write reported success";
            // Reading after the two refused writes must give the old address, so the refused one
            // may not linger in memory either.
            if (settings_get_last_address() != "192.0.2.20") return "the address was lost";
            if (settings_get("osc", "PORT") != "9000") return "the [osc] section was lost";
            return untouched(disk, "nativecfg.ini", SETTINGS_TEXT, names);
        }));
    }
}

}  // namespace
