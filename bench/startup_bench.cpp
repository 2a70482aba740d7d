// Start-up time of the surface next to its floor: from the spawn of a process to its first
// painted frame. The surface's local data-center probe (which waits up to 300 ms when no data
// center answers) is left out. The floor is a Qt Widgets program that opens one window of the
// same size and paints it (qxr90-startup-floor); the two run alternately, on the same platform
// plugin, offscreen with a screen of the device's size (1280 x 800) so that both windows are
// shown at that size. Prints each pair of runs, both medians and their ratio.
//   qxr90-startup-bench [PROGRAM] [RUNS] [FLOOR]
// Run it inside a private network namespace (the program discovers devices at start).
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_stats.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The offscreen platform's screen is 800 x 600 unless it is told otherwise.
std::string write_screen_config() {
    char path[] = "/tmp/qxr90-startup-screen-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    const char text[] =
        "{ \"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": 1280, "
        "\"height\": 800, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n";
    const bool ok = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
    close(fd);
    if (!ok) {
        unlink(path);
        return {};
    }
    return path;
}

// One run: milliseconds to the first frame less the probe, or a negative value on failure.
double run_once(const char* program, const std::string& platform) {
    int out[2];
    if (pipe(out) != 0) return -1;
    auto start = clock_type::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        setenv("QXR90_TRACE_STARTUP", "1", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    double first_frame = -1, probe = 0;
    char buf[1024];
    auto deadline = start + std::chrono::seconds(20);
    while (first_frame < 0 && clock_type::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        size_t at = text.find("local probe: ");
        if (at != std::string::npos) probe = std::atof(text.c_str() + at + 13);
        if (text.find("first frame: ") != std::string::npos)
            first_frame =
                std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    return first_frame < 0 ? -1 : first_frame - probe;
}

// The floor program beside this bench's own executable.
std::string floor_beside(const char* self) {
    std::string dir = self;
    const size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    return dir + "/qxr90-startup-floor";
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : "./qxr90";
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string floor = argc > 3 ? argv[3] : floor_beside(argv[0]);
    const std::string config = write_screen_config();
    if (config.empty()) {
        std::fprintf(stderr, "cannot write the offscreen screen's configuration\n");
        return 1;
    }
    const std::string platform = "offscreen:configfile=" + config;
    std::vector<double> surface, floors, ratios;
    for (int i = 0; i < runs; ++i) {
        // In turn, so that both meet the machine in the same state over the invocation.
        const double f = run_once(floor.c_str(), platform);
        const double t = run_once(program, platform);
        if (t < 0 || f < 0) {
            std::printf("run %d: failed (%s)\n", i + 1, t < 0 ? program : floor.c_str());
            continue;
        }
        std::printf("run %d: %.1f ms, floor %.1f ms, %.2f x its floor\n", i + 1, t, f, t / f);
        surface.push_back(t);
        floors.push_back(f);
        ratios.push_back(t / f);
    }
    unlink(config.c_str());
    if (surface.empty()) return 1;
    const double s = bench::median(surface), f = bench::median(floors);
    std::printf("startup to first frame (probe excluded): median %.1f ms over %zu runs\n", s,
                surface.size());
    std::printf("floor (a Qt Widgets window of the same size): median %.1f ms\n", f);
    std::printf("startup against its floor: median %.2f x (runs %.2f .. %.2f x)\n", s / f,
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
