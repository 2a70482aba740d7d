// The player page's Bluetooth panel: the connection state and the module's keys.
#include <QLabel>

#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/media_scanner.h"
#include "media/player_parts.h"
#include "widgets/image_view.h"

namespace player_detail {

// The handlers only send a key and leave the play icon as it is; on_bluetooth changes it once the
// module reports.
void build_bluetooth_panel(player_page_state* st, QWidget* p) {
    flex_setup(p, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 32);
    st->bt_status = white_label(p, qtr("未连接"), 24);
    auto* icon = new image_view(p);
    icon->set_source("res/media/img_bluetooth.png");
    auto* row = plain_box(p, size_pct(50), SIZE_CONTENT);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 0);
    // The lock is read at the tap, not when the panel is built, so a surface that has since lost
    // the player sends nothing.
    st->bt_prev = icon_button(row, "res/media/png_icon_prev_song.png", COLOR_TRANSPORT_PRESSED, [] {
        if (g().lock_held) media_key(MEDIA_KEY_PREVIOUS);
    });
    st->bt_play = icon_button(row, "res/media/png_icon_play.png", COLOR_TRANSPORT_PRESSED, [] {
        if (g().lock_held) media_key(MEDIA_KEY_BT_PLAY_PAUSE);
    });
    st->bt_next = icon_button(row, "res/media/png_icon_next_song.png", COLOR_TRANSPORT_PRESSED, [] {
        if (g().lock_held) media_key(MEDIA_KEY_NEXT);
    });
}

// The text is looked up again on each call, so player_show can use this to apply a language change
// too.
void set_bt_status(player_page_state* st, bool connected) {
    st->bt_status->setText(qtr(connected ? "已连接" : "未连接"));
    obj_set_text_color(st->bt_status, rgb565(connected ? COLOR_OK : COLOR_WHITE));
}

void on_bluetooth(bool connected, bool playing) {
    player_page_state* st = state();
    if (!st) return;
    // The icon shows what the next tap does: pause while music plays, play otherwise.
    st->bt_play->set_source(playing ? "res/media/png_icon_pause.png"
                                    : "res/media/png_icon_play.png");
    set_bt_status(st, connected);
}

}  // namespace player_detail
