// Serial link: the port's reader pushes every byte into the transport's queue and wakes the
// user-interface thread once per chunk.
#include <memory>
#include <new>

#include "core/log.h"
#include "link/serial_port.h"
#include "link/transport_parts.h"
#include "platform/wake.h"

namespace {

struct serial_transport {
    serial_port* port = nullptr;
    uint8_t fifo_storage[TRANSPORT_FIFO_SIZE] = {};
    byte_fifo fifo;

    // Also runs at process exit, so the reader thread ends before the process does.
    ~serial_transport() { serial_port_close(port); }
};

std::unique_ptr<serial_transport> serial;

void on_bytes(serial_port*, const uint8_t* bytes, int count, void* user) {
    auto* t = static_cast<serial_transport*>(user);
    for (int k = 0; k < count; ++k)
        fifo_push(&t->fifo, bytes[k]);  // surplus is lost
    wake_ui();
}

void serial_open() {
    if (serial) return;
    auto t = std::unique_ptr<serial_transport>(new (std::nothrow) serial_transport);
    if (!t) return;
    fifo_init(&t->fifo, t->fifo_storage, TRANSPORT_FIFO_SIZE);
    const char* name = link_config.serial_device;
    t->port = serial_port_open(name, link_config.serial_baud);
    if (t->port) {
        serial_set_callback(t->port, on_bytes, t.get());
        log_printf("open serial port '%s' success!\r\n", name);
    } else {
        log_printf("open serial port '%s' fail\r\n", name);
    }
    serial = std::move(t);
}

void serial_send(const uint8_t* bytes, int len) {
    if (serial) serial_write(serial->port, bytes, len);
}

int serial_receive(ring_buffer* queue) {
    if (!serial) return 0;
    return fifo_to_queue(queue, &serial->fifo);
}

void serial_close() {
    serial.reset();
}

}  // namespace

const transport_ops serial_transport_ops = {serial_open, serial_send, serial_receive, serial_close};

// The serial port record, for tests that watch the reader.
serial_port* serial_transport_port() {
    return serial ? serial->port : nullptr;
}
