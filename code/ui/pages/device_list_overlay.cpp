/*
 * Shows the dialog that finds mixers on the network and connects to one of them, chosen from the
 * list or typed as an address. A discovery pass feeds its replies into a roster, and fill turns
 * the roster into radio buttons, with the last used address first. Both ways of connecting go
 * through device_list_connect, which sets the peer and starts the full read, after which the list
 * is hidden at once and deleted later. Writing the address to the settings file is put off in the
 * same way, so a waiting address is shared state that must be flushed before the program ends.
 */
#include "pages/device_list_overlay.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "core/app_state.h"
#include "core/assets.h"
#include "core/lang.h"
#include "kit/paint_util.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "link/transport.h"
#include "pages/offline_choice.h"
#include "platform/settings.h"
#include "protocol/outbound.h"
#include "values/value_parse.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/text_fit.h"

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
constexpr int ADDRESS_BOX_HEIGHT = 44;
constexpr int ADDRESS_BOX_WIDTH = 260;
constexpr const char* ADDRESS_PLACEHOLDER = "e.g. 192.0.2.20";

// When set, a pass calls this function and has its whole result on return; otherwise the discovery
// thread is used.
device_discovery_fn discovery;
// The list now open. The closing paths clear it before the widget is gone, so a list on its way
// out no longer counts as open and a new one can be made beside it.
QPointer<device_list_overlay> the_list;

strip_button* panel_button(const char* text, QWidget* parent) {
    auto* b = new strip_button(QString::fromUtf8(text), parent);
    b->setFont(font_get(TEXT_FONT));
    b->set_background(palette_main(PALETTE_BLUE), palette_darken(PALETTE_BLUE, 2));
    b->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(b, ROW_BUTTON_WIDTH, SIZE_CONTENT);
    return b;
}

QWidget* flex_row(QWidget* parent, int main) {
    return flex_box(parent, size_pct(100), SIZE_CONTENT, FLEX_ROW, main, FLEX_CENTER, PANEL_GAP);
}

// The address connected to, until it is written to the settings file.
std::string address_to_remember;

void remember_address() {
    // Empty means nothing is waiting. Clearing after the write lets the delayed call, last_address
    // and device_list_finish all come here, with only the first of them writing.
    if (address_to_remember.empty()) return;
    settings_set_last_address(address_to_remember.c_str());
    address_to_remember.clear();
}

// After a connect the list leaves the screen at once and its widgets are taken down once the
// read is over: a deferred delete would come before the read's first batch, and on any later
// pass it would hold up an answer (it takes several round trips of a loopback read).
void close_after_connect() {
    device_list_overlay* list = the_list;
    if (!list) return;
    // Cleared while the widget still exists, so that opening the list again during the delay
    // builds a new one instead of showing one about to be deleted.
    the_list = nullptr;
    list->hide();
    call_later([](void*, QWidget* w) { delete w; }, nullptr, list, AFTER_CONNECT_MS);
}

// The remembered address, when the file holds a usable one.
std::optional<uint32_t> last_address() {
    remember_address();  // one still waiting to be written is the latest
    const std::string text = settings_get_last_address();
    return device_ipv4(text.c_str());
}

}  // namespace

void device_list_set_discovery(device_discovery_fn discover) {
    discovery = std::move(discover);
}

// ---- device_button --------------------------------------------------------------------------

device_button::device_button(const device_entry& entry, QWidget* parent)
    : QAbstractButton(parent), address_(entry.address) {
    setCheckable(true);
    // A tap must not take the keyboard focus from whatever holds it.
    setFocusPolicy(Qt::NoFocus);
    setFont(font_get(TEXT_FONT));
    set_name(QString::fromUtf8(entry.name));
}

void device_button::set_name(const QString& name) {
    name_ = name;
    const QString address = QString::fromUtf8(device_address_text(address_));
    address_text_ = name_.isEmpty() ? address : QStringLiteral("(%1)").arg(address);
    setText(name_);
    update();
}

