#pragma once
// The web remote: a small page served by the surface (Qt's HTTP server) and a WebSocket per
// phone. A connection authenticates with a PIN (web_access); after that it is sent its view
// (the sources of its aux mix, or every strip for the engineer), every change to a value of
// that view as it happens (followed through the table's param_watch, sent at the next 20 ms
// tick), meters every 50 ms, and whether the mixer is online and the surface unlocked. Every
// write is checked against the connection's grant and goes through param_set, as a finger's.
//
// Off unless a port is set; it listens on 127.0.0.1 unless another address is named.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/param_table.h"
#include "web/web_access.h"
#include "web/web_options.h"

class QHttpServer;
class QWebSocket;
class QTcpServer;

struct web_counters {
    uint32_t messages = 0;  // messages received
    uint32_t writes = 0;    // values written to the table
    uint32_t refused = 0;   // messages refused (scope, lock, link, form)
    uint32_t wrong_pins = 0;
};

// The address phones open for these settings ("" when off): the bind address, or for an
// address of every interface this host's first IPv4 address on a network.
std::string web_address(const web_settings& s);

inline constexpr int WEB_TICK_MS = 20;
inline constexpr int WEB_METER_MS = 50;

class web_server final : public QObject, public param_watch {
  public:
    web_server();
    ~web_server() override;
    // Listens as the settings say; false (and why) when it cannot. port 0 asks for any port.
    bool start(const web_settings& s, std::string& why);
    bool running() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    web_counters counters() const { return counters_; }

    void param_changed(uint16_t id, uint16_t value) override;

  private:
    struct client;
    void accept();
    void message(client* c, const QString& text);
    void authenticate(client* c, const QString& pin);
    void write(client* c, web_change change, int id, const class QJsonValue& value);
    void send_view(client* c);
    void send_value(client* c, uint16_t id);
    void refuse(client* c, const char* why, int id);
    void tick();
    void send_state(client* c);
    void send_texts(client* c);
    void drop(client* c);

    std::unique_ptr<QHttpServer> http_;
    std::vector<std::unique_ptr<client>> clients_;
    std::vector<uint16_t> dirty_;
    std::vector<uint8_t> is_dirty_ = std::vector<uint8_t>(PARAM_COUNT);
    web_lockout lockout_;
    QTimer timer_;
    uint32_t meter_at_ = 0;
    bool online_ = false;
    bool locked_ = false;
    uint16_t port_ = 0;
    web_counters counters_;
};
