#pragma once
// Page numbers. The protocol names pages to the page framework by these numbers, so they live
// below both.

inline constexpr int PAGE_NONE = 29;

enum page_id : int {
    PAGE_HOME = 0,
    PAGE_HOME_LAYER = 1,
    PAGE_INPUT = 2,
    PAGE_OUTPUT = 3,
    PAGE_EFX = 4,
    PAGE_DCA = 5,
    PAGE_PLAYER = 6,
    PAGE_SETTING = 7,
    PAGE_SET_MODE = 8,
    PAGE_SET_COPY = 9,
    PAGE_NETWORK = 12,
    PAGE_SET_LANG = 13,
    PAGE_HISTORY = 14,
    PAGE_SET_SYS = 15,
    PAGE_CHARTS = 16,
    PAGE_OUTCOMP = 17,
    PAGE_OUTLINK = 18,
    PAGE_CHINFO = 19,
};

// Navigation arguments of the layer page.
inline constexpr int LAYER_ARG_CURRENT = -1;
inline constexpr int LAYER_ARG_KEEP = -2;
