/*
 * Shows a modal grid of names over the whole screen and reports the one picked. The constructor
 * builds everything once and leaves it hidden; a caller then sets the texts, checks the current
 * choice and calls open(). The result leaves through confirmed(), while cancel and a tap outside
 * the panel just hide the dialog. Since closing only hides it, texts and the checked choice stay
 * until the caller changes them, so check() belongs before each open().
 */
#include "pages/effect_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "core/assets.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/paint_util.h"
#include "kit/radio_group.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int PANEL_WIDTH_PCT = 70;
constexpr int PANEL_PAD = 16;
constexpr int PANEL_RADIUS = 8;
constexpr int PANEL_GAP = 16;
constexpr int GLOW_WIDTH = 20;
constexpr int GRID_GAP = 8;
constexpr int ROWS = EFFECT_DIALOG_CHOICES / EFFECT_DIALOG_COLUMNS;
constexpr int CHOICE_HEIGHT = 64;
constexpr int CHOICE_RADIUS = 4;
constexpr int BUTTON_ROW_HEIGHT = 64;
constexpr int BUTTON_WIDTH_PCT = 30;
constexpr int BUTTON_RADIUS = 4;
// Four rows of 64 and three gaps of 8 make 280. The panel then comes to 32 + 280 + 16 + 1 + 16 +
// 64 = 409 pixels, so a change to any part carries through.
constexpr int GRID_HEIGHT = ROWS * CHOICE_HEIGHT + (ROWS - 1) * GRID_GAP;
// The panel is as high as its content: grid, separator and button row with the gaps between.
constexpr int PANEL_HEIGHT =
    2 * PANEL_PAD + GRID_HEIGHT + PANEL_GAP + 1 + PANEL_GAP + BUTTON_ROW_HEIGHT;

QWidget* plain_box(QWidget* parent, int w, int h) {
    auto* box = new QWidget(parent);
    box_style(box, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return box;
}

strip_button* dialog_button(QWidget* parent) {
    auto* b = new strip_button(QString(), parent);
    b->set_radius(BUTTON_RADIUS);
    b->set_background(palette_main(PALETTE_BLUE_GREY), palette_main(PALETTE_ORANGE));
    b->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(b, size_pct(BUTTON_WIDTH_PCT), BUTTON_ROW_HEIGHT);
    return b;
}

}  // namespace

effect_dialog::effect_dialog(QWidget* screen) : QWidget(screen) {
    // Qt must not fill the background, because paintEvent() lays a translucent colour over the
    // page that should stay visible below.
    setAttribute(Qt::WA_NoSystemBackground);
    obj_set_floating(this, true);
    if (screen) setGeometry(screen->rect());
    // The dialog is not in a layout of the screen, so it watches the screen's resize events to
    // keep covering it.
    if (screen) screen->installEventFilter(this);

    panel_ = plain_box(this, size_pct(PANEL_WIDTH_PCT), PANEL_HEIGHT);
    obj_set_floating(panel_, true);
    box_style(panel_, size_pct(PANEL_WIDTH_PCT), PANEL_HEIGHT, PANEL_PAD, OPA_COVER, COLOR_BLACK,
              PANEL_RADIUS, 0);
    flex_setup(panel_, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    obj_align(panel_, ALIGN_CENTER, 0, 0);
    // Taps on the panel's own area stay in the panel.
    panel_->setAttribute(Qt::WA_NoMousePropagation);

    QWidget* grid = plain_box(panel_, size_pct(100), GRID_HEIGHT);
    flex_setup(grid, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, GRID_GAP);
    for (int r = 0; r < ROWS; ++r) {
        QWidget* row = plain_box(grid, size_pct(100), CHOICE_HEIGHT);
        flex_setup(row, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, GRID_GAP);
        for (int c = 0; c < EFFECT_DIALOG_COLUMNS; ++c) {
            auto* label = new QLabel(row);
            box_style(label, -1, CHOICE_HEIGHT, 0, OPA_COVER, COLOR_BAR, CHOICE_RADIUS, 0);
            obj_set_bg_checked(label, palette_main(PALETTE_BLUE), OPA_COVER);
            obj_set_text_color(label, rgb565(COLOR_WHITE));
            label->setAlignment(Qt::AlignHCenter);
            label_center_vertically(label);
            obj_set_clickable(label, true);
            // Choices are numbered row by row: row 2, column 1 is choice 2 * 4 + 1 = 9. That
            // number is what check(), checked() and confirmed() use.
            choices_[r * EFFECT_DIALOG_COLUMNS + c] = label;
        }
    }
    group_ = radio_group_create(reinterpret_cast<QWidget* const*>(choices_.data()),
                                EFFECT_DIALOG_CHOICES);

    auto* rule = plain_box(panel_, size_pct(100), 1);
    box_style(rule, size_pct(100), 1, 0, OPA_COVER, COLOR_BLACK, 0, 0);
    obj_set_bg(rule, palette_main(PALETTE_GREY), OPA_COVER);

    QWidget* buttons = plain_box(panel_, size_pct(100), BUTTON_ROW_HEIGHT);
    flex_setup(buttons, FLEX_ROW, FLEX_SPACE_AROUND, FLEX_CENTER, FLEX_CENTER, 0);
    cancel_ = dialog_button(buttons);
    confirm_ = dialog_button(buttons);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { hide(); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] {
        // With nothing checked this is -1 and the signal is still sent, so receivers have to test
        // the range. Directly connected slots run before the dialog hides.
        const int k = checked();
        emit confirmed(k);
        hide();
    });
    hide();
}

