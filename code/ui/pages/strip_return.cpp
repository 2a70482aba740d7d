/*
 * Takes the back image of a strip page to its target. The hand-over is one shared value that is
 * set only while the navigation runs, so the opened page must read it during that call.
 */
#include "pages/strip_return.h"

#include "model/page_ids.h"
#include "model/strip_model.h"
#include "pages/page_framework.h"
#include "protocol/outbound.h"

namespace {

strip_return handover;
strip_return_opener openers[2] = {};  // effect, aux output

// Null for other types, which sends strip_return_go on to the home or layer page.
strip_return_opener* opener_of(int type) {
    if (type == STRIP_EFFECT) return &openers[0];
    if (type == STRIP_AUX) return &openers[1];
    return nullptr;
}

}  // namespace

void strip_return_handover_set(strip_return r) {
    handover = r;
}

strip_return strip_return_handover() {
    return handover;
}

void strip_return_set_opener(int type, strip_return_opener fn) {
    if (strip_return_opener* o = opener_of(type)) *o = fn;
}

void strip_return_go(strip_return r) {
    if (strip_return_opener* o = opener_of(r.type)) {
        // Type 0 drops the strip and keeps only `page`, so the next back does not return here.
        strip_return_handover_set({0, -1, r.page});
        if (*o)
            (*o)(r.index);
        else
            nav_to(strip_page_of(r.type), r.index);
        strip_return_handover_set({});
        return;
    }
    if (r.page == PAGE_HOME)
        nav_to(PAGE_HOME, 0);
    else
        nav_to(PAGE_HOME_LAYER, LAYER_ARG_KEEP);
    panel_refresh_all();
}

void strip_return_reset() {
    handover = {};
    openers[0] = openers[1] = nullptr;
}
