#pragma once
// Export and import of a mode as a scene file: the read or upload with its busy box, the
// checks of an imported file and the preview that waits for "Import" or "Cancel". They run
// whether or not the mode page has been built.
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "scene/scene_file.h"

class QLabel;
class QScrollArea;
class QString;
class QWidget;
struct scene_change;
struct scene_preview;

inline constexpr uint32_t IMPORT_POLL_MS = 20;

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

// The mode page's "Import" for mode 1..16: opens the file chooser unless a transfer or a
// preview is under way.
void scene_import_choose(int target);
// While the mode page is shown, the file picked in the chooser is taken by a poll timer.
void scene_import_poll_start();
void scene_import_poll_stop();

// The undo of an import: reads `mode`, and when it still holds `expected`'s values uploads
// `content` into it; otherwise writes nothing and says the mode has changed since. False
// when another transfer or a preview is under way.
bool scene_mode_replace(int mode, std::shared_ptr<const scene_content> expected,
                        std::shared_ptr<const scene_content> content, bool redo);
// The pieces of the import preview, shared with every preview of changes by strip (the local
// show sent on connecting): the dimmed layer with its panel on the screen (null without a
// screen), a line of text, the list of changes as rich text (outside texts escaped) and its
// scrolled box.
QWidget* preview_layer_create(const char* object_name, QWidget*& panel);
QLabel* preview_label(const QString& text, int px, QWidget* parent, uint16_t color = COLOR_WHITE);
QString preview_html(const scene_preview& p);
QString preview_changes_html(const char* heading, const std::vector<scene_change>& changes);
QLabel* preview_details_create(const QString& html, QWidget* panel);
// How a preview shows one change ("label: before → after", the new value in yellow), every
// outside text escaped; and the preview's scrolling black field for such lines. The history
// page's comparison shows its changes the same way.
QString scene_change_html(const scene_change& c);
QScrollArea* scene_preview_scroll(QWidget* parent);

// Drops the timers, the transfer and the preview (tests start fresh).
void scene_transfer_reset();