effect_dialog::~effect_dialog() {
    radio_group_free(group_);
}

void effect_dialog::set_choice_text(int k, const QString& text) {
    if (k >= 0 && k < EFFECT_DIALOG_CHOICES) choices_[k]->setText(text);
}

void effect_dialog::check(int k) {
    // A null widget clears the group, which is how a number out of range ends up checking nothing.
    radio_group_select(group_, k >= 0 && k < EFFECT_DIALOG_CHOICES ? choices_[k] : nullptr);
}

int effect_dialog::checked() const {
    QWidget* w = radio_group_selected(group_);
    // With no selection w is null, which matches none of the filled label slots, so the loop falls
    // through to -1.
    for (int k = 0; k < EFFECT_DIALOG_CHOICES; ++k)
        if (choices_[k] == w) return k;
    return -1;
}

void effect_dialog::set_button_texts(const QString& cancel, const QString& confirm) {
    cancel_->setText(cancel);
    confirm_->setText(confirm);
}

void effect_dialog::open() {
    if (QWidget* screen = parentWidget()) setGeometry(screen->rect());
    // A press left over from an earlier showing must not let the first release close the dialog.
    pressed_outside_ = false;
    show();
    ui_screen_raise(this);
    // Laid out at once, because painting and the outside test both read the panel's geometry.
    obj_update_layout(this);
}

void effect_dialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor dim = rgb565(COLOR_BLACK);
    // An alpha of 178 out of 255 darkens the page by about 70 percent.
    dim.setAlpha(EFFECT_DIALOG_DIM_OPA);
    p.fillRect(rect(), dim);
    paint_glow_rect(p, panel_->geometry(), PANEL_RADIUS, rgb565(COLOR_OK), GLOW_WIDTH);
}

// The dimmed area closes the dialog on a tap that starts and ends outside the panel.
void effect_dialog::mousePressEvent(QMouseEvent* e) {
    pressed_outside_ =
        e->button() == Qt::LeftButton && !panel_->geometry().contains(e->position().toPoint());
    // Accepting the event keeps it from going on to the screen behind the dialog.
    e->accept();
}

void effect_dialog::mouseReleaseEvent(QMouseEvent* e) {
    const bool outside = !panel_->geometry().contains(e->position().toPoint());
    // Both ends of the tap must lie outside, so a drag from the panel onto the dimmed area, or the
    // reverse, leaves the dialog open.
    if (pressed_outside_ && outside && e->button() == Qt::LeftButton) hide();
    pressed_outside_ = false;
    e->accept();
}

bool effect_dialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The base class returns false, so the screen still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
