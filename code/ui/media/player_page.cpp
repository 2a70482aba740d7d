#include "media/player_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdio>

#include "core/assets.h"
#include "core/clock.h"
#include "core/lang.h"
#include "core/log.h"
#include "kit/click_tracker.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/media_scanner.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "widgets/disc.h"
#include "widgets/image_view.h"
#include "widgets/text_list.h"

const player_mode player_modes[PLAYER_MODE_COUNT] = {
    {2, "U盘播放"}, {5, "录音"}, {6, "蓝牙"}, {522, "光纤"}};
const int player_panel_types[PLAYER_PANEL_COUNT] = {2, 5, 6, 9, 522, 10};

const char* player_type_text(int type) {
    switch (type) {
        case 2:
            return "U盘播放";
        case 5:
            return "录音";
        case 6:
            return "蓝牙";
        case 9:
            return "USB声卡";
        case 10:
            return "同轴";
        case 522:
            return "光纤";
        default:
            return "undef";
    }
}

namespace {

constexpr uint16_t COLOR_MEDIA_PAGE = 0x52F4;
constexpr uint16_t COLOR_TRANSPORT_PRESSED = 0x2DBE;
constexpr int TOP_ROW_HEIGHT = 64;
constexpr int BACK_BOX_WIDTH = 160;
constexpr int BACK_PAD = 16;
constexpr int DROPDOWN_WIDTH = 200;
constexpr int HEADER_HEIGHT = 58;
constexpr int REFRESH_WIDTH = 54;
constexpr int DISC_EXTRA_W = 48;
constexpr int DISC_EXTRA_H = 16;
// The tone arm at rest reaches past the record's right edge; room on both sides keeps the
// record centred.
constexpr int DISC_ARM_ROOM = 72;
constexpr int REFRESH_STEP = 150;  // 15° per turn of the spin timer
constexpr int REFRESH_REST = 1;    // 0.1°: the icon at rest after a scan
constexpr int SONG_NAME_MAX = 99;
constexpr int BUSY_DIM_OPA = 204;
constexpr uint32_t SCAN_CUT_NOTICE_MS = 4000;
const char* const BUSY_TEXT = "多媒体播放器正在被其他客户端使用中.";
const char* const FILE_TYPES[] = {"", "MP3", "WAV", "WMA", "APE", "FLAC"};

// Process-wide: lives with the program, not with the page object.
struct player_globals {
    bool scan_blocked = false;
    bool disk_present = false;
    bool recording = false;
    bool lock_held = false;
    ui_timer_id blink_timer = 0;
    ui_timer_id lock_timer = 0;
    bool guard = false;
    uint32_t guard_ms = 0;
    QPointer<QWidget> page;
    QPointer<QWidget> popup;
    QPointer<QLabel> popup_label;
    ui_timer_id popup_timer = 0;
};

player_globals& g() {
    static player_globals s;
    return s;
}

player_page_state* state() {
    return g().page ? page_record<player_page_state>(g().page) : nullptr;
}

QString qtr(const char* source) {
    return QString::fromUtf8(::tr(source));
}

QString two_digits(int a, int b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", a, b);
    return QString::fromLatin1(text);
}

QLabel* white_label(QWidget* parent, const QString& text, int font_px) {
    auto* l = label_create(text, parent);
    l->setFont(font_get(font_px));
    obj_set_text_color(l, rgb565(COLOR_WHITE));
    obj_set_clickable(l, false);
    return l;
}

QWidget* plain_box(QWidget* parent, int w, int h) {
    auto* b = new QWidget(parent);
    box_style(b, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return b;
}

// An icon recoloured white that takes taps and shows `pressed` while held.
image_view* icon_button(QWidget* parent, const char* image, uint16_t pressed,
                        std::function<void()> on_click) {
    auto* v = new image_view(parent);
    v->set_source(image);
    v->set_recolor(rgb565(COLOR_WHITE));
    v->set_clickable(true);
    QObject::connect(v, &image_view::clicked, v, std::move(on_click));
    v->set_pressed_recolor(rgb565(pressed));
    return v;
}

// The refresh icon, turned by refresh_angle while a scan runs.
class spin_icon final : public QWidget {
  public:
    explicit spin_icon(QWidget* parent) : QWidget(parent) {
        image_ =
            pixmap_recolored(res_pixmap("res/media/png_icon_refresh.png"), rgb565(COLOR_WHITE));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set_angle(int32_t tenths) {
        angle_ = tenths;
        update();
    }
    QSize sizeHint() const override { return image_.isNull() ? QSize(32, 32) : image_.size(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle_ / 10.0);
        p.drawPixmap(QPointF(-image_.width() / 2.0, -image_.height() / 2.0), image_);
    }

  private:
    QPixmap image_;
    int32_t angle_ = REFRESH_REST;
};

// A bar 0..100 in the kit's look: a faint track and a filled, fully rounded indicator.
class progress_line final : public QWidget {
  public:
    explicit progress_line(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set_value(int v) {
        value_ = std::clamp(v, 0, 100);
        update();
    }
    int value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal r = height() / 2.0;
        QColor track = rgb888(PALETTE_BLUE_MAIN);
        track.setAlpha(76);
        p.setBrush(track);
        p.drawRoundedRect(rect(), r, r);
        p.setBrush(rgb888(PALETTE_BLUE_MAIN));
        p.drawRoundedRect(QRectF(0, 0, width() * value_ / 100.0, height()), r, r);
    }

  private:
    int value_ = 0;
};

// ---- Lock -------------------------------------------------------------------------------------

bool lock_free_now() {
    if (!(param_get(PARAM_PLAYER_LOCK_FIRST) & 0x8000)) return true;
    if (param_get(PARAM_PLAYER_LOCK_ALIVE) == 0) return true;
    for (int i = 0; i < 4; ++i) {
        uint16_t holder = param_get(PARAM_PLAYER_LOCK_FIRST + i);
        uint16_t self = param_get(PARAM_PLAYER_CLIENT_FIRST + i);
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

// ---- Modes --------------------------------------------------------------------------------------

int panel_index(int type) {
    for (int i = 0; i < PLAYER_PANEL_COUNT; ++i)
        if (player_panel_types[i] == type) return i;
    return -1;
}

int mode_index(int type) {
    for (int i = 0; i < PLAYER_MODE_COUNT; ++i)
        if (player_modes[i].type == type) return i;
    return -1;
}

// The drop-down entry and panel of a type; a type without an entry (USB sound card,
// coaxial) is named in the drop-down's placeholder, and one without a panel shows the player.
void show_mode(player_page_state* st, int type) {
    if (!st) return;
    const int m = mode_index(type);
    if (m < 0) st->mode_dropdown->setPlaceholderText(qtr(player_type_text(type)));
    st->mode_dropdown->setCurrentIndex(m);
    const int p = panel_index(type);
    stack_view_show_index(st->panels, p < 0 ? 0 : p);
}

// The type the module is in, as the page shows it.
int module_type() {
    const int pd = media_play_device();
    if (pd == MEDIA_SPDIF) return media_sub_state() * 256 + MEDIA_SPDIF;
    if (panel_index(pd) >= 0) return pd;
    return MEDIA_USB_PLAYER;
}

void set_guard() {
    g().guard = true;
    g().guard_ms = tick_ms();
}

// The user (or a navigation) picks a source: its entry and panel, then the module's command.
void pick_mode(player_page_state* st, int type) {
    const int low = type & 0xFF;
    if (low != MEDIA_SPDIF) {
        if (mode_index(low) >= 0 || panel_index(low) >= 0) show_mode(st, low);
        switch (low) {
            case MEDIA_USB_PLAYER:
                media_select_usb_player();
                break;
            case MEDIA_RECORDER:
                if (media_play_device() != MEDIA_RECORDER) media_select_recorder();
                break;
            case MEDIA_BLUETOOTH:
                media_select_bluetooth();
                break;
            case MEDIA_USB_AUDIO:
                media_select_usb_audio();
                break;
            default:
                break;
        }
    } else {
        const int input = type >> 8;
        if (input == 0 || input == 2) {
            show_mode(st, type);
            media_select_spdif(input);
        }
    }
    set_guard();
}

// ---- Browser ------------------------------------------------------------------------------------

QString song_row_text(int position, const std::string& name) {
    return QString::number(position) + "." + QString::fromUtf8(name.c_str());
}

void set_path(player_page_state* st) {
    const int f = st->shown_folder;
    const bool in_folder =
        !st->file_list->isHidden() && f >= 0 && f < static_cast<int>(st->folders.size());
    st->path_label->setText(in_folder ? "/" + QString::fromUtf8(st->folders[f]->name.c_str())
                                      : QStringLiteral("/"));
}

int playing_row(const player_folder& f, uint32_t id) {
    for (size_t i = 0; i < f.songs.size(); ++i)
        if (f.songs[i].entry_id == id) return static_cast<int>(i);
    return -1;
}

// The file list holds the songs of folder f; the playing song is selected and shown.
void fill_file_list(player_page_state* st, int f) {
    text_list_clear(st->file_list);
    st->shown_folder = f;
    if (f < 0 || f >= static_cast<int>(st->folders.size())) return;
    const player_folder& folder = *st->folders[f];
    int pos = 1;
    for (const player_song& s : folder.songs)
        st->file_list->add(-1, song_row_text(pos++, s.name),
                           reinterpret_cast<void*>(static_cast<uintptr_t>(s.entry_id)));
    const int row = playing_row(folder, st->playing_id);
    if (row >= 0) {
        text_list_select(st->file_list, row);
        if (!st->file_list->isHidden()) text_list_scroll_to(st->file_list, row);
    }
}

void show_files(player_page_state* st, bool files) {
    st->file_list->setVisible(files);
    st->folder_list->setVisible(!files);
    set_path(st);
    text_list* shown = files ? st->file_list : st->folder_list;
    obj_update_layout(shown->parentWidget());
    if (text_list_selected(shown) >= 0) text_list_scroll_to(shown, text_list_selected(shown));
}

void browser_reset(player_page_state* st) {
    if (!st) return;
    text_list_clear(st->folder_list);
    text_list_clear(st->file_list);
    st->folders.clear();
    st->shown_folder = -1;
    show_files(st, false);
    st->scanned_label->setText("0");
    st->total_label->setText("0");
    st->number_label->setText("0");
    st->total2_label->setText("0");
    st->elapsed_label->setText("00:00");
    st->length_label->setText("00:00");
    st->progress = 0;
    static_cast<progress_line*>(st->progress_bar)->set_value(0);
    st->scanned_count = 0;
}

// Shows the folder and row of the playing song.
void resync(player_page_state* st) {
    if (!st) return;
    for (size_t f = 0; f < st->folders.size(); ++f) {
        const int row = playing_row(*st->folders[f], st->playing_id);
        if (row < 0) continue;
        const int fi = static_cast<int>(f);
        if (text_list_selected(st->folder_list) != fi || st->shown_folder != fi) {
            text_list_select(st->folder_list, fi);
            text_list_scroll_to(st->folder_list, fi);
            fill_file_list(st, fi);
            set_path(st);
        } else {
            show_files(st, true);
        }
        text_list_select(st->file_list, row);
        text_list_scroll_to(st->file_list, row);
        return;
    }
}

void spin_step() {
    player_page_state* st = state();
    if (!st) return;
    st->refresh_angle = (st->refresh_angle + REFRESH_STEP) % 3600;
    static_cast<spin_icon*>(st->refresh_icon)->set_angle(st->refresh_angle);
}

void scan_begin(player_page_state* st) {
    g().scan_blocked = true;
    browser_reset(st);
    media_scan_start();
    st->scan_box->show();
    if (!ui_timer_exists(st->spin_timer))
        st->spin_timer = ui_timer_create(PLAYER_REFRESH_SPIN_MS, -1, spin_step);
}

void touched() {
    player_page_state* st = state();
    if (!st) return;
    st->interacting = true;
    if (ui_timer_exists(st->touch_timer)) {
        ui_timer_reset(st->touch_timer);
        return;
    }
    st->touch_timer = ui_timer_create(PLAYER_TOUCH_HOLD_MS, 1, [] {
        player_page_state* s = state();
        if (!s) return;
        s->touch_timer = 0;
        s->interacting = false;
        resync(s);
    });
}

// Any touch of a list (press, drag, release) holds off the automatic re-sync for 10 s.
class touch_watch final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::MouseButtonRelease:
                touched();
                break;
            default:
                break;
        }
        return false;
    }
};

void song_chosen(player_page_state* st, uint32_t entry_id) {
    st->pending_play_id = entry_id;
    if (ui_timer_exists(st->play_timer)) {
        ui_timer_reset(st->play_timer);
        return;
    }
    st->play_timer = ui_timer_create(PLAYER_PLAY_DELAY_MS, 1, [] {
        player_page_state* s = state();
        if (!s) return;
        s->play_timer = 0;
        if (g().lock_held) media_play_entry(s->pending_play_id);
    });
}

// ---- Media callbacks ----------------------------------------------------------------------------

void on_raw_status(const uint8_t*) {
    player_page_state* st = state();
    if (!st) return;
    const bool now_playing =
        media_play_device() == MEDIA_USB_PLAYER && media_sub_state() == MEDIA_SUB_PLAYING;
    if (now_playing != st->playing) {
        st->playing = now_playing;
        st->play_button->set_source(now_playing ? "res/media/png_icon_pause.png"
                                                : "res/media/png_icon_play.png");
        if (now_playing)
            disc_start(st->disc_view);
        else
            disc_stop(st->disc_view);
    }
    player_globals& s = g();
    if (s.guard) {
        if (tick_ms() - s.guard_ms < PLAYER_MODE_GUARD_MS) return;
        s.guard = false;
    }
    show_mode(st, module_type());
}

void on_progress(int total, int number, int minutes, int seconds, int type, bool repeat_one) {
    player_page_state* st = state();
    if (!st) return;
    if (media_play_device() == MEDIA_RECORDER) {
        if (g().recording) st->record_time->setText(two_digits(minutes, seconds));
        return;
    }
    st->module_total = total;
    const int sub = media_sub_state();
    if (sub == MEDIA_SUB_PLAYING || sub == MEDIA_SUB_PAUSED) {
        if (number != st->last_number) {
            st->last_number = number;
            log_printf("song change: %d\n", number);
        }
        st->number_label->setText(QString::number(number));
        st->total2_label->setText(QString::number(total));
    }
    st->el_min = minutes;
    st->el_sec = seconds;
    st->elapsed_label->setText(two_digits(minutes, seconds));
    if (type != st->file_type) {
        st->file_type = type;
        st->type_label->setText(type >= 1 && type <= 5 ? FILE_TYPES[type] : "");
        st->type_label->setVisible(!st->type_label->text().isEmpty());
    }
    const char* repeat =
        repeat_one ? "res/media/png_icon_repeat_one.png" : "res/media/png_icon_repeat_all.png";
    if (st->repeat_button->source() != QLatin1String(repeat)) st->repeat_button->set_source(repeat);
    player_globals& s = g();
    if (s.lock_held && !s.scan_blocked && total != 0 && total != st->scanned_count &&
        !media_is_scanning()) {
        scan_begin(st);
        st->total_label->setText(QString::number(total));
    }
}

void on_extra_status(int a, int b, int c, uint32_t x, uint32_t) {
    player_page_state* st = state();
    if (!st) return;
    const bool same_song = x == st->playing_id;
    if (!same_song) {
        st->playing_id = x;
        if (!st->interacting) resync(st);
    }
    // The module sends the minutes less often than the seconds: a wrap is a new minute.
    if (same_song && st->el_sec == 59 && a == 0) ++st->el_min;
    st->el_sec = a;
    st->elapsed_label->setText(two_digits(st->el_min, st->el_sec));
    st->len_min = b;
    st->len_sec = c;
    st->length_label->setText(two_digits(b, c));
    const int length = c + 60 * b;
    if (length != 0) {
        st->progress = (st->el_sec + 60 * st->el_min) * 100 / length;
        static_cast<progress_line*>(st->progress_bar)->set_value(st->progress);
    }
}

void on_file_found(const media_node* folder, const char* name, uint32_t entry_id, uint16_t,
                   bool first_in_folder) {
    player_page_state* st = state();
    if (!st) return;
    if (first_in_folder || st->folders.empty()) {
        auto f = std::make_unique<player_folder>();
        f->name = folder ? folder->name : "";
        st->folders.push_back(std::move(f));
        st->folder_list->add(-1, QString::fromUtf8(st->folders.back()->name.c_str()),
                             st->folders.back().get());
    }
    const int fi = static_cast<int>(st->folders.size()) - 1;
    player_folder& f = *st->folders.back();
    std::string song(name);
    if (song.size() > SONG_NAME_MAX) song.resize(SONG_NAME_MAX);
    f.songs.push_back({entry_id, song});
    const int count = static_cast<int>(f.songs.size());
    st->folder_list->set_suffix(fi, "(" + QString::number(count) + ")");
    const bool is_playing = entry_id == st->playing_id;
    if (st->shown_folder == fi) {
        st->file_list->add(-1, song_row_text(count, song),
                           reinterpret_cast<void*>(static_cast<uintptr_t>(entry_id)));
        if (is_playing) {
            text_list_select(st->file_list, count - 1);
            if (!st->interacting) text_list_scroll_to(st->file_list, count - 1);
        }
    } else if (is_playing && !st->interacting) {
        text_list_select(st->folder_list, fi);
        fill_file_list(st, fi);
        set_path(st);
    }
    const int found = media_song_count();
    st->scanned_label->setText(QString::number(found));
    if (st->module_total != 0 && st->module_total < found) media_scan_stop();
}

void on_scan_finished(int count, int reason) {
    log_printf("scan finished! count: %d    err: %d\n", count, reason);
    player_globals& s = g();
    if (s.disk_present) s.scan_blocked = false;
    player_page_state* st = state();
    if (!st) return;
    st->scanned_count = count;
    st->scan_box->hide();
    ui_timer_delete(st->spin_timer);
    st->spin_timer = 0;
    st->refresh_angle = REFRESH_REST;
    static_cast<spin_icon*>(st->refresh_icon)->set_angle(REFRESH_REST);
    // The browser holds what was read; the user learns why the rest is missing.
    if (reason == MEDIA_SCAN_CUT)
        toast_show(tr("U盘目录已损坏, 只列出了一部分."), COLOR_ERROR, SCAN_CUT_NOTICE_MS, nullptr,
                   false);
}

void on_disk_attached() {
    log_printf("==== usb disk plug in ====\n");
    g().scan_blocked = false;
    g().disk_present = true;
}

void on_disk_removed() {
    log_printf("==== usb disk pull out ====\n");
    g().scan_blocked = true;
    g().disk_present = false;
    if (media_is_scanning()) media_scan_stop();
    browser_reset(state());
}

void on_sub_state(int sub) {
    player_globals& s = g();
    player_page_state* st = state();
    if (sub == MEDIA_SUB_RECORDING) {
        s.recording = true;
        if (st) st->record_label->setText(qtr("保存"));
        if (!ui_timer_exists(s.blink_timer))
            s.blink_timer = ui_timer_create(PLAYER_BLINK_MS, -1, [] { lamp_set(4, !lamp_get(4)); });
    } else if (sub == MEDIA_SUB_IDLE && s.recording) {
        s.recording = false;
        if (st) {
            st->record_label->setText(qtr("开始录音"));
            st->record_time->setText("00:00");
        }
        ui_timer_delete(s.blink_timer);
        s.blink_timer = 0;
        panel_refresh_all();
    }
}

void set_bt_status(player_page_state* st, bool connected) {
    st->bt_status->setText(qtr(connected ? "已连接" : "未连接"));
    obj_set_text_color(st->bt_status, rgb565(connected ? COLOR_OK : COLOR_WHITE));
}

void on_bluetooth(bool connected, bool playing) {
    player_page_state* st = state();
    if (!st) return;
    st->bt_play->set_source(playing ? "res/media/png_icon_pause.png"
                                    : "res/media/png_icon_play.png");
    set_bt_status(st, connected);
}

void on_play_device(int code) {
    if (code != MEDIA_USB_PLAYER && media_is_scanning()) media_scan_stop();
    log_printf("play device: %s\n", media_device_name(code));
}

// ---- Building -----------------------------------------------------------------------------------

// A column button: a label over its icon; the whole box takes the tap.
QWidget* column_button(QWidget* parent, const char* text, const char* icon, QLabel** label,
                       std::function<void()> fn) {
    auto* b = plain_box(parent, size_pct(100), -1);
    flex_setup(b, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 4);
    *label = white_label(b, qtr(text), 20);
    auto* img = new image_view(b);
    img->set_source(icon);
    img->set_recolor(rgb565(COLOR_WHITE));
    obj_set_clickable(img, false);
    obj_set_bg_pressed(b, rgb565(COLOR_WHITE), 40);
    obj_on_click(b, std::move(fn));
    return b;
}

void build_usb_panel(player_page_state* st, QWidget* p) {
    flex_setup(p, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 8);
    obj_set_pad(p, 0, 8, 8, 8);

    auto* left = plain_box(p, size_pct(12), size_pct(100));
    flex_setup(left, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, 4);
    st->leave_button =
        column_button(left, "后退", "res/media/png_icon_leave_folder.png", &st->leave_label, [st] {
            show_files(st, false);
            const int f = text_list_selected(st->folder_list);
            if (f >= 0) text_list_scroll_to(st->folder_list, f);
        });
    st->page_up_button = column_button(
        left, "上一页", "res/media/png_icon_pageup.png", &st->page_up_label,
        [st] { text_list_page_up(st->file_list->isHidden() ? st->folder_list : st->file_list); });
    st->page_down_button = column_button(
        left, "下一页", "res/media/png_icon_pagedown.png", &st->page_down_label,
        [st] { text_list_page_down(st->file_list->isHidden() ? st->folder_list : st->file_list); });
    auto* repeat_box = plain_box(left, size_pct(100), -1);
    flex_setup(repeat_box, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    st->repeat_button =
        icon_button(repeat_box, "res/media/png_icon_repeat_all.png", COLOR_TRANSPORT_PRESSED, [] {
            if (g().lock_held) media_key(MEDIA_KEY_REPEAT);
        });

    auto* middle = plain_box(p, -1, size_pct(100));
    flex_setup(middle, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 4);
    auto* header = new QWidget(middle);
    box_style(header, size_pct(100), HEADER_HEIGHT, 0, OPA_COVER, COLOR_MEDIA_HEADER, 6, 0);
    obj_set_pad(header, 0, 0, 12, 0);
    flex_setup(header, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, 8);
    st->path_label = white_label(header, "/", 22);
    obj_set_grow(st->path_label, 1);
    st->scan_box = plain_box(header, SIZE_CONTENT, SIZE_CONTENT);
    flex_setup(st->scan_box, FLEX_COLUMN, FLEX_CENTER, FLEX_END, FLEX_END, 0);
    st->scanned_label = white_label(st->scan_box, "0", 16);
    st->total_label = white_label(st->scan_box, "0", 16);
    st->scan_box->hide();
    st->refresh_button = plain_box(header, REFRESH_WIDTH, size_pct(100));
    flex_setup(st->refresh_button, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    st->refresh_icon = new spin_icon(st->refresh_button);
    obj_on_click(st->refresh_button, [st] {
        if (!media_is_scanning()) browser_reset(st);
    });

    auto* watch = new touch_watch(st);
    for (text_list** l : {&st->folder_list, &st->file_list}) {
        *l = text_list_create(middle);
        obj_set_width(*l, size_pct(100));
        obj_set_grow(*l, 1);
        text_list_set_row_height(*l, PLAYER_ROW_HEIGHT);
        (*l)->set_text_color(rgb565(COLOR_WHITE));
        (*l)->installEventFilter(watch);
    }
    st->file_list->hide();
    text_list_set_activate(st->folder_list, [st](text_list*, int index, text_row*) {
        fill_file_list(st, index);
        show_files(st, true);
    });
    text_list_set_activate(st->file_list, [st](text_list*, int, text_row* row) {
        if (row) song_chosen(st, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row->user)));
    });

    auto* right = plain_box(p, size_pct(37), size_pct(100));
    flex_setup(right, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, 6);
    st->disc_view = disc_create(right);
    const QSize body = res_pixmap(DISC_BODY_IMAGE).size();
    obj_set_size(st->disc_view, body.width() + DISC_EXTRA_W + 2 * DISC_ARM_ROOM,
                 body.height() + DISC_EXTRA_H);
    auto* counters = plain_box(right, SIZE_CONTENT, SIZE_CONTENT);
    flex_setup(counters, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 6);
    st->number_label = white_label(counters, "0", 24);
    white_label(counters, "/", 24);
    st->total2_label = white_label(counters, "0", 24);
    st->type_label = white_label(right, "", 16);
    box_style(st->type_label, SIZE_CONTENT, SIZE_CONTENT, 0, OPA_COVER, COLOR_BAR, 1000, 0);
    obj_set_pad(st->type_label, 4, 4, 8, 8);
    st->type_label->hide();
    auto* times = plain_box(right, size_pct(100), SIZE_CONTENT);
    flex_setup(times, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, 0);
    st->elapsed_label = white_label(times, "00:00", 20);
    st->length_label = white_label(times, "00:00", 20);
    obj_set_width(st->elapsed_label, size_pct(50));
    obj_set_width(st->length_label, size_pct(50));
    st->elapsed_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    st->length_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    st->progress_bar = new progress_line(right);
    obj_set_size(st->progress_bar, size_pct(100), 8);
    auto* transport = plain_box(right, size_pct(100), size_pct(30));
    flex_setup(transport, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 0);
    st->prev_button =
        icon_button(transport, "res/media/png_icon_prev_song.png", COLOR_TRANSPORT_PRESSED, [] {
            if (g().lock_held) media_key(MEDIA_KEY_PREVIOUS);
        });
    st->play_button =
        icon_button(transport, "res/media/png_icon_play.png", COLOR_TRANSPORT_PRESSED, [st] {
            if (!g().lock_held) return;
            media_key(st->playing ? MEDIA_KEY_PAUSE : MEDIA_KEY_PLAY);
        });
    st->next_button =
        icon_button(transport, "res/media/png_icon_next_song.png", COLOR_TRANSPORT_PRESSED, [] {
            if (g().lock_held) media_key(MEDIA_KEY_NEXT);
        });
}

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
    obj_on_click(st->record_button, [] {
        if (g().lock_held) media_key(MEDIA_KEY_RECORD);
    });
}

void build_bluetooth_panel(player_page_state* st, QWidget* p) {
    flex_setup(p, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 32);
    st->bt_status = white_label(p, qtr("未连接"), 24);
    auto* icon = new image_view(p);
    icon->set_source("res/media/img_bluetooth.png");
    auto* row = plain_box(p, size_pct(50), SIZE_CONTENT);
    flex_setup(row, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 0);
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

void build_picture_panel(QWidget* p, const char* image) {
    flex_setup(p, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    auto* icon = new image_view(p);
    icon->set_source(image);
}

// 200 px, or wider when the longest entry of the language would be cut.
int dropdown_width() {
    const QFontMetrics fm(font_get(32));
    int widest = 0;
    for (const player_mode& m : player_modes)
        widest = std::max(widest, fm.horizontalAdvance(qtr(m.text)));
    return std::max(DROPDOWN_WIDTH, widest + 2 * 6 + 28);
}

void fill_dropdown(player_page_state* st) {
    const int keep = st->mode_dropdown->currentIndex();
    const QSignalBlocker quiet(st->mode_dropdown);
    st->mode_dropdown->clear();
    for (const player_mode& m : player_modes)
        st->mode_dropdown->addItem(qtr(m.text));
    st->mode_dropdown->setCurrentIndex(keep);
}

void player_create(QWidget* page, int) {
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

    st->mode_dropdown = new QComboBox(top);
    obj_set_size(st->mode_dropdown, dropdown_width(), 52);
    st->mode_dropdown->setFont(font_get(32));
    st->mode_dropdown->view()->setFont(font_get(20));
    st->mode_dropdown->setStyleSheet(
        "QComboBox { color: white; background: #4A494A; border: none; border-radius: 4px;"
        " padding: 6px; }"
        "QComboBox::drop-down { border: none; width: 24px; }"
        "QComboBox QAbstractItemView { color: white; background: rgba(74, 73, 74, 229);"
        " border: 1px solid #E0E0E0; padding: 12px; selection-background-color: #5A8EE6; }");
    fill_dropdown(st);
    QObject::connect(st->mode_dropdown, &QComboBox::activated, st, [st](int index) {
        if (index >= 0 && index < PLAYER_MODE_COUNT) pick_mode(st, player_modes[index].type);
    });

    auto* stack = stack_view_create(page);
    st->panels = stack;
    QWidget* holder = stack_view_widget(stack);
    obj_set_width(holder, size_pct(100));
    obj_set_grow(holder, 1);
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

void player_leave(QWidget* page) {
    if (player_page_state* st = page_record<player_page_state>(page))
        st->mode_dropdown->hidePopup();
}

void player_show(QWidget* page) {
    player_page_state* st = page_record<player_page_state>(page);
    if (!st) return;
    st->leave_label->setText(qtr("后退"));
    st->page_up_label->setText(qtr("上一页"));
    st->page_down_label->setText(qtr("下一页"));
    st->record_label->setText(qtr(g().recording ? "保存" : "开始录音"));
    set_bt_status(st, media_bt_connected());
    fill_dropdown(st);
    obj_set_width(st->mode_dropdown, dropdown_width());
    loading_box_hide();
    show_mode(st, module_type());
    if (media_play_device() == MEDIA_NONE) {
        if (media_attached() == MEDIA_ATTACHED_UDISK)
            media_select_usb_player();
        else
            media_select_bluetooth();
        set_guard();
    }
    lock_check(st);
}

void player_enter(QWidget* page, int arg) {
    player_page_state* st = page_record<player_page_state>(page);
    if (media_play_device() == MEDIA_NONE)
        arg = MEDIA_USB_PLAYER;
    else if (arg == -1)
        return;
    pick_mode(st, arg);
}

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

const page_desc player_page_desc = {
    PAGE_PLAYER, "player", player_create, player_leave,         player_show, player_enter,
    nullptr,     nullptr,  nullptr,       player_param_changed, nullptr,     nullptr};

void player_page_register() {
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
    ui_timer_delete(s.blink_timer);
    ui_timer_delete(s.lock_timer);
    ui_timer_delete(s.popup_timer);
    delete s.popup.data();
    s = player_globals{};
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
bool player_lock_free() {
    return lock_free_now();
}
int32_t player_refresh_angle() {
    const player_page_state* st = state();
    return st ? st->refresh_angle : 0;
}

// ---- Headphone pop-up ---------------------------------------------------------------------------

void headphone_popup_show() {
    player_globals& s = g();
    QWidget* layer = ui_top_layer();
    if (!layer) return;
    if (!s.popup) {
        // A window-sized holder that lets touches through, with the box centred in it.
        s.popup = new QWidget(layer);
        box_style(s.popup, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
        s.popup->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        s.popup_label = new QLabel(s.popup);
        box_style(s.popup_label, SIZE_CONTENT, SIZE_CONTENT, -1, OPA_COVER, COLOR_DIALOG, 12, 1);
        obj_set_pad(s.popup_label, 16, 16, 16, 16);
        obj_set_border(s.popup_label, 1, rgb888(PALETTE_GREY_MAIN), OPA_COVER);
        s.popup_label->setFont(font_get(32));
        s.popup_label->setAlignment(Qt::AlignCenter);
        obj_set_text_color(s.popup_label, rgb888(PALETTE_ORANGE_MAIN));
        obj_set_clickable(s.popup_label, false);
        obj_align(s.popup_label, ALIGN_CENTER, 0, 0);
    }
    char text[128];
    std::snprintf(text, sizeof text, ::tr("耳机音量: %s"), param_text(PARAM_HEADPHONE));
    s.popup_label->setText(QString::fromUtf8(text));
    s.popup->show();
    s.popup->raise();
    obj_update_layout(s.popup);
    ui_top_layer_refresh();
    if (ui_timer_exists(s.popup_timer)) {
        ui_timer_reset(s.popup_timer);
    } else {
        s.popup_timer = ui_timer_create(HEADPHONE_POPUP_MS, 1, [] {
            g().popup_timer = 0;
            if (g().popup) g().popup->hide();
        });
    }
}

QWidget* headphone_popup() {
    return g().popup;
}
QLabel* headphone_popup_label() {
    return g().popup_label;
}
