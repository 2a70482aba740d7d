#pragma once
// A tiny tmpfs mounted in a private mount namespace, so that the file writers meet a real
// full or read-only disk (root ignores file permissions, so only a mount refuses a write).
#include <cstddef>
#include <functional>
#include <string>

class tiny_disk {
  public:
    // Moves the calling thread into a mount namespace of its own (the rest of the process, and
    // every other process, keep their mounts) and mounts a tmpfs of `bytes` on a new folder.
    explicit tiny_disk(size_t bytes = 64 * 1024);
    ~tiny_disk();  // unmounts and removes the folder
    tiny_disk(const tiny_disk&) = delete;
    tiny_disk& operator=(const tiny_disk&) = delete;

    bool ready() const { return why_not_.empty(); }
    // Why the disk could not be made (unshare or mount not permitted here).
    const std::string& why_not() const { return why_not_; }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Takes every free byte with a filler file; true when the disk then reports it is full.
    bool fill();
    // Remounts the disk read-only; true on success.
    bool make_read_only();

  private:
    std::string dir_;
    std::string why_not_;
    bool mounted_ = false;
};

// What a check run in a child process found.
struct disk_check {
    bool skipped = false;  // the disk could not be made; `message` says why
    std::string message;   // empty when every check of the body held
};

// Forks a child that makes a tiny_disk of `bytes` and runs `body` on it; the body returns
// what failed, or "" when all held. The child's mounts end with it; a child that runs longer
// than `time_limit_ms` is killed and reported.
disk_check on_tiny_disk(size_t bytes, const std::function<std::string(tiny_disk&)>& body,
                        int time_limit_ms = 20000);
