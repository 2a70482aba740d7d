#pragma once
// The history page ("history", in the settings menu): the snapshots kept of every mixer,
// newest first, with when, of which device and why. A tap on one compares it with the mixer's
// state now, strip by strip in the surface's units; from that comparison the user restores
// all of it or the strips chosen (one undoable action), or exports it as a scene file. A
// scene file can be compared the same way without importing it. Damaged snapshot files are
// named on the page and never offered.
#include <QObject>
#include <QPointer>
#include <vector>

#include "history/snapshot_compare.h"
#include "history/snapshot_store.h"
#include "pages/page_framework.h"

class QLabel;
class QWidget;
class check_button;
class strip_button;
class text_list;

inline constexpr int HISTORY_ROW_HEIGHT = 64;
inline constexpr uint32_t HISTORY_FILE_POLL_MS = 20;

class history_page_state : public QObject {
    Q_OBJECT
  public:
    explicit history_page_state(QWidget* page) : QObject(page), page(page) {}
    ~history_page_state() override;

    QWidget* page;
    QLabel* count = nullptr;
    strip_button* compare_file = nullptr;
    text_list* list = nullptr;
    QLabel* empty = nullptr;
    QLabel* refused = nullptr;  // the damaged files, by name
    snapshot_listing listing;
    uint32_t file_poll = 0;  // waiting for the scene file to compare, 0 when not

    void reload();
    void retranslate();
};

// The comparison on screen; parts for tests.
struct history_compare_parts {
    QWidget* layer = nullptr;
    QLabel* title = nullptr;
    QLabel* source = nullptr;  // which snapshot or file
    QLabel* summary = nullptr;
    std::vector<check_button*> strips;  // one per group of the comparison, in its order
    std::vector<QLabel*> details;
    strip_button* restore_chosen = nullptr;  // null for a scene file
    strip_button* restore_all = nullptr;
    strip_button* export_scene = nullptr;
    strip_button* close = nullptr;
};

extern const page_desc history_page_desc;
history_page_state* history_page_state_get();
history_compare_parts history_compare();
// What a cause word of a snapshot reads as (a source text for tr(); the word itself when
// unknown).
const char* history_cause_text(const std::string& cause);
// The file name an export suggests: "snapshot-<date>-<time>.scn".
std::string history_export_name(int64_t time_ms);
// Tells a snapshot write that failed (a full disk): the reason, and that every earlier
// snapshot is kept. The program installs it with snapshot_result_set.
void history_write_notice(const snapshot_write_result& result);
// Closes the comparison and drops the page's state (tests start fresh).
void history_page_reset();
