/*
 * Two clocks drive the picture: a repeating timer steps the record's angle, and an animation moves
 * the tone arm between rest and play. Starting runs them in sequence, since the callback at the
 * end of the swing releases the timer; stopping pauses the timer first and sends the arm back with
 * no callback. Both write plain angle fields and ask for a repaint, and painting only reads them.
 */
#include "widgets/disc.h"

#include <cstdlib>

#include <QPainter>

#include "core/assets.h"

namespace {

QSize image_size(const QPixmap& pm) {
    return pm.deviceIndependentSize().toSize();
}

}  // namespace

disc::disc(QWidget* parent) : QWidget(parent) {
    resize(DISC_SIZE, DISC_SIZE);
    setAttribute(Qt::WA_TranslucentBackground);
    spin_timer_ = ui_timer_create(DISC_SPIN_MS, -1, [this] { spin(); });
    ui_timer_set_paused(spin_timer_, true);
}

disc::~disc() {
    // The timer's callback holds this, so the timer must not outlive the widget.
    ui_timer_delete(spin_timer_);
}

// The angle wraps within one turn but skips 0: 3580 + 20 wraps to 0 and becomes 1, then 21, 41 and
// so on to 3581, which wraps to 1 again. An angle of 0 therefore means the record has not turned
// yet.
void disc::spin() {
    disc_angle_ = (disc_angle_ + DISC_SPIN_STEP) % 3600;
    if (disc_angle_ == 0) disc_angle_ = 1;
    update();
}

// The swing takes the full time over the full way; from part way it takes its share.
void disc::swing_to(int32_t angle, std::function<void()> ready) {
    // Rest to play is 200 units and takes 500 ms; an arm caught at 3500 has 100 units left and
    // takes 250 ms.
    const uint32_t ms = static_cast<uint32_t>(DISC_ARM_SWING_MS * std::abs(angle - arm_angle_) /
                                              (DISC_ARM_PLAY - DISC_ARM_REST));
    arm_anim_.start(
        arm_angle_, angle, ms, anim_path_linear,
        [this](int32_t v) {
            arm_angle_ = v;
            update();
        },
        std::move(ready));
}

void disc::start() {
    if (playing_) return;
    playing_ = true;
    swing_to(DISC_ARM_PLAY, [this] {
        spinning_ = true;
        ui_timer_reset(spin_timer_);
        ui_timer_set_paused(spin_timer_, false);
    });
}

void disc::stop() {
    if (!playing_) return;
    playing_ = false;
    spinning_ = false;
    ui_timer_set_paused(spin_timer_, true);
    // Replaces a swing-in still under way, so the record does not start once the arm is out.
    swing_to(DISC_ARM_REST, {});
}

QRect disc::body_rect() const {
    const QPixmap& body = res_pixmap(DISC_BODY_IMAGE);
    const QSize s = body.isNull() ? QSize(DISC_SIZE, DISC_SIZE) : image_size(body);
    return QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
}

QRect disc::arm_rect() const {
    const QRect body = body_rect();
    const QSize s = image_size(res_pixmap(DISC_ARM_IMAGE));
    return QRect(QPoint(body.left() + body.width() / 2 + DISC_ARM_X, body.top() + DISC_ARM_Y), s);
}

void disc::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect body = body_rect();
    const QPixmap& body_img = res_pixmap(DISC_BODY_IMAGE);
    if (!body_img.isNull()) {
        p.save();
        p.translate(QPointF(body.left() + body.width() / 2.0, body.top() + body.height() / 2.0));
        p.rotate(disc_angle_ / 10.0);
        p.drawPixmap(QPointF(-body.width() / 2.0, -body.height() / 2.0), body_img);
        p.restore();
    }
    const QPixmap& mask = res_pixmap(DISC_MASK_IMAGE);
    if (!mask.isNull()) {
        const QSize s = image_size(mask);
        p.drawPixmap(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), mask);
    }
    const QPixmap& arm = res_pixmap(DISC_ARM_IMAGE);
    if (!arm.isNull()) {
        const QRect a = arm_rect();
        p.save();
        p.translate(a.topLeft() + DISC_ARM_PIVOT);
        // The image shows the arm in its play position, so rest is drawn at (3400 - 3600) / 10 =
        // -20°, counterclockwise about the pivot.
        p.rotate((arm_angle_ - DISC_ARM_PLAY) / 10.0);
        p.drawPixmap(-DISC_ARM_PIVOT, arm);
        p.restore();
    }
}

disc* disc_create(QWidget* parent) {
    return new disc(parent);
}
