#pragma once
// A framed box with a title and three value rows, one of which can be selected (filter type,
// slope and frequency on the equaliser pages). Checkable: a click toggles the checked state,
// which shows the box and its selected row in red. A press selects the row under the finger.
#include <array>

#include <QAbstractButton>
#include <QFont>
#include <QRect>
#include <QString>

#include "widgets/framed_box.h"

inline constexpr int VALUE_BOX_ITEMS = 3;
inline constexpr int VALUE_BOX_TEXT_MAX = 15;

// The title band and the three item rows of a box of `size` with that band height: the rows
// share the height below the band equally, each under a bar of the border width; the band
// takes what is left over.
struct value_box_geometry {
    QRect band;
    std::array<QRect, VALUE_BOX_ITEMS> items;
};
value_box_geometry value_box_layout(QSize size, int band_h);

class value_box : public QAbstractButton {
    Q_OBJECT
  public:
    explicit value_box(QWidget* parent = nullptr);

    void set_title(const QString& text);
    QString title() const { return title_; }
    // i outside 0..2 is ignored.
    void set_item(int i, const QString& text);
    QString item(int i) const;
    int selected() const { return selected_; }
    // Clamped to -1..2 (-1: none).
    void select(int i);
    QRect item_area(int i) const;
    // Font of the one-line items; the title keeps the widget's font.
    void set_item_font(const QFont& f);

    QSize sizeHint() const override { return {160, 200}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    value_box_geometry geometry() const;

    QString title_ = QStringLiteral("title");
    std::array<QString, VALUE_BOX_ITEMS> items_ = {
        QStringLiteral("item 0"), QStringLiteral("item 1"), QStringLiteral("item 2")};
    int selected_ = -1;
    QFont item_font_;
    bool item_font_set_ = false;
};

// Names used by the pages.
value_box* value_box_create(QWidget* parent);
inline void value_box_set_title(value_box* b, const char* text) {
    b->set_title(QString::fromUtf8(text));
}
inline void value_box_set_item(value_box* b, int i, const char* text) {
    b->set_item(i, QString::fromUtf8(text));
}
inline int value_box_selected(const value_box* b) {
    return b->selected();
}
inline void value_box_select(value_box* b, int i) {
    b->select(i);
}
inline QRect value_box_item_area(const value_box* b, int i) {
    return b->item_area(i);
}
