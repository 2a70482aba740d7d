// The player page's transport: the record disc, song number, type and times, the progress
// bar and the previous / play / next keys, following the module's status.
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "core/assets.h"
#include "core/clock.h"
#include "core/log.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/media_scanner.h"
#include "media/player_parts.h"
#include "widgets/disc.h"
#include "widgets/image_view.h"

using namespace player_detail;

namespace {

constexpr int DISC_EXTRA_W = 48;
constexpr int DISC_EXTRA_H = 16;
// The tone arm at rest reaches past the record's right edge; room on both sides keeps the
// record centred.
constexpr int DISC_ARM_ROOM = 72;
constexpr int BADGE_FONT = 16;
constexpr int BADGE_PAD_Y = 4;
// Indexed by the module's file type 1..5; on_progress checks the range before it reads an entry.
const char* const FILE_TYPES[] = {"", "MP3", "WAV", "WMA", "APE", "FLAC"};

// Pads both numbers to two digits, so 3 and 7 give "03:07"; a number of three digits is shown in
// full.
QString two_digits(int a, int b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", a, b);
    return QString::fromLatin1(text);
}

// A bar 0..100 in the kit's look: a faint track and a filled, fully rounded indicator.
class progress_line final : public QWidget {
  public:
    explicit progress_line(QWidget* parent) : QWidget(parent) {
        // The bar only displays: mouse events pass through to what lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set_value(int v) {
        // The elapsed time can run past the stated length, which would give more than 100, so the
        // value is limited here for the painting below.
        value_ = std::clamp(v, 0, 100);
        update();
    }
    int value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height as the corner radius makes the ends full half circles.
        const qreal r = height() / 2.0;
        QColor track = rgb888(PALETTE_BLUE_MAIN);
        track.setAlpha(76);
        p.setBrush(track);
        p.drawRoundedRect(rect(), r, r);
        p.setBrush(rgb888(PALETTE_BLUE_MAIN));
        // The filled width is a share of the whole: at value 50 a bar 300 px wide is filled for
        // 150 px, and at 0 nothing is filled.
        p.drawRoundedRect(QRectF(0, 0, width() * value_ / 100.0, height()), r, r);
    }

  private:
    int value_ = 0;
};

}  // namespace

