#pragma once
// The local show: what the surface holds of a mixer (its values, mode names and strip names)
// when it is prepared in Demo, without one. It lives in one file with a format version and a
// checksum; a file that does not check out is refused whole, never loaded in part. Free of Qt.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/strip_model.h"
#include "protocol/engine.h"
#include "protocol/messages.h"
#include "protocol/param_table.h"

inline constexpr int OFFLINE_SHOW_VERSION = 1;
// Far above the largest file the format gives (about 27 KB); larger files are refused unread.
inline constexpr size_t OFFLINE_SHOW_FILE_MAX = 128 * 1024;

struct offline_show {
    std::array<uint16_t, PARAM_COUNT> values{};
    std::array<std::string, MODE_COUNT> mode_names;
    std::array<std::string, STRIP_NAME_SLOTS> strip_names;
    // Changed in Demo since it was last sent to a mixer (or since it was made).
    bool edited = false;
    int64_t saved_at = 0;  // seconds since 1970, when last written

    // Values and names, not the bookkeeping.
    bool same_show(const offline_show& other) const {
        return values == other.values && mode_names == other.mode_names &&
               strip_names == other.strip_names;
    }
};

// Whether the local show holds an id: the meters, the lock and player-lock words, the current
// mode and the command words are the mixer's own state, never prepared nor sent.
bool offline_show_carries(int id);

// The file's text, and back. A text with a wrong length, a field out of place, a version this
// build does not know or a checksum that does not match is refused and `out` is left as it was.
enum offline_load : uint8_t {
    OFFLINE_LOAD_OK,
    OFFLINE_LOAD_NONE,     // no file
    OFFLINE_LOAD_DAMAGED,  // unreadable, cut short, altered
    OFFLINE_LOAD_VERSION,  // written by a newer build
};
std::string offline_show_encode(const offline_show& show);
offline_load offline_show_decode(std::string_view text, offline_show& out);

// The mirror (parameter table, mode names, strip names) as a show; ids it does not carry are 0.
void offline_show_capture(offline_show& out);
// Puts a show into the mirror without marking anything for writing, and tells the pages of
// every value and name that changed.
void offline_show_apply(const offline_show& show);

// Whether the show names mode 1..16 itself: a default name ("模式N", what the surface starts
// with) is no name of the show's, so it neither counts as a difference nor replaces the
// mixer's name.
bool offline_mode_named(const offline_show& show, int mode);

// How many carried values and names of the show differ from the mirror.
int offline_show_differences(const offline_show& show);

// $XDG_DATA_HOME/qxr90/local-show (XDG_DATA_HOME defaults to ~/.local/share); "" when neither
// it nor HOME is set.
std::string offline_show_folder();
std::string offline_show_path();
