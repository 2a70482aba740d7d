/*
 * Plays the device end of the link. sim_handle takes one framed request, reads or changes the
 * caller's sim_state, appends the reply frames to `out` and returns a short log text. sim_init has
 * to run first, because it fills the parameter table, the stored modes, the settings and the
 * password that the handlers work on. Key=value requests go to two helpers of their own, while the
 * other types are answered inside the switch. sim_notify, sim_heartbeat and sim_panel_event build
 * frames that need no request, and sim_build turns each payload into a frame.
 */
#include "sim_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "link/frame.h"
#include "protocol/defaults.h"
#include "protocol/kv.h"
#include "protocol/messages.h"
#include "sim_effects.h"

namespace {

// One more than the real code, so the two can never be equal and a client that compares codes sees
// a mismatch.
constexpr uint16_t FOREIGN_DEVICE_CODE = DEVICE_CODE + 1;

const char* const WIFI_NETWORKS[] = {"QX-Studio", "Stage-5G", "Backline"};

// Settings a mixer reports through key=value queries; writable through commands.
const std::pair<const char*, const char*> DEFAULT_SETTINGS[] = {
    {"FW_VER", "1.2.0"},
    {"FW_BUILD", "sim"},
    {"ETH_DHCP", "on"},
    {"ETH_IP", "192.0.2.90"},
    {"ETH_NETMASK", "255.255.255.0"},
    {"ETH_GATEWAY", "192.0.2.1"},
    {"ETH_DNS", "192.0.2.1"},
    {"AP_SSID", "QX-R90"},
    {"AP_KEY", ""},
    {"STA_SSID", ""},
    {"STA_KEY", ""},
    {"APIP", "198.51.100.1"},
    {"DOMAIN", "qx-r90.local"},
    {"WIFI_MODE", "ap"},
    {"WIFI_DHCP", "on"},
    {"WIFI_IP", "198.51.100.1"},
    {"WIFI_NETMASK", "255.255.255.0"},
    {"WIFI_GATEWAY", "198.51.100.1"},
    {"WIFI_DNS", "198.51.100.1"},
    {"WIFI_STATE", "down"},
};

// Both bounds belong to the range. sim_param computes these ids from the clock, so it does not
// return what a write stored in the table for them.
bool is_meter(uint16_t id) {
    return id >= PARAM_VOLATILE_FIRST && id <= PARAM_VOLATILE_LAST;
}

// High byte first, the order get_be16 expects on the way in: 0x1234 becomes 0x12, 0x34.
void put16(std::vector<uint8_t>& p, uint16_t v) {
    p.push_back(static_cast<uint8_t>(v >> 8));
    p.push_back(static_cast<uint8_t>(v));
}

// Adds no terminator. The identity and Wi-Fi replies push their own zero, while in name replies
// the end of the payload ends the text.
void put_text(std::vector<uint8_t>& p, const std::string& text, size_t max) {
    size_t n = std::min(text.size(), max);
    p.insert(p.end(), text.begin(), text.begin() + static_cast<long>(n));
}

// Text from `at` to the end of the payload, cut to the name length.
std::string text_at(const uint8_t* f, int at) {
    // f[1] is the index just past the payload, which sim_handle has checked against the frame
    // length. A rename that carries no text therefore yields an empty name.
    int end = f[1];
    if (at >= end) return {};
    int n = std::min(end - at, NAME_TEXT_MAX);
    std::string s(reinterpret_cast<const char*>(f + at), static_cast<size_t>(n));
    // Text stops at the first zero, so a name padded with zeros is stored without its padding.
    size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

// Modes count from 1 on the wire and from 0 in the array. Each `s.modes[f[3] - 1]` relies on this
// check, as mode 0 would index before the array.
bool valid_mode(int m) {
    return m >= 1 && m <= MODE_COUNT;
}

// Compares without an early exit, so that the time taken does not tell how much matched.
bool same_secret(const std::string& a, const std::string& b) {
    size_t n = std::max(a.size(), b.size());
    // Missing bytes are compared as 0 below, so a difference in length has to be recorded here.
    // Otherwise "ab" would equal "ab" followed by a zero byte.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}

std::string kv_text(const uint8_t* f) {
    int end = f[1];
    // The max() keeps a length byte smaller than the header from turning negative and then into a
    // huge size_t.
    std::string s(reinterpret_cast<const char*>(f + FRAME_HEADER_SIZE),
                  static_cast<size_t>(std::max(0, end - FRAME_HEADER_SIZE)));
    size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    return s;
}

// Splits key=value lines over as many frames as needed.
void send_kv(uint8_t type, const std::string& text, std::vector<sim_frame>& out) {
    std::string chunk;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        // The line keeps its newline, so joining the payloads of several frames gives back
        // separate lines.
        std::string line =
            text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos + 1);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        // Sends the collected lines before the one that would overflow, so a pair is not divided
        // between frames. If the limit were 100, a chunk of 90 bytes and a line of 20 would go out
        // in two frames.
        if (chunk.size() + line.size() > static_cast<size_t>(FRAME_PAYLOAD_MAX)) {
            out.push_back(sim_build(type, {chunk.begin(), chunk.end()}));
            chunk.clear();
        }
        chunk += line.substr(0, FRAME_PAYLOAD_MAX);
    }
    // Also runs when the text is empty, so a query that matches no key is still answered, with an
    // empty payload.
    out.push_back(sim_build(type, {chunk.begin(), chunk.end()}));
}

// Runs sim_init again with the current configuration. A password changed over the link falls back
// to config.password, while a name set through DEVNAME stays, because it was written into the
// configuration itself.
void factory_reset(sim_state& s) {
    sim_config config = s.config;
    sim_init(s, config);
}

// Text with a CMD key is a command, and its other keys are read only as arguments. Text without
// CMD is a list of settings to store.
std::string handle_kv_command(sim_state& s, const uint8_t* f, std::vector<sim_frame>& out) {
    std::string text = kv_text(f);
    kv_reader r = kv_begin(text.data(), text.size());
    auto cmd = kv_find(r, "CMD");
    if (cmd) {
        auto pwd = kv_find(r, "PWD");
        // A missing PWD counts as a wrong one. The branches below can only turn `ok` to false, so
        // no command is accepted without the password.
        bool ok = pwd && same_secret(*pwd, s.password);
        std::string what = *cmd;
        if (*cmd == KV_CMD_CHANGE_PASSWORD) {
            auto next = kv_find(r, "NEWPWD");
            ok = ok && next.has_value();
            if (ok) s.password = *next;
        } else if (*cmd == KV_CMD_LOCK) {
            auto lock = kv_find(r, "LOCK");
            ok = ok && lock && (*lock == "ON" || *lock == "OFF");
            if (ok) {
                // sim_notify stores the lock state at once, but its frames are held in `more` so
                // that the command's result goes out ahead of the notification.
                auto more =
                    sim_notify(s, {{PARAM_LOCK_STATE, *lock == "ON" ? uint16_t{1} : uint16_t{0}}});
                send_kv(MSG_KV_COMMAND, "CMD=" + *cmd + "\nRESULT=" + KV_RESULT_OK, out);
                out.insert(out.end(), more.begin(), more.end());
                return "command " + what + " accepted";
            }
        } else {
            ok = false;
        }
        send_kv(MSG_KV_COMMAND, "CMD=" + *cmd + "\nRESULT=" + (ok ? KV_RESULT_OK : KV_RESULT_FAIL),
                out);
        return "command " + what + (ok ? " accepted" : " refused");
    }
    std::string reply;
    kv_pair p;
    int n = 0;
    while (kv_next(r, p)) {
        // Takes keys that are not among the defaults too; when a key occurs twice, the later value
        // wins.
        s.settings[p.key] = p.value;
        // The identity reply and handle_kv_query read the name from the configuration, so storing
        // it in the settings alone would have no visible effect.
        if (std::strcmp(p.key, "DEVNAME") == 0) s.config.device_name = p.value;
        reply += std::string(p.key) + "=" + p.value + "\n";
        ++n;
    }
    send_kv(MSG_KV_COMMAND, reply, out);
    return "settings: " + std::to_string(n) + " stored";
}

// Only the keys of a query matter; a value sent along with one is ignored.
std::string handle_kv_query(sim_state& s, const uint8_t* f, std::vector<sim_frame>& out) {
    std::string text = kv_text(f);
    kv_reader r = kv_begin(text.data(), text.size());
    std::string reply;
    kv_pair p;
    int n = 0;
    while (kv_next(r, p)) {
        std::string key = p.key;
        if (key == "DEVNAME") {
            reply += "DEVNAME=" + s.config.device_name + "\n";
        } else if (auto it = s.settings.find(key); it != s.settings.end()) {
            reply += key + "=" + it->second + "\n";
        } else {
            // An unknown key gets no line in the reply, so the client learns of it only by its
            // absence.
            continue;
        }
        ++n;
    }
    send_kv(MSG_KV_QUERY, reply, out);
    return "query: " + std::to_string(n) + " keys answered";
}

}  // namespace

