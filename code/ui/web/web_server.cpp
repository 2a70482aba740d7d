/*
 * Serves the remote's page over HTTP and keeps its WebSocket clients in step with the parameter
 * table. A new client gets texts and connection state at once, but values only after authenticate
 * has stored a grant and send_view has built its rows. Client changes run through message and
 * write, which checks rights, link and lock before param_set. The other way, param_changed only
 * queues ids, and the timer's tick sends their values to the clients that show them, then meters
 * and changed names at a slower pace.
 */
#include "web/web_server.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QWebSocket>
#include <cfloat>
#include <optional>

#include "core/app_state.h"
#include "core/clock.h"
#include "core/lang.h"
#include "core/log.h"
#include "geometry/meter_math.h"
#include "model/strip_model.h"
#include "protocol/outbound.h"
#include "values/strip_buttons.h"
#include "values/value_format.h"
#include "values/value_parse.h"

namespace {

constexpr qint64 MESSAGE_MAX = 4096;  // a client's message; anything longer is dropped
constexpr uint32_t NAMES_MS = 250;    // names are compared this often

// One fader row of a view: a level, maybe a mute, a meter and a name.
struct row {
    uint16_t fader = 0;
    uint16_t mute = 0;  // 0: none
    std::optional<strip_meter> meter;
    uint8_t type = 0;
    uint8_t index = 0;
};

QString name_of(const row& r) {
    return QString::fromUtf8(strip_shown_name(r.type, r.index));
}

// The strip's meter uses either the high or the low byte of its word. A table value of 6 gives
// 0.5; a strip without a meter shows 0.
double meter_fraction(const std::optional<strip_meter>& m) {
    if (!m) return 0;
    const uint16_t v = param_get(m->id);
    const uint8_t byte = static_cast<uint8_t>(m->high_byte ? v >> 8 : v & 0xFF);
    return meter_segment_table[byte] / 12.0;
}

// Whatever is not the strip's on parameter counts as a level, which covers sends as well as
// faders. It is meant for ids taken from a view's rows.
bool is_level(uint16_t id) {
    const strip_subs s = strip_subs_of(param_block(id));
    return param_sub(id) != s.on;
}

}  // namespace

struct web_server::client {
    std::unique_ptr<QWebSocket> ws;
    std::string addr;
    web_grant grant;
    std::vector<row> rows;  // the master first for an aux view
    bool has_master = false;
    // One flag per parameter id, so tick and refuse can test whether this client shows an id
    // without searching its rows.
    std::vector<uint8_t> shows = std::vector<uint8_t>(PARAM_COUNT);
    QStringList names;

    void send(const QJsonObject& o) {
        ws->sendTextMessage(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }
};

// The page's resource object lives in the static qxr90_ui library; naming its initialiser here
// keeps it in every program with a server. Outside any namespace, as the macro declares it.
static void web_register_resources() {
    Q_INIT_RESOURCE(qx_web);
}

std::string web_address(const web_settings& s) {
    if (s.port == 0) return "";
    QHostAddress host(QString::fromStdString(s.bind));
    // A wildcard address is good for listening but not for opening in a browser, so the machine's
    // first IPv4 address that is not loopback takes its place, or loopback when there is none.
    if (host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6 ||
        host == QHostAddress::Any) {
        host = QHostAddress::LocalHost;
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
                host = a;
                break;
            }
    }
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
    const QString h = host.protocol() == QAbstractSocket::IPv6Protocol ? "[" + host.toString() + "]"
                                                                       : host.toString();
    return QStringLiteral("http://%1:%2/").arg(h).arg(s.port).toStdString();
}

web_server::web_server() {
    web_register_resources();
}

web_server::~web_server() {
    // port_ is nonzero only after start has succeeded, so the watcher is removed only when it was
    // added.
    if (port_ != 0) param_watch_remove(this);
    // A socket closed by its destructor says so: nobody may answer that now.
    for (auto& c : clients_)
        QObject::disconnect(c->ws.get(), nullptr, this, nullptr);
    // The sockets must be disconnected by now: a disconnected signal during this call would enter
    // drop, which edits the same list.
    clients_.clear();
}

