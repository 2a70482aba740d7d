// Start-up time of the surface: from the spawn of the process to its first painted frame,
// less the local data-center probe (which waits up to 300 ms when no data center answers).
// Runs the program offscreen several times and prints each run and the median.
//   qxr90-startup-bench [PROGRAM] [RUNS]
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

namespace {

using clock_type = std::chrono::steady_clock;

// One run: milliseconds to the first frame less the probe, or a negative value on failure.
double run_once(const char* program) {
    int out[2];
    if (pipe(out) != 0) return -1;
    auto start = clock_type::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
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

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 1 ? argv[1] : "./qxr90";
    int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t = run_once(program);
        if (t < 0) {
            std::printf("run %d: failed\n", i + 1);
            continue;
        }
        std::printf("run %d: %.1f ms\n", i + 1, t);
        times.push_back(t);
    }
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    std::printf("startup to first frame (probe excluded): median %.1f ms over %zu runs\n",
                times[times.size() / 2], times.size());
    return 0;
}
