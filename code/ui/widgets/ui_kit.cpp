/*
 * Gives plain Qt widgets a box style, size rules, a flex layout and click handlers, and adds a
 * radio group, a panel stack and offscreen images. The obj_ functions mostly write into an
 * obj_ext, which ext_of() creates on first use and a global map finds again. Its event filter
 * paints the box, turns presses into handler calls and places children that no layout manages,
 * while flex_layout reads the same size rules for the children it does manage. A changed size rule
 * goes through size_changed(), which picks the party that must react.
 */
#include "widgets/ui_kit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QChildEvent>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "widgets/theme.h"

// Object extensions: the local style, size rules, state and click handlers of one widget, kept
// in a child object that also filters the widget's events (paint the box, detect clicks, place
// floating children).

namespace {

// Means no rule. It is negative so that the tests for v >= 0 reject it, while 0 stays usable as a
// real size.
constexpr int SIZE_UNSET = INT_MIN;
constexpr int PCT_MAX = 1000;

// A percentage is the SIZE_SPEC flag with the number in the bits below it; a number above PCT_MAX
// does not count as one. The sign test is needed because negative values can have the flag bit set
// too.
bool size_is_pct(int v) {
    return v >= 0 && (v & SIZE_SPEC) && (v & (SIZE_SPEC - 1)) <= PCT_MAX;
}
int size_pct_value(int v) {
    return v & (SIZE_SPEC - 1);
}

// For a button the entry's connection does the calling; for other widgets obj_ext::eventFilter()
// calls fn. The owner is the key by which remove_clicks() finds a group's entries.
struct click_entry {
    QObject* owner;  // null for obj_on_click
    std::function<void()> fn;
    QMetaObject::Connection connection;  // for buttons
};

// A child of its widget, so it is deleted with it. An absent extension means default behaviour, so
// readers such as obj_border_width() use ext_find() and do not create one.
class obj_ext final : public QObject {
  public:
    explicit obj_ext(QWidget* w);
    ~obj_ext() override;

    QWidget* widget;
    int width = SIZE_UNSET;
    int height = SIZE_UNSET;
    int grow = 0;
    int pad[4] = {0, 0, 0, 0};  // top, bottom, left, right
    bool floating = false;
    bool aligned = false;
    int align = ALIGN_DEFAULT;
    int x_ofs = 0;
    int y_ofs = 0;

    QColor bg = Qt::black;
    int bg_opa = OPA_TRANSP;
    QColor bg_checked;
    // -1 means no colour for this state, so bg shows; 0 is a real choice and makes the box
    // transparent in it.
    int bg_checked_opa = -1;
    QColor bg_pressed;
    int bg_pressed_opa = -1;
    int border_width = 0;
    QColor border_color = rgb888(PALETTE_GREY_LIGHTEN_2);
    int border_opa = OPA_COVER;
    int radius = 0;

    bool checked = false;
    bool pressed = false;
    std::vector<click_entry> clicks;