sim_frame sim_build(uint8_t type, const std::vector<uint8_t>& payload) {
    sim_frame f(payload.size() + FRAME_OVERHEAD);
    // The buffer has room for the whole frame and is afterwards cut to the length that frame_build
    // reports. That length must not be negative, as the cast would make it a huge size.
    int n = frame_build(f.data(), static_cast<int>(f.size()), type, payload.data(),
                        static_cast<int>(payload.size()));
    f.resize(static_cast<size_t>(n));
    return f;
}

void sim_init(sim_state& s, const sim_config& config) {
    s.config = config;
    defaults_build(s.defaults.data(), s.defaults.size());
    // The order matters: the defaults are built first, then copied to the live table, and that
    // copy, with mode 1 as the current one, seeds each stored mode.
    s.params = s.defaults;
    s.params[PARAM_CURRENT_MODE] = 1;
    for (int m = 0; m < MODE_COUNT; ++m) {
        s.modes[m].values = s.params;
        // Every stored table carries its own mode number: modes[4] holds 5 and is named "Mode 5".
        s.modes[m].values[PARAM_CURRENT_MODE] = static_cast<uint16_t>(m + 1);
        char name[16];
        std::snprintf(name, sizeof name, "Mode %d", m + 1);
        s.modes[m].name = name;
        s.modes[m].strip_names = {};
    }
    s.strip_names = {};
    // Assigning the defaults alone would leave behind the keys that clients have added.
    s.settings.clear();
    for (const auto& [k, v] : DEFAULT_SETTINGS)
        s.settings[k] = v;
    s.password = config.password;
}

