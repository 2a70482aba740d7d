#pragma once
// An on/off switch: a pill-shaped track with a round white knob, grey when off and blue when
// on. A click flips it and emits clicked(); setChecked() moves it without a click.
#include <QAbstractButton>

inline constexpr int TOGGLE_SWITCH_W = 50;
inline constexpr int TOGGLE_SWITCH_H = 28;
inline constexpr int TOGGLE_SWITCH_KNOB_INSET = 3;

class toggle_switch : public QAbstractButton {
    Q_OBJECT
  public:
    explicit toggle_switch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {TOGGLE_SWITCH_W, TOGGLE_SWITCH_H}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the knob is drawn (tests probe it).
    QRect knob_rect() const;

  protected:
    void paintEvent(QPaintEvent*) override;
};