    bool has_box() const {
        return bg_opa > 0 || border_width > 0 || bg_checked_opa > 0 || bg_pressed_opa > 0;
    }
    bool takes_clicks() const { return !clicks.empty() && !qobject_cast<QAbstractButton*>(widget); }
    // The border counts as part of the margin, so contentsRect(), against which children are sized
    // and placed, starts inside it: padding 8 with a border of 1 gives margins of 9.
    void apply_margins() {
        widget->setContentsMargins(pad[2] + border_width, pad[0] + border_width,
                                   pad[3] + border_width, pad[1] + border_width);
    }
    void paint_box();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

QHash<const QWidget*, obj_ext*>& ext_map() {
    static QHash<const QWidget*, obj_ext*> map;
    return map;
}

obj_ext* ext_find(const QWidget* w) {
    return w ? ext_map().value(w, nullptr) : nullptr;
}

obj_ext* ext_of(QWidget* w) {
    obj_ext* e = ext_find(w);
    return e ? e : new obj_ext(w);
}

obj_ext::obj_ext(QWidget* w) : QObject(w), widget(w) {
    ext_map().insert(w, this);
    w->installEventFilter(this);
}

obj_ext::~obj_ext() {
    // Runs while the widget is being destroyed, when just its QObject part is left, so the widget
    // pointer serves as a map key and is not followed.
    for (auto& c : clicks)
        QObject::disconnect(c.connection);
    ext_map().remove(widget);
}

void obj_ext::paint_box() {
    QColor color = bg;
    int opa = bg_opa;
    bool down = pressed;
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) down = b->isDown();
    if (down && bg_pressed_opa >= 0) {
        color = bg_pressed;
        opa = bg_pressed_opa;
    } else if (obj_checked(widget) && bg_checked_opa >= 0) {
        color = bg_checked;
        opa = bg_checked_opa;
    }
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = widget->rect();
    // Half the shorter side is the most a corner can take: radius 50 on a 100 by 20 box becomes
    // 10, a pill.
    qreal rad = std::min<qreal>(radius, std::min(r.width(), r.height()) / 2);
    if (opa > 0) {
        color.setAlpha(std::clamp(opa, 0, 255));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(r, rad, rad);
    }
    if (border_width > 0 && border_opa > 0) {
        QColor bc = border_color;
        bc.setAlpha(std::clamp(border_opa, 0, 255));
        // A pen is centred on its path, so the path moves in by half the width to keep the stroke
        // inside the widget. Border 2 with radius 8 gives a path 1 pixel in with radius 7.
        qreal half = border_width / 2.0;
        p.setPen(QPen(bc, border_width));
        p.setBrush(Qt::NoBrush);
        qreal inner = std::max<qreal>(0, rad - half);
        p.drawRoundedRect(r.adjusted(half, half, -half, -half), inner, inner);
    }
}

void place_free_child(QWidget* c);
void place_free_children(QWidget* parent);

// The filter sees events before the widget does. Returning false passes them on, so the box is
// painted first and the widget's own content lands on top of it; returning true keeps the event
// from the widget.
bool obj_ext::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget) return false;
    switch (event->type()) {
        case QEvent::Paint:
            if (has_box()) paint_box();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton || qobject_cast<QAbstractButton*>(widget))
                return false;
            // A pressed colour alone is enough to follow the press, but then the event is still
            // passed on to the widget. A double click arrives here too, as the second press of two
            // fast taps.
            if (!takes_clicks() && bg_pressed_opa < 0) return false;
            pressed = true;
            widget->update();
            return takes_clicks();
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (pressed && !widget->rect().contains(me->position().toPoint())) {
                pressed = false;  // the press is lost once the finger leaves the object
                widget->update();
            }
            return takes_clicks();
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // pressed is also false if a move took the finger outside the widget since the press;
            // coming back does not restore the click.
            if (me->button() != Qt::LeftButton || !pressed) return false;
            pressed = false;
            widget->update();
            if (!takes_clicks()) return false;
            if (widget->rect().contains(me->position().toPoint())) {
                std::vector<std::function<void()>> fns;
                for (auto& c : clicks)
                    fns.push_back(c.fn);
                for (auto& fn : fns)
                    fn();  // handlers may change the list
            }
            return true;
        }
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            place_free_children(widget);
            // The alignment depends on the widget's own size, so a resize from elsewhere moves it
            // back into place.
            if (event->type() == QEvent::Resize && (floating || aligned)) place_free_child(widget);
            return false;
        case QEvent::Show:
            place_free_child(widget);
            return false;
        default:
            return false;
    }
}

// ---- Flex layout ---------------------------------------------------------------------------

// Children join in creation order; hidden and floating ones take no place. Sizes follow each
// child's rules (pixels, percentage of the content area, content, grow).
class flex_layout final : public QLayout {
  public:
    explicit flex_layout(QWidget* parent) : QLayout(parent) {
        // Qt hands a layout the widget's contentsRect(), which already leaves out padding and
        // border, so the layout needs no margins of its own.
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
        for (QObject* o : parent->children())
            if (o->isWidgetType()) adopt(static_cast<QWidget*>(o));
        parent->installEventFilter(this);
    }
    ~flex_layout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    int flow = FLEX_ROW;
    int main_align = FLEX_START;
    int cross_align = FLEX_START;
    int track_align = FLEX_START;
    int row_gap = 0;
    int column_gap = 0;

    void adopt(QWidget* w) {
        if (w->isWindow() || indexOf(w) >= 0) return;
        // The floating flag must be set before a child arrives here, as stack_view_add() does, or
        // the layout takes it in.
        if (obj_ext* e = ext_find(w); e && e->floating) return;
        addWidget(w);
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int i) const override {
        return i >= 0 && i < items_.size() ? items_.at(i) : nullptr;
    }
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= items_.size()) return nullptr;
        QLayoutItem* item = items_.takeAt(i);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize minimumSize() const override { return {0, 0}; }
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) adopt(static_cast<QWidget*>(child));
        }
        return false;
    }

  private:
    struct cell {
        QLayoutItem* item;
        int main;
        int cross;
        int grow;
    };
    bool column() const { return flow & 1; }
    int resolve(const QLayoutItem* item, bool horizontal, int avail, int* grow) const;

    QList<QLayoutItem*> items_;
};

