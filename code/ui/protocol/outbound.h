#pragma once
// Everything the surface sends to the data center: the schedulers that drain the pending
// marks with retries, mode recall and save, name transfers, one-shot requests, key=value
// commands and queries, scene transfers and the panel indicators.
#include <cstdint>
#include <string_view>

#include "protocol/kv.h"

// ---- Schedulers (run by protocol_pump) ----
// Up to 60 (id, value) pairs from the pending writes into one type-3 frame; true when one
// was sent.
bool write_scheduler_step();
// Up to 60 ids from the pending reads into one type-6 frame, the lock state first when due.
void read_scheduler_step();
void mode_recall_step();
void mode_save_step();
void mode_name_read_step();
void mode_name_write_step();
void strip_name_read_step();
void strip_name_write_step();
// Run on every pass after the ticks: writes never sent yet, of ids not sent since the last
// tick, go out now in one frame (up to 60 pairs), so a change does not wait for the tick.
// Such a frame spends a credit left by a tick that sent no write frame (at most four held)
// and keeps two milliseconds from the write frame before it; what it cannot take waits for
// the tick, with any later change of an id it sent. The first resend comes one tick later
// than a tick-sent write's, so it is never sooner than the usual resend period.
void write_fresh_step();
// The 20 ms tick: writes, recall, save, mode-name reads and writes, strip-name reads and
// writes, in this order.
void tick_schedulers_run();

// ---- Parameter traffic ----
// One type-3 frame with the single pair, no marks, no retries; ids above 2618 are ignored.
void param_write_now(int id, uint16_t value);
// Drops pending writes, marks every id for reading (volatile ids skipped while locked or a
// recall is pending), clears read_complete, marks all mode and strip names for reading.
void full_read();
// The id part of full_read: every id marked for reading, read_complete cleared.
void values_reread();
void mode_names_reread();
void strip_names_reread();
// Mode or strip names still to be read or written.
bool names_pending();
// Clears every write, read and name mark and their pending flags.
void all_pending_drop();
// The data center announced a new current mode.
void mode_changed_resync();
// Type 0 with the one-byte payload 0.
void identity_request();

// ---- Modes ----
// Always restarts the recall (low 8 bits of the number, 3 attempts).
void mode_recall_start(int mode);
// Ignored while a save is pending.
void mode_save_start(int mode);
int mode_recall_pending();
int mode_save_pending();
// Modes 1..16 / slots 0..63: stores the text (at most 31 bytes, cut at a character
// boundary) and queues it for writing; other numbers do nothing.
void mode_name_set(int mode, const char* text);
void strip_name_set(int slot, const char* text);

// ---- Key=value texts ----
// 1 when sent. A query longer than a frame holds, or a command longer than 249 bytes, is
// not sent (never cut into a different command).
int kv_query(std::string_view text);
int kv_command(std::string_view text);
// The three network queries, in order.
void network_query();
// "DEVNAME=\nFW_VER=\nFW_BUILD=" (device information page).
int device_info_query();
// Commands of the system pages; 0 (nothing sent) when a typed value holds a line break or
// the text is over the limit.
int device_name_command(std::string_view name);
int wired_network_command(const kv_address& a);
int access_point_command(std::string_view ssid, std::string_view key);
int station_address_command(const kv_address& a);
int station_join_command(std::string_view ssid, std::string_view key);
int password_change_command(std::string_view current, std::string_view next);
int lock_command(std::string_view password, bool lock);
// Type 56 with an empty payload: asks for a Wi-Fi scan.
void wifi_scan_request();
// Parameter 56 written at once with the confirmation value the data center expects.
void factory_reset_command();

// ---- Scene transfer (each call opens the transfer context) ----
void scene_read_request(int scene, int first, int count);
void scene_name_read_request(int scene, int slot);
void scene_title_read_request(int scene);
// Count values of the scene buffer from `first` on (0 for indices past the table).
void scene_write_chunk(int scene, int first, int count);
void scene_name_write(int scene, int slot);
void scene_title_write(int scene);
void scene_commit(int scene);

// ---- Panel indicators (sent to a local data center only) ----
inline constexpr int LAMP_COUNT = 32;
inline constexpr uint16_t LAMP_WORD_FIRST = 157;  // numbering of type 99, not parameter ids
inline constexpr uint32_t PANEL_TIMER_MS = 50;
void lamp_set(int lamp, bool on);
bool lamp_get(int lamp);
// Lights the lamps of the current page and of the current mode 1..4.
void panel_refresh();
// All lamps dark first, then panel_refresh.
void panel_refresh_all();
// panel_refresh after 50 ms, unless already scheduled.
void panel_refresh_soon();
