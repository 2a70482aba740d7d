#pragma once
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QVBoxLayout;

// The one top-level window that stands in for the mixer's 1280 x 800 touch screen. The screen
// is drawn at any window size scaled as a whole, its aspect kept and the rest of the window
// black, so pages look as designed on small panels, large monitors and high-density displays
// (painted at the window's resolution, not as a stretched bitmap); pointer, wheel and keys
// land where the picture shows them. It owns the root column (global bar above the page host)
// and hands every wheel notch inside it to the control under the pointer (core/wheel_route.h),
// else as an encoder step to the selected control; Ctrl held makes the notch a fine one.
class host_window : public QWidget {
    Q_OBJECT
  public:
    static constexpr int WIDTH = 1280;
    static constexpr int HEIGHT = 800;

    explicit host_window(QWidget* parent = nullptr);
    ~host_window() override;

    // Shows the window at 1280 x 800 when the primary screen's free area holds that, else
    // filling that area (and maximised, where a window manager does that).
    void show_by_screen_size();
    // Full screen and back (F11).
    void toggle_full_screen();

    // The 1280 x 800 screen that overlays are raised on, and the root column inside it that
    // the user interface is built into.
    QWidget* surface() const { return surface_; }
    QWidget* root() const { return root_; }
    QVBoxLayout* root_layout() const { return root_layout_; }
    // The screen's scale in the window and where its top-left corner is drawn, in the
    // window's coordinates.
    double scale() const { return scale_; }
    QPoint surface_origin() const;

  signals:
    void first_frame();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool is_ours(const QWidget* w) const;
    bool scaled() const;
    void make_view();
    void painted();
    // The widget of the screen at `at` (in `watched`), with `at` mapped into it.
    QWidget* under_pointer(QWidget* watched, QPointF at, QPoint* local) const;

    QGraphicsScene* scene_ = nullptr;
    QGraphicsView* view_ = nullptr;
    QGraphicsProxyWidget* proxy_ = nullptr;
    QWidget* surface_;
    QWidget* root_;
    QVBoxLayout* root_layout_;
    double scale_ = 1.0;
    bool painted_ = false;
    int wheel_units_ = 0;
    QElapsedTimer last_frame_;
    QTimer* frame_timer_;
};

// Converts accumulated wheel units into whole notches (120 units each), keeping the rest.
// Positive units (away from the user) give positive steps.
int wheel_take_notches(int& units, int delta);

// The shortest time between two painted frames, in ms.
inline constexpr int FRAME_INTERVAL_MS = 8;
// How long an update request that comes `since_ms` after the last frame waits: none once a
// frame interval has passed.
int frame_wait_ms(qint64 since_ms);

// Top-left corner of a window of `size` centred in `area`.
QPoint centred_origin(const QRect& area, QSize size);

// The largest scale at which a 1280 x 800 screen fits in `size`.
double fit_scale(QSize size);
