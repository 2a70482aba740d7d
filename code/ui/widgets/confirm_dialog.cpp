/*
 * Asks one question at a time in a panel that is built on first use, then hidden and refilled
 * rather than rebuilt. A single static state holds the widgets and the pending callback.
 * confirm_ask stores the callback; confirmed() takes it out and runs it, while confirm_cancel()
 * drops it, and both hide the frame. Since wrapped texts have no known height until their width is
 * set, confirm_ask lays the frame out twice, before and after measuring them.
 */
#include "widgets/confirm_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <algorithm>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "model/strip_model.h"
#include "protocol/param_table.h"
#include "widgets/modal_frame.h"
#include "widgets/strip_parts.h"

namespace {

// The whole look of a confirmation lives here.
constexpr int PANEL_W_PCT = 60;
constexpr int PANEL_H_PCT = 46;
constexpr int COLUMN_PAD = 24;
constexpr int COLUMN_GAP = 20;
constexpr int QUESTION_FONT = 28;
constexpr int DETAIL_FONT = 22;
constexpr int BUTTON_FONT = 24;
constexpr int BUTTON_WIDTH = 240;
constexpr int BUTTON_HEIGHT = 64;  // well above a finger's 44 px
constexpr int BUTTON_RADIUS = 6;
constexpr int BUTTON_GAP = 48;
constexpr int DEFAULT_RING = 3;  // the white frame of the default button

// Keys reach the frame while it has the focus: Enter and Escape cancel, so that a key pressed
// by accident never confirms.
class key_guard final : public QObject {
  public:
    using QObject::QObject;

  protected:
    // Returning true swallows the key before the frame sees it. Everything else goes to the base
    // filter, which returns false and so lets the event through.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                confirm_cancel();
                return true;
            default:
                return QObject::eventFilter(o, e);
        }
    }
};

// The raw pointers are only valid while frame is set. Destroying the frame clears the QPointer but
// leaves them as they were, so test frame before using them.
struct dialog_state {
    QPointer<modal_frame> frame;
    QWidget* column = nullptr;
    QLabel* question = nullptr;
    QLabel* detail = nullptr;
    strip_button* action = nullptr;
    strip_button* cancel = nullptr;
    std::function<void()> on_confirm;
};

dialog_state& ds() {
    static dialog_state s;
    return s;
}

// The height by content is provisional: confirm_ask replaces it with the height of the wrapped
// lines.
QLabel* text_label(QWidget* parent, int font_px, uint16_t color) {
    QLabel* l = label_create({}, parent);
    l->setFont(font_get(font_px));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    obj_set_text_color(l, rgb565(color));
    obj_set_clickable(l, false);
    obj_set_size(l, size_pct(100), SIZE_CONTENT);
    return l;
}

strip_button* button(QWidget* parent, const QColor& normal, const QColor& pressed) {
    auto* b = new strip_button(QString(), parent);
    b->setFont(font_get(BUTTON_FONT));
    b->set_radius(BUTTON_RADIUS);
    b->set_background(normal, pressed);
    b->set_text_color(rgb565(COLOR_WHITE));
    // A tap on a button must not take the focus from the frame, where the key filter is installed.
    b->setFocusPolicy(Qt::NoFocus);
    obj_set_size(b, BUTTON_WIDTH, BUTTON_HEIGHT);
    return b;
}

// While locked this returns before touching the state, so the question stays open with its
// callback and can still be answered after unlocking.
void confirmed() {
    dialog_state& s = ds();
    // A lock that came while the question was open holds the action back.
    if (surface_locked()) return;
    // The callback leaves the state before it runs, because it may itself call confirm_ask.
    // Clearing or hiding after the call would wipe out that new question. The explicit null is
    // needed since a moved-from std::function has an unspecified value.
    std::function<void()> fn = std::move(s.on_confirm);
    s.on_confirm = nullptr;
    if (s.frame) s.frame->hide();
    if (fn) fn();
}

