/*
 * Gives kit objects their geometry in one of two ways. Children held by a flex_layout are
 * measured, broken into tracks and placed in its setGeometry; the others, if they have an obj_ext,
 * are placed by place_free_child from their size rule and alignment. The setters store a rule in
 * obj_ext and then either invalidate the layout or place the object at once. A flex pass ends by
 * placing the parent's free children, and the parent's obj_ext does the same on a resize, which is
 * why several functions create that record.
 */
#include "kit/kit_layout.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QLayout>
#include <QWidget>
#include <algorithm>

#include "kit/kit_ext.h"

using namespace kit_detail;

namespace {

// ---- Flex layout ---------------------------------------------------------------------------

// Children join in creation order; hidden and floating ones take no place. Sizes follow each
// child's rules (pixels, percentage of the content area, content, grow).
class flex_layout final : public QLayout {
  public:
    // Children that already exist are adopted here, later ones through the ChildAdded filter.
    // NoConstraint keeps the layout from forcing a minimum size on the parent.
    explicit flex_layout(QWidget* parent) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
        for (QObject* o : parent->children())
            if (o->isWidgetType()) adopt(static_cast<QWidget*>(o));
        parent->installEventFilter(this);
    }
    // The layout owns its items but not the widgets in them, so deleting it leaves the children
    // alive.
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

