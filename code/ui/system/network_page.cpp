/*
 * Builds a scrolling settings page from one record of widget pointers, which the click handlers,
 * the incoming key=value replies and the text entry all share. Showing the page sends a query; the
 * replies arrive one key at a time in network_page_apply, are written into the labels, and end in
 * refresh_fields, which works out again what is enabled and visible from the check buttons. Taps
 * on fields edit the label texts or the plain key strings beside them, and the OK buttons read
 * those back to form a command. The network list is an overlay on the same page, filled by a scan
 * reply. Short notices lie on the screen itself, outside the page, and delete themselves.
 */
#include "system/network_page.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/paint_util.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "protocol/kv.h"
#include "protocol/outbound.h"
#include "system/sys_parts.h"
#include "values/value_parse.h"
#include "widgets/check_button.h"
#include "widgets/image_view.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"

namespace {

constexpr int COLUMN_PAD = 12;
constexpr int COLUMN_GAP = 12;
constexpr int OK_WIDTH = 160;
constexpr int STATUS_BOX_SIZE = 48;
constexpr int PANELS_HEIGHT = 400;
constexpr int LIST_WIDTH = 560;
constexpr int LIST_HEIGHT = 300;
constexpr int LIST_PAD = 16;
constexpr int LIST_GAP = 12;
constexpr int LIST_RADIUS = 8;
constexpr int LIST_DIM_OPA = 150;
constexpr int ENTRY_PAD = 8;
constexpr int NOTICE_PAD = 16;
constexpr int NOTICE_RADIUS = 8;
constexpr int NOTICE_SHADOW = 20;
constexpr uint16_t ENTRY_FLAGS = TEXT_ENTRY_COMMIT_OUTSIDE | TEXT_ENTRY_ALLOW_EMPTY;

// These four arrays share one index with the wired and sta fields of the record: 0 address, 1
// netmask, 2 gateway, 3 DNS. A reply for WIFI_DNS matches WIFI_KEYS[3] and so lands in sta[3];
// reordering one array alone would put values in the wrong row.
const char* const ADDRESS_NAMES[4] = {"IP地址:", "子网掩码:", "默认网关:", "DNS服务器:"};
const char* const ADDRESS_START[4] = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "8.8.8.8"};
const char* const WIRED_KEYS[4] = {"ETH_IP", "ETH_NETMASK", "ETH_GATEWAY", "ETH_DNS"};
const char* const WIFI_KEYS[4] = {"WIFI_IP", "WIFI_NETMASK", "WIFI_GATEWAY", "WIFI_DNS"};

// Clears itself when the page widget is destroyed, so late replies find no page instead of a
// dangling pointer.
QPointer<QWidget> the_page;

// Declared early because the functions above its definition, at the end of the file, call it.
QWidget* notice_box(const QString& text, uint16_t color);

network_page_state* state_of(QWidget* page) {
    return page_record<network_page_state>(page);
}

std::string text_of(const QLabel* l) {
    return l->text().toStdString();
}

// Registers the label for retranslate: the two vectors grow together, so index i in one belongs to
// index i in the other. The source pointer itself is stored, not the text, so it must outlive the
// page; the callers pass string literals or entries of ADDRESS_NAMES.
QLabel* name_label(network_page_state* st, const char* source, QWidget* parent) {
    QLabel* l = sys_label(tr(source), parent);
    obj_set_width(l, SYS_NAME_WIDTH);
    st->name_labels.push_back(l);
    st->name_sources.push_back(source);
    return l;
}

// Bytes a field may take: what its command leaves beside the other field's text.
using room_fn = std::function<int()>;

