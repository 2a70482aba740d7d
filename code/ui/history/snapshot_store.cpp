/*
 * Keeps snapshot documents on disk in one folder per device and reads them back. A write makes the
 * folder, saves the file under a name built from its time, and then trims that folder; a listing
 * walks the folders, loads what it finds and sorts the result by time. Trimming picks the oldest
 * files by name alone, so it depends on file names sorting in time order. No state is held between
 * calls: everything follows from the root passed in and what the disk holds.
 */
#include "history/snapshot_store.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/data_home.h"

namespace {

// Follows symbolic links, so a link to a folder counts as one here, unlike in names_in.
bool is_dir(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes each missing folder of an absolute path.
int make_folders(const std::string& path) {
    // Starts at 1 so the leading '/' never yields an empty part: "/a/b" makes "/a" at i = 2 and
    // "/a/b" at i = 4.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST also comes back when a plain file has the name, so the end of the path is checked to
    // be a folder.
    return is_dir(path) ? 0 : ENOTDIR;
}

bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Names in a folder: sub-folders or snapshot files, sorted, at most SNAPSHOT_LIST_MAX looked at.
std::vector<std::string> names_in(const std::string& dir, bool folders) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    int looked = 0;
    while (const dirent* e = ::readdir(d)) {
        // The cap counts entries as they are read, skipped ones too, and applies before the sort.
        if (++looked > SNAPSHOT_LIST_MAX) break;
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        // lstat does not follow links, so a symbolic link is neither a folder nor a regular file
        // here and is left out.
        if (::lstat((dir + "/" + name).c_str(), &st) != 0) continue;
        if (folders ? S_ISDIR(st.st_mode)
                    : (S_ISREG(st.st_mode) && ends_with(name, SNAPSHOT_SUFFIX)))
            names.push_back(name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the oldest files until both bounds hold; the newest file always stays.
int trim(const std::string& dir, snapshot_bounds bounds) {
    std::vector<std::string> names = names_in(dir, false);
    std::vector<uint64_t> sizes;
    uint64_t total = 0;
    // sizes runs parallel to names; a file that cannot be examined counts as 0 bytes.
    for (const std::string& n : names) {
        struct stat st {};
        const uint64_t size =
            ::stat((dir + "/" + n).c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        sizes.push_back(size);
        total += size;
    }
    int removed = 0;
    size_t first = 0;
    // names[first] is the oldest file still counted. With 101 files and a bound of 100 one goes,
    // provided the bytes fit; a single file stays even when it alone exceeds the byte bound.
    while (names.size() - first > 1 &&
           (names.size() - first > static_cast<size_t>(bounds.files) || total > bounds.bytes)) {
        if (::unlink((dir + "/" + names[first]).c_str()) == 0) ++removed;
        // The file leaves the count even if unlink failed, so the loop still ends; removed counts
        // successes only.
        total -= sizes[first];
        ++first;
    }
    return removed;
}

}  // namespace

std::string snapshot_root() {
    const std::string base = data_home_folder();
    return base.empty() ? base : base + "/snapshots";
}

std::string snapshot_folder_name(std::string_view device, std::string_view address) {
    auto clean = [](std::string_view s, size_t max) {
        std::string out;
        for (unsigned char c : s) {
            if (out.size() >= max) break;
            const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '-' || c == '.';
            out += keep ? static_cast<char>(c) : '_';
        }
        // No leading dot and no two dots in a row: never "." or "..", nothing hidden.
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] == '.' && (i == 0 || out[i - 1] == '.' || out[i - 1] == '_')) out[i] = '_';
        return out;
    };
    std::string name = clean(device, SNAPSHOT_FOLDER_NAME_MAX / 2);
    if (name.empty()) name = "unnamed";
    // The address gets what the name leaves: a 32-byte name and the '_' leave 31 bytes, 64 in all.
    std::string addr = clean(address, SNAPSHOT_FOLDER_NAME_MAX - name.size() - 1);
    if (addr.empty()) addr = "local";
    if (addr[0] == '.') addr[0] = '_';
    return name + "_" + addr;
}

std::string snapshot_file_name(int64_t time_ms, unsigned sequence) {
    const time_t secs = static_cast<time_t>(time_ms / 1000);
    std::tm tm{};
    ::gmtime_r(&secs, &tm);
    char b[64];
    // Zero-padded UTC fields of fixed width make text order match time order: time 0 with sequence
    // 7 gives "19700101-000000-000-0007.qxsnap". The sequence separates files of the same
    // millisecond and wraps from 9999 to 0000.
    std::snprintf(b, sizeof b, "%04d%02d%02d-%02d%02d%02d-%03d-%04u%s", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(time_ms % 1000), sequence % 10000, SNAPSHOT_SUFFIX);
    return b;
}

snapshot_write_result snapshot_store_write(const std::string& root, const snapshot_doc& doc,
                                           unsigned sequence, snapshot_bounds bounds) {
    snapshot_write_result r;
    // make_folders needs an absolute path, so an empty or relative root is refused before anything
    // is created.
    if (root.empty() || root[0] != '/') {
        r.error = ENOENT;
        return r;
    }
    const std::string dir = root + "/" + snapshot_folder_name(doc.device, doc.address);
    r.error = make_folders(dir);
    if (r.error != 0) return r;
    r.path = dir + "/" + snapshot_file_name(doc.time_ms, sequence);
    r.error = snapshot_file_save(r.path, doc);
    // A failed write leaves every earlier snapshot where it was.
    if (r.error == 0) r.removed = trim(dir, bounds);
    return r;
}

snapshot_listing snapshot_store_list(const std::string& root) {
    snapshot_listing out;
    if (root.empty()) return out;
    for (const std::string& folder : names_in(root, true)) {
        const std::string dir = root + "/" + folder;
        for (const std::string& name : names_in(dir, false)) {
            snapshot_entry e;
            e.path = dir + "/" + name;
            e.file = folder + "/" + name;
            const snapshot_check c = snapshot_file_load(e.path, e.doc);
            if (c == SNAPSHOT_OK)
                out.entries.push_back(std::move(e));
            else
                out.refused.emplace_back(e.file, c);
        }
    }
    std::stable_sort(out.entries.begin(), out.entries.end(),
                     [](const snapshot_entry& a, const snapshot_entry& b) {
                         // The document's own time decides, because file names order snapshots
                         // only within one folder. Equal times fall back to the folder and file
                         // name, descending.
                         if (a.doc.time_ms != b.doc.time_ms) return a.doc.time_ms > b.doc.time_ms;
                         return a.file > b.file;
                     });
    return out;
}
