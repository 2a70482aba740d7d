/*
 * Makes the styled widgets that the system pages and dialogs are put together from, so that font,
 * colours and padding are set in one place. The makers hand back widgets under the given parent,
 * whose ownership follows Qt's rules. A field's disabled state lives on the widget itself, and a
 * window layer is made once and then brought forward by sys_bring_to_front.
 */
#include "system/sys_parts.h"

#include <QLabel>

#include "core/assets.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "widgets/check_button.h"
#include "widgets/strip_parts.h"

namespace {
constexpr int FIELD_PAD = 4;
constexpr int FIELD_RADIUS = 6;
constexpr char FIELD_OFF_PROPERTY[] = "sys_field_off";
}  // namespace

QLabel* sys_label(const char* text, QWidget* parent, int font_px) {
    auto* l = label_create(QString::fromUtf8(text), parent);
    l->setFont(font_get(font_px > 0 ? font_px : SYS_FONT));
    obj_set_text_color(l, rgb565(COLOR_WHITE));
    obj_set_clickable(l, false);
    return l;
}

QLabel* sys_field(const QString& text, QWidget* parent) {
    auto* l = label_create(text, parent);
    l->setFont(font_get(SYS_FONT));
    box_style(l, -1, SIZE_CONTENT, FIELD_PAD, OPA_COVER, COLOR_WHITE, FIELD_RADIUS, 0);
    obj_set_text_color(l, rgb565(COLOR_BLACK));
    // Keeps an empty field one text line tall: a font height of 24 gives 24 + 2 * 4 = 32.
    l->setMinimumHeight(QFontMetrics(l->font()).height() + 2 * FIELD_PAD);
    return l;
}

// Changes the look, the click handling and the stored flag together, so that sys_field_enabled
// agrees with what the user sees.
void sys_field_set_enabled(QLabel* field, bool enabled) {
    field->setProperty(FIELD_OFF_PROPERTY, !enabled);
    obj_set_bg(field, rgb565(enabled ? COLOR_WHITE : COLOR_GREY), OPA_COVER);
    obj_set_clickable(field, enabled);
    // A disabled field lets mouse events through to the widget beneath it.
    field->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    field->update();
}

bool sys_field_enabled(const QLabel* field) {
    // The property stores "off", not "on": a field that was never switched has no such property,
    // which reads as false and so counts as enabled.
    return !field->property(FIELD_OFF_PROPERTY).toBool();
}

strip_button* sys_button(const char* text, QWidget* parent) {
    auto* b = new strip_button(QString::fromUtf8(text), parent);
    b->setFont(font_get(SYS_FONT));
    b->set_background(palette_main(PALETTE_BLUE), palette_darken(PALETTE_BLUE, 2));
    b->set_text_color(rgb565(COLOR_WHITE));
    return b;
}

namespace {
check_button* sys_choice(check_button::kind k, const char* text, QWidget* parent) {
    auto* c = new check_button(k, QString(), parent);
    c->setFont(font_get(SYS_FONT));
    c->setText(QString::fromUtf8(text));
    return c;
}
}  // namespace

check_button* sys_check(const char* text, QWidget* parent) {
    return sys_choice(check_button::kind::box, text, parent);
}

check_button* sys_radio(const char* text, QWidget* parent) {
    return sys_choice(check_button::kind::radio, text, parent);
}

QWidget* sys_row(QWidget* parent, int gap) {
    return flex_box(parent, size_pct(100), SIZE_CONTENT, FLEX_ROW, FLEX_START, FLEX_CENTER, gap);
}

QString sys_stars(std::string_view secret) {
    // The size is passed along because a string_view need not end in a null byte.
    const QString text = QString::fromUtf8(secret.data(), static_cast<qsizetype>(secret.size()));
    // Counts code points, not bytes or UTF-16 units: an emoji of 4 bytes and two QChars gives one
    // star.
    return QString(text.toUcs4().size(), QChar('*'));
}

QWidget* sys_window_layer(QWidget* parent) {
    // A child added to a visible parent stays hidden until it is shown, which sys_bring_to_front
    // does.
    auto* layer = new QWidget(parent);
    obj_set_floating(layer, true);
    box_style(layer, size_pct(100), size_pct(100), 0, OPA_COVER, COLOR_PANEL, 0, 0);
    obj_on_click(layer, [] {});  // nothing beneath takes a tap
    return layer;
}

void sys_bring_to_front(QWidget* layer) {
    // The size is taken from the parent at every showing, as the parent may have changed since the
    // layer was made.
    layer->setGeometry(layer->parentWidget()->rect());
    layer->show();
    if (layer->parentWidget() == ui_screen())
        ui_screen_raise(layer);
    else
        layer->raise();
    obj_update_layout(layer);
}
