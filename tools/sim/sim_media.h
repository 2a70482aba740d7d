#pragma once
// The mixer's media module as the simulator plays it: a USB disk of nested folders listed one
// entry at a time, a player with its position and repeat mode, a recorder that adds a file per
// take, the source modes, the status frames (type 113), a disk that can be pulled and put back,
// and the player's client lock in parameters 2282..2290 that another client may hold.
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

inline constexpr uint32_t SIM_SONG_SECONDS = 200;  // every song is 3:20 long
inline constexpr uint16_t SIM_LOCK_FIRST = 2282;
inline constexpr uint16_t SIM_CLIENT_FIRST = 2286;
inline constexpr uint16_t SIM_LOCK_ALIVE = 2290;

struct sim_media {
    std::vector<sim_media_entry> disk;
    uint32_t next_id = 1;
    uint32_t folder = 0;  // the folder the last enter-folder request opened
    bool disk_present = true;
    int play_device = 2;  // 2 USB player, 5 recorder, 6 Bluetooth, 9 USB audio, 10 S/PDIF
    int sub_state = 1;    // USB player: 2 playing, 3 paused, 1 stopped; recorder: 5 recording
    int spdif_input = 0;
    int playing = -1;  // index into disk of the current file, -1 for none
    uint32_t elapsed_ms = 0;
    uint32_t last_ms = 0;
    bool repeat_one = false;
    bool bt_connected = true;
    bool bt_playing = true;
    uint32_t record_started_ms = 0;
    int takes = 0;
    // The player lock: 0 free, 1 the surface, 2 another client.
    int lock_holder = 0;
    uint16_t client[4] = {};  // identity of the surface that talks to the simulator
};

// The disk: folders of folders, a name with a non-ASCII letter, empty folders, 121 songs.
void sim_media_init(sim_media& m);
// Songs on the disk now (0 while it is pulled out).
int sim_media_song_count(const sim_media& m);

// Handles one type-114 command payload; appends the type-113 frames that answer it.
std::string sim_media_command(sim_media& m, const uint8_t* payload, int len, uint32_t now_ms,
                              std::vector<sim_frame>& out);

// The periodic frames: the status frame, and while a song is loaded the extra status frame
// (elapsed seconds, song length, the playing entry id).
std::vector<sim_frame> sim_media_periodic(sim_media& m, uint32_t now_ms);
sim_frame sim_media_status(const sim_media& m, uint32_t now_ms);

// The surface that talks to the data center: its identity goes into 2286..2289.
void sim_media_client(sim_media& m, sim_state& s, uint32_t address, uint16_t port);
// After a parameter write was applied: the lock rule for parameter 2290 (the surface takes a
// free lock with 1, gives its own back with 0, and cannot take one another client holds).
void sim_media_after_write(sim_media& m, sim_state& s, const uint8_t* frame, int len);

// Console commands "media pull|plug|lock other|lock free|mode N"; frames for the surface.
std::string sim_media_console(sim_media& m, sim_state& s, const std::string& args, uint32_t now_ms,
                              std::vector<sim_frame>& out);
