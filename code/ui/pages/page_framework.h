#pragma once
// Pages, page hosts and navigation. Every screen is a page: a full-size widget inside a page
// host, built on its first visit and afterwards only hidden and shown again.
#include <QWidget>
#include <cstdint>
#include <utility>
#include <vector>

#include "model/page_ids.h"

inline constexpr int PAGE_REGISTRY_SLOTS = 20;

// One static record of hooks per page; any hook may be null.
struct page_desc {
    int id;
    const char* name;
    void (*create)(QWidget* page, int id);
    void (*leave)(QWidget* page);
    void (*show)(QWidget* page);
    void (*enter)(QWidget* page, int arg);
    void (*key)(QWidget* page, int key);
    void (*encoder)(QWidget* page, int source, int step);
    void (*reserved)(QWidget* page);
    void (*param_changed)(QWidget* page, uint16_t id, uint16_t value, bool from_device);
    void (*name_changed)(QWidget* page, int slot, const char* text);
    void (*mode_name_changed)(QWidget* page, int mode, const char* text);
};

// ---- Registry -----------------------------------------------------------------------

// Puts a descriptor in the registry at its id (tests and late pages); null clears the slot.
void page_registry_set(int id, const page_desc* desc);
const page_desc* page_registry_get(int id);
// Name of a page id ("home", "home_layer", ...), or "" for a free id.
const char* page_name(int id);

// ---- Hosts --------------------------------------------------------------------------

// A widget that holds a fixed list of pages and shows one of them at a time.
class page_host : public QWidget {
    Q_OBJECT
  public:
    page_host(QWidget* parent, const int* ids, int count);

    struct slot {
        QWidget* page = nullptr;
        int id = PAGE_NONE;
    };
    const std::vector<slot>& page_slots() const { return slots_; }
    QWidget* current() const { return current_; }
    int current_id() const { return current_ ? current_id_ : PAGE_NONE; }

    // The navigation of this host; see page_host_show.
    void show_page(int id, int arg);
    // The page object of an id if it has been created, else null.
    QWidget* page_of(int id) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::vector<slot> slots_;
    QWidget* current_ = nullptr;
    int current_id_ = PAGE_NONE;
};

page_host* page_host_create(QWidget* parent, const int* ids, int count);
// Creates the page on first use, calls leave/show/enter as a navigation requires; an id the
// host does not hold, or one without a descriptor or create hook, does nothing.
void page_host_show(page_host* host, int id, int arg);
std::pair<const page_desc*, QWidget*> page_host_current(page_host* host);
int page_host_current_id(page_host* host);

// The root host (pages 0..7) that nav_to and the notifications use.
void page_root_set(page_host* host);
page_host* page_root();
void nav_to(int id, int arg);
std::pair<const page_desc*, QWidget*> current_page();
int current_page_id();

// Told after every navigation of the root host (also one that only enters the page shown
// again), with the page then shown; the global bar's highlight follows it. Null: none.
using page_nav_watch = void (*)(int id);
void page_nav_watch_set(page_nav_watch fn);
page_nav_watch page_nav_watch_get();

// The layer shown by the layer page when entered with LAYER_ARG_CURRENT.
int current_layer();
void current_layer_set(int layer);

// ---- Input routing ------------------------------------------------------------------

// Front-panel key 7: the next fader layer when the layer page is shown, else the layer page.
void page_next_layer();
// Front-panel keys above 7: first the layer page (if it exists), then the current page.
void page_key(int key);
// A wheel or arrow step: first the layer page (if it exists), then the current page.
void page_encoder(int source, int step);

// ---- Notifications (from the parameter table and the protocol engine) ---------------

void page_param_changed(uint16_t id, uint16_t value, bool from_device);
void page_name_changed(int slot, const char* text);
void page_mode_name_changed(int mode, const char* text);

// ---- Services the framework calls into ----------------------------------------------

// Work done on every navigation before the page changes (closing an open text entry).
// Installed by the program.
struct page_services {
    void (*before_navigation)() = nullptr;
};
void page_services_set(const page_services& services);

// The private record of a page: the first direct child of the page object of type T.
template <class T>
T* page_record(QWidget* page) {
    return page ? page->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
