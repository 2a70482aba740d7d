#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int NAME_TRIES = 100;
constexpr size_t TEMP_BASE_MAX = 200;  // room for the suffix within NAME_MAX

std::atomic<unsigned> temp_counter{0};

// Opens a new file beside `target` with a name nobody else uses; -1 with errno set.
int open_temp(const std::string& target, std::string& tmp) {
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > TEMP_BASE_MAX) base.resize(TEMP_BASE_MAX);
    for (int i = 0; i < NAME_TRIES; ++i) {
        tmp = dir + "." + base + "." + std::to_string(::getpid()) + "." +
              std::to_string(temp_counter.fetch_add(1)) + ".tmp";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int write_all(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Makes the rename itself survive a power cut; a file system that cannot sync a folder
// (EINVAL) has nothing more to do.
int sync_folder(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return err;
}

}  // namespace

int safe_file_write(const std::string& path, const void* data, size_t size) {
    if (path.empty()) return ENOENT;
    if (!data && size > 0) return EINVAL;
    struct stat old {};
    const bool replaces_file = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string tmp;
    const int fd = open_temp(path, tmp);
    if (fd < 0) return errno;
    // The replaced file keeps its permissions; some file systems have none to set.
    if (replaces_file) (void)::fchmod(fd, old.st_mode & 07777);
    int err = write_all(fd, data, size);
    // A full disk may only show at the flush or the close.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return err;
    }
    return sync_folder(path);
}
