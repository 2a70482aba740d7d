#pragma once
// The player's turning record: a body image turning 2° every 80 ms while playing, a still mask
// over it, and a tone arm that swings onto the record when play starts and off when it stops.
#include <cstdint>

#include <QPoint>
#include <QRect>
#include <QWidget>

#include "kit/ui_anim.h"
#include "kit/ui_timer.h"

inline constexpr int DISC_SIZE = 96;
inline constexpr char DISC_BODY_IMAGE[] = "res/media/img_disc_body.png";
inline constexpr char DISC_MASK_IMAGE[] = "res/media/img_disc_mask.png";
inline constexpr char DISC_ARM_IMAGE[] = "res/media/img_disc_tonearm.png";
// Angles in tenths of a degree, clockwise.
inline constexpr int32_t DISC_ARM_REST = 3400;  // off the record
inline constexpr int32_t DISC_ARM_PLAY = 3600;  // on the record, the image as drawn
inline constexpr uint32_t DISC_ARM_SWING_MS = 500;
inline constexpr uint32_t DISC_SPIN_MS = 80;
inline constexpr int32_t DISC_SPIN_STEP = 20;
// The arm image's left edge lies this far right of the body's centre, its top this far below
// the body's top; it turns about this point of the arm image.
inline constexpr int DISC_ARM_X = 42;
inline constexpr int DISC_ARM_Y = 2;
inline constexpr QPoint DISC_ARM_PIVOT{89, 12};

class disc : public QWidget {
    Q_OBJECT
  public:
    explicit disc(QWidget* parent = nullptr);
    ~disc() override;

    // Swings the arm in; the record turns once the arm is down.
    void start();
    // Stops the record at once and swings the arm out.
    void stop();
    bool playing() const { return playing_; }
    int32_t disc_angle() const { return disc_angle_; }
    int32_t arm_angle() const { return arm_angle_; }
    bool spinning() const { return spinning_; }

    // Where the body image lies, and the arm image before it turns (widget coordinates).
    QRect body_rect() const;
    QRect arm_rect() const;

    QSize sizeHint() const override { return {DISC_SIZE, DISC_SIZE}; }

  private:
    void paintEvent(QPaintEvent*) override;
    void spin();
    void swing_to(int32_t angle, std::function<void()> ready);

    int32_t disc_angle_ = 0;
    int32_t arm_angle_ = DISC_ARM_REST;
    bool playing_ = false;
    bool spinning_ = false;
    ui_timer_id spin_timer_ = 0;
    ui_anim arm_anim_;
};

// Names used by the pages.
disc* disc_create(QWidget* parent);
inline void disc_start(disc* d) {
    d->start();
}
inline void disc_stop(disc* d) {
    d->stop();
}
