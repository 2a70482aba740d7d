/*
 * Lists a folder for display and handles paths as plain text. folder_read keeps subfolders and the
 * files with the wanted suffix, sorts them, then cuts the list; a failed open is reported in
 * `error` with no entries.
 */
#include "platform/folder_read.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool ends_with_ci(const std::string& name, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // The name must be longer than the suffix, so a bare ".txt" does not match while "a.TXT" does.
    // An empty suffix matches every name.
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

// What a directory entry is, following links; DT_UNKNOWN file systems are asked with stat.
enum class kind { folder, file, other };

kind kind_of(const std::string& dir, const dirent* d) {
    if (d->d_type == DT_DIR) return kind::folder;
    if (d->d_type == DT_REG) return kind::file;
    if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN) return kind::other;
    struct stat st {};
    // stat follows the link; a broken one fails here and is left out.
    if (::stat(folder_join(dir, d->d_name).c_str(), &st) != 0) return kind::other;
    if (S_ISDIR(st.st_mode)) return kind::folder;
    return S_ISREG(st.st_mode) ? kind::file : kind::other;
}

}  // namespace

folder_listing folder_read(const std::string& path, const char* suffix, size_t max_entries) {
    folder_listing out;
    DIR* dir = ::opendir(path.empty() ? "/" : path.c_str());
    if (!dir) {
        out.error = errno ? errno : EIO;
        return out;
    }
    size_t scanned = 0;
    // Everything matching is kept up to the scan bound, so that a cut keeps the first entries
    // by name, not those the disk happened to return first.
    while (const dirent* d = ::readdir(dir)) {
        if (++scanned > FOLDER_SCAN_MAX) {
            out.truncated = true;
            break;
        }
        // Drops ".", ".." and hidden entries, though they still count towards the scan bound.
        if (d->d_name[0] == '.') continue;
        const kind k = kind_of(path, d);
        if (k == kind::other) continue;
        std::string name = d->d_name;
        if (k == kind::file && !ends_with_ci(name, suffix ? suffix : "")) continue;
        out.entries.push_back({std::move(name), k == kind::folder});
    }
    ::closedir(dir);
    std::sort(out.entries.begin(), out.entries.end(),
              [](const folder_entry& a, const folder_entry& b) {
                  if (a.folder != b.folder) return a.folder;
                  const int c = strcasecmp(a.name.c_str(), b.name.c_str());
                  // Names that differ only in case are ordered by their bytes, so the result does
                  // not depend on disk order.
                  return c != 0 ? c < 0 : a.name < b.name;
              });
    if (out.entries.size() > max_entries) {
        // Cut after sorting: folders come first, so files go first.
        out.entries.resize(max_entries);
        out.truncated = true;
    }
    return out;
}

std::string folder_parent(const std::string& path) {
    // "/a/b/" gives "/a", "/a" gives "/", "/" stays "/" and "a" gives ".".
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

std::string folder_join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}
