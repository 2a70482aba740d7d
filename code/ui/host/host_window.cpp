#include "host/host_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "core/app_state.h"
#include "core/encoder.h"
#include "core/wheel_route.h"

int wheel_take_notches(int& units, int delta) {
    units += delta;
    int notches = units / 120;
    units -= notches * 120;
    return notches;
}

QPoint centred_origin(const QRect& area, QSize size) {
    // From the corner: QRect::center() rounds down, which put an exactly fitting window at
    // (-1, -1).
    return area.topLeft() +
           QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
}

int frame_wait_ms(qint64 since_ms) {
    return since_ms >= FRAME_INTERVAL_MS ? 0 : static_cast<int>(FRAME_INTERVAL_MS - since_ms);
}

double fit_scale(QSize size) {
    if (size.width() <= 0 || size.height() <= 0) return 1.0;
    return std::min(static_cast<double>(size.width()) / host_window::WIDTH,
                    static_cast<double>(size.height()) / host_window::HEIGHT);
}

namespace {

// The view the screen is drawn through; it reports its first painted frame.
class screen_view final : public QGraphicsView {
  public:
    screen_view(QGraphicsScene* scene, QWidget* parent, std::function<void()> painted)
        : QGraphicsView(scene, parent), painted_(std::move(painted)) {}

  protected:
    // Black only beside the screen: the screen covers the rest, opaque.
    void drawBackground(QPainter* painter, const QRectF& rect) override {
        const QRegion bars = QRegion(rect.toAlignedRect()) - sceneRect().toRect();
        for (const QRect& r : bars) painter->fillRect(r, Qt::black);
    }

    void paintEvent(QPaintEvent* event) override {
        QGraphicsView::paintEvent(event);
        if (painted_) {
            auto once = std::move(painted_);
            painted_ = nullptr;
            once();
        }
    }

  private:
    std::function<void()> painted_;
};

// The screen is kept as a picture at the device's resolution (the item's cache); when parts
// of it change, the cache is redrawn clipped to them. Rendered here is that region itself, not
// its bounding rect: with live meters spread over the screen the bounding rect is most of it,
// and every widget in it would be painted each frame.
class screen_proxy final : public QGraphicsProxyWidget {
  public:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override {
        QWidget* screen = this->widget();
        if (!screen || !painter->hasClipping()) {
            QGraphicsProxyWidget::paint(painter, option, widget);
            return;
        }
        // A pixel of slack: the clip's rects, scaled back, may round inwards.
        QRegion region;
        for (const QRect& r : painter->clipRegion()) region += r.adjusted(-1, -1, 1, 1);
        region &= screen->rect();
        if (region.isEmpty()) return;
        const QTransform to_px = painter->worldTransform();
        if (painter->device()->devicePixelRatio() == 1 && to_px.type() <= QTransform::TxScale &&
            to_px.m11() > 1) {
            // The widgets are drawn clipped to the painter's clip taken to the screen's
            // coordinates and back, which, enlarged, can round an edge inwards by a pixel and
            // leave it unpainted: the clip is widened by that much. Qt copies only the
            // changed pixels into the picture.
            painter->resetTransform();
            const int grow = 1 + static_cast<int>(std::ceil(to_px.m11() / 2));
            QRegion widened;
            for (const QRect& px : painter->clipRegion())
                widened += px.adjusted(-grow, -grow, grow, grow);
            painter->setClipRegion(widened);
            painter->setWorldTransform(to_px);
        }
        screen->render(painter, region.boundingRect().topLeft(), region);
    }
};

}  // namespace

host_window::host_window(QWidget* parent) : QWidget(parent) {
    setWindowTitle("QX-R90");
    resize(WIDTH, HEIGHT);
    setAttribute(Qt::WA_OpaquePaintEvent);

    surface_ = new QWidget(this);
    surface_->setFixedSize(WIDTH, HEIGHT);
    root_ = new QWidget(surface_);
    root_->setGeometry(0, 0, WIDTH, HEIGHT);
    root_layout_ = new QVBoxLayout(root_);
    root_layout_->setContentsMargins(0, 0, 0, 0);
    root_layout_->setSpacing(0);

    frame_timer_ = new QTimer(this);
    frame_timer_->setSingleShot(true);
    frame_timer_->setTimerType(Qt::PreciseTimer);
    connect(frame_timer_, &QTimer::timeout, this, [this] {
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    });

    // The wheel is seen before any widget: the control under the pointer or the selected one.
    qApp->installEventFilter(this);
}

bool host_window::event(QEvent* event) {
    // Changes come datagram by datagram, and a flood of them (a full read, a recall, another
    // client sweeping faders) would otherwise paint once per datagram, each paint costing far
    // more than handling it. Requests sooner than a frame after the last are painted together.
    if (event->type() == QEvent::UpdateRequest) {
        const int wait = last_frame_.isValid() ? frame_wait_ms(last_frame_.elapsed()) : 0;
        if (wait > 0) {
            if (!frame_timer_->isActive()) frame_timer_->start(wait);
            return true;
        }
        frame_timer_->stop();
        last_frame_.start();
    }
    return QWidget::event(event);
}