// Opens the text entry over a field; `secret` fields are typed masked and shown as stars.
void edit_field(QLabel* field, std::string* secret, bool address, const room_fn& room) {
    // A secret field's label holds stars, so the entry has to start from the real text.
    const std::string initial = secret ? *secret : text_of(field);
    uint16_t flags = ENTRY_FLAGS;
    if (secret) flags |= TEXT_ENTRY_PASSWORD;
    text_entry_begin(
        [secret, address](QWidget* target, uint16_t, int, void*, const char* text) {
            auto* l = static_cast<QLabel*>(target);
            // Returning here leaves the label as it was, so a rejected address does not replace
            // the previous one.
            if (address && !is_ipv4(text)) return;
            if (secret) {
                *secret = text;
                // The string and its stars change together; the commands are built from the
                // string, not from the label.
                l->setText(sys_stars(*secret));
            } else {
                l->setText(QString::fromUtf8(text));
            }
        },
        std::nullopt, field, 0, flags, nullptr, initial.c_str());
    // The room is asked for when the entry opens, so it reflects the other field's present text.
    // It can be negative when that text, perhaps from a reply, already takes more than the command
    // allows: a room of 60 less a 64 byte name gives -4, which becomes 0.
    if (room) text_entry_set_max_bytes(std::max(room(), 0));
}

// The handler keeps the raw field and secret pointers for later taps; the secrets are strings
// inside the page record, so they last as long as the page does. Without a room function the entry
// gets no byte limit from here.
void on_field_click(QLabel* field, std::string* secret, bool address, room_fn room = {}) {
    obj_on_click(field, [field, secret, address, room = std::move(room)] {
        edit_field(field, secret, address, room);
    });
}

// Counts UTF-8 bytes, the unit of the command limit, unlike char_count: "密码" is 6 bytes but 2
// characters.
int byte_count(const std::string& s) {
    return static_cast<int>(s.size());
}

// The name of the checked list entry, or "" when none is checked.
std::string chosen_network(network_page_state* st) {
    // The cast holds because network_page_wifi_list puts nothing but strip_button objects into
    // this group. The button's text is the network name itself, so it must not be decorated or
    // shortened.
    QWidget* chosen = radio_group_selected(st->list_group);
    return chosen ? static_cast<strip_button*>(chosen)->text().toStdString() : std::string();
}

// A command longer than the command buffer is never sent: the page says why.
bool command_fits(const std::optional<std::string>& text) {
    // Text of exactly KV_COMMAND_LIMIT bytes still passes. An absent text passes too, because this
    // function judges length alone; the decision is then left to the command function the caller
    // goes on to call.
    if (!text || static_cast<int>(text->size()) <= KV_COMMAND_LIMIT) return true;
    network_notice("名称和密码太长, 无法发送!", COLOR_ERROR);
    return false;
}

QWidget* address_rows(network_page_state* st, QWidget* parent, std::array<QLabel*, 4>& fields) {
    for (int i = 0; i < 4; ++i) {
        QWidget* row = sys_row(parent);
        name_label(st, ADDRESS_NAMES[i], row);
        fields[i] = sys_field(QString::fromUtf8(ADDRESS_START[i]), row);
        on_field_click(fields[i], nullptr, true);
    }
    return parent;
}

QWidget* column(QWidget* parent, int gap) {
    return flex_box(parent, size_pct(100), SIZE_CONTENT, FLEX_COLUMN, FLEX_START, FLEX_START, gap);
}

strip_button* ok_button(QWidget* parent) {
    strip_button* b = sys_button("OK", parent);
    obj_set_size(b, OK_WIDTH, SYS_BUTTON_HEIGHT);
    return b;
}

// Collects the addresses as they are shown, even with DHCP checked. The strings are placed in the
// caller's array, which stays alive until the command call that uses the result has returned.
kv_address address_of(const check_button* dhcp, const std::array<QLabel*, 4>& f,
                      std::array<std::string, 4>& keep) {
    for (int i = 0; i < 4; ++i)
        keep[i] = text_of(f[i]);
    return {dhcp->isChecked(), keep[0], keep[1], keep[2], keep[3]};
}

// Counts Unicode code points, so a character outside the basic plane counts as one, where
// QString::size would give two.
int char_count(const std::string& s) {
    return static_cast<int>(QString::fromStdString(s).toUcs4().size());
}

void list_hide(network_page_state* st) {
    st->list_overlay->hide();
}

void list_show(network_page_state* st) {
    st->list_overlay->show();
    st->list_overlay->raise();
}

