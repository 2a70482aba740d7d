/*
 * Serves OSC over one non-blocking UDP socket: clients read and set parameters, recall and save
 * modes, rename strips and modes, and subscribe to changes and meters. A datagram from an allowed
 * sender is decoded by liblo, its address becomes a route through osc_route_of, and the route's
 * verb picks the handler. In the other direction the server watches the parameter table, collects
 * changed ids and sends their newest values to subscribers. The running state sits in srv and is
 * used without a lock, so calls belong on one thread. osc_server_poll takes in datagrams;
 * osc_server_tick must run regularly for expiry, held-back changes and meters.
 */
#include "osc/osc_server.h"

#include <arpa/inet.h>
#include <lo/lo_lowlevel.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/app_state.h"
#include "core/clock.h"
#include "core/log.h"
#include "history/snapshot_taker.h"
#include "model/strip_model.h"
#include "osc/osc_map.h"
#include "platform/settings.h"
#include "protocol/engine.h"
#include "protocol/outbound.h"
#include "protocol/page_hooks.h"
#include "protocol/param_table.h"

namespace {

// Limits the work of one osc_server_poll call; what is left waits in the socket's buffer for the
// next call.
constexpr int DATAGRAMS_PER_POLL = 256;
constexpr size_t DATAGRAM_MAX = 4096;
constexpr int RECEIVE_BUFFER_BYTES = 1 << 20;  // a burst of a thousand sets waits, none lost

// Address and port are kept in host order throughout; they are converted only where they meet the
// socket calls.
struct endpoint {
    uint32_t addr = 0;  // host order
    uint16_t port = 0;
    bool operator==(const endpoint& o) const { return addr == o.addr && port == o.port; }
};

// One type serves both lists. A client stays in a list until the tick in until, unless it
// subscribes again.
struct subscription {
    endpoint to;
    uint32_t until = 0;
    int layer = -1;  // meter subscriptions: the fader layer
};

// The signed difference keeps working when the 32-bit tick wraps: now = 5 and at = 0xFFFFFFFB
// differ by 10, so the time has come. It holds for spans below 2^31 ms, about 24 days.
bool due(uint32_t now, uint32_t at) {
    return static_cast<int32_t>(now - at) >= 0;
}

// Ids a remote control may read but never write: the probe, status words and meters below
// the strips, the current mode (recalled, never written), the status words with the lock
// state, the end marker. The pages write none of them either.
bool read_only(uint16_t id) {
    return id < PARAM_CHANNEL_FIRST || id == PARAM_CURRENT_MODE ||
           (id >= PARAM_STATUS_FIRST && id <= PARAM_STATUS_LAST) || id == PARAM_END_MARKER;
}

// OSC aligns arguments to 4 bytes only, so 8-byte values (and the union itself) may sit
// misaligned: read them by copying.
template <typename T>
T arg_as(const lo_arg* a) {
    T v;
    std::memcpy(&v, a, sizeof v);
    return v;
}

// True and false carry their value in the type tag and have no data, so the argument is not read
// for them. Text and other types give no number.
std::optional<double> number_arg(char type, const lo_arg* a) {
    switch (type) {
        case LO_FLOAT:
            return arg_as<float>(a);
        case LO_DOUBLE:
            return arg_as<double>(a);
        case LO_INT32:
            return arg_as<int32_t>(a);
        case LO_INT64:
            return static_cast<double>(arg_as<int64_t>(a));
        case LO_TRUE:
            return 1.0;
        case LO_FALSE:
            return 0.0;
        default:
            return std::nullopt;
    }
}

class server final : public param_watch {
  public:
    int fd = -1;
    uint16_t port = 0;
    osc_settings settings;
    std::vector<subscription> changes;  // /subscribe
    std::vector<subscription> meters;   // /meters/layer/N
    // Changed ids waiting to be sent, in order of change. is_dirty[id] is 1 exactly while id is in
    // this list, which keeps an id from entering twice.
    std::vector<uint16_t> dirty;
    std::vector<uint8_t> is_dirty = std::vector<uint8_t>(PARAM_COUNT);
    // Tells "never sent" from "sent at tick 0", so sent_at counts only where this is set.
    std::vector<uint8_t> sent_once = std::vector<uint8_t>(PARAM_COUNT);
    std::vector<uint32_t> sent_at = std::vector<uint32_t>(PARAM_COUNT);
    uint32_t meter_at = 0;
    osc_counters counters;

