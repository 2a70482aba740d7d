#pragma once
// The wheel's one rule: a notch acts on the control under the pointer; where no control is
// under it, on the selected control, through the encoder route (core/encoder.h) as the panel
// encoder does. A control declares here how a notch changes it; the host window offers each
// notch to the nearest declared control at or above the widget under the pointer.
#include <QPoint>
#include <functional>

class QWidget;

// One notch: step +1 is away from the user; fine is set while Ctrl is held (the value's fine
// step where its kind has one); at is the pointer in the declared control's coordinates.
struct wheel_notch {
    int step = 0;
    bool fine = false;
    QPoint at;
};

// True when the control took the notch (it moved, or it is held at the end of its range);
// false passes the notch on, to a control further out or at last to the encoder route.
using wheel_handler = std::function<bool(const wheel_notch& notch)>;

// Declares how a notch changes `control`, replacing an earlier declaration; an empty handler
// withdraws it. The declaration lives and dies with the widget.
void wheel_handler_set(QWidget* control, wheel_handler handler);
bool wheel_handler_has(const QWidget* control);

// Offers a notch at `at` (in `under`'s coordinates): to each declared control from `under`
// outwards until one takes it, and to a scroll area on the way that can scroll (a notch
// scrolls three of its steps, a fine one one). True when something took it.
bool wheel_offer(QWidget* under, QPoint at, int step, bool fine);
