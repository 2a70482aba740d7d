/*
 * Assembles the player page from its source drop-down and six stacked panels, and claims the
 * player for this surface through shared parameters. player_create fills a player_page_state owned
 * by the page widget; state() finds it again for module callbacks such as on_sub_state, which can
 * run with no page built. Showing the page runs lock_check, which either keeps the claim alive
 * with a timer or covers the page with the busy overlay. The lock flag, timers and recording state
 * sit in g(), so they outlast a visit to the page.
 */
#include "media/player_page.h"

#include <QLabel>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/headphone_popup.h"
#include "media/media_scanner.h"
#include "media/player_parts.h"
#include "protocol/param_table.h"
#include "widgets/drop_down.h"
#include "widgets/image_view.h"

using namespace player_detail;

namespace {

constexpr uint16_t COLOR_MEDIA_PAGE = 0x52F4;
constexpr int TOP_ROW_HEIGHT = 64;
constexpr int BACK_BOX_WIDTH = 160;
// Leaves 128 by 32 for the back icon: 160 - 2 * 16 across and 64 - 2 * 16 down.
constexpr int BACK_PAD = 16;
constexpr int BUSY_DIM_OPA = 204;
const char* const BUSY_TEXT = "多媒体播放器正在被其他客户端使用中.";

// ---- Lock -------------------------------------------------------------------------------------

bool lock_free_now() {
    // Free means one of three things: no holder is marked, the alive parameter is 0 even though a
    // holder is still written, or the holder is this surface itself.
    if (!(param_get(PARAM_PLAYER_LOCK_FIRST) & 0x8000)) return true;
    if (param_get(PARAM_PLAYER_LOCK_ALIVE) == 0) return true;
    for (int i = 0; i < 4; ++i) {
        uint16_t holder = param_get(PARAM_PLAYER_LOCK_FIRST + i);
        uint16_t self = param_get(PARAM_PLAYER_CLIENT_FIRST + i);
        // Bit 15 of the first word is the held mark and not part of the identity, so both sides
        // drop it: a holder word 0x9234 matches a client word 0x1234.
        if (i == 0) {
            holder &= 0x7FFF;
            self &= 0x7FFF;
        }
        if (holder != self) return false;
    }
    return true;
}

void show_busy(player_page_state* st) {
    if (!st) return;
    st->busy_label->setText(qtr(BUSY_TEXT));
    st->busy_overlay->show();
    st->busy_overlay->raise();
}

// Stores 1 again on every tick while the claim is needed. A running scan, or a recording made
// under the lock, keeps the claim after the user has left the page; the first tick that finds no
// such reason deletes the timer and stores 0, which lock_free_now reads as free.
void lock_timer_step() {
    player_globals& s = g();
    const bool needed =
        current_page_id() == PAGE_PLAYER || media_is_scanning() || (s.recording && s.lock_held);
    if (needed) {
        param_store(PARAM_PLAYER_LOCK_ALIVE, 1);
        return;
    }
    ui_timer_delete(s.lock_timer);
    s.lock_timer = 0;
    s.lock_held = false;
    param_store(PARAM_PLAYER_LOCK_ALIVE, 0);
}

// Runs at each showing of the page, so a timer that still exists is kept and not doubled. The
// alive parameter is stored at once because the first tick comes a full period later.
void lock_check(player_page_state* st) {
    player_globals& s = g();
    if (lock_free_now()) {
        if (st) st->busy_overlay->hide();
        param_store(PARAM_PLAYER_LOCK_ALIVE, 1);
        if (!ui_timer_exists(s.lock_timer))
            s.lock_timer = ui_timer_create(PLAYER_LOCK_PERIOD_MS, -1, lock_timer_step);
        s.lock_held = true;
    } else {
        show_busy(st);
        s.lock_held = false;
    }
}

// ---- Building -----------------------------------------------------------------------------------

// The USB player: the browser's columns, then the transport.
void build_usb_panel(player_page_state* st, QWidget* p) {
    flex_setup(p, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 8);
    obj_set_pad(p, 0, 8, 8, 8);
    // The panel is a row, so the build order sets the columns from left to right.
    build_browser(st, p);
    build_transport(st, p);
}

void build_picture_panel(QWidget* p, const char* image) {
    flex_setup(p, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    auto* icon = new image_view(p);
    icon->set_source(image);
}

void player_create(QWidget* page, int) {
    // A QObject child of the page, so Qt deletes the record together with the page.
    auto* st = new player_page_state(page);
    g().page = page;
    obj_set_bg(page, rgb565(COLOR_MEDIA_PAGE), OPA_COVER);
    flex_setup(page, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 0);

    auto* top = plain_box(page, size_pct(100), TOP_ROW_HEIGHT);
    flex_setup(top, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, 16);
    auto* back_box = plain_box(top, BACK_BOX_WIDTH, TOP_ROW_HEIGHT);
    obj_set_pad(back_box, BACK_PAD, BACK_PAD, BACK_PAD, BACK_PAD);
    flex_setup(back_box, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, 0);
    st->back = icon_button(back_box, "res/common/img_back.png", COLOR_ICON_PRESSED,
                           [] { nav_to(PAGE_HOME_LAYER, LAYER_ARG_CURRENT); });
    build_source_dropdown(st, top);

    auto* stack = stack_view_create(page);
    st->panels = stack;
    QWidget* holder = stack_view_widget(stack);
    obj_set_width(holder, size_pct(100));
    obj_set_grow(holder, 1);
    // A panel's index here is also its index in the stack, and follows the order of
    // player_panel_types; the build calls below must keep to it.
    for (int i = 0; i < PLAYER_PANEL_COUNT; ++i) {
        st->panel[i] = plain_box(holder, size_pct(100), size_pct(100));
        stack_view_add(stack, st->panel[i]);
    }
    build_usb_panel(st, st->panel[0]);
    build_recorder_panel(st, st->panel[1]);
    build_bluetooth_panel(st, st->panel[2]);
    build_picture_panel(st->panel[3], "res/media/img_usbaudio.png");
    build_picture_panel(st->panel[4], "res/media/img_optical.png");
    build_picture_panel(st->panel[5], "res/media/img_coaxial.png");
    stack_view_show_index(stack, 0);

    // Covers the page while another surface holds the player; a tap leaves.
    st->busy_overlay = new QWidget();
    // Marked floating before it joins the page, whose other children are laid out in a column.
    obj_set_floating(st->busy_overlay, true);
    st->busy_overlay->setParent(page);
    box_style(st->busy_overlay, size_pct(100), size_pct(100), 0, BUSY_DIM_OPA, COLOR_BLACK, 0, 0);
    st->busy_label = white_label(st->busy_overlay, qtr(BUSY_TEXT), 24);
    box_style(st->busy_label, SIZE_CONTENT, SIZE_CONTENT, -1, OPA_COVER, COLOR_BAR, 8, 0);
    obj_set_pad(st->busy_label, 16, 16, 24, 24);
    st->busy_label->setAlignment(Qt::AlignCenter);
    obj_align(st->busy_label, ALIGN_CENTER, 0, 0);
    obj_on_click(st->busy_overlay, [] { nav_to(PAGE_HOME_LAYER, LAYER_ARG_CURRENT); });
    st->busy_overlay->hide();

    browser_reset(st);
    set_bt_status(st, media_bt_connected());
}

// Does not give up the lock: lock_timer_step does that on its next tick, unless a scan or
// recording still needs it.
void player_leave(QWidget* page) {
    if (player_page_state* st = page_record<player_page_state>(page)) st->mode_dropdown->close();
}

// Sets the texts again on each showing, since the language may have changed after the page was
// built. The record button's text also depends on g().recording, because a take can start or end
// while the page is away.
void player_show(QWidget* page) {
    player_page_state* st = page_record<player_page_state>(page);
    if (!st) return;
    st->leave_label->setText(qtr("后退"));
    st->page_up_label->setText(qtr("上一页"));
    st->page_down_label->setText(qtr("下一页"));
    st->record_label->setText(qtr(g().recording ? "保存" : "开始录音"));
    set_bt_status(st, media_bt_connected());
    source_dropdown_retranslate(st);
    loading_box_hide();
    show_mode(st, module_type());
    // With no active source the page starts one itself: the USB player when a disk is attached,
    // otherwise Bluetooth.
    if (media_play_device() == MEDIA_NONE) {
        if (media_attached() == MEDIA_ATTACHED_UDISK)
            media_select_usb_player();
        else
            media_select_bluetooth();
        set_guard();
    }
    lock_check(st);
}

// An argument of -1 keeps the active source, and other values are passed to pick_mode. With no
// active source the argument is replaced, so even 6 (Bluetooth) becomes 2 (USB player).
void player_enter(QWidget* page, int arg) {
    player_page_state* st = page_record<player_page_state>(page);
    if (media_play_device() == MEDIA_NONE)
        arg = MEDIA_USB_PLAYER;
    else if (arg == -1)
        return;
    pick_mode(st, arg);
}

// Notices that another client has taken the player. The lock_held test makes this act once per
// loss, and the timer must go too, since its ticks would keep storing 1 for as long as this page
// is current.
void player_param_changed(QWidget* page, uint16_t id, uint16_t, bool) {
    if (id != PARAM_PLAYER_LOCK_ALIVE) return;
    player_globals& s = g();
    if (lock_free_now() || !s.lock_held) return;
    s.lock_held = false;
    show_busy(page_record<player_page_state>(page));
    ui_timer_delete(s.lock_timer);
    s.lock_timer = 0;
}

}  // namespace

namespace player_detail {

player_globals& g() {
    static player_globals s;
    return s;
}

player_page_state* state() {
    // The page pointer is a QPointer, which turns null when the widget is destroyed, so callers
    // get null then as well as before the first build.
    return g().page ? page_record<player_page_state>(g().page) : nullptr;
}

QString qtr(const char* source) {
    return QString::fromUtf8(::tr(source));
}

QLabel* white_label(QWidget* parent, const QString& text, int font_px) {
    auto* l = label_create(text, parent);
    l->setFont(font_get(font_px));
    obj_set_text_color(l, rgb565(COLOR_WHITE));
    // Leaves taps to the box around the text, such as the record button.
    obj_set_clickable(l, false);
    return l;
}

QWidget* plain_box(QWidget* parent, int w, int h) {
    auto* b = new QWidget(parent);
    box_style(b, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return b;
}

image_view* icon_button(QWidget* parent, const char* image, uint16_t pressed,
                        std::function<void()> on_click) {
    auto* v = new image_view(parent);
    v->set_source(image);
    v->set_recolor(rgb565(COLOR_WHITE));
    v->set_clickable(true);
    // The icon is also the connection's context object, so the callback is dropped when the icon
    // is destroyed.
    QObject::connect(v, &image_view::clicked, v, std::move(on_click));
    v->set_pressed_recolor(rgb565(pressed));
    return v;
}

}  // namespace player_detail

const page_desc player_page_desc = {
    PAGE_PLAYER, "player", player_create, player_leave,         player_show, player_enter,
    nullptr,     nullptr,  nullptr,       player_param_changed, nullptr,     nullptr};

void player_page_register() {
    // The USB sound card and playing_file callbacks stay empty. Call this after media_init, which
    // clears the callbacks.
    media_callbacks cb;
    cb.udisk_attached = on_disk_attached;
    cb.udisk_removed = on_disk_removed;
    cb.play_device_changed = on_play_device;
    cb.sub_state_changed = on_sub_state;
    cb.bluetooth_changed = on_bluetooth;
    cb.progress = on_progress;
    cb.extra_status = on_extra_status;
    cb.raw_status = on_raw_status;
    cb.file_found = on_file_found;
    cb.scan_finished = on_scan_finished;
    media_set_callbacks(cb);
}

void player_page_reset() {
    player_globals& s = g();
    // Both timers are deleted before the assignment below overwrites their ids. That assignment
    // also clears the page pointer, so state() gives null until player_create runs again.
    ui_timer_delete(s.blink_timer);
    ui_timer_delete(s.lock_timer);
    s = player_globals{};
    headphone_popup_reset();
}

player_page_state* player_page_state_get() {
    return state();
}
bool player_lock_held() {
    return g().lock_held;
}
bool player_scan_blocked() {
    return g().scan_blocked;
}
bool player_recording() {
    return g().recording;
}
// Reads the parameters afresh, while player_lock_held returns the outcome remembered from the last
// check, loss or release.
bool player_lock_free() {
    return lock_free_now();
}
int32_t player_refresh_angle() {
    const player_page_state* st = state();
    return st ? st->refresh_angle : 0;
}