QSize device_button::sizeHint() const {
    // 560 less 16 of padding on each side gives 528 by 48.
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
        // The name gets at most half of the text width, so a long one cannot push the address out
        // of the row. At the hinted width of 528 the text area is 504 and the name is fitted to
        // 252.
        const text_fit_result shown = text_fit(name_, font(), text_area.width() / 2);
        p.setFont(shown.font);
        p.setPen(rgb565(COLOR_WHITE));
        p.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, shown.text);
        // The address starts where the name as actually drawn ends, so it is measured with the
        // fitted font and text, not the originals.
        text_area.setLeft(text_area.left() +
                          QFontMetrics(shown.font).horizontalAdvance(shown.text) + ENTRY_GAP);
        p.setFont(font_get(ADDRESS_FONT));
        // Grey is lost on the green of the checked entry; black reads there.
        p.setPen(rgb565(isChecked() ? COLOR_BLACK : COLOR_GREY));
    } else {
        // The painter still has the button's own font here, so an address standing alone is drawn
        // at the size of a name.
        p.setPen(rgb565(COLOR_WHITE));
    }
    p.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, address_text_);
}

// ---- device_list_overlay ----------------------------------------------------------------------

device_list_overlay::device_list_overlay(QWidget* screen) : QWidget(nullptr) {
    setObjectName(QStringLiteral("device_list"));
    // Marked floating while it has no parent yet, so the screen receives it with the mark already
    // set.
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
    searching_ = new QLabel(title_row);
    searching_->setTextFormat(Qt::PlainText);
    searching_->setText(QString::fromUtf8(::tr("正在搜索…")));
    searching_->setFont(font_get(TEXT_FONT));
    obj_set_text_color(searching_, rgb565(COLOR_GREY));
    searching_->hide();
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

    // Connect by address, for data centers the broadcast does not reach.
    QWidget* address_row = flex_row(panel_, FLEX_START);
    auto* address_label = new QLabel(QStringLiteral("Connect to address:"), address_row);
    address_label->setFont(font_get(TEXT_FONT));
    obj_set_text_color(address_label, rgb565(COLOR_WHITE));
    address_box_ = new box_label(QString(), address_row);
    address_box_->setObjectName(QStringLiteral("address_box"));
    address_box_->setFont(font_get(TEXT_FONT));
    address_box_->set_look({rgb565(COLOR_DIALOG), rgb565(COLOR_SEPARATOR), 1, ENTRY_RADIUS,
                            QMargins(ENTRY_PAD, 0, ENTRY_PAD, 0)});
    address_box_->set_alignment(Qt::AlignLeft | Qt::AlignVCenter);
    address_box_->set_clickable(true);
    obj_set_size(address_box_, ADDRESS_BOX_WIDTH, ADDRESS_BOX_HEIGHT);
    if (std::optional<uint32_t> last = last_address())
        address_box_->set_text(QString::fromUtf8(device_address_text(*last)));
    // The colour is chosen while an unset box is still empty; once the placeholder is in, the text
    // could no longer tell the two cases apart.
    address_box_->set_text_color(rgb565(address_box_->text().isEmpty() ? COLOR_GREY : COLOR_WHITE));
    if (address_box_->text().isEmpty()) address_box_->set_text(ADDRESS_PLACEHOLDER);
    address_notice_ = new QLabel(panel_);
    address_notice_->setTextFormat(Qt::PlainText);  // it quotes what was typed
    address_notice_->setFont(font_get(ADDRESS_FONT));
    address_notice_->setFixedWidth(PANEL_WIDTH - 2 * PANEL_PAD);
    address_notice_->setAlignment(Qt::AlignCenter);
    obj_set_text_color(address_notice_, rgb565(COLOR_ERROR));
    address_notice_->hide();

    QWidget* button_row = flex_row(panel_, FLEX_SPACE_EVENLY);
    connect_ = panel_button("Connect", button_row);
    demo_ = panel_button("Demo", button_row);

    // Starts empty; fill adds the device buttons as they are made.
    selection_ = radio_group_create(nullptr, 0);
    connect(refresh_, &QAbstractButton::clicked, this, [this] { refresh(); });
    connect(connect_, &QAbstractButton::clicked, this, [this] { connect_selected(); });
    connect(demo_, &QAbstractButton::clicked, this, [] {
        offline_demo_start();
        device_list_close();
    });
    connect(address_box_, &box_label::clicked, this, [this] {
        // The placeholder is ordinary text in the box, so it is recognised by comparison and the
        // entry starts empty instead of offering the example for editing.
        const bool placeholder = address_box_->text() == QLatin1String(ADDRESS_PLACEHOLDER);
        const QByteArray initial = placeholder ? QByteArray() : address_box_->text().toUtf8();
        // Enter connects; a tap outside the box or Escape leaves everything as it was.
        text_entry_begin(
            [this](QWidget*, uint16_t, int, void*, const char* text) { connect_typed(text); },
            std::nullopt, address_box_, 0xFFFF, 0, nullptr, initial.constData());
    });
}

