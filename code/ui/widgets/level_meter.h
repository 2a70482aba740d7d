#pragma once
// A vertical segmented level meter: green at the bottom, yellow above, red at the top.
#include <cstdint>

#include <QImage>
#include <QWidget>

#include "geometry/meter_math.h"

class level_meter : public QWidget {
    Q_OBJECT
  public:
    explicit level_meter(QWidget* parent = nullptr);

    // Ignored unless min < max; moves the value into the new range. The zone image keeps its
    // old zones until the next size change.
    void set_range(int32_t min, int32_t max);
    int32_t minimum() const { return min_; }
    int32_t maximum() const { return max_; }
    // Clamped to the range.
    void set_value(int32_t v);
    int32_t value() const { return value_; }
    // One update of the level law: rise to the reading, fall by at most 5.
    void step(uint8_t level_byte);

    QSize sizeHint() const override { return {8, 100}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void build_image();

    QImage lit_;  // red, yellow and green zones at the meter's size; null when it has none
    int32_t min_ = 0;
    int32_t max_ = 120;
    int32_t value_ = 0;
    meter_zones zones_{70, 110};
};

level_meter* level_meter_create(QWidget* parent);
inline void level_meter_set_range(level_meter* m, int32_t min, int32_t max) {
    m->set_range(min, max);
}
inline void level_meter_set_value(level_meter* m, int32_t v) {
    m->set_value(v);
}
inline int32_t level_meter_get_value(const level_meter* m) {
    return m->value();
}
inline void meter_step(level_meter* m, uint8_t level_byte) {
    m->step(level_byte);
}