    // Only marks the id; the value is left out because flush reads the table when it sends, so
    // several changes in a row go out as one. The id indexes the flag arrays and must be below
    // PARAM_COUNT. Without subscribers nothing is collected.
    void param_changed(uint16_t id, uint16_t) override {
        if (changes.empty() || param_is_volatile(id) || is_dirty[id]) return;
        is_dirty[id] = 1;
        dirty.push_back(id);
    }

    bool allowed(uint32_t addr) const {
        // With an empty list only this host may talk to the server: the top byte of a host-order
        // address is its first number, 127 for loopback. A list that is not empty replaces this
        // rule, so loopback addresses must then be listed too.
        if (settings.allow.empty()) return (addr >> 24) == 127;
        for (uint32_t a : settings.allow)
            if (a == addr) return true;
        return false;
    }

    // Does not free the message: the caller keeps it, which lets flush send one message to several
    // clients.
    void send(const endpoint& to, lo_message m, const char* path) {
        uint8_t buf[DATAGRAM_MAX];
        size_t len = lo_message_length(m, path);
        // The length is asked for first, so a message that would not fit the buffer is dropped
        // before liblo writes into it.
        if (len == 0 || len > sizeof buf) return;
        if (!lo_message_serialise(m, path, buf, &len)) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(to.addr);
        a.sin_port = htons(to.port);
        // MSG_DONTWAIT makes a full send buffer lose the message instead of holding up the caller.
        // Only datagrams handed over whole are counted.
        if (sendto(fd, buf, len, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
            static_cast<ssize_t>(len))
            ++counters.sent;
    }

    // The client gets the address it used and the reason, under "/error". The error is counted
    // whether or not the reply could be sent.
    void error(const endpoint& to, const char* address, const char* why) {
        lo_message m = lo_message_new();
        lo_message_add_string(m, address);
        lo_message_add_string(m, why);
        send(to, m, "/error");
        lo_message_free(m);
        ++counters.errors;
    }

    static void add_value(lo_message m, const osc_value& v) {
        if (v.type == 'f')
            lo_message_add_float(m, v.f);
        else
            lo_message_add_int32(m, v.i);
    }

    // Answers under the address the client asked with, so a question by /param/ID is not answered
    // under the parameter's named address.
    void reply_value(const endpoint& to, const char* address, uint16_t id, osc_form form) {
        lo_message m = lo_message_new();
        add_value(m, osc_value_of(id, form));
        send(to, m, address);
        lo_message_free(m);
    }

    void reply_text(const endpoint& to, const char* address, const char* text) {
        lo_message m = lo_message_new();
        lo_message_add_string(m, text);
        send(to, m, address);
        lo_message_free(m);
    }

    void text_to_subscribers(const std::string& address, const char* text) {
        for (const subscription& s : changes)
            reply_text(s.to, address.c_str(), text);
    }

    void subscribe(std::vector<subscription>& list, const endpoint& to, int layer) {
        const uint32_t until = tick_ms() + OSC_SUBSCRIBE_MS;
        // An entry with the same endpoint and layer is only given more time. This search comes
        // before the size check, so a full list still renews the clients it has.
        for (subscription& s : list) {
            if (s.to == to && s.layer == layer) {
                s.until = until;
                return;
            }
        }
        if (static_cast<int>(list.size()) >= OSC_CLIENTS_MAX) return;
        list.push_back({to, until, layer});
    }

    // Where a subscription sends: the sender, or another port of the sender's host given as
    // the one argument (tools that send from a passing port).
    std::optional<endpoint> subscriber(const endpoint& from, const char* path, int argc,
                                       const char* types, lo_arg** argv) {
        if (argc == 0) return from;
        const std::optional<double> port = argc == 1 ? number_arg(types[0], argv[0]) : std::nullopt;
        // The range test is written as a negated "inside", so NaN is refused too, as its
        // comparisons are false. The floor test refuses fractions such as 9000.5.
        if (!port || !(*port >= 1 && *port <= 65535) || *port != std::floor(*port)) {
            error(from, path, "no argument, or the port (1..65535) of this host to send to");
            return std::nullopt;
        }
        // Only the port can be chosen; the address stays the sender's own.
        return endpoint{from.addr, static_cast<uint16_t>(*port)};
    }

    void handle(uint8_t* data, size_t len, const endpoint& from);
    void handle_param(const endpoint& from, const char* path, const osc_route& r, int argc,
                      const char* types, lo_arg** argv);
    void handle_mode(const endpoint& from, const char* path, const osc_route& r, int argc,
                     const char* types, lo_arg** argv);
    void handle_name(const endpoint& from, const char* path, const osc_route& r, int argc,
                     const char* types, lo_arg** argv);
    void flush(uint32_t now);
    void send_meters(uint32_t now);
};

server srv;
// The program's settings, apart from the copy the running server keeps in srv.settings.
osc_settings program_settings;

// No argument reads the parameter, one number writes it. Reading works for read-only ids and on a
// locked surface, because it returns before those checks.
void server::handle_param(const endpoint& from, const char* path, const osc_route& r, int argc,
                          const char* types, lo_arg** argv) {
    if (argc == 0) {
        reply_value(from, path, r.id, r.form);
        return;
    }
    const std::optional<double> x = argc == 1 ? number_arg(types[0], argv[0]) : std::nullopt;
    if (!x) return error(from, path, "one number expected (float or int)");
    // osc_raw_of must not be given NaN, so it is stopped here.
    if (std::isnan(*x)) return error(from, path, "not a number");
    if (read_only(r.id)) {
        return error(from, path,
                     r.id == PARAM_CURRENT_MODE ? "read-only: use /mode/recall" : "read-only");
    }
    if (surface_locked()) return error(from, path, "the surface is locked");
    // osc_raw_of limits the number to the parameter's range, so a value that is too large is
    // written as the limit and not refused.
    param_set(r.id, osc_raw_of(r.id, r.form, *x));
    ++counters.writes;
}

void server::handle_mode(const endpoint& from, const char* path, const osc_route& r, int argc,
                         const char* types, lo_arg** argv) {
    const std::optional<double> x = argc == 1 ? number_arg(types[0], argv[0]) : std::nullopt;
    // After these tests the casts below are exact: 3.0 is mode 3, while 2.5, 0 and 17 are refused.
    if (!x || std::isnan(*x) || *x < 1 || *x > OSC_MODE_COUNT || *x != std::floor(*x))
        return error(from, path, "one mode number 1..16 expected");
    if (surface_locked()) return error(from, path, "the surface is locked");
    if (r.verb == OSC_MODE_RECALL) {
        // The snapshot must come before the recall starts, so that it holds the state the recall
        // is about to replace.
        snapshot_before(SNAPSHOT_CAUSE_RECALL);
        mode_recall_start(static_cast<int>(*x));
    } else {
        mode_save_start(static_cast<int>(*x));
    }
}

void server::handle_name(const endpoint& from, const char* path, const osc_route& r, int argc,
                         const char* types, lo_arg** argv) {
    const bool strip = r.verb == OSC_STRIP_NAME;
    std::optional<strip_ref> ref;
    if (strip) {
        // The slot is resolved before the arguments are looked at, so reading the name of an
        // unused slot is refused as well. For a mode, ref stays empty and is not used.
        ref = strip_info(r.number);
        if (!ref) return error(from, path, "no such strip on this mixer");
    }
    if (argc == 0) {
        // A strip without a custom name answers with its long name, so a reader gets the label in
        // use and not an empty text.
        reply_text(from, path,
                   strip ? strip_shown_name(ref->type, ref->index) : mode_name(r.number));
        return;
    }
    if (argc != 1 || (types[0] != LO_STRING && types[0] != LO_SYMBOL))
        return error(from, path, "one text expected");
    if (surface_locked()) return error(from, path, "the surface is locked");
    // OSC strings lie in the message with their terminating zero, so the argument's address is the
    // text itself. It is valid only until handle frees the message.
    const char* text = reinterpret_cast<const char*>(argv[0]);
    if (strip) {
        strip_name_set(r.number, text);
        // The surface relabels the strip; the program's hook tells the subscribers too.
        page_hooks_get().strip_name_changed(r.number, strip_name(r.number));
    } else {
        mode_name_set(r.number, text);
        // The hook is given the name read back after the store, not the text as it was sent.
        page_hooks_get().mode_name_changed(r.number, mode_name(r.number));
    }
}

// Checks the sender first, then decodes, routes and dispatches. Errors go back to the sender as
// "/error"; a sender that is not allowed is only counted and gets no answer.
void server::handle(uint8_t* data, size_t len, const endpoint& from) {
    if (!allowed(from.addr)) {
        ++counters.ignored;
        return;
    }
    ++counters.received;
    // The eight bytes compared are "#bundle" and its terminating zero, the fixed start of an OSC
    // bundle.
    if (len >= 8 && std::memcmp(data, "#bundle", 8) == 0)
        return error(from, "#bundle", "bundles are not taken: send single messages");
    int result = 0;
    lo_message m = lo_message_deserialise(data, len, &result);
    // The path points into data and is not a copy, so data must stay unchanged until the handlers
    // are done.
    const char* path = m ? lo_get_path(data, static_cast<ssize_t>(len)) : nullptr;
    if (!m || !path) {
        // liblo may have built the message although no path was found, so it is freed before this
        // early return.
        if (m) lo_message_free(m);
        return error(from, "", "not an OSC message");
    }
    const osc_lookup l = osc_route_of(path);
    const int argc = lo_message_get_argc(m);
    const char* types = lo_message_get_types(m);
    // The argument pointers belong to m, which is why m is freed only after the switch. The cases
    // therefore leave with break, not return.
    lo_arg** argv = lo_message_get_argv(m);
    if (!l.ok) {
        error(from, path, l.why);
    } else {
        switch (l.route.verb) {
            case OSC_PARAM:
                handle_param(from, path, l.route, argc, types, argv);
                break;
            case OSC_MODE_RECALL:
            case OSC_MODE_SAVE:
                handle_mode(from, path, l.route, argc, types, argv);
                break;
            case OSC_MODE_NAME:
            case OSC_STRIP_NAME:
                handle_name(from, path, l.route, argc, types, argv);
                break;
            case OSC_SUBSCRIBE: {
                const std::optional<endpoint> to = subscriber(from, path, argc, types, argv);
                if (!to) break;
                subscribe(changes, *to, -1);
                lo_message r = lo_message_new();
                // The confirmation carries the subscription's life in seconds, so the client knows
                // when to renew. It goes to the subscribed port, which may differ from the one the
                // request came from.
                lo_message_add_int32(r, static_cast<int32_t>(OSC_SUBSCRIBE_MS / 1000));
                send(*to, r, "/subscribe");
                lo_message_free(r);
                break;
            }
            case OSC_UNSUBSCRIBE:
                if (const std::optional<endpoint> to = subscriber(from, path, argc, types, argv)) {
                    // Clears the endpoint from both lists, meters of all layers included. A client
                    // that subscribed with a port argument must give the same port here, since the
                    // match is on address and port.
                    std::erase_if(changes, [&](const subscription& s) { return s.to == *to; });
                    std::erase_if(meters, [&](const subscription& s) { return s.to == *to; });
                }
                break;
            case OSC_METERS:
                if (const std::optional<endpoint> to = subscriber(from, path, argc, types, argv))
                    subscribe(meters, *to, l.route.number);
                break;
        }
    }
    lo_message_free(m);
}

// Sends the waiting changes, an id at most once per OSC_COALESCE_MS. Ids sent too recently stay in
// the list for a later call.
void server::flush(uint32_t now) {
    // With no subscribers left the waiting ids are dropped and their flags cleared; a flag left
    // set would keep param_changed from ever queuing that id again.
    if (changes.empty()) {
        for (uint16_t id : dirty)
            is_dirty[id] = 0;
        dirty.clear();
        return;
    }
    // The list is compacted in place: kept never passes the read position, so writing there cannot
    // overwrite an id that is still to be visited.
    size_t kept = 0;
    for (uint16_t id : dirty) {
        if (sent_once[id] && now - sent_at[id] < OSC_COALESCE_MS) {
            dirty[kept++] = id;  // sent lately: the newest value goes out when its time comes
            continue;
        }
        // Clearing the flag takes the id out of the waiting state, so the next change can queue it
        // again.
        is_dirty[id] = 0;
        sent_once[id] = 1;
        sent_at[id] = now;
        osc_form form = OSC_FORM_INT;
        const std::string address = osc_address_of(id, &form);
        lo_message m = lo_message_new();
        // The value is read from the table now, not at the time of the change: after the steps 1,
        // 2, 3 within the waiting time only 3 goes out.
        add_value(m, osc_value_of(id, form));
        for (const subscription& s : changes)
            send(s.to, m, address.c_str());
        lo_message_free(m);
    }
    dirty.resize(kept);
}

void server::send_meters(uint32_t now) {
    // The unsigned difference gives the right time since the last round even when the tick has
    // wrapped.
    if (meters.empty() || now - meter_at < OSC_METER_MS) return;
    meter_at = now;
    // Meters are requested only while the link is up and the table has been read completely;
    // otherwise the values already in the table go out.
    const bool reading = app.link_online && read_complete();
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        bool wanted = false;
        // A layer nobody subscribed to is skipped, which saves its requests as well as its
        // message.
        for (const subscription& s : meters)
            wanted = wanted || s.layer == layer;
        if (!wanted) continue;
        lo_message m = lo_message_new();
        for (const layer_entry& e : layer_entries(layer)) {
            const std::optional<strip_meter> meter = strip_meter_param(e.type, e.index);
            const uint16_t v = meter ? param_get(meter->id) : 0;
            if (meter && reading) param_request(meter->id);
            // One parameter can hold two meters, so the byte is picked: of 0x1234 the high byte is
            // 0x12 and the low byte 0x34. A strip without a meter, such as a DCA, sends 0 so that
            // the values after it keep their places.
            lo_message_add_int32(m, meter ? (meter->high_byte ? v >> 8 : v & 0xFF) : 0);
            // A stereo entry adds a second value for its right strip, taken from the high byte of
            // the same parameter.
            if (e.stereo) lo_message_add_int32(m, meter ? v >> 8 : 0);
        }
        // Layers count from 1 in the address, so layer 0 is sent as /meters/layer/1.
        const std::string address = "/meters/layer/" + std::to_string(layer + 1);
        for (const subscription& s : meters)
            if (s.layer == layer) send(s.to, m, address.c_str());
        lo_message_free(m);
    }
}

// inet_pton takes plain dotted addresses only, no host names. The result is in host order, and
// addr is left alone on failure.
bool parse_ipv4(const char* text, uint32_t& addr) {
    in_addr a{};
    if (!text || inet_pton(AF_INET, text, &a) != 1) return false;
    addr = ntohl(a.s_addr);
    return true;
}

}  // namespace

