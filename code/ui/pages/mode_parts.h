#pragma once
// What the mode page, the panel mode keys and the scene transfers share: the busy box, the
// mode names as shown and the dialog buttons. Not for use outside these files.
#include <QString>
#include <cstdint>

class QWidget;
class strip_button;

namespace mode_detail {

QString qtext(const char* s);
// The translated fmt with the one number n.
QString trf(const char* fmt, int n);
// The name of mode 1..16 as the tiles show it.
QString shown_name(int mode);

// The notice box that tells a recall, save or transfer under way.
void busy_show(const QString& text, uint16_t color);
void busy_hide();
bool busy_visible();

strip_button* dialog_button(const char* text, QWidget* parent, uint32_t palette);

}  // namespace mode_detail
