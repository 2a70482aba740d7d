#pragma once
// Sub-pages: the editors and overviews a strip page opens over itself in a sub-host. The
// sub-host sits in an overlay of its page that stays hidden until a sub-page is opened. The
// overlay is the widget below the strip page that holds the sub-host: the sub-host itself, or
// a panel the page wraps it in.
class QWidget;
class page_host;
struct page_desc;

// The overlay that holds `host` (the host itself when its parent is the strip page).
QWidget* sub_page_overlay(page_host* host);
// Shows the overlay above the page's other content and navigates the host to `id` with `arg`.
void sub_page_open(page_host* host, int id, int arg);
// Hides the overlay of the sub-host that holds the sub-page `page`; its state stays.
void sub_page_close(QWidget* page);
// Whether the sub-page `page` is on screen: its overlay shown and it the host's current page.
bool sub_page_visible(QWidget* page);
// Hands a wheel step to the sub-page `page` only while it is on screen: a hidden editor keeps
// its selection but takes no step.
void sub_page_encoder(const page_desc* desc, QWidget* page, int source, int step);