// Size of an item along one axis; a grow factor on the main axis is reported through *grow.
int flex_layout::resolve(const QLayoutItem* item, bool horizontal, int avail, int* grow) const {
    QWidget* w = item->widget();
    obj_ext* e = ext_find(w);
    int size_arg = e ? (horizontal ? e->width : e->height) : SIZE_UNSET;
    QSize hint = item->sizeHint();
    int v = horizontal ? hint.width() : hint.height();
    bool main_axis = horizontal != column();
    if (grow) *grow = 0;
    // A growing item asks for nothing itself and gets its share later in setGeometry(). On the
    // cross axis grow is ignored and the size rule applies.
    if (e && e->grow > 0 && main_axis) {
        if (grow) *grow = e->grow;
        v = 0;
    } else if (size_is_pct(size_arg)) {
        v = avail * size_pct_value(size_arg) / 100;
    } else if (size_arg >= 0 && size_arg != SIZE_CONTENT) {
        v = size_arg;
    }
    // The widget's own limits beat the rule: 50% of 200 is 100, but a maximum width of 80 brings
    // it to 80.
    if (w) {
        v = std::max(v, horizontal ? w->minimumWidth() : w->minimumHeight());
        v = std::min(v, horizontal ? w->maximumWidth() : w->maximumHeight());
    }
    return std::max(v, 0);
}

QSize flex_layout::sizeHint() const {
    bool col = column();
    int main_gap = col ? row_gap : column_gap;
    int main = 0, cross = 0, n = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        QSize hint = item->sizeHint();
        obj_ext* e = ext_find(item->widget());
        int wspec = e ? e->width : SIZE_UNSET;
        int hspec = e ? e->height : SIZE_UNSET;
        // A percentage counts as 0, since it depends on the very size being worked out. Growth and
        // wrapping are left out too: the hint is for one track with items at their pixel size or
        // own hint.
        int w =
            size_is_pct(wspec) ? 0 : (wspec >= 0 && wspec != SIZE_CONTENT ? wspec : hint.width());
        int h =
            size_is_pct(hspec) ? 0 : (hspec >= 0 && hspec != SIZE_CONTENT ? hspec : hint.height());
        main += col ? h : w;
        cross = std::max(cross, col ? w : h);
        ++n;
    }
    if (n > 1) main += main_gap * (n - 1);
    return col ? QSize(cross, main) : QSize(main, cross);
}

// Start offset and extra spacing for `free` pixels distributed over n items by `align`.
void distribute(int align, int free, int n, int* start, double* extra) {
    *start = 0;
    *extra = 0;
    // free is negative when the items overflow. With -20, FLEX_END starts at -20 and FLEX_CENTER
    // at -10, while the spacing modes fall back to 0 and run over at the far end.
    if (n <= 0) return;
    switch (align) {
        case FLEX_END:
            *start = free;
            break;
        case FLEX_CENTER:
            *start = free / 2;
            break;
        // 60 free pixels and 3 items: this mode puts 15 before and between the items,
        // FLEX_SPACE_AROUND puts 10 before and 20 between, and FLEX_SPACE_BETWEEN starts at 0 and
        // puts 30 between.
        case FLEX_SPACE_EVENLY:
            *extra = free > 0 ? double(free) / (n + 1) : 0;
            *start = static_cast<int>(*extra);
            break;
        case FLEX_SPACE_AROUND:
            *extra = free > 0 ? double(free) / n : 0;
            *start = static_cast<int>(*extra / 2);
            break;
        case FLEX_SPACE_BETWEEN:
            *extra = free > 0 && n > 1 ? double(free) / (n - 1) : 0;
            break;
        default:
            break;
    }
}

