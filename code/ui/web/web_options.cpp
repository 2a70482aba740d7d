/*
 * Holds the program's web settings and checks the texts they are read from. An empty setting
 * leaves the field as it was, so defaults survive.
 */
#include "web/web_options.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

#include "platform/settings.h"

namespace {
web_settings program_settings;
}

web_settings& web_settings_get() {
    return program_settings;
}

bool web_parse_port(const char* text, uint16_t& port, std::string& why) {
    char* end = nullptr;
    errno = 0;
    const long v = text ? std::strtol(text, &end, 10) : 0;
    // *end rejects trailing characters as in "80x", and errno a number too large for long.
    if (!text || !*text || *end || errno || v < 1 || v > 65535) {
        why = "a web port is 1..65535";
        return false;
    }
    port = static_cast<uint16_t>(v);
    return true;
}

bool web_parse_bind(const char* text, std::string& bind, std::string& why) {
    // Only numeric addresses pass; a host name is refused and bind stays unchanged.
    in_addr a4{};
    in6_addr a6{};
    if (!text || (inet_pton(AF_INET, text, &a4) != 1 && inet_pton(AF_INET6, text, &a6) != 1)) {
        why = "the web bind address is an IPv4 or IPv6 address";
        return false;
    }
    bind = text;
    return true;
}

bool web_settings_load(web_settings& s, std::string& why) {
    const std::string port = settings_get("web", "PORT");
    const std::string bind = settings_get("web", "BIND");
    // The port is stored before the bind address is read, so a failure there leaves the new port
    // in s.
    if (!port.empty() && !web_parse_port(port.c_str(), s.port, why)) return false;
    if (!bind.empty() && !web_parse_bind(bind.c_str(), s.bind, why)) return false;
    return true;
}