    // Windows, widgets already held and floating objects are refused, so calling this again for
    // the same widget adds no second item. A child must be marked floating before it gets its
    // parent to be skipped here.
    void adopt(QWidget* w) {
        if (w->isWindow() || indexOf(w) >= 0) return;
        if (obj_ext* e = ext_find(w); e && e->floating) return;
        addWidget(w);
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    // Qt walks a layout by raising the index until it gets null, so an index past the end must
    // return null and not fail.
    QLayoutItem* itemAt(int i) const override {
        return i >= 0 && i < items_.size() ? items_.at(i) : nullptr;
    }
    // The item passes to the caller, who deletes it; QLayout::removeWidget works through this
    // method.
    QLayoutItem* takeAt(int i) override {
        if (i < 0 || i >= items_.size()) return nullptr;
        QLayoutItem* item = items_.takeAt(i);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    // The parent may shrink below its content; the children then run past its edge.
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
    // The lowest bit marks a column: the column flows are 1, 5 and 9, the row flows 0, 4 and 8.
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
    // In a row the horizontal axis is the main one, in a column the vertical. The cross axis
    // ignores the grow factor and uses the plain size rule.
    bool main_axis = horizontal != column();
    if (grow) *grow = 0;
    if (e && e->grow > 0 && main_axis) {
        if (grow) *grow = e->grow;
        v = 0;
    } else if (size_is_pct(size_arg)) {
        // For example, size_pct(50) of 320 pixels gives 320 * 50 / 100 = 160. SIZE_CONTENT does
        // not get here, as its low bits, 2001, exceed PCT_MAX; like an unset size it keeps the
        // hint.
        v = avail * size_pct_value(size_arg) / 100;
    } else if (size_arg >= 0 && size_arg != SIZE_CONTENT) {
        v = size_arg;
    }
    // A growing item starts from nothing and gets its limits with its share of the free
    // space; a minimum counted here as well would leave it no bigger than its minimum.
    if (w && !(grow && *grow > 0)) {
        v = std::max(v, horizontal ? w->minimumWidth() : w->minimumHeight());
        v = std::min(v, horizontal ? w->maximumWidth() : w->maximumHeight());
    }
    return std::max(v, 0);
}

// The hint assumes a single track, even for a wrapping flow. Percentages count as 0, since they
// depend on the very size being asked for. Two row items 40 and 60 wide with a gap of 10 give a
// width of 110.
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
    // The outputs are already zero here, so an empty track needs no check by the caller.
    if (n <= 0) return;
    // With 30 free pixels and 3 items, SPACE_EVENLY gives an extra of 7.5 and starts at 7,
    // SPACE_AROUND gives 10 and starts at 5, and SPACE_BETWEEN gives 15 and starts at 0. When the
    // content is too big, `free` is negative: END and CENTER then start before the edge, while the
    // spacing modes fall back to 0.
    switch (align) {
        case FLEX_END:
            *start = free;
            break;
        case FLEX_CENTER:
            *start = free / 2;
            break;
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

// Works in four steps: measure the visible items, break them into tracks, stack the tracks along
// the cross axis, then share out each track's free space and place its items. `rect` is the
// parent's contents rect, so padding and border are already taken off.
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
    // Only the order is turned round; FLEX_START still packs from the left or top edge.
    if (reverse) std::reverse(cells.begin(), cells.end());

    // Break into tracks.
    std::vector<std::pair<size_t, size_t>> tracks;  // [first, last)
    size_t first = 0;
    int used = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // With 100 pixels, a gap of 10 and three cells of 40, the first two use 90; the third
        // would make 140 and opens a new track. The test i > first keeps a cell wider than the
        // whole area in a track of its own instead of producing empty tracks.
        int add = (i > first ? main_gap : 0) + cells[i].main;
        if (wrap && i > first && used + add > avail_main) {
            tracks.emplace_back(first, i);
            first = i;
            used = cells[i].main;
        } else {
            used += add;
        }
    }
    if (first < cells.size()) tracks.emplace_back(first, cells.size());

    // Without wrapping the one track fills the whole cross size, so cross_align works against the
    // parent's area; with wrapping it works against the thickest cell of the track.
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
    // Track alignment matters only for a wrapping flow, since a single full-size track leaves
    // nothing to distribute.
    distribute(wrap ? track_align : FLEX_START, avail_cross - cross_used,
               static_cast<int>(tracks.size()), &cross_pos0, &cross_extra);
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
            // Each growing cell takes its part of what is left, by its factor over the factors
            // left, so rounding loses no pixel: 100 pixels for three factors of 1 become 33, 33
            // and 34. share_total still includes the current cell's factor, so it is not zero at
            // the division.
            int left = std::max(free, 0), share_total = grow_total;
            for (size_t i = b; i < e; ++i) {
                if (!cells[i].grow) continue;
                int share = left * cells[i].grow / share_total;
                left -= share;
                share_total -= cells[i].grow;
                QWidget* w = cells[i].item->widget();
                if (w) {
                    // The limits apply after the share has been taken off, so they do not change
                    // what the other cells get.
                    share = std::max(share, col ? w->minimumHeight() : w->minimumWidth());
                    share = std::min(share, col ? w->maximumHeight() : w->maximumWidth());
                }
                cells[i].main = share;
            }
            // Once a cell grows, main_align has nothing to distribute and the track starts at the
            // edge.
            free = 0;
        }
        int start;
        double extra;
        distribute(main_align, free, n, &start, &extra);
        // The position stays fractional and is cut only when a cell is placed, so spacing errors
        // do not add up: cells of 10 with an extra of 2.5 land at 0, 12 and 25.
        double pos = start;
        for (size_t i = b; i < e; ++i) {
            const cell& c = cells[i];
            int off = 0;
            // Negative when the cell is thicker than the track; END and CENTER then move it out
            // past the starting edge.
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
    // Runs last so that free children also follow a pass that came without a resize of the parent.
    if (parentWidget()) place_free_children(parentWidget());
}

flex_layout* flex_of(const QWidget* w) {
    // flex_layout has no Q_OBJECT macro, so qobject_cast cannot tell it from other layouts. A
    // widget without a layout gives null.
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
    // An unset size keeps the current one, so an object sized by hand stays as it is.
    if (size_arg == SIZE_UNSET || size_arg < 0) return current;
    // Must come before the final return, which would take the raw value 10193 as pixels.
    if (size_arg == SIZE_CONTENT) return hint;
    if (size_is_pct(size_arg)) return avail * size_pct_value(size_arg) / 100;
    return size_arg;
}

}  // namespace

