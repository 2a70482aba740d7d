#pragma once
// Puts every piece of process-wide state of the user interface back to how a fresh process
// starts, after core_state_reset (app/core_reset.h). UI tests call it first thing, and again
// before they destroy their window.
//
// Covered besides the Qt-free state: the text entry (ended, icon hidden), the page framework
// (root host, every registry slot empty, current layer 0, navigation services), the device
// list's discovery, the kit (message box, loading box, notice overlay, timers, top layer and
// screen) and the asset caches with their font folder.
//
// Not covered: widgets, which belong to the window that holds them (the pages' and the global
// bar's own records go with them), and the application's default font set by fonts_preload.
void ui_state_reset();
