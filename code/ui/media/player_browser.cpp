// The player page's browser: the folder and song lists filled by the disk scan, the path, the
// scan counters with the refresh icon, and the paging buttons.
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "core/assets.h"
#include "core/lang.h"
#include "core/log.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/media_scanner.h"
#include "media/player_parts.h"
#include "widgets/image_view.h"
#include "widgets/text_list.h"

using namespace player_detail;

namespace {

constexpr int HEADER_HEIGHT = 58;
constexpr int REFRESH_WIDTH = 54;
constexpr int REFRESH_STEP = 150;  // 15° per turn of the spin timer
constexpr int REFRESH_REST = 1;    // 0.1°: the icon at rest after a scan
constexpr int SONG_NAME_MAX = 99;
constexpr uint32_t SCAN_CUT_NOTICE_MS = 4000;

// The refresh icon, turned by refresh_angle while a scan runs.
class spin_icon final : public QWidget {
  public:
    explicit spin_icon(QWidget* parent) : QWidget(parent) {
        image_ =
            pixmap_recolored(res_pixmap("res/media/png_icon_refresh.png"), rgb565(COLOR_WHITE));
        // Taps pass through the icon to refresh_button, which holds the click handler.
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
        // The origin moves to the widget's centre and the pixmap is drawn half its size back from
        // there, so the icon turns about its own middle.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle_ / 10.0);
        p.drawPixmap(QPointF(-image_.width() / 2.0, -image_.height() / 2.0), image_);
    }

  private:
    QPixmap image_;
    int32_t angle_ = REFRESH_REST;
};

QString song_row_text(int position, const std::string& name) {
    return QString::number(position) + "." + QString::fromUtf8(name.c_str());
}

// The path follows visibility as well as shown_folder: while the folder list is shown it is "/",
// even if a folder is still loaded. Call this after changing either one. isHidden is used because
// it tells the list's own state even when the page around it is not on screen.
void set_path(player_page_state* st) {
    const int f = st->shown_folder;
    const bool in_folder =
        !st->file_list->isHidden() && f >= 0 && f < static_cast<int>(st->folders.size());
    st->path_label->setText(in_folder ? "/" + QString::fromUtf8(st->folders[f]->name.c_str())
                                      : QStringLiteral("/"));
}

// Returns the row of the first song with this id, or -1 when the folder does not hold it.
int playing_row(const player_folder& f, uint32_t id) {
    for (size_t i = 0; i < f.songs.size(); ++i)
        if (f.songs[i].entry_id == id) return static_cast<int>(i);
    return -1;
}

// The file list holds the songs of folder f; the playing song is selected and shown.
void fill_file_list(player_page_state* st, int f) {
    text_list_clear(st->file_list);
    // Stored before the range check: an index outside the folders leaves an empty list, and
    // set_path checks the range again before using it.
    st->shown_folder = f;
    if (f < 0 || f >= static_cast<int>(st->folders.size())) return;
    const player_folder& folder = *st->folders[f];
    int pos = 1;
    for (const player_song& s : folder.songs)
        st->file_list->add(-1, song_row_text(pos++, s.name),
                           reinterpret_cast<void*>(static_cast<uintptr_t>(s.entry_id)));
    const int row = playing_row(folder, st->playing_id);
    if (row >= 0) {
        // Selection is kept even in a hidden list; scrolling waits until show_files makes the list
        // visible.
        text_list_select(st->file_list, row);
        if (!st->file_list->isHidden()) text_list_scroll_to(st->file_list, row);
    }
}

// Visibility changes first because set_path reads it. The layout is then brought up to date before
// scrolling, as a list that was hidden until now may not have its final height yet.
void show_files(player_page_state* st, bool files) {
    st->file_list->setVisible(files);
    st->folder_list->setVisible(!files);
    set_path(st);
    text_list* shown = files ? st->file_list : st->folder_list;
    obj_update_layout(shown->parentWidget());
    if (text_list_selected(shown) >= 0) text_list_scroll_to(shown, text_list_selected(shown));
}

void spin_step() {
    player_page_state* st = state();
    if (!st) return;
    // Angles are tenths of a degree, so 24 steps make a full turn: from the rest value 1 the steps
    // give 151, 301 and so on to 3451, then 3601 % 3600 = 1.
    st->refresh_angle = (st->refresh_angle + REFRESH_STEP) % 3600;
    static_cast<spin_icon*>(st->refresh_icon)->set_angle(st->refresh_angle);
}

// Each touch restarts one single-shot timer, so the hold is counted from the last event and not
// from the first. When it runs out, resync brings the lists back to the playing song.
void touched() {
    player_page_state* st = state();
    if (!st) return;
    st->interacting = true;
    if (ui_timer_exists(st->touch_timer)) {
        ui_timer_reset(st->touch_timer);
        return;
    }
    st->touch_timer = ui_timer_create(PLAYER_TOUCH_HOLD_MS, 1, [] {
        // The page is looked up again instead of captured, because it may be gone when the timer
        // fires.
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
        // False lets the event go on to the list, so the watch only observes and scrolling and
        // taps still work.
        return false;
    }
};

// Starts a song after a short delay that each further tap restarts, so quick taps send one
// command. With taps on ids 7 and then 9 inside the delay, pending_play_id ends as 9 and only 9 is
// played.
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
        // The lock is checked when the delay ends, so a choice made just before the lock was lost
        // is dropped.
        if (g().lock_held) media_play_entry(s->pending_play_id);
    });
}

