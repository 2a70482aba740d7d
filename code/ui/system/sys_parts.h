#pragma once
// Building blocks the system pages share: labels, value fields, buttons, check boxes, rows,
// dialog layers, and the masked text of a secret.
#include <QString>
#include <cstdint>
#include <string_view>

class QLabel;
class QWidget;
class check_button;
class strip_button;

inline constexpr int SYS_FONT = 20;
inline constexpr int SYS_NAME_WIDTH = 160;
inline constexpr int SYS_BUTTON_HEIGHT = 48;

// A white label in the given font size (0: the pages' font).
QLabel* sys_label(const char* text, QWidget* parent, int font_px = 0);

// A clickable value field: black text on white, radius 6, padding 4; grey 0x8410 and not
// clickable while disabled (sys_field_set_enabled).
QLabel* sys_field(const QString& text, QWidget* parent);
void sys_field_set_enabled(QLabel* field, bool enabled);
bool sys_field_enabled(const QLabel* field);

// A push button with centred white text.
strip_button* sys_button(const char* text, QWidget* parent);

// A finger-sized check box or radio button (widgets/check_button.h) in the pages' font.
check_button* sys_check(const char* text, QWidget* parent);
check_button* sys_radio(const char* text, QWidget* parent);

// A row: flex row, full width, content height, cross and track centred, gap 8.
QWidget* sys_row(QWidget* parent, int gap = 8);

// A dialog's layer over the whole parent in the panel colour, taking every tap beneath it.
QWidget* sys_window_layer(QWidget* parent);
// Shows the layer over its parent (raised on the screen's own stack when it is the screen's).
void sys_bring_to_front(QWidget* layer);

// One "*" per character of a secret, so its length shows but never its content.
QString sys_stars(std::string_view secret);
