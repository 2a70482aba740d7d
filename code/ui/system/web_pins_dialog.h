#pragma once
// The web remote's PINs on the surface: one row per aux output and one for the engineer, each
// saying only whether a PIN is given; a tap types a new one (masked), an empty text clears it.
// The PINs are stored by the web remote, reached through web_pin_ops (installed by the
// program), so this page never holds or shows one after it is typed.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

class QLabel;
class strip_button;

inline constexpr int WEB_PIN_ROWS = 9;  // aux outputs 1..8, then the engineer

struct web_pin_ops {
    // Stores a row's PIN ("" clears it); false when it is refused (another row's PIN, or the
    // file cannot be written). The form, 4 to 8 digits, is checked here first.
    std::function<bool(int row, std::string_view pin)> set;
    std::function<bool(int row)> is_set;
    // The address phones open ("" while the web remote is off).
    std::function<std::string()> address;
};
void web_pin_ops_set(web_pin_ops ops);

void web_pins_dialog_open(QWidget* parent);
void web_pins_dialog_close();
bool web_pins_dialog_visible();

struct web_pins_dialog_parts {
    QPointer<QWidget> layer;
    QLabel* title = nullptr;
    QLabel* address = nullptr;
    QLabel* names[WEB_PIN_ROWS] = {};
    QLabel* fields[WEB_PIN_ROWS] = {};
    strip_button* close = nullptr;
};
const web_pins_dialog_parts& web_pins_dialog();
// Drops the dialog (tests).
void web_pins_dialog_reset();
