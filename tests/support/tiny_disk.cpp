/*
 * Gives a check a file system of a chosen small size, so that it can meet a full or read-only
 * disk. on_tiny_disk forks, and the child builds the disk, runs the body and sends its text back
 * through a pipe. Mounting needs rights the process may not have, and in that case the check is
 * reported as skipped with the reason.
 */
#include "support/tiny_disk.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t FILL_CHUNK = 4096;
constexpr int FILL_WRITES_MAX = 1 << 20;  // far more than any tiny disk holds
// Put before a skip reason so the parent can tell it from the body's own text, which therefore
// must not begin with this byte.
constexpr char SKIP_MARK = '\x01';

// Reads errno, so it must be called before anything else can change it.
std::string failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// Moves the calling process into its own mount namespace, which is why on_tiny_disk builds it in a
// child. Each failed step records its reason and returns, and mounted_ is set only once all have
// succeeded.
tiny_disk::tiny_disk(size_t bytes) {
    char tmpl[] = "/tmp/qxr90-disk-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        why_not_ = failed("mkdtemp");
        return;
    }
    // Set before the steps that may be refused, so the destructor removes the directory after a
    // failure too.
    dir_ = tmpl;
    if (::unshare(CLONE_NEWNS) != 0) {
        why_not_ = failed("unshare(CLONE_NEWNS) is not permitted here");
        return;
    }
    // Nothing mounted here may reach the mounts the rest of the machine sees.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why_not_ = failed("making the mounts private is not permitted here");
        return;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        why_not_ = failed("mounting a tmpfs is not permitted here");
        return;
    }
    mounted_ = true;
}

tiny_disk::~tiny_disk() {
    // Unmounting comes first because a mount point cannot be removed. MNT_DETACH works even while
    // files on the disk are still open.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    if (!dir_.empty()) ::rmdir(dir_.c_str());
}

bool tiny_disk::fill() {
    const int fd = ::open(path("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::vector<char> chunk(FILL_CHUNK, 'f');
    int err = 0;
    // Big writes first, then single bytes for what is left of the last page.
    for (size_t size : {FILL_CHUNK, size_t{1}}) {
        for (int i = 0; i < FILL_WRITES_MAX; ++i) {
            if (::write(fd, chunk.data(), size) < 0) {
                err = errno;
                break;
            }
        }
    }
    ::close(fd);
    // Only a full disk counts as success; any other last error, or no error at all, gives false.
    return err == ENOSPC;
}

// The kernel refuses this while a file on the disk is open for writing, so such files must be
// closed first.
bool tiny_disk::make_read_only() {
    return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The body runs in a forked child, so only its returned text gets back: changes to memory and test
// assertions made there do not reach the caller.
disk_check on_tiny_disk(size_t bytes, const std::function<std::string(tiny_disk&)>& body,
                        int time_limit_ms) {
    disk_check result;
    int pipefd[2];
    if (::pipe(pipefd) != 0) {
        result.message = failed("pipe");
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.message = failed("fork");
        return result;
    }
    if (pid == 0) {
        ::close(pipefd[0]);
        std::string out;
        {
            // The inner block destroys the disk before _exit, which runs no destructors.
            tiny_disk disk(bytes);
            out = disk.ready() ? body(disk) : SKIP_MARK + disk.why_not();
        }
        size_t done = 0;
        // A pipe may take only part of a long text per write.
        while (done < out.size()) {
            const ssize_t n = ::write(pipefd[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);  // no test-framework teardown in the child
    }
    ::close(pipefd[1]);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms);
    std::string out;
    bool timed_out = false;
    char buf[1024];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{pipefd[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Tested first, since a child killed at the deadline would otherwise be reported as having
    // died.
    if (timed_out) {
        result.message = "the check ran out of time";
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.message = "the check's process died (status " + std::to_string(status) + ")";
    } else if (!out.empty() && out[0] == SKIP_MARK) {
        result.skipped = true;
        result.message = out.substr(1);
    } else {
        result.message = out;
    }
    return result;
}
