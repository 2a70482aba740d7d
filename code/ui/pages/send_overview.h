#pragma once
// The send overview (page 19, "chinfo"): every input channel and effect as a tile with its
// meters and its send level into one destination, an aux output or an effect. It lives in the
// sub-host of the output page and of the effect page; the hosting page's input button opens it
// and then names the destination.
#include "pages/page_framework.h"

extern const page_desc send_overview_desc;

// The destination of the overview last created: type STRIP_AUX (aux output `index`) or
// STRIP_EFFECT (effect `index`). Kept until the next call.
void send_overview_set_destination(int type, int index);