void flex_layout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const bool col = column();
    const bool wrap = flow & FLEX_ROW_WRAP;
    const bool reverse = flow & FLEX_ROW_REVERSE;
    const int avail_main = col ? rect.height() : rect.width();
    const int avail_cross = col ? rect.width() : rect.height();
    const int main_gap = col ? row_gap : column_gap;
    const int cross_gap = col ? column_gap : row_gap;

    std::vector<cell> cells;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        cell c{item, 0, 0, 0};
        c.main = resolve(item, !col, avail_main, &c.grow);
        c.cross = resolve(item, col, avail_cross, nullptr);
        cells.push_back(c);
    }
    // Reversed before tracks are formed, so the last child opens the first track; FLEX_START still
    // packs towards the left or top.
    if (reverse) std::reverse(cells.begin(), cells.end());

    // Break into tracks.
    std::vector<std::pair<size_t, size_t>> tracks;  // [first, last)
    size_t first = 0;
    int used = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        int add = (i > first ? main_gap : 0) + cells[i].main;
        // An item joins the track unless it would overflow: with 100 available, a gap of 10 and
        // items of 40, two use 90 and the third starts a new track. The test i > first gives an
        // item that is too long by itself a track of its own and prevents an empty track.
        if (wrap && i > first && used + add > avail_main) {
            tracks.emplace_back(first, i);
            first = i;
            used = cells[i].main;
        } else {
            used += add;
        }
    }
    if (first < cells.size()) tracks.emplace_back(first, cells.size());

    // Without wrapping the one track has the whole cross size, so items can be aligned across the
    // parent; with wrapping a track is as thick as its thickest item.
    std::vector<int> track_size(tracks.size(), avail_cross);
    if (wrap) {
        for (size_t t = 0; t < tracks.size(); ++t) {
            int s = 0;
            for (size_t i = tracks[t].first; i < tracks[t].second; ++i)
                s = std::max(s, cells[i].cross);
            track_size[t] = s;
        }
    }
    int cross_used = 0;
    for (size_t t = 0; t < tracks.size(); ++t)
        cross_used += track_size[t] + (t ? cross_gap : 0);
    int cross_pos0;
    double cross_extra;
    distribute(wrap ? track_align : FLEX_START, avail_cross - cross_used,
               static_cast<int>(tracks.size()), &cross_pos0, &cross_extra);
    // Kept as a double so that fractions of the spacing are not lost from one track to the next;
    // pos does the same for the items.
    double cross_pos = cross_pos0;

    for (size_t t = 0; t < tracks.size(); ++t) {
        auto [b, e] = tracks[t];
        int n = static_cast<int>(e - b);
        int fixed = main_gap * (n - 1), grow_total = 0;
        for (size_t i = b; i < e; ++i) {
            fixed += cells[i].main;
            grow_total += cells[i].grow;
        }
        int free = avail_main - fixed;
        if (grow_total > 0) {
            int left = std::max(free, 0), share_total = grow_total;
            for (size_t i = b; i < e; ++i) {
                if (!cells[i].grow) continue;
                // The share is taken from the pixels and weights still left, so later items absorb
                // the rounding: 100 pixels for three equal weights become 33, 33 and 34. The
                // widget's limits apply afterwards, so pixels they add or cut are not shared out
                // again.
                int share = left * cells[i].grow / share_total;
                left -= share;
                share_total -= cells[i].grow;
                QWidget* w = cells[i].item->widget();
                if (w) {
                    share = std::max(share, col ? w->minimumHeight() : w->minimumWidth());
                    share = std::min(share, col ? w->maximumHeight() : w->maximumWidth());
                }
                cells[i].main = share;
            }
            // Growth takes up the free space, so main_align has no effect in this track.
            free = 0;
        }
        int start;
        double extra;
        distribute(main_align, free, n, &start, &extra);
        double pos = start;
        for (size_t i = b; i < e; ++i) {
            const cell& c = cells[i];
            int off = 0;
            int room = track_size[t] - c.cross;
            if (cross_align == FLEX_END)
                off = room;
            else if (cross_align == FLEX_CENTER)
                off = room / 2;
            int mp = static_cast<int>(pos), cp = static_cast<int>(cross_pos) + off;
            QRect r = col ? QRect(rect.x() + cp, rect.y() + mp, c.cross, c.main)
                          : QRect(rect.x() + mp, rect.y() + cp, c.main, c.cross);
            // Straight to the widget: QWidgetItem would apply Qt's own alignment rules.
            if (QWidget* w = c.item->widget())
                w->setGeometry(r);
            else
                c.item->setGeometry(r);
            pos += c.main + main_gap + extra;
        }
        cross_pos += track_size[t] + cross_gap + cross_extra;
    }
    if (parentWidget()) place_free_children(parentWidget());
}

flex_layout* flex_of(const QWidget* w) {
    // flex_layout has no Q_OBJECT macro, so qobject_cast could not be used.
    return w ? dynamic_cast<flex_layout*>(w->layout()) : nullptr;
}

// ---- Floating and layout-free children -----------------------------------------------------

bool managed_by_layout(QWidget* c) {
    QWidget* p = c->parentWidget();
    if (!p || !p->layout()) return false;
    if (flex_layout* fl = flex_of(p)) return fl->indexOf(c) >= 0;
    return p->layout()->indexOf(c) >= 0;
}

int free_size(int size_arg, int current, int avail, int hint) {
    if (size_arg == SIZE_UNSET || size_arg < 0) return current;
    if (size_arg == SIZE_CONTENT) return hint;
    if (size_is_pct(size_arg)) return avail * size_pct_value(size_arg) / 100;
    return size_arg;
}

