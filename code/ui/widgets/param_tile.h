#pragma once
// A framed box with a title band and one centred value (threshold, send and other values on
// the editor pages), optionally marked with a red "P" badge. Checkable: a click toggles the
// checked state, which shows the frame and the value in red.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "widgets/framed_box.h"

inline constexpr int PARAM_TILE_TEXT_MAX = 23;
// The badge: a square from 21 px to 4 px before the right edge, 4 px below the top.
inline constexpr int PARAM_TILE_BADGE_RIGHT = 21;
inline constexpr int PARAM_TILE_BADGE_INSET = 4;

class param_tile : public QAbstractButton {
    Q_OBJECT
  public:
    explicit param_tile(QWidget* parent = nullptr);

    void set_title(const QString& text);
    QString title() const { return title_; }
    void set_value(const QString& text);
    QString value() const { return value_; }
    void set_p(bool on);
    bool p() const { return p_; }

    // Colours of the unchecked or the checked look.
    void set_border_color(const QColor& c, bool checked = false);
    void set_background_color(const QColor& c, bool checked = false);
    void set_value_area_color(const QColor& c, bool checked = false);
    void set_separator_color(const QColor& c, bool checked = false);
    void set_value_color(const QColor& c, bool checked = false);
    void set_title_color(const QColor& c);
    QColor title_color() const { return title_color_; }
    void set_value_font(const QFont& f);

    // Below the band and its line, inside the frame.
    QRect value_area() const;
    QRect badge_rect() const;

    QSize sizeHint() const override { return {160, 100}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    framed_box_colors& colors(bool checked) { return checked ? checked_ : normal_; }
    int band_h() const { return framed_box_band_height(font()); }

    QString title_ = QStringLiteral("title");
    QString value_ = QStringLiteral("value");
    QColor title_color_;
    QFont value_font_;
    bool value_font_set_ = false;
    bool p_ = false;
    framed_box_colors normal_;
    framed_box_colors checked_;
};

// Names used by the pages.
param_tile* param_tile_create(QWidget* parent);
inline void param_tile_set_title(param_tile* t, const char* text) {
    t->set_title(QString::fromUtf8(text));
}
inline void param_tile_set_value(param_tile* t, const char* text) {
    t->set_value(QString::fromUtf8(text));
}
inline void param_tile_set_p(param_tile* t, bool on) {
    t->set_p(on);
}
inline QRect param_tile_value_area(const param_tile* t) {
    return t->value_area();
}
