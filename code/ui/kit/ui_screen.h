#pragma once
// The active screen and the top layer over it, where modal messages and the text entry live.
class QWidget;

// Makes `window` the active screen and creates the top layer over it: one transparent widget
// covering the window, kept above every other child. It passes input through except where a
// visible child of it accepts input (a modal message, the text entry). Called once by the host.
void ui_top_layer_set(QWidget* window);
QWidget* ui_screen();     // the active screen (the host window), or null
QWidget* ui_top_layer();  // the top layer, or null before ui_top_layer_set
// Re-reads which children of the top layer take input (after one changed its clickability;
// showing, hiding, moving and resizing them are noticed by themselves).
void ui_top_layer_refresh();
// Raises a child of the screen to the front, below the top layer (and below a pinned child).
void ui_screen_raise(QWidget* obj);
// Keeps a child of the screen above every other child (below the top layer) until unpinned
// with null: what opens later opens beneath it. Windows of the screen (file choosers) are
// hidden meanwhile and shown again when the pin is released.
void ui_screen_pin(QWidget* obj);
// Treats a child of the screen as such a window: hidden while a pin holds, shown again after
// (the surface's own file chooser, which must not wait beneath the unlock screen).
void ui_screen_hold_while_pinned(QWidget* obj);
QWidget* ui_screen_pinned();
