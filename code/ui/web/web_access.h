#pragma once
// Who a web remote's connection is and what it may change. A musician's PIN opens one aux
// output's mix (the sends of every channel and effect to it, its own level and mute); the
// engineer's PIN the faders and mutes of every strip. PINs are 4 to 8 digits, stored in
// nativecfg.ini [web] only as salted SHA-256 hashes; nothing here logs or returns a PIN.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

inline constexpr int WEB_AUX_COUNT = 8;                  // aux outputs 1..8 (the main has none)
inline constexpr int WEB_SLOT_ENGINEER = WEB_AUX_COUNT;  // PIN slots: auxes 0..7, then this
inline constexpr int WEB_SLOTS = WEB_AUX_COUNT + 1;
inline constexpr int WEB_TRIES = 5;  // wrong PINs before an address waits
inline constexpr uint32_t WEB_LOCKOUT_MS = 30000;

enum web_role : uint8_t { WEB_NONE, WEB_AUX, WEB_ENGINEER };

struct web_grant {
    web_role role = WEB_NONE;
    int aux = -1;  // aux index 0..7 for WEB_AUX
};

// What a message asks to change.
enum web_change : uint8_t { WEB_LEVEL, WEB_MUTE };

// 4 to 8 decimal digits.
bool web_pin_valid(std::string_view pin);

// Stores a slot's PIN (an empty PIN clears it). False when the PIN is not valid, when another
// slot already has it (a PIN names one mix), or the file cannot be written.
bool web_pin_set(int slot, std::string_view pin);
bool web_pin_is_set(int slot);

// The grant of a PIN: none when it matches no slot.
web_grant web_pin_check(std::string_view pin);

// True when the grant may make this change to this parameter.
bool web_allows(const web_grant& g, web_change change, uint16_t id);

// Wrong PINs per client address; an address with WEB_TRIES wrong in a row waits
// WEB_LOCKOUT_MS (by tick_ms()) before it may try again.
class web_lockout {
  public:
    bool locked(const std::string& addr) const;
    // Counts a wrong PIN; true when it locked the address.
    bool failed(const std::string& addr);
    void passed(const std::string& addr);
    void clear() { entries_.clear(); }

  private:
    struct entry {
        int wrong = 0;
        uint32_t until = 0;
        bool waiting = false;
    };
    mutable std::map<std::string, entry> entries_;
};
