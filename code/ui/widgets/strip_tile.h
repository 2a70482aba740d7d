#pragma once
// A small ready-made strip panel for the send overview: short name, "P" badge, send level
// texts and bars, one or two level meters, and the custom name.
#include <cstdint>

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;
class box_label;
class level_bar;
class level_meter;

class strip_tile : public QWidget {
    Q_OBJECT
  public:
    explicit strip_tile(QWidget* parent = nullptr);

    void set_short_name(const QString& text);
    void set_name(const QString& text);
    // A send level in dB: bar position and text of the fader-level kind.
    void set_level(bool second, double db);
    // One update of the first or second meter from a level byte.
    void feed_meter(bool second, uint8_t level_byte);
    // Creates on first use, then shows or hides the second send level (text and bar).
    void set_dest_linked(bool on);
    // Shows or hides the second meter.
    void set_source_linked(bool on);
    void set_badge_visible(bool on);
    void set_background(const QColor& c);

    // Strip code: type in the high byte, index in the low byte.
    void set_code(uint16_t code) { code_ = code; }
    uint16_t code() const { return code_; }

    box_label* short_name_label() const { return short_name_; }
    box_label* name_label() const { return name_; }
    box_label* badge() const { return badge_; }
    box_label* level_label(bool second) const { return second ? level2_ : level1_; }
    level_bar* bar(bool second) const { return second ? bar2_ : bar1_; }
    level_meter* meter(bool second) const { return second ? meter2_ : meter1_; }

    QSize sizeHint() const override { return {100, 140}; }

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor bg_;
    uint16_t code_ = 0;
    QWidget* header_ = nullptr;
    QHBoxLayout* header_layout_ = nullptr;
    QVBoxLayout* text_layout_ = nullptr;
    box_label* short_name_ = nullptr;
    box_label* badge_ = nullptr;
    box_label* level1_ = nullptr;
    box_label* level2_ = nullptr;
    level_bar* bar1_ = nullptr;
    level_bar* bar2_ = nullptr;
    level_meter* meter1_ = nullptr;
    level_meter* meter2_ = nullptr;
    box_label* name_ = nullptr;
};

strip_tile* strip_tile_create(QWidget* parent);
inline void strip_tile_set_short_name(strip_tile* t, const char* text) {
    t->set_short_name(QString::fromUtf8(text));
}
inline void strip_tile_set_name(strip_tile* t, const char* text) {
    t->set_name(QString::fromUtf8(text));
}
inline void strip_tile_set_level(strip_tile* t, bool second, double db) {
    t->set_level(second, db);
}
inline void strip_tile_feed_meter(strip_tile* t, bool second, uint8_t level_byte) {
    t->feed_meter(second, level_byte);
}
inline void strip_tile_set_dest_linked(strip_tile* t, bool on) {
    t->set_dest_linked(on);
}
inline void strip_tile_set_source_linked(strip_tile* t, bool on) {
    t->set_source_linked(on);
}