namespace player_detail {

// Needs build_transport to have run: it made the labels, and progress_bar must be its
// progress_line for the cast to hold. The play state and the disc are not touched; on_raw_status
// looks after those.
void transport_reset(player_page_state* st) {
    st->number_label->setText("0");
    st->total2_label->setText("0");
    st->elapsed_label->setText("00:00");
    st->length_label->setText("00:00");
    st->progress = 0;
    static_cast<progress_line*>(st->progress_bar)->set_value(0);
}

// The raw bytes are not read; the state comes from the media getters. An ended take is told before
// the page check, so that happens with no player page open too.
void on_raw_status(const uint8_t*) {
    tell_ended_take();
    player_page_state* st = state();
    if (!st) return;
    const bool now_playing =
        media_play_device() == MEDIA_USB_PLAYER && media_sub_state() == MEDIA_SUB_PLAYING;
    // The icon and disc are touched only when the state changes, so repeated status messages do
    // not start the disc again.
    if (now_playing != st->playing) {
        st->playing = now_playing;
        st->play_button->set_source(now_playing ? "res/media/png_icon_pause.png"
                                                : "res/media/png_icon_play.png");
        if (now_playing)
            disc_start(st->disc_view);
        else
            disc_stop(st->disc_view);
    }
    follow_module_source(st);
}

void on_progress(int total, int number, int minutes, int seconds, int type, bool repeat_one) {
    player_page_state* st = state();
    if (!st) return;
    // While the recorder is the play device the same message carries the recording time, so none
    // of the song fields below may take it.
    if (media_play_device() == MEDIA_RECORDER) {
        if (g().recording) st->record_time->setText(two_digits(minutes, seconds));
        return;
    }
    st->module_total = total;
    const int sub = media_sub_state();
    // Song number and total are shown only while a song is playing or paused; in other states the
    // labels keep their last text.
    if (sub == MEDIA_SUB_PLAYING || sub == MEDIA_SUB_PAUSED) {
        if (number != st->last_number) {
            st->last_number = number;
            log_printf("song change: %d\n", number);
        }
        st->number_label->setText(QString::number(number));
        st->total2_label->setText(QString::number(total));
    }
    // These minutes are the base on which on_extra_status counts further between two progress
    // messages.
    st->el_min = minutes;
    st->el_sec = seconds;
    st->elapsed_label->setText(two_digits(minutes, seconds));
    if (type != st->file_type) {
        st->file_type = type;
        // A type outside 1..5 gives an empty text, and the next line hides the badge for it.
        st->type_label->setText(type >= 1 && type <= 5 ? FILE_TYPES[type] : "");
        st->type_label->setVisible(!st->type_label->text().isEmpty());
    }
    const char* repeat =
        repeat_one ? "res/media/png_icon_repeat_one.png" : "res/media/png_icon_repeat_all.png";
    // The icon is set only when it differs from the one shown, as this runs with each progress
    // message.
    if (st->repeat_button->source() != QLatin1String(repeat)) st->repeat_button->set_source(repeat);
    player_globals& s = g();
    // A new scan starts when the module's song total no longer matches the scanned one, for
    // example 14 against 12. It needs the lock, no block on scanning and no scan under way; a
    // total of 0 starts none.
    if (s.lock_held && !s.scan_blocked && total != 0 && total != st->scanned_count &&
        !media_is_scanning()) {
        scan_begin(st);
        st->total_label->setText(QString::number(total));
    }
}

// Here a is the elapsed second, b and c are the song's length in minutes and seconds, and x is the
// song's id. This message has no elapsed minutes, so they are kept in el_min and carried on from
// on_progress.
void on_extra_status(int a, int b, int c, uint32_t x, uint32_t) {
    player_page_state* st = state();
    if (!st) return;
    // The minute is counted up only within one song: 2:59 followed by second 0 becomes 3:00, while
    // a jump to another song at second 59 must not add a minute.
    const bool same_song = x == st->playing_id;
    if (!same_song) {
        st->playing_id = x;
        // The song id is taken over in any case, but the page is not resynced while
        // st->interacting is set.
        if (!st->interacting) resync(st);
    }
    // The module sends the minutes less often than the seconds: a wrap is a new minute.
    if (same_song && st->el_sec == 59 && a == 0) ++st->el_min;
    st->el_sec = a;
    st->elapsed_label->setText(two_digits(st->el_min, st->el_sec));
    st->len_min = b;
    st->len_sec = c;
    st->length_label->setText(two_digits(b, c));
    // Both times are compared in seconds: 1:30 of 4:00 is 90 * 100 / 240, which gives 37. A length
    // of 0 leaves the bar as it is and avoids a division by zero.
    const int length = c + 60 * b;
    if (length != 0) {
        st->progress = (st->el_sec + 60 * st->el_min) * 100 / length;
        static_cast<progress_line*>(st->progress_bar)->set_value(st->progress);
    }
}

// Builds the column from top to bottom, so the order of creation is the order on the page: disc,
// counters, type badge, times, bar, keys. The widgets are stored in st for the status functions
// above.
void build_transport(player_page_state* st, QWidget* p) {
    auto* right = plain_box(p, size_pct(37), size_pct(100));
    flex_setup(right, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, 6);
    st->disc_view = disc_create(right);
    // The disc widget is sized from the record's image, so another image needs no change here. The
    // width adds 48 + 2 * 72 = 192 px, the height 16 px.
    const QSize body = res_pixmap(DISC_BODY_IMAGE).size();
    obj_set_size(st->disc_view, body.width() + DISC_EXTRA_W + 2 * DISC_ARM_ROOM,
                 body.height() + DISC_EXTRA_H);
    auto* counters = plain_box(right, SIZE_CONTENT, SIZE_CONTENT);
    flex_setup(counters, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 6);
    st->number_label = white_label(counters, "0", 24);
    white_label(counters, "/", 24);
    st->total2_label = white_label(counters, "0", 24);
    // The badge keeps its row while hidden, so nothing below it moves when a song's type
    // shows or goes.
    const int badge_h = QFontMetrics(font_get(BADGE_FONT)).height() + 2 * BADGE_PAD_Y;
    auto* badge_row = plain_box(right, size_pct(100), badge_h);
    flex_setup(badge_row, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    st->type_label = white_label(badge_row, "", BADGE_FONT);
    box_style(st->type_label, SIZE_CONTENT, SIZE_CONTENT, 0, OPA_COVER, COLOR_BAR, 1000, 0);
    obj_set_pad(st->type_label, BADGE_PAD_Y, BADGE_PAD_Y, 8, 8);
    st->type_label->hide();
    auto* times = plain_box(right, size_pct(100), SIZE_CONTENT);
    flex_setup(times, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, 0);
    st->elapsed_label = white_label(times, "00:00", 20);
    st->length_label = white_label(times, "00:00", 20);
    // Two halves of the row, one aligned left and one right, keep the times at the outer edges
    // whatever their text width.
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
            // The keys reach the module only while the lock is held; without it a press does
            // nothing.
            if (g().lock_held) media_key(MEDIA_KEY_PREVIOUS);
        });
    st->play_button =
        icon_button(transport, "res/media/png_icon_play.png", COLOR_TRANSPORT_PRESSED, [st] {
            if (!g().lock_held) return;
            // A press does not change st->playing or the icon itself. Both follow in on_raw_status
            // when the module reports the new state, so the button shows what the module does.
            media_key(st->playing ? MEDIA_KEY_PAUSE : MEDIA_KEY_PLAY);
        });
    st->next_button =
        icon_button(transport, "res/media/png_icon_next_song.png", COLOR_TRANSPORT_PRESSED, [] {
            if (g().lock_held) media_key(MEDIA_KEY_NEXT);
        });
}

}  // namespace player_detail
