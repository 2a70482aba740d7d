#pragma once
// The local show on the screen: Demo loads it and keeps it written as it is edited; on
// connecting to a mixer, once the mixer has been read, a local show with edits that differ
// from the mixer is offered: keep the mixer (the default: nothing is written) or send the
// local show, after the list of every difference by strip. Sending is one undoable action and
// waits while the surface is locked.
class QWidget;
class strip_button;

inline constexpr unsigned OFFLINE_POLL_MS = 200;

// "Demo" of the device list: loads the local show into the mirror and watches for edits.
void offline_demo_start();
// A mixer is being connected (before its full read): the last Demo edits are written and the
// choice waits for the read to end.
void offline_connect_begin();

// The choice on the screen, or null; its buttons.
QWidget* offline_choice_overlay();
strip_button* offline_choice_keep_button();
strip_button* offline_choice_send_button();
// "Keep the mixer" and "Send the local show".
void offline_choice_keep();
void offline_choice_send();
// A send under way (waiting for the unlock or for the mixer's acknowledgements).
bool offline_send_running();

// The end of the program: the last Demo edits are written and the writer waited for.
void offline_choice_finish();
// Drops the timer, the choice and a send (tests start fresh); the session's writer is joined.
void offline_choice_reset();