// Expects an id for which is_meter holds. Each id covers two lanes: the first id has lanes 0 and
// 1, the next one 2 and 3, with the even lane in the low byte.
uint16_t sim_meter_value(uint16_t id, uint32_t now_ms) {
    auto level = [&](int lane) {
        // Lane 0 repeats every 700 ms, lane 1 every 797 ms and lane 10 every 1670 ms.
        double period = 700.0 + 97.0 * lane;  // each meter moves at its own pace
        double phase = 0.61 * lane;
        double x = 0.5 + 0.5 * std::sin(2.0 * M_PI * (now_ms % 100000) / period + phase);
        // Here x runs from 0 to 1. Squaring it keeps the level low for longer: x = 0 gives -45, x
        // = 0.5 gives -29.5, rounded to -30, and x = 1 gives 17.
        int v = static_cast<int>(std::lround(-45.0 + 62.0 * x * x));  // -45 .. +17
        // Ends as an unsigned byte so that the sign bits of a negative level cannot spill into the
        // other half of the word: -45 becomes 0xD3.
        return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(v, -128, 127)));
    };
    int lane = (id - PARAM_VOLATILE_FIRST) * 2;
    return static_cast<uint16_t>(level(lane + 1) << 8 | level(lane));
}

uint16_t sim_param(const sim_state& s, uint16_t id, uint32_t now_ms) {
    // An id past the table reads as 0 here, whereas a read request skips such ids before it gets
    // this far.
    if (id >= PARAM_COUNT) return 0;
    return is_meter(id) ? sim_meter_value(id, now_ms) : s.params[id];
}

