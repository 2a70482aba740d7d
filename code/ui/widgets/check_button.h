#pragma once
// A finger-sized check box or radio button: a 32 px indicator and its text in one row at least
// 48 px high, the whole row taking the tap. Unchecked shows a dark field inside a grey ring,
// checked a filled blue field with a white tick (box) or a white dot (radio), so the two
// states differ at a glance. A radio only ever checks itself on a tap; its group unchecks the
// others. The text is plain text in white (grey while disabled).
#include <QAbstractButton>
#include <QColor>

inline constexpr int CHECK_BUTTON_HEIGHT = 48;
inline constexpr int CHECK_BUTTON_INDICATOR = 32;
inline constexpr int CHECK_BUTTON_GAP = 12;
inline constexpr int CHECK_BUTTON_PAD = 8;

class check_button : public QAbstractButton {
    Q_OBJECT
  public:
    enum class kind { box, radio };
    explicit check_button(kind k, const QString& text = {}, QWidget* parent = nullptr);

    kind shape() const { return kind_; }
    // Where the indicator is drawn, and the colour its field is drawn in now (tests probe it).
    QRect indicator_rect() const;
    QColor field_color() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;

  private:
    kind kind_;
};
