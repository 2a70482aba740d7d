#pragma once
// Starts qxr90-sim of this build as a child process on free loopback ports, feeds its command
// input and collects its output; stops it with SIGTERM (SIGKILL after 3 s). Header-only so
// that any end-to-end test can use it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

class sim_process {
  public:
    sim_process() = default;
    sim_process(const sim_process&) = delete;
    sim_process& operator=(const sim_process&) = delete;
    ~sim_process() { stop(); }

    // Starts the simulator with "--port 0" (and "--tcp-port 0" when tcp) plus `args`; waits
    // up to 3 s for the ports it reports. False when it did not come up.
    bool start(const std::vector<std::string>& args, bool tcp = false,
               const std::vector<std::pair<std::string, std::string>>& env = {}) {
        std::string program = std::string(QX_BINARY_DIR) + "/qxr90-sim";
        std::vector<std::string> all = {program, "--port", "0"};
        if (tcp) all.insert(all.end(), {"--tcp-port", "0"});
        all.insert(all.end(), args.begin(), args.end());
        int out[2], in[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        if (pipe2(in, O_CLOEXEC) != 0) return false;
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e)
            envs.emplace_back(*e);
        for (const auto& [k, v] : env)
            envs.push_back(k + "=" + v);
        std::vector<char*> argv, envp;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envs)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(in[0], STDIN_FILENO);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        close(in[0]);
        out_ = out[0];
        in_ = in[1];
        while (udp_port == 0 || (tcp && tcp_port == 0)) {
            std::string line = read_line(3000);
            if (line.empty()) return false;
            auto colon = line.rfind(':');
            if (line.rfind("qxr90-sim: udp ", 0) == 0) udp_port = std::stoi(line.substr(colon + 1));
            if (line.rfind("qxr90-sim: tcp ", 0) == 0) tcp_port = std::stoi(line.substr(colon + 1));
        }
        return true;
    }

    // Sends one command line to the simulator's standard input.
    void command(const std::string& line) {
        std::string l = line + "\n";
        if (in_ < 0) return;
        [[maybe_unused]] ssize_t n = write(in_, l.data(), l.size());
    }

    // One line of output (without the newline); empty after `timeout_ms` or at the end.
    std::string read_line(int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                output_ += buffer_.substr(0, nl + 1);
                buffer_.erase(0, nl + 1);
                return line;
            }
            if (!fill(deadline)) return {};
        }
    }

    // Signals the child, waits for it to end and returns its exit status (-1: killed or not
    // started). Everything it printed is in output() afterwards.
    int stop(int signal = SIGTERM) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (fill(deadline)) {
        }
        output_ += buffer_;
        buffer_.clear();
        int status = 0;
        bool ended = false;
        for (int k = 0; k < 300 && !ended; ++k) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) poll(nullptr, 0, 10);  // the output ended; the exit follows shortly
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            status = -1;
        }
        pid_ = -1;
        close(out_);
        close(in_);
        out_ = in_ = -1;
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& output() const { return output_; }

    // The simulator's whole table through its "dump" command (no loss on that path); empty
    // when it did not arrive within `timeout_ms`. Lines not read yet before it are consumed.
    std::vector<uint16_t> table(int timeout_ms = 5000) {
        return values_block("dump", "dump begin", "dump end", timeout_ms);
    }

    // Stored mode N's values through "mode-dump N", the same way.
    std::vector<uint16_t> mode_table(int mode, int timeout_ms = 5000) {
        const std::string m = "mode " + std::to_string(mode);
        return values_block("mode-dump " + std::to_string(mode), m + " begin", m + " end",
                            timeout_ms);
    }

    int udp_port = 0;
    int tcp_port = 0;

  private:
    // The ID=VALUE lines the command prints between its begin and end lines.
    std::vector<uint16_t> values_block(const std::string& verb, const std::string& begin,
                                       const std::string& end, int timeout_ms) {
        command(verb);
        std::vector<uint16_t> values;
        bool in = false;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (int k = 0; k < 1000000 && std::chrono::steady_clock::now() < deadline; ++k) {
            const std::string line = read_line(timeout_ms);
            if (line.empty()) break;
            if (line == begin) {
                in = true;
                values.clear();
            } else if (line == end) {
                if (in) return values;
            } else if (in && line.find('=') != std::string::npos && line.rfind("title=", 0) != 0 &&
                       line.rfind("name ", 0) != 0) {
                values.push_back(
                    static_cast<uint16_t>(std::stoul(line.substr(line.find('=') + 1))));
            }
        }
        return {};
    }

    // Reads what is available before the deadline; false at the end of output or time.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        // Rounded up, and at least one check for output already there.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
                        .count();
        if (out_ < 0) return false;
        if (left < 0) left = 0;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    std::string buffer_;
    std::string output_;
};