bool web_server::start(const web_settings& s, std::string& why) {
    QHostAddress addr;
    if (!addr.setAddress(QString::fromStdString(s.bind))) {
        why = "the web bind address is not an IP address";
        return false;
    }
    http_ = std::make_unique<QHttpServer>();
    // Each handler keeps only the pointer to its path, so the paths must outlive the server, as
    // string literals do. The leading ":" makes them Qt resources inside the program, not files on
    // disk.
    const auto file = [](const char* path) {
        return [path] { return QHttpServerResponse::fromFile(QString::fromUtf8(path)); };
    };
    http_->route("/", file(":/web/index.html"));
    http_->route("/app.js", file(":/web/app.js"));
    http_->route("/style.css", file(":/web/style.css"));
    // An upgrade is handed to the WebSocket side only when a route takes its request; this one
    // answers nothing, the WebSocket handshake does.
    http_->route("/ws", [](QHttpServerResponder&&) {});
    // Connected before listening: the HTTP server hands over upgrades only to a listener.
    connect(http_.get(), &QHttpServer::newWebSocketConnection, this, &web_server::accept);
    port_ = http_->listen(addr, s.port);
    if (port_ == 0) {
        why = "cannot listen on " + s.bind + ":" + std::to_string(s.port);
        http_.reset();
        return false;
    }
    // Undoes the listening as well when no watcher can be added, and zeroes port_ so that the
    // destructor does not remove a watcher that was never registered.
    if (!param_watch_add(this)) {
        why = "no place for another table watcher";
        http_.reset();
        port_ = 0;
        return false;
    }
    // Taken before the first tick, so that send_state has real values for early clients and tick
    // reports only later changes.
    online_ = app.link_online;
    locked_ = surface_locked();
    connect(&timer_, &QTimer::timeout, this, &web_server::tick);
    // Qt's default coarse timer may drift by 5 percent of its interval.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.start(WEB_TICK_MS);
    log_printf("web: listening on %s:%u\n", s.bind.c_str(), static_cast<unsigned>(port_));
    return true;
}

void web_server::param_changed(uint16_t id, uint16_t) {
    // The range test guards the index into is_dirty_. The flag puts an id in the queue once per
    // tick however often it changes, and as send_value reads the table when sending, clients get
    // the latest value only.
    if (id >= PARAM_COUNT || param_is_volatile(id) || is_dirty_[id]) return;
    is_dirty_[id] = 1;
    dirty_.push_back(id);
}

void web_server::accept() {
    // Takes whatever is pending, as several connections may be waiting when the signal is handled.
    while (http_ && http_->hasPendingWebSocketConnections()) {
        auto c = std::make_unique<client>();
        c->ws = http_->nextPendingWebSocketConnection();
        if (!c->ws) continue;
        c->addr = c->ws->peerAddress().toString().toStdString();
        c->ws->setMaxAllowedIncomingMessageSize(MESSAGE_MAX);
        // The client lives on the heap, so this pointer stays valid for the handlers when its
        // owner moves into clients_. It ends with drop.
        client* raw = c.get();
        connect(raw->ws.get(), &QWebSocket::textMessageReceived, this,
                [this, raw](const QString& text) { message(raw, text); });
        connect(raw->ws.get(), &QWebSocket::disconnected, this, [this, raw] { drop(raw); });
        clients_.push_back(std::move(c));
        // Sent before any sign-in, because the PIN prompt and its error texts are among them.
        send_texts(raw);
        send_state(raw);
    }
}

void web_server::drop(client* c) {
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if (it->get() != c) continue;
        // The socket is inside its own signal: delete it later.
        it->get()->ws.release()->deleteLater();
        // This frees the client, so c must not be used afterwards, and the loop must end because
        // its iterator is no longer valid.
        clients_.erase(it);
        return;
    }
}

void web_server::refuse(client* c, const char* why, int id) {
    ++counters_.refused;
    QJsonObject o{{"t", "refused"}, {"why", why}};
    if (id >= 0) {
        // The id comes from the client and may lie outside the table, hence the test before
        // indexing. Only a parameter in the client's own view has its value sent back.
        o.insert("id", id);
        // The page shows what is held again.
        if (id <= PARAM_LAST && c->shows[id]) send_value(c, static_cast<uint16_t>(id));
    }
    c->send(o);
}

void web_server::message(client* c, const QString& text) {
    ++counters_.messages;
    // Text that is not a JSON object yields an empty one, so the type is empty and the message
    // ends in a refusal.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString t = o.value("t").toString();
    // Signing in is the one message accepted without a grant, so it is handled before the role
    // test. A client already signed in may send another PIN and gets a new view.
    if (t == "auth") return authenticate(c, o.value("pin").toString());
    if (c->grant.role == WEB_NONE) return refuse(c, "not signed in", -1);
    // A missing or non-integer id becomes -1, which write refuses.
    const int id = o.value("id").toInt(-1);
    if (t == "level") return write(c, WEB_LEVEL, id, o.value("db"));
    if (t == "mute") return write(c, WEB_MUTE, id, o.value("muted"));
    refuse(c, "unknown message", -1);
}

