#pragma once
#include <QWidget>
#include <functional>

class QVBoxLayout;

// The one top-level window that stands in for the mixer's 1280 x 800 touch screen. It owns
// the root column (global bar above the page host) and turns every wheel notch inside it
// into an encoder step.
class host_window : public QWidget {
    Q_OBJECT
  public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 800;

    explicit host_window(QWidget* parent = nullptr);
    ~host_window() override;

    // Shows the window normally when the primary screen holds 1280 x 800, else maximised.
    void show_by_screen_size();
    // Full screen and back (F11).
    void toggle_full_screen();
    // Offered each wheel notch first, with the widget under the pointer; when it returns
    // false (or none is set) the notch goes on as an encoder step.
    void set_wheel_target(std::function<bool(QWidget* under, int step)> target);

    // The root column that the user interface is built into.
    QWidget* root() const { return root_; }
    QVBoxLayout* root_layout() const { return root_layout_; }

  signals:
    void first_frame();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* root_;
    QVBoxLayout* root_layout_;
    int wheel_units_ = 0;
    std::function<bool(QWidget*, int)> wheel_target_;
    bool painted_ = false;
};

// Converts accumulated wheel units into whole notches (120 units each), keeping the rest.
// Positive units (away from the user) give positive steps.
int wheel_take_notches(int& units, int delta);

// Top-left corner of a window of `size` centred in `area`.
QPoint centred_origin(const QRect& area, QSize size);
