/*
 * Turns a show into checksummed text and back, and carries it to and from the mirror. Encoding
 * writes the lines in a fixed order and decoding reads them in that same order, so a change to one
 * side needs the same change on the other. Decoding tests the checksum first, then the version,
 * then the fields, and fills the caller's show only at the end.
 */
#include "history/offline_show.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/data_home.h"
#include "protocol/page_hooks.h"

namespace {

constexpr std::string_view MAGIC = "qxr90 local show";

// CRC-32 worked out bit by bit, without a table: the mask 0 - (c & 1) is all ones when the low bit
// is set and zero otherwise, so the polynomial is mixed in only for a set bit.
uint32_t crc32_of(std::string_view text) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : text) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

constexpr char HEX[] = "0123456789ABCDEF";

// Two upper-case digits a byte, high half first, so a line break in a name becomes 0A and cannot
// end its line.
void put_hex(std::string& out, std::string_view bytes) {
    for (unsigned char b : bytes) {
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the text one line at a time; every step fails once anything was out of place.
struct line_reader {
    std::string_view rest;
    // Once false it stays false, so a caller may chain several reads and test it after the last.
    bool ok = true;

    std::string_view line() {
        const size_t end = rest.find('\n');
        if (!ok || end == std::string_view::npos) {
            ok = false;
            return {};
        }
        std::string_view l = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return l;
    }
    // "key VALUE": the value after the key and one blank.
    std::string_view field(std::string_view key) {
        std::string_view l = line();
        // The length is tested before the blank is looked up. An empty name still passes: "mode "
        // is five characters, key plus blank, and gives an empty value.
        if (!ok || l.size() < key.size() + 1 || l.substr(0, key.size()) != key ||
            l[key.size()] != ' ') {
            ok = false;
            return {};
        }
        return l.substr(key.size() + 1);
    }
    int64_t number(std::string_view key, int64_t max) {
        std::string_view v = field(key);
        // Eighteen digits stay below the int64_t limit, so the loop needs no overflow test; a
        // minus sign fails as a non-digit.
        if (!ok || v.empty() || v.size() > 18) return ok = false, 0;
        int64_t n = 0;
        for (char c : v) {
            if (c < '0' || c > '9') return ok = false, 0;
            n = n * 10 + (c - '0');
        }
        if (n > max) ok = false;
        return n;
    }
    std::string hex_text(std::string_view v, size_t max_bytes) {
        if (!ok || v.size() % 2 != 0 || v.size() / 2 > max_bytes) return ok = false, "";
        std::string out;
        for (size_t i = 0; i < v.size(); i += 2) {
            const int hi = hex_digit(v[i]), lo = hex_digit(v[i + 1]);
            if (hi < 0 || lo < 0) return ok = false, "";
            const char c = static_cast<char>(hi * 16 + lo);
            if (c == 0) return ok = false, "";
            out += c;
        }
        return out;
    }
};

// Encoding cuts names to this many bytes and decoding refuses longer ones, so both must use the
// same limit.
constexpr size_t NAME_BYTES_MAX = MODE_NAME_SIZE - 1;

}  // namespace

bool offline_show_carries(int id) {
    if (id < 0 || id > PARAM_LAST) return false;
    if (id == PARAM_PROBE || id == PARAM_STATUS || id == PARAM_FACTORY_RESET ||
        id == PARAM_CURRENT_MODE || id == PARAM_ID_NONE || id == PARAM_END_MARKER)
        return false;
    if (id >= PARAM_STATUS_FIRST && id <= PARAM_STATUS_LAST) return false;
    return !param_is_volatile(id);
}

std::string offline_show_encode(const offline_show& show) {
    std::string body;
    body.reserve(PARAM_COUNT * 4 + 8 * 1024);
    char line[64];
    body += MAGIC;
    body += '\n';
    // A negative time is written as 0 because the decoder takes digits only. The text ends inside
    // the values line, which the loop below goes on with.
    std::snprintf(line, sizeof line, "version %d\nedited %d\nsaved %lld\nvalues ",
                  OFFLINE_SHOW_VERSION, show.edited ? 1 : 0,
                  static_cast<long long>(show.saved_at < 0 ? 0 : show.saved_at));
    body += line;
    // Four digits each, leading zeros kept, so id n starts at digit 4n: 300 becomes 012C.
    for (uint16_t v : show.values) {
        body += HEX[(v >> 12) & 15];
        body += HEX[(v >> 8) & 15];
        body += HEX[(v >> 4) & 15];
        body += HEX[v & 15];
    }
    body += '\n';
    // Every slot gets a line, empty ones too, since a name's place in the file is all that tells
    // its slot.
    for (size_t m = 0; m < show.mode_names.size(); ++m) {
        body += "mode ";
        put_hex(body, std::string_view(show.mode_names[m]).substr(0, NAME_BYTES_MAX));
        body += '\n';
    }
    for (size_t s = 0; s < show.strip_names.size(); ++s) {
        body += "strip ";
        put_hex(body, std::string_view(show.strip_names[s]).substr(0, NAME_BYTES_MAX));
        body += '\n';
    }
    std::snprintf(line, sizeof line, "crc32 %08X\n", static_cast<unsigned>(crc32_of(body)));
    return body + line;
}

offline_load offline_show_decode(std::string_view text, offline_show& out) {
    if (text.size() > OFFLINE_SHOW_FILE_MAX) return OFFLINE_LOAD_DAMAGED;
    // The checksum closes the text and covers everything before its line.
    const size_t last =
        text.size() >= 2 ? text.rfind('\n', text.size() - 2) : std::string_view::npos;
    // The search for last starts two from the end to pass over the closing newline, so it finds
    // the break before the checksum line. A text of one line has no such break and is refused.
    if (text.empty() || text.back() != '\n' || last == std::string_view::npos)
        return OFFLINE_LOAD_DAMAGED;
    const std::string_view body = text.substr(0, last + 1);
    line_reader tail{text.substr(last + 1)};
    const std::string_view crc = tail.field("crc32");
    if (!tail.ok || crc.size() != 8 || !tail.rest.empty()) return OFFLINE_LOAD_DAMAGED;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%08X", static_cast<unsigned>(crc32_of(body)));
    if (crc != expected) return OFFLINE_LOAD_DAMAGED;

    line_reader r{body};
    if (r.line() != MAGIC || !r.ok) return OFFLINE_LOAD_DAMAGED;
    const int64_t version = r.number("version", 1000000);
    if (!r.ok) return OFFLINE_LOAD_DAMAGED;
    // Tested before the other fields, whose layout may differ in another version. Numbers lower
    // than the current one end here as well.
    if (version != OFFLINE_SHOW_VERSION) return OFFLINE_LOAD_VERSION;
    offline_show show;
    show.edited = r.number("edited", 1) == 1;
    show.saved_at = r.number("saved", INT64_C(1) << 40);
    const std::string_view values = r.field("values");
    if (!r.ok || values.size() != static_cast<size_t>(PARAM_COUNT) * 4) return OFFLINE_LOAD_DAMAGED;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = hex_digit(values[static_cast<size_t>(id) * 4 + static_cast<size_t>(k)]);
            if (d < 0) return OFFLINE_LOAD_DAMAGED;
            v = v * 16 + static_cast<unsigned>(d);
        }
        show.values[static_cast<size_t>(id)] = static_cast<uint16_t>(v);
    }
    // After a bad name the remaining reads fail at once, so one test after both loops is enough;
    // it also refuses lines left over.
    for (std::string& name : show.mode_names)
        name = r.hex_text(r.field("mode"), NAME_BYTES_MAX);
    for (std::string& name : show.strip_names)
        name = r.hex_text(r.field("strip"), NAME_BYTES_MAX);
    if (!r.ok || !r.rest.empty()) return OFFLINE_LOAD_DAMAGED;
    out = std::move(show);
    return OFFLINE_LOAD_OK;
}

