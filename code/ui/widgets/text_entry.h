#pragma once
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

// In-place text editing: an edit box laid over an area of the screen, pre-filled and all
// selected. Enter commits, Escape cancels, a tap outside the box commits or cancels by
// TEXT_ENTRY_COMMIT_OUTSIDE. At most one edit is active. The box and its shade live on the top
// layer (kit/ui_kit.h: ui_top_layer_set must have been called).

// edit_flags: bits 0-7 are the caller's index, handed back.
inline constexpr uint16_t TEXT_ENTRY_COMMIT_OUTSIDE = 0x8000;  // a tap outside commits
inline constexpr uint16_t TEXT_ENTRY_ALLOW_EMPTY = 0x4000;     // an empty text is committed
inline constexpr uint16_t TEXT_ENTRY_PASSWORD = 0x2000;        // typed characters are masked
inline constexpr int TEXT_ENTRY_MAX_BYTES = 255;

// The committed text is UTF-8 without carriage returns, at most 255 bytes, never a split
// character; it stays valid until the next edit ends. index = flags & 0xFF.
using text_commit_fn =
    std::function<void(QWidget* target, uint16_t id, int index, void* user, const char* text)>;
using text_icon_fn = std::function<void(QWidget* target, uint16_t id, uint16_t flags, void* user)>;

// Starts an edit over `area` (display pixels, inclusive corners) or over the target's own area.
// A running edit ends without a callback.
void text_entry_begin(text_commit_fn on_commit, std::optional<QRect> area, QWidget* target,
                      uint16_t id, uint16_t flags, void* user, const char* initial_text);
// Limits the running edit to max_bytes of UTF-8 (at most TEXT_ENTRY_MAX_BYTES): a longer
// start text is cut, typing stops there. Every edit starts with TEXT_ENTRY_MAX_BYTES.
void text_entry_set_max_bytes(int max_bytes);
void text_entry_commit();
void text_entry_cancel();
bool text_entry_active();

// The pencil icon at the right edge of an editable field; tapping it calls on_icon. With
// on_screen the area is in display pixels and the icon lies on the screen, otherwise it becomes
// a child of the target.
void text_entry_show_icon(text_icon_fn on_icon, std::optional<QRect> area, bool on_screen,
                          QWidget* target, uint16_t id, uint16_t flags, void* user);
void text_entry_hide_icon();

// The edit box and the pencil icon (null before first use), for the host and for tests.
QLineEdit* text_entry_editor();
QWidget* text_entry_icon();

// Cuts UTF-8 text to at most max_bytes without splitting a character; returns the new length.
int utf8_cut_length(const char* text, int length, int max_bytes);
