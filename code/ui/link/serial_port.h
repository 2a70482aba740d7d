#pragma once
// Serial port driver (POSIX termios): raw 8N1 without handshaking, a reader thread that waits
// up to 100 ms at a time and hands each chunk of up to 256 bytes to a callback.
#include <atomic>
#include <cstdint>
#include <thread>

struct serial_port;
using serial_callback = void (*)(serial_port* port, const uint8_t* bytes, int count, void* user);

struct serial_port {
    int fd = -1;
    std::thread reader;
    std::atomic<bool> running{false};
    std::atomic<bool> gone{false};  // the device disappeared; writes do nothing
    std::atomic<serial_callback> callback{nullptr};
    std::atomic<void*> user{nullptr};
    uint8_t read_buffer[256] = {};
};

constexpr int SERIAL_WAIT_MS = 100;

// Opens a device path ("/dev/..."; other names are refused) exclusively at the given baud
// rate (a custom rate is set exactly when the driver allows it, else the nearest standard
// one) and starts the reader. None on any failure.
serial_port* serial_port_open(const char* name, uint32_t baud);
void serial_set_callback(serial_port* port, serial_callback cb, void* user);
// Writes all bytes before returning; nothing when the port is closed or gone.
void serial_write(serial_port* port, const uint8_t* bytes, int len);
// Stops and joins the reader, closes the device and frees the record.
void serial_port_close(serial_port* port);
// True while the reader thread runs (false after the device disappeared).
bool serial_port_reading(const serial_port* port);

// Sets the line speed of an open terminal; returns the rate in effect, 0 on failure.
// Separate because the kernel's termios2 header clashes with <termios.h>.
uint32_t serial_set_speed(int fd, uint32_t baud);
