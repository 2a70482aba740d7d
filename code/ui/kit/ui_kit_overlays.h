#pragma once
// Overlays on the screen and its top layer: the message box, the loading box and the notice
// overlay.
#include <cstdint>

class QFont;
class QLabel;
class QWidget;

inline constexpr int TOAST_FONT_PX = 20;

// Shows text in a box centred on the top layer for duration_ms (polled every 100 ms); a modal
// box absorbs every touch meanwhile. font null = TOAST_FONT_PX, the size of the pages' text.
// Returns the container.
QWidget* toast_show(const char* text, uint16_t text_color, uint32_t duration_ms, const QFont* font,
                    bool modal);
void toast_hide();
bool toast_visible();
const QLabel* toast_label();  // the message label, null before the first message

// The dimming overlay with a spinner that shows loading progress; removed by loading_box_hide,
// or after 10 s, replaced by the modal message "加载失败！".
void loading_box_show();
void loading_box_hide();
bool loading_box_visible();

// Creates the busy overlay and its label hidden (once, at start).
void notice_overlay_create();
QWidget* notice_overlay();
QLabel* notice_label();

// Drops the message box, loading box, notice overlay and every kit timer (tests start fresh).
void ui_kit_reset();
