/*
 * Draws one image resource centred in its widget, with any tints prepared before painting. A new
 * source or tint goes through rebuild(), which caches a normal and a held pixmap, while opacity
 * and zoom are applied at paint time. The click filter supplies the held state, triggers repaints
 * and emits clicked(); it starts disabled, with the widget letting mouse events through.
 */
#include "widgets/image_view.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

#include "core/assets.h"
#include "kit/click_tracker.h"

QPixmap pixmap_recolored(const QPixmap& source, const QColor& color) {
    if (source.isNull() || !color.isValid()) return source;
    QImage img = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage tint(img.size(), QImage::Format_ARGB32_Premultiplied);
    tint.setDevicePixelRatio(img.devicePixelRatio());
    tint.fill(Qt::transparent);
    {
        QPainter p(&tint);
        p.drawImage(0, 0, img);
        // SourceIn scales the fill by the alpha already drawn, so the tint takes the image's shape
        // and soft edges. The fill is opaque because the colour's own alpha is applied later, as
        // the mix.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tint.rect(), QColor(color.red(), color.green(), color.blue()));
    }
    if (color.alpha() < 255) {
        QPainter p(&img);
        // At alpha 128 an opaque pixel ends up about half image and half colour.
        p.setOpacity(color.alphaF());
        p.drawImage(0, 0, tint);
        return QPixmap::fromImage(img);
    }
    return QPixmap::fromImage(tint);
}

image_view::image_view(QWidget* parent)
    : QWidget(parent),
      click_(new click_filter(
          this, [this] { emit clicked(); }, [this] { update(); })) {
    click_->set_enabled(false);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void image_view::set_source(const char* relative) {
    source_ = QString::fromUtf8(relative);
    rebuild();
    updateGeometry();
    // updateGeometry() passes over the parent's layout while this widget is hidden, so the layout
    // is invalidated directly as well.
    if (QWidget* p = parentWidget(); p && p->layout()) p->layout()->invalidate();
}

void image_view::set_recolor(const QColor& color) {
    recolor_ = color;
    rebuild();
}

void image_view::set_pressed_recolor(const QColor& color) {
    pressed_recolor_ = color;
    rebuild();
}

void image_view::set_opacity(int opa, int pressed_opa) {
    opa_ = std::clamp(opa, 0, 255);
    pressed_opa_ = pressed_opa;
    update();
}

void image_view::set_zoom(int zoom) {
    zoom_ = std::max(1, zoom);
    updateGeometry();
    update();
}

void image_view::set_clickable(bool on) {
    click_->set_enabled(on);
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

void image_view::rebuild() {
    const QPixmap source = res_pixmap(source_.toUtf8().constData());
    image_ = pixmap_recolored(source, recolor_);
    pressed_image_ =
        pressed_recolor_.isValid() ? pixmap_recolored(source, pressed_recolor_) : QPixmap();
    update();
}

QSize image_view::sizeHint() const {
    return image_.isNull() ? QSize(0, 0) : image_.deviceIndependentSize().toSize() * zoom_ / 256;
}

void image_view::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    const bool held = click_->pressed();
    // A negative pressed opacity means none was set, and holding then keeps opa_.
    int opa = held && pressed_opa_ >= 0 ? pressed_opa_ : opa_;
    p.setOpacity(opa / 255.0);
    const QPixmap& shown = held && !pressed_image_.isNull() ? pressed_image_ : image_;
    const QSize s = shown.deviceIndependentSize().toSize() * zoom_ / 256;
    if (zoom_ != 256) p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), shown);
}
