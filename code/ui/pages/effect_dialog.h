#pragma once
// The effect page's choosers: a full-window dimmed layer with a centred panel holding sixteen
// names in four rows of four (one of them checked at most), then "cancel" and "confirm". A tap
// on the dimmed area or on cancel closes it without a choice.
#include <QWidget>
#include <array>

class QLabel;
class radio_group;
class strip_button;

inline constexpr int EFFECT_DIALOG_CHOICES = 16;
inline constexpr int EFFECT_DIALOG_COLUMNS = 4;
inline constexpr int EFFECT_DIALOG_DIM_OPA = 178;

class effect_dialog : public QWidget {
    Q_OBJECT
  public:
    // Covers `screen` (the whole window) and starts hidden.
    explicit effect_dialog(QWidget* screen);
    ~effect_dialog() override;

    void set_choice_text(int k, const QString& text);
    QLabel* choice(int k) const { return choices_[k]; }
    // Checks choice k without a callback; k outside 0..15 checks none.
    void check(int k);
    int checked() const;  // -1 when none
    void set_button_texts(const QString& cancel, const QString& confirm);
    strip_button* cancel_button() const { return cancel_; }
    strip_button* confirm_button() const { return confirm_; }
    QWidget* panel() const { return panel_; }

    // Shows the dialog in front of everything but the top layer.
    void open();

  signals:
    // Confirm was tapped; k is the checked choice or -1. The dialog hides after it.
    void confirmed(int k);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* panel_ = nullptr;
    std::array<QLabel*, EFFECT_DIALOG_CHOICES> choices_{};
    radio_group* group_ = nullptr;
    strip_button* cancel_ = nullptr;
    strip_button* confirm_ = nullptr;
    bool pressed_outside_ = false;
};
