#pragma once
// The local show while the surface runs in Demo: loaded into the mirror when Demo starts, every
// edit noticed by comparing the mirror with the show on each tick, and written to its file on a
// worker thread once the edits pause (so a drag or typing does not write on every change).
// Free of Qt; the screens' timer calls offline_demo_tick.
#include <cstdint>

#include "history/offline_show.h"

// A write follows the last change by this long, and a run of changes that never pauses is
// written at least this often.
inline constexpr uint32_t OFFLINE_SAVE_QUIET_MS = 1000;
inline constexpr uint32_t OFFLINE_SAVE_MAX_MS = 5000;

// Starts Demo: loads the show file into the mirror (a refused file leaves the mirror alone and
// is kept on the disk as it is) and watches for edits. Returns what the load found. In Demo
// already, it changes nothing.
offline_load offline_demo_begin(uint32_t now_ms);
bool offline_demo_active();
// Compares the mirror with the show; a difference is an edit. Hands the show to the worker
// when it is due. `wall_s`: the time written into the file.
void offline_demo_tick(uint32_t now_ms, int64_t wall_s);
// Ends Demo (a mixer is connecting): takes the mirror's last edits and writes them at once,
// before the mixer's values replace the mirror.
void offline_demo_end(int64_t wall_s);

// The show as last taken or loaded, and whether it holds edits not sent to a mixer.
const offline_show& offline_current();
// Reads the file into the session's show (when connecting straight to a mixer, Demo never
// having started); the session keeps what it had when the file is refused.
offline_load offline_session_load();
// After the show was sent to a mixer (or when the user sets it aside for good): it holds no
// edits any more; written at once.
void offline_mark_sent(int64_t wall_s);

// The writer: writes the text to the show's file on its thread (the latest text wins) through
// safe_file_write. 0, or the errno value of the last write that failed.
void offline_store_write(const offline_show& show);
int offline_store_last_error();
// Waits until every handed text is on the disk.
void offline_store_flush();

// Joins the writer after its last write and forgets the session (tests start fresh).
void offline_session_reset();
