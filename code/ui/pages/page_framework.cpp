/*
 * Keeps the table of page descriptors and moves page hosts from one page to another by calling
 * their hooks. All navigation ends in page_host::show_page; nav_to applies it to the root host,
 * which must be set first, and other hosts can be nested inside pages. Keys, encoder steps and
 * change notifications are passed to the current root page through its descriptor, with keys and
 * steps going to the layer page first. The root host, the current layer and the installed
 * callbacks are shared by the whole program.
 */
#include "pages/page_framework.h"

#include <QResizeEvent>

#include "model/strip_model.h"
#include "protocol/param_table.h"

namespace {

// Holds pointers, not copies, so a descriptor must outlive its registration.
const page_desc* registry[PAGE_REGISTRY_SLOTS] = {};
page_host* root_host = nullptr;
int layer_current = 0;
page_services services;
page_nav_watch nav_watch = nullptr;

// Indexed by page id, so the order matters; ids 10 and 11 are free and have empty names.
const char* const page_names[PAGE_REGISTRY_SLOTS] = {
    "home",    "home_layer", "input",    "output",  "efx",     "dca",     "player",
    "setting", "set_mode",   "set_copy", "",        "",        "network", "set_lang",
    "history", "set_sys",    "charts",   "outcomp", "outlink", "chinfo",
};

constexpr int KEY_LAST_FIXED = 7;  // keys 0..7 have fixed meanings elsewhere

// Null until the layer page has been visited for the first time, since pages are created on
// demand.
QWidget* layer_page() {
    return root_host ? root_host->page_of(PAGE_HOME_LAYER) : nullptr;
}

}  // namespace

void page_registry_set(int id, const page_desc* desc) {
    if (id >= 0 && id < PAGE_REGISTRY_SLOTS) registry[id] = desc;
}

const page_desc* page_registry_get(int id) {
    return id >= 0 && id < PAGE_REGISTRY_SLOTS ? registry[id] : nullptr;
}

const char* page_name(int id) {
    return id >= 0 && id < PAGE_REGISTRY_SLOTS ? page_names[id] : "";
}

void page_services_set(const page_services& s) {
    services = s;
}

page_host::page_host(QWidget* parent, const int* ids, int count) : QWidget(parent) {
    for (int i = 0; i < count; ++i)
        slots_.push_back({nullptr, ids[i]});
}

QWidget* page_host::page_of(int id) const {
    for (const slot& s : slots_)
        if (s.id == id) return s.page;
    return nullptr;
}

// Hidden pages are resized too, so they already fit when shown again; a page not yet created takes
// the host's size at creation.
void page_host::resizeEvent(QResizeEvent* event) {
    for (const slot& s : slots_)
        if (s.page) s.page->setGeometry(0, 0, event->size().width(), event->size().height());
}

void page_host::show_page(int id, int arg) {
    slot* target = nullptr;
    for (slot& s : slots_)
        if (s.id == id) target = &s;
    const page_desc* desc = page_registry_get(id);
    if (!target || !desc || !desc->create) return;
    // Runs only once the navigation is known to be possible, but also when the same page is
    // entered again and for nested hosts.
    if (services.before_navigation) services.before_navigation();
    if (!target->page) {
        auto* page = new QWidget(this);
        page->setObjectName(page_name(id));
        page->setGeometry(0, 0, width(), height());
        page->hide();
        // The page is sized and hidden before its create hook runs, and recorded only afterwards,
        // so page_of still returns null during creation.
        desc->create(page, id);
        target->page = page;
    }
    QWidget* page = target->page;
    // Entering the page already shown skips leave and show: only enter runs, with the new
    // argument.
    if (page == current_) {
        if (desc->enter) desc->enter(page, arg);
        if (this == root_host && nav_watch) nav_watch(id);
        return;
    }
    if (current_) {
        const page_desc* old = page_registry_get(current_id_);
        // The old page is still current and visible while its leave hook runs.
        if (old && old->leave) old->leave(current_);
        current_->hide();
    }
    page->show();
    page->raise();
    // Updated before the show and enter hooks, so that notifications raised by them reach the new
    // page.
    current_ = page;
    current_id_ = id;
    if (desc->show) desc->show(page);
    if (desc->enter) desc->enter(page, arg);
    if (this == root_host && nav_watch) nav_watch(id);
}

