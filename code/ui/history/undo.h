#pragma once
// The undo history of this surface's own writes. An action groups every write made between
// undo_action_begin and undo_action_end (a drag, a reset, a copy, an import, a restore), so
// that one undo takes all of it back. Nested calls join the outer action. Free of Qt.

void undo_action_begin(const char* what);
void undo_action_end();

// Whether an action is open (between the outermost begin and its end).
bool undo_action_open();

// Ends every open action and forgets the history, as at start.
void undo_reset();

// Ends an action on leaving scope, so an early return cannot leave it open.
class undo_action_scope {
  public:
    explicit undo_action_scope(const char* what) { undo_action_begin(what); }
    ~undo_action_scope() { undo_action_end(); }
    undo_action_scope(const undo_action_scope&) = delete;
    undo_action_scope& operator=(const undo_action_scope&) = delete;
};