void place_free_child(QWidget* c) {
    obj_ext* e = ext_find(c);
    QWidget* p = c->parentWidget();
    // Left alone are widgets without an extension, windows, and children that a layout already
    // positions, which would otherwise be moved back and forth.
    if (!e || !p || c->isWindow() || managed_by_layout(c)) return;
    QRect cr = p->contentsRect();
    QSize hint = c->sizeHint();
    int w = free_size(e->width, c->width(), cr.width(), hint.width());
    int h = free_size(e->height, c->height(), cr.height(), hint.height());
    // std::clamp needs its low bound not to exceed the high one, hence the inner std::max; the
    // minimum wins if they conflict.
    w = std::clamp(w, c->minimumWidth(), std::max(c->minimumWidth(), c->maximumWidth()));
    h = std::clamp(h, c->minimumHeight(), std::max(c->minimumHeight(), c->maximumHeight()));
    QPoint pos = c->pos();
    if (e->aligned) {
        int x = cr.x(), y = cr.y();
        // The first switch settles x and the second y, with left and top as the defaults. In a
        // content width of 200, a child of 50 at ALIGN_TOP_RIGHT with x_ofs -10 lands 200 - 50 -
        // 10 = 140 from the content's left edge.
        switch (e->align) {
            case ALIGN_TOP_MID:
            case ALIGN_BOTTOM_MID:
            case ALIGN_CENTER:
                x += (cr.width() - w) / 2;
                break;
            case ALIGN_TOP_RIGHT:
            case ALIGN_BOTTOM_RIGHT:
            case ALIGN_RIGHT_MID:
                x += cr.width() - w;
                break;
            default:
                break;
        }
        switch (e->align) {
            case ALIGN_LEFT_MID:
            case ALIGN_RIGHT_MID:
            case ALIGN_CENTER:
                y += (cr.height() - h) / 2;
                break;
            case ALIGN_BOTTOM_LEFT:
            case ALIGN_BOTTOM_MID:
            case ALIGN_BOTTOM_RIGHT:
                y += cr.height() - h;
                break;
            default:
                break;
        }
        pos = QPoint(x + e->x_ofs, y + e->y_ofs);
    }
    QRect target(pos, QSize(w, h));
    // A new size sends a resize event that leads back here; skipping an unchanged geometry ends
    // that round.
    if (c->geometry() != target) c->setGeometry(target);
}

void place_free_children(QWidget* parent) {
    for (QObject* o : parent->children()) {
        if (!o->isWidgetType()) continue;
        auto* c = static_cast<QWidget*>(o);
        if (ext_find(c)) place_free_child(c);
    }
}

// Applies a changed size rule wherever the child lives.
void size_changed(QWidget* obj) {
    obj_ext* e = ext_of(obj);
    QWidget* p = obj->parentWidget();
    if (!p) return;
    if (flex_layout* fl = flex_of(p); fl && fl->indexOf(obj) >= 0) {
        fl->invalidate();
        return;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(p->layout()); box && box->indexOf(obj) >= 0) {
        // A parent with Qt's own box layout: pixels fix the size, grow stretches.
        if (e->width >= 0 && e->width != SIZE_CONTENT && !size_is_pct(e->width))
            obj->setFixedWidth(e->width);
        if (e->height >= 0 && e->height != SIZE_CONTENT && !size_is_pct(e->height))
            obj->setFixedHeight(e->height);
        if (e->grow > 0) {
            box->setStretchFactor(obj, e->grow);
            QSizePolicy sp = obj->sizePolicy();
            bool vertical = box->direction() == QBoxLayout::TopToBottom ||
                            box->direction() == QBoxLayout::BottomToTop;
            if (vertical)
                sp.setVerticalPolicy(QSizePolicy::Expanding);
            else
                sp.setHorizontalPolicy(QSizePolicy::Expanding);
            obj->setSizePolicy(sp);
        }
        return;
    }
    ext_of(p);  // the parent re-places its free children when it is resized
    place_free_child(obj);
}

// A negative size is a grow factor (one per object, shared by width and height).
void set_size_rule(QWidget* obj, int w, int h, bool set_w, bool set_h) {
    // -2 for w stores grow 2 and clears the width rule. A size of 0 or more leaves an earlier grow
    // factor in force, so obj_set_grow(obj, 0) is what removes it.
    obj_ext* e = ext_of(obj);
    if (set_w) {
        if (w < 0) e->grow = -w;
        e->width = w < 0 ? SIZE_UNSET : w;
    }
    if (set_h) {
        if (h < 0) e->grow = -h;
        e->height = h < 0 ? SIZE_UNSET : h;
    }
    size_changed(obj);
}

}  // namespace

// ---- Public: box, flex, styles ------------------------------------------------------------

void box_style(QWidget* obj, int w, int h, int pad, int bg_opa, uint16_t bg_color, int radius,
               int border_width) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    // A negative pad or radius keeps the earlier value, which lets a caller restyle a box without
    // knowing them.
    if (pad >= 0) std::fill(std::begin(e->pad), std::end(e->pad), pad);
    e->bg_opa = std::clamp(bg_opa, 0, 255);
    e->bg = rgb565(bg_color);
    if (radius >= 0) e->radius = radius;
    e->border_width = std::max(border_width, 0);
    e->apply_margins();
    set_size_rule(obj, w, h, true, true);
    obj->update();
}

