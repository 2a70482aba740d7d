#pragma once
// Headphone volume (parameter 2053) in a pop-up on the top layer, hidden 2 s after the last
// update.
#include <cstdint>

class QLabel;
class QWidget;

inline constexpr uint32_t HEADPHONE_POPUP_MS = 2000;

void headphone_popup_show();
QWidget* headphone_popup();
QLabel* headphone_popup_label();
// Drops the pop-up and its timer (tests start fresh).
void headphone_popup_reset();
