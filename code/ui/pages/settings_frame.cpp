/*
 * Builds the settings page as two columns, a side menu beside a title and a page host, and passes
 * page events on to the page that host shows. frame_create makes the widgets once and keeps them
 * in a settings_frame_state. A tap on an entry goes through the radio group's handler, which sets
 * the title and switches the host; a tap on the header leaves for the home layer. frame_show
 * starts again at the first entry and translates the texts anew. The other hooks look up the
 * hosted page and call its matching hook if it has one.
 */
#include "pages/settings_frame.h"

#include <QLabel>
#include <QPointer>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "protocol/outbound.h"
#include "widgets/image_view.h"

namespace {

constexpr int FRAME_PAD = 4;
constexpr int SIDE_WIDTH = 200;
constexpr int SIDE_GAP = 4;
constexpr int HEADER_HEIGHT = 56;
constexpr int HEADER_GAP = 8;
constexpr int HEADER_PAD_LEFT = 12;
constexpr int SYMBOL_PX = 16;
constexpr int HEADER_FONT = 32;
constexpr int ENTRY_HEIGHT = 64;
constexpr int ENTRY_GAP = 8;
constexpr int ENTRY_PAD_LEFT = 12;
constexpr int ENTRY_PAD_RIGHT = 8;
constexpr int ENTRY_FONT = 24;
constexpr int ENTRY_CHECKED_OPA = 76;
constexpr int SEPARATOR_WIDTH = 180;
constexpr int SEPARATOR_SHIFT = 12;
constexpr int SEPARATOR_OPA = 102;
constexpr int CONTENT_PAD_LEFT = 4;
constexpr int TITLE_HEIGHT = 36;
constexpr int TITLE_FONT = 22;

// A QPointer turns null by itself when the page widget is destroyed, so the getters below see null
// then and not a stale address.
QPointer<QWidget> the_frame;

// The pages the host is created with. The menu handler asks the host for settings_entries[i].page,
// so a page put into that table has to be listed here too; SETTINGS_ENTRY_COUNT is used as the
// length of both.
const int HOSTED_PAGES[] = {PAGE_SET_MODE, PAGE_SET_COPY, PAGE_NETWORK,
                            PAGE_SET_LANG, PAGE_SET_SYS,  PAGE_HISTORY};

// The label takes no clicks of its own, because the click belongs to the header or entry around
// it.
QLabel* white_label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    obj_set_text_color(l, rgb565(COLOR_WHITE));
    obj_set_clickable(l, false);
    return l;
}

// box_style needs some colour, so it gets black first; obj_set_bg then sets the grey at the same
// opacity.
QWidget* separator(QWidget* parent, int w, int h) {
    auto* s = new QWidget(parent);
    box_style(s, w, h, 0, SEPARATOR_OPA, COLOR_BLACK, 0, 0);
    obj_set_bg(s, rgb888(PALETTE_GREY_MAIN), SEPARATOR_OPA);
    obj_set_clickable(s, false);
    return s;
}

settings_frame_state* state_of(QWidget* page) {
    return page_record<settings_frame_state>(page);
}

// Gives a null pair when the page has no record. The hooks below test desc before its function
// pointer, so an event without a hosted page or without a matching hook is dropped.
std::pair<const page_desc*, QWidget*> hosted(QWidget* page) {
    settings_frame_state* st = state_of(page);
    return st ? page_host_current(st->host) : std::pair<const page_desc*, QWidget*>{};
}

}  // namespace

const settings_entry_info settings_entries[SETTINGS_ENTRY_COUNT] = {
    {"res/setting/png_icon_mode.png", "模式", PAGE_SET_MODE},
    {"res/setting/png_icon_copy.png", "复制", PAGE_SET_COPY},
    {"res/setting/png_icon_network.png", "网络", PAGE_NETWORK},
    {"res/setting/png_icon_lang.png", "语言", PAGE_SET_LANG},
    {"res/setting/png_icon_setting.png", "系统", PAGE_SET_SYS},
    {"res/setting/png_icon_history.png", "历史记录", PAGE_HISTORY},
};

