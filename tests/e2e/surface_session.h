#pragma once
// The whole surface inside the calling process, built as the program builds it (host window,
// build_ui, device list, main-loop timers) and linked over loopback UDP to a data center on a
// port of the caller's choice. Input arrives as real mouse events through the window. Used by
// the end-to-end UI tests and by the surface benches, so it does not depend on GoogleTest.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/app_ui.h"
#include "app/cmdline.h"
#include "app/ui_reset.h"
#include "core/app_state.h"
#include "core/lang.h"
#include "host/host_window.h"
#include "kit/ui_kit.h"
#include "link/discovery.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/strip_model.h"
#include "pages/device_list_overlay.h"
#include "pages/global_bar.h"
#include "pages/layer_page.h"
#include "pages/page_framework.h"
#include "platform/settings.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
#include "protocol/param_table.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/widget_test_util.h"

namespace e2e {

// A UDP socket bound to 127.0.0.1 (a free port unless one is given); closed with the object.
class loopback_socket {
  public:
    explicit loopback_socket(uint16_t port = 0) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(a.sin_port);
    }
    loopback_socket(const loopback_socket&) = delete;
    loopback_socket& operator=(const loopback_socket&) = delete;
    ~loopback_socket() {
        if (fd_ >= 0) close(fd_);
    }

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    uint16_t port() const { return port_; }

    bool send_to(uint16_t port, const uint8_t* bytes, int len) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        return sendto(fd_, bytes, static_cast<size_t>(len), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to) == len;
    }
    // One datagram within timeout_ms; its length, or -1. `from_port` gets the sender's port.
    int receive(uint8_t* buf, int cap, int timeout_ms, uint16_t* from_port = nullptr) const {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0) return -1;
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        ssize_t n = recvfrom(fd_, buf, static_cast<size_t>(cap), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &fl);
        if (from_port) *from_port = ntohs(from.sin_port);
        return n > 0 ? static_cast<int>(n) : -1;
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A discovery pass that asks 127.0.0.1:port alone (no broadcast) and lists whoever answers
// with a valid identity reply, as the device list's own discovery would.
inline device_discovery_fn loopback_discovery(uint16_t port) {
    return [port](device_list& list) {
        list.clear();
        loopback_socket s;
        if (!s.ok() || !s.send_to(port, IDENTITY_REQUEST_FRAME, sizeof IDENTITY_REQUEST_FRAME))
            return 0;
        uint8_t reply[DISCOVERY_REPLY_MAX];
        uint16_t from = 0;
        for (int k = 0; k < 8 && list.empty(); ++k) {
            const int n = s.receive(reply, sizeof reply, 250, &from);
            if (n > 0 && from == port) discovery_accept(list, reply, n, htonl(INADDR_LOOPBACK));
        }
        return static_cast<int>(list.size());
    };
}

// Asks the data center on `port` for one value through a socket of its own. The simulator
// takes the asker for its surface until the surface's next frame, so tests call this last.
inline std::optional<uint16_t> read_back(uint16_t port, uint16_t id, int timeout_ms = 2000) {
    loopback_socket s;
    const uint8_t ids[2] = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
    uint8_t tx[FRAME_BUFFER_SIZE];
    const int len = frame_build(tx, sizeof tx, MSG_PARAM_READ, ids, sizeof ids);
    if (!s.ok() || len <= 0 || !s.send_to(port, tx, len)) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    uint8_t rx[UDP_DATAGRAM_MAX];
    for (int k = 0; k < 64 && std::chrono::steady_clock::now() < deadline; ++k) {
        const int n = s.receive(rx, sizeof rx, 200);
        if (n < FRAME_OVERHEAD || !frame_is_valid(rx, n) || rx[2] != MSG_PARAM_READ) continue;
        for (int at = FRAME_HEADER_SIZE; at + PAIR_SIZE <= rx[1]; at += PAIR_SIZE)
            if (get_be16(rx + at) == id) return get_be16(rx + at + 2);
    }
    return std::nullopt;
}

