#include "pages/device_list_overlay.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "core/app_state.h"
#include "core/assets.h"
#include "link/transport.h"
#include "protocol/outbound.h"
#include "widgets/paint_util.h"
#include "widgets/strip_parts.h"
#include "widgets/theme.h"
#include "widgets/ui_kit.h"

namespace {

constexpr int DIM_OPA = 150;
constexpr int PANEL_WIDTH = 560;
constexpr int PANEL_PAD = 16;
constexpr int PANEL_GAP = 12;
constexpr int PANEL_RADIUS = 8;
constexpr int LIST_PAD = 4;
constexpr int LIST_GAP = 4;
constexpr int ROW_BUTTON_WIDTH = 160;
constexpr int ENTRY_HEIGHT = 48;
constexpr int ENTRY_PAD = 12;
constexpr int ENTRY_GAP = 8;
constexpr int ENTRY_RADIUS = 4;
constexpr int TITLE_FONT = 24;
constexpr int TEXT_FONT = 20;
constexpr int ADDRESS_FONT = 16;

device_discovery_fn discovery;
QPointer<device_list_overlay> the_list;

int discover(device_list& list) {
    return discovery ? discovery(list) : discovery_run(list);
}

strip_button* panel_button(const char* text, QWidget* parent) {
    auto* b = new strip_button(QString::fromUtf8(text), parent);
    b->setFont(font_get(TEXT_FONT));
    b->set_background(palette_main(PALETTE_BLUE), palette_darken(PALETTE_BLUE, 2));
    b->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(b, ROW_BUTTON_WIDTH, SIZE_CONTENT);
    return b;
}

QWidget* flex_row(QWidget* parent, int main) {
    auto* row = new QWidget(parent);
    box_style(row, size_pct(100), SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, main, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    return row;
}

}  // namespace

void device_list_set_discovery(device_discovery_fn discover) {
    discovery = std::move(discover);
}

// ---- device_button --------------------------------------------------------------------------

device_button::device_button(const device_entry& entry, QWidget* parent)
    : QAbstractButton(parent), address_(entry.address), name_(QString::fromUtf8(entry.name)) {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(font_get(TEXT_FONT));
    const QString address = QString::fromUtf8(device_address_text(address_));
    address_text_ = name_.isEmpty() ? address : QStringLiteral("(%1)").arg(address);
    setText(name_);
}

QSize device_button::sizeHint() const {
    return {PANEL_WIDTH - 2 * PANEL_PAD, ENTRY_HEIGHT};
}

void device_button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_box(p, rect(),
              {rgb565(isChecked() ? COLOR_CHECKED_GREEN : COLOR_PANEL),
               Qt::transparent,
               0,
               ENTRY_RADIUS,
               {}});
    QRect text_area = rect().adjusted(ENTRY_PAD, 0, -ENTRY_PAD, 0);
    if (!name_.isEmpty()) {
        p.setFont(font());
        p.setPen(rgb565(COLOR_WHITE));
        const QString shown =
            QFontMetrics(font()).elidedText(name_, Qt::ElideRight, text_area.width() / 2);
        p.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, shown);
        text_area.setLeft(text_area.left() + QFontMetrics(font()).horizontalAdvance(shown) +
                          ENTRY_GAP);
        p.setFont(font_get(ADDRESS_FONT));
        p.setPen(rgb565(COLOR_GREY));
    } else {
        p.setPen(rgb565(COLOR_WHITE));
    }
    p.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, address_text_);
}

// ---- device_list_overlay ----------------------------------------------------------------------

