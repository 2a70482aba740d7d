#pragma once
// The surface's own drop-down: a box that shows the chosen entry with a chevron at its right,
// and on a tap a list of finger-sized entries that opens just below the box (above it only when
// there is no room below; in columns when neither side holds one), at the same place whatever
// entry is chosen, so the same tap always picks the same entry. The list lies on the screen under
// the top layer, in the surface's colours; a tap on an entry chooses it and emits activated(), a
// tap anywhere else closes the list and changes nothing. Entries are plain text.
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>

inline constexpr int DROP_DOWN_ROW_HEIGHT = 56;
inline constexpr int DROP_DOWN_LIST_PAD = 8;
inline constexpr int DROP_DOWN_LIST_GAP = 4;  // between the box and its list
inline constexpr int DROP_DOWN_TEXT_PAD = 12;
inline constexpr int DROP_DOWN_CHEVRON = 24;

class drop_down : public QWidget {
    Q_OBJECT
  public:
    explicit drop_down(QWidget* parent = nullptr);
    ~drop_down() override;

    // The entries; the chosen one stays chosen while its index exists.
    void set_items(const QStringList& items);
    int count() const { return static_cast<int>(items_.size()); }
    QString item_text(int i) const;
    // -1 chooses nothing: the box shows the placeholder.
    void set_current(int index);
    int current() const { return current_; }
    void set_placeholder(const QString& text);
    QString placeholder() const { return placeholder_; }
    // What the box shows: the chosen entry, else the placeholder.
    QString shown_text() const;
    void set_list_font(const QFont& font);
    // The part of the screen the list stays in (a page, so that it never covers the bars
    // around it); none, or while it is hidden: the whole screen.
    void set_list_area(QWidget* area);
    // Width at which the box shows its widest entry (or the placeholder) whole.
    int fitting_width() const;

    void open();
    void close();
    bool is_open() const { return layer_ != nullptr; }
    // The open list (null while closed) and an entry's rectangle in its coordinates.
    QWidget* list() const { return list_; }
    QRect entry_rect(int i) const;
    QRect chevron_rect() const;

  signals:
    void activated(int index);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    friend class drop_down_list;
    void pick(int index);

    QStringList items_;
    QString placeholder_;
    int current_ = -1;
    QFont list_font_;
    bool down_ = false;
    QPointer<QWidget> layer_;
    QPointer<QWidget> area_;
    QWidget* list_ = nullptr;
};