void web_server::authenticate(client* c, const QString& pin) {
    // Asked before the PIN is looked at, so during the wait even a right PIN is refused and no
    // further try is counted.
    if (lockout_.locked(c->addr)) {
        ++counters_.refused;
        c->send({{"t", "auth"}, {"ok", false}, {"why", "wait"}});
        return;
    }
    const web_grant g = web_pin_check(pin.toStdString());
    if (g.role == WEB_NONE) {
        ++counters_.wrong_pins;
        // The try that starts the wait is already answered with "wait" instead of "wrong".
        const bool now_locked = lockout_.failed(c->addr);
        log_printf("web: wrong PIN from %s%s\n", c->addr.c_str(),
                   now_locked ? ", locked out for 30 s" : "");
        c->send({{"t", "auth"}, {"ok", false}, {"why", now_locked ? "wait" : "wrong"}});
        return;
    }
    lockout_.passed(c->addr);
    // The grant must be stored before send_view, which chooses the rows by its role and aux.
    c->grant = g;
    c->send({{"t", "auth"}, {"ok", true}});
    send_view(c);
    send_state(c);
}

void web_server::write(client* c, web_change change, int id, const QJsonValue& value) {
    // The range is tested before the cast to 16 bits; otherwise an id of 65541 would wrap to 5 and
    // be judged as that parameter.
    if (id < 0 || id > PARAM_LAST || !web_allows(c->grant, change, static_cast<uint16_t>(id))) {
        log_printf("web: refused a %s of parameter %d from %s (%s)\n",
                   change == WEB_LEVEL ? "level" : "mute", id, c->addr.c_str(),
                   c->grant.role == WEB_ENGINEER
                       ? "engineer"
                       : ("aux " + std::to_string(c->grant.aux + 1)).c_str());
        return refuse(c, "not yours", id);
    }
    if (!app.link_online) return refuse(c, "offline", id);
    if (surface_locked()) return refuse(c, "locked", id);
    uint16_t raw = 0;
    if (change == WEB_MUTE) {
        // Only a real JSON boolean is taken, so 0, 1 or a missing value is refused instead of
        // being read as a mute state.
        if (!value.isBool()) return refuse(c, "bad value", id);
        raw = strip_mute_word(value.toBool());
    } else {
        // null is the bottom of the fader; a number is limited as typed entry limits it.
        if (!value.isNull() && !value.isDouble()) return refuse(c, "bad value", id);
        // The clamp keeps the cast to float within what a float can hold, as JSON may carry 1e300.
        // The bottom value is also cut to -1e6 here, and value_entered then limits it to the
        // kind's range.
        const double db = value.isNull() ? -FLT_MAX : value.toDouble();
        raw = value_entered(param_kind(id), static_cast<float>(std::clamp(db, -1e6, 1e6)),
                            param_get(id));
    }
    ++counters_.writes;
    param_set(id, raw);
}

void web_server::send_view(client* c) {
    c->rows.clear();
    // Forgets the former view, so that after signing in with another PIN its ids are no longer
    // sent.
    std::fill(c->shows.begin(), c->shows.end(), 0);
    c->has_master = c->grant.role == WEB_AUX;
    if (c->grant.role == WEB_AUX) {
        const int aux = c->grant.aux;
        c->rows.push_back({param_id(BLOCK_AUX, aux, AUX_FADER), param_id(BLOCK_AUX, aux, AUX_ON),
                           strip_meter_param(STRIP_AUX, aux), STRIP_AUX,
                           static_cast<uint8_t>(aux)});
        // Rows for sends carry no mute, in line with web_allows, which refuses an aux grant any
        // mute but that of its own output.
        for (const strip_ref& f : layer_feeders(false)) {
            const int sub = f.type == STRIP_CHANNEL ? CH_SEND_AUX + aux : FX_SEND_AUX + aux;
            c->rows.push_back({param_id(f.type, f.index, sub), 0,
                               strip_meter_param(f.type, f.index), f.type, f.index});
        }
    } else {
        // The engineer's view lists the strips layer by layer, each with its own fader and mute,
        // and has no master row.
        for (int layer = 0; layer < LAYER_COUNT; ++layer)
            for (const layer_entry& e : layer_entries(layer)) {
                const strip_subs s = strip_subs_of(e.type);
                c->rows.push_back({param_id(e.type, e.index, s.fader),
                                   param_id(e.type, e.index, s.on),
                                   strip_meter_param(e.type, e.index), e.type, e.index});
            }
    }
    QJsonArray rows;
    // Kept exactly as sent, because tick compares later names with this list and sends only when
    // it differs.
    c->names.clear();
    for (const row& r : c->rows) {
        QJsonObject o{{"name", name_of(r)}, {"fader", r.fader}};
        if (r.mute) o.insert("mute", r.mute);
        rows.append(o);
        c->names.append(name_of(r));
        c->shows[r.fader] = 1;
        if (r.mute) c->shows[r.mute] = 1;
    }
    c->send({{"t", "view"},
             {"role", c->grant.role == WEB_AUX ? "aux" : "engineer"},
             {"master", c->has_master},
             {"rows", rows}});
    // The values follow the view message, so the rows they belong to have been announced first.
    for (const row& r : c->rows) {
        send_value(c, r.fader);
        if (r.mute) send_value(c, r.mute);
    }
}

