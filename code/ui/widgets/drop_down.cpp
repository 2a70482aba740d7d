/*
 * Shows the chosen entry in a box and opens a floating list of entries on a tap. open() puts a
 * layer over the whole screen with the list as its child, and works out the list's side, columns
 * and position from the room around the box. A release on the held entry goes to pick(), which
 * sets the choice, closes the list and emits activated; a press elsewhere on the layer just
 * closes. The list reads entries and choice from the box while painting, so a change there only
 * needs a repaint.
 */
#include "widgets/drop_down.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/paint_util.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"

namespace {

constexpr int BOX_RADIUS = 4;
constexpr int LIST_RADIUS = 6;
constexpr int LIST_OPA = 229;
constexpr int SHADOW_BLUR = 20;
constexpr int SHADOW_OFFSET = 4;
constexpr int SHADOW_OPA = 140;
constexpr int SEPARATOR_OPA = 102;

// The screen the list opens on: the surface, else the box's own window.
QWidget* screen_of(QWidget* box) {
    // The surface is used only if it contains the box, because mapTo in open() needs an ancestor
    // of the box as its target.
    QWidget* s = ui_screen();
    return s && s->isAncestorOf(box) ? s : box->window();
}

}  // namespace

// The open list: its entries, the one held under the finger and the chosen one.
class drop_down_list final : public QWidget {
  public:
    drop_down_list(drop_down* box, QWidget* parent) : QWidget(parent), box_(box) {
        setFont(box->list_font_);
    }

    // Entries run down the first column, then the next (rows per column).
    void set_shape(int rows, int column_width) {
        rows_ = rows;
        column_w_ = column_width;
    }
    // With 5 rows, entry 7 lands in column 7 / 5 = 1, row 7 % 5 = 2, both counted from 0.
    QRect entry(int i) const {
        return {DROP_DOWN_LIST_PAD + i / rows_ * column_w_,
                DROP_DOWN_LIST_PAD + i % rows_ * DROP_DOWN_ROW_HEIGHT, column_w_,
                DROP_DOWN_ROW_HEIGHT};
    }
    // Gives -1 on the padding and on the unfilled end of the last column.
    int entry_at(QPoint at) const {
        for (int i = 0; i < box_->count(); ++i)
            if (entry(i).contains(at)) return i;
        return -1;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor bg = rgb565(COLOR_CONTROL);
        bg.setAlpha(LIST_OPA);
        p.setPen(QPen(rgb565(COLOR_TILE_BORDER), 1));
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), LIST_RADIUS, LIST_RADIUS);
        QColor rule = rgb888(PALETTE_SHADES[PALETTE_GREY][0]);
        rule.setAlpha(SEPARATOR_OPA);
        for (int i = 0; i < box_->count(); ++i) {
            const QRect r = entry(i);
            if (i == box_->current() || i == held_) {
                p.setPen(Qt::NoPen);
                p.setBrush(i == held_ ? rgb565(COLOR_BUTTON) : rgb565(COLOR_ROW_SELECTED));
                p.drawRoundedRect(r, BOX_RADIUS, BOX_RADIUS);
            }
            // No line follows the last entry or the foot of a column: with 12 entries in 5 rows it
            // is left out after entries 4, 9 and 11.
            if (i + 1 < box_->count() && (i + 1) % rows_ != 0)
                p.fillRect(r.left(), r.bottom(), r.width(), 1, rule);
            p.setPen(rgb565(COLOR_WHITE));
            const QRect text = r.adjusted(DROP_DOWN_TEXT_PAD, 0, -DROP_DOWN_TEXT_PAD, 0);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       fontMetrics().elidedText(box_->item_text(i), Qt::ElideRight, text.width()));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        held_ = entry_at(e->position().toPoint());
        update();
        // Accepted even when no entry was hit; a press on the padding would otherwise travel up to
        // the layer, which closes the list.
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Sliding off the entry lets it go: the release then picks nothing.
        if (held_ >= 0 && !entry(held_).contains(e->position().toPoint())) {
            held_ = -1;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const int i = held_;
        held_ = -1;
        update();
        // pick() comes last, as it closes this list and then runs whatever is connected to
        // activated.
        if (i >= 0 && entry(i).contains(e->position().toPoint())) box_->pick(i);
    }

  private:
    drop_down* box_;
    int held_ = -1;
    // Starts at 1 because entry() divides by it.
    int rows_ = 1;
    int column_w_ = 0;
};

