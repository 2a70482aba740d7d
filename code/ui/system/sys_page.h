#pragma once
// The system page ("set_sys": device name, password and lock, factory reset, versions), the
// factory reset overlay, and the language page ("set_lang").
#include <QObject>
#include <QPointer>
#include <cstdint>

#include "pages/page_framework.h"

class QLabel;
class radio_group;
class strip_button;

inline constexpr int DEVICE_NAME_MAX_BYTES = 32;
inline constexpr uint16_t DEVICE_NAME_EDIT_ID = 0xFFFF;
// Without a result by then, the reset overlay closes with a failure notice: the surface is
// never left behind a screen the user cannot leave.
inline constexpr uint32_t FACTORY_RESET_TIMEOUT_S = 30;
inline constexpr uint32_t FACTORY_RESET_DONE_MS = 5000;

class sys_page_state : public QObject {
    Q_OBJECT
  public:
    explicit sys_page_state(QWidget* page) : QObject(page), page(page) {}
    QWidget* page;
    QLabel* names[5] = {};
    QLabel* device_name = nullptr;
    strip_button* password = nullptr;
    strip_button* lock = nullptr;
    strip_button* reset = nullptr;
    strip_button* web_pins = nullptr;
    QLabel* ui_version = nullptr;
    QLabel* firmware = nullptr;
};

// The counting overlay of a confirmed reset (the question is the shared confirmation).
struct factory_reset_parts {
    QPointer<QWidget> overlay;
    QLabel* progress = nullptr;
    uint32_t timer = 0;  // ui_timer id, 0 when not counting
    uint32_t seconds = 0;
};

class lang_page_state : public QObject {
    Q_OBJECT
  public:
    explicit lang_page_state(QWidget* page) : QObject(page), page(page) {}
    ~lang_page_state() override;
    QWidget* page;
    QLabel* english = nullptr;
    QLabel* chinese = nullptr;
    QLabel* notice = nullptr;
    radio_group* options = nullptr;
};

extern const page_desc sys_page_desc;
extern const page_desc lang_page_desc;

sys_page_state* sys_page_state_get();
lang_page_state* lang_page_state_get();

// From the protocol engine; nothing while the page does not exist.
void sys_page_set_device_name(const char* text);
void sys_page_set_firmware(const char* text);

// Asks for the reset (confirm_dialog.h); confirmed, the overlay counts over `parent`.
void factory_reset_open(QWidget* parent);
// Closes the question or the overlay.
void factory_reset_close();
// The data center reports the reset done: the overlay closes behind a notice.
void factory_reset_succeeded();
const factory_reset_parts& factory_reset();

// Forgets the overlay and its timer (tests start fresh).
void sys_pages_reset();
