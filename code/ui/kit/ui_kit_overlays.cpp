/*
 * Draws three overlays: a timed message box on the top layer, and a loading box and a busy notice
 * that both dim the screen with a turning ring. Their widgets and timer ids sit in one shared
 * state, which each public function works on. The message and loading boxes are built when first
 * needed and run on kit timers: one polls for the end of a message, the other ends a load that
 * takes too long by putting an error message in its place. The notice has no timer and stays
 * hidden until its caller shows it. Nothing can be built before ui_top_layer_set has supplied the
 * screen and the top layer.
 */
#include "kit/ui_kit_overlays.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/assets.h"
#include "core/clock.h"
#include "core/lang.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "kit/ui_timer.h"

namespace {

constexpr uint32_t TOAST_POLL_MS = 100;
constexpr uint32_t LOADING_TIMEOUT_MS = 10000;
constexpr uint32_t LOADING_FAILED_SHOW_MS = 2000;
constexpr int DIM_OPA = 178;
constexpr int SPINNER_SIZE = 130;
constexpr int SPINNER_ARC_WIDTH = 12;
constexpr int SPINNER_TURN_MS = 1000;
constexpr int SPINNER_ARC_DEG = 60;
constexpr int SPINNER_TEXT_GAP = 4;  // between the loading text and the inside of the ring

// ---- Spinner ------------------------------------------------------------------------------

// An arc of 60 degrees turning once a second over a light track.
class spinner final : public QWidget {
  public:
    explicit spinner(QWidget* parent) : QWidget(parent) {
        anim_.setStartValue(0.0);
        anim_.setEndValue(360.0);
        anim_.setDuration(SPINNER_TURN_MS);
        // A loop count of -1 repeats without end, so only hiding or destroying the spinner stops
        // it. This is Qt's own animation, not a kit timer, so ui_timer_delete_all does not affect
        // it.
        anim_.setLoopCount(-1);
        QObject::connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
        obj_set_size(this, SPINNER_SIZE, SPINNER_SIZE);
    }

  protected:
    // The animation runs only while the spinner is shown, so the hidden notice overlay causes no
    // repaints. Each show starts the turn again from 0 degrees.
    void showEvent(QShowEvent*) override { anim_.start(); }
    void hideEvent(QHideEvent*) override { anim_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen paints half its width on either side of the path. Insetting by 6 px keeps the 12
        // px stroke inside the widget: at 130 px the path is 118 px across.
        qreal half = SPINNER_ARC_WIDTH / 2.0;
        QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(
            QPen(rgb888(PALETTE_GREY_LIGHTEN_2), SPINNER_ARC_WIDTH, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r, 0, 360 * 16);
        // Qt takes arc angles in sixteenths of a degree. At angle_ 90 the start is (90 - 90) * 16
        // = 0, three o'clock, and the span of -960 covers 60 degrees clockwise from there.
        p.setPen(QPen(rgb888(PALETTE_BLUE_MAIN), SPINNER_ARC_WIDTH, Qt::SolidLine, Qt::RoundCap));
        // Qt counts counter-clockwise from three o'clock; the arc turns clockwise.
        p.drawArc(r, static_cast<int>((90 - angle_) * 16), -SPINNER_ARC_DEG * 16);
    }

  private:
    QVariantAnimation anim_;
    double angle_ = 0;
};

// ---- Message box, loading box, notice overlay ------------------------------------------------

struct overlay_state {
    // The Qt parents own the widgets. Each QPointer turns null when its widget is destroyed, even
    // along with its parent, so a null test is enough to decide whether to build again.
    QPointer<QWidget> toast_box;
    QPointer<QLabel> toast_text;
    uint32_t toast_duration = 0;
    uint32_t toast_start = 0;
    ui_timer_id toast_timer = 0;

    QPointer<QWidget> loading;
    ui_timer_id loading_timer = 0;

