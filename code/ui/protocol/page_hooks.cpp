/*
 * Keeps the one page_hooks object that the engine talks to and supplies the logging bodies used
 * where nothing else is installed. An implementation that overrides only some of these methods
 * still logs the rest.
 */
#include "protocol/page_hooks.h"

#include "core/hook_slot.h"
#include "core/log.h"

namespace {
hook_slot<page_hooks> slot;
}  // namespace

// The object is not owned, so whoever installed it has to install another one, or null, before
// destroying it.
void page_hooks_set(page_hooks* hooks) {
    slot.set(hooks);
}

page_hooks& page_hooks_get() {
    return slot.get();
}

// The defaults stand in for a surface without screens: they only say what they received.

void page_hooks::nav_to(int page, int arg) {
    log_debug("[hook] nav_to %d %d\n", page, arg);
}
void page_hooks::layer_next() {
    log_debug("[hook] layer_next\n");
}
void page_hooks::page_key(uint16_t key) {
    log_debug("[hook] page_key %u\n", key);
}
void page_hooks::page_encoder(int control, int16_t value) {
    log_debug("[hook] page_encoder %d %d\n", control, value);
}
void page_hooks::strip_name_changed(int slot, const char* name) {
    log_debug("[hook] strip_name_changed %d '%s'\n", slot, name);
}
void page_hooks::mode_name_changed(int mode, const char* name) {
    log_debug("[hook] mode_name_changed %d '%s'\n", mode, name);
}
void page_hooks::strip_names_refresh() {
    log_debug("[hook] strip_names_refresh\n");
}
void page_hooks::loading_box_hide() {
    log_debug("[hook] loading_box_hide\n");
}
void page_hooks::identity_notice(const char* text) {
    log_debug("[hook] identity_notice '%s'\n", text);
}
