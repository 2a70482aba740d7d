#pragma once
// The look of the editors drawn over their parent page: the whole page dimmed (black at 153),
// a centred black panel with a green glow, and a round close button at the panel's top-left.
// The panel is a flex row the editor fills; the close button floats above it.
#include <QAbstractButton>
#include <QColor>
#include <QWidget>

inline constexpr int MODAL_DIM_OPA = 153;
inline constexpr int MODAL_PANEL_PAD = 12;
inline constexpr int MODAL_PANEL_RADIUS = 12;
inline constexpr int MODAL_GLOW_WIDTH = 20;
inline constexpr int MODAL_CLOSE_SIZE = 48;

// The round close button: black, a 2-px ring, red while pressed, a grey cross.
class round_close_button : public QAbstractButton {
    Q_OBJECT
  public:
    explicit round_close_button(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {MODAL_CLOSE_SIZE, MODAL_CLOSE_SIZE}; }

  protected:
    void paintEvent(QPaintEvent*) override;
};

class modal_frame : public QWidget {
    Q_OBJECT
  public:
    // The panel takes w_pct x h_pct percent of the frame.
    modal_frame(QWidget* parent, int w_pct, int h_pct);

    QWidget* panel() const { return panel_; }
    round_close_button* close_button() const { return close_; }
    // The glow around the panel; green unless told (a confirmation glows red).
    void set_glow_color(const QColor& c) {
        glow_ = c;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override;
    // A tap on the dimmed area or the panel goes no further: the page below stays untouched.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QWidget* panel_;
    round_close_button* close_;
    QColor glow_;
};
