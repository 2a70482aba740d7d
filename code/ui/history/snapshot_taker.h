#pragma once
// When snapshots are taken, and their writing on a worker thread: after each full read of a
// mixer, before each action that replaces many values, and every ten minutes while values
// change. Only a mirror of a real mixer is kept (a finished read, a peer); the write never
// holds up the user-interface thread. Free of Qt; the user-interface thread calls everything.
#include <cstdint>
#include <functional>
#include <string>

#include "history/snapshot_store.h"

// What caused a snapshot (stored in the file; the history page shows it translated).
inline constexpr char SNAPSHOT_CAUSE_READ[] = "read";
inline constexpr char SNAPSHOT_CAUSE_TIMER[] = "timer";
inline constexpr char SNAPSHOT_CAUSE_RECALL[] = "recall";
inline constexpr char SNAPSHOT_CAUSE_IMPORT[] = "import";
inline constexpr char SNAPSHOT_CAUSE_RESTORE[] = "restore";
inline constexpr char SNAPSHOT_CAUSE_COPY[] = "copy";
inline constexpr char SNAPSHOT_CAUSE_FACTORY_RESET[] = "factory_reset";
inline constexpr char SNAPSHOT_CAUSE_EQ_RESET[] = "eq_reset";
inline constexpr char SNAPSHOT_CAUSE_LOCAL_SHOW[] = "local_show";

inline constexpr uint32_t SNAPSHOT_PERIOD_MS = 10 * 60 * 1000;
// After a full read the device name is asked for; the snapshot waits this long for it.
inline constexpr uint32_t SNAPSHOT_NAME_WAIT_MS = 3000;
// Snapshots waiting for the worker; more are dropped (the oldest waiting one stays).
inline constexpr size_t SNAPSHOT_QUEUE_MAX = 8;

// The mirror as a document now: values, mode names, strip names, device, address, time.
snapshot_doc snapshot_capture(const char* cause);
// Whether two documents differ in what a user keeps (meters and link status left out).
bool snapshot_differs(const snapshot_doc& a, const snapshot_doc& b);

// Before an action that replaces many values: the mirror as it is now, unless no mixer's
// state is mirrored (no finished read, no peer). Returns whether one was queued.
bool snapshot_before(const char* cause);
// The engine finished a full read: a snapshot follows once the device has told its name.
void snapshot_full_read_done();
// The device's name as it reported it.
void snapshot_device_seen(const char* name);
const std::string& snapshot_device_name();

// The surface's timer: takes the snapshot after a read, the periodic one, collects the
// worker and starts the next write. Time from tick_ms().
void snapshot_tick();

// What one finished write found (the program tells failures; tests read them).
using snapshot_result_fn = std::function<void(const snapshot_write_result&)>;
void snapshot_result_set(snapshot_result_fn fn);
// Writes finished since the reset, failed ones included; writes queued or running.
int snapshot_writes_done();
int snapshot_writes_waiting();
// The last finished write's result.
const snapshot_write_result& snapshot_last_result();

// The folder written to; empty means snapshot_root(). Tests point it elsewhere.
void snapshot_root_override(std::string root);
std::string snapshot_root_used();
// The wall clock (ms since 1970); tests fix it.
void snapshot_wall_clock_set(std::function<int64_t()> clock);

// Waits for the running write (the end of the program).
void snapshot_join();
// Joins, drops the queue and forgets every state above (tests start fresh).
void snapshot_reset();