// Gives the settings themselves, to be changed in place. A running server works on its own copy,
// so changes count only from a start that is given them.
osc_settings& osc_settings_get() {
    return program_settings;
}

bool osc_parse_port(const char* text, uint16_t& port, std::string& why) {
    char* end = nullptr;
    errno = 0;
    const long v = text ? std::strtol(text, &end, 10) : 0;
    // Empty text, trailing characters such as in "80x", numbers too large for a long and ports
    // outside 1..65535 all end here, with port unchanged.
    if (!text || !*text || *end || errno || v < 1 || v > 65535) {
        why = "an OSC port is 1..65535";
        return false;
    }
    port = static_cast<uint16_t>(v);
    return true;
}

bool osc_parse_bind(const char* text, std::string& bind, std::string& why) {
    uint32_t a = 0;
    if (!parse_ipv4(text, a)) {
        why = "the OSC bind address is a dotted IPv4 address";
        return false;
    }
    // The text is kept rather than the number, because the messages show it; osc_server_start
    // parses it again.
    bind = text;
    return true;
}

bool osc_parse_allow(const char* text, std::vector<uint32_t>& allow, std::string& why) {
    std::vector<uint32_t> list;
    std::string all = text ? text : "";
    size_t at = 0;
    // The test is <= so that an empty text or a comma at the end yields one last empty item, which
    // is then refused. After a proper last item, at is size + 1 and the loop ends.
    while (at <= all.size()) {
        size_t end = all.find(',', at);
        if (end == std::string::npos) end = all.size();
        const std::string one = all.substr(at, end - at);
        uint32_t a = 0;
        if (!parse_ipv4(one.c_str(), a)) {
            why = "the OSC allow-list is dotted IPv4 addresses separated by commas";
            return false;
        }
        list.push_back(a);
        at = end + 1;
    }
    // The caller's list is replaced only when all items were good; on a failure it keeps its old
    // content.
    allow = std::move(list);
    return true;
}

