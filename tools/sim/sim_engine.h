#pragma once
// The data center's side of the link, as the simulator plays it: the parameter table, the
// sixteen stored modes with their names and strip names, the strip names, the key=value
// settings and the password. Handling one frame yields the frames to send back.
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "protocol/param_table.h"

using sim_frame = std::vector<uint8_t>;

struct sim_config {
    std::string device_name = "unnamed";
    std::string password;            // from an option; never printed
    bool foreign_identity = false;   // report another device code
    bool never_acknowledge = false;  // apply writes without acknowledging them
    bool silent_reset = false;       // a factory reset is never answered (nor done)
};

struct sim_mode {
    std::array<uint16_t, PARAM_COUNT> values{};
    std::string name;  // also the scene title of scene files: an import renames the mode
    std::array<std::string, 64> strip_names;
};

struct sim_state {
    sim_config config;
    std::array<uint16_t, PARAM_COUNT> defaults{};
    std::array<uint16_t, PARAM_COUNT> params{};
    std::array<sim_mode, 16> modes;
    std::array<std::string, 64> strip_names;
    std::map<std::string, std::string> settings;
    std::string password;
};

constexpr int SIM_STRIP_SLOTS = 64;
constexpr int SIM_IDS_PER_REPLY = 62;      // pairs that fit one frame
constexpr int SIM_SCENE_VALUES_MAX = 123;  // scene values that fit one frame

// Factory state: default values in the table and in every mode, default names and settings.
void sim_init(sim_state& s, const sim_config& config);

// Handles one frame received at `now_ms`; appends the frames to send back to the sender.
// Returns a short description of what was done (for "-v").
std::string sim_handle(sim_state& s, const uint8_t* frame, int len, uint32_t now_ms,
                       std::vector<sim_frame>& out);

// The level meters (ids 2..53) at a moment: two signed 8-bit levels per word that rise and
// fall smoothly, each at its own pace.
uint16_t sim_meter_value(uint16_t id, uint32_t now_ms);

// A parameter's current value (meters move with time).
uint16_t sim_param(const sim_state& s, uint16_t id, uint32_t now_ms);

// Frames the data center sends on its own.
sim_frame sim_heartbeat(const sim_state& s);
// Stores the values and builds one type-37 notification (at most 60 pairs per frame).
std::vector<sim_frame> sim_notify(sim_state& s,
                                  const std::vector<std::pair<uint16_t, uint16_t>>& pairs);
// A panel event (type 96): key (id 1) or control (id 53 + control).
sim_frame sim_panel_event(uint16_t id, uint16_t value);

// Builds a frame; empty when the payload does not fit.
sim_frame sim_build(uint8_t type, const std::vector<uint8_t>& payload);
