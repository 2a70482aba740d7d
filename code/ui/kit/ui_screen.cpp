#include "kit/ui_screen.h"

#include <QChildEvent>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "kit/ui_kit_overlays.h"

namespace {

constexpr char HOLD_PROPERTY[] = "ui_screen_held_while_pinned";

// Covers the window and stays above its other children. Transparent to input unless a visible
// child accepts input; then only the area of its visible children takes input.
class top_layer final : public QWidget {
  public:
    explicit top_layer(QWidget* window) : QWidget(window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
        for (QObject* o : window->children())
            if (o != this && o->isWidgetType()) o->installEventFilter(this);
        show();
        raise();
        refresh_input();
    }

    void refresh_input() {
        QRegion area;
        bool takes_input = false;
        for (QObject* o : children()) {
            if (!o->isWidgetType()) continue;
            auto* c = static_cast<QWidget*>(o);
            if (c->isHidden() || c->isWindow()) continue;
            area += c->geometry();
            if (!c->testAttribute(Qt::WA_TransparentForMouseEvents)) takes_input = true;
        }
        setAttribute(Qt::WA_TransparentForMouseEvents, !takes_input);
        // Masked to its visible children (one pixel when there are none), the layer no longer
        // counts as a widget over every other: Qt then repaints an opaque widget that changes
        // (a level meter) alone, instead of everything below it in the window.
        setMask(area.isEmpty() ? QRegion(0, 0, 1, 1) : area);
    }

    // The pinned child stays just below this layer: whatever is created or raised after it
    // (a preview, a dialog layer) opens beneath it. Windows (file choosers) cannot be stacked
    // beneath a child, so they are hidden while the pin holds and shown again after.
    void pin(QWidget* obj) {
        if (pinned_ == obj) return;
        pinned_ = obj;
        if (obj) {
            for (QObject* o : parentWidget()->children())
                if (o->isWidgetType()) hold_if_window(static_cast<QWidget*>(o));
            restack();
            return;
        }
        std::vector<QPointer<QWidget>> held;
        held.swap(held_);
        for (const QPointer<QWidget>& w : held)
            if (w) w->show();
    }

    QWidget* pinned() const { return pinned_; }

    void hold_marked(QWidget* w) { hold_if_window(w); }

    void restack() {
        QWidget* window = parentWidget();
        if (pinned_ && pinned_->parentWidget() == window && top_two(window) != pinned_)
            pinned_->raise();
        if (window->children().last() != this) raise();
    }

  private:
    QPointer<QWidget> pinned_;
    std::vector<QPointer<QWidget>> held_;

    // The widget child just below this layer.
    QWidget* top_two(QWidget* window) const {
        const QObjectList& kids = window->children();
        bool seen_self = false;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            if (*it == this) {
                seen_self = true;
                continue;
            }
            if (seen_self && (*it)->isWidgetType() && !static_cast<QWidget*>(*it)->isWindow())
                return static_cast<QWidget*>(*it);
        }
        return nullptr;
    }

    void hold_if_window(QWidget* w) {
        const bool held_kind = w->isWindow() || w->property(HOLD_PROPERTY).toBool();
        if (!pinned_ || !held_kind || w->isHidden()) return;
        for (const QPointer<QWidget>& h : held_)
            if (h == w) return;
        held_.emplace_back(w);
        // Not from inside its own show event: Qt finishes showing it first.
        QTimer::singleShot(0, w, [this, w] {
            if (pinned_) w->hide();
        });
    }

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildRemoved) {
            QObject* child = static_cast<QChildEvent*>(e)->child();
            if (e->type() == QEvent::ChildAdded && child->isWidgetType())
                child->installEventFilter(this);
            refresh_input();
        }
        return QWidget::event(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        QWidget* window = parentWidget();
        if (watched == window) {
            if (e->type() == QEvent::Resize) setGeometry(window->rect());
            // A child created or raised later would otherwise cover the layer.
            if (e->type() == QEvent::ChildAdded) {
                QObject* child = static_cast<QChildEvent*>(e)->child();
                if (child != this && child->isWidgetType()) child->installEventFilter(this);
                restack();
            }
            return false;
        }
        if (watched->parent() == window) {
            if (e->type() == QEvent::ZOrderChange) restack();
            if (e->type() == QEvent::Show) hold_if_window(static_cast<QWidget*>(watched));
            return false;
        }
        switch (e->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                refresh_input();
                break;
            default:
                break;
        }
        return false;
    }
};

struct screen_state {
    QPointer<QWidget> screen;
    QPointer<top_layer> layer;
};

screen_state& screen_st() {
    static screen_state s;
    return s;
}

}  // namespace

void ui_top_layer_set(QWidget* window) {
    screen_state& s = screen_st();
    if (s.screen == window && s.layer) return;
    ui_kit_reset();
    if (s.layer && s.layer->parentWidget() != window) delete s.layer.data();
    s.screen = window;
    s.layer = window ? new top_layer(window) : nullptr;
}

QWidget* ui_screen() {
    return screen_st().screen;
}
QWidget* ui_top_layer() {
    return screen_st().layer;
}

void ui_top_layer_refresh() {
    if (top_layer* l = screen_st().layer) l->refresh_input();
}

void ui_screen_raise(QWidget* obj) {
    if (!obj) return;
    obj->raise();
    if (top_layer* l = screen_st().layer) l->restack();
}

void ui_screen_pin(QWidget* obj) {
    if (top_layer* l = screen_st().layer) l->pin(obj);
}

void ui_screen_hold_while_pinned(QWidget* obj) {
    if (!obj) return;
    obj->setProperty(HOLD_PROPERTY, true);
    if (top_layer* l = screen_st().layer) l->hold_marked(obj);
}

QWidget* ui_screen_pinned() {
    top_layer* l = screen_st().layer;
    return l ? l->pinned() : nullptr;
}