page_host* page_host_create(QWidget* parent, const int* ids, int count) {
    return new page_host(parent, ids, count);
}

void page_host_show(page_host* host, int id, int arg) {
    if (host) host->show_page(id, arg);
}

std::pair<const page_desc*, QWidget*> page_host_current(page_host* host) {
    if (!host || !host->current()) return {nullptr, nullptr};
    return {page_registry_get(host->current_id()), host->current()};
}

int page_host_current_id(page_host* host) {
    return host ? host->current_id() : PAGE_NONE;
}

void page_root_set(page_host* host) {
    root_host = host;
}
page_host* page_root() {
    return root_host;
}
void nav_to(int id, int arg) {
    page_host_show(root_host, id, arg);
}
std::pair<const page_desc*, QWidget*> current_page() {
    return page_host_current(root_host);
}
int current_page_id() {
    return page_host_current_id(root_host);
}

void page_nav_watch_set(page_nav_watch fn) {
    nav_watch = fn;
}
page_nav_watch page_nav_watch_get() {
    return nav_watch;
}

int current_layer() {
    return layer_current;
}
void current_layer_set(int layer) {
    if (layer >= 0 && layer < LAYER_COUNT) layer_current = layer;
}

// On the layer page the layer advances, with the last wrapping to 0, and enter runs twice:
// directly with the new layer, then through nav_to with LAYER_ARG_KEEP, which also runs the
// navigation callbacks. From another page the layer stays the same.
void page_next_layer() {
    if (layer_page() && current_page_id() == PAGE_HOME_LAYER) {
        layer_current = (layer_current + 1) % LAYER_COUNT;
        const page_desc* d = page_registry_get(PAGE_HOME_LAYER);
        if (d && d->enter) d->enter(layer_page(), layer_current);
        nav_to(PAGE_HOME_LAYER, LAYER_ARG_KEEP);
    } else {
        nav_to(PAGE_HOME_LAYER, layer_current);
    }
}

void page_key(int key) {
    if (key <= KEY_LAST_FIXED) return;
    const page_desc* layer = page_registry_get(PAGE_HOME_LAYER);
    if (QWidget* lp = layer_page(); lp && layer && layer->key) layer->key(lp, key);
    // Looked up after the layer page's hook, which may have navigated; the comparison keeps the
    // layer page from getting the key twice.
    auto [desc, page] = current_page();
    if (desc && desc->key && page != layer_page()) desc->key(page, key);
}

void page_encoder(int source, int step) {
    if (surface_locked()) return;
    const page_desc* layer = page_registry_get(PAGE_HOME_LAYER);
    if (QWidget* lp = layer_page(); lp && layer && layer->encoder) layer->encoder(lp, source, step);
    auto [desc, page] = current_page();
    if (desc && desc->encoder && page != layer_page()) desc->encoder(page, source, step);
}

// Hidden pages and pages in nested hosts are not told, so a page has to refresh its values on
// entry and pass changes on to its own sub-pages.
void page_param_changed(uint16_t id, uint16_t value, bool from_device) {
    auto [desc, page] = current_page();
    if (desc && desc->param_changed) desc->param_changed(page, id, value, from_device);
}

void page_name_changed(int slot, const char* text) {
    auto [desc, page] = current_page();
    if (desc && desc->name_changed) desc->name_changed(page, slot, text);
}

void page_mode_name_changed(int mode, const char* text) {
    auto [desc, page] = current_page();
    if (desc && desc->mode_name_changed) desc->mode_name_changed(page, mode, text);
}