namespace {

// Covers the screen while the list is open: a tap outside the list closes it.
class drop_down_layer final : public QWidget {
  public:
    drop_down_layer(drop_down* box, QWidget* screen) : QWidget(nullptr), box_(box) {
        obj_add_floating(this, screen);
        setGeometry(screen->rect());
    }

  protected:
    // The list's shadow, drawn here rather than by a graphics effect, which a scaled screen
    // would draw unscaled and cut.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A parent paints before its children, so the shadow ends up beneath the list.
        for (QWidget* list : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            paint_glow_layers(p, list->geometry().translated(SHADOW_OFFSET, SHADOW_OFFSET),
                              LIST_RADIUS, QColor(0, 0, 0, SHADOW_OPA), SHADOW_BLUR);
    }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (box_) box_->close();
    }

  private:
    // After close() the layer waits for its deferred deletion and the box may be destroyed first;
    // the pointer then reads null.
    QPointer<drop_down> box_;
};

}  // namespace

drop_down::drop_down(QWidget* parent) : QWidget(parent), list_font_(font()) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The layer sits on the screen, not under the box, so it would not go away with the box by itself.
// Deleting null, when the list is closed, does nothing.
drop_down::~drop_down() {
    delete layer_.data();
}

void drop_down::set_items(const QStringList& items) {
    items_ = items;
    // The choice is kept by index, not by text: after a change of items the same index may name
    // another entry. An index past the end becomes -1, no choice.
    if (current_ >= count()) current_ = -1;
    if (list_) list_->update();
    update();
}

QString drop_down::item_text(int i) const {
    return i >= 0 && i < count() ? items_[i] : QString();
}

// Any index out of range means no choice and brings back the placeholder. No signal is sent from
// here; activated comes from pick().
void drop_down::set_current(int index) {
    current_ = index >= 0 && index < count() ? index : -1;
    if (list_) list_->update();
    update();
}

void drop_down::set_placeholder(const QString& text) {
    placeholder_ = text;
    update();
}

QString drop_down::shown_text() const {
    // The index needs no upper check, as set_items and set_current both keep current_ between -1
    // and count() - 1.
    return current_ >= 0 ? items_[current_] : placeholder_;
}

void drop_down::set_list_font(const QFont& font) {
    // The list copies this font when it is created, so a change made while it is open shows at the
    // next opening.
    list_font_ = font;
}

void drop_down::set_list_area(QWidget* area) {
    area_ = area;
}

// Matches paintEvent, where the text gets the width less three pads and the chevron: exactly
// widest + 2 at this width. The placeholder is measured too, so the box fits with or without a
// choice.
int drop_down::fitting_width() const {
    int widest = fontMetrics().horizontalAdvance(placeholder_);
    for (const QString& s : items_)
        widest = std::max(widest, fontMetrics().horizontalAdvance(s));
    // Two pixels beyond the advance: eliding measures the glyphs' ink, which may reach past it.
    return DROP_DOWN_TEXT_PAD + widest + 2 + DROP_DOWN_TEXT_PAD + DROP_DOWN_CHEVRON +
           DROP_DOWN_TEXT_PAD;
}

QRect drop_down::chevron_rect() const {
    return {width() - DROP_DOWN_TEXT_PAD - DROP_DOWN_CHEVRON, (height() - DROP_DOWN_CHEVRON) / 2,
            DROP_DOWN_CHEVRON, DROP_DOWN_CHEVRON};
}

// The rectangle is in the list's own coordinates, and empty while the list is closed or for an
// index out of range.
QRect drop_down::entry_rect(int i) const {
    auto* l = static_cast<const drop_down_list*>(list_);
    return l && i >= 0 && i < count() ? l->entry(i) : QRect();
}