device_list_overlay::~device_list_overlay() {
    // The group needs its own release; the child widgets are deleted by Qt with their parent.
    radio_group_free(selection_);
}

void device_list_overlay::refresh() {
    // One pass at a time, so a second tap on Refresh changes nothing. Every way out below must
    // therefore reach pass_done, directly or through take_replies, or the flag would stay set and
    // no later refresh would start.
    if (pass_running_) return;  // the running pass goes on
    pass_running_ = true;
    roster_.pass_begun();
    searching_->show();
    if (discovery) {
        device_list found;
        discovery(found);
        for (const device_entry& e : found)
            roster_.seen(e);
        pass_done();
        return;
    }
    // Made at the first pass and kept for the later ones.
    if (!discovery_) discovery_ = std::make_unique<discovery_thread>();
    // A pass that cannot start still ends properly: the list is filled from the roster and the
    // searching text goes away.
    if (!discovery_->start()) {
        pass_done();
        return;
    }
    // The timer fetches what the thread has gathered, so buttons are made and deleted only on the
    // user-interface thread. It is created once and restarted for each pass.
    if (!take_timer_) {
        take_timer_ = new QTimer(this);
        take_timer_->setInterval(DEVICE_LIST_TAKE_MS);
        connect(take_timer_, &QTimer::timeout, this, [this] { take_replies(); });
    }
    take_timer_->start();
}

void device_list_overlay::take_replies() {
    device_list arrived;
    const bool ended = discovery_->take(arrived);
    // In the loop below seen comes first in the expression on purpose: with changed in front, the
    // short circuit would skip the roster for every device after the first change.
    bool changed = false;
    for (const device_entry& e : arrived)
        changed = roster_.seen(e) || changed;
    // The last batch has already gone into the roster at this point. The end of a pass fills the
    // list even when this batch brought nothing new, since ending the pass may itself alter the
    // roster.
    if (ended) {
        take_timer_->stop();
        pass_done();
    } else if (changed) {
        fill(roster_.devices());
    }
}

void device_list_overlay::pass_done() {
    // Must come before fill, which is to show the roster as it stands after the pass.
    roster_.pass_ended();
    fill(roster_.devices());
    searching_->hide();
    pass_running_ = false;
}

void device_list_overlay::fill(const device_list& found) {
    device_list devices;
    if (std::optional<uint32_t> last = last_address()) {
        device_entry first;
        first.address = *last;
        // Stands in as the name until the device itself is found; its own entry then replaces this
        // one whole. The copy is cut to the array and stays terminated.
        std::snprintf(first.name, sizeof first.name, "%s", DEVICE_LIST_LAST_USED);
        for (const device_entry& e : found)
            if (e.address == *last) first = e;
        devices.push_back(first);
    }
    // The first entry is skipped here so that no address appears twice; the empty test guards
    // front() when there is no remembered address.
    for (const device_entry& e : found)
        if (devices.empty() || e.address != devices.front().address) devices.push_back(e);

    // New mixers are added below the shown ones, which keep their place, so that a tap in
    // progress still lands on its button. When one went, the list is built anew.
    bool kept = buttons_.size() <= devices.size();
    // The shown buttons must match the start of the new list, address by address. Shown .20, .10
    // against .20, .10, .30 keeps both and adds one; against .20, .30 everything is rebuilt. The
    // size test above keeps devices[i] in range.
    for (size_t i = 0; kept && i < buttons_.size(); ++i)
        kept = buttons_[i]->address() == devices[i].address;
    // Filled only for a rebuild, since kept buttons hold their own checked state.
    std::optional<uint32_t> checked;
    if (!kept) {
        for (device_button* b : buttons_)
            if (b->isChecked()) checked = b->address();
        radio_group_add(selection_, nullptr, 0);
        for (device_button* b : buttons_)
            delete b;
        buttons_.clear();
    }
    // A device can be renamed, or the last used one answer with its real name, without its address
    // changing. After a rebuild there are no buttons left and this loop does nothing.
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->set_name(QString::fromUtf8(devices[i].name));
    std::vector<QWidget*> added;
    for (size_t i = buttons_.size(); i < devices.size(); ++i) {
        auto* b = new device_button(devices[i], list_);
        obj_set_size(b, size_pct(100), ENTRY_HEIGHT);
        // Qt does not show a child by itself when it is added to a parent that is already visible.
        b->show();
        buttons_.push_back(b);
        added.push_back(b);
    }
    if (!added.empty()) radio_group_add(selection_, added.data(), static_cast<int>(added.size()));
    // The selection follows the address through a rebuild. If that device is gone nothing is
    // selected, and Connect does nothing until another is chosen.
    if (checked)
        for (device_button* b : buttons_)
            if (b->address() == *checked) radio_group_select(selection_, b);
    // The list's height follows its buttons, so that the scroll area can scroll them.
    const int n = static_cast<int>(buttons_.size());
    // Three buttons need 3 * 48 + 2 * 4 = 152; an empty list needs 0, not the -4 the formula would
    // give.
    list_->setMinimumHeight(n ? n * ENTRY_HEIGHT + (n - 1) * LIST_GAP : 0);
}

