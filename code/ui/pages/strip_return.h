#pragma once
// Where the back image of a strip page leads. The send overview of an output or an effect
// opens a channel's page and sets the hand-over only around that navigation; the page takes it
// when shown, so its back image returns to the overview's strip instead of the layer page.

struct strip_return {
    int type = 0;    // 3 aux output, 2 effect, anything else: the layer page
    int index = -1;  // that strip's index
};

// Set by the overview just before its nav_to, cleared (to {}) right after it.
void strip_return_handover_set(strip_return r);
strip_return strip_return_handover();

// How the output and effect pages reopen their overview for a strip; until a page registers
// one, going back only navigates to that strip's page.
using strip_return_opener = void (*)(int index);
void strip_return_set_opener(int type, strip_return_opener fn);

// The back image: to the overview's strip page and its overview, or the layer page (shown
// layer kept) with the panel lamps refreshed.
void strip_return_go(strip_return r);

// Forgets the hand-over and the openers (tests).
void strip_return_reset();
