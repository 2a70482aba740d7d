/*
 * Reads, builds and masks KEY=VALUE texts. Reading cuts one line at a time as views into the text:
 * kv_next moves the reader on and copies into fixed buffers, while kv_find walks from the start
 * with its own cursor, so the two can be mixed on one reader. The builders check the values they
 * are given before joining anything and return none if one could break out of its line. Masking
 * overwrites bytes in place up to len and, unlike the reader, does not stop at a zero byte.
 */
#include "protocol/kv.h"

#include <cstring>

namespace {

bool is_space(char c) {
    return c == ' ';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

struct raw_line {
    std::string_view key;
    std::string_view value;
    bool well_formed;
};

// Splits the line at pos and advances pos past its "\n".
raw_line take_line(std::string_view text, size_t& pos) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Without a final "\n" the last line runs to the end of the text, and pos lands on
    // text.size(), which ends the callers' loops.
    pos = end < text.size() ? end + 1 : end;
    // The first "=" splits the line, so a value may contain more of them: "AP_KEY=a=b" gives the
    // value "a=b".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {{}, {}, false};
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = line.substr(eq + 1);
    // The cut at "\r" comes before the trim, so spaces in front of the carriage return go too: "A=
    // x \r" gives "x".
    size_t cr = value.find('\r');
    if (cr != std::string_view::npos) value = value.substr(0, cr);
    return {key, trim(value), !key.empty()};
}

std::string join(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts)
        s.append(p);
    return s;
}

bool all_safe(std::initializer_list<std::string_view> values) {
    for (std::string_view v : values)
        if (!kv_value_safe(v)) return false;
    return true;
}

const char* on_off(bool on) {
    return on ? "on" : "off";
}

}  // namespace

kv_reader kv_begin(const char* text, size_t len) {
    if (!text) return {};
    return {std::string_view(text, strnlen(text, len)), 0};
}

bool kv_next(kv_reader& r, kv_pair& out) {
    while (r.pos < r.text.size()) {
        raw_line l = take_line(r.text, r.pos);
        if (!l.well_formed) continue;
        // One byte must stay free for the terminator written below. The position has already moved
        // past a skipped line, so the loop cannot stall on it.
        if (l.key.size() >= KV_BUFFER_SIZE || l.value.size() >= KV_BUFFER_SIZE) continue;
        std::memcpy(out.key, l.key.data(), l.key.size());
        out.key[l.key.size()] = '\0';
        std::memcpy(out.value, l.value.data(), l.value.size());
        out.value[l.value.size()] = '\0';
        return true;
    }
    return false;
}

std::optional<std::string> kv_find(const kv_reader& r, std::string_view key) {
    if (key.empty() || key.size() > KV_FIND_KEY_MAX) return std::nullopt;
    size_t pos = 0;
    while (pos < r.text.size()) {
        raw_line l = take_line(r.text, pos);
        if (!l.well_formed || l.key.size() > KV_FIND_KEY_MAX) continue;
        if (l.value.size() >= KV_BUFFER_SIZE) continue;
        // The first usable line wins when a key is repeated; one with an oversized value is passed
        // over, so a later duplicate can still match. The result is a copy and may outlive the
        // text.
        if (l.key == key) return std::string(l.value);
    }
    return std::nullopt;
}

bool kv_value_safe(std::string_view value) {
    // The explicit length 3 is needed: taken as a plain C string, the set would end before its
    // zero byte and not search for it.
    return value.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

std::optional<std::string> kv_device_name_text(std::string_view name) {
    if (!kv_value_safe(name)) return std::nullopt;
    return join({"DEVNAME=", name});
}

std::optional<std::string> kv_wired_text(const kv_address& a) {
    // The addresses are checked and sent even when dhcp is on.
    if (!all_safe({a.ip, a.netmask, a.gateway, a.dns})) return std::nullopt;
    return join({"ETH_DHCP=", on_off(a.dhcp), "\nETH_IP=", a.ip, "\nETH_NETMASK=", a.netmask,
                 "\nETH_GATEWAY=", a.gateway, "\nETH_DNS=", a.dns, "\n"});
}

std::optional<std::string> kv_access_point_text(std::string_view ssid, std::string_view key) {
    if (!all_safe({ssid, key})) return std::nullopt;
    return join({"WIFI_MODE=ap\nAP_SSID=", ssid, "\nAP_KEY=", key, "\n"});
}

std::optional<std::string> kv_station_address_text(const kv_address& a) {
    if (!all_safe({a.ip, a.netmask, a.gateway, a.dns})) return std::nullopt;
    return join({"WIFI_MODE=sta\nWIFI_DHCP=", on_off(a.dhcp), "\nWIFI_IP=", a.ip, "\nWIFI_NETMASK=",
                 a.netmask, "\nWIFI_GATEWAY=", a.gateway, "\nWIFI_DNS=", a.dns, "\n"});
}

std::optional<std::string> kv_station_join_text(std::string_view ssid, std::string_view key) {
    if (!all_safe({ssid, key})) return std::nullopt;
    return join({"WIFI_MODE=sta\nSTA_SSID=", ssid, "\nSTA_KEY=", key, "\n"});
}

int kv_access_point_room() {
    // Measured by building the command with both fields blank, which passes the value check, so
    // the optional is filled. The fixed text takes 30 bytes, leaving 249 - 30 = 219.
    return KV_COMMAND_LIMIT - static_cast<int>(kv_access_point_text("", "")->size());
}

int kv_station_join_room() {
    return KV_COMMAND_LIMIT - static_cast<int>(kv_station_join_text("", "")->size());
}

std::optional<std::string> kv_password_text(std::string_view current, std::string_view next) {
    if (!all_safe({current, next})) return std::nullopt;
    return join({"CMD=CHGPWD\n", "PWD=", current, "\n", "NEWPWD=", next});
}

std::optional<std::string> kv_lock_text(std::string_view password, bool lock) {
    if (!kv_value_safe(password)) return std::nullopt;
    return join({"CMD=CHGLOCK\n", "PWD=", password, "\n", "LOCK=", lock ? "ON" : "OFF"});
}

bool kv_is_secret_key(std::string_view key) {
    return key == "PWD" || key == "NEWPWD" || key == "AP_KEY" || key == "STA_KEY";
}

size_t kv_mask_secrets(char* text, size_t len) {
    if (!text) return 0;
    size_t masked = 0;
    size_t pos = 0;
    while (pos < len) {
        size_t end = pos;
        while (end < len && text[end] != '\n')
            ++end;
        std::string_view line(text + pos, end - pos);
        size_t eq = line.find('=');
        // The key is trimmed as in take_line, so "PWD =x", which a reader would accept as PWD, is
        // masked as well.
        if (eq != std::string_view::npos && kv_is_secret_key(trim(line.substr(0, eq)))) {
            // Everything after "=" up to the end of the line, carriage return included.
            for (size_t i = pos + eq + 1; i < end; ++i, ++masked)
                text[i] = '*';
        }
        // On the last line end equals len, so this steps past len and ends the loop.
        pos = end + 1;
    }
    return masked;
}
