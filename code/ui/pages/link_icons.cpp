/*
 * Keeps a pool of floating icons that grows on demand and is reused from the front at each layout.
 * show_at hides nothing, so hide comes first when fewer pairs may remain.
 */
#include "pages/link_icons.h"

#include "kit/kit_layout.h"
#include "widgets/image_view.h"

void link_icon_set::create(QWidget* parent) {
    parent_ = parent;
    add_icon();
}

void link_icon_set::add_icon() {
    auto* icon = obj_add_floating(new image_view(), parent_);
    icon->set_source(LINK_ICON);
    icon->hide();
    icons_.push_back(icon);
}

void link_icon_set::hide() {
    for (image_view* icon : icons_)
        icon->hide();
}

void link_icon_set::show_at(const std::vector<QRect>& strips, QPoint offset) {
    if (icons_.empty()) return;
    const QSize size = icons_.front()->sizeHint();
    size_t next = 0;
    for (const QRect& r : strips) {
        // One template and two rectangles: the second finds the pool used up and brings it to
        // nine.
        if (next >= icons_.size())
            for (int i = 0; i < LINK_ICON_CHUNK; ++i)
                add_icon();
        image_view* icon = icons_[next++];
        // A strip at x 100, 80 wide, with a 20 wide icon gives x 170, so the icon straddles the
        // edge at 180.
        const QPoint at(r.x() + r.width() - size.width() / 2,
                        r.y() + r.height() / 2 - size.height() / 2);
        icon->setGeometry(QRect(offset + at, size));
        icon->show();
        icon->raise();
    }
}
