/*
 * Turns a scene into the JSON text of a scene file and back, and copies scenes to and from the
 * engine's transfer buffers. Writing goes from the buffers through scene_file_build to
 * scene_scramble; reading applies scene_scramble again before scene_file_parse. A parsed scene may
 * lack ids, so scene_keep_absent has to fill them before scene_value_out_of_range and
 * scene_content_to_buffers, otherwise their zeros are judged and copied like real values.
 */
#include "scene/scene_file.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/crc16.h"
#include "protocol/messages.h"
#include "values/value_range.h"

namespace {

// Fixed for every build: files written by one surface open on every other.
constexpr uint8_t SCENE_KEY[SCENE_KEY_SIZE] = {
    0xD8, 0x8C, 0x06, 0x51, 0xC7, 0x13, 0x26, 0x8A, 0xCF, 0xA5, 0xD9, 0x41, 0xD9, 0xB6, 0xB8, 0xBA,
    0xC9, 0x6D, 0x98, 0x2F, 0x08, 0x58, 0x1F, 0xE9, 0xF1, 0x4D, 0x59, 0xEF, 0x38, 0x60, 0x7D, 0x35,
    0xD8, 0x92, 0x3D, 0x03, 0x69, 0x62, 0x9E, 0x45, 0x08, 0xEA, 0x93, 0x28, 0x5E, 0xC8, 0x47, 0x8E,
    0xE8, 0x67, 0xD0, 0xA2, 0x63, 0xE0, 0x66, 0x39, 0x19, 0x1B, 0x98, 0xB3, 0xA6, 0x55, 0x7A, 0xF0,
    0xC1, 0xB9, 0xCD, 0x32, 0x3C, 0xE5, 0xB5, 0x40, 0x46, 0x03, 0x0D, 0xDC, 0xF4, 0xC3, 0xB1, 0xF2,
    0x12, 0xF2, 0x0F, 0x5C, 0xEA, 0x0B, 0x19, 0xC0, 0x11, 0x28, 0x01, 0x70, 0x95, 0xC6, 0xCE, 0x2E,
    0x0D, 0x5F, 0xDA, 0x05, 0xD9, 0x17, 0x77, 0x81, 0x41, 0xD3, 0x93, 0x79, 0x9E, 0xBC, 0x59, 0xDA,
    0x71, 0xFC, 0xF3, 0x33, 0xAD, 0xD0, 0x8F, 0x26, 0x82, 0xD8, 0x37, 0x8C, 0x05, 0xEE, 0xF2, 0x60,
};

// A built file uses 6 + 4 = 10 characters; a few leading spaces or zeros, which hex_field accepts,
// still fit.
constexpr size_t DEVICE_TEXT_MAX = 15;  // "code" and "type" together

// Deleting the root frees the whole tree, so item pointers and their texts must not outlive the
// json_ptr.
struct json_deleter {
    void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using json_ptr = std::unique_ptr<cJSON, json_deleter>;

uint16_t crc_of(std::string_view s) {
    return crc16_modbus(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

std::string code_text() {
    char b[16];
    std::snprintf(b, sizeof b, "0x%04X", DEVICE_CODE);
    return b;
}

std::string type_text() {
    char b[16];
    std::snprintf(b, sizeof b, "0x%02X", DEVICE_SUBCODE);
    return b;
}

// At most NAME_TEXT_MAX bytes, never half a character.
std::string name_cut(const char* s) {
    size_t n = std::strlen(s);
    if (n <= static_cast<size_t>(NAME_TEXT_MAX)) return std::string(s, n);
    n = NAME_TEXT_MAX;
    // s[n] is the first byte dropped; while it is a continuation byte, the cut lies inside a
    // character and moves back. With three-byte characters, byte 31 belongs to the eleventh one,
    // so n steps back to its lead byte at 30 and ten whole characters stay.
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80)
        --n;
    return std::string(s, n);
}

// The terminating zero also gives -1, which ends the digit loops at the end of a text.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A hexadecimal number as scanf's %x reads one (spaces, an optional "0x", the digits up to
// the first other character); an empty or missing text reads as 0. Values above `max` are
// reported as -1 rather than cut down, so they never equal a device code.
long hex_field(const cJSON* item, long max) {
    if (!cJSON_IsString(item) || !item->valuestring) return 0;
    const char* s = item->valuestring;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    // The prefix is skipped only when a digit follows: "0x" alone reads as its leading 0 and stops
    // at the x.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && hex_digit(s[2]) >= 0) s += 2;
    long v = 0;
    for (int d; (d = hex_digit(*s)) >= 0; ++s) {
        v = v * 16 + d;
        // Checking after each digit keeps v at or below max before the next multiplication, so a
        // long row of digits cannot overflow.
        if (v > max) return -1;
    }
    return v;
}

// One record of the data string: exactly eight hexadecimal digits.
bool data_record(const char* p, uint16_t& id, uint16_t& value) {
    uint32_t w = 0;
    for (int i = 0; i < 8; ++i) {
        const int d = hex_digit(p[i]);
        if (d < 0) return false;
        // The first digit ends up highest: "0005000C" gives id 5 and value 12. On a bad digit
        // neither output is written.
        w = w << 4 | static_cast<uint32_t>(d);
    }
    id = static_cast<uint16_t>(w >> 16);
    value = static_cast<uint16_t>(w);
    return true;
}

}  // namespace

std::string scene_file_build(const scene_content& scene) {
    json_ptr root(cJSON_CreateObject());
    const std::string code = code_text(), type = type_text();
    cJSON_AddItemToObject(root.get(), "code", cJSON_CreateString(code.c_str()));
    cJSON_AddItemToObject(root.get(), "type", cJSON_CreateString(type.c_str()));
    // The checksum covers the two texts joined without a separator, exactly as they are written,
    // not the numbers they stand for.
    cJSON_AddItemToObject(root.get(), "magic", cJSON_CreateNumber(crc_of(code + type)));
    cJSON* scenes = cJSON_CreateArray();
    cJSON_AddItemToObject(root.get(), "scenes", scenes);
    cJSON* s = cJSON_CreateObject();
    cJSON_AddItemToArray(scenes, s);
    cJSON_AddItemToObject(s, "num", cJSON_CreateNumber(scene.num));
    cJSON_AddItemToObject(s, "name", cJSON_CreateString(name_cut(scene.title.c_str()).c_str()));
    cJSON* text = cJSON_CreateArray();
    cJSON_AddItemToObject(s, "text", text);
    for (const std::string& n : scene.names)
        cJSON_AddItemToArray(text, cJSON_CreateString(name_cut(n.c_str()).c_str()));
    std::string data;
    data.reserve(SCENE_DATA_CHARS + 1);
    char rec[16];
    // Id 10 with value 255 becomes "000A00FF". The absent flags are not consulted, so a scene with
    // missing ids has to be completed first or its zeros are written as values.
    for (int id = 0; id < PARAM_COUNT; ++id) {
        std::snprintf(rec, sizeof rec, "%04X%04X", static_cast<unsigned>(id),
                      static_cast<unsigned>(scene.values[static_cast<size_t>(id)]));
        data += rec;
    }
    cJSON_AddItemToObject(s, "data", cJSON_CreateString(data.c_str()));
    cJSON_AddItemToObject(s, "magic", cJSON_CreateNumber(crc_of(data)));
    char* printed = cJSON_PrintUnformatted(root.get());
    // If cJSON cannot print the document, the result is an empty text.
    std::string out = printed ? printed : "";
    cJSON_free(printed);
    return out;
}

// Works in place. The key position follows the offset, so byte 130 uses key byte 2; the buffer
// must begin at the start of the file, or at a multiple of the key size.
void scene_scramble(uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i)
        bytes[i] ^= SCENE_KEY[i % SCENE_KEY_SIZE];
}

// The failures without a case of their own share the general import text. SCENE_FILE_OK gives an
// empty text and no duration, so there is nothing to show for it.
scene_check_notice scene_check_notice_of(scene_check check) {
    switch (check) {
        case SCENE_FILE_OK:
            return {"", 0};
        case SCENE_FILE_NOT_JSON:
            return {"不正确的场景模式文件!", 1500};
        case SCENE_FILE_WRONG_DEVICE:
            return {"不正确的设备码!", 2000};
        default:
            return {"导入失败!", 2000};
    }
}

scene_check scene_file_parse(std::string_view text, scene_content& out) {
    // The file ends at its first zero byte, as a C text would.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    // Measured after the cut at the zero byte, so bytes behind it do not count; exactly
    // SCENE_FILE_MAX bytes still pass.
    if (text.size() > SCENE_FILE_MAX) return SCENE_FILE_NOT_JSON;
    json_ptr root(cJSON_ParseWithLength(text.data(), text.size()));
    if (!root) return SCENE_FILE_NOT_JSON;

    const cJSON* code = cJSON_GetObjectItem(root.get(), "code");
    const cJSON* type = cJSON_GetObjectItem(root.get(), "type");
    const cJSON* magic = cJSON_GetObjectItem(root.get(), "magic");
    const cJSON* scenes = cJSON_GetObjectItem(root.get(), "scenes");
    // Valid JSON that is not an object, such as a bare number, has no keys and also ends here.
    if (!code || !type || !magic || !scenes) return SCENE_FILE_KEYS_MISSING;

    // Comes before the checksum so that a file of another device gets the device notice and not
    // the general one.
    if (hex_field(code, 0xFFFF) != DEVICE_CODE || hex_field(type, 0xFF) != DEVICE_SUBCODE)
        return SCENE_FILE_WRONG_DEVICE;

    // Both are non-empty strings here: a missing or empty one read as 0 above.
    const std::string_view code_s = code->valuestring, type_s = type->valuestring;
    // The checksum is taken over the texts as found, so "0x1a" and "0x1A" read as the same number
    // but need different checksums. Comparing valuedouble is exact for 16 bits and refuses
    // fractions, which valueint would cut off.
    if (code_s.size() + type_s.size() > DEVICE_TEXT_MAX || !cJSON_IsNumber(magic) ||
        magic->valuedouble != crc_of(std::string(code_s) + std::string(type_s)))
        return SCENE_FILE_BAD_MAGIC;

    if (!cJSON_IsArray(scenes) || cJSON_GetArraySize(scenes) < 1) return SCENE_FILE_NO_SCENE;
    const cJSON* scene = cJSON_GetArrayItem(scenes, 0);
    const cJSON* name = cJSON_GetObjectItem(scene, "name");
    const cJSON* names = cJSON_GetObjectItem(scene, "text");
    const cJSON* data = cJSON_GetObjectItem(scene, "data");
    const cJSON* scene_magic = cJSON_GetObjectItem(scene, "magic");
    // The lookups above give null for an item that is not an object, so they may precede this
    // check. Just the presence of the keys is required here; their types are handled one by one
    // below.
    if (!cJSON_IsObject(scene) || !name || !names || !data || !scene_magic)
        return SCENE_FILE_NO_SCENE;

    // Earlier failures leave `out` as it was; a failure after this point leaves it partly filled.
    out = scene_content{};
    const cJSON* num = cJSON_GetObjectItem(scene, "num");
    if (cJSON_IsNumber(num) && num->valueint >= 1 && num->valueint <= MODE_COUNT)
        out.num = num->valueint;
    if (cJSON_IsString(name) && name->valuestring) out.title = name_cut(name->valuestring);
    if (cJSON_IsArray(names)) {
        const int n = std::min(cJSON_GetArraySize(names), SCENE_NAME_SLOTS);
        int slot = 0;
        // An entry that is not a text still uses up its slot: ["A", 5, "B"] fills slots 0 and 2
        // and leaves slot 1 empty, so later names keep their strips.
        for (const cJSON* e = names->child; e && slot < n; e = e->next, ++slot)
            if (cJSON_IsString(e) && e->valuestring)
                out.names[static_cast<size_t>(slot)] = name_cut(e->valuestring);
    }
    out.absent.fill(true);
    // Data that is not a text counts as a file without values: every id stays absent and the scene
    // checksum is not looked at.
    if (!cJSON_IsString(data) || !data->valuestring) return SCENE_FILE_OK;
    const std::string_view d = data->valuestring;
    if (!cJSON_IsNumber(scene_magic) || scene_magic->valuedouble != crc_of(d))
        return SCENE_FILE_BAD_DATA;
    // Records sit at fixed steps of eight, so a bad one does not shift the next. Of 20 characters
    // two records are read and the last four ignored. For a repeated id the later record wins, and
    // the id limit keeps the index inside the arrays.
    for (size_t at = 0; at + 8 <= d.size(); at += 8) {
        uint16_t id = 0, value = 0;
        // A record that is not eight hexadecimal digits says nothing and is skipped.
        if (data_record(d.data() + at, id, value) && id <= PARAM_LAST) {
            out.values[id] = value;
            out.absent[id] = false;
        }
    }
    return SCENE_FILE_OK;
}

// Call it once a read job is done; the buffers then hold the whole mode, so no id is marked
// absent.
void scene_content_from_buffers(scene_content& out, int num) {
    out.num = num;
    out.title = scene_title();
    for (int k = 0; k < SCENE_NAME_SLOTS; ++k)
        out.names[static_cast<size_t>(k)] = scene_name(k);
    auto values = scene_buffer();
    std::copy(values.begin(), values.end(), out.values.begin());
    out.absent.fill(false);
}

// Copies every value, absent ids included, and drops the number; the upload job names its target
// mode itself.
void scene_content_to_buffers(const scene_content& scene) {
    scene_title_put(scene.title.c_str());
    for (int k = 0; k < SCENE_NAME_SLOTS; ++k)
        scene_name_put(k, scene.names[static_cast<size_t>(k)].c_str());
    auto values = scene_buffer();
    std::copy(scene.values.begin(), scene.values.end(), values.begin());
}

// The absent flags stay set, so the preview can still count and skip these ids. If the file lacks
// id 7 and the target holds 300 there, the file's value becomes 300 and absent[7] remains true.
int scene_keep_absent(scene_content& file, const scene_content& target) {
    int n = 0;
    for (size_t id = 0; id < file.values.size(); ++id) {
        if (!file.absent[id]) continue;
        file.values[id] = target.values[id];
        ++n;
    }
    return n;
}

int scene_absent_count(const scene_content& scene) {
    return static_cast<int>(std::count(scene.absent.begin(), scene.absent.end(), true));
}

std::optional<scene_bad_value> scene_value_out_of_range(const scene_content& scene) {
    for (int id = 0; id < PARAM_COUNT; ++id) {
        int effect_type = 0;
        // The type comes from the same scene, so it must already be filled in: an absent type
        // would read as 0 and the strip's other values would be judged under the wrong range.
        if (param_block(id) == BLOCK_EFFECT)
            effect_type = scene.values[param_id(BLOCK_EFFECT, param_index(id), FX_TYPE)];
        const uint16_t v = scene.values[static_cast<size_t>(id)];
        if (!param_value_in_range(id, v, effect_type)) return scene_bad_value{id, v};
    }
    return std::nullopt;
}