void device_list_overlay::connect_selected() {
    for (device_button* b : buttons_) {
        // With nothing checked the loop runs out and the list stays open.
        if (!b->isChecked()) continue;
        const uint32_t address = b->address();
        device_list_connect(address);
        close_after_connect();
        return;
    }
}

void device_list_overlay::connect_typed(const char* typed) {
    // Blanks around a pasted address are no part of it.
    const QString text = QString::fromUtf8(typed).trimmed();
    std::optional<uint32_t> address = device_ipv4(text.toUtf8().constData());
    // The box takes the trimmed text even when it is not an address, so the next tap offers it for
    // correction.
    address_box_->set_text(text);
    address_box_->set_text_color(rgb565(COLOR_WHITE));
    // Nothing is connected and the list stays open. Typed text of 25 characters is quoted as its
    // first 19 and an ellipsis; up to 20 are quoted whole.
    if (!address) {
        // One line inside the panel, however long the typed text.
        const QString shown = text.size() > 20 ? text.left(19) + QChar(0x2026) : text;
        address_notice_->setText(
            QStringLiteral("\"%1\" is not a device's IPv4 address (like 192.0.2.20).")
                .arg(shown));
        address_notice_->show();
        return;
    }
    address_notice_->hide();
    device_list_connect(*address);
    close_after_connect();
}

// ---- Public -----------------------------------------------------------------------------------

void device_list_open() {
    // Opening the list gives up the present connection: no peer, link marked down, unsent requests
    // dropped. This comes before the early returns, so it happens as well when the list is already
    // open or there is no screen.
    peer_address_set(0);
    app.link_online = 0;
    all_pending_drop();
    // An open list is only brought to the front; it keeps its entries and no new pass is started.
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
            // The list may have been closed, or closed and replaced, during the delay; only the
            // one this call was made for, and only while it is current, is refreshed.
            if (object && object == the_list.data()) the_list->refresh();
        },
        nullptr, list, DEVICE_LIST_FIRST_DISCOVERY_MS);
}

void device_list_connect(uint32_t address) {
    offline_connect_begin();
    // Must be set before full_read, whose requests go to this peer.
    peer_address_set(address);
    full_read();
    // Written once the read is over: the file's safe write waits for the disk (a millisecond
    // here, far more on a memory card), and every answer of the read would wait behind it.
    address_to_remember = device_address_text(address);
    // Tied to no widget, because the list is being taken down meanwhile. After two quick connects
    // the first call writes the newer address and the second finds nothing to do.
    call_later([](void*, QWidget*) { remember_address(); }, nullptr, nullptr, AFTER_CONNECT_MS);
}

void device_list_finish() {
    // Without this, an address connected to less than AFTER_CONNECT_MS before the end of the
    // program would be lost.
    remember_address();
}

void device_list_reset() {
    // Drops the waiting address without writing it, so a delayed call still to come leaves the
    // settings file alone.
    address_to_remember.clear();
}

bool device_list_is_open() {
    // False as soon as closing has begun, even though the widget may exist a little longer.
    return !the_list.isNull();
}

device_list_overlay* device_list_get() {
    return the_list;
}

void device_list_close() {
    device_list_overlay* list = the_list;
    if (!list) return;
    // Cleared first, so the list counts as closed at once and a second close does nothing.
    the_list = nullptr;
    // Closing may start inside one of the list's own click handlers.
    obj_close_later(list);
}
