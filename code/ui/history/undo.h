#pragma once
// The undo history of this surface's own writes. An action groups every write made between
// undo_action_begin and undo_action_end (a drag, a reset, a copy, an import, a restore), so
// that one undo takes all of it back. Nested calls join the outer action. Free of Qt.
//
// Writes made with no action open group by gesture: consecutive writes made for the same id
// (a fader dragged, a knob turned, the wheel or the encoder stepping one value) join one
// action while each comes within UNDO_GESTURE_MS of the one before; another id, a pause, an
// explicit action, an undo or a redo ends the gesture. The history records through the
// table's write observer, so every surface write counts however it was made and no value
// the mixer reported ever does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/scene_file.h"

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

// One control that writes several ids per move (an EQ handle: frequency and gain; the
// limiter's handle: threshold and ratio): the writes inside count as written for `key`, so
// the moves of one drag stay one gesture. Nested scopes keep the outer key.
class undo_gesture_scope {
  public:
    explicit undo_gesture_scope(uint16_t key);
    ~undo_gesture_scope();
    undo_gesture_scope(const undo_gesture_scope&) = delete;
    undo_gesture_scope& operator=(const undo_gesture_scope&) = delete;

  private:
    bool outer_;
};

inline constexpr int UNDO_ACTIONS_MAX = 200;
inline constexpr uint32_t UNDO_GESTURE_MS = 1000;

// Starts recording: installs the table's write observer (the table's reset removes it;
// undo_reset installs it again).
void undo_install();

// Actions that undo (or redo) would take back (or apply again), and the name the newest was
// begun with ("" for a gesture).
int undo_count();
int redo_count();
const char* undo_next_what();
const char* redo_next_what();

enum class undo_outcome : uint8_t {
    done,     // the values were written back (some may have been skipped)
    nothing,  // no action to take back
    locked,   // refused: the surface is locked, nothing moved
    busy,     // refused: an action is open
};

struct undo_result {
    undo_outcome outcome = undo_outcome::nothing;
    int written = 0;                // ids written
    std::vector<uint16_t> skipped;  // ids someone else changed since, left as they are
    std::string what;               // the name the action was begun with, "" for a gesture
    uint16_t first_id = 0;          // the id the action wrote first (names a gesture)
    int mode = 0;  // a stored mode whose replacement was started (its transfer tells the end)
};

// Writes the values before the newest action back through the table's write path (stored,
// sent, acknowledged, retried; the page told), and moves the action to the redo side. An id
// whose value is no longer the one the action left (the mixer reported another since) is
// skipped and named in the result; an action of which every id was skipped is dropped.
// Neither is recorded as an action of its own.
undo_result undo_last();
// Applies the action undone last again; ids changed since the undo are skipped likewise.
undo_result redo_last();

// Told whenever what undo or redo would do changes (the undo control shows it).
struct undo_hooks {
    virtual ~undo_hooks() = default;
    virtual void history_changed() {}
};
// Installs the hooks (not owned); null restores the default. The reset restores it too.
void undo_hooks_set(undo_hooks* hooks);

// An import replaces a stored mode, not the live values: its action keeps the mode as the
// import found it and as it left it. Recorded into the open action, else as one of its own.
void undo_record_mode(int mode, const scene_content& before, const scene_content& after);

// The scene transfer that puts a stored mode back. The program installs the pages' transfer;
// the default starts nothing.
struct undo_mode_ops {
    virtual ~undo_mode_ops() = default;
    // Starts replacing `mode` with `content`, provided the mode still holds `expected` (read
    // first; otherwise nothing is written and the transfer says so). `redo` chooses the
    // wording of its notices. False when it cannot start now (another transfer runs).
    virtual bool mode_replace(int mode, std::shared_ptr<const scene_content> expected,
                              std::shared_ptr<const scene_content> content, bool redo) {
        (void)mode, (void)expected, (void)content, (void)redo;
        return false;
    }
};
// Installs them (not owned); null restores the default. The reset restores it too.
void undo_mode_ops_set(undo_mode_ops* ops);