// A setting that is empty leaves the value already in s, so s should come in with its defaults.
// Loading stops at the first bad one, and those read before it stay in s.
bool osc_settings_load(osc_settings& s, std::string& why) {
    const std::string port = settings_get("osc", "PORT");
    const std::string bind = settings_get("osc", "BIND");
    const std::string allow = settings_get("osc", "ALLOW");
    if (!port.empty() && !osc_parse_port(port.c_str(), s.port, why)) return false;
    if (!bind.empty() && !osc_parse_bind(bind.c_str(), s.bind, why)) return false;
    if (!allow.empty() && !osc_parse_allow(allow.c_str(), s.allow, why)) return false;
    return true;
}

// An empty text means the settings can be used. Any bind address outside 127.x.x.x needs an
// allow-list; on loopback the list may be empty.
std::string osc_settings_problem(const osc_settings& s) {
    uint32_t a = 0;
    if (!parse_ipv4(s.bind.c_str(), a)) return "the OSC bind address is not an IPv4 address";
    if ((a >> 24) != 127 && s.allow.empty())
        return "listening for OSC on " + s.bind + " needs an allow-list of clients (-osc-allow)";
    return "";
}

bool osc_server_start(const osc_settings& s, std::string& why) {
    // A running server is stopped before the new settings are checked, so after a failed start no
    // server runs.
    osc_server_stop();
    why = osc_settings_problem(s);
    if (!why.empty()) return false;
    uint32_t bind_addr = 0;
    // The result needs no check, as osc_settings_problem has just parsed the same text.
    parse_ipv4(s.bind.c_str(), bind_addr);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    // The result is not checked: if the size is not granted, the server still works with a smaller
    // buffer.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &RECEIVE_BUFFER_BYTES, sizeof RECEIVE_BUFFER_BYTES);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(bind_addr);
    a.sin_port = htons(s.port);
    socklen_t len = sizeof a;
    // getsockname writes the bound address back into a, so srv.port below is the real port, even
    // when port 0 let the system choose one.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // The reason is built before close, which could change errno.
        why = "cannot listen on " + s.bind + ":" + std::to_string(s.port) + ": " +
              std::strerror(errno);
        close(fd);
        return false;
    }
    // srv is filled in only once the socket is bound, so a failed start leaves it in the stopped
    // state.
    srv.fd = fd;
    srv.port = ntohs(a.sin_port);
    srv.settings = s;
    param_watch_add(&srv);
    log_printf("osc: listening on %s:%u\n", s.bind.c_str(), static_cast<unsigned>(srv.port));
    return true;
}