    QPointer<QWidget> notice;
    QPointer<QLabel> notice_text;
};

overlay_state& ov() {
    static overlay_state s;
    return s;
}

// Start and duration are read afresh at each poll, so a newer message extends or shortens the wait
// without a new timer. The box closes at the first poll at or after the end: 250 ms may last until
// the 300 ms poll.
void toast_poll() {
    overlay_state& s = ov();
    if (tick_ms() - s.toast_start < s.toast_duration) return;
    s.toast_duration = 0;
    ui_timer_delete(s.toast_timer);
    s.toast_timer = 0;
    if (s.toast_box) s.toast_box->hide();
}

void loading_timed_out() {
    overlay_state& s = ov();
    s.loading_timer = 0;  // a one-shot timer deletes itself
    // Deleting the box also deletes its ring and label and nulls the pointer, so the next
    // loading_box_show builds a new one.
    delete s.loading.data();
    toast_show(tr("加载失败！"), COLOR_ERROR, LOADING_FAILED_SHOW_MS, &font_get(32), true);
}

// A full-screen child of the screen, dimmed black, outside any layout.
QWidget* dim_overlay(QWidget* screen) {
    auto* o = new QWidget();
    obj_set_floating(o, true);
    o->setParent(screen);
    box_style(o, size_pct(100), size_pct(100), 0, DIM_OPA, COLOR_BLACK, 0, 0);
    return o;
}

}  // namespace

// The state is blanked after the widgets are deleted, so no old timer id outlives the timers
// dropped last. Those include timers that other code created with the kit.
void ui_kit_reset() {
    overlay_state& s = ov();
    delete s.toast_box.data();
    delete s.loading.data();
    delete s.notice.data();
    s = overlay_state{};
    ui_timer_delete_all();
}

// ---- Public: message box ------------------------------------------------------------------------

QWidget* toast_show(const char* text, uint16_t text_color, uint32_t duration_ms, const QFont* font,
                    bool modal) {
    QWidget* layer = ui_top_layer();
    if (!layer) return nullptr;
    overlay_state& s = ov();
    // The box is built once and then only hidden, so later messages reuse it and set just the
    // font, colour, text, time and modality.
    if (!s.toast_box) {
        s.toast_box = new QWidget(layer);
        box_style(s.toast_box, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
        s.toast_text = label_create({}, s.toast_box);
        box_style(s.toast_text, SIZE_CONTENT, SIZE_CONTENT, -1, OPA_COVER, COLOR_BAR, 12, 1);
        obj_set_pad(s.toast_text, 16, 16, 48, 48);
        obj_set_border(s.toast_text, 1, rgb565(COLOR_WHITE), OPA_COVER);
        s.toast_text->setAlignment(Qt::AlignCenter);
        obj_set_clickable(s.toast_text, false);
        obj_align(s.toast_text, ALIGN_CENTER, 0, 0);
    }
    s.toast_text->setFont(font ? *font : font_get(TOAST_FONT_PX));
    obj_set_text_color(s.toast_text, rgb565(text_color));
    s.toast_text->setText(QString::fromUtf8(text ? text : ""));
    s.toast_duration = duration_ms;
    s.toast_start = tick_ms();
    if (!ui_timer_exists(s.toast_timer))
        s.toast_timer = ui_timer_create(TOAST_POLL_MS, -1, toast_poll);
    // A modal box takes every touch; otherwise touches pass to what lies beneath.
    s.toast_box->setAttribute(Qt::WA_TransparentForMouseEvents, !modal);
    s.toast_box->show();
    s.toast_text->show();
    s.toast_box->raise();
    obj_update_layout(s.toast_box);
    // Changing the mouse attribute of a box that is already visible sends no show event, so the
    // layer has to be told to work out again whether it takes input.
    ui_top_layer_refresh();
    return s.toast_box;
}

void toast_hide() {
    overlay_state& s = ov();
    if (s.toast_box) s.toast_box->hide();
    ui_timer_delete(s.toast_timer);
    s.toast_timer = 0;
}

bool toast_visible() {
    // isHidden tells whether the box itself was hidden, so this can be true even while the window
    // around it is not on screen.
    return ov().toast_box && !ov().toast_box->isHidden();
}

const QLabel* toast_label() {
    return ov().toast_text;
}

// ---- Public: loading box -----------------------------------------------------------------------

void loading_box_show() {
    overlay_state& s = ov();
    QWidget* screen = ui_screen();
    if (!screen) return;
    if (!s.loading) {
        s.loading = dim_overlay(screen);
        auto* spin = new spinner(s.loading);
        auto* label = label_create(QString::fromUtf8(tr("加载中...")), spin);
        label->setFont(font_get(24));
        obj_set_text_color(label, rgb888(PALETTE_ORANGE_MAIN));
        obj_set_size(label, SIZE_CONTENT, SIZE_CONTENT);
        // The ring grows until the text, corners and all, lies inside it in either language.
        const QSize text = label->sizeHint();
        // Half the text's diagonal is the radius that encloses its corners. A 120 x 32 text gives
        // 124.2 / 2, rounded up to 63, and a ring of 2 * (63 + 4 + 12) = 158 px; a 90 x 24 text
        // needs only 126, so the minimum of 130 applies.
        const int inner = static_cast<int>(std::ceil(std::hypot(text.width(), text.height()) / 2));
        const int size = std::max(SPINNER_SIZE, 2 * (inner + SPINNER_TEXT_GAP + SPINNER_ARC_WIDTH));
        obj_set_size(spin, size, size);
        obj_set_bg(spin, rgb565(COLOR_BLACK), OPA_COVER);
        obj_set_radius(spin, size / 2);
        obj_align(spin, ALIGN_CENTER, 0, 0);
        obj_align(label, ALIGN_CENTER, 0, 0);
        s.loading->show();
        ui_screen_raise(s.loading);
        obj_update_layout(s.loading);
    }
    if (!ui_timer_exists(s.loading_timer))
        s.loading_timer = ui_timer_create(LOADING_TIMEOUT_MS, 1, loading_timed_out);
    // Calling again while the box is up restarts the timeout, so the 10 s count from the latest
    // call.
    ui_timer_reset(s.loading_timer);
}

void loading_box_hide() {
    overlay_state& s = ov();
    // The timer goes together with the box; left running, it would report a failed load after the
    // load had ended.
    ui_timer_delete(s.loading_timer);
    s.loading_timer = 0;
    delete s.loading.data();
}

bool loading_box_visible() {
    return ov().loading && !ov().loading->isHidden();
}

// ---- Public: notice overlay --------------------------------------------------------------------

void notice_overlay_create() {
    overlay_state& s = ov();
    QWidget* screen = ui_screen();
    // A second call keeps the existing overlay, so pointers handed out by notice_overlay and
    // notice_label stay valid until the overlay is destroyed.
    if (s.notice || !screen) return;
    s.notice = dim_overlay(screen);
    flex_setup(s.notice, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 24);
    new spinner(s.notice);
    s.notice_text = label_create({}, s.notice);
    box_style(s.notice_text, SIZE_CONTENT, SIZE_CONTENT, 12, OPA_COVER, COLOR_BAR, 8, 0);
    obj_set_text_color(s.notice_text, rgb565(COLOR_WHITE));
    s.notice->hide();
}

QWidget* notice_overlay() {
    return ov().notice;
}
QLabel* notice_label() {
    return ov().notice_text;
}