void flex_setup(QWidget* obj, int flow, int main, int cross, int track, int gap) {
    if (!obj) return;
    flex_layout* fl = flex_of(obj);
    if (!fl) {
        // A widget takes one layout at a time; a new one would be refused while the old is
        // installed.
        delete obj->layout();
        ext_of(obj);
        fl = new flex_layout(obj);
    }
    fl->flow = flow;
    fl->main_align = main;
    fl->cross_align = cross;
    fl->track_align = track;
    if (gap >= 0) fl->row_gap = fl->column_gap = gap;
    fl->invalidate();
}

void tile_layout(QWidget* obj, int w, int gap) {
    box_style(obj, w, size_pct(100), 0, 0, COLOR_WHITE, 4, 1);
    flex_setup(obj, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, gap);
    // Comes last because box_style() sets a border width but no colour.
    obj_set_border(obj, 1, rgb565(COLOR_TILE_BORDER), OPA_COVER);
}

void obj_set_size(QWidget* obj, int w, int h) {
    if (obj) set_size_rule(obj, w, h, true, true);
}
void obj_set_width(QWidget* obj, int w) {
    if (obj) set_size_rule(obj, w, 0, true, false);
}
void obj_set_height(QWidget* obj, int h) {
    if (obj) set_size_rule(obj, 0, h, false, true);
}
void obj_set_grow(QWidget* obj, int grow) {
    if (!obj) return;
    // The width and height rules stay stored; in a flex parent the main-axis one is ignored while
    // grow is above 0.
    ext_of(obj)->grow = std::max(grow, 0);
    size_changed(obj);
}

void obj_set_pad(QWidget* obj, int top, int bottom, int left, int right) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    e->pad[0] = top;
    e->pad[1] = bottom;
    e->pad[2] = left;
    e->pad[3] = right;
    e->apply_margins();
}

void obj_set_pad_gap(QWidget* obj, int row_gap, int column_gap) {
    flex_layout* fl = flex_of(obj);
    // The gaps live in the layout, so this has no effect before flex_setup().
    if (!fl) return;
    if (row_gap >= 0) fl->row_gap = row_gap;
    if (column_gap >= 0) fl->column_gap = column_gap;
    fl->invalidate();
}

void obj_set_bg(QWidget* obj, const QColor& color, int opa) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    e->bg = color;
    e->bg_opa = std::clamp(opa, 0, 255);
    obj->update();
}

void obj_set_bg_checked(QWidget* obj, const QColor& color, int opa) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    e->bg_checked = color;
    e->bg_checked_opa = std::clamp(opa, 0, 255);
    obj->update();
}

void obj_set_bg_pressed(QWidget* obj, const QColor& color, int opa) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    e->bg_pressed = color;
    // From here on eventFilter() also follows presses on a non-button widget that has no click
    // handler.
    e->bg_pressed_opa = std::clamp(opa, 0, 255);
    obj->update();
}

void obj_set_border(QWidget* obj, int width, const QColor& color, int opa) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    e->border_width = std::max(width, 0);
    e->border_color = color;
    e->border_opa = std::clamp(opa, 0, 255);
    e->apply_margins();
    obj->update();
}

void obj_set_radius(QWidget* obj, int radius) {
    if (!obj) return;
    ext_of(obj)->radius = std::max(radius, 0);
    obj->update();
}

int obj_border_width(const QWidget* obj) {
    obj_ext* e = ext_find(obj);
    return e ? e->border_width : 0;
}

void obj_set_text_color(QWidget* obj, const QColor& color) {
    if (!obj) return;
    QPalette pal = obj->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    obj->setPalette(pal);
}

void obj_set_floating(QWidget* obj, bool floating) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    if (e->floating == floating) return;
    // The flag changes before the layout is touched, because adopt() turns away a floating child.
    // A child that stops floating joins at the end, not at its old place.
    e->floating = floating;
    flex_layout* fl = flex_of(obj->parentWidget());
    if (fl && floating) fl->removeWidget(obj);
    if (fl && !floating) fl->adopt(obj);
    if (floating && obj->parentWidget()) {
        ext_of(obj->parentWidget());
        place_free_child(obj);
    }
}

void obj_align(QWidget* obj, int align, int x_ofs, int y_ofs) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    // Has no effect on the position while a layout manages the child; the values are kept and
    // apply once it floats.
    e->aligned = true;
    e->align = align;
    e->x_ofs = x_ofs;
    e->y_ofs = y_ofs;
    if (obj->parentWidget()) {
        ext_of(obj->parentWidget());
        place_free_child(obj);
    }
}

void obj_set_clickable(QWidget* obj, bool clickable) {
    if (!obj) return;
    // With the attribute set, mouse events skip the widget and its children and go to what lies
    // behind.
    obj->setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    if (obj->parentWidget() && obj->parentWidget() == ui_top_layer()) ui_top_layer_refresh();
}