// May be called when nothing runs: the socket is closed and the watch removed only if a start
// succeeded, and the rest is cleared again without effect.
void osc_server_stop() {
    if (srv.fd >= 0) {
        close(srv.fd);
        param_watch_remove(&srv);
    }
    srv.fd = -1;
    srv.port = 0;
    srv.changes.clear();
    srv.meters.clear();
    for (uint16_t id : srv.dirty)
        srv.is_dirty[id] = 0;
    srv.dirty.clear();
    // Clearing these flags makes the old sent_at times count for nothing, so after a restart a
    // first change is sent without waiting.
    std::fill(srv.sent_once.begin(), srv.sent_once.end(), 0);
    srv.counters = {};
}

bool osc_server_running() {
    return srv.fd >= 0;
}

// -1 while the server is stopped.
int osc_server_fd() {
    return srv.fd;
}

uint16_t osc_server_port() {
    return srv.port;
}

void osc_server_poll() {
    if (srv.fd < 0) return;
    uint8_t buf[DATAGRAM_MAX];
    for (int k = 0; k < DATAGRAMS_PER_POLL; ++k) {
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        const ssize_t n = recvfrom(srv.fd, buf, sizeof buf, MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fl);
        // A negative result mostly means the queue is empty, as the call does not wait; other
        // errors end the round too.
        if (n < 0) break;
        // Empty datagrams are passed over, though they count towards the limit of this call.
        if (n == 0 || from.sin_family != AF_INET) continue;
        srv.handle(buf, static_cast<size_t>(n),
                   {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)});
    }
    // The flush comes after the whole batch, so many sets of one parameter in it reach the
    // subscribers as one value.
    srv.flush(tick_ms());
}