// A column button: a label over its icon; the whole box takes the tap.
QWidget* column_button(QWidget* parent, const char* text, const char* icon, QLabel** label,
                       std::function<void()> fn) {
    auto* b = plain_box(parent, size_pct(100), -1);
    flex_setup(b, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 4);
    *label = white_label(b, qtr(text), 20);
    auto* img = new image_view(b);
    img->set_source(icon);
    img->set_recolor(rgb565(COLOR_WHITE));
    // The image would otherwise take the tap itself and the box's handler would not run.
    obj_set_clickable(img, false);
    obj_set_bg_pressed(b, rgb565(COLOR_WHITE), 40);
    obj_on_click(b, std::move(fn));
    return b;
}

}  // namespace

namespace player_detail {

// Empties the browser without starting a scan. A null page is accepted, since on_disk_removed
// passes whatever state() gives.
void browser_reset(player_page_state* st) {
    if (!st) return;
    // The lists go before the folders: each folder row carries a pointer to its player_folder,
    // which folders.clear() destroys.
    text_list_clear(st->folder_list);
    text_list_clear(st->file_list);
    st->folders.clear();
    st->shown_folder = -1;
    show_files(st, false);
    st->scanned_label->setText("0");
    st->total_label->setText("0");
    transport_reset(st);
    st->scanned_count = 0;
}

// Moves the selection to the playing song, searching the folders in scan order and stopping at the
// first match. If no folder holds the song, the lists stay as they are.
void resync(player_page_state* st) {
    if (!st) return;
    for (size_t f = 0; f < st->folders.size(); ++f) {
        const int row = playing_row(*st->folders[f], st->playing_id);
        if (row < 0) continue;
        const int fi = static_cast<int>(f);
        // Two stages: when the song's folder is not yet selected and loaded, it is selected and
        // its songs are filled in, but the visible list does not change. Only a call that finds
        // both already in place brings the file list to the front.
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

// Needs a page, unlike browser_reset. The reset comes before media_scan_start so that the files of
// the new walk land in empty lists. The spin timer repeats without end until on_scan_finished
// deletes it.
void scan_begin(player_page_state* st) {
    g().scan_blocked = true;
    browser_reset(st);
    media_scan_start();
    st->scan_box->show();
    if (!ui_timer_exists(st->spin_timer))
        st->spin_timer = ui_timer_create(PLAYER_REFRESH_SPIN_MS, -1, spin_step);
}

void on_file_found(const media_node* folder, const char* name, uint32_t entry_id, uint16_t,
                   bool first_in_folder) {
    player_page_state* st = state();
    if (!st) return;
    // A folder gets its row with its first file, so folders without files of their own do not
    // appear. The empty check covers a page built in the middle of a scan: the next file need not
    // be the first of its folder, yet it needs a folder to go into.
    if (first_in_folder || st->folders.empty()) {
        auto f = std::make_unique<player_folder>();
        f->name = folder ? folder->name : "";
        st->folders.push_back(std::move(f));
        // The row keeps the folder's address. It stays valid while more folders are added, because
        // the folder is held through a unique_ptr and only that pointer moves when the container
        // grows.
        st->folder_list->add(-1, QString::fromUtf8(st->folders.back()->name.c_str()),
                             st->folders.back().get());
    }
    // Folders and folder rows are added and cleared together, so one index serves both.
    const int fi = static_cast<int>(st->folders.size()) - 1;
    player_folder& f = *st->folders.back();
    std::string song(name);
    if (song.size() > SONG_NAME_MAX) song.resize(SONG_NAME_MAX);
    f.songs.push_back({entry_id, song});
    const int count = static_cast<int>(f.songs.size());
    st->folder_list->set_suffix(fi, "(" + QString::number(count) + ")");
    const bool is_playing = entry_id == st->playing_id;
    // The folder on show grows row by row, so the user's scroll position is not lost to a refill
    // with each new file.
    if (st->shown_folder == fi) {
        st->file_list->add(-1, song_row_text(count, song),
                           reinterpret_cast<void*>(static_cast<uintptr_t>(entry_id)));
        if (is_playing) {
            text_list_select(st->file_list, count - 1);
            // The selection is always set, but scrolling is held back while the user is touching
            // the lists.
            if (!st->interacting) text_list_scroll_to(st->file_list, count - 1);
        }
    } else if (is_playing && !st->interacting) {
        // The playing song turned up in a folder that is not loaded. The song is already in
        // f.songs, so fill_file_list adds and selects its row along with the others.
        text_list_select(st->folder_list, fi);
        fill_file_list(st, fi);
        set_path(st);
    }
    const int found = media_song_count();
    st->scanned_label->setText(QString::number(found));
    // A total of 0 counts as unknown and sets no limit. Otherwise the walk ends once it has found
    // more songs than the total: with 12, a count of 13 stops it.
    if (st->module_total != 0 && st->module_total < found) media_scan_stop();
}

void on_scan_finished(int count, int reason) {
    log_printf("scan finished! count: %d    err: %d\n", count, reason);
    player_globals& s = g();
    // Done before the page check, so the block is lifted even when no page exists. After a removal
    // disk_present is already false and the block stays.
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
    // Both flags are set before the scan is stopped: on_scan_finished reads disk_present and would
    // otherwise lift the block for a disk that is gone.
    g().disk_present = false;
    if (media_is_scanning()) media_scan_stop();
    browser_reset(state());
}

void build_browser(player_page_state* st, QWidget* p) {
    auto* left = plain_box(p, size_pct(12), size_pct(100));
    flex_setup(left, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, 4);
    st->leave_button =
        column_button(left, "后退", "res/media/png_icon_leave_folder.png", &st->leave_label, [st] {
            show_files(st, false);
            const int f = text_list_selected(st->folder_list);
            if (f >= 0) text_list_scroll_to(st->folder_list, f);
        });
    // The paging buttons look up the visible list at each tap, so one pair serves both folders and
    // songs.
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
    // A tap during a scan is ignored, which keeps the lists being filled. Otherwise it only
    // empties the browser; scan_begin is not called from here.
    obj_on_click(st->refresh_button, [st] {
        if (!media_is_scanning()) browser_reset(st);
    });

    // One filter serves both lists, and as a child of st it is deleted along with it.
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
    // The songs are filled in before the list is shown, because show_files takes the path from
    // shown_folder and scrolls to the row selected by the fill.
    text_list_set_activate(st->folder_list, [st](text_list*, int index, text_row*) {
        fill_file_list(st, index);
        show_files(st, true);
    });
    text_list_set_activate(st->file_list, [st](text_list*, int, text_row* row) {
        // The row's user pointer is not an address: it carries the 32-bit entry id that was packed
        // into it when the row was added.
        if (row) song_chosen(st, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row->user)));
    });
}

}  // namespace player_detail
