/*
 * Turns a PIN into a grant, decides which parameters a grant may change, and counts wrong PINs per
 * client address. Setting and checking a PIN share one salted hash, so stored PINs match only
 * while the stored salt stays the same. The lockout knows nothing of PINs: its caller asks locked
 * before a check and reports the outcome through failed or passed.
 */
#include "web/web_access.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>

#include "core/clock.h"
#include "platform/settings.h"
#include "protocol/param_table.h"
#include "values/strip_buttons.h"

namespace {

constexpr const char* SECTION = "web";
constexpr const char* KEY_SALT = "SALT";

// Aux slots count from 0 but their keys from 1, so slot 0 is PIN_AUX1.
std::string slot_key(int slot) {
    return slot == WEB_SLOT_ENGINEER ? "PIN_ENGINEER" : "PIN_AUX" + std::to_string(slot + 1);
}

// The install's salt, made on first use from the system's random source.
std::string salt() {
    std::string s = settings_get(SECTION, KEY_SALT);
    // A missing or shorter salt is replaced by 16 random bytes written as 32 hex digits. Hashes
    // stored under an earlier salt no longer match after that.
    if (s.size() >= 16) return s;
    QByteArray bytes(16, 0);
    for (char& c : bytes)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    s = bytes.toHex().toStdString();
    settings_set(SECTION, KEY_SALT, s.c_str());
    return s;
}

std::string hash_of(std::string_view pin) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    // The slots share one salt, so equal PINs give equal hashes; web_pin_set relies on this to
    // find a PIN already in use.
    const std::string input = salt() + ":" + std::string(pin);
    h.addData(QByteArrayView(input.data(), static_cast<qsizetype>(input.size())));
    return h.result().toHex().toStdString();
}

// Compares without stopping at the first difference.
bool same(const std::string& a, const std::string& b) {
    // An unset slot holds an empty text, which differs in length from a hash and so never matches.
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool in_slot(int slot) {
    return slot >= 0 && slot < WEB_SLOTS;
}

}  // namespace

bool web_pin_valid(std::string_view pin) {
    return pin.size() >= 4 && pin.size() <= 8 &&
           std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool web_pin_set(int slot, std::string_view pin) {
    if (!in_slot(slot)) return false;
    const std::string key = slot_key(slot);
    // Clearing comes before the validity test, which would refuse an empty PIN.
    if (pin.empty()) return settings_set(SECTION, key.c_str(), "") == 0;
    if (!web_pin_valid(pin)) return false;
    const std::string h = hash_of(pin);
    // The slot itself is skipped, so setting its present PIN again succeeds.
    for (int other = 0; other < WEB_SLOTS; ++other)
        if (other != slot && same(settings_get(SECTION, slot_key(other).c_str()), h)) return false;
    return settings_set(SECTION, key.c_str(), h.c_str()) == 0;
}

bool web_pin_is_set(int slot) {
    return in_slot(slot) && !settings_get(SECTION, slot_key(slot).c_str()).empty();
}

web_grant web_pin_check(std::string_view pin) {
    web_grant g;
    if (!web_pin_valid(pin)) return g;
    const std::string h = hash_of(pin);
    for (int slot = 0; slot < WEB_SLOTS; ++slot) {
        if (!same(settings_get(SECTION, slot_key(slot).c_str()), h)) continue;
        if (slot == WEB_SLOT_ENGINEER) {
            g.role = WEB_ENGINEER;
        } else {
            g.role = WEB_AUX;
            g.aux = slot;
        }
        return g;
    }
    return g;
}

bool web_allows(const web_grant& g, web_change change, uint16_t id) {
    if (id > PARAM_LAST) return false;
    const int block = param_block(id);
    const int sub = param_sub(id);
    const int index = param_index(id);
    if (g.role == WEB_ENGINEER) {
        // The engineer's blocks are tested as a range, so this depends on the order of the block
        // constants.
        if (block < BLOCK_CHANNEL || block > BLOCK_DCA) return false;
        const strip_subs s = strip_subs_of(block);
        return change == WEB_LEVEL ? sub == s.fader : sub == s.on;
    }
    if (g.role != WEB_AUX || g.aux < 0 || g.aux >= WEB_AUX_COUNT) return false;
    if (block == BLOCK_AUX && index == g.aux)
        return change == WEB_LEVEL ? sub == AUX_FADER : sub == AUX_ON;
    // Past an aux's own strip only levels may change: for aux index 2 that is the send CH_SEND_AUX
    // + 2 or FX_SEND_AUX + 2.
    if (change != WEB_LEVEL) return false;
    if (block == BLOCK_CHANNEL) return sub == CH_SEND_AUX + g.aux;
    if (block == BLOCK_EFFECT) return sub == FX_SEND_AUX + g.aux;
    return false;
}

bool web_lockout::locked(const std::string& addr) const {
    auto it = entries_.find(addr);
    if (it == entries_.end() || !it->second.waiting) return false;
    // The signed difference stays right when the tick count wraps: now 0xFFFFFFF0 and until 0x10
    // give -32, still waiting.
    if (static_cast<int32_t>(tick_ms() - it->second.until) >= 0) {
        // Removing the entry also resets its count, so the address gets the full number of tries
        // again.
        entries_.erase(it);
        return false;
    }
    return true;
}

bool web_lockout::failed(const std::string& addr) {
    entry& e = entries_[addr];
    // The fifth wrong PIN in a row starts the wait; the four before it only count.
    if (++e.wrong < WEB_TRIES) return false;
    e.waiting = true;
    e.until = tick_ms() + WEB_LOCKOUT_MS;
    return true;
}

void web_lockout::passed(const std::string& addr) {
    entries_.erase(addr);
}