void obj_set_checked(QWidget* obj, bool checked) {
    if (!obj) return;
    if (auto* b = qobject_cast<QAbstractButton*>(obj)) {
        // setChecked() is ignored by a button that is not checkable.
        b->setCheckable(true);
        b->setChecked(checked);
        return;
    }
    obj_ext* e = ext_of(obj);
    if (e->checked == checked) return;
    e->checked = checked;
    obj->update();
}

bool obj_checked(const QWidget* obj) {
    if (auto* b = qobject_cast<const QAbstractButton*>(obj)) return b->isChecked();
    obj_ext* e = ext_find(obj);
    return e && e->checked;
}

namespace {

void add_click(QWidget* obj, QObject* owner, std::function<void()> fn) {
    obj_ext* e = ext_of(obj);
    click_entry entry{owner, fn, {}};
    // The extension is the connection's context, so the connection ends with it. The entry is
    // stored for buttons too, because remove_clicks() needs its handle.
    if (auto* b = qobject_cast<QAbstractButton*>(obj))
        entry.connection = QObject::connect(b, &QAbstractButton::clicked, e, [fn] { fn(); });
    e->clicks.push_back(std::move(entry));
}

void remove_clicks(QWidget* obj, QObject* owner) {
    obj_ext* e = ext_find(obj);
    if (!e) return;
    auto& v = e->clicks;
    // Erasing an entry drops the handle but leaves a button connected, so the connections are cut
    // first.
    for (auto& c : v)
        if (c.owner == owner) QObject::disconnect(c.connection);
    v.erase(std::remove_if(v.begin(), v.end(),
                           [owner](const click_entry& c) { return c.owner == owner; }),
            v.end());
}

void update_layout_recursive(QWidget* w) {
    // Parents come before children, because percentages and growth further down depend on the size
    // just set here.
    if (QLayout* l = w->layout()) l->activate();
    place_free_children(w);
    for (QObject* o : w->children())
        if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow())
            update_layout_recursive(static_cast<QWidget*>(o));
}

}  // namespace

void obj_on_click(QWidget* obj, std::function<void()> fn) {
    if (obj && fn) add_click(obj, nullptr, std::move(fn));
}

void obj_update_layout(QWidget* obj) {
    if (obj) update_layout_recursive(obj);
}

void label_center_vertically(QLabel* label) {
    if (label) label->setAlignment(Qt::AlignCenter);
}

// ---- Radio group ------------------------------------------------------------------------

void radio_group::attach(QWidget* member) {
    // The handler captures the group and lives in the member's extension, so it has to be removed
    // before the group is deleted.
    add_click(member, this, [this, member] { clicked(member); });
    connections_.push_back(
        connect(member, &QObject::destroyed, this, [this](QObject* o) { forget(o); }));
}

void radio_group::detach(QWidget* member) {
    remove_clicks(member, this);
}

void radio_group::forget(QObject* member) {
    // The widget is half destroyed, so its address is compared and nothing else. The slot becomes
    // null instead of being erased, which keeps the other members' indexes.
    for (auto& m : members_) {
        if (m != member) continue;
        m = nullptr;
        --count_;
    }
    if (checked_ == member) checked_ = nullptr;
}

void radio_group::check(QWidget* member, bool on) {
    obj_set_checked(member, on);
    member->update();
    emit value_changed(member);
}

void radio_group::clicked(QWidget* member) {
    // A click on the member already checked goes through both calls as well, so a checkable button
    // that has just toggled itself off ends up on again. During the signals checked_ still names
    // the old member; the handler sees the new one.
    if (checked_) check(checked_, false);
    check(member, true);
    checked_ = member;
    if (handler_) handler_(this, member);
}

radio_group* radio_group_create(QWidget* const* objects, int n) {
    qRegisterMetaType<QWidget*>();  // value_changed can be queued and spied on
    auto* g = new radio_group();
    radio_group_add(g, objects, n);
    return g;
}

void radio_group_add(radio_group* group, QWidget* const* objects, int n) {
    if (!group) return;
    // An empty request clears the group. Members keep the checked state they show, and no signal
    // is sent.
    if (!objects || n <= 0) {
        for (QWidget* m : group->members_)
            if (m) group->detach(m);
        for (auto& c : group->connections_)
            QObject::disconnect(c);
        group->connections_.clear();
        group->members_.clear();
        group->count_ = 0;
        group->checked_ = nullptr;
        return;
    }
    size_t slot = 0;
    for (int i = 0; i < n; ++i) {
        QWidget* w = objects[i];
        if (!w) continue;
        // Fills slots left by destroyed members before appending: {A, null, C} plus D and E
        // becomes {A, D, C, E}.
        while (slot < group->members_.size() && group->members_[slot])
            ++slot;
        if (slot < group->members_.size())
            group->members_[slot] = w;
        else
            group->members_.push_back(w);
        ++group->count_;
        group->attach(w);
    }
}

