#pragma once
// Page 6 ("player"): the media module's player and recorder. It follows the module's source
// (USB-disk player with a folder and song browser, recorder, Bluetooth, USB sound card,
// S/PDIF), fills the browser from disk scans, sends the module's commands and holds the player's
// client lock in parameters 2282..2290 while it is used. Its parts are split over player_*.cpp
// (player_parts.h); the headphone pop-up is in headphone_popup.h.
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui_timer.h"
#include "pages/page_framework.h"

class QLabel;
class disc;
class drop_down;
class image_view;
class stack_view;
class text_list;

// Mode drop-down entries, in order.
struct player_mode {
    int type;          // 2 USB player, 5 recorder, 6 Bluetooth, 522 optical input
    const char* text;  // Chinese source text
};
inline constexpr int PLAYER_MODE_COUNT = 4;
extern const player_mode player_modes[PLAYER_MODE_COUNT];
// Panels, by type: USB player, recorder, Bluetooth, USB sound card, optical, coaxial.
inline constexpr int PLAYER_PANEL_COUNT = 6;
extern const int player_panel_types[PLAYER_PANEL_COUNT];
// Text of a source type ("U盘播放" ... or "undef"), before translation.
const char* player_type_text(int type);

inline constexpr uint16_t PARAM_PLAYER_LOCK_FIRST = 2282;  // holder, bit 15 = held
inline constexpr uint16_t PARAM_PLAYER_CLIENT_FIRST = 2286;
inline constexpr uint16_t PARAM_PLAYER_LOCK_ALIVE = 2290;
inline constexpr uint32_t PLAYER_LOCK_PERIOD_MS = 1000;
inline constexpr uint32_t PLAYER_MODE_GUARD_MS = 3000;
inline constexpr uint32_t PLAYER_PLAY_DELAY_MS = 1000;
inline constexpr uint32_t PLAYER_TOUCH_HOLD_MS = 10000;
inline constexpr uint32_t PLAYER_BLINK_MS = 500;
inline constexpr uint32_t PLAYER_REFRESH_SPIN_MS = 80;
inline constexpr int PLAYER_ROW_HEIGHT = 56;

// One folder row's songs.
struct player_song {
    uint32_t entry_id;
    std::string name;  // at most 99 characters
};
struct player_folder {
    std::string name;
    std::vector<player_song> songs;
};

// The page's private record.
class player_page_state : public QObject {
    Q_OBJECT
  public:
    explicit player_page_state(QWidget* page) : QObject(page), page(page) {}

    QWidget* page;
    QWidget* busy_overlay = nullptr;
    QLabel* busy_label = nullptr;
    image_view* back = nullptr;
    drop_down* mode_dropdown = nullptr;
    stack_view* panels = nullptr;
    QWidget* panel[PLAYER_PANEL_COUNT] = {};

    // USB player panel
    QWidget* leave_button = nullptr;
    QWidget* page_up_button = nullptr;
    QWidget* page_down_button = nullptr;
    QLabel* leave_label = nullptr;
    QLabel* page_up_label = nullptr;
    QLabel* page_down_label = nullptr;
    image_view* repeat_button = nullptr;
    QLabel* path_label = nullptr;
    QWidget* scan_box = nullptr;
    QLabel* scanned_label = nullptr;
    QLabel* total_label = nullptr;
    QWidget* refresh_button = nullptr;
    QWidget* refresh_icon = nullptr;
    text_list* folder_list = nullptr;
    text_list* file_list = nullptr;
    disc* disc_view = nullptr;
    QLabel* number_label = nullptr;
    QLabel* total2_label = nullptr;
    QLabel* type_label = nullptr;
    QLabel* elapsed_label = nullptr;
    QLabel* length_label = nullptr;
    QWidget* progress_bar = nullptr;
    image_view* prev_button = nullptr;
    image_view* play_button = nullptr;
    image_view* next_button = nullptr;

    // Recorder and Bluetooth panels
    image_view* record_dot = nullptr;
    QLabel* record_time = nullptr;
    QWidget* record_button = nullptr;
    QLabel* record_label = nullptr;
    QLabel* bt_status = nullptr;
    image_view* bt_prev = nullptr;
    image_view* bt_play = nullptr;
    image_view* bt_next = nullptr;

    bool playing = false;
    int module_total = 0;
    int last_number = -1;
    uint32_t playing_id = 0;
    int el_min = 0, el_sec = 0, len_min = 0, len_sec = 0;
    int scanned_count = 0;
    int file_type = -1;
    int progress = 0;  // 0..100
    bool interacting = false;
    uint32_t pending_play_id = 0;
    int32_t refresh_angle = 0;  // tenths of a degree
    std::vector<std::unique_ptr<player_folder>> folders;
    int shown_folder = -1;  // folder whose songs the file list holds
    ui_timer_id play_timer = 0;
    ui_timer_id touch_timer = 0;
    ui_timer_id spin_timer = 0;
};

extern const page_desc player_page_desc;

// Registers the page's media callbacks (at start, before any media frame).
void player_page_register();
// Process-wide state of the page (lock, disk, recording, guard, timers) back to a fresh start.
void player_page_reset();

player_page_state* player_page_state_get();
bool player_lock_held();
bool player_scan_blocked();
bool player_recording();
// True when the player is free for this surface by parameters 2282..2290.
bool player_lock_free();
// Angle of the refresh icon in tenths of a degree.
int32_t player_refresh_angle();
