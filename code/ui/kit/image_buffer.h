#pragma once
// Image buffers of the display's pixel formats and offscreen drawing into them.
#include <QImage>

class QPainter;

// A zero-filled w x h image, RGB565 (2 bytes a pixel) or with an alpha byte (3 bytes a pixel).
QImage image_buffer_create(int w, int h, bool alpha);
void image_buffer_free(QImage& image);

// A painter that draws into the image (antialiased); offscreen_end finishes and frees it.
// Null for a null image.
QPainter* offscreen_begin(QImage* image);
void offscreen_end(QPainter* context);