void radio_group_set_handler(radio_group* group, radio_group::handler fn) {
    if (group) group->handler_ = std::move(fn);
}

void radio_group_set_user_data(radio_group* group, void* data) {
    if (group) group->user_data_ = data;
}

void* radio_group_get_user_data(const radio_group* group) {
    return group ? group->user_data_ : nullptr;
}

void radio_group_select(radio_group* group, QWidget* member) {
    // Unlike a click, selecting the current member does nothing, and the handler is not called for
    // a change made here. Null clears the selection.
    if (!group || member == group->checked_) return;
    if (group->checked_) group->check(group->checked_, false);
    group->checked_ = nullptr;
    if (!member) return;
    group->check(member, true);
    group->checked_ = member;
}

QWidget* radio_group_selected(const radio_group* group) {
    return group ? group->checked_ : nullptr;
}

const std::vector<QWidget*>& radio_group_members(const radio_group* group, int* count) {
    static const std::vector<QWidget*> none;
    // Counts living members, so it can be smaller than the vector, which may hold null slots.
    if (count) *count = group ? group->count_ : 0;
    return group ? group->members_ : none;
}

void radio_group_free(radio_group* group) {
    if (!group) return;
    // Detaches the members first, whose click handlers would otherwise keep a pointer to the
    // deleted group.
    radio_group_add(group, nullptr, 0);
    delete group;
}

// ---- Stack view -------------------------------------------------------------------------

class stack_view final : public QWidget {
  public:
    explicit stack_view(QWidget* parent) : QWidget(parent) {}
    // A panel deleted elsewhere turns into null here, so the indexes of the others stay valid.
    std::vector<QPointer<QWidget>> panels;
};

stack_view* stack_view_create(QWidget* parent) {
    auto* v = new stack_view(parent);
    box_style(v, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return v;
}

int stack_view_add(stack_view* view, QWidget* panel) {
    if (!view || !panel) return -1;
    // Takes the panel out of an old flex parent. Set before the new parent, so that a flex layout
    // on the view would not take the panel in.
    obj_set_floating(panel, true);
    panel->setParent(view);
    // Comes after setParent() because the percentages are resolved against the view. The pad of -1
    // keeps the panel's own padding.
    box_style(panel, size_pct(100), size_pct(100), -1, OPA_TRANSP, COLOR_BLACK, 0, 0);
    view->panels.emplace_back(panel);
    if (view->panels.size() == 1)
        stack_view_show(view, panel);
    else
        panel->hide();
    return static_cast<int>(view->panels.size()) - 1;
}

void stack_view_show(stack_view* view, QWidget* panel) {
    if (!view || !panel) return;
    for (auto& p : view->panels)
        if (p && p != panel) p->hide();
    panel->show();
}

void stack_view_show_index(stack_view* view, int index) {
    if (!view || index < 0 || index >= static_cast<int>(view->panels.size())) return;
    // A deleted panel gives null, which stack_view_show() ignores, leaving the visible one as it
    // is.
    stack_view_show(view, view->panels[index]);
}

QWidget* stack_view_visible(const stack_view* view) {
    int i = stack_view_visible_index(view);
    return i < 0 ? nullptr : view->panels[i].data();
}

int stack_view_visible_index(const stack_view* view) {
    if (!view) return -1;
    // isHidden() tells the panel's own state; isVisible() would be false for the chosen panel too
    // while the view itself is not on screen.
    for (size_t i = 0; i < view->panels.size(); ++i)
        if (view->panels[i] && !view->panels[i]->isHidden()) return static_cast<int>(i);
    return -1;
}

QWidget* stack_view_widget(stack_view* view) {
    return view;
}

// ---- Image buffers ----------------------------------------------------------------------

QImage image_buffer_create(int w, int h, bool alpha) {
    if (w <= 0 || h <= 0) return {};
    QImage img(w, h, alpha ? QImage::Format_ARGB8565_Premultiplied : QImage::Format_RGB16);
    // New QImage memory holds arbitrary data. Zero is transparent in the alpha format and black in
    // the other; a failed allocation is passed on as a null image.
    if (!img.isNull()) img.fill(0);
    return img;
}

void image_buffer_free(QImage& image) {
    // QImage copies share their pixels, which are freed when the last copy goes.
    image = QImage();
}

QPainter* offscreen_begin(QImage* image) {
    if (!image || image->isNull()) return nullptr;
    // The caller ends the painter with offscreen_end(), and the image must outlive it.
    auto* p = new QPainter(image);
    p->setRenderHint(QPainter::Antialiasing);
    return p;
}

void offscreen_end(QPainter* context) {
    if (!context) return;
    context->end();
    delete context;
}
