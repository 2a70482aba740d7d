/*
 * Finds a sub-page's host through its parent and the overlay by climbing from that host, then
 * shows, hides or tests the overlay; nothing is cached, so the widget tree is the state.
 */
#include "pages/sub_page.h"

#include "pages/page_framework.h"

namespace {

// The host of a sub-page object (its parent), or null.
page_host* host_of(QWidget* page) {
    return page ? qobject_cast<page_host*>(page->parentWidget()) : nullptr;
}

// A strip page is a page object whose parent is a page host.
bool is_page(const QWidget* w) {
    return w && qobject_cast<const page_host*>(w->parentWidget());
}

}  // namespace

QWidget* sub_page_overlay(page_host* host) {
    QWidget* w = host;
    // With no page among the ancestors, the climb ends at the topmost widget.
    while (w && w->parentWidget() && !is_page(w->parentWidget()))
        w = w->parentWidget();
    return w;
}

void sub_page_open(page_host* host, int id, int arg) {
    if (!host) return;
    if (QWidget* overlay = sub_page_overlay(host)) {
        overlay->show();
        overlay->raise();
    }
    host->show();
    page_host_show(host, id, arg);
}

void sub_page_close(QWidget* page) {
    if (QWidget* overlay = sub_page_overlay(host_of(page))) overlay->hide();
}

bool sub_page_visible(QWidget* page) {
    page_host* host = host_of(page);
    QWidget* overlay = sub_page_overlay(host);
    // isHidden() ignores hidden ancestors, so this can be true while the strip page itself is off
    // screen.
    return overlay && !overlay->isHidden() && host->current() == page && !page->isHidden();
}

void sub_page_encoder(const page_desc* desc, QWidget* page, int source, int step) {
    if (desc && desc->encoder && page && sub_page_visible(page)) desc->encoder(page, source, step);
}