// The scaling view, made the first time the window is not at the screen's own size: most runs
// never need it, and it costs start-up time.
void host_window::make_view() {
    if (scene_) return;
    // Qt's raster engine splits a fill or blit of many spans into jobs for the global thread
    // pool, and the item cache copies each frame's changed region (a meter's rectangle times
    // every live meter) that way: with a worker per core, each frame woke many threads for a
    // few microseconds of work each. One worker does that work with one hand-off; nothing
    // else of the program uses the pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    scene_ = new QGraphicsScene(this);
    scene_->setSceneRect(0, 0, WIDTH, HEIGHT);
    proxy_ = new screen_proxy;
    proxy_->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    scene_->addItem(proxy_);
    auto* view = new screen_view(scene_, this, [this] { painted(); });
    view_ = view;
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setAlignment(Qt::AlignCenter);
    view_->viewport()->setAutoFillBackground(false);
    view_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    view_->setRenderHints(QPainter::SmoothPixmapTransform);
    // The one item paints inside its bounds; the usual two pixels of slack around every
    // update would repaint a meter's neighbours with each step.
    view_->setOptimizationFlags(QGraphicsView::DontAdjustForAntialiasing);
}

host_window::~host_window() {
    qApp->removeEventFilter(this);
    // Out of the scene first: the proxy watches the screen and would hear it go.
    if (scaled()) proxy_->setWidget(nullptr);
    delete surface_;
    delete view_;
    delete scene_;
}

void host_window::show_by_screen_size() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, WIDTH, HEIGHT);
    if (avail.width() >= WIDTH && avail.height() >= HEIGHT) {
        resize(WIDTH, HEIGHT);
        move(centred_origin(avail, {WIDTH, HEIGHT}));
        show();
    } else {
        // Without a window manager a maximise request does nothing: fill the free area first.
        setGeometry(avail);
        showMaximized();
    }
}

QPoint host_window::surface_origin() const {
    if (!scaled()) return surface_->pos();
    return view_->mapFromScene(QPointF(0, 0)) + view_->pos();
}

bool host_window::scaled() const {
    return proxy_ && proxy_->widget() == surface_;
}

// At its own size the screen is a plain child of the window: drawing through the view renders
// the whole widget tree for every update, several times the CPU with live meters.
// At any other scale it is drawn through the view.
void host_window::resizeEvent(QResizeEvent*) {
    scale_ = fit_scale(size());
    if (scale_ == 1.0) {
        if (scaled()) {
            proxy_->setWidget(nullptr);
            surface_->setParent(this);
            view_->hide();
        }
        surface_->move(centred_origin(rect(), surface_->size()));
        surface_->show();
        return;
    }
    if (!scaled()) {
        make_view();
        surface_->setParent(nullptr);
        proxy_->setWidget(surface_);
    }
    view_->setGeometry(rect());
    view_->setTransform(QTransform::fromScale(scale_, scale_));
    view_->centerOn(WIDTH / 2.0, HEIGHT / 2.0);
    view_->show();
}

void host_window::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    painted();
}

void host_window::painted() {
    if (painted_) return;
    painted_ = true;
    emit first_frame();
}

void host_window::closeEvent(QCloseEvent* event) {
    app.quit_requested = 1;
    event->accept();
    QApplication::quit();
}

void host_window::toggle_full_screen() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

bool host_window::is_ours(const QWidget* w) const {
    return w && (w->window() == this || w->window() == surface_);
}

// The widget of the screen at a point of `watched`: through the scaling for the view itself.
QWidget* host_window::under_pointer(QWidget* watched, QPointF at, QPoint* local) const {
    *local = at.toPoint();
    if (!view_ || watched != view_->viewport()) return watched;
    const QPoint in_screen = view_->mapToScene(at.toPoint()).toPoint();
    QWidget* w = surface_->childAt(in_screen);
    if (!w) w = surface_;
    *local = w->mapFrom(surface_, in_screen);
    return w;
}

bool host_window::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // F11 toggles full screen, as kiosk touch screens need; the key is nobody else's.
        auto* w = qobject_cast<QWidget*>(watched);
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() != Qt::Key_F11 || !is_ours(w) || ke->isAutoRepeat()) return false;
        toggle_full_screen();
        return true;
    }
    if (event->type() != QEvent::Wheel) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!is_ours(w)) return false;
    auto* we = static_cast<QWheelEvent*>(event);
    QPoint at;
    QWidget* under = under_pointer(w, we->position(), &at);
    int notches = wheel_take_notches(wheel_units_, we->angleDelta().y());
    const int step = notches > 0 ? +1 : -1;
    const bool fine = we->modifiers().testFlag(Qt::ControlModifier);
    for (int i = 0; i < std::abs(notches); ++i)
        if (!wheel_offer(under, at, step, fine)) encoder_step(0, step, fine);
    return true;
}
