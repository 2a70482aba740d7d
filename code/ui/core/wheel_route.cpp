/*
 * Walks from the widget under the pointer out to its window and gives the notch to the first
 * taker. At each widget the declared handler goes before scrolling, so a scroll area can override
 * its own scrolling.
 */
#include "core/wheel_route.h"

#include <QAbstractScrollArea>
#include <QObject>
#include <QScrollBar>
#include <QWidget>

namespace {

constexpr int SCROLL_STEPS_PER_NOTCH = 3;
constexpr char HOLDER_NAME[] = "wheel_handler";

// The declaration, a child of its control so that it goes with it.
class wheel_holder final : public QObject {
  public:
    wheel_holder(QWidget* control, wheel_handler fn) : QObject(control), fn(std::move(fn)) {
        setObjectName(HOLDER_NAME);
    }
    wheel_handler fn;
};

// The lookup depends on the object name, as the holder class declares no meta-object of its own;
// other direct children must not use that name.
wheel_holder* holder_of(const QWidget* w) {
    return w ? w->findChild<wheel_holder*>(HOLDER_NAME, Qt::FindDirectChildrenOnly) : nullptr;
}

// A scroll area is a list whatever it holds: a notch moves its vertical bar while it can.
bool scroll(QAbstractScrollArea* area, int step, bool fine) {
    QScrollBar* bar = area->verticalScrollBar();
    // Only an area without a scroll range passes the notch on; a bar already at its end still
    // takes it.
    if (!bar || bar->maximum() <= bar->minimum()) return false;
    const int steps = fine ? 1 : SCROLL_STEPS_PER_NOTCH;
    // With a single step of 20, a notch of +1 lowers the value by 60, towards the top.
    bar->setValue(bar->value() - step * steps * bar->singleStep());
    return true;
}

}  // namespace

void wheel_handler_set(QWidget* control, wheel_handler handler) {
    if (!control) return;
    wheel_holder* h = holder_of(control);
    if (!handler) {
        delete h;
        return;
    }
    if (h)
        h->fn = std::move(handler);
    else
        new wheel_holder(control, std::move(handler));
}

bool wheel_handler_has(const QWidget* control) {
    return holder_of(control) != nullptr;
}

bool wheel_offer(QWidget* under, QPoint at, int step, bool fine) {
    for (QWidget* w = under; w; w = w->parentWidget()) {
        if (wheel_holder* h = holder_of(w)) {
            const QPoint local = w == under ? at : under->mapTo(w, at);
            if (h->fn({step, fine, local})) return true;
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && scroll(area, step, fine))
            return true;
        if (w->isWindow()) break;
    }
    return false;
}