namespace kit_detail {

// Does nothing for an object without a record, without a parent, or held by a layout, so callers
// need not check these cases first.
void place_free_child(QWidget* c) {
    obj_ext* e = ext_find(c);
    QWidget* p = c->parentWidget();
    if (!e || !p || c->isWindow() || managed_by_layout(c)) return;
    QRect cr = p->contentsRect();
    QSize hint = c->sizeHint();
    int w = free_size(e->width, c->width(), cr.width(), hint.width());
    int h = free_size(e->height, c->height(), cr.height(), hint.height());
    // std::clamp needs its lower bound not to exceed the upper one; the inner max guarantees that.
    w = std::clamp(w, c->minimumWidth(), std::max(c->minimumWidth(), c->maximumWidth()));
    h = std::clamp(h, c->minimumHeight(), std::max(c->minimumHeight(), c->maximumHeight()));
    // Without obj_align the object keeps its position and only its size follows the rule.
    QPoint pos = c->pos();
    if (e->aligned) {
        // The alignment starts from the top left of the parent's content area, where the default
        // cases leave it. A child 50 wide, centred in 200, moves by 75; the offsets are added on
        // top.
        int x = cr.x(), y = cr.y();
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
    // Setting the geometry can send a Resize, whose filter calls this function again; the
    // comparison ends that loop.
    if (c->geometry() != target) c->setGeometry(target);
}

void place_free_children(QWidget* parent) {
    for (QObject* o : parent->children()) {
        if (!o->isWidgetType()) continue;
        auto* c = static_cast<QWidget*>(o);
        if (ext_find(c)) place_free_child(c);
    }
}

}  // namespace kit_detail

namespace {

// Applies a changed size rule wherever the child lives.
void size_changed(QWidget* obj) {
    obj_ext* e = ext_of(obj);
    QWidget* p = obj->parentWidget();
    // The rule stays in the record and is read once the object has a parent and is laid out or
    // shown.
    if (!p) return;
    if (flex_layout* fl = flex_of(p); fl && fl->indexOf(obj) >= 0) {
        // The new geometry comes with the next layout pass, not before this function returns.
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
            // The policy is widened only along the box's direction, so the other axis keeps its
            // own.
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

void update_layout_recursive(QWidget* w) {
    // A parent is laid out before its children, because their percentages and grow shares depend
    // on its final size.
    if (QLayout* l = w->layout()) l->activate();
    place_free_children(w);
    for (QObject* o : w->children())
        if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow())
            update_layout_recursive(static_cast<QWidget*>(o));
}

}  // namespace

// A negative size is a grow factor (one per object, shared by width and height).
void kit_detail::set_size_rule(QWidget* obj, int w, int h, bool set_w, bool set_h) {
    obj_ext* e = ext_of(obj);
    if (set_w) {
        // A width of -2 stores grow 2 and leaves the width unset. A later size of 0 or more does
        // not reset the factor; obj_set_grow(obj, 0) does.
        if (w < 0) e->grow = -w;
        e->width = w < 0 ? SIZE_UNSET : w;
    }
    if (set_h) {
        if (h < 0) e->grow = -h;
        e->height = h < 0 ? SIZE_UNSET : h;
    }
    size_changed(obj);
}

// ---- Public ----------------------------------------------------------------------------------

void flex_setup(QWidget* obj, int flow, int main, int cross, int track, int gap) {
    if (!obj) return;
    // An existing flex layout is reused with its items and gaps. Any other layout is deleted
    // first, because a widget holds only one; its widgets survive and are adopted by the new
    // layout.
    flex_layout* fl = flex_of(obj);
    if (!fl) {
        delete obj->layout();
        ext_of(obj);
        fl = new flex_layout(obj);
    }
    fl->flow = flow;
    fl->main_align = main;
    fl->cross_align = cross;
    fl->track_align = track;
    // A negative gap keeps the present gaps, which are 0 in a new layout.
    if (gap >= 0) fl->row_gap = fl->column_gap = gap;
    fl->invalidate();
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
    // Unlike in the size setters, a negative value here means no growing.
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
    // The padding reaches the children through the contents margins, which both the flex layout
    // and the free placement respect.
    e->apply_margins();
}

void obj_set_pad_gap(QWidget* obj, int row_gap, int column_gap) {
    flex_layout* fl = flex_of(obj);
    // The gaps live in the flex layout, so the call has an effect only after flex_setup; a
    // negative value leaves that gap alone.
    if (!fl) return;
    if (row_gap >= 0) fl->row_gap = row_gap;
    if (column_gap >= 0) fl->column_gap = column_gap;
    fl->invalidate();
}

void obj_set_floating(QWidget* obj, bool floating) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    if (e->floating == floating) return;
    // The flag must change before adopt() runs, which refuses floating objects. An object that
    // returns to the layout joins at the end, not at its former place.
    e->floating = floating;
    flex_layout* fl = flex_of(obj->parentWidget());
    if (fl && floating) fl->removeWidget(obj);
    if (fl && !floating) fl->adopt(obj);
    if (floating && obj->parentWidget()) {
        // Gives the parent its event filter, so the child is placed again when the parent is
        // resized.
        ext_of(obj->parentWidget());
        place_free_child(obj);
    }
}

void obj_align(QWidget* obj, int align, int x_ofs, int y_ofs) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    // The alignment is stored even for an object in a layout, but moves it only once no layout
    // holds it.
    e->aligned = true;
    e->align = align;
    e->x_ofs = x_ofs;
    e->y_ofs = y_ofs;
    if (obj->parentWidget()) {
        ext_of(obj->parentWidget());
        place_free_child(obj);
    }
}

void obj_update_layout(QWidget* obj) {
    if (obj) update_layout_recursive(obj);
}
