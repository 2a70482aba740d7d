/*
 * Keeps each widget's local look in its obj_ext record: setters fetch it with ext_of, clamp and
 * store the values, then request a repaint, while readers use ext_find and fall back to a default.
 * flex_box and tile_layout combine box_style with flex_setup. Text colour, clickability and a
 * button's checked state live in the Qt widget itself instead.
 */
#include "kit/kit_style.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "kit/kit_ext.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"

using namespace kit_detail;

void box_style(QWidget* obj, int w, int h, int pad, int bg_opa, uint16_t bg_color, int radius,
               int border_width) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    // A negative pad or radius keeps the stored value, whereas a negative border width becomes 0.
    if (pad >= 0) std::fill(std::begin(e->pad), std::end(e->pad), pad);
    e->bg_opa = std::clamp(bg_opa, 0, 255);
    e->bg = rgb565(bg_color);
    if (radius >= 0) e->radius = radius;
    e->border_width = std::max(border_width, 0);
    e->apply_margins();
    set_size_rule(obj, w, h, true, true);
    obj->update();
}

void obj_close_later(QWidget* obj) {
    if (!obj) return;
    // Deletion waits for the event loop; hiding now frees the object's space in a flex layout
    // meanwhile.
    obj->hide();
    obj->deleteLater();
}

QWidget* flex_box(QWidget* parent, int w, int h, int flow, int main, int cross, int gap) {
    auto* box = new QWidget(parent);
    box_style(box, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(box, flow, main, cross, cross, gap);
    return box;
}

void tile_layout(QWidget* obj, int w, int gap) {
    box_style(obj, w, size_pct(100), 0, 0, COLOR_WHITE, 4, 1);
    flex_setup(obj, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, gap);
    // box_style sets only the border's width, so its colour and opacity need this second call.
    obj_set_border(obj, 1, rgb565(COLOR_TILE_BORDER), OPA_COVER);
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
    // Clamping turns a negative opacity into 0, so the record's initial -1 cannot be restored
    // here.
    e->bg_checked_opa = std::clamp(opa, 0, 255);
    obj->update();
}

void obj_set_bg_pressed(QWidget* obj, const QColor& color, int opa) {
    if (!obj) return;
    obj_ext* e = ext_of(obj);
    e->bg_pressed = color;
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
    // Labels draw with WindowText, entry fields with Text and buttons with ButtonText, so one call
    // suits them all.
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    pal.setColor(QPalette::ButtonText, color);
    obj->setPalette(pal);
}

void obj_set_clickable(QWidget* obj, bool clickable) {
    if (!obj) return;
    // Qt applies this attribute to the widget's children too.
    obj->setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
    // The parent test keeps a parentless object from matching a null top layer.
    if (obj->parentWidget() && obj->parentWidget() == ui_top_layer()) ui_top_layer_refresh();
}

void obj_set_checked(QWidget* obj, bool checked) {
    if (!obj) return;
    if (auto* b = qobject_cast<QAbstractButton*>(obj)) {
        // Qt ignores setChecked on a button that is not checkable, so this must come first; the
        // button then also toggles on each click.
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

void obj_on_click(QWidget* obj, std::function<void()> fn) {
    // An empty function is dropped, as calling it would throw.
    if (obj && fn) add_click(obj, nullptr, std::move(fn));
}

QLabel* label_create(const QString& text, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

void label_center_vertically(QLabel* label) {
    if (label) label->setAlignment(Qt::AlignCenter);
}
