/*
 * Self-painted parts for a strip: a boxed label, a text button, a horizontal slider and a vertical
 * level bar. Setters store the new state and ask for a repaint, and those that change the wanted
 * size also call updateGeometry() so that the layout asks for the size hints again. The slider
 * turns presses, drags and wheel notches into values and emits valueChanged for those, while
 * values set from code stay silent. The level bar takes no input and just shows a percentage.
 */
#include "widgets/strip_parts.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include "core/wheel_route.h"
#include "kit/click_tracker.h"
#include "kit/theme.h"

namespace {

constexpr int BUTTON_PADDING = 8;
constexpr int BUTTON_RADIUS = 4;
constexpr int SLIDER_KNOB_PAD = 5;   // the knob reaches this far beyond the bar
constexpr int SLIDER_CLICK_EXT = 7;  // presses this close to the bar still count
constexpr int SLIDER_TRACK_ALPHA = 51;
constexpr int BAR_BORDER_ALPHA = 76;

// Height of text wrapped into `width` the way the display wraps it: at word boundaries, and
// inside a word that is longer than a whole line.
int wrapped_height(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal h = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the line, so its height and the start of the next line
        // are known only after this call.
        line.setLineWidth(width);
        h += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(h));
}

QColor with_alpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

}  // namespace

// ---- box_label ----------------------------------------------------------------------------

box_label::box_label(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), click_(new click_filter(this, [this] { emit clicked(); })) {
    click_->set_enabled(false);
}

