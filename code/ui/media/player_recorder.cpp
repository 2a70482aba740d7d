// The player page's recorder panel, and the recording state with its lamp blink, which runs
// whether or not the page has been built.
#include <QLabel>
#include <QString>
#include <cstdio>

#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/media_scanner.h"
#include "media/player_parts.h"
#include "protocol/outbound.h"
#include "widgets/image_view.h"

namespace {

constexpr int DOT_DIM_OPA = 96;
constexpr int DOT_ZOOM = 512;  // twice the image: a lamp seen from a step away
constexpr uint32_t RECORD_NOTICE_MS = 3000;

// How a take ended, told once the module is idle again: saved when the recorder is still the
// source and the disk is still in, else why it stopped.
void tell_take_end(const QString& length) {
    if (media_play_device() == MEDIA_RECORDER && media_udisk_present()) {
        char text[128];
        std::snprintf(text, sizeof text, tr("录音已保存! 时长 %s"), length.toUtf8().constData());
        toast_show(text, COLOR_OK, RECORD_NOTICE_MS, nullptr, false);
    } else if (!media_udisk_present()) {
        toast_show(tr("录音中断: U盘已拔出!"), COLOR_ERROR, RECORD_NOTICE_MS, nullptr, false);
    } else {
        toast_show(tr("录音已停止!"), COLOR_HINT, RECORD_NOTICE_MS, nullptr, false);
    }
}

}  // namespace

namespace player_detail {

void set_record_dot(player_page_state* st, bool lit) {
    if (!st || !st->record_dot) return;
    st->record_dot->set_opacity(lit ? OPA_COVER : DOT_DIM_OPA);
}

void build_recorder_panel(player_page_state* st, QWidget* p) {
    flex_setup(p, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 32);
    // The record dot: dim while idle, lit and blinking with the panel lamp while recording.
    st->record_dot = new image_view(p);
    st->record_dot->set_source("res/media/img_record_small.png");
    st->record_dot->set_recolor(rgb888(PALETTE_RED_MAIN));
    st->record_dot->set_zoom(DOT_ZOOM);
    set_record_dot(st, g().recording);
    st->record_time = white_label(p, "00:00", 32);
    st->record_button = new QWidget(p);
    box_style(st->record_button, 240, 72, 0, OPA_COVER, COLOR_CONTROL, 8, 1);
    obj_set_border(st->record_button, 1, rgb565(COLOR_TILE_BORDER), OPA_COVER);
    obj_set_bg_pressed(st->record_button, rgb565(COLOR_PRESSED_RED), OPA_COVER);
    flex_setup(st->record_button, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    st->record_label = white_label(st->record_button, qtr("开始录音"), 24);
    obj_on_click(st->record_button, [] {
        if (g().lock_held) media_key(MEDIA_KEY_RECORD);
    });
}

void on_sub_state(int sub) {
    player_globals& s = g();
    player_page_state* st = state();
    if (sub == MEDIA_SUB_RECORDING) {
        s.recording = true;
        s.dot_lit = true;
        if (st) st->record_label->setText(qtr("保存"));
        set_record_dot(st, true);
        if (!ui_timer_exists(s.blink_timer))
            s.blink_timer = ui_timer_create(PLAYER_BLINK_MS, -1, [] {
                lamp_set(4, !lamp_get(4));
                g().dot_lit = !g().dot_lit;
                set_record_dot(state(), g().dot_lit);
            });
    } else if (sub == MEDIA_SUB_IDLE && s.recording) {
        s.recording = false;
        s.dot_lit = false;
        QString length = QStringLiteral("00:00");
        if (st) {
            length = st->record_time->text();
            st->record_label->setText(qtr("开始录音"));
            st->record_time->setText("00:00");
        }
        set_record_dot(st, false);
        ui_timer_delete(s.blink_timer);
        s.blink_timer = 0;
        panel_refresh_all();
        // Told once the frame that ended the take is read whole (its source and disk), or
        // when the module falls silent and its source goes.
        s.take_ended = true;
        s.take_length = length.toStdString();
    }
}

void tell_ended_take() {
    player_globals& s = g();
    if (!s.take_ended) return;
    s.take_ended = false;
    tell_take_end(QString::fromStdString(s.take_length));
}

}  // namespace player_detail
