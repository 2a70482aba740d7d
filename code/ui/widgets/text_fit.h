#pragma once
// Names in fixed boxes, one rule everywhere (the width arithmetic is geometry/text_fit_math.h):
// a name too wide for its box is drawn in a smaller font, down to a readable floor, and only
// then cut at its end with "…". The start of a name always shows.
#include <QFont>
#include <QLabel>
#include <QString>

class QPainter;
class QRect;

// The smallest size a name shrinks to before it is cut.
inline constexpr int TEXT_FIT_FLOOR_PX = 14;

struct text_fit_result {
    QFont font;    // the given font at the chosen pixel size
    QString text;  // as shown: whole, or each line too wide cut at its end with "…"
};

// Fits text (one line per '\n') into `width` pixels, starting from the font's own size.
text_fit_result text_fit(const QString& text, const QFont& font, int width,
                         int floor_px = TEXT_FIT_FLOOR_PX);

// Draws text fitted into r with the painter's pen, horizontally as `align` says, vertically
// centred.
void text_fit_draw(QPainter& p, const QRect& r, Qt::Alignment align, const QString& text,
                   const QFont& font, int floor_px = TEXT_FIT_FLOOR_PX);

// A plain-text label that shows its text by the rule in its own width. Its minimum width is
// zero, so a layout may make it narrower than its text; text() and font() stay the whole name
// and the starting font.
class fit_label : public QLabel {
  public:
    explicit fit_label(const QString& text = {}, QWidget* parent = nullptr);
    void set_fit_floor(int px);
    // What the label shows in its present width.
    text_fit_result shown() const;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int floor_px_ = TEXT_FIT_FLOOR_PX;
};
