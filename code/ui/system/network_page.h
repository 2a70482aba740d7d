#pragma once
// The network page ("network"): the mixer's wired and wireless settings. It keeps nothing of
// its own: every show asks the data center, the replies fill the fields, and each OK button
// sends one key=value command. Keys are shown masked and typed in password echo mode.
#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pages/page_framework.h"

class QLabel;
class check_button;
class image_view;
class radio_group;
class stack_view;
class strip_button;

inline constexpr uint32_t NETWORK_NOTICE_MS = 2000;
inline constexpr int NETWORK_KEY_MIN = 8;  // shortest access-point key

// The page's record; the fields are public for the tests.
class network_page_state : public QObject {
    Q_OBJECT
  public:
    explicit network_page_state(QWidget* page) : QObject(page), page(page) {}
    ~network_page_state() override;

    QWidget* page;
    QWidget* content = nullptr;  // the scrolling column
    check_button* wired_dhcp = nullptr;
    std::array<QLabel*, 4> wired{};  // IP, netmask, gateway, DNS
    strip_button* wired_ok = nullptr;

    check_button* ap = nullptr;
    check_button* station = nullptr;
    radio_group* mode = nullptr;
    QWidget* status_box = nullptr;
    image_view* status_icon = nullptr;
    stack_view* panels = nullptr;
    QWidget* ap_panel = nullptr;
    QWidget* station_panel = nullptr;

    QLabel* ap_ssid = nullptr;
    QLabel* ap_key = nullptr;  // shows one "*" per character
    std::string ap_key_text;
    strip_button* ap_ok = nullptr;
    QLabel* ap_ip = nullptr;
    QLabel* ap_url = nullptr;

    QLabel* sta_ssid = nullptr;
    check_button* sta_dhcp = nullptr;
    std::array<QLabel*, 4> sta{};
    strip_button* sta_ok = nullptr;

    QWidget* list_overlay = nullptr;
    QWidget* list_panel = nullptr;
    strip_button* list_refresh = nullptr;
    QWidget* list_box = nullptr;
    std::vector<strip_button*> list_entries;
    radio_group* list_group = nullptr;
    QLabel* list_key = nullptr;  // shows one "*" per character
    std::string list_key_text;
    strip_button* list_cancel = nullptr;
    strip_button* list_confirm = nullptr;

    std::vector<QLabel*> name_labels;  // with their Chinese source texts
    std::vector<const char*> name_sources;

    void refresh_fields();
};

extern const page_desc network_page_desc;

network_page_state* network_page_state_get();

// From the protocol engine; each does nothing while the page does not exist.
void network_page_apply(const char* key, const char* value);
void network_page_saved();
// The data center refused the settings: a red notice with its answer.
void network_page_save_failed(const char* result);
void network_page_wifi_list(std::span<const std::string> names);

// A short notice centred on the screen, in the colour's text and glow, that lets taps through
// and goes after NETWORK_NOTICE_MS.
QWidget* network_notice(const char* text, uint16_t color);
