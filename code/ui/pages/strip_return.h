#pragma once
// Where the back image of a strip page leads: back to where the user came from. The home
// page and the send overview of an output or an effect set a hand-over only around the
// navigation that opens a strip page; the page takes it when shown, so its back image returns
// to the home page, or to the overview's strip, instead of the layer page.
#include "model/page_ids.h"

struct strip_return {
    int type = 0;    // 3 aux output, 2 effect: that strip's overview; anything else: `page`
    int index = -1;  // that strip's index
    // The page the user came from to the strip page (or to the overview's strip page):
    // PAGE_HOME, or the layer page for anything else.
    int page = PAGE_HOME_LAYER;
};

// Set by the opener just before its nav_to, cleared (to {}) right after it.
void strip_return_handover_set(strip_return r);
strip_return strip_return_handover();

// How the output and effect pages reopen their overview for a strip; until a page registers
// one, going back only navigates to that strip's page.
using strip_return_opener = void (*)(int index);
void strip_return_set_opener(int type, strip_return_opener fn);

// The back image: to the overview's strip page and its overview (which hands `page` on, so
// its own back still leads where the user came from), or to the home page, or to the layer
// page (shown layer kept), with the panel lamps refreshed.
void strip_return_go(strip_return r);

// Forgets the hand-over and the openers (tests).
void strip_return_reset();
