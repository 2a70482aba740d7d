#pragma once
// A cue program's side of the show-control server for tests and benches: a UDP socket bound
// to a loopback address that sends OSC messages built by liblo and reads the replies.
#include <arpa/inet.h>
#include <lo/lo_lowlevel.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace osc_test {

// Arguments are aligned to 4 bytes only: read them by copying.
template <typename T>
T read_arg(const lo_arg* a) {
    T v;
    std::memcpy(&v, a, sizeof v);
    return v;
}

// One received message: address, type tags and the arguments as numbers or texts.
struct message {
    std::string path;
    std::string types;
    std::vector<double> numbers;     // one per numeric argument, in order
    std::vector<std::string> texts;  // one per text argument, in order
};

class client {
  public:
    explicit client(const char* address = "127.0.0.1") {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    client(const client&) = delete;
    client& operator=(const client&) = delete;
    ~client() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // The port this client sends from and listens on.
    uint16_t port() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
        return ntohs(a.sin_port);
    }
    void target(uint16_t port) { port_ = port; }

    // Sends path with the arguments that `add` puts into the message.
    bool send(const char* path, const std::function<void(lo_message)>& add = {}) const {
        lo_message m = lo_message_new();
        if (add) add(m);
        size_t len = lo_message_length(m, path);
        std::vector<uint8_t> buf(len);
        lo_message_serialise(m, path, buf.data(), &len);
        lo_message_free(m);
        return send_raw(buf.data(), len);
    }
    bool send_float(const char* path, float x) const {
        return send(path, [x](lo_message m) { lo_message_add_float(m, x); });
    }
    bool send_int(const char* path, int32_t x) const {
        return send(path, [x](lo_message m) { lo_message_add_int32(m, x); });
    }
    bool send_text(const char* path, const char* text) const {
        return send(path, [text](lo_message m) { lo_message_add_string(m, text); });
    }
    bool send_raw(const void* bytes, size_t len) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port_);
        return sendto(fd_, bytes, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(len);
    }

    // The next message within timeout_ms, if any.
    std::optional<message> receive(int timeout_ms) const {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
        uint8_t buf[4096];
        const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return std::nullopt;
        int result = 0;
        lo_message m = lo_message_deserialise(buf, static_cast<size_t>(n), &result);
        if (!m) return std::nullopt;
        message out;
        out.path = lo_get_path(buf, n);
        out.types = lo_message_get_types(m);
        lo_arg** argv = lo_message_get_argv(m);
        for (size_t i = 0; i < out.types.size(); ++i) {
            switch (out.types[i]) {
                case LO_FLOAT:
                    out.numbers.push_back(read_arg<float>(argv[i]));
                    break;
                case LO_INT32:
                    out.numbers.push_back(read_arg<int32_t>(argv[i]));
                    break;
                case LO_STRING:
                    out.texts.emplace_back(reinterpret_cast<const char*>(argv[i]));
                    break;
                default:
                    break;
            }
        }
        lo_message_free(m);
        return out;
    }

    // Messages until one with this path arrives (others are skipped), within timeout_ms;
    // `each_wait` runs between the looks (the caller's event loop or pump).
    std::optional<message> wait_for(const std::string& path, int timeout_ms,
                                    const std::function<void()>& each_wait = {}) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (int k = 0; k < 100000 && std::chrono::steady_clock::now() < end; ++k) {
            if (each_wait) each_wait();
            std::optional<message> m = receive(each_wait ? 1 : 10);
            if (m && m->path == path) return m;
        }
        return std::nullopt;
    }

    // The next message of any path within timeout_ms, `each_wait` running between the looks.
    std::optional<message> wait_for_any(int timeout_ms,
                                        const std::function<void()>& each_wait) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (int k = 0; k < 100000 && std::chrono::steady_clock::now() < end; ++k) {
            each_wait();
            if (std::optional<message> m = receive(1)) return m;
        }
        return std::nullopt;
    }

    // Drops whatever is waiting.
    void drain() const {
        for (int k = 0; k < 10000 && receive(0); ++k) {
        }
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

}  // namespace osc_test
