#pragma once
// Painted building blocks of the channel strip and the strip tile: a box label, a toggle
// button, the pan slider and a vertical send-level bar.
#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include "kit/paint_util.h"
#include "widgets/text_fit.h"

class click_filter;

// A label in a box. Without its own text colour it takes the parent's (palette WindowText),
// so a strip's text colour reaches its labels.
class box_label : public QWidget {
    Q_OBJECT
  public:
    explicit box_label(const QString& text = {}, QWidget* parent = nullptr);

    void set_text(const QString& text);
    QString text() const { return text_; }
    void set_look(const box_look& look);
    const box_look& look() const { return look_; }
    void set_text_color(const QColor& c);  // invalid colour: inherit
    QColor text_color() const;
    void set_alignment(Qt::Alignment a);
    void set_wrap(bool on);
    // A name: one line, shrunk and then cut at its end to fit the box (widgets/text_fit.h);
    // floor_px 0 turns it off. A fitted label can be narrower than its text.
    void set_fit(int floor_px);
    bool fits() const { return fit_floor_ > 0; }
    // The font and text a fitted label draws in its present width.
    text_fit_result shown() const;
    void set_min_width(int w);
    // Fully transparent: keeps its place, draws nothing, takes no clicks.
    void set_invisible(bool on);
    bool invisible() const { return invisible_; }
    void set_clickable(bool on);  // a clickable label emits clicked() on a tap

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int w) const override;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int text_flags() const;
    QRect inner_rect() const;
    QString text_;
    box_look look_;
    QColor text_color_;
    Qt::Alignment align_ = Qt::AlignLeft;
    bool wrap_ = false;
    bool invisible_ = false;
    int min_width_ = 0;
    int fit_floor_ = 0;
    click_filter* click_;
};

// A strip button: a box with one centred label, padding 8 and radius 4; optionally
// checkable, with its own background while pressed and while checked. A text wider than the
// box is fitted as names are (widgets/text_fit.h).
class strip_button : public QAbstractButton {
    Q_OBJECT
  public:
    explicit strip_button(const QString& text, QWidget* parent = nullptr);

    void set_background(const QColor& normal, const QColor& pressed = {},
                        const QColor& checked = {});
    QColor current_background() const;
    void set_border(int width, const QColor& c);
    void set_radius(int radius);
    void set_text_color(const QColor& c);
    QColor text_color() const { return text_color_; }
    void set_invisible(bool on);
    bool invisible() const { return invisible_; }
    // The font and text the button draws in its present size.
    text_fit_result shown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    box_look look_;
    QColor bg_pressed_;
    QColor bg_checked_;
    QColor text_color_ = Qt::white;
    bool invisible_ = false;
};

// A horizontal slider in symmetrical mode: the indicator grows from the centre to the value.
// Its geometry includes a margin of `extent()` on every side for the knob and the glow; the
// bar itself is the rectangle inside that margin. A press anywhere on the bar or the knob
// moves the value to the finger. Clicks toggle the checked state when checkable.
class strip_slider : public QAbstractButton {
    Q_OBJECT
  public:
    explicit strip_slider(QWidget* parent = nullptr);

    static constexpr int extent() { return 12; }
    void set_range(int min, int max);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    // Clamped; emits nothing.
    void set_value(int v);
    int value() const { return value_; }
    // The glow shown while checked: a shadow of the bar (opacity 0..255).
    void set_checked_glow(const QColor& c, int width, int spread, int opa);
    void set_invisible(bool on);
    bool invisible() const { return invisible_; }
    QRect bar_rect() const;

  signals:
    // The user moved the slider.
    void valueChanged(int value);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool hitButton(const QPoint&) const override { return true; }

  private:
    void drag_to(int x);
    bool wheel_step(int step);
    int min_ = -100;
    int max_ = 100;
    int value_ = 0;
    bool invisible_ = false;
    QColor glow_;
    int glow_width_ = 0;
    int glow_spread_ = 0;
};

// A vertical bar 0..100 filled from the bottom (the strip tile's send level).
class level_bar : public QWidget {
    Q_OBJECT
  public:
    explicit level_bar(QWidget* parent = nullptr);
    void set_value(int v);  // clamped to 0..100
    int value() const { return value_; }
    QSize sizeHint() const override { return {8, 40}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int value_ = 0;
};
