#pragma once
// One folder as the file chooser lists it: its subfolders and the files of one suffix, sorted,
// bounded. Free of Qt and of shared state, so it can run on a worker thread while a slow disk
// answers.
#include <cstddef>
#include <string>
#include <vector>

// At most this many entries are listed; a larger folder is cut (after sorting) and says so.
inline constexpr size_t FOLDER_LIST_MAX = 1000;
// At most this many directory entries are looked at, matching or not.
inline constexpr size_t FOLDER_SCAN_MAX = 50000;

struct folder_entry {
    std::string name;  // the bytes the file system holds
    bool folder = false;
};

struct folder_listing {
    int error = 0;                      // errno of opening the folder; 0 when it was read
    bool truncated = false;             // the folder held more than was listed
    std::vector<folder_entry> entries;  // folders first, then files; each by name, case ignored
};

// Lists `path`: subfolders and the files whose name ends in `suffix` (case ignored, e.g.
// ".scn"). Hidden entries (a leading '.') are left out; links are followed.
folder_listing folder_read(const std::string& path, const char* suffix,
                           size_t max_entries = FOLDER_LIST_MAX);

// The folder above `path` ("/a/b" and "/a/b/" give "/a", "/a" gives "/", "/" stays "/").
std::string folder_parent(const std::string& path);
// `folder` + "/" + `name`, without doubling the slash.
std::string folder_join(const std::string& folder, const std::string& name);
