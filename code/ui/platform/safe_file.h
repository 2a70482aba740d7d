#pragma once
// Replacing a file on disk so that it is either the old file or the whole new one, never a
// mix or an empty file, whatever the disk does (full, read-only, failing).
#include <cstddef>
#include <string>

// Writes `size` bytes to a new temporary file beside `path` (same folder, unique name),
// flushes it to the disk, checks the close, renames it over `path` and syncs the folder.
// Whatever is at `path` is replaced, a symbolic link too (never written through, so a link
// planted in a shared folder leads nowhere); a replaced file keeps its permissions, a new
// one gets the usual ones (0666 less the umask). Returns 0, or the errno value of the step that
// failed; then the temporary file is gone and the file at `path` is as it was (unless only
// the folder's sync failed, after the rename). Safe to call from any thread.
int safe_file_write(const std::string& path, const void* data, size_t size);
inline int safe_file_write(const std::string& path, const std::string& text) {
    return safe_file_write(path, text.data(), text.size());
}
