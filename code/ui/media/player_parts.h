#pragma once
// State and helpers the player page's source files share: the page and its lock, the source
// choice, the browser, the transport, the recorder and Bluetooth. Not for use outside media/.
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "kit/ui_timer.h"
#include "media/media_scanner.h"
#include "media/player_page.h"

class QLabel;
class QWidget;
class image_view;

namespace player_detail {

inline constexpr uint16_t COLOR_TRANSPORT_PRESSED = 0x2DBE;

// Process-wide: lives with the program, not with the page object.
struct player_globals {
    bool scan_blocked = false;
    bool disk_present = false;
    bool recording = false;
    bool dot_lit = false;     // the record dot's blink phase
    bool take_ended = false;  // a take ended and has not been told yet
    std::string take_length;
    bool lock_held = false;
    ui_timer_id blink_timer = 0;
    ui_timer_id lock_timer = 0;
    bool guard = false;
    uint32_t guard_ms = 0;
    QPointer<QWidget> page;
};

player_globals& g();
// The page's record once the page exists, else null.
player_page_state* state();

QString qtr(const char* source);
QLabel* white_label(QWidget* parent, const QString& text, int font_px);
QWidget* plain_box(QWidget* parent, int w, int h);
// An icon recoloured white that takes taps and shows `pressed` while held.
image_view* icon_button(QWidget* parent, const char* image, uint16_t pressed,
                        std::function<void()> on_click);

// ---- Source choice (player_source.cpp) ----
void show_mode(player_page_state* st, int type);
// The type the module is in, as the page shows it.
int module_type();
void set_guard();
// The user (or a navigation) picks a source: its entry and panel, then the module's command.
void pick_mode(player_page_state* st, int type);
// Shows the module's source unless the user picked one moments ago.
void follow_module_source(player_page_state* st);
void build_source_dropdown(player_page_state* st, QWidget* parent);
// The drop-down's entries in the current language, and its width for them.
void source_dropdown_retranslate(player_page_state* st);
void on_play_device(int code);

// ---- Browser (player_browser.cpp): the left and middle columns of the USB player ----
void build_browser(player_page_state* st, QWidget* panel);
void browser_reset(player_page_state* st);
void scan_begin(player_page_state* st);
// Shows the folder and row of the playing song.
void resync(player_page_state* st);
void on_file_found(const media_node* folder, const char* name, uint32_t entry_id, uint16_t item,
                   bool first_in_folder);
void on_scan_finished(int count, int reason);
void on_disk_attached();
void on_disk_removed();

// ---- Transport (player_transport.cpp): the right column of the USB player ----
void build_transport(player_page_state* st, QWidget* panel);
// Song number, times and progress back to zero.
void transport_reset(player_page_state* st);
void on_raw_status(const uint8_t* status);
void on_progress(int total, int number, int minutes, int seconds, int type, bool repeat_one);
void on_extra_status(int a, int b, int c, uint32_t x, uint32_t y);

// ---- Recorder (player_recorder.cpp) ----
void build_recorder_panel(player_page_state* st, QWidget* p);
// The record dot lit (recording, blink on) or dim.
void set_record_dot(player_page_state* st, bool lit);
void on_sub_state(int sub);
// Tells how the take that just ended ended (saved, or why it stopped), once.
void tell_ended_take();

// ---- Bluetooth (player_bluetooth.cpp) ----
void build_bluetooth_panel(player_page_state* st, QWidget* p);
void set_bt_status(player_page_state* st, bool connected);
void on_bluetooth(bool connected, bool playing);

}  // namespace player_detail
