/*
 * Drives a serial line from two sides: a reader thread polls the device and runs the callback
 * itself, while the caller of serial_write sends on the same descriptor. They share the record
 * through atomics: running asks the reader to stop and also shows that it has ended, and gone
 * silences later writes. serial_port_close frees the record, so no other call may use the port
 * during or after it.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

bool configure_line(int fd, uint32_t baud) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    // A binary stream: no line editing, echo or translation, 8N1, no handshaking.
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return false;
    // The speed comes last: tcsetattr writes back the line state read above, old speed included,
    // and would undo a rate set before it.
    return serial_set_speed(fd, baud) != 0;
}

bool device_gone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EBADF;
}

void reader_main(serial_port* port) {
    while (port->running.load(std::memory_order_acquire)) {
        pollfd p{port->fd, POLLIN, 0};
        int r = poll(&p, 1, SERIAL_WAIT_MS);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The timeout lets running be looked at again about every 100 ms on a quiet line, so
        // serial_port_close does not wait for a byte to arrive.
        if (r == 0) continue;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) break;  // the device went away
        for (;;) {
            int queued = 0;
            if (ioctl(port->fd, FIONREAD, &queued) != 0 || queued <= 0) break;
            size_t want = queued < 256 ? static_cast<size_t>(queued) : sizeof port->read_buffer;
            ssize_t n = read(port->fd, port->read_buffer, want);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            if (n < 0 && device_gone(errno)) {
                port->gone.store(true, std::memory_order_release);
                port->running.store(false, std::memory_order_release);
                return;
            }
            if (n <= 0) break;
            // Looked up for each chunk, so a new callback takes effect at the next one; while none
            // is set the bytes are discarded.
            serial_callback cb = port->callback.load(std::memory_order_acquire);
            if (cb) cb(port, port->read_buffer, static_cast<int>(n), port->user.load());
        }
    }
    if (port->running.load(std::memory_order_acquire)) {
        // Left the loop without being asked: the port is unusable from now on.
        port->gone.store(true, std::memory_order_release);
        port->running.store(false, std::memory_order_release);
    }
}

}  // namespace

serial_port* serial_port_open(const char* name, uint32_t baud) {
    if (!name || std::strncmp(name, "/dev/", 5) != 0) return nullptr;
    int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ioctl(fd, TIOCEXCL) != 0 || !configure_line(fd, baud)) {
        close(fd);
        return nullptr;
    }
    auto* port = new (std::nothrow) serial_port;
    if (!port) {
        close(fd);
        return nullptr;
    }
    // Stale bytes from before the open go; whatever arrives once open returns is kept.
    tcflush(fd, TCIOFLUSH);
    port->fd = fd;
    // Set before the thread starts, since reader_main ends at once when it finds running false.
    port->running.store(true, std::memory_order_release);
    try {
        port->reader = std::thread(reader_main, port);
    } catch (...) {
        close(fd);
        delete port;
        return nullptr;
    }
    return port;
}

void serial_set_callback(serial_port* port, serial_callback cb, void* user) {
    if (!port) return;
    // The user value goes in first, so a reader that sees the new callback also sees its user
    // value.
    port->user.store(user, std::memory_order_release);
    port->callback.store(cb, std::memory_order_release);
}

void serial_write(serial_port* port, const uint8_t* bytes, int len) {
    if (!port || port->fd < 0 || port->gone.load(std::memory_order_acquire)) return;
    int done = 0;
    while (done < len) {
        ssize_t n = write(port->fd, bytes + done, static_cast<size_t>(len - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{port->fd, POLLOUT, 0};
            // A full output buffer gets 100 ms to make room; after that the rest of the bytes is
            // given up.
            if (poll(&p, 1, SERIAL_WAIT_MS) > 0 && !(p.revents & (POLLERR | POLLHUP))) continue;
        }
        return;  // failures are silent; the protocol retries
    }
    tcdrain(port->fd);
}

void serial_port_close(serial_port* port) {
    if (!port) return;
    port->running.store(false, std::memory_order_release);
    // A reader that ended by itself must still be joined, and the descriptor stays open until then
    // because the reader uses it. The callback must not close the port, as the reader would then
    // join itself.
    if (port->reader.joinable()) port->reader.join();
    if (port->fd >= 0) close(port->fd);
    delete port;
}

bool serial_port_reading(const serial_port* port) {
    return port && port->running.load(std::memory_order_acquire);
}
