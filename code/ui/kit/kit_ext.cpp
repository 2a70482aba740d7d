/*
 * Keeps one obj_ext per widget, found through a shared hash, and lets it work as the widget's
 * event filter. Paint events draw the box before the widget paints itself, mouse events go through
 * the click tracker to the stored handlers, and resize, layout and show events lead to the
 * placement code of the layout side. Buttons keep their own press and click logic, so the filter
 * only paints and places them.
 */
#include "kit/kit_ext.h"

#include <QAbstractButton>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace kit_detail {

namespace {

QHash<const QWidget*, obj_ext*>& ext_map() {
    static QHash<const QWidget*, obj_ext*> map;
    return map;
}

}  // namespace

obj_ext* ext_find(const QWidget* w) {
    return w ? ext_map().value(w, nullptr) : nullptr;
}

// Nobody has to free the new record: its constructor makes it a child of w and enters it in the
// map, so the next call finds the same one.
obj_ext* ext_of(QWidget* w) {
    obj_ext* e = ext_find(w);
    return e ? e : new obj_ext(w);
}

obj_ext::obj_ext(QWidget* w) : QObject(w), widget(w) {
    ext_map().insert(w, this);
    w->installEventFilter(this);
}

// As a child, the record is deleted while its widget is being destroyed, so the widget pointer
// serves here only as the map key.
obj_ext::~obj_ext() {
    for (auto& c : clicks)
        QObject::disconnect(c.connection);
    ext_map().remove(widget);
}

// Buttons are left out because add_click connects their handlers to clicked(); taking the mouse
// here as well would bypass the button.
bool obj_ext::takes_clicks() const {
    return !clicks.empty() && !qobject_cast<QAbstractButton*>(widget);
}

// Border and padding add up: a left pad of 8 with a border of 1 gives a left margin of 9, so
// content never lies on the border.
void obj_ext::apply_margins() {
    widget->setContentsMargins(pad[2] + border_width, pad[0] + border_width, pad[3] + border_width,
                               pad[1] + border_width);
}

void obj_ext::paint_box() {
    QColor color = bg;
    int opa = bg_opa;
    bool down = click.pressed();
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) down = b->isDown();
    // Pressed wins over checked, and checked over the normal look. A state opacity of -1 means no
    // look of its own; 0 counts as set and draws no fill.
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
    // The radius is capped at half the shorter side: 100 on a 40 x 20 object becomes 10, a pill
    // shape.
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
        // A pen is centred on its path, so the path moves in by half the border. With a border of
        // 2 and a radius of 10 it runs 1 pixel inside with radius 9, and the outer edge keeps the
        // radius of 10.
        qreal half = border_width / 2.0;
        p.setPen(QPen(bc, border_width));
        p.setBrush(Qt::NoBrush);
        qreal inner = std::max<qreal>(0, rad - half);
        p.drawRoundedRect(r.adjusted(half, half, -half, -half), inner, inner);
    }
}

bool obj_ext::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget) return false;
    switch (event->type()) {
        case QEvent::Paint:
            if (has_box()) paint_box();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A button clicks by itself; a plain object takes the press only when something
            // follows from it (a click handler, a pressed look).
            if (qobject_cast<QAbstractButton*>(widget)) return false;
            if (!takes_clicks() && bg_pressed_opa < 0) return false;
            if (!click.press(*static_cast<QMouseEvent*>(event))) return false;
            widget->update();
            return takes_clicks();
        }
        case QEvent::MouseMove:
            // The press is lost once the finger leaves the object.
            if (click.leave(*static_cast<QMouseEvent*>(event), widget->rect())) widget->update();
            return takes_clicks();
        case QEvent::MouseButtonRelease: {
            const auto result = click.release(*static_cast<QMouseEvent*>(event), widget->rect());
            if (result == click_tracker::NOT_PRESSED) return false;
            widget->update();
            if (!takes_clicks()) return false;
            if (result == click_tracker::CLICKED) {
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
            // An aligned position depends on the object's own size, so a resize places it again;
            // this settles because place_free_child sets only a geometry that differs.
            if (event->type() == QEvent::Resize && (floating || aligned)) place_free_child(widget);
            return false;
        case QEvent::Show:
            place_free_child(widget);
            return false;
        default:
            return false;
    }
}

void add_click(QWidget* obj, QObject* owner, std::function<void()> fn) {
    obj_ext* e = ext_of(obj);
    click_entry entry{owner, fn, {}};
    // The record is the connection's context object, so the connection cannot outlive it.
    if (auto* b = qobject_cast<QAbstractButton*>(obj))
        entry.connection = QObject::connect(b, &QAbstractButton::clicked, e, [fn] { fn(); });
    e->clicks.push_back(std::move(entry));
}

void remove_clicks(QWidget* obj, QObject* owner) {
    obj_ext* e = ext_find(obj);
    if (!e) return;
    auto& v = e->clicks;
    // The entries hold the connections, so they are disconnected before the erase. For a plain
    // object the connection is empty and disconnecting it does nothing.
    for (auto& c : v)
        if (c.owner == owner) QObject::disconnect(c.connection);
    v.erase(std::remove_if(v.begin(), v.end(),
                           [owner](const click_entry& c) { return c.owner == owner; }),
            v.end());
}

}  // namespace kit_detail
