/*
 * Makes zeroed images in the two pixel formats and pairs offscreen_begin with offscreen_end, which
 * ends the heap-allocated painter and frees it.
 */
#include "kit/image_buffer.h"

#include <QPainter>

QImage image_buffer_create(int w, int h, bool alpha) {
    if (w <= 0 || h <= 0) return {};
    QImage img(w, h, alpha ? QImage::Format_ARGB8565_Premultiplied : QImage::Format_RGB16);
    // An image whose allocation failed stays null, and offscreen_begin then returns null for it.
    if (!img.isNull()) img.fill(0);
    return img;
}

void image_buffer_free(QImage& image) {
    image = QImage();
}

QPainter* offscreen_begin(QImage* image) {
    if (!image || image->isNull()) return nullptr;
    auto* p = new QPainter(image);
    p->setRenderHint(QPainter::Antialiasing);
    return p;
}

void offscreen_end(QPainter* context) {
    if (!context) return;
    context->end();
    delete context;
}