void box_label::set_text(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void box_label::set_look(const box_look& look) {
    look_ = look;
    updateGeometry();
    update();
}

void box_label::set_text_color(const QColor& c) {
    text_color_ = c;
    update();
}

QColor box_label::text_color() const {
    // An invalid colour means none was chosen: the label then follows its palette, also when the
    // palette changes later.
    return text_color_.isValid() ? text_color_ : palette().color(QPalette::WindowText);
}

void box_label::set_alignment(Qt::Alignment a) {
    align_ = a;
    update();
}

void box_label::set_wrap(bool on) {
    wrap_ = on;
    updateGeometry();
    update();
}

void box_label::set_fit(int floor_px) {
    fit_floor_ = std::max(0, floor_px);
    // Fitting keeps the text on its lines and shrinks it, so it switches wrapping off. A later
    // set_wrap(true) wins again, because paintEvent tests wrap_ first.
    if (fit_floor_ > 0) wrap_ = false;
    updateGeometry();
    update();
}

void box_label::set_min_width(int w) {
    min_width_ = w;
    updateGeometry();
}

void box_label::set_clickable(bool on) {
    click_->set_enabled(on);
}

void box_label::set_invisible(bool on) {
    // Unlike hide(), this keeps the widget's place in its layout: it paints nothing, and mouse
    // events pass through to whatever lies behind it.
    invisible_ = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
    update();
}

int box_label::text_flags() const {
    // A vertical part in align_ is dropped: text drawn with these flags is centred vertically.
    return static_cast<int>(align_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter |
           (wrap_ ? Qt::TextWordWrap : 0);
}

QSize box_label::sizeHint() const {
    const QFontMetrics fm(font());
    const QMargins& m = look_.padding;
    const int bw = look_.border_width;
    // Measured without wrapping in a huge rectangle, so the width is that of the longest line.
    // Empty text is measured as a space. For example, a text 50 wide with 8 px of padding at each
    // side and a border of 1 asks for 50 + 16 + 2 = 68, or for min_width_ if that is larger.
    const QRect t = fm.boundingRect(QRect(0, 0, 100000, 100000), text_flags() & ~Qt::TextWordWrap,
                                    text_.isEmpty() ? QStringLiteral(" ") : text_);
    const int w = std::max(min_width_, t.width() + m.left() + m.right() + 2 * bw);
    const int h = std::max(fm.height(), t.height()) + m.top() + m.bottom() + 2 * bw;
    return {w, h};
}

// A wrapping or fitted label can be as narrow as its layout makes it.
QSize box_label::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return wrap_ || fits() ? QSize(min_width_, hint.height()) : hint;
}

int box_label::heightForWidth(int w) const {
    const QFontMetrics fm(font());
    const QMargins& m = look_.padding;
    const int bw = look_.border_width;
    const int inner = std::max(1, w - m.left() - m.right() - 2 * bw);
    // wrapped_height must break lines by the same wrap mode as paintEvent, or the height reserved
    // here would not match the text drawn. Without wrapping the flags hold no word wrap, so the
    // given width does not change the height.
    const int text_h = wrap_ ? wrapped_height(text_, font(), inner)
                             : fm.boundingRect(QRect(0, 0, inner, 100000), text_flags(),
                                               text_.isEmpty() ? QStringLiteral(" ") : text_)
                                   .height();
    return std::max(fm.height(), text_h) + m.top() + m.bottom() + 2 * bw;
}

QRect box_label::inner_rect() const {
    const int bw = look_.border_width;
    return rect().marginsRemoved(look_.padding).adjusted(bw, bw, -bw, -bw);
}

text_fit_result box_label::shown() const {
    return text_fit(text_, font(), inner_rect().width(), fits() ? fit_floor_ : font().pixelSize());
}

void box_label::paintEvent(QPaintEvent*) {
    if (invisible_) return;
    QPainter p(this);
    paint_box(p, rect(), look_);
    const QRect inner = inner_rect();
    p.setPen(text_color());
    if (wrap_) {
        // Only the horizontal alignment is passed on, so wrapped text starts at the top of the
        // inner rectangle.
        QTextOption option(align_ & Qt::AlignHorizontal_Mask);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        p.drawText(QRectF(inner), text_, option);
    } else if (fits()) {
        text_fit_draw(p, inner, align_, text_, font(), fit_floor_);
    } else {
        p.drawText(inner, text_flags(), text_);
    }
}

// ---- strip_button -------------------------------------------------------------------------

strip_button::strip_button(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    look_.radius = BUTTON_RADIUS;
    look_.padding = QMargins(BUTTON_PADDING, BUTTON_PADDING, BUTTON_PADDING, BUTTON_PADDING);
    setFocusPolicy(Qt::NoFocus);
}

void strip_button::set_background(const QColor& normal, const QColor& pressed,
                                  const QColor& checked) {
    look_.bg = normal;
    bg_pressed_ = pressed;
    bg_checked_ = checked;
    update();
}

QColor strip_button::current_background() const {
    // Pressed goes before checked, and a state without a valid colour falls through: a checked
    // button with no checked colour keeps the normal one.
    if (isDown() && bg_pressed_.isValid()) return bg_pressed_;
    if (isChecked() && bg_checked_.isValid()) return bg_checked_;
    return look_.bg;
}

void strip_button::set_border(int width, const QColor& c) {
    look_.border_width = width;
    look_.border = c;
    updateGeometry();
    update();
}

void strip_button::set_radius(int radius) {
    look_.radius = radius;
    update();
}

void strip_button::set_text_color(const QColor& c) {
    text_color_ = c;
    update();
}

void strip_button::set_invisible(bool on) {
    invisible_ = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
    update();
}

QSize strip_button::sizeHint() const {
    const QFontMetrics fm(font());
    const int extra = 2 * (BUTTON_PADDING + look_.border_width);
    return {fm.horizontalAdvance(text()) + extra, fm.height() + extra};
}

text_fit_result strip_button::shown() const {
    return text_fit(text(), font(), rect().marginsRemoved(look_.padding).width());
}

void strip_button::paintEvent(QPaintEvent*) {
    if (invisible_) return;
    QPainter p(this);
    // look_.bg holds the normal colour, so the colour of the present state goes into a copy made
    // for this paint.
    box_look look = look_;
    look.bg = current_background();
    paint_box(p, rect(), look);
    p.setPen(text_color_);
    text_fit_draw(p, rect().marginsRemoved(look_.padding), Qt::AlignHCenter, text(), font());
}

// ---- strip_slider -------------------------------------------------------------------------

strip_slider::strip_slider(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    wheel_handler_set(this, [this](const wheel_notch& n) { return wheel_step(n.step); });
}

// A notch moves the value one unit (one pan step) as a drag would; a fine notch the same, as
// the unit is the finest step. An invisible slider takes nothing.
bool strip_slider::wheel_step(int step) {
    if (invisible_ || !isEnabled()) return false;
    const int v = std::clamp(value_ + (step > 0 ? 1 : -1), min_, max_);
    // At the end of the range the notch still counts as taken, but nothing has changed, so no
    // signal goes out.
    if (v == value_) return true;
    value_ = v;
    update();
    emit valueChanged(value_);
    return true;
}

void strip_slider::set_range(int min, int max) {
    // paintEvent divides by max_ - min_, so an empty or reversed range is refused and the old one
    // stays.
    if (min >= max) return;
    min_ = min;
    max_ = max;
    value_ = std::clamp(value_, min_, max_);
    update();
}

void strip_slider::set_value(int v) {
    // No valueChanged here: code that shows a stored value does not set off the handlers meant for
    // the user's changes.
    value_ = std::clamp(v, min_, max_);
    update();
}

void strip_slider::set_checked_glow(const QColor& c, int width, int spread, int opa) {
    glow_ = with_alpha(c, opa);
    glow_width_ = width;
    glow_spread_ = spread;
    update();
}

void strip_slider::set_invisible(bool on) {
    invisible_ = on;
    setAttribute(Qt::WA_TransparentForMouseEvents, on);
    update();
}

QRect strip_slider::bar_rect() const {
    // The knob and the glow reach beyond the bar, so it is inset on every side. In a widget too
    // small for that the bar comes out empty and paintEvent draws nothing.
    return rect().adjusted(extent(), extent(), -extent(), -extent());
}

void strip_slider::paintEvent(QPaintEvent*) {
    if (invisible_) return;
    const QRect bar = bar_rect();
    if (bar.width() <= 0 || bar.height() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QColor blue = palette_main(PALETTE_BLUE);
    if (isChecked() && glow_.isValid()) {
        const QRect spread = bar.adjusted(-glow_spread_, -glow_spread_, glow_spread_, glow_spread_);
        paint_glow_rect(p, spread, circle_radius(spread), glow_, glow_width_);
    }
    p.setBrush(with_alpha(blue, SLIDER_TRACK_ALPHA));
    p.drawRoundedRect(QRectF(bar), circle_radius(bar), circle_radius(bar));

    const auto x_of = [&](int v) {
        // Maps min_ to the bar's first pixel and max_ to its last. With the bar at 10, 101 px
        // wide, and a range of -50 to 50, 0 lands on 60 and 50 on 110.
        return bar.left() + (v - min_) * (bar.width() - 1) / (max_ - min_);
    };
    // The filled part runs from zero to the value, to either side, so a pan of -50 to 50 fills
    // from the middle. If the range leaves out 0, it starts at the end nearest to 0: the left end
    // for 10 to 20.
    const int zero = std::clamp(0, min_, max_);
    const int x0 = x_of(zero);
    const int xv = x_of(value_);
    const QRect ind(QPoint(std::min(x0, xv), bar.top()), QPoint(std::max(x0, xv), bar.bottom()));
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(ind), circle_radius(bar), circle_radius(bar));

    const int d = bar.height() + 2 * SLIDER_KNOB_PAD;
    // The 0.5 puts the knob's centre in the middle of pixel xv instead of on its left edge. A bar
    // 10 px high gets a knob of 10 + 2 * 5 = 20 px.
    p.drawEllipse(QRectF(xv - d / 2.0 + 0.5, bar.center().y() - d / 2.0 + 0.5, d, d));
}

// The value under the finger across the whole bar, truncated as the display does it.
void strip_slider::drag_to(int x) {
    const QRect bar = bar_rect();
    if (bar.width() <= 0) return;
    // Multiplying before dividing keeps the precision of the integer division. With the bar at 10,
    // 100 px wide, and a range of -50 to 50, x = 60 gives 0 and x = 109 gives 49; the maximum
    // comes one pixel past the bar. The clamp holds a finger beyond either end at that end's
    // value.
    const int v = std::clamp((x - bar.left()) * (max_ - min_) / bar.width() + min_, min_, max_);
    if (v == value_) return;
    value_ = v;
    update();
    emit valueChanged(value_);
}

void strip_slider::mousePressEvent(QMouseEvent* e) {
    const QRect hit = bar_rect().adjusted(-SLIDER_CLICK_EXT, -SLIDER_CLICK_EXT, SLIDER_CLICK_EXT,
                                          SLIDER_CLICK_EXT);
    if (e->button() != Qt::LeftButton || !hit.contains(e->position().toPoint())) {
        // An ignored press goes on to the parent widget, so a drag that starts beside the bar can
        // be used there.
        e->ignore();
        return;
    }
    // The base class comes first: it sets isDown(), which mouseMoveEvent needs to accept the drag,
    // and emits pressed() before the first valueChanged.
    QAbstractButton::mousePressEvent(e);
    drag_to(e->position().toPoint().x());
}

void strip_slider::mouseMoveEvent(QMouseEvent* e) {
    if (!isDown()) {
        e->ignore();
        return;
    }
    QAbstractButton::mouseMoveEvent(e);
    drag_to(e->position().toPoint().x());
}

void strip_slider::mouseReleaseEvent(QMouseEvent* e) {
    QAbstractButton::mouseReleaseEvent(e);
}

// ---- level_bar ----------------------------------------------------------------------------

level_bar::level_bar(QWidget* parent) : QWidget(parent) {}

void level_bar::set_value(int v) {
    // The value is a percentage; the clamp keeps the fill within the bar's height.
    value_ = std::clamp(v, 0, 100);
    update();
}

void level_bar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_box(p, rect(),
              {with_alpha(palette_main(PALETTE_BLUE), SLIDER_TRACK_ALPHA),
               with_alpha(Qt::white, BAR_BORDER_ALPHA),
               1,
               0,
               {}});
    // The fill grows from the bottom and is rounded down: 50 at a height of 33 gives 16 rows, and
    // 2 at a height of 40 gives none. It spans the full width and is drawn after the box, so it
    // covers the border there.
    const int h = value_ * height() / 100;
    if (h > 0) p.fillRect(QRect(0, height() - h, width(), h), rgb565(COLOR_SEND_BAR));
}