void drop_down::open() {
    // Turning away an empty list also protects the division by rows below, which starts out as
    // count().
    if (is_open() || count() == 0) return;
    QWidget* screen = screen_of(this);
    auto* layer = new drop_down_layer(this, screen);
    auto* list = new drop_down_list(this, layer);
    const QFontMetrics fm(list_font_);
    int widest = 0;
    for (const QString& s : items_)
        widest = std::max(widest, fm.horizontalAdvance(s));
    // Box and area are both mapped to screen coordinates, which the list's geometry shares because
    // its layer starts at the screen's origin.
    const QRect box(mapTo(screen, QPoint(0, 0)), size());
    const QRect area =
        area_ && area_->isVisible()
            ? QRect(area_->mapTo(screen, QPoint(0, 0)), area_->size()) & screen->rect()
            : screen->rect();
    // Below the box, or above it when only there the entries fit in one column; where neither
    // holds them, in columns on the roomier side. Never anywhere else, so the entries keep
    // their places from one opening to the next.
    const int pads = 2 * DROP_DOWN_LIST_PAD;
    const int room_below = area.bottom() - (box.bottom() + DROP_DOWN_LIST_GAP) - pads;
    const int room_above = box.top() - DROP_DOWN_LIST_GAP - area.top() - pads;
    const int need = count() * DROP_DOWN_ROW_HEIGHT;
    // If 300 px are needed with 200 below and 400 above, the list opens above. If 500 are needed,
    // neither side is enough and the larger, again above, is taken; a tie goes below.
    bool below = need <= room_below || (need > room_above && room_below >= room_above);
    int rows = count();
    if (need > std::max(room_below, room_above)) {
        // Both divisions round up. With 9 entries and room for 4 rows there are 12 / 4 = 3
        // columns, and then 11 / 3 = 3 rows, which evens the columns out instead of filling them
        // 4, 4, 1. At least one row is assumed, however small the room.
        const int fit = std::max(1, std::max(room_below, room_above) / DROP_DOWN_ROW_HEIGHT);
        const int columns = (count() + fit - 1) / fit;
        rows = (count() + columns - 1) / columns;
    }
    const int columns = (count() + rows - 1) / rows;
    int column_w = widest + 2 + 2 * DROP_DOWN_TEXT_PAD;  // two pixels for the ink, as in the box
    // A single column is stretched so that the list, pads included, is at least as wide as the
    // box.
    if (columns == 1) column_w = std::max(column_w, width() - pads);
    const int w = columns * column_w + pads;
    const int h = rows * DROP_DOWN_ROW_HEIGHT + pads;
    int y = below ? box.bottom() + 1 + DROP_DOWN_LIST_GAP : box.top() - DROP_DOWN_LIST_GAP - h;
    // std::clamp requires its lower bound not to exceed the upper. The inner max ensures that when
    // the list is larger than the area, and then pins it to the top or left edge.
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - h));
    const int x = std::clamp(box.left(), area.left(), std::max(area.left(), area.right() + 1 - w));
    list->set_shape(rows, column_w);
    list->setGeometry(x, y, w, h);
    layer_ = layer;
    list_ = list;
    layer->show();
    ui_screen_raise(layer);
    update();
}

void drop_down::close() {
    if (!layer_) return;
    QWidget* layer = layer_;
    // Both pointers are cleared before the deletion is queued, so a second close() returns at once
    // and nothing more reaches the old list.
    layer_ = nullptr;
    list_ = nullptr;
    obj_close_later(layer);  // the close may come from the layer's own touch
    update();
}

// The choice is set and the list closed before the signal, so a slot sees the final state and may
// open the list again. Picking the current entry emits as well.
void drop_down::pick(int index) {
    set_current(index);
    close();
    emit activated(index);
}

void drop_down::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(down_ || is_open() ? rgb565(COLOR_BUTTON) : rgb565(COLOR_CONTROL));
    p.drawRoundedRect(rect(), BOX_RADIUS, BOX_RADIUS);
    const QRect c = chevron_rect();
    const QRect text(DROP_DOWN_TEXT_PAD, 0, c.left() - 2 * DROP_DOWN_TEXT_PAD, height());
    p.setPen(rgb565(COLOR_WHITE));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(shown_text(), Qt::ElideRight, text.width()));
    // The chevron points down while closed and up while the list is open.
    const QPointF m = QRectF(c).center();
    const qreal a = DROP_DOWN_CHEVRON * 0.35, b = DROP_DOWN_CHEVRON * 0.2;
    // Widget y grows downwards: 1 puts the middle point below the two ends, -1 above them.
    const qreal dir = is_open() ? -1 : 1;
    QPainterPath v;
    v.moveTo(m + QPointF(-a, -b * dir));
    v.lineTo(m + QPointF(0, b * dir));
    v.lineTo(m + QPointF(a, -b * dir));
    p.setPen(QPen(rgb565(COLOR_WHITE), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
}

void drop_down::mousePressEvent(QMouseEvent* e) {
    down_ = true;
    update();
    e->accept();
}

// The list opens on release, not on press, so sliding off the box before letting go leaves it
// closed.
void drop_down::mouseReleaseEvent(QMouseEvent* e) {
    const bool inside = rect().contains(e->position().toPoint());
    down_ = false;
    if (inside) open();
    update();
    e->accept();
}

// The list is not a child of the box, so hiding the box, say on a page change, would leave it open
// on the screen.
void drop_down::hideEvent(QHideEvent*) {
    close();
}
