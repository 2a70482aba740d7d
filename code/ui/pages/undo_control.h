#pragma once
// The surface's undo and redo commands: the undo and redo tiles of the global bar and
// Ctrl+Z / Ctrl+Shift+Z call them. Each takes one action of the history back (or applies it
// again) and says so in a notice; one that finds a value the mixer changed since leaves it
// and names it, and while the surface is locked nothing moves and the notice says why.
#include <QString>

#include "history/undo.h"

class QWidget;

void undo_command();
void redo_command();

// The notice a command with that result shows (`redo` for the redo command).
QString undo_notice_text(const undo_result& r, bool redo);

// Ctrl+Z and Ctrl+Shift+Z on the window. A text field with the focus keeps them for its own
// text (it takes the shortcut's override first).
void undo_shortcuts_install(QWidget* window);
