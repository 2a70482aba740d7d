#pragma once
// Scene files for tests: a sample scene, documents built by hand, and a data center's answers
// to the scene transfer requests.
#include <cjson/cJSON.h>

#include <cstdio>
#include <string>

#include "core/crc16.h"
#include "scene/scene_file.h"
#include "values/value_range.h"

inline uint16_t crc_text(const std::string& s) {
    return crc16_modbus(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

inline scene_content sample_scene(int num) {
    scene_content s;
    s.num = num;
    s.title = "Sunday service";
    for (int k = 0; k < SCENE_NAME_SLOTS; ++k)
        s.names[static_cast<size_t>(k)] = k % 3 == 0 ? "Vox " + std::to_string(k) : "";
    // Values of their own for each scene, each one its parameter can hold (the factory value
    // where the made-up one could not be held), so that an import takes them.
    for (int id = 0; id < PARAM_COUNT; ++id)
        s.values[static_cast<size_t>(id)] = param_default(id);
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const int type = param_block(id) == BLOCK_EFFECT
                             ? s.values[param_id(BLOCK_EFFECT, param_index(id), FX_TYPE)]
                             : 0;
        const auto made_up = static_cast<uint16_t>(id * 7 + num);
        if (param_value_in_range(id, made_up, type)) s.values[static_cast<size_t>(id)] = made_up;
    }
    return s;
}

// A document with the given parts; "data" holds the records given and its own checksum
// unless scene_magic is given.
struct doc_parts {
    std::string code = "0xE002";
    std::string type = "0x30";
    long magic = -1;  // -1: the right one
    std::string data;
    long scene_magic = -1;
    std::string code_key = "code";
};

inline std::string make_doc(const doc_parts& p) {
    const long magic = p.magic >= 0 ? p.magic : crc_text(p.code + p.type);
    const long scene_magic = p.scene_magic >= 0 ? p.scene_magic : crc_text(p.data);
    return "{\"" + p.code_key + "\":\"" + p.code + "\",\"type\":\"" + p.type +
           "\",\"magic\":" + std::to_string(magic) +
           ",\"scenes\":[{\"num\":1,\"name\":\"t\",\"text\":[],\"data\":\"" + p.data +
           "\",\"magic\":" + std::to_string(scene_magic) + "}]}";
}

inline std::string record(int id, int value) {
    char b[16];
    std::snprintf(b, sizeof b, "%04X%04X", id, value);
    return b;
}
