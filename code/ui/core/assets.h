#pragma once
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>

// Built-in assets (images under "res/", the CJK font under "font/") embedded as Qt resources.

// Resource path of an embedded file named relative to the asset root ("res/common/img_edit.png");
// letter case is ignored. Empty when no such file exists.
QString res_path(const char* relative);

// Decodes an image (PNG or JPEG) from a resource path or a file path; a null image on failure.
QImage image_load(const QString& path);

// Cached pixmap of an embedded image by relative path; a null pixmap when missing.
const QPixmap& res_pixmap(const char* relative);

// Path of the first ".ttf" file in the embedded "font" folder; empty when there is none.
QString font_path();

// The CJK font at `size` pixels, created once per size (1..64) and then the same object;
// other sizes, or a font that cannot be loaded, give the default font.
const QFont& font_get(int size);

// Loads the font engine and preloads sizes 14, 16, 18, 24, 32, 20 and 22; the 20-pixel font
// becomes the application's default font.
void fonts_preload();

// FontAwesome 4.7 at `size` pixels for symbol glyphs (arrows, close, plus, minus ...).
const QFont& symbol_font(int size);
