/*
 * Forks, points the child's standard output at a pipe and collects it until the pipe closes or the
 * deadline passes. The same deadline then limits the wait for the child's exit. If the pipe or the
 * fork fails, the result keeps its defaults.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

child_result run_child(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       int time_limit_ms, const std::string& cwd) {
    child_result result;
    int pipefd[2];
    if (pipe(pipefd) != 0) return result;
    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        // 126 and 127 follow the shell's convention for a command that could not be run. _exit
        // leaves out the exit handlers and stdio buffers copied from the test process.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held its own write end, read would never report the end of the output.
    close(pipefd[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms);
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{pipefd[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        ssize_t n = read(pipefd[0], buf, sizeof buf);
        if (n <= 0) break;
        result.out.append(buf, static_cast<size_t>(n));
    }
    close(pipefd[0]);
    int status = 0;
    // A child can close its output and keep running, so the wait polls against the deadline and
    // does not block.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    return result;
}