// The group's handler captures this record, so the group is freed together with it.
settings_frame_state::~settings_frame_state() {
    radio_group_free(menu);
}

// Gives -1 for a widget that is not a menu entry; callers check this before they index
// settings_entries.
int settings_frame_state::entry_index(const QWidget* entry) const {
    for (int i = 0; i < SETTINGS_ENTRY_COUNT; ++i)
        if (entries[i] == entry) return i;
    return -1;
}

// The label texts are copies made at creation, so a change of language shows only after this has
// run. The title follows the entry selected in the menu and keeps its text if there is none.
void settings_frame_state::retranslate() {
    header_title->setText(QString::fromUtf8(::tr("设置")));
    for (int i = 0; i < SETTINGS_ENTRY_COUNT; ++i)
        labels[i]->setText(QString::fromUtf8(::tr(settings_entries[i].text)));
    const int i = entry_index(radio_group_selected(menu));
    if (i >= 0) title->setText(QString::fromUtf8(::tr(settings_entries[i].text)));
}

// ---- Page hooks ---------------------------------------------------------------------------------

namespace {

void frame_create(QWidget* page, int) {
    // As a QObject child of the page, the record is deleted along with it.
    auto* st = new settings_frame_state(page);
    obj_set_bg(page, rgb565(COLOR_PANEL), OPA_COVER);
    obj_set_pad(page, FRAME_PAD, FRAME_PAD, 0, FRAME_PAD);
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 0);