device_list_overlay::device_list_overlay(QWidget* screen) : QWidget(nullptr) {
    setObjectName(QStringLiteral("device_list"));
    obj_set_floating(this, true);
    setParent(screen);
    box_style(this, size_pct(100), size_pct(100), 0, DIM_OPA, COLOR_BLACK, 0, 0);

    panel_ = new QWidget(this);
    obj_set_floating(panel_, true);
    box_style(panel_, PANEL_WIDTH, SIZE_CONTENT, PANEL_PAD, OPA_COVER, COLOR_BAR, PANEL_RADIUS, 1);
    obj_set_border(panel_, 1, rgb565(COLOR_SEPARATOR), OPA_COVER);
    flex_setup(panel_, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    obj_align(panel_, ALIGN_CENTER, 0, 0);

    QWidget* title_row = flex_row(panel_, FLEX_SPACE_BETWEEN);
    auto* title = new QLabel(QStringLiteral("Device List:"), title_row);
    title->setFont(font_get(TITLE_FONT));
    obj_set_text_color(title, rgb565(COLOR_WHITE));
    refresh_ = panel_button("Refresh", title_row);

    auto* scroll = new QScrollArea(panel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    box_style(scroll, size_pct(100), DEVICE_LIST_HEIGHT, LIST_PAD, OPA_COVER, COLOR_DIALOG,
              ENTRY_RADIUS, 0);
    // A thin grey scroll bar like the pages' own, not the desktop style's.
    scroll->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: #9E9E9E; border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    list_ = new QWidget();
    flex_setup(list_, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_START, LIST_GAP);
    scroll->setWidget(list_);
    list_->setAutoFillBackground(false);  // setWidget turned it on

    QWidget* button_row = flex_row(panel_, FLEX_SPACE_EVENLY);
    connect_ = panel_button("Connect", button_row);
    demo_ = panel_button("Demo", button_row);

    selection_ = radio_group_create(nullptr, 0);
    connect(refresh_, &QAbstractButton::clicked, this, [this] { refresh(); });
    connect(connect_, &QAbstractButton::clicked, this, [this] { connect_selected(); });
    connect(demo_, &QAbstractButton::clicked, this, [] { device_list_close(); });
}

device_list_overlay::~device_list_overlay() {
    radio_group_free(selection_);
}

void device_list_overlay::refresh() {
    device_list found;
    discover(found);
    fill(found);
}

void device_list_overlay::fill(const device_list& devices) {
    radio_group_add(selection_, nullptr, 0);
    for (device_button* b : buttons_)
        delete b;
    buttons_.clear();
    for (const device_entry& e : devices) {
        auto* b = new device_button(e, list_);
        obj_set_size(b, size_pct(100), ENTRY_HEIGHT);
        b->show();
        buttons_.push_back(b);
    }
    std::vector<QWidget*> members(buttons_.begin(), buttons_.end());
    radio_group_add(selection_, members.data(), static_cast<int>(members.size()));
    // The list's height follows its buttons, so that the scroll area can scroll them.
    const int n = static_cast<int>(buttons_.size());
    list_->setMinimumHeight(n ? n * ENTRY_HEIGHT + (n - 1) * LIST_GAP : 0);
}

void device_list_overlay::connect_selected() {
    for (device_button* b : buttons_) {
        if (!b->isChecked()) continue;
        const uint32_t address = b->address();
        peer_address_set(address);
        full_read();
        device_list_close();
        return;
    }
}

// ---- Public -----------------------------------------------------------------------------------

void device_list_open() {
    peer_address_set(0);
    app.link_online = 0;
    all_pending_drop();
    if (the_list) {
        the_list->show();
        ui_screen_raise(the_list);
        return;
    }
    QWidget* screen = ui_screen();
    if (!screen) return;
    auto* list = new device_list_overlay(screen);
    list->show();
    ui_screen_raise(list);
    the_list = list;
    call_later(
        [](void*, QWidget* object) {
            if (object && object == the_list.data()) the_list->refresh();
        },
        nullptr, list, DEVICE_LIST_FIRST_DISCOVERY_MS);
}

bool device_list_is_open() {
    return !the_list.isNull();
}

device_list_overlay* device_list_get() {
    return the_list;
}

void device_list_close() {
    device_list_overlay* list = the_list;
    if (!list) return;
    the_list = nullptr;
    // Closing may start inside one of the list's own click handlers.
    list->hide();
    list->deleteLater();
}
