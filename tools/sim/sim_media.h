#pragma once
// The mixer's media module as the simulator plays it: a small fixed USB disk that can be
// listed one entry at a time, a player, the source modes, and the status frames (type 113).
#include <cstdint>
#include <string>
#include <vector>

#include "sim_engine.h"

struct sim_media_entry {
    uint32_t id;
    uint32_t parent;
    bool file;
    std::u16string name;
};

struct sim_media {
    std::vector<sim_media_entry> disk;
    uint32_t folder = 0;  // the folder the last enter-folder request opened
    int play_device = 2;  // 2 USB player, 5 recorder, 6 Bluetooth, 9 USB audio, 10 S/PDIF
    int sub_state = 1;    // USB player: 2 playing; recorder: 1 idle
    int spdif_input = 0;
    int playing = -1;  // index into disk of the file playing, -1 for none
    uint32_t play_started_ms = 0;
};

void sim_media_init(sim_media& m);

// Handles one type-114 command payload; appends the type-113 frames that answer it.
std::string sim_media_command(sim_media& m, const uint8_t* payload, int len, uint32_t now_ms,
                              std::vector<sim_frame>& out);

// The periodic status frame.
sim_frame sim_media_status(const sim_media& m, uint32_t now_ms);
