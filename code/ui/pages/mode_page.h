#pragma once
// Page 8 ("set_mode") in the settings frame: the sixteen stored modes as tiles, with rename,
// recall, save, and the export and import of a mode as a scene file. The recall and save
// progress, the panel mode keys with their lamp blink, and the scene transfers live here too;
// they run whether or not the page has been built.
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
inline constexpr uint32_t MODE_BLINK_PERIOD_MS = 200;
inline constexpr int MODE_BLINK_TICKS = 10;
inline constexpr uint32_t IMPORT_POLL_MS = 20;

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

// Panel mode keys k = 0..3 (mode k + 1); true when the recall or save started.
bool mode_key_recall(int k);
bool mode_key_save(int k);
bool mode_key_blink_running();
// A recall or save is in progress (its timer runs).
bool mode_op_running();

// ---- Scene files ----
// Starts reading mode 1..16 for an export; false while another transfer runs.
bool scene_export_start(int scene);
// Takes a file's text for the import target: the checks, then the preview read of the
// target. False when the text was refused (its notice is shown) or a transfer runs.
bool scene_import_file(const std::string& text, int target);
bool scene_transfer_running();
// The preview of an import that waits for "Import" or "Cancel", or null.
QWidget* scene_preview_overlay();
// "Import" / "Cancel" of the preview.
void scene_preview_accept();
void scene_preview_cancel();

// Drops the timers, the transfer and the preview (tests start fresh).
void mode_page_reset();