// Has the form of a read reply with a single pair, so it uses the same type with the id followed
// by the value.
sim_frame sim_heartbeat(const sim_state& s) {
    std::vector<uint8_t> p;
    put16(p, PARAM_STATUS);
    put16(p, s.params[PARAM_STATUS]);
    return sim_build(MSG_PARAM_READ, p);
}

std::vector<sim_frame> sim_notify(sim_state& s,
                                  const std::vector<std::pair<uint16_t, uint16_t>>& pairs) {
    std::vector<sim_frame> out;
    std::vector<uint8_t> p;
    for (auto [id, value] : pairs) {
        // An id outside the table is neither stored nor sent.
        if (id >= PARAM_COUNT) continue;
        // Writes the table directly, without calling sim_effects_written, so values stored here
        // set off no further effects.
        s.params[id] = value;
        put16(p, id);
        put16(p, value);
        // A full frame goes out as soon as it is complete: at 60 pairs per frame, 130 valid pairs
        // become frames of 60, 60 and 10.
        if (p.size() >= static_cast<size_t>(PAIRS_PER_FRAME * PAIR_SIZE)) {
            out.push_back(sim_build(MSG_PARAM_NOTIFY, p));
            p.clear();
        }
    }
    // After an exact multiple nothing is left over, and no empty frame is sent.
    if (!p.empty()) out.push_back(sim_build(MSG_PARAM_NOTIFY, p));
    return out;
}

// Takes no sim_state, so unlike sim_notify it sends the pair without storing it.
sim_frame sim_panel_event(uint16_t id, uint16_t value) {
    std::vector<uint8_t> p;
    put16(p, id);
    put16(p, value);
    return sim_build(MSG_PANEL_EVENT, p);
}

