#pragma once
// The effect engines as the data center plays them. Writing a program number (ids 2265,
// 2266) loads that program into its engine: the type and the two parameters come from the
// program table (32 programs of 5 words per effect; word 0 is the type within the effect's
// sixteen, words 1 and 2 the parameters). Programs 1..16 are built in; 17..32 are user
// programs, which keep the type and parameters written while they are loaded.
#include <cstdint>
#include <utility>
#include <vector>

struct sim_state;

inline constexpr int SIM_EFFECT_PROGRAMS = 32;
inline constexpr int SIM_USER_PROGRAM_FIRST = 17;
inline constexpr int SIM_PROGRAM_WORDS = 5;

// A write of `id` was just applied (it held `old_value` before). Appends the values the data
// center changes with it (a loaded program's type and parameters, a user program's words),
// already stored, to be notified to the surface.
void sim_effects_written(sim_state& s, uint16_t id, uint16_t old_value,
                         std::vector<std::pair<uint16_t, uint16_t>>& changed);

// First word of program p (1..32) of effect e in the program table.
uint16_t sim_program_word(int effect, int program);
