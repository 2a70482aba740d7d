#pragma once
// The one confirmation the surface asks before an action that replaces many values at once (an
// equaliser reset, a channel copy, a mode save, a factory reset): the question, what it will
// change, and two finger-sized buttons. Cancel is the default: Enter, Escape, the close button
// cancel, a tap beside the panel does nothing; only the red action button goes ahead. While the
// surface is locked nothing is asked and the action button does nothing.
#include <QString>
#include <functional>

class QLabel;
class QWidget;
class modal_frame;
class strip_button;

struct confirm_request {
    QString question;  // "Reset the EQ of CH 3?"
    QString detail;    // what will be replaced
    QString action;    // the text of the red button
    std::function<void()> on_confirm;
    QString cancel = {};  // the cancel button's text in the page's own style; empty: "CANCEL"
};

// Opens the confirmation over the screen (beneath a pinned unlock screen); one that is already
// open is cancelled first. Returns false, asking nothing, while the surface is locked.
bool confirm_ask(confirm_request request);
// Closes the open confirmation without acting.
void confirm_cancel();
bool confirm_visible();

// The parts, for tests; all null before the first confirmation.
struct confirm_parts {
    modal_frame* frame = nullptr;
    QLabel* question = nullptr;
    QLabel* detail = nullptr;
    strip_button* action = nullptr;
    strip_button* cancel = nullptr;
};
confirm_parts confirm_dialog();

// How a confirmation names a strip: its long name, and its own name after it when it has one
// ("CH3 “Kick”"), cut at the end to CONFIRM_NAME_MAX characters with "…" so that one long word
// never runs past the panel.
inline constexpr int CONFIRM_NAME_MAX = 16;
QString confirm_strip_name(int type, int index);

// Drops the dialog (tests start fresh).
void confirm_dialog_reset();
