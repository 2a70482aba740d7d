#pragma once
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>

// Built-in assets (images under "res/", the CJK font under "font/") embedded as Qt resources.
// Everything here runs on the UI thread; fonts and pixmaps need the QApplication.

// FontAwesome 4.7 code points of the symbols the pages draw with `symbol_font`.
inline constexpr char16_t SYMBOL_OK = 0xF00C;
inline constexpr char16_t SYMBOL_CLOSE = 0xF00D;
inline constexpr char16_t SYMBOL_LOCK = 0xF023;
inline constexpr char16_t SYMBOL_LEFT = 0xF053;
inline constexpr char16_t SYMBOL_RIGHT = 0xF054;
inline constexpr char16_t SYMBOL_PLUS = 0xF067;
inline constexpr char16_t SYMBOL_MINUS = 0xF068;
inline constexpr char16_t SYMBOL_UP = 0xF077;
inline constexpr char16_t SYMBOL_DOWN = 0xF078;
inline constexpr char16_t SYMBOL_UNDO = 0xF0E2;
inline constexpr char16_t SYMBOL_REDO = 0xF01E;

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

// FontAwesome 4.7 at `size` pixels for symbol glyphs (arrows, close, plus, minus ...);
// cached like `font_get`, with the same fallback.
const QFont& symbol_font(int size);

// For tests: forgets the cached fonts, pixmaps and path index, and takes the CJK font from
// `font_dir` (empty: the embedded "font" folder). References handed out before become invalid.
void assets_reset(const QString& font_dir = QString());
