#pragma once
// The layer page's row of channel strips, wider than the screen when it must be: the strips
// share the width, never narrower than their minimum, and a drag beside their controls or
// scroll_to moves the row.
#include <QVariantAnimation>
#include <QWidget>

inline constexpr int LAYER_STRIP_MIN_WIDTH = 140;
inline constexpr int LAYER_SCROLL_THRESHOLD = 10;  // pixels a drag moves before it scrolls

// A horizontally scrolling row of strips: the content row is moved by the scroll offset.
class layer_panel : public QWidget {
    Q_OBJECT
  public:
    explicit layer_panel(QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    int scroll_x() const { return scroll_x_; }
    int scroll_left() const { return scroll_x_; }  // distance it can still scroll left
    int scroll_right() const;                      // ... and right
    // Scrolls so that `child` (a widget of the content row) is fully in view.
    void scroll_to_view(QWidget* child, bool animate);
    void scroll_to(int x, bool animate);
    // Rows of other widgets: every shown child of the content row counts, at least
    // `min_width` wide and `gap` apart; `scrollbar` false never shows the bar.
    void set_items(int min_width, int gap, bool scrollbar);
    // Drags that start on the row's present children scroll it as well; a child whose press
    // became a scroll gets no click.
    void drag_over_items();

  signals:
    void size_changed();
    void scroll_ended();

  protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool item_event(QWidget* item, QEvent* event);
    void place_content();
    int content_width() const;

    QWidget* content_;
    QWidget* scrollbar_;
    QVariantAnimation anim_;
    int scroll_x_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
    int press_x_ = 0;
    int press_scroll_ = 0;
    int item_width_ = 0;  // 0: the children counted are channel strips
    int gap_;
    bool scrollbar_shown_ = true;
};
