#pragma once
// Page 7 ("setting"): the settings frame. A side menu of six entries (modes, copy, network,
// language, system, history) selects the page shown in the frame's own page host.
#include <QObject>
#include <QWidget>
#include <array>

#include "pages/page_framework.h"

class QLabel;
class radio_group;

inline constexpr int SETTINGS_ENTRY_COUNT = 6;

struct settings_entry_info {
    const char* icon;
    const char* text;  // Chinese source text of the label and the title
    int page;
};
extern const settings_entry_info settings_entries[SETTINGS_ENTRY_COUNT];

// The private record of the settings frame.
class settings_frame_state : public QObject {
    Q_OBJECT
  public:
    explicit settings_frame_state(QWidget* page) : QObject(page), page(page) {}
    ~settings_frame_state() override;

    QWidget* page;
    QWidget* header = nullptr;
    QLabel* header_title = nullptr;
    std::array<QWidget*, SETTINGS_ENTRY_COUNT> entries{};
    std::array<QLabel*, SETTINGS_ENTRY_COUNT> labels{};
    QLabel* title = nullptr;
    page_host* host = nullptr;
    radio_group* menu = nullptr;

    int entry_index(const QWidget* entry) const;
    void retranslate();
};

extern const page_desc settings_frame_desc;

// The frame's page object once created, else null.
QWidget* settings_frame_get();
settings_frame_state* settings_frame_state_get();
