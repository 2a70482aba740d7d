#pragma once
// The device list: a panel over the dimmed screen that lists the mixers answering the
// discovery, connects to the one picked ("Connect") or runs without one ("Demo"). Where
// broadcasts do not reach (routers, many Wi-Fi access points) an address typed into its
// address box connects without discovery. The address last connected to is remembered in
// nativecfg.ini and listed first the next time. Discovery runs on a thread of its own; the
// list fills as replies arrive and keeps a mixer that missed a pass or two.
#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "link/discovery.h"

class QLabel;
class QTimer;
class box_label;
class radio_group;

inline constexpr uint32_t DEVICE_LIST_FIRST_DISCOVERY_MS = 100;
inline constexpr int DEVICE_LIST_HEIGHT = 200;
inline constexpr int DEVICE_LIST_TAKE_MS = 20;  // how often arrived replies are taken in

// The discovery pass behind "Refresh" and the first listing; an empty function restores
// discovery_run on the discovery thread. Tests install a stand-in so that nothing is
// broadcast; it runs at once on the user-interface thread.
using device_discovery_fn = std::function<int(device_list& list)>;
void device_list_set_discovery(device_discovery_fn discover);

// One found mixer in the list: checkable, dark grey, green while checked.
class device_button : public QAbstractButton {
    Q_OBJECT
  public:
    device_button(const device_entry& entry, QWidget* parent);
    uint32_t address() const { return address_; }
    QString name() const { return name_; }
    // "(a.b.c.d)" beside a name, or the address alone when the name is empty.
    QString address_text() const { return address_text_; }
    // A later reply may carry another name.
    void set_name(const QString& name);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    uint32_t address_;
    QString name_;
    QString address_text_;
};

// The overlay: dimmed full-screen layer with the centred panel.
class device_list_overlay : public QWidget {
    Q_OBJECT
  public:
    explicit device_list_overlay(QWidget* screen);
    ~device_list_overlay() override;

    QWidget* panel() const { return panel_; }
    QAbstractButton* refresh_button() const { return refresh_; }
    QAbstractButton* connect_button() const { return connect_; }
    QAbstractButton* demo_button() const { return demo_; }
    QWidget* list() const { return list_; }
    const std::vector<device_button*>& buttons() const { return buttons_; }
    // The box that takes a typed address (a tap starts the text entry; Enter connects), and
    // the notice under it that refuses a text that is not a device's IPv4 address.
    box_label* address_box() const { return address_box_; }
    QLabel* address_notice() const { return address_notice_; }
    // "searching…" beside the title while a pass runs.
    QLabel* searching_label() const { return searching_; }
    bool pass_running() const { return pass_running_; }

    // Starts one discovery pass (nothing while one runs); the list shows its answers in
    // arrival order as they come, beside those of the last passes.
    void refresh();
    void connect_selected();
    // The remembered address first (named by its reply when it answered), then the others.
    // Buttons already shown keep their place and their selection where they can.
    void fill(const device_list& devices);
    // Connects to a typed address, or shows the notice and sends nothing.
    void connect_typed(const char* text);

  private:
    void take_replies();
    void pass_done();

    QWidget* panel_ = nullptr;
    QAbstractButton* refresh_ = nullptr;
    QAbstractButton* connect_ = nullptr;
    QAbstractButton* demo_ = nullptr;
    QWidget* list_ = nullptr;  // the scrolled content holding the buttons
    box_label* address_box_ = nullptr;
    QLabel* address_notice_ = nullptr;
    std::vector<device_button*> buttons_;
    radio_group* selection_ = nullptr;
    QLabel* searching_ = nullptr;
    std::unique_ptr<discovery_thread> discovery_;
    QTimer* take_timer_ = nullptr;
    device_roster roster_;
    bool pass_running_ = false;
};

// Forgets the peer, takes the link offline and drops every pending mark; then raises the open
// list or builds one on the active screen, with a first discovery 100 ms later.
void device_list_open();
bool device_list_is_open();
device_list_overlay* device_list_get();
// Removes the list (as "Demo" does).
void device_list_close();

// Connects to a data center: sets the peer, starts the full read and remembers the address
// in nativecfg.ini, AFTER_CONNECT_MS later (a read of the remembered address, or
// device_list_finish at the end of the program, writes it at once). Used by "Connect", the
// address box and the option "-ip".
void device_list_connect(uint32_t address);
void device_list_finish();
// For tests: an address still waiting to be written is dropped.
void device_list_reset();
// When the work a connect leaves for after its read is done: the address's write, and taking
// down the list closed by "Connect" or the address box (hidden at once).
inline constexpr uint32_t AFTER_CONNECT_MS = 500;

// Name of the remembered entry when no data center answered from that address.
inline constexpr const char* DEVICE_LIST_LAST_USED = "Last used";
