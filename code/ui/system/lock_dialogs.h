#pragma once
// Password change and the surface lock. The password lives only in the data center: the
// dialogs send what the user typed (typed masked, shown as one "*" per character) and learn
// the outcome from the command result and from the lock state, parameter 2291.
#include <QPointer>
#include <array>
#include <string>

class QLabel;
class QWidget;
class strip_button;

inline constexpr int PASSWORD_MAX_CHARS = 8;
inline constexpr uint32_t PASSWORD_NOTICE_MS = 3000;
// How long the data center's answer to a password change or a lock shows.
inline constexpr uint32_t PASSWORD_RESULT_MS = 1500;

struct password_dialog_parts {
    QPointer<QWidget> layer;
    QLabel* title = nullptr;
    std::array<QLabel*, 3> names{};
    std::array<QLabel*, 3> fields{};  // current, new, confirm
    std::array<std::string, 3> texts;
    strip_button* change = nullptr;
    strip_button* cancel = nullptr;
};

struct lock_dialog_parts {
    QPointer<QWidget> layer;
    QLabel* sign = nullptr;     // the padlock
    QLabel* title = nullptr;    // "Lock the Surface", or "Surface Locked" on the unlock screen
    QLabel* refusal = nullptr;  // red, empty until the data center refuses a password
    QLabel* name = nullptr;
    QLabel* field = nullptr;
    std::string text;
    strip_button* action = nullptr;
    strip_button* cancel = nullptr;
};

// Opens the change-password dialog (built on first use) with empty fields, in front.
void password_dialog_open(QWidget* parent);
void password_dialog_close();
bool password_dialog_visible();
// The data center's answer to a password change: a notice, and the dialog closes on success.
void password_change_result(bool ok);
const password_dialog_parts& password_dialog();

// lock_mode true: the user locks (with a way back); false: the surface is locked and the
// dialog, without cancel, covers everything until the data center unlocks.
void lock_dialog_open(bool lock_mode);
bool lock_dialog_visible();
const lock_dialog_parts& lock_dialog();
// The data center's answer to a lock or unlock: only a refusal is told, in the lock dialog
// when it is up (its field emptied for the next try), else as a message.
void lock_command_result(bool ok);
// Parameter 2291 changed its truth.
void lock_state_changed(bool locked);
// Hides the lock dialog and clears unlock_screen_up.
void unlock_done();

// True while the unlock screen is shown; the lock rule (surface_locked) includes it.
bool unlock_screen_up();

// Forgets the dialogs and the flag (tests start fresh).
void lock_dialogs_reset();