// Deletes the buttons immediately, so it must not be called from a signal of one of the entries.
// The vector is emptied afterwards because the next call would otherwise delete the same pointers
// again.
void list_clear(network_page_state* st) {
    radio_group_add(st->list_group, nullptr, 0);
    for (strip_button* b : st->list_entries)
        delete b;
    st->list_entries.clear();
}

// Built once with the page and then just shown and hidden, so the entries and the typed key
// survive closing it.
void build_list_overlay(network_page_state* st) {
    auto* o = new QWidget(st->page);
    obj_set_floating(o, true);
    box_style(o, size_pct(100), size_pct(100), 0, LIST_DIM_OPA, COLOR_BLACK, 0, 0);
    obj_align(o, ALIGN_CENTER, 0, 0);
    // The overlay covers the whole page, so a tap beside the panel lands here and closes the list.
    obj_on_click(o, [st] { list_hide(st); });
    st->list_overlay = o;

    auto* panel = new QWidget(o);
    obj_set_floating(panel, true);
    box_style(panel, LIST_WIDTH, SIZE_CONTENT, LIST_PAD, OPA_COVER, COLOR_DIALOG, LIST_RADIUS, 0);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, LIST_GAP);
    obj_align(panel, ALIGN_CENTER, 0, 0);
    obj_on_click(panel, [] {});  // taps on the panel do not close it
    st->list_panel = panel;

    QWidget* head = sys_row(panel);
    flex_setup(head, FLEX_ROW, FLEX_SPACE_BETWEEN, FLEX_CENTER, FLEX_CENTER, LIST_GAP);
    sys_label("SSID List:", head, 24);
    st->list_refresh = sys_button(tr("刷新"), head);
    obj_set_size(st->list_refresh, OK_WIDTH, SYS_BUTTON_HEIGHT);

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    box_style(scroll, size_pct(100), LIST_HEIGHT, 4, OPA_COVER, COLOR_PANEL, 4, 0);
    st->list_box = new QWidget();
    flex_setup(st->list_box, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 4);
    scroll->setWidget(st->list_box);
    // QScrollArea::setWidget turns the background fill on, so it has to be switched off after that
    // call, not before.
    st->list_box->setAutoFillBackground(false);

    QWidget* key_row = sys_row(panel);
    name_label(st, "密码:", key_row);
    st->list_key = sys_field(QString(), key_row);
    // The name and the password share one command, so the password gets what the checked name
    // leaves. The limit is fixed when the entry opens: checking a longer name afterwards can still
    // exceed it, which is why the confirm handler tests the finished command again.
    on_field_click(st->list_key, &st->list_key_text, false,
                   [st] { return kv_station_join_room() - byte_count(chosen_network(st)); });

    QWidget* buttons = sys_row(panel, 24);
    flex_setup(buttons, FLEX_ROW, FLEX_SPACE_EVENLY, FLEX_CENTER, FLEX_CENTER, 24);
    st->list_cancel = ok_button(buttons);
    st->list_confirm = ok_button(buttons);
    st->list_group = radio_group_create(nullptr, 0);

    // The old entries go at once, so the list stays empty until network_page_wifi_list brings the
    // answer.
    QObject::connect(st->list_refresh, &QAbstractButton::clicked, st, [st] {
        list_clear(st);
        wifi_scan_request();
    });
    QObject::connect(st->list_cancel, &QAbstractButton::clicked, st, [st] { list_hide(st); });
    // With nothing checked this just closes the list, like cancel. If the command is too long, the
    // notice appears, the station name on the page keeps its old text and nothing is sent, but the
    // list still closes; the typed key is kept for the next opening.
    QObject::connect(st->list_confirm, &QAbstractButton::clicked, st, [st] {
        if (radio_group_selected(st->list_group)) {
            const std::string ssid = chosen_network(st);
            if (command_fits(kv_station_join_text(ssid, st->list_key_text))) {
                st->sta_ssid->setText(QString::fromStdString(ssid));
                station_join_command(ssid, st->list_key_text);
            }
        }
        list_hide(st);
    });
    o->hide();
}