void web_server::send_value(client* c, uint16_t id) {
    const uint16_t raw = param_get(id);
    QJsonObject o{{"t", "v"}, {"id", id}};
    if (is_level(id)) {
        // Only the level bits decide, so flags do not hide an empty level. It goes out as null,
        // the same form write accepts for the bottom of the fader.
        o.insert("db",
                 (raw & LEVEL_BITS) == 0 ? QJsonValue() : QJsonValue(param_display_value(id)));
        o.insert("text", QString::fromUtf8(value_text(param_kind(id), raw)));
    } else {
        o.insert("muted", strip_muted(raw));
    }
    c->send(o);
}

// The page's words in the surface's language, from the one translation table.
void web_server::send_texts(client* c) {
    static const std::pair<const char*, const char*> texts[] = {
        {"title", "监听混音"},
        {"mymix", "我的混音"},
        {"prompt", "请输入PIN"},
        {"wrong", "PIN错误"},
        {"wait", "PIN错误次数过多: 请等待30秒"},
        {"nolink", "未连接到控制台"},
        {"offline", "调音台离线"},
        {"locked", "控制台已锁定"},
        {"up", "在线"},
        {"down", "离线"},
        {"all", "全部通道"},
        {"mute", "静音"},
    };
    // The leading :: below selects the global tr; inside this class a plain tr would find the
    // QObject member of that name.
    QJsonObject o;
    for (const auto& [key, source] : texts)
        o.insert(QString::fromUtf8(key), QString::fromUtf8(::tr(source)));
    c->send({{"t", "texts"}, {"v", o}});
}

void web_server::send_state(client* c) {
    c->send({{"t", "state"}, {"online", online_}, {"locked", locked_}});
}

void web_server::tick() {
    const uint32_t now = tick_ms();
    const bool online = app.link_online;
    const bool locked = surface_locked();
    // State is sent on change only, and to clients that have not signed in too.
    if (online != online_ || locked != locked_) {
        online_ = online;
        locked_ = locked;
        for (auto& c : clients_)
            send_state(c.get());
    }
    for (uint16_t id : dirty_) {
        // Flag and queue are emptied together: an id whose flag stayed set would be turned away by
        // param_changed and never sent again.
        is_dirty_[id] = 0;
        for (auto& c : clients_)
            if (c->grant.role != WEB_NONE && c->shows[id]) send_value(c.get(), id);
    }
    dirty_.clear();
    if (now - meter_at_ < WEB_METER_MS) return;
    // Due when a 250 ms boundary lies between the last round and this one: 240 to 260 crosses it,
    // 260 to 490 does not. It must be worked out before meter_at_ is overwritten.
    const bool names_due = now / NAMES_MS != meter_at_ / NAMES_MS;
    meter_at_ = now;
    // Meters are requested only while the link is up and the read is complete; otherwise clients
    // still get levels from the words already held.
    const bool reading = app.link_online && read_complete();
    std::vector<uint16_t> asked;
    for (auto& c : clients_) {
        if (c->grant.role == WEB_NONE) continue;
        QJsonArray levels;
        QStringList names;
        for (const row& r : c->rows) {
            levels.append(meter_fraction(r.meter));
            // Requests are gathered over the clients and made after the loop, so the levels sent
            // in this round come from the table as it stands.
            if (reading && r.meter) asked.push_back(r.meter->id);
            if (names_due) names.append(name_of(r));
        }
        c->send({{"t", "m"}, {"v", levels}});
        // Renamed strips: only the names, so a finger on a fader keeps it.
        if (names_due && names != c->names) {
            c->names = names;
            c->send({{"t", "names"}, {"v", QJsonArray::fromStringList(names)}});
        }
    }
    // std::unique drops only neighbouring duplicates, so the ids are sorted first. A meter shown
    // by several clients is then requested once per round.
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    for (uint16_t id : asked)
        param_request(id);
}
