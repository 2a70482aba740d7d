#pragma once
// Where snapshots are kept and how many: one folder per device (name and address) below
// $XDG_DATA_HOME/qxr90/snapshots (else ~/.local/share/qxr90/snapshots), at most the newest
// SNAPSHOT_KEEP_FILES files and SNAPSHOT_KEEP_BYTES bytes in each, the oldest removed first.
// Free of Qt; any thread (the store is written by one worker at a time).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "history/snapshot_file.h"

inline constexpr int SNAPSHOT_KEEP_FILES = 100;
inline constexpr uint64_t SNAPSHOT_KEEP_BYTES = 50ULL * 1024 * 1024;
inline constexpr size_t SNAPSHOT_FOLDER_NAME_MAX = 64;
inline constexpr char SNAPSHOT_SUFFIX[] = ".qxsnap";
// Folders and files looked at in one listing, so a flooded folder cannot stall it.
inline constexpr int SNAPSHOT_LIST_MAX = 2000;

// The folder that holds every device's folder ("" when neither variable gives one).
std::string snapshot_root();
// The folder name of a device: letters, digits, '-' and '.' kept, everything else (a '/',
// control and non-ASCII bytes) made '_'; never "." or "..", at most SNAPSHOT_FOLDER_NAME_MAX
// bytes, "unnamed" for an empty name.
std::string snapshot_folder_name(std::string_view device, std::string_view address);
// The file name of a snapshot taken at `time_ms`: sorts in time order.
std::string snapshot_file_name(int64_t time_ms, unsigned sequence);

struct snapshot_bounds {
    int files = SNAPSHOT_KEEP_FILES;
    uint64_t bytes = SNAPSHOT_KEEP_BYTES;
};

struct snapshot_write_result {
    int error = 0;     // 0, or the errno value of the write (nothing earlier was lost)
    int removed = 0;   // old snapshots removed to keep the bounds
    std::string path;  // of the new file
};

// Writes the document into its device's folder below `root` (made when missing), then
// removes the oldest files beyond the bounds. A failed write removes nothing.
snapshot_write_result snapshot_store_write(const std::string& root, const snapshot_doc& doc,
                                           unsigned sequence, snapshot_bounds bounds = {});

struct snapshot_entry {
    std::string path;
    std::string file;  // "<folder>/<name>", how a refused file is named to the user
    snapshot_doc doc;  // checked and complete
};

struct snapshot_listing {
    std::vector<snapshot_entry> entries;                          // newest first
    std::vector<std::pair<std::string, snapshot_check>> refused;  // "<folder>/<name>", why
};

// Every device's snapshots below `root`, each read and checked whole. Damaged files are
// listed in `refused`, never in `entries`.
snapshot_listing snapshot_store_list(const std::string& root);
