/*
 * Plays the data center's side of a scene transfer by turning one request frame into one reply
 * frame. Reads are answered from the stored mode, and writes change it before they are
 * acknowledged, so a test can compare the mode with what was sent. The scene number is echoed but
 * not checked, so the one mode answers for any number.
 */
#pragma once
// A data center's answers to the scene transfer requests, for one stored mode.
#include "protocol/engine_fixture.h"
#include "scene/scene_test_util.h"

// Answers scene requests like a data center holding one stored mode.
struct scene_peer {
    scene_content mode = sample_scene(3);
    bool committed = false;
    // Not looked at by answer(): the code that feeds the replies has to test it and hold them
    // back.
    bool silent = false;

    bytes answer(const bytes& f) {
        const uint8_t type = f[2], scene = f[3];
        switch (type) {
            case MSG_SCENE_READ: {
                const int count = f[4], first = be16_at(f, 5);
                bytes p = {scene, f[4], f[5], f[6]};
                for (int i = 0; i < count; ++i) {
                    const int id = first + i;
                    // Ids past the table read as 0, so the reply still carries as many values as
                    // were asked for.
                    const uint16_t v = id < PARAM_COUNT ? mode.values[static_cast<size_t>(id)] : 0;
                    p.push_back(static_cast<uint8_t>(v >> 8));
                    p.push_back(static_cast<uint8_t>(v));
                }
                return make_frame(type, p);
            }
            case MSG_SCENE_WRITE: {
                const int count = f[4], first = be16_at(f, 5);
                // Values past the table are dropped, but the acknowledgement still echoes the full
                // count and first id.
                for (int i = 0; i < count; ++i)
                    if (first + i < PARAM_COUNT)
                        mode.values[static_cast<size_t>(first + i)] =
                            be16_at(f, 7 + 2 * static_cast<size_t>(i));
                return make_frame(type, {scene, f[4], f[5], f[6]});
            }
            case MSG_SCENE_NAME_READ:
                return make_frame(type, text_payload(mode.names[f[4]], {scene, f[4]}));
            case MSG_SCENE_NAME_WRITE:
                mode.names[f[4]] = payload_text(f, 5);
                return make_frame(type, {scene, f[4]});
            case MSG_SCENE_TITLE_READ:
                return make_frame(type, text_payload(mode.title, {scene}));
            case MSG_SCENE_TITLE_WRITE:
                // A title has no slot byte before it, so its text starts one byte earlier than a
                // name's.
                mode.title = payload_text(f, 4);
                return make_frame(type, {scene});
            case MSG_SCENE_COMMIT:
                committed = true;
                return make_frame(type, {scene});
            default:
                return {};
        }
    }
};
