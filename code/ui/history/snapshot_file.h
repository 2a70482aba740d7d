#pragma once
// One snapshot of the whole mixer as a file: every value of the parameter table, the sixteen
// mode names, the strip names, when it was taken, of which device and why. The file is text
// with a format version on its first line and a checksum on its last, so a file cut short or
// changed by hand is refused as a whole, never taken in half. Free of Qt.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/strip_model.h"
#include "protocol/messages.h"
#include "protocol/param_table.h"

inline constexpr int SNAPSHOT_FORMAT_VERSION = 1;
// Larger files are refused before they are read; a snapshot is about 14 KB.
inline constexpr size_t SNAPSHOT_FILE_MAX = 256 * 1024;
// Bytes kept of each text (device name, address, cause, names); longer ones are cut.
inline constexpr size_t SNAPSHOT_TEXT_MAX = 63;
inline constexpr size_t SNAPSHOT_NAME_MAX = 31;

struct snapshot_doc {
    int64_t time_ms = 0;  // wall clock, milliseconds since 1970 (UTC)
    std::string device;   // the device's name as it reported it
    std::string address;  // "192.0.2.20"
    std::string cause;    // one of the SNAPSHOT_CAUSE_* words, or a caller's own word
    std::array<uint16_t, PARAM_COUNT> values{};
    std::array<std::string, MODE_COUNT> mode_names;
    std::array<std::string, STRIP_NAME_SLOTS> strip_names;

    bool operator==(const snapshot_doc&) const = default;
};

enum snapshot_check : uint8_t {
    SNAPSHOT_OK,
    SNAPSHOT_UNREADABLE,    // missing, not a regular file, or a read error
    SNAPSHOT_TOO_LARGE,     // over SNAPSHOT_FILE_MAX
    SNAPSHOT_NOT_SNAPSHOT,  // the first line is not a snapshot's
    SNAPSHOT_NEWER,         // written by a later format version
    SNAPSHOT_TRUNCATED,     // no checksum line at the end
    SNAPSHOT_ALTERED,       // the checksum does not match the text
    SNAPSHOT_MALFORMED,     // checksum right, contents not as the format says
};

// The Chinese source text of the reason, for tr().
const char* snapshot_check_text(snapshot_check check);

// The document as text, and back. Parsing fills `out` only when the result is SNAPSHOT_OK.
std::string snapshot_build(const snapshot_doc& doc);
snapshot_check snapshot_parse(std::string_view text, snapshot_doc& out);

// Writes the document through the safe-file writer: the file at `path` is the old one or the
// whole new one. Returns 0 or the errno value of the step that failed. Any thread.
int snapshot_file_save(const std::string& path, const snapshot_doc& doc);
// Reads and checks a file; `out` is filled only when the result is SNAPSHOT_OK. Any thread.
snapshot_check snapshot_file_load(const std::string& path, snapshot_doc& out);
