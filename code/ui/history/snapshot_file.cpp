/*
 * Writes a snapshot as lines of key and value closed by a checksum line, and reads it back.
 * Reading goes from the outside in: size, first line, version, checksum line, sum, and only then
 * the body, and the first test that fails gives the reason returned. The body is parsed into a
 * separate document, so a refused file leaves the caller's untouched. Loading from disk puts the
 * file checks and the read in front of the same parse.
 */
#include "history/snapshot_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "platform/safe_file.h"

namespace {

constexpr std::string_view MAGIC = "qxr90-snapshot ";
constexpr std::string_view SUM_KEY = "sum ";
constexpr size_t SUM_DIGITS = 16;
constexpr char HEX[] = "0123456789abcdef";

// FNV-1a, 64 bits: enough to tell a damaged or edited file, not meant against forgery.
uint64_t text_sum(std::string_view text) {
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

void put_hex(std::string& out, uint64_t v, int digits) {
    // High digit first with leading zeros kept, so the width is fixed: 300 in four digits gives
    // 012c.
    for (int i = digits - 1; i >= 0; --i)
        out += HEX[(v >> (4 * i)) & 0xF];
}

// Texts are written as hexadecimal bytes, so nothing in a name can break a line.
void put_text(std::string& out, std::string_view text, size_t max) {
    // The limit counts bytes before encoding, so 31 bytes make at most 62 digits, and the reader's
    // own limit accepts what is written.
    if (text.size() > max) text = text.substr(0, max);
    for (unsigned char c : text)
        put_hex(out, c, 2);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool get_hex(std::string_view s, uint64_t& v) {
    v = 0;
    if (s.empty() || s.size() > 16) return false;
    for (char c : s) {
        const int d = hex_digit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint64_t>(d);
    }
    return true;
}

// Empty input is a valid empty text. A bad digit can leave out half filled, so the caller must
// drop it on false, as snapshot_parse does with its document.
bool get_text(std::string_view s, size_t max, std::string& out) {
    if (s.size() % 2 != 0 || s.size() / 2 > max) return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        const int a = hex_digit(s[i]), b = hex_digit(s[i + 1]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a << 4 | b);
    }
    return true;
}

// Splits "key rest" at the first space.
std::pair<std::string_view, std::string_view> split(std::string_view line) {
    // "mode 3 4142" gives "mode" and "3 4142"; parse_body splits the rest again into "3" and
    // "4142".
    const size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return {line, {}};
    return {line.substr(0, sp), line.substr(sp + 1)};
}

bool get_int(std::string_view s, int64_t& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so the end is tested too: "12x" is
    // refused. A minus sign passes, so a caller that needs a range tests it itself.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The body between the first line and the checksum line.
bool parse_body(std::string_view body, snapshot_doc& d) {
    // Only the values and the time are required. Other keys may be missing and leave their fields
    // empty, the order is free, and a repeated key overwrites the earlier one.
    bool have_values = false, have_time = false;
    while (!body.empty()) {
        const size_t nl = body.find('\n');
        if (nl == std::string_view::npos) return false;
        const std::string_view line = body.substr(0, nl);
        body.remove_prefix(nl + 1);
        auto [key, rest] = split(line);
        if (key == "time") {
            if (!get_int(rest, d.time_ms)) return false;
            have_time = true;
        } else if (key == "device") {
            if (!get_text(rest, SNAPSHOT_TEXT_MAX, d.device)) return false;
        } else if (key == "address") {
            if (!get_text(rest, SNAPSHOT_TEXT_MAX, d.address)) return false;
        } else if (key == "cause") {
            if (!get_text(rest, SNAPSHOT_TEXT_MAX, d.cause)) return false;
        } else if (key == "values") {
            // The exact length is tested first, so each four-digit slice lies inside the line;
            // four digits fit uint16_t.
            if (rest.size() != static_cast<size_t>(PARAM_COUNT) * 4) return false;
            for (int id = 0; id < PARAM_COUNT; ++id) {
                uint64_t v = 0;
                if (!get_hex(rest.substr(static_cast<size_t>(id) * 4, 4), v)) return false;
                d.values[static_cast<size_t>(id)] = static_cast<uint16_t>(v);
            }
            have_values = true;
        } else if (key == "mode" || key == "name") {
            auto [num, text] = split(rest);
            int64_t n = 0;
            const int64_t count = key == "mode" ? MODE_COUNT : STRIP_NAME_SLOTS;
            // The range test must come before the slot is picked. Numbers count from 0, so "mode
            // 0" is the first mode.
            if (!get_int(num, n) || n < 0 || n >= count) return false;
            std::string& slot = key == "mode" ? d.mode_names[static_cast<size_t>(n)]
                                              : d.strip_names[static_cast<size_t>(n)];
            if (!get_text(text, SNAPSHOT_NAME_MAX, slot)) return false;
        }
        // Keys of later minor additions are passed over.
    }
    return have_values && have_time;
}

}  // namespace

const char* snapshot_check_text(snapshot_check check) {
    switch (check) {
        case SNAPSHOT_OK:
            return "完好";
        case SNAPSHOT_UNREADABLE:
            return "无法读取";
        case SNAPSHOT_TOO_LARGE:
            return "文件过大";
        case SNAPSHOT_NOT_SNAPSHOT:
            return "不是快照文件";
        case SNAPSHOT_NEWER:
            return "由更新的版本写入";
        case SNAPSHOT_TRUNCATED:
            return "文件不完整";
        case SNAPSHOT_ALTERED:
            return "校验和不符";
        case SNAPSHOT_MALFORMED:
            return "内容有误";
    }
    // Reached only by a value outside the enum's list. Without a default in the switch, a compiler
    // can warn of an enumerator that has no text.
    return "内容有误";
}

std::string snapshot_build(const snapshot_doc& doc) {
    std::string out;
    out.reserve(static_cast<size_t>(PARAM_COUNT) * 4 + 4096);
    out += MAGIC;
    out += std::to_string(SNAPSHOT_FORMAT_VERSION);
    out += "\ntime ";
    out += std::to_string(doc.time_ms);
    out += "\ndevice ";
    put_text(out, doc.device, SNAPSHOT_TEXT_MAX);
    out += "\naddress ";
    put_text(out, doc.address, SNAPSHOT_TEXT_MAX);
    out += "\ncause ";
    put_text(out, doc.cause, SNAPSHOT_TEXT_MAX);
    out += "\nvalues ";
    for (uint16_t v : doc.values)
        put_hex(out, v, 4);
    out += '\n';
    for (int m = 0; m < MODE_COUNT; ++m) {
        out += "mode " + std::to_string(m) + ' ';
        put_text(out, doc.mode_names[static_cast<size_t>(m)], SNAPSHOT_NAME_MAX);
        out += '\n';
    }
    for (int s = 0; s < STRIP_NAME_SLOTS; ++s) {
        out += "name " + std::to_string(s) + ' ';
        put_text(out, doc.strip_names[static_cast<size_t>(s)], SNAPSHOT_NAME_MAX);
        out += '\n';
    }
    // Taken before the sum line is added, so it covers everything up to and including the newline
    // before it.
    const uint64_t sum = text_sum(out);
    out += SUM_KEY;
    put_hex(out, sum, SUM_DIGITS);
    out += '\n';
    return out;
}

snapshot_check snapshot_parse(std::string_view text, snapshot_doc& out) {
    if (text.size() > SNAPSHOT_FILE_MAX) return SNAPSHOT_TOO_LARGE;
    const size_t first_nl = text.find('\n');
    if (text.substr(0, MAGIC.size()) != MAGIC || first_nl == std::string_view::npos)
        return SNAPSHOT_NOT_SNAPSHOT;
    int64_t version = 0;
    // MAGIC holds no newline, so first_nl lies at or after its end and the length cannot go below
    // zero.
    if (!get_int(text.substr(MAGIC.size(), first_nl - MAGIC.size()), version) || version < 1)
        return SNAPSHOT_NOT_SNAPSHOT;
    // Asked before the checksum, since a later format may close its file differently.
    if (version > SNAPSHOT_FORMAT_VERSION) return SNAPSHOT_NEWER;
    // The last line: "sum " and sixteen digits, then the end of the file.
    const size_t tail = SUM_KEY.size() + SUM_DIGITS + 1;
    // The tail is 4 + 16 + 1 = 21 bytes. This length test keeps sum_at behind the first line, so
    // the subtractions below stay in range.
    if (text.size() < first_nl + 1 + tail || text.back() != '\n') return SNAPSHOT_TRUNCATED;
    const size_t sum_at = text.size() - tail;
    if (text.substr(sum_at, SUM_KEY.size()) != SUM_KEY || (sum_at > 0 && text[sum_at - 1] != '\n'))
        return SNAPSHOT_TRUNCATED;
    uint64_t sum = 0;
    if (!get_hex(text.substr(sum_at + SUM_KEY.size(), SUM_DIGITS), sum)) return SNAPSHOT_TRUNCATED;
    if (sum != text_sum(text.substr(0, sum_at))) return SNAPSHOT_ALTERED;
    snapshot_doc d;
    if (!parse_body(text.substr(first_nl + 1, sum_at - first_nl - 1), d)) return SNAPSHOT_MALFORMED;
    out = std::move(d);
    return SNAPSHOT_OK;
}

int snapshot_file_save(const std::string& path, const snapshot_doc& doc) {
    return safe_file_write(path, snapshot_build(doc));
}

snapshot_check snapshot_file_load(const std::string& path, snapshot_doc& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return SNAPSHOT_UNREADABLE;
    if (st.st_size > static_cast<off_t>(SNAPSHOT_FILE_MAX)) return SNAPSHOT_TOO_LARGE;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return SNAPSHOT_UNREADABLE;
    // One byte above the limit: a file that grew past it after stat fills the buffer, and
    // snapshot_parse then answers SNAPSHOT_TOO_LARGE.
    std::string text(SNAPSHOT_FILE_MAX + 1, '\0');
    const size_t n = std::fread(text.data(), 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return SNAPSHOT_UNREADABLE;
    text.resize(n);
    return snapshot_parse(text, out);
}
