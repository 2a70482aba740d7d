#pragma once
// The show-control server: OSC over UDP (liblo's message format) so that cue software can set
// and follow the mixer through the surface. Writes go through the parameter table and the
// engine's mode and name operations, so they are sent, acknowledged and retried as the pages'
// writes are. Off unless a port is set; it listens on 127.0.0.1 unless told otherwise, and
// another address needs an allow-list of client addresses. Datagrams from anyone else are
// ignored without a reply.
//
// Free of Qt and single-threaded: the program watches osc_server_fd() and calls
// osc_server_poll() on the user-interface thread when it is readable, and osc_server_tick()
// every 20 ms. The table tells the server of every change through its param_watch hook.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct osc_settings {
    uint16_t port = 0;  // 0: no server
    std::string bind = "127.0.0.1";
    std::vector<uint32_t> allow;  // IPv4 addresses in host order; empty: loopback clients
};

// The program's settings: nativecfg.ini section [osc] (PORT, BIND, ALLOW), then the command
// line (-osc PORT, -osc-bind ADDR, -osc-allow LIST).
osc_settings& osc_settings_get();

// Readers of the option texts; false (and why) when the text is not valid.
bool osc_parse_port(const char* text, uint16_t& port, std::string& why);
bool osc_parse_bind(const char* text, std::string& bind, std::string& why);
// Comma-separated dotted quads.
bool osc_parse_allow(const char* text, std::vector<uint32_t>& allow, std::string& why);
// Reads section [osc] of the settings file into the settings; false (and why) on a bad value.
bool osc_settings_load(osc_settings& s, std::string& why);
// Why these settings must not start a server ("" when they may): listening on an address
// other than loopback needs an allow-list.
std::string osc_settings_problem(const osc_settings& s);

// Opens the socket and installs the table watcher; false (and why) when it cannot.
bool osc_server_start(const osc_settings& s, std::string& why);
void osc_server_stop();
bool osc_server_running();
int osc_server_fd();
// The bound port (the chosen one when port 0 was asked for, as tests do).
uint16_t osc_server_port();

// Handles the waiting datagrams (a bounded number per call, so the window stays responsive).
void osc_server_poll();
// Handles one datagram as if it had come from addr:port (host order), without a socket; with
// no server running the replies go nowhere. The fuzz target drives the messages this way.
void osc_server_handle(const uint8_t* data, size_t len, uint32_t addr, uint16_t port);

// Changes to subscribers (coalesced), meters to their subscribers, expiry of subscriptions.
void osc_server_tick();

// Names changed by the data center or on the surface: subscribers are told.
void osc_server_strip_name_changed(int slot);
void osc_server_mode_name_changed(int mode);

// Figures of the run, for tests and benches.
struct osc_counters {
    uint32_t received = 0;  // datagrams handled
    uint32_t ignored = 0;   // from clients not allowed
    uint32_t errors = 0;    // /error replies
    uint32_t writes = 0;    // values written to the table
    uint32_t sent = 0;      // datagrams sent
};
osc_counters osc_server_counters();

// Stops the server and restores the default settings (tests).
void osc_server_reset();

// Time a subscription lasts unless renewed; changes are sent at most once per parameter per
// coalescing period; meters every meter period.
inline constexpr uint32_t OSC_SUBSCRIBE_MS = 10000;
inline constexpr uint32_t OSC_COALESCE_MS = 20;
inline constexpr uint32_t OSC_METER_MS = 50;
inline constexpr int OSC_CLIENTS_MAX = 16;