    auto* side = new QWidget(page);
    box_style(side, SIDE_WIDTH, size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(side, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, SIDE_GAP);

    st->header = new QWidget(side);
    box_style(st->header, size_pct(100), HEADER_HEIGHT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    obj_set_pad(st->header, 0, 0, HEADER_PAD_LEFT, 0);
    flex_setup(st->header, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, HEADER_GAP);
    white_label(QString(QChar(SYMBOL_LEFT)), symbol_font(SYMBOL_PX), st->header);
    st->header_title =
        white_label(QString::fromUtf8(::tr("设置")), font_get(HEADER_FONT), st->header);

    auto* menu = new QWidget(side);
    box_style(menu, size_pct(100), -1, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(menu, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 0);
    // Rules stand between the entries only, none above the first: six entries of 64 and five rules
    // of 1 make 389 pixels in height.
    for (int i = 0; i < SETTINGS_ENTRY_COUNT; ++i) {
        if (i > 0) {
            // A short rule, indented like the entries' icons.
            auto* holder = new QWidget(menu);
            box_style(holder, size_pct(100), 1, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
            obj_set_clickable(holder, false);
            QWidget* line = separator(nullptr, SEPARATOR_WIDTH, 1);
            obj_set_floating(line, true);
            line->setParent(holder);
            // The rule starts 12 pixels in and is 180 wide, so it ends at 192 of the 200 pixel
            // column. The 8 left over match the entries' right padding.
            obj_align(line, ALIGN_TOP_LEFT, SEPARATOR_SHIFT, 0);
        }
        auto* entry = new QWidget(menu);
        box_style(entry, size_pct(100), ENTRY_HEIGHT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
        obj_set_pad(entry, 0, 0, ENTRY_PAD_LEFT, ENTRY_PAD_RIGHT);
        obj_set_bg_checked(entry, rgb565(COLOR_LIST_CHECKED), ENTRY_CHECKED_OPA);
        flex_setup(entry, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, ENTRY_GAP);
        auto* icon = new image_view(entry);
        icon->set_source(settings_entries[i].icon);
        icon->set_recolor(rgb565(COLOR_WHITE));
        st->labels[i] = white_label(QString::fromUtf8(::tr(settings_entries[i].text)),
                                    font_get(ENTRY_FONT), entry);
        // The arrow is made without a parent and marked floating first, so it is already out of
        // the flex flow when it joins the entry's row. Alignment then puts it at the right edge,
        // whatever the length of the label.
        auto* arrow = new QLabel(QString(QChar(SYMBOL_RIGHT)));
        obj_set_floating(arrow, true);
        arrow->setParent(entry);
        arrow->setFont(symbol_font(SYMBOL_PX));
        obj_set_text_color(arrow, rgb565(COLOR_WHITE));
        obj_set_clickable(arrow, false);
        obj_set_size(arrow, SIZE_CONTENT, SIZE_CONTENT);
        obj_align(arrow, ALIGN_RIGHT_MID, 0, 0);
        st->entries[i] = entry;
    }

    separator(page, 1, size_pct(100));

    auto* content = new QWidget(page);
    box_style(content, -1, size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    obj_set_pad(content, 0, 0, CONTENT_PAD_LEFT, 0);
    flex_setup(content, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, 0);
    auto* title_row = new QWidget(content);
    box_style(title_row, size_pct(100), TITLE_HEIGHT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(title_row, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    st->title = white_label(QString::fromUtf8(::tr(settings_entries[0].text)), font_get(TITLE_FONT),
                            title_row);
    st->title->setAlignment(Qt::AlignCenter);
    st->host = page_host_create(content, HOSTED_PAGES, SETTINGS_ENTRY_COUNT);
    obj_set_width(st->host, size_pct(100));
    // Growing gives the host the height that is left under the 36 pixel title row.
    obj_set_grow(st->host, 1);

    // The group takes the entries as an array, so it can only be made after the loop has filled
    // all of them.
    st->menu = radio_group_create(st->entries.data(), SETTINGS_ENTRY_COUNT);
    // Runs on a change of the menu's selection: the member's index picks both the title and the
    // hosted page from settings_entries, which keeps the two in step.
    radio_group_set_handler(st->menu, [st](radio_group*, QWidget* member) {
        const int i = st->entry_index(member);
        if (i < 0) return;
        st->title->setText(QString::fromUtf8(::tr(settings_entries[i].text)));
        page_host_show(st->host, settings_entries[i].page, 0);
    });
    obj_on_click(st->header, [] {
        nav_to(PAGE_HOME_LAYER, LAYER_ARG_CURRENT);
        panel_refresh_all();
    });
    the_frame = page;
}

// First tells the page still in the host that it is on show, then moves menu, title and host to
// the first entry. retranslate comes after the selection because it takes the title from the
// selected entry. The host is switched explicitly, so the result does not depend on the selection
// calling the handler.
void frame_show(QWidget* page) {
    settings_frame_state* st = state_of(page);
    if (!st) return;
    if (auto [desc, sub] = page_host_current(st->host); desc && desc->show) desc->show(sub);
    radio_group_select(st->menu, st->entries[0]);
    st->retranslate();
    page_host_show(st->host, settings_entries[0].page, 0);
}

void frame_leave(QWidget* page) {
    if (auto [desc, sub] = hosted(page); desc && desc->leave) desc->leave(sub);
}

void frame_encoder(QWidget* page, int source, int step) {
    if (auto [desc, sub] = hosted(page); desc && desc->encoder) desc->encoder(sub, source, step);
}

// Changes go on unfiltered; the hosted page has to pick out the ids it shows.
void frame_param_changed(QWidget* page, uint16_t id, uint16_t value, bool from_device) {
    if (auto [desc, sub] = hosted(page); desc && desc->param_changed)
        desc->param_changed(sub, id, value, from_device);
}

void frame_mode_name_changed(QWidget* page, int mode, const char* text) {
    if (auto [desc, sub] = hosted(page); desc && desc->mode_name_changed)
        desc->mode_name_changed(sub, mode, text);
}

}  // namespace

// The initialiser goes by position, so a null has to stay in place for each hook the frame does
// not have, such as enter and name_changed.
const page_desc settings_frame_desc = {PAGE_SETTING, "setting",
                                       frame_create, frame_leave,
                                       frame_show,   nullptr,
                                       nullptr,      frame_encoder,
                                       nullptr,      frame_param_changed,
                                       nullptr,      frame_mode_name_changed};

QWidget* settings_frame_get() {
    return the_frame;
}

settings_frame_state* settings_frame_state_get() {
    return state_of(the_frame);
}
