#pragma once
// Page 8 ("set_mode") in the settings frame: the sixteen stored modes as tiles, with rename,
// recall, save, and the buttons for the export and import of a mode as a scene file. The
// recall and save progress lives here too; it runs whether or not the page has been built.
// The panel mode keys are in mode_keys.h, the scene-file transfers in scene_transfer.h.
#include <QObject>
#include <QPointer>
#include <array>

#include "pages/page_framework.h"

class QLabel;
class radio_group;
class strip_button;

inline constexpr int MODE_TILE_COUNT = 16;
inline constexpr uint32_t MODE_OP_PERIOD_MS = 100;
inline constexpr int MODE_OP_BOX_TICK = 4;    // the busy box after about half a second
inline constexpr int MODE_OP_FAIL_TICK = 49;  // failure after about 5 s
inline constexpr uint32_t MODE_FAIL_SHOWN_MS = 1000;

enum mode_button : int {
    MODE_BUTTON_RENAME,
    MODE_BUTTON_CALL,
    MODE_BUTTON_SAVE,
    MODE_BUTTON_IMPORT,
    MODE_BUTTON_EXPORT,
    MODE_BUTTON_COUNT,
};

// The private record of the page.
class mode_page_state : public QObject {
    Q_OBJECT
  public:
    explicit mode_page_state(QWidget* page) : QObject(page), page(page) {}
    ~mode_page_state() override;

    QWidget* page;
    QLabel* header = nullptr;
    std::array<QWidget*, MODE_TILE_COUNT> tiles{};
    std::array<QLabel*, MODE_TILE_COUNT> names{};
    std::array<strip_button*, MODE_BUTTON_COUNT> buttons{};
    radio_group* group = nullptr;
    int shown_mode = 0;  // the current mode the header shows

    // The first checked tile's mode 1..16, or 0.
    int selected_mode() const;
};

extern const page_desc mode_page_desc;

// The page's object once created, else null.
QWidget* mode_page_get();
mode_page_state* mode_page_state_get();

// A recall or save is in progress (its timer runs).
bool mode_op_running();
// Starts the recall or save of mode 1..16 and follows it to its notice.
void mode_op_start(int mode, bool save);
// Checks the tile of mode 1..16 when the page exists.
void mode_page_select(int mode);

// Drops the timers, the blink, the transfer and the preview (tests start fresh).
void mode_page_reset();
