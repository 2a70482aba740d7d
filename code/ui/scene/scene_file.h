#pragma once
// Scene files: one stored mode (2,619 values, 64 strip names, a title) as a JSON document with
// checksums, stored scrambled with a fixed key. Building, scrambling and the import checks;
// free of Qt. A file is outside input: every length and count in it is checked before use.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/engine.h"
#include "protocol/param_table.h"

// Characters of the "data" string: "%04X%04X" of (id, value) for every id.
inline constexpr size_t SCENE_DATA_CHARS = static_cast<size_t>(PARAM_COUNT) * 8;
// The largest file accepted. The biggest document the format describes (every name and the
// title written as six-character escapes) is under 34 KB; the rest leaves room for a file
// someone reformatted. Larger files are refused before they are read.
inline constexpr size_t SCENE_FILE_MAX = 64 * 1024;
inline constexpr size_t SCENE_KEY_SIZE = 128;

// One scene as the transfer buffers hold it.
struct scene_content {
    int num = 0;  // the mode it came from; not used on import
    std::string title;
    std::array<std::string, SCENE_NAME_SLOTS> names;
    std::array<uint16_t, PARAM_COUNT> values{};
    // Ids a file left out: an import keeps the target mode's value for them.
    std::array<bool, PARAM_COUNT> absent{};
};

// The document, unformatted, keys in the order of the format.
std::string scene_file_build(const scene_content& scene);

// XOR with the key byte of each position (its own inverse).
void scene_scramble(uint8_t* bytes, size_t n);

// Result of the import checks, in the order they are made.
enum scene_check : uint8_t {
    SCENE_FILE_OK,
    SCENE_FILE_NOT_JSON,      // also a file too large for the format
    SCENE_FILE_KEYS_MISSING,  // "code", "type", "magic" or "scenes"
    SCENE_FILE_WRONG_DEVICE,  // "code" or "type" of another mixer
    SCENE_FILE_BAD_MAGIC,     // top-level checksum
    SCENE_FILE_NO_SCENE,      // "scenes" empty or its first object incomplete
    SCENE_FILE_BAD_DATA,      // "data" does not match the scene checksum
};

struct scene_check_notice {
    const char* text;  // shown unchanged in both languages
    uint32_t duration_ms;
};
scene_check_notice scene_check_notice_of(scene_check check);

// Checks the text (up to its first zero byte) and, when it passes, fills `out`: the title,
// the 64 names (each cut to 31 bytes at a character boundary) and the values; the ids without
// a record are marked absent (value 0).
// Nothing in `out` is meant to be used when the result is not SCENE_FILE_OK.
scene_check scene_file_parse(std::string_view text, scene_content& out);

// The scene buffers of the engine as one record, and back.
void scene_content_from_buffers(scene_content& out, int num);
void scene_content_to_buffers(const scene_content& scene);

// Gives the ids the file left out the values of `target`, the mode the import goes to, so that
// an import changes nothing the file does not hold. Returns how many ids that was.
int scene_keep_absent(scene_content& file, const scene_content& target);
int scene_absent_count(const scene_content& scene);

// A value outside its parameter's range (value_in_range), which no import may upload.
struct scene_bad_value {
    int id;
    uint16_t value;
};
// The first such value of the scene; effect parameters are judged under the effect type the
// scene gives their strip. Both the preview and the upload go through this check.
std::optional<scene_bad_value> scene_value_out_of_range(const scene_content& scene);