void build(QWidget* screen) {
    dialog_state& s = ds();
    s.frame = new modal_frame(screen, PANEL_W_PCT, PANEL_H_PCT);
    obj_set_floating(s.frame, true);
    s.frame->set_glow_color(rgb565(COLOR_ERROR));
    s.frame->setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the frame and is deleted with it.
    s.frame->installEventFilter(new key_guard(s.frame));

    auto* column = new QWidget(s.frame->panel());
    s.column = column;
    box_style(column, -1, size_pct(100), COLUMN_PAD, OPA_TRANSP, COLOR_BLACK, 0, 0);
    // Above and below the texts the close button's height, so that no line runs under it.
    obj_set_pad(column, MODAL_CLOSE_SIZE, MODAL_CLOSE_SIZE, COLUMN_PAD, COLUMN_PAD);
    flex_setup(column, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, COLUMN_GAP);
    s.question = text_label(column, QUESTION_FONT, COLOR_WHITE);
    s.detail = text_label(column, DETAIL_FONT, COLOR_SECTION_TITLE);

    auto* row = new QWidget(column);
    box_style(row, size_pct(100), SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, BUTTON_GAP);
    s.cancel = button(row, palette_main(PALETTE_BLUE_GREY), palette_darken(PALETTE_BLUE_GREY, 2));
    s.cancel->set_border(DEFAULT_RING, rgb565(COLOR_WHITE));
    s.action = button(row, rgb888(PALETTE_RED_MAIN), rgb565(COLOR_PRESSED_RED));

    // With the frame as context object, these connections end when it is destroyed.
    QObject::connect(s.cancel, &QAbstractButton::clicked, s.frame, confirm_cancel);
    QObject::connect(s.frame->close_button(), &QAbstractButton::clicked, s.frame, confirm_cancel);
    QObject::connect(s.action, &QAbstractButton::clicked, s.frame, confirmed);
    // Siblings stack in creation order, newest on top, so a button created earlier has to be
    // raised.
    s.frame->close_button()->raise();
}

}  // namespace

bool confirm_ask(confirm_request request) {
    QWidget* screen = ui_screen();
    if (!screen || surface_locked()) return false;
    dialog_state& s = ds();
    // A frame belongs to the screen it was built on; for another screen it is dropped and built
    // anew.
    if (s.frame && s.frame->parentWidget() != screen) confirm_dialog_reset();
    if (!s.frame) build(screen);
    // If a question is still open, its callback is overwritten here without having run, and the
    // same widgets show the new texts.
    s.on_confirm = std::move(request.on_confirm);
    s.question->setText(request.question);
    s.detail->setText(request.detail);
    s.detail->setVisible(!request.detail.isEmpty());
    s.action->setText(request.action);
    s.cancel->setText(request.cancel.isEmpty() ? QString::fromUtf8(tr("取消")) : request.cancel);
    s.frame->setGeometry(screen->rect());
    s.frame->show();
    ui_screen_raise(s.frame);
    // This first pass gives the labels their real width, which heightForWidth below depends on.
    obj_update_layout(s.frame);
    // The layout sizes a label by its one-line hint: wrapped texts get the height of their
    // lines at the width they were given.
    int needed = 2 * (MODAL_PANEL_PAD + MODAL_CLOSE_SIZE) + BUTTON_HEIGHT;
    // Each shown label brings one gap, as in the column: two texts and the button row have two
    // gaps between them. Texts of 40 and 30 px add 40 + 20 + 30 + 20 = 110. A hidden detail adds
    // neither height nor gap.
    for (QLabel* l : {s.question, s.detail}) {
        if (l->isHidden()) continue;
        const int h = l->heightForWidth(l->width());
        obj_set_size(l, size_pct(100), h);
        needed += h + COLUMN_GAP;
    }
    // The panel grows with a long question rather than cutting it.
    const int least = screen->height() * PANEL_H_PCT / 100;
    obj_set_size(s.frame->panel(), size_pct(PANEL_W_PCT), std::max(least, needed));
    obj_update_layout(s.frame);
    s.frame->setFocus(Qt::OtherFocusReason);
    return true;
}

void confirm_cancel() {
    dialog_state& s = ds();
    s.on_confirm = nullptr;
    if (s.frame) s.frame->hide();
}

bool confirm_visible() {
    // isHidden reads the frame's own flag, so an open question still counts while a parent is
    // hidden, where isVisible would say no.
    return ds().frame && !ds().frame->isHidden();
}

confirm_parts confirm_dialog() {
    const dialog_state& s = ds();
    if (!s.frame) return {};
    return {s.frame, s.question, s.detail, s.action, s.cancel};
}

// A 20-character own name becomes 15 characters plus the ellipsis, 16 in all; one of exactly 16
// stays whole. An own name equal to the long name is not repeated.
QString confirm_strip_name(int type, int index) {
    const QString long_name = QString::fromUtf8(strip_long_name(type, index));
    QString own = QString::fromUtf8(strip_name(strip_slot(type, index)));
    if (own.isEmpty() || own == long_name) return long_name;
    if (own.size() > CONFIRM_NAME_MAX) own = own.left(CONFIRM_NAME_MAX - 1) + QChar(0x2026);
    return long_name + QStringLiteral(" \u201C") + own + QChar(0x201D);
}

// Drops a pending callback without running it. The state is reset as a whole because the raw
// pointers would otherwise point at deleted widgets.
void confirm_dialog_reset() {
    dialog_state& s = ds();
    delete s.frame.data();
    s = dialog_state{};
}
