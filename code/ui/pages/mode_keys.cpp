/*
 * Turns a panel key into a recall or save through the mode page's shared operation, and blinks the
 * key's lamp from a timer of its own. The blink runs a fixed count and does not follow the
 * operation's outcome.
 */
#include "pages/mode_keys.h"

#include "core/log.h"
#include "kit/ui_timer.h"
#include "pages/mode_page.h"
#include "protocol/engine.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"

namespace {

constexpr int MODE_LAMPS = 4;

struct blink_state {
    ui_timer_id timer = 0;
    int left = 0;
    int lamp = 0;
};

blink_state& blink() {
    static blink_state b;
    return b;
}

void blink_tick() {
    blink_state& b = blink();
    // Lamp k is lit while the remaining count is odd; at zero the mode lamps show the mode.
    if (--b.left > 0) {
        // From 10 the first tick leaves 9, so the lamp lights at 9, 7, 5, 3 and 1, and the tenth
        // tick ends the blink.
        lamp_set(b.lamp, b.left % 2 == 1);
        return;
    }
    ui_timer_delete(b.timer);
    b.timer = 0;
    for (int i = 0; i < MODE_LAMPS; ++i)
        lamp_set(i, false);
    const int current = param_get(PARAM_CURRENT_MODE);
    // Modes count from 1 and lamps from 0; a current mode above 4 leaves the four lamps dark.
    if (current >= 1 && current <= MODE_LAMPS) lamp_set(current - 1, true);
}

void blink_start(int k) {
    blink_state& b = blink();
    for (int i = 0; i < MODE_LAMPS; ++i)
        lamp_set(i, false);
    b.lamp = k;
    b.left = MODE_BLINK_TICKS;
    b.timer = ui_timer_create(MODE_BLINK_PERIOD_MS, -1, blink_tick);
}

}  // namespace

bool mode_key_blink_running() {
    return ui_timer_exists(blink().timer);
}

bool mode_key_recall(int k) {
    // Tested before anything changes, so a refused key moves neither tile nor lamp.
    if (k < 0 || k >= MODE_LAMPS || mode_op_running() || mode_recall_pending()) return false;
    mode_page_select(k + 1);
    mode_op_start(k + 1, false);
    blink_start(k);
    return true;
}

bool mode_key_save(int k) {
    log_printf("save scene %d\n", k + 1);
    if (k < 0 || k >= MODE_LAMPS || mode_op_running() || mode_save_pending()) return false;
    mode_page_select(k + 1);
    mode_op_start(k + 1, true);
    blink_start(k);
    return true;
}

void mode_keys_reset() {
    blink_state& b = blink();
    ui_timer_delete(b.timer);
    b.timer = 0;
}