// The surface of one run. start() gives it fresh core state; stop() (or the destructor)
// tears everything down again so that the next start begins from scratch.
class surface_session {
  public:
    surface_session() = default;
    surface_session(const surface_session&) = delete;
    surface_session& operator=(const surface_session&) = delete;
    ~surface_session() { stop(); }

    // Builds the surface for a data center on 127.0.0.1:port, opens the device list with
    // `discover` behind it (or, given a start peer as "-ip" gives it, connects to that at once)
    // and starts the main-loop timers, as the program starts, in the language `lang`.
    void start(uint16_t data_center_port, device_discovery_fn discover, uint32_t start_peer = 0,
               const char* lang = "en") {
        stop();
        ui_state_reset();
        std::remove(SETTINGS_FILE_DEFAULT);  // the test's own working directory
        start_peer_set(start_peer);
        link_config.udp_port = data_center_port;
        app.link_type = LINK_UDP;
        widget_test::load_fonts();
        lang_register(lang_builtin_list());
        lang_select(lang);
        window_ = std::make_unique<host_window>();
        window_->show();
        build_ui(window_.get());
        device_list_set_discovery(std::move(discover));
        app_link_start();
        runtime_ = std::make_unique<app_runtime>();
        started_ = true;
    }

    void stop() {
        if (!started_) return;
        started_ = false;
        runtime_.reset();
        ui_state_reset();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    host_window* window() const { return window_.get(); }

    // Checks the first device of the list and presses "Connect", both with real clicks;
    // `before_connect` runs just before the press.
    bool connect_first_device(int limit_ms, const std::function<void()>& before_connect = {}) {
        const bool listed = QTest::qWaitFor(
            [] { return device_list_get() && !device_list_get()->buttons().empty(); }, limit_ms);
        if (!listed) return false;
        device_list_overlay* list = device_list_get();
        device_button* entry = list->buttons().front();
        widget_test::click(entry);
        if (!entry->isChecked()) return false;
        if (before_connect) before_connect();
        widget_test::click(list->connect_button());
        return !device_list_is_open() && peer_address_get() == htonl(INADDR_LOOPBACK);
    }

    // Runs the event loop until the link is online and the full re-read that follows going
    // online has finished (read complete, loading box gone). `each_pass` runs on every look.
    bool wait_read_finished(int limit_ms, const std::function<void()>& each_pass = {}) {
        return QTest::qWaitFor(
            [&] {
                if (each_pass) each_pass();
                return app.link_online && app.link_online_shown && app.resync_done &&
                       read_complete() && !loading_box_visible();
            },
            limit_ms);
    }

    // Clicks the global bar's button of a fader layer (0-based); true when the layer page
    // shows that layer.
    bool show_layer(int layer) {
        global_bar* bar = global_bar_get();
        if (!bar || !bar->layer_button(layer)) return false;
        widget_test::click(bar->layer_button(layer));
        QCoreApplication::processEvents();
        const layer_page_state* lp = layer_page_state_get();
        return current_page_id() == PAGE_HOME_LAYER && lp && lp->shown_layer == layer;
    }

    // True when a meter of the shown layer shows a level (the meter timers run and the data
    // center's meter readings arrive).
    bool meters_lit() const {
        const layer_page_state* lp = layer_page_state_get();
        if (!lp) return false;
        for (channel_strip* s : lp->layers[static_cast<size_t>(lp->shown_layer)].strips)
            if (channel_strip_get_meter(s, 0) > 0) return true;
        return false;
    }

    channel_strip* strip(int type, int index) const {
        const layer_page_state* lp = layer_page_state_get();
        return lp ? lp->strip_of(type, index) : nullptr;
    }

  private:
    std::unique_ptr<host_window> window_;
    std::unique_ptr<app_runtime> runtime_;
    bool started_ = false;
};

// Centre of a fader's knob in the fader's coordinates.
inline QPoint knob_centre(const fader* f) {
    const fader_rect k = fader_knob_rect(f->geometry_info(), f->knob_size().width(),
                                         f->knob_size().height(), f->value());
    return {(k.x1 + k.x2) / 2, (k.y1 + k.y2) / 2};
}

}  // namespace e2e
