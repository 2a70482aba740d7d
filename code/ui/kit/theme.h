#pragma once
#include <cstdint>

#include <QColor>

// Named colours shared by every widget and page. The display is RGB565: colours are written as
// 16-bit words and expanded to QColor with rgb565(). Palette colours are the material palette of
// the original widget library, kept as 24-bit 0xRRGGBB values.

// 5-bit and 6-bit channels expanded by bit replication, so 0xFFFF is pure white and 0x0000 black.
inline QColor rgb565(uint16_t c) {
    const int r5 = (c >> 11) & 0x1F;
    const int g6 = (c >> 5) & 0x3F;
    const int b5 = c & 0x1F;
    return QColor((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2));
}

inline QColor rgb888(uint32_t c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

// ---- RGB565 colours -----------------------------------------------------------------------

inline constexpr uint16_t COLOR_WHITE = 0xFFFF;
inline constexpr uint16_t COLOR_BLACK = 0x0000;
inline constexpr uint16_t COLOR_OK = 0x07E0;     // success messages, meter green zone
inline constexpr uint16_t COLOR_ERROR = 0xF800;  // failure messages, meter red zone, badges
inline constexpr uint16_t COLOR_HINT = 0xFFE0;   // hints, meter yellow zone, level text
inline constexpr uint16_t COLOR_GREY = 0x8410;   // secondary text

// Surfaces
inline constexpr uint16_t COLOR_PANEL = 0x3186;      // strip and page background
inline constexpr uint16_t COLOR_DIALOG = 0x2104;     // inner dialog panels
inline constexpr uint16_t COLOR_BAR = 0x4208;        // global bar, message box, dark labels
inline constexpr uint16_t COLOR_SEPARATOR = 0x630C;  // separators, member panel border
inline constexpr uint16_t COLOR_BUTTON = 0x39E8;     // panel buttons
inline constexpr uint16_t COLOR_BUTTON_BORDER = 0x52CB;
inline constexpr uint16_t COLOR_CONTROL = 0x4A49;      // strip toggles, options, drop-downs
inline constexpr uint16_t COLOR_PRESSED_RED = 0xFA08;  // destructive buttons while pressed
inline constexpr uint16_t COLOR_CHECKED_RED = 0xA965;
inline constexpr uint16_t COLOR_CHECKED_GREEN = 0x0580;
inline constexpr uint16_t COLOR_ICON_PRESSED = 0x051F;  // icon recolour while pressed
inline constexpr uint16_t COLOR_TILE = 0x4AAD;          // home page tiles
inline constexpr uint16_t COLOR_TILE_BORDER = 0xA514;   // tile layout border
inline constexpr uint16_t COLOR_TILE_CHANNEL = 0x8430;  // send overview: channel tile
inline constexpr uint16_t COLOR_GRAPH_BG = 0x2966;
inline constexpr uint16_t COLOR_ROW_SELECTED = 0x5C7C;
inline constexpr uint16_t COLOR_MEDIA_HEADER = 0x5BD7;
inline constexpr uint16_t COLOR_LIST_CHECKED = 0x763E;
inline constexpr uint16_t COLOR_EQ_BAND = 0xFB37;
inline constexpr uint16_t COLOR_LOW_PASS = 0x001F;
inline constexpr uint16_t COLOR_HIGH_PASS = 0xF800;
inline constexpr uint16_t COLOR_EQ_BAND_HELD = 0x07E0;
inline constexpr uint16_t COLOR_EQ_GRID_OUTER = 0x738E;  // solid frame lines
inline constexpr uint16_t COLOR_EQ_GRID_INNER = 0x4A49;  // dashed inner lines
inline constexpr uint16_t COLOR_EQ_HELD_CURVE = 0x4A49;  // the held band's own curve

// Strips: name tags and knob families by strip type
inline constexpr uint16_t COLOR_TAG_CHANNEL = 0x8410;
inline constexpr uint16_t COLOR_TAG_EFFECT = 0xF567;
inline constexpr uint16_t COLOR_TAG_MAIN = 0xE002;
inline constexpr uint16_t COLOR_TAG_AUX = 0x7458;
inline constexpr uint16_t COLOR_TAG_DCA = 0xF42C;
inline constexpr uint16_t COLOR_DCA_ON = 0x05A0;  // DCA "on" button pressed or checked

// Faders, meters and the channel strip
inline constexpr uint16_t COLOR_FADER_TRACK = 0x2104;      // unlit track
inline constexpr uint16_t COLOR_FADER_LIT = 0x57EF;        // default lit track and glow
inline constexpr uint16_t COLOR_STRIP_FADER_LIT = 0xF568;  // lit track on strip faders
inline constexpr uint16_t COLOR_METER_RED = 0xF800;
inline constexpr uint16_t COLOR_METER_YELLOW = 0xFFE0;
inline constexpr uint16_t COLOR_METER_GREEN = 0x07E0;
inline constexpr uint16_t COLOR_LEVEL_BOX = 0x422A;  // strip level text box
inline constexpr uint16_t COLOR_LEVEL_BOX_BORDER = 0x1BD0;
inline constexpr uint16_t COLOR_LEVEL_TEXT = 0xFFE0;
inline constexpr uint16_t COLOR_TILE_LEVEL_TEXT = 0xFF80;  // home page level text
inline constexpr uint16_t COLOR_ENTER_BUTTON = 0x738E;
inline constexpr uint16_t COLOR_STRIP_TOGGLE = 0x4A49;  // mute, listen, +48V
inline constexpr uint16_t COLOR_STRIP_TOGGLE_ON = 0xF800;
inline constexpr uint16_t COLOR_PAN_GLOW = 0x24BE;       // selected pan slider shadow
inline constexpr uint16_t COLOR_SECTION_TITLE = 0xC618;  // members panel titles
inline constexpr uint16_t COLOR_SEND_BAR = 0x9EDF;       // strip tile send bar
inline constexpr uint16_t COLOR_STRIP_TILE = 0x9556;     // strip tile background

// ---- Material palette (0xRRGGBB) ----------------------------------------------------------

enum palette_id {
    PALETTE_RED,
    PALETTE_PINK,
    PALETTE_PURPLE,
    PALETTE_DEEP_PURPLE,
    PALETTE_INDIGO,
    PALETTE_BLUE,
    PALETTE_LIGHT_BLUE,
    PALETTE_CYAN,
    PALETTE_TEAL,
    PALETTE_GREEN,
    PALETTE_LIGHT_GREEN,
    PALETTE_LIME,
    PALETTE_YELLOW,
    PALETTE_AMBER,
    PALETTE_ORANGE,
    PALETTE_DEEP_ORANGE,
    PALETTE_BROWN,
    PALETTE_BLUE_GREY,
    PALETTE_GREY,
    PALETTE_COUNT
};

// Per palette: main, lightened 1..5, darkened 1..4 (material shades 500, 400..50, 600..900).
inline constexpr uint32_t PALETTE_SHADES[PALETTE_COUNT][10] = {
    {0xF44336, 0xEF5350, 0xE57373, 0xEF9A9A, 0xFFCDD2, 0xFFEBEE, 0xE53935, 0xD32F2F, 0xC62828,
     0xB71C1C},
    {0xE91E63, 0xEC407A, 0xF06292, 0xF48FB1, 0xF8BBD0, 0xFCE4EC, 0xD81B60, 0xC2185B, 0xAD1457,
     0x880E4F},
    {0x9C27B0, 0xAB47BC, 0xBA68C8, 0xCE93D8, 0xE1BEE7, 0xF3E5F5, 0x8E24AA, 0x7B1FA2, 0x6A1B9A,
     0x4A148C},
    {0x673AB7, 0x7E57C2, 0x9575CD, 0xB39DDB, 0xD1C4E9, 0xEDE7F6, 0x5E35B1, 0x512DA8, 0x4527A0,
     0x311B92},
    {0x3F51B5, 0x5C6BC0, 0x7986CB, 0x9FA8DA, 0xC5CAE9, 0xE8EAF6, 0x3949AB, 0x303F9F, 0x283593,
     0x1A237E},
    {0x2196F3, 0x42A5F5, 0x64B5F6, 0x90CAF9, 0xBBDEFB, 0xE3F2FD, 0x1E88E5, 0x1976D2, 0x1565C0,
     0x0D47A1},
    {0x03A9F4, 0x29B6F6, 0x4FC3F7, 0x81D4FA, 0xB3E5FC, 0xE1F5FE, 0x039BE5, 0x0288D1, 0x0277BD,
     0x01579B},
    {0x00BCD4, 0x26C6DA, 0x4DD0E1, 0x80DEEA, 0xB2EBF2, 0xE0F7FA, 0x00ACC1, 0x0097A7, 0x00838F,
     0x006064},
    {0x009688, 0x26A69A, 0x4DB6AC, 0x80CBC4, 0xB2DFDB, 0xE0F2F1, 0x00897B, 0x00796B, 0x00695C,
     0x004D40},
    {0x4CAF50, 0x66BB6A, 0x81C784, 0xA5D6A7, 0xC8E6C9, 0xE8F5E9, 0x43A047, 0x388E3C, 0x2E7D32,
     0x1B5E20},
    {0x8BC34A, 0x9CCC65, 0xAED581, 0xC5E1A5, 0xDCEDC8, 0xF1F8E9, 0x7CB342, 0x689F38, 0x558B2F,
     0x33691E},
    {0xCDDC39, 0xD4E157, 0xDCE775, 0xE6EE9C, 0xF0F4C3, 0xF9FBE7, 0xC0CA33, 0xAFB42B, 0x9E9D24,
     0x827717},
    {0xFFEB3B, 0xFFEE58, 0xFFF176, 0xFFF59D, 0xFFF9C4, 0xFFFDE7, 0xFDD835, 0xFBC02D, 0xF9A825,
     0xF57F17},
    {0xFFC107, 0xFFCA28, 0xFFD54F, 0xFFE082, 0xFFECB3, 0xFFF8E1, 0xFFB300, 0xFFA000, 0xFF8F00,
     0xFF6F00},
    {0xFF9800, 0xFFA726, 0xFFB74D, 0xFFCC80, 0xFFE0B2, 0xFFF3E0, 0xFB8C00, 0xF57C00, 0xEF6C00,
     0xE65100},
    {0xFF5722, 0xFF7043, 0xFF8A65, 0xFFAB91, 0xFFCCBC, 0xFBE9E7, 0xF4511E, 0xE64A19, 0xD84315,
     0xBF360C},
    {0x795548, 0x8D6E63, 0xA1887F, 0xBCAAA4, 0xD7CCC8, 0xEFEBE9, 0x6D4C41, 0x5D4037, 0x4E342E,
     0x3E2723},
    {0x607D8B, 0x78909C, 0x90A4AE, 0xB0BEC5, 0xCFD8DC, 0xECEFF1, 0x546E7A, 0x455A64, 0x37474F,
     0x263238},
    {0x9E9E9E, 0xBDBDBD, 0xE0E0E0, 0xEEEEEE, 0xF5F5F5, 0xFAFAFA, 0x757575, 0x616161, 0x424242,
     0x212121},
};

inline QColor palette_main(palette_id p) {
    return p >= 0 && p < PALETTE_COUNT ? rgb888(PALETTE_SHADES[p][0]) : QColor(Qt::black);
}

// Levels 1..5; other levels give black, as the original library does.
inline QColor palette_lighten(palette_id p, int level) {
    if (p < 0 || p >= PALETTE_COUNT || level < 1 || level > 5) return QColor(Qt::black);
    return rgb888(PALETTE_SHADES[p][level]);
}

// Levels 1..4; other levels give black.
inline QColor palette_darken(palette_id p, int level) {
    if (p < 0 || p >= PALETTE_COUNT || level < 1 || level > 4) return QColor(Qt::black);
    return rgb888(PALETTE_SHADES[p][5 + level]);
}

// The palette colours the pages name most often.
inline constexpr uint32_t PALETTE_BLUE_MAIN = 0x2196F3;
inline constexpr uint32_t PALETTE_LIGHT_BLUE_MAIN = 0x03A9F4;
inline constexpr uint32_t PALETTE_CYAN_MAIN = 0x00BCD4;
inline constexpr uint32_t PALETTE_GREEN_MAIN = 0x4CAF50;
inline constexpr uint32_t PALETTE_LIGHT_GREEN_MAIN = 0x8BC34A;
inline constexpr uint32_t PALETTE_RED_MAIN = 0xF44336;
inline constexpr uint32_t PALETTE_PINK_MAIN = 0xE91E63;
inline constexpr uint32_t PALETTE_ORANGE_MAIN = 0xFF9800;
inline constexpr uint32_t PALETTE_GREY_MAIN = 0x9E9E9E;
inline constexpr uint32_t PALETTE_GREY_LIGHTEN_2 = 0xE0E0E0;
inline constexpr uint32_t PALETTE_GREY_DARKEN_4 = 0x212121;