std::string sim_handle(sim_state& s, const uint8_t* f, int len, uint32_t now_ms,
                       std::vector<sim_frame>& out) {
    // The length byte leaves out the last two bytes of the frame, hence the + 2. The minimum is
    // tested first so that f[1] is not read from a shorter buffer, and the match means that reads
    // below f[1] stay inside the frame.
    if (len < FRAME_OVERHEAD || len != f[1] + 2) return "ignored: malformed";
    const int end = f[1];  // payload runs from 3 to end - 1
    const uint8_t type = f[2];
    const int payload = end - FRAME_HEADER_SIZE;
    std::vector<uint8_t> p;
    char what[96];

    switch (type) {
        case MSG_IDENTITY: {
            p.push_back(0);
            put16(p, s.config.foreign_identity ? FOREIGN_DEVICE_CODE : DEVICE_CODE);
            p.push_back(DEVICE_SUBCODE);
            p.push_back(0);
            // Six bytes surround the name: a zero, two for the device code, the subcode, another
            // zero and the terminator.
            put_text(p, s.config.device_name, FRAME_PAYLOAD_MAX - 6);
            p.push_back(0);
            out.push_back(sim_build(MSG_IDENTITY, p));
            return s.config.foreign_identity ? "identity (foreign)" : "identity";
        }
        case MSG_PARAM_READ: {
            int ids = payload / 2;
            int answered = 0;
            for (int k = 0; k < ids; ++k) {
                uint16_t id = get_be16(f + FRAME_HEADER_SIZE + 2 * k);
                // Skipped ids leave no gap, so a reply can hold fewer pairs than were asked for;
                // the client has to go by the ids in it.
                if (id >= PARAM_COUNT) continue;
                put16(p, id);
                put16(p, sim_param(s, id, now_ms));
                ++answered;
                // A requested id takes two bytes but its answer takes four, so one request may
                // need several replies: 100 valid ids come back as 62 and 38.
                if (p.size() >= static_cast<size_t>(SIM_IDS_PER_REPLY * PAIR_SIZE)) {
                    out.push_back(sim_build(MSG_PARAM_READ, p));
                    p.clear();
                }
            }
            if (!p.empty()) out.push_back(sim_build(MSG_PARAM_READ, p));
            std::snprintf(what, sizeof what, "read %d ids", answered);
            return what;
        }
        case MSG_PARAM_WRITE: {
            int pairs = payload / PAIR_SIZE;
            bool reset = false;
            std::vector<std::pair<uint16_t, uint16_t>> loaded;  // a program load
            for (int k = 0; k < pairs; ++k) {
                uint16_t id = get_be16(f + FRAME_HEADER_SIZE + PAIR_SIZE * k);
                uint16_t value = get_be16(f + FRAME_HEADER_SIZE + PAIR_SIZE * k + 2);
                if (id >= PARAM_COUNT) continue;
                // The reset is only noted here and carried out after the loop, once the
                // acknowledgement is built. Any other value written to this id is stored like an
                // ordinary parameter.
                if (id == PARAM_FACTORY_RESET && value == FACTORY_RESET_CONFIRM) {
                    reset = true;
                } else {
                    // The old value is taken before it is overwritten, because sim_effects_written
                    // gets it along with the state that already holds the new one.
                    const uint16_t old = s.params[id];
                    s.params[id] = value;
                    sim_effects_written(s, id, old, loaded);
                }
                // Echoes the value as received, even if an effect has changed the table since. The
                // reset pair is echoed as well.
                put16(p, id);
                put16(p, value);
            }
            if (!s.config.never_acknowledge && !p.empty())
                out.push_back(sim_build(MSG_PARAM_WRITE, p));
            // Values changed by a load follow the acknowledgement as notifications, since the
            // client did not write them itself.
            if (!loaded.empty()) {
                auto more = sim_notify(s, loaded);
                out.insert(out.end(), more.begin(), more.end());
            }
            // Only the reset is left out: the other pairs of the frame are already stored, and the
            // acknowledgement is already in `out`.
            if (reset && s.config.silent_reset) return "factory reset ignored";
            if (reset) {
                // Comes last, so values written by the same frame are replaced by the defaults
                // too.
                factory_reset(s);
                send_kv(MSG_KV_COMMAND,
                        std::string("CMD=") + KV_CMD_RESET + "\nRESULT=" + KV_RESULT_OK, out);
                return "factory reset";
            }
            // Four bytes per pair, counting only ids inside the table.
            std::snprintf(what, sizeof what, "write %d pairs%s", static_cast<int>(p.size() / 4),
                          s.config.never_acknowledge ? " (not acknowledged)" : "");
            return what;
        }
        case MSG_MODE_RECALL: {
            if (payload < 1 || !valid_mode(f[3])) return "ignored: recall of no mode";
            const sim_mode& m = s.modes[f[3] - 1];
            // Lock and status describe the device and not the mode. They are kept across the copy
            // of the whole table, as a recall would otherwise bring back the lock state from when
            // the mode was saved.
            uint16_t lock = s.params[PARAM_LOCK_STATE];
            uint16_t status = s.params[PARAM_STATUS];
            s.params = m.values;
            s.params[PARAM_LOCK_STATE] = lock;
            s.params[PARAM_STATUS] = status;
            // Set explicitly, because a scene write can have changed this entry in the stored
            // table.
            s.params[PARAM_CURRENT_MODE] = f[3];
            s.strip_names = m.strip_names;
            out.push_back(sim_build(MSG_MODE_RECALL, {f[3]}));
            std::snprintf(what, sizeof what, "recall mode %d", f[3]);
            return what;
        }
        case MSG_MODE_SAVE: {
            if (payload < 1 || !valid_mode(f[3])) return "ignored: save to no mode";
            sim_mode& m = s.modes[f[3] - 1];
            m.values = s.params;
            // The live table still names the mode recalled last. Saving to 5 while 2 is current
            // would otherwise store 2 in mode 5. The live number stays at 2.
            m.values[PARAM_CURRENT_MODE] = f[3];
            m.strip_names = s.strip_names;
            out.push_back(sim_build(MSG_MODE_SAVE, {f[3]}));
            std::snprintf(what, sizeof what, "save mode %d", f[3]);
            return what;
        }
        case MSG_MODE_NAME_READ: {
            if (payload < 1 || !valid_mode(f[3])) return "ignored: name of no mode";
            p.push_back(f[3]);
            put_text(p, s.modes[f[3] - 1].name, NAME_TEXT_MAX);
            out.push_back(sim_build(MSG_MODE_NAME_READ, p));
            std::snprintf(what, sizeof what, "mode name %d", f[3]);
            return what;
        }
        case MSG_MODE_NAME_WRITE: {
            if (payload < 1 || !valid_mode(f[3])) return "ignored: name of no mode";
            // Byte 3 is the mode number, so the text starts at 4. With no text, the name becomes
            // empty.
            s.modes[f[3] - 1].name = text_at(f, 4);
            out.push_back(sim_build(MSG_MODE_NAME_WRITE, {f[3]}));
            std::snprintf(what, sizeof what, "rename mode %d", f[3]);
            return what;
        }
        case MSG_STRIP_NAME_READ: {
            // Strip slots count from 0, unlike modes, so slot 0 is valid and 63 is the last.
            if (payload < 1 || f[3] >= SIM_STRIP_SLOTS) return "ignored: strip name slot";
            p.push_back(f[3]);
            put_text(p, s.strip_names[f[3]], NAME_TEXT_MAX);
            out.push_back(sim_build(MSG_STRIP_NAME_READ, p));
            std::snprintf(what, sizeof what, "strip name %d", f[3]);
            return what;
        }
        case MSG_STRIP_NAME_WRITE: {
            if (payload < 1 || f[3] > 95) return "ignored: strip name slot";
            // Numbers 64 to 95 are acknowledged but not stored, as there are 64 slots; from 96 on
            // there is no reply.
            if (f[3] < SIM_STRIP_SLOTS) s.strip_names[f[3]] = text_at(f, 4);
            out.push_back(sim_build(MSG_STRIP_NAME_WRITE, {f[3]}));
            std::snprintf(what, sizeof what, "rename strip %d", f[3]);
            return what;
        }
        case MSG_WIFI_LIST: {
            // A count byte comes first, then each name with a closing zero.
            p.push_back(static_cast<uint8_t>(std::size(WIFI_NETWORKS)));
            for (const char* n : WIFI_NETWORKS) {
                put_text(p, n, NAME_TEXT_MAX);
                p.push_back(0);
            }
            out.push_back(sim_build(MSG_WIFI_LIST, p));
            return "wifi list";
        }
        case MSG_KV_QUERY:
            return handle_kv_query(s, f, out);
        case MSG_KV_COMMAND:
            return handle_kv_command(s, f, out);
        case MSG_SCENE_READ: {
            if (payload < 4 || !valid_mode(f[3])) return "ignored: scene read";
            // Limits the reply to one frame: four leading bytes and 123 values make 250 bytes. The
            // reply carries the reduced count, so a request for 200 is answered with 123.
            int count = std::min<int>(f[4], SIM_SCENE_VALUES_MAX);
            uint16_t first = get_be16(f + 5);
            const sim_mode& m = s.modes[f[3] - 1];
            p = {f[3], static_cast<uint8_t>(count), f[5], f[6]};
            for (int k = 0; k < count; ++k) {
                int id = first + k;
                // Ids past the table are filled with 0 so that the number of values still matches
                // the count already written.
                put16(p, id < PARAM_COUNT ? m.values[id] : uint16_t{0});
            }
            out.push_back(sim_build(MSG_SCENE_READ, p));
            std::snprintf(what, sizeof what, "scene %d values %u+%d", f[3], first, count);
            return what;
        }
        case MSG_SCENE_WRITE: {
            if (payload < 4 || !valid_mode(f[3])) return "ignored: scene write";
            int count = f[4];
            uint16_t first = get_be16(f + 5);
            // The count comes from the sender, so the payload must really hold that many values
            // before the loop reads them: 10 values need 4 + 20 = 24 bytes.
            if (payload < 4 + 2 * count) return "ignored: scene write too short";
            sim_mode& m = s.modes[f[3] - 1];
            for (int k = 0; k < count; ++k) {
                // An int, so that 65535 + 1 is 65536 and gets skipped instead of wrapping round to
                // id 0.
                int id = first + k;
                if (id < PARAM_COUNT) m.values[id] = get_be16(f + SCENE_VALUES_AT + 2 * k);
            }
            out.push_back(sim_build(MSG_SCENE_WRITE, {f[3], f[4], f[5], f[6]}));
            std::snprintf(what, sizeof what, "scene %d store %u+%d", f[3], first, count);
            return what;
        }
        case MSG_SCENE_COMMIT: {
            if (payload < 1 || !valid_mode(f[3])) return "ignored: scene commit";
            // Only acknowledges, since scene writes have already changed the stored mode directly.
            out.push_back(sim_build(MSG_SCENE_COMMIT, {f[3]}));
            std::snprintf(what, sizeof what, "scene %d commit", f[3]);
            return what;
        }
        case MSG_SCENE_NAME_READ: {
            if (payload < 2 || !valid_mode(f[3]) || f[4] >= SIM_STRIP_SLOTS)
                return "ignored: scene name read";
            p = {f[3], f[4]};
            put_text(p, s.modes[f[3] - 1].strip_names[f[4]], NAME_TEXT_MAX);
            out.push_back(sim_build(MSG_SCENE_NAME_READ, p));
            std::snprintf(what, sizeof what, "scene %d name %d", f[3], f[4]);
            return what;
        }
        case MSG_SCENE_NAME_WRITE: {
            if (payload < 2 || !valid_mode(f[3]) || f[4] >= SIM_STRIP_SLOTS)
                return "ignored: scene name write";
            // Changes the names kept with the mode; the live strip names follow only when that
            // mode is recalled.
            s.modes[f[3] - 1].strip_names[f[4]] = text_at(f, 5);
            out.push_back(sim_build(MSG_SCENE_NAME_WRITE, {f[3], f[4]}));
            std::snprintf(what, sizeof what, "scene %d store name %d", f[3], f[4]);
            return what;
        }
        case MSG_SCENE_TITLE_READ: {
            if (payload < 1 || !valid_mode(f[3])) return "ignored: scene title read";
            p = {f[3]};
            put_text(p, s.modes[f[3] - 1].name, NAME_TEXT_MAX);
            out.push_back(sim_build(MSG_SCENE_TITLE_READ, p));
            std::snprintf(what, sizeof what, "scene %d title", f[3]);
            return what;
        }
        case MSG_SCENE_TITLE_WRITE: {
            if (payload < 1 || !valid_mode(f[3])) return "ignored: scene title write";
            // The same field as in MSG_MODE_NAME_WRITE, so a change made by either message shows
            // in both reads.
            s.modes[f[3] - 1].name = text_at(f, 4);
            out.push_back(sim_build(MSG_SCENE_TITLE_WRITE, {f[3]}));
            std::snprintf(what, sizeof what, "scene %d store title", f[3]);
            return what;
        }
        case MSG_PANEL_STATE: {
            // Sends the payload back unchanged and keeps none of it.
            out.push_back(sim_build(MSG_PANEL_STATE, {f + 3, f + end}));
            return "panel indicators";
        }
        // The simulator sends these two types itself; when they come in, they are only logged and
        // `out` stays untouched.
        case MSG_PARAM_NOTIFY:
            return "notification echoed";
        case MSG_PANEL_EVENT:
            return "panel event echoed";
        default:
            std::snprintf(what, sizeof what, "ignored: type %d", type);
            return what;
    }
}
