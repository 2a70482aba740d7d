#pragma once
// The vertical level fader: a knob image dragged along a thin track beside a dB scale.
#include <cstdint>

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "geometry/fader_math.h"

// Knob used when the image is missing, so that the fader can still be grabbed.
inline constexpr int FADER_FALLBACK_KNOB_W = 36;
inline constexpr int FADER_FALLBACK_KNOB_H = 56;
inline constexpr char FADER_DEFAULT_KNOB[] = "res/common/img_slider_normal.png";

class fader : public QWidget {
    Q_OBJECT
  public:
    explicit fader(QWidget* parent = nullptr);

    // Image named relative to the asset root ("res/assets/slider/normal/img_slider_blue.png").
    // Its size applies to drawing at once and to the travel at the next size change.
    void set_knob_image(const QString& path);
    QString knob_image() const { return knob_path_; }
    QSize knob_size() const { return {knob_w_, knob_h_}; }

    // Stores the level unchanged (tenths of a dB) and repaints; never emits valueChanged.
    void set_value(int32_t tenths_db);
    int32_t value() const { return value_; }

    void set_track_color(uint16_t rgb565);
    void set_track_color(const QColor& c);
    QColor track_color() const { return track_color_; }

    int travel_top() const { return geom_.travel_top; }
    int travel_bottom() const { return geom_.travel_bottom; }
    const fader_geometry& geometry_info() const { return geom_; }
    bool dragging() const { return dragging_; }

    // Look of the widget's own box; pages override padding, background and text colour.
    void set_padding(int all);
    int padding() const { return pad_; }
    void set_background(const QColor& c);  // alpha 0 makes it transparent
    void set_text_color(const QColor& c);
    void set_border(int width, const QColor& c);

    QSize sizeHint() const override { return {130, 130}; }

  signals:
    // A drag changed the level; value() holds it.
    void valueChanged(int32_t tenths_db);
    // The size changed and with it the travel (the strip lines its meters up with it).
    void resized();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    void relayout();
    void press_lost();
    bool wheel_step(int step, bool fine);

    QString knob_path_;
    QPixmap knob_;
    int knob_w_ = 0;
    int knob_h_ = 0;
    fader_geometry geom_;
    QColor track_color_;
    QColor bg_;
    QColor text_color_;
    QColor border_color_;
    int border_width_ = 2;
    int pad_ = 16;
    bool dragging_ = false;
    int32_t value_ = 0;
};

// Names used by the pages.
fader* fader_create(QWidget* parent);
inline void fader_set_knob_image(fader* f, const char* path) {
    f->set_knob_image(path);
}
inline void fader_set_value(fader* f, int32_t tenths_db) {
    f->set_value(tenths_db);
}
inline int32_t fader_get_value(const fader* f) {
    return f->value();
}
inline void fader_set_track_color(fader* f, uint16_t rgb565) {
    f->set_track_color(rgb565);
}
inline uint16_t fader_get_travel_top(const fader* f) {
    return static_cast<uint16_t>(f->travel_top());
}
inline uint16_t fader_get_travel_bottom(const fader* f) {
    return static_cast<uint16_t>(f->travel_bottom());
}
