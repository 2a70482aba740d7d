#pragma once
// A framed box with a title band and one centred value (threshold, send and other values on
// the editor pages), optionally marked with a red "P" badge. Checkable: a click toggles the
// checked state, which shows the frame and the value in red.
//
// Children laid over the title band (the pencil, the effect tile's SELECT and edit mark) are
// marks: they keep their place, the badge moves left of a mark at the band's right end, and
// the title keeps clear of both: centred on the band where it clears them, else centred in the
// room between them, shrunk down to a readable floor and then cut at the end with "…".
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

#include "widgets/framed_box.h"

inline constexpr int PARAM_TILE_TEXT_MAX = 23;
// The badge: a square from 21 px to 4 px before the right edge, 4 px below the top.
inline constexpr int PARAM_TILE_BADGE_RIGHT = 21;
inline constexpr int PARAM_TILE_BADGE_INSET = 4;
// Space kept between the title, the badge and a mark.
inline constexpr int PARAM_TILE_MARK_GAP = 2;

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
    // Where the badge is drawn: its own corner, or left of a mark that covers it.
    QRect badge_rect() const;
    // What the band shows of the title: the box of its drawn text, the font and the text.
    struct title_layout {
        QRect rect;
        QFont font;
        QString text;
    };
    title_layout title_fit() const;
    QRect title_rect() const { return title_fit().rect; }

    QSize sizeHint() const override { return {160, 100}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    framed_box_colors& colors(bool checked) { return checked ? checked_ : normal_; }
    int band_h() const { return framed_box_band_height(font()); }
    QRect band_rect() const;
    // Shown children that reach into the band, in the tile's coordinates.
    std::vector<QRect> marks() const;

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