// Leaves edited and saved_at as they were. Ids not carried are set to 0, so a change in them
// cannot make two captures differ in same_show.
void offline_show_capture(offline_show& out) {
    const auto values = param_values();
    for (int id = 0; id < PARAM_COUNT; ++id)
        out.values[static_cast<size_t>(id)] =
            offline_show_carries(id) ? values[static_cast<size_t>(id)] : uint16_t{0};
    for (int m = 1; m <= MODE_COUNT; ++m)
        out.mode_names[static_cast<size_t>(m - 1)] = mode_name(m);
    for (int s = 0; s < STRIP_NAME_SLOTS; ++s)
        out.strip_names[static_cast<size_t>(s)] = strip_name(s);
}

void offline_show_apply(const offline_show& show) {
    bool values_changed = false;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t v = show.values[static_cast<size_t>(id)];
        if (!offline_show_carries(id) || param_get(id) == v) continue;
        param_put(id, v);
        values_changed = true;
    }
    // Nothing is notified until all values are in and the link groups rebuilt, so a listener finds
    // the whole new table. One changed value is enough to notify every carried id.
    if (values_changed) {
        link_groups_rebuild();
        for (int id = 0; id < PARAM_COUNT; ++id)
            if (offline_show_carries(id)) param_notify(id);
    }
    for (int m = 1; m <= MODE_COUNT; ++m) {
        const std::string& name = show.mode_names[static_cast<size_t>(m - 1)];
        if (name == mode_name(m)) continue;
        mode_name_put(m, name.c_str(), name.size());
        page_hooks_get().mode_name_changed(m, mode_name(m));
    }
    bool names_changed = false;
    for (int s = 0; s < STRIP_NAME_SLOTS; ++s) {
        const std::string& name = show.strip_names[static_cast<size_t>(s)];
        if (name == strip_name(s)) continue;
        strip_name_put(s, name.c_str(), name.size());
        page_hooks_get().strip_name_changed(s, strip_name(s));
        names_changed = true;
    }
    if (names_changed) page_hooks_get().strip_names_refresh();
}

bool offline_mode_named(const offline_show& show, int mode) {
    if (mode < 1 || mode > MODE_COUNT) return false;
    const std::string& name = show.mode_names[static_cast<size_t>(mode - 1)];
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "模式%d", mode);
    // For mode 3, both an empty name and "模式3" give false, while "模式4" counts as a name because
    // the number must match.
    return !name.empty() && name != fallback;
}

// A strip name counts even when the show's is empty, but a mode name only when the show names the
// mode itself. Two values and one strip name that differ give 3.
int offline_show_differences(const offline_show& show) {
    int n = 0;
    for (int id = 0; id < PARAM_COUNT; ++id)
        if (offline_show_carries(id) && param_get(id) != show.values[static_cast<size_t>(id)]) ++n;
    for (int m = 1; m <= MODE_COUNT; ++m)
        if (offline_mode_named(show, m) &&
            show.mode_names[static_cast<size_t>(m - 1)] != mode_name(m))
            ++n;
    for (int s = 0; s < STRIP_NAME_SLOTS; ++s)
        if (show.strip_names[static_cast<size_t>(s)] != strip_name(s)) ++n;
    return n;
}

std::string offline_show_folder() {
    const std::string base = data_home_folder();
    // An empty base is passed on, as adding to it would give a folder at the root of the disk.
    return base.empty() ? base : base + "/local-show";
}

std::string offline_show_path() {
    const std::string folder = offline_show_folder();
    return folder.empty() ? "" : folder + "/show.txt";
}
