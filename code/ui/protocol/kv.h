#pragma once
// Key=value texts of message types 57 and 58: KEY=VALUE lines separated by "\n". Reading
// (kv_next, kv_find), the command texts the pages send, and masking of secrets for traces.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int KV_BUFFER_SIZE = 64;     // key and value buffers of a reply reader
inline constexpr int KV_FIND_KEY_MAX = 31;    // longest key kv_find looks up
inline constexpr int KV_COMMAND_LIMIT = 249;  // longest command text sent

struct kv_pair {
    char key[KV_BUFFER_SIZE];
    char value[KV_BUFFER_SIZE];
};

// Reading position over one text; the text must outlive the reader.
struct kv_reader {
    std::string_view text;
    size_t pos = 0;
};

// Reader over a text ending at its first zero byte or at len, whichever comes first.
kv_reader kv_begin(const char* text, size_t len);

// The next well-formed line in order. Spaces around key and value are dropped, a carriage
// return ends the value, lines without "=", with an empty key, or with a key or value that
// does not fit 63 bytes are skipped. False at the end of the text.
bool kv_next(kv_reader& r, kv_pair& out);

// Looks a key (at most 31 characters) up from the start of the text; the reading position
// is left unchanged. Lines whose key is longer than 31 characters are skipped.
std::optional<std::string> kv_find(const kv_reader& r, std::string_view key);

// ---- Command texts ----
// Texts typed by the user go into one value each; a value that could end its line and start
// another key ("\n", "\r" or a zero byte) refuses the whole text (none).

struct kv_address {
    bool dhcp;
    std::string_view ip, netmask, gateway, dns;
};

bool kv_value_safe(std::string_view value);
std::optional<std::string> kv_device_name_text(std::string_view name);
std::optional<std::string> kv_wired_text(const kv_address& a);
std::optional<std::string> kv_access_point_text(std::string_view ssid, std::string_view key);
std::optional<std::string> kv_station_address_text(const kv_address& a);
std::optional<std::string> kv_station_join_text(std::string_view ssid, std::string_view key);
std::optional<std::string> kv_password_text(std::string_view current, std::string_view next);
std::optional<std::string> kv_lock_text(std::string_view password, bool lock);
// Bytes a network name and its key may take together so that the command still fits the
// command buffer (KV_COMMAND_LIMIT less the command's own text).
int kv_access_point_room();
int kv_station_join_room();

// ---- Secrets ----
// Keys whose values are passwords: PWD, NEWPWD, AP_KEY, STA_KEY.
bool kv_is_secret_key(std::string_view key);
// Replaces the value bytes of every secret key in text[0..len) with '*'; returns how many
// bytes were masked.
size_t kv_mask_secrets(char* text, size_t len);
