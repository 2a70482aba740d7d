// The player page's recorder panel, and the recording state with its lamp blink, which runs
// whether or not the page has been built.
#include <QLabel>

#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/media_scanner.h"
#include "media/player_parts.h"
#include "protocol/outbound.h"
#include "widgets/image_view.h"

namespace player_detail {

void build_recorder_panel(player_page_state* st, QWidget* p) {
    flex_setup(p, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 32);
    auto* icon = new image_view(p);
    icon->set_source("res/media/img_record_small.png");
    icon->set_recolor(rgb888(PALETTE_RED_MAIN));
    st->record_time = white_label(p, "00:00", 32);
    st->record_button = new QWidget(p);
    box_style(st->record_button, 240, 72, 0, OPA_COVER, COLOR_CONTROL, 8, 1);
    obj_set_border(st->record_button, 1, rgb565(COLOR_TILE_BORDER), OPA_COVER);
    obj_set_bg_pressed(st->record_button, rgb565(COLOR_PRESSED_RED), OPA_COVER);
    flex_setup(st->record_button, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    st->record_label = white_label(st->record_button, qtr("开始录音"), 24);
    // The key sends the same code for starting and for saving, and touches no label itself. The
    // text changes when the module reports its new state through on_sub_state, and the time when
    // on_progress runs.
    obj_on_click(st->record_button, [] {
        if (g().lock_held) media_key(MEDIA_KEY_RECORD);
    });
}

// Recording state lives in the globals, so it is tracked with no page built; the labels are
// touched only when a page record exists.
void on_sub_state(int sub) {
    player_globals& s = g();
    player_page_state* st = state();
    if (sub == MEDIA_SUB_RECORDING) {
        s.recording = true;
        if (st) st->record_label->setText(qtr("保存"));
        // The recording state can be reported repeatedly. The check keeps one blink timer, since a
        // second one would flip lamp 4 back and lose the first timer's id.
        if (!ui_timer_exists(s.blink_timer))
            s.blink_timer = ui_timer_create(PLAYER_BLINK_MS, -1, [] { lamp_set(4, !lamp_get(4)); });
    } else if (sub == MEDIA_SUB_IDLE && s.recording) {
        // Idle counts only after a recording, so an idle report at other times leaves labels and
        // lamps alone.
        s.recording = false;
        if (st) {
            st->record_label->setText(qtr("开始录音"));
            st->record_time->setText("00:00");
        }
        // Stopped before the refresh, because the last blink may have left lamp 4 in either state.
        ui_timer_delete(s.blink_timer);
        s.blink_timer = 0;
        panel_refresh_all();
    }
}

}  // namespace player_detail