// Takes a datagram handed in directly along the same path as one from the socket, sender check
// included. addr and port are in host order.
void osc_server_handle(const uint8_t* data, size_t len, uint32_t addr, uint16_t port) {
    std::vector<uint8_t> copy(data, data + len);  // exactly the datagram: nothing read past it
    srv.handle(copy.data(), copy.size(), {addr, port});
}

void osc_server_tick() {
    if (srv.fd < 0) return;
    const uint32_t now = tick_ms();
    // Expired clients are removed before anything is sent, so they get neither changes nor meters
    // in this round.
    std::erase_if(srv.changes, [now](const subscription& s) { return due(now, s.until); });
    std::erase_if(srv.meters, [now](const subscription& s) { return due(now, s.until); });
    // osc_server_poll flushes too, but changes held back by the coalescing time must go out even
    // when no datagram arrives.
    srv.flush(now);
    srv.send_meters(now);
}

void osc_server_strip_name_changed(int slot) {
    const std::optional<strip_ref> ref = strip_info(slot);
    if (srv.fd < 0 || !ref) return;
    // Slots count from 0 and the address from 1, so slot 0 is told as /name/strip/1. The text is
    // the shown name, so clearing a custom name sends the long name.
    srv.text_to_subscribers("/name/strip/" + std::to_string(slot + 1),
                            strip_shown_name(ref->type, ref->index));
}

void osc_server_mode_name_changed(int mode) {
    // Modes count from 1 here as in the address, so the number is used unchanged.
    if (srv.fd < 0 || mode < 1 || mode > OSC_MODE_COUNT) return;
    srv.text_to_subscribers("/mode/name/" + std::to_string(mode), mode_name(mode));
}

// Returns a copy; the counters start again from zero when the server stops or restarts.
osc_counters osc_server_counters() {
    return srv.counters;
}

// Goes further than osc_server_stop: the program's settings return to their defaults as well.
void osc_server_reset() {
    osc_server_stop();
    program_settings = osc_settings{};
}
