#pragma once
// The web remote's options, free of Qt: nativecfg.ini section [web] (PORT, BIND), then the
// command line (-web PORT, -web-bind ADDR), which wins.
#include <cstdint>
#include <string>

struct web_settings {
    uint16_t port = 0;  // 0: no server
    std::string bind = "127.0.0.1";
};

web_settings& web_settings_get();
// Readers of the option texts; false (and why) when the text is not valid.
bool web_parse_port(const char* text, uint16_t& port, std::string& why);
bool web_parse_bind(const char* text, std::string& bind, std::string& why);
// Reads section [web] of the settings file; false (and why) on a bad value.
bool web_settings_load(web_settings& s, std::string& why);