// Runs on every show, so a language change takes effect the next time the page appears. It is also
// where the two list buttons, created with the text "OK", get their real captions. Labels made
// directly with sys_label are not touched.
void retranslate(network_page_state* st) {
    for (size_t i = 0; i < st->name_labels.size(); ++i)
        st->name_labels[i]->setText(QString::fromUtf8(tr(st->name_sources[i])));
    st->wired_dhcp->setText(QString::fromUtf8(tr("自动获得IP地址")));
    st->sta_dhcp->setText(QString::fromUtf8(tr("自动获得IP地址")));
    st->list_refresh->setText(QString::fromUtf8(tr("刷新")));
    st->list_cancel->setText(QString::fromUtf8(tr("取消|设置")));
    st->list_confirm->setText(QString::fromUtf8(tr("确认")));
}

void set_dhcp_zeros(std::array<QLabel*, 4>& fields) {
    for (QLabel* f : fields)
        f->setText(QStringLiteral("0.0.0.0"));
}

// Creates the record first, as a child of the page, so it is destroyed with it; the signal
// connections name the record as context and end at the same time. Every widget that
// refresh_fields uses must exist before its call at the end.
void page_create(QWidget* page, int) {
    auto* st = new network_page_state(page);
    box_style(page, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(page, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 0);

    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    obj_set_size(scroll, size_pct(100), size_pct(100));
    scroll->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: #9E9E9E; border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    auto* content = new QWidget();
    obj_set_pad(content, COLUMN_PAD, COLUMN_PAD, COLUMN_PAD, COLUMN_PAD);
    flex_setup(content, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, COLUMN_GAP);
    scroll->setWidget(content);
    // As in the network list, this must follow setWidget, which turns the fill on.
    content->setAutoFillBackground(false);
    st->content = content;

    // Wired
    obj_set_width(name_label(st, "有线网线", content), SIZE_CONTENT);
    st->wired_dhcp = sys_check(tr("自动获得IP地址"), content);
    address_rows(st, column(content, COLUMN_GAP), st->wired);
    st->wired_ok = ok_button(content);

    auto* rule = new QWidget(content);
    box_style(rule, size_pct(100), 1, 0, OPA_COVER, COLOR_BUTTON_BORDER, 0, 0);

    // Wireless
    obj_set_width(name_label(st, "无线网络", content), SIZE_CONTENT);
    QWidget* mode_row = sys_row(content, 24);
    st->ap = sys_radio("AP", mode_row);
    st->station = sys_radio("Station", mode_row);
    auto* spacer = new QWidget(mode_row);
    obj_set_size(spacer, -1, 1);
    st->status_box = new QWidget(mode_row);
    box_style(st->status_box, STATUS_BOX_SIZE, STATUS_BOX_SIZE, 4, OPA_COVER, COLOR_BAR, 6, 0);
    flex_setup(st->status_box, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    st->status_icon = new image_view(st->status_box);
    st->status_icon->set_source("res/setting/png_icon_wifi_disconn.png");
    st->status_icon->set_recolor(rgb565(COLOR_ERROR));
    // Lets a tap on the icon reach the box around it, which carries the click handler.
    obj_set_clickable(st->status_icon, false);
    obj_on_click(st->status_box, [st] { list_show(st); });
    QWidget* members[] = {st->ap, st->station};
    st->mode = radio_group_create(members, 2);
    // Chosen before the handler is installed: the handler runs refresh_fields, and at this point
    // the panels and most of the fields it uses are still null.
    radio_group_select(st->mode, st->ap);
    radio_group_set_handler(st->mode, [st](radio_group*, QWidget*) { st->refresh_fields(); });

    st->panels = stack_view_create(content);
    // The panels float in the view, so it takes the height of the taller one.
    obj_set_size(stack_view_widget(st->panels), size_pct(100), PANELS_HEIGHT);

    st->ap_panel = column(nullptr, COLUMN_GAP);
    QWidget* r = sys_row(st->ap_panel);
    name_label(st, "WIFI名称:", r);
    st->ap_ssid = sys_field(QString(), r);
    // Name and key travel in one command, so each field may take what the other leaves, counted in
    // bytes. The key is measured by its real text, because its label holds one star per character
    // and would count too few bytes for non-ASCII text.
    on_field_click(st->ap_ssid, nullptr, false,
                   [st] { return kv_access_point_room() - byte_count(st->ap_key_text); });
    r = sys_row(st->ap_panel);
    name_label(st, "WIFI密码:", r);
    st->ap_key = sys_field(QString(), r);
    on_field_click(st->ap_key, &st->ap_key_text, false,
                   [st] { return kv_access_point_room() - byte_count(text_of(st->ap_ssid)); });
    st->ap_ok = ok_button(st->ap_panel);
    st->ap_ip = sys_label("IP: ", st->ap_panel);
    st->ap_url = sys_label("URL: ", st->ap_panel);
    stack_view_add(st->panels, st->ap_panel);

    st->station_panel = column(nullptr, COLUMN_GAP);
    r = sys_row(st->station_panel);
    name_label(st, "WIFI名称:", r);
    st->sta_ssid = sys_field(QString(), r);
    sys_field_set_enabled(st->sta_ssid, true);
    // The station name is not typed: it comes from the confirmed list entry or from an STA_SSID
    // reply. refresh_fields leaves this label out, so the setting made here is not overridden
    // there.
    obj_set_clickable(st->sta_ssid, false);
    st->sta_dhcp = sys_check(tr("自动获得IP地址"), st->station_panel);
    address_rows(st, column(st->station_panel, COLUMN_GAP), st->sta);
    st->sta_ok = ok_button(st->station_panel);
    stack_view_add(st->panels, st->station_panel);

    // Must come before the refresh_fields call below, which also enables the key field of the
    // list.
    build_list_overlay(st);

    QObject::connect(st->wired_dhcp, &QAbstractButton::toggled, st, [st](bool on) {
        if (on) set_dhcp_zeros(st->wired);
        st->refresh_fields();
    });
    QObject::connect(st->sta_dhcp, &QAbstractButton::toggled, st, [st](bool on) {
        if (on) set_dhcp_zeros(st->sta);
        st->refresh_fields();
    });
    QObject::connect(st->wired_ok, &QAbstractButton::clicked, st, [st] {
        std::array<std::string, 4> keep;
        wired_network_command(address_of(st->wired_dhcp, st->wired, keep));
    });
    QObject::connect(st->sta_ok, &QAbstractButton::clicked, st, [st] {
        std::array<std::string, 4> keep;
        station_address_command(address_of(st->sta_dhcp, st->sta, keep));
    });
    QObject::connect(st->ap_ok, &QAbstractButton::clicked, st, [st] {
        // The minimum is in characters, not bytes: "密码12" is 8 bytes long but has 4 characters, so
        // it is refused. The upper limit, checked below, is in bytes.
        if (char_count(st->ap_key_text) < NETWORK_KEY_MIN) {
            network_notice("密码至少要8个字符!", COLOR_ERROR);
            return;
        }
        const std::string ssid = text_of(st->ap_ssid);
        if (!command_fits(kv_access_point_text(ssid, st->ap_key_text))) return;
        access_point_command(ssid, st->ap_key_text);
    });
    the_page = page;
    st->refresh_fields();
}

// The fields keep their earlier contents until the replies to the query overwrite them one by one.
// The refresh comes after the translation because new texts can change the height of the column.
void page_show(QWidget* page) {
    network_page_state* st = state_of(page);
    if (!st) return;
    retranslate(st);
    list_hide(st);
    network_query();
    st->refresh_fields();
}

}  // namespace

// The two groups are released by hand; the widgets the record points to go with the page's widget
// tree.
network_page_state::~network_page_state() {
    radio_group_free(mode);
    radio_group_free(list_group);
}

// Derives enabled states, the visible panel and the scroll height purely from the check buttons
// and the layout, so it can be called repeatedly and in any order with the replies. Code that
// changes a check button with its signals blocked has to call it afterwards.
void network_page_state::refresh_fields() {
    for (QLabel* f : wired)
        sys_field_set_enabled(f, !wired_dhcp->isChecked());
    for (QLabel* f : sta)
        sys_field_set_enabled(f, !sta_dhcp->isChecked());
    const bool ap_mode = ap->isChecked();
    // The status box, which opens the network list, is shown in station mode alone, since the list
    // joins a network as a station.
    stack_view_show(panels, ap_mode ? ap_panel : station_panel);
    status_box->setVisible(!ap_mode);
    for (QLabel* f : {ap_ssid, ap_key, list_key})
        sys_field_set_enabled(f, true);
    // The column is taller than the page: its height makes the area scroll.
    content->setMinimumHeight(content->sizeHint().height());
}

// Just the create and show hooks are filled in. No cleanup hook is needed because the record is a
// child of the page and its destructor does the work.
const page_desc network_page_desc = {PAGE_NETWORK, "network", page_create, nullptr,
                                     page_show,    nullptr,   nullptr,     nullptr,
                                     nullptr,      nullptr,   nullptr,     nullptr};

network_page_state* network_page_state_get() {
    return state_of(the_page);
}

// Handles one pair per call, and the pairs may come in any order. A key that matches nothing
// changes no field and merely causes a refresh.
void network_page_apply(const char* key, const char* value) {
    network_page_state* st = network_page_state_get();
    if (!st || !key || !value) return;
    const QString v = QString::fromUtf8(value);
    // Used for the DHCP keys: any value other than exactly "off", even an empty one, checks the
    // box.
    const bool off = std::strcmp(value, "off") == 0;
    for (int i = 0; i < 4; ++i) {
        if (std::strcmp(key, WIRED_KEYS[i]) == 0) st->wired[i]->setText(v);
        if (std::strcmp(key, WIFI_KEYS[i]) == 0) st->sta[i]->setText(v);
    }
    if (std::strcmp(key, "ETH_DHCP") == 0) {
        const QSignalBlocker quiet(st->wired_dhcp);  // a reported state keeps the addresses
        st->wired_dhcp->setChecked(!off);
    } else if (std::strcmp(key, "WIFI_DHCP") == 0) {
        const QSignalBlocker quiet(st->sta_dhcp);
        st->sta_dhcp->setChecked(!off);
    } else if (std::strcmp(key, "WIFI_MODE") == 0) {
        // Anything but "sta" selects the access point, so an unknown mode falls back to it.
        radio_group_select(st->mode, std::strcmp(value, "sta") == 0
                                         ? static_cast<QWidget*>(st->station)
                                         : static_cast<QWidget*>(st->ap));
    } else if (std::strcmp(key, "AP_SSID") == 0) {
        st->ap_ssid->setText(v);
    } else if (std::strcmp(key, "AP_KEY") == 0) {
        // The plain key is kept so that OK can send it again unchanged when the user edits just
        // the name.
        st->ap_key_text = value;
        st->ap_key->setText(sys_stars(st->ap_key_text));
    } else if (std::strcmp(key, "STA_SSID") == 0) {
        st->sta_ssid->setText(v);
    } else if (std::strcmp(key, "WIFI_STATE") == 0) {
        const bool up = std::strcmp(value, "up") == 0;
        st->status_icon->set_source(up ? "res/setting/png_icon_wifi_conn.png"
                                       : "res/setting/png_icon_wifi_disconn.png");
        st->status_icon->set_recolor(rgb565(up ? COLOR_OK : COLOR_ERROR));
    } else if (std::strcmp(key, "APIP") == 0) {
        st->ap_ip->setText(QStringLiteral("IP: ") + v);
    } else if (std::strcmp(key, "DOMAIN") == 0) {
        // An empty domain leaves the bare caption instead of an address with no host.
        st->ap_url->setText(*value ? QStringLiteral("URL: http://%1/").arg(v)
                                   : QStringLiteral("URL: "));
    }
    st->refresh_fields();
}

void network_page_saved() {
    if (!network_page_state_get()) return;
    network_notice("保存成功!\n重启设备后生效!", COLOR_OK);
}

void network_page_save_failed(const char* result) {
    if (!network_page_state_get() || !result) return;
    char text[256];
    // The translated format must keep exactly one %s. snprintf cuts a long answer to fit the
    // buffer, terminator included. The finished text goes straight to notice_box, since
    // network_notice would look it up as a translation source.
    std::snprintf(text, sizeof text, tr("保存失败!\n数据中心回答: %s"), result);
    notice_box(QString::fromUtf8(text), COLOR_ERROR);
}

// Replaces the whole list, so an earlier choice is lost and nothing is checked until the user taps
// an entry. It works with the overlay closed too, and the names then wait for the next opening.
// Repeated names give separate entries.
void network_page_wifi_list(std::span<const std::string> names) {
    network_page_state* st = network_page_state_get();
    if (!st) return;
    list_clear(st);
    for (const std::string& n : names) {
        auto* b = new strip_button(QString::fromStdString(n), st->list_box);
        b->setFont(font_get(SYS_FONT));
        b->setCheckable(true);
        b->set_background(rgb565(COLOR_BAR), rgb565(COLOR_BUTTON), palette_main(PALETTE_BLUE));
        b->set_text_color(rgb565(COLOR_WHITE));
        obj_set_pad(b, ENTRY_PAD, ENTRY_PAD, ENTRY_PAD, ENTRY_PAD);
        obj_set_size(b, size_pct(100), SIZE_CONTENT);
        // Qt does not show a child added to an already visible parent by itself, and the list is
        // usually open when the scan answer arrives.
        b->show();
        st->list_entries.push_back(b);
        // The group takes an array of QWidget pointers, so the button pointer is first converted
        // into a variable whose address can be passed.
        QWidget* one = b;
        radio_group_add(st->list_group, &one, 1);
    }
}

// Takes a translation source, not finished text. The returned layer deletes itself when its time
// is up, so the pointer must not be kept; it is null when there is no screen.
QWidget* network_notice(const char* text, uint16_t color) {
    return notice_box(QString::fromUtf8(tr(text)), color);
}

namespace {

// The notice's layer paints the glow around the box itself: a graphics effect would be drawn
// at the window's own scale, not the screen's, in a scaled window.
class notice_layer : public QWidget {
  public:
    notice_layer(QWidget* parent, QColor glow) : QWidget(parent), glow_(glow) {}
    QWidget* box = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override {
        // The box is assigned after construction, so a paint before that has no geometry to draw
        // around.
        if (!box) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The layer paints before its child label, so the label covers the middle and the glow
        // remains visible around its edges.
        paint_glow_rect(p, box->geometry(), NOTICE_RADIUS, glow_, NOTICE_SHADOW);
    }

  private:
    QColor glow_;
};

// Each call makes its own layer, so a second notice within the display time lies over the first
// and each goes on its own timer.
QWidget* notice_box(const QString& text, uint16_t color) {
    QWidget* screen = ui_screen();
    if (!screen) return nullptr;
    auto* layer = new notice_layer(screen, rgb565(color));
    // This attribute covers the child label as well, so the page beneath stays usable although the
    // layer spans the whole screen.
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer->setGeometry(screen->rect());
    auto* box = label_create(text, layer);
    box->setFont(font_get(SYS_FONT));
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: %3px;"
                                      " border-radius: %4px; }")
                           .arg(rgb565(COLOR_BAR).name(), rgb565(color).name())
                           .arg(NOTICE_PAD)
                           .arg(NOTICE_RADIUS));
    layer->box = box;
    // The size must be taken after the font and the style sheet are set, because both the glyphs
    // and the padding count. Centring then uses it: a 400 pixel box on a 1280 pixel layer starts
    // at x = 440.
    box->adjustSize();
    box->move((layer->width() - box->width()) / 2, (layer->height() - box->height()) / 2);
    layer->show();
    ui_screen_raise(layer);
    call_later([](void*, QWidget* obj) { delete obj; }, nullptr, layer, NETWORK_NOTICE_MS);
    return layer;
}

}  // namespace
