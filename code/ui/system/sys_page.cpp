/*
 * Builds the system page and the language page and runs a factory reset from its question to its
 * end. The create functions make the widgets and note the page in a guarded pointer; the show
 * functions set the texts again, so a new language appears at the next show. Outside callers reach
 * the labels through setters that look the page up by that pointer. The reset keeps its state in
 * one shared record, rst: the question leads to start_reset, which shows the overlay, sends the
 * command and starts a count. That count ends by a reported success, by the time limit or by
 * factory_reset_close.
 */
#include "system/sys_page.h"

#include <QLabel>
#include <cstring>

#include "core/assets.h"
#include "core/lang.h"
#include "core/status.h"
#include "history/snapshot_taker.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "pages/global_bar.h"
#include "pages/settings_frame.h"
#include "platform/settings.h"
#include "protocol/inbound.h"
#include "protocol/outbound.h"
#include "system/lock_dialogs.h"
#include "system/sys_parts.h"
#include "system/web_pins_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"

namespace {

constexpr int PANEL_PAD = 12;
constexpr int PANEL_GAP = 4;
constexpr int ROW_HEIGHT = 64;
constexpr int ROW_PAD = 8;
constexpr int ROW_GAP = 4;
constexpr int NAME_PAD = 4;
constexpr int NAME_RADIUS = 6;
constexpr int RESET_PAD = 12;
constexpr int RESET_RADIUS = 12;
constexpr int RESET_FONT = 24;
constexpr uint32_t RESET_TICK_MS = 1000;
constexpr uint32_t RESET_FAILED_MS = 5000;
constexpr int OPTION_WIDTH = 280;
constexpr int OPTION_HEIGHT = 64;
constexpr int OPTION_RADIUS = 4;
constexpr int OPTION_GAP = 16;
constexpr int NOTICE_FONT = 24;
// Holds the codes lang_show compares: "zh-cn", the longer one, takes 6 bytes with its terminator.
constexpr int LANG_BUFFER = 12;

// Keys for tr(), looked up at creation and again at every show. The order is that of rows[0] to
// rows[4] in sys_create, so a new row also means changing the array sizes, the loops and the
// indices there.
const char* const ROW_NAMES[5] = {"设备名称:", "锁定:", "恢复出厂设置:", "UI版本:", "固件版本:"};
// Carries both languages in one text and bypasses tr(), so it reads the same whichever option was
// just picked.
constexpr char RESTART_NOTICE[] =
    "\n请重启软件以使更改生效. \nPlease restart the software for the changes to take effect.\n";

// QPointer turns null when the page widget is deleted, so the getters below do not start from a
// dangling page.
QPointer<QWidget> the_sys_page;
QPointer<QWidget> the_lang_page;
factory_reset_parts rst;
bool reset_asked = false;  // the open confirmation is the reset's

sys_page_state* sys_state_of(QWidget* page) {
    return page_record<sys_page_state>(page);
}

lang_page_state* lang_state_of(QWidget* page) {
    return page_record<lang_page_state>(page);
}

// ---- System page ----

QWidget* sys_row_box(QWidget* panel) {
    // The separator is added to the panel ahead of its row, so a line stands above every row, the
    // first included.
    auto* sep = new QWidget(panel);
    box_style(sep, size_pct(100), 1, 0, OPA_TRANSP, COLOR_BLACK, 0, 1);
    obj_set_border(sep, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    auto* row = new QWidget(panel);
    box_style(row, size_pct(100), ROW_HEIGHT, ROW_PAD, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(row, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, ROW_GAP);
    return row;
}

// Opens the text entry on the name label. The label changes only after both checks in the callback
// pass; a refused name leaves the old one standing.
void edit_device_name(sys_page_state* st) {
    // The named string keeps the UTF-8 bytes alive until text_entry_begin returns; c_str() on a
    // temporary made in an earlier statement would dangle.
    const std::string initial = st->device_name->text().toStdString();
    text_entry_begin(
        [st](QWidget*, uint16_t, int, void*, const char* text) {
            // The limit counts bytes, not characters. Common Chinese characters take 3 bytes in
            // UTF-8, so ten of them (30 bytes) fit and eleven (33) are dropped.
            if (std::strlen(text) > DEVICE_NAME_MAX_BYTES) return;
            // A name the command builder refuses (a line break) is not shown either.
            if (!device_name_command(text)) return;
            st->device_name->setText(QString::fromUtf8(text));
        },
        std::nullopt, st->device_name, DEVICE_NAME_EDIT_ID,
        TEXT_ENTRY_COMMIT_OUTSIDE | TEXT_ENTRY_ALLOW_EMPTY, nullptr, initial.c_str());
}

void sys_create(QWidget* page, int) {
    // The state is a QObject child of the page and is deleted with it, so nothing here frees it.
    auto* st = new sys_page_state(page);
    box_style(page, size_pct(100), size_pct(100), 0, 0, COLOR_BLACK, 0, 0);
    auto* panel = new QWidget(page);
    obj_set_floating(panel, true);
    box_style(panel, size_pct(50), size_pct(100), PANEL_PAD, 0, COLOR_BLACK, 0, 0);
    obj_align(panel, ALIGN_TOP_LEFT, 0, 0);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, PANEL_GAP);

    QWidget* rows[5];
    for (int i = 0; i < 5; ++i) {
        rows[i] = sys_row_box(panel);
        st->names[i] = sys_label(tr(ROW_NAMES[i]), rows[i]);
        obj_set_width(st->names[i], SYS_NAME_WIDTH);
    }
    st->device_name = label_create(QString::fromUtf8(DEVICE_NAME_DEFAULT), rows[0]);
    st->device_name->setFont(font_get(SYS_FONT));
    box_style(st->device_name, -1, SIZE_CONTENT, NAME_PAD, OPA_COVER, COLOR_WHITE, NAME_RADIUS, 0);
    obj_set_text_color(st->device_name, rgb565(COLOR_BLACK));
    obj_on_click(st->device_name, [st] { edit_device_name(st); });

    // The button rows give their whole height to the buttons.
    for (QWidget* r : {rows[1], rows[2]})
        obj_set_pad(r, 0, 0, ROW_PAD, ROW_PAD);
    st->password = sys_button(tr("修改密码..."), rows[1]);
    st->lock = sys_button(tr("锁定"), rows[1]);
    for (strip_button* b : {st->password, st->lock})
        obj_set_size(b, -1, size_pct(100));
    // With st as the context object the connection ends when the page takes st down, so the
    // captured page pointer is not used after that.
    QObject::connect(st->password, &QAbstractButton::clicked, st,
                     [page] { password_dialog_open(page); });
    QObject::connect(st->lock, &QAbstractButton::clicked, st, [] { lock_dialog_open(true); });

    st->reset = sys_button(tr("重置"), rows[2]);
    obj_set_size(st->reset, -1, size_pct(100));
    st->web_pins = sys_button(tr("网页遥控PIN..."), rows[2]);
    obj_set_size(st->web_pins, -1, size_pct(100));
    QObject::connect(st->web_pins, &QAbstractButton::clicked, st,
                     [page] { web_pins_dialog_open(page); });
    // The screen, not this page, is the parent here, so the overlay covers the global parts of the
    // surface too.
    QObject::connect(st->reset, &QAbstractButton::clicked, st,
                     [] { factory_reset_open(ui_screen()); });

    st->ui_version = sys_label(ui_version_text(), rows[3]);
    // Stays empty until sys_page_set_firmware delivers a version.
    st->firmware = sys_label("", rows[4]);
    the_sys_page = page;
}

// Renews the translated texts, because the page outlives a language change, and closes whatever
// dialogs were left open. The device name and firmware labels are not touched here; they change
// through their setters.
void sys_show(QWidget* page) {
    sys_page_state* st = sys_state_of(page);
    if (!st) return;
    for (int i = 0; i < 5; ++i)
        st->names[i]->setText(QString::fromUtf8(tr(ROW_NAMES[i])));
    st->password->setText(QString::fromUtf8(tr("修改密码...")));
    st->lock->setText(QString::fromUtf8(tr("锁定")));
    st->reset->setText(QString::fromUtf8(tr("重置")));
    st->web_pins->setText(QString::fromUtf8(tr("网页遥控PIN...")));
    password_dialog_close();
    web_pins_dialog_close();
    // Ends a running count as well as an open question.
    factory_reset_close();
    device_info_query();
}

// ---- Factory reset overlay ----

QString progress_text(uint32_t seconds) {
    // The translated text carries a printf-style %u. QString::arg would not recognise it, so it is
    // replaced as plain text: 7 seconds gives "(7)". A translation has to keep the %u for the
    // count to show.
    return QString::fromUtf8(tr("正在恢复出厂设置.\n请稍候...(%u)"))
        .replace(QStringLiteral("%u"), QString::number(seconds));
}

// Called once directly by reset_confirm and then by the timer. The calls show 0, 1, 2 up to 29,
// each raising seconds by one; the 31st finds 30, the limit, and gives up with an error notice.
void reset_tick() {
    if (rst.seconds >= FACTORY_RESET_TIMEOUT_S) {
        // Closing zeroes the timer id, so a later reset begins its own count from 0.
        factory_reset_close();
        toast_show(tr("恢复出厂设置没有响应!"), COLOR_ERROR, RESET_FAILED_MS, &font_get(SYS_FONT),
                   false);
        return;
    }
    rst.progress->setText(progress_text(rst.seconds));
    // The label is resized before it is centred, because the text grows, for example from "(9)" to
    // "(10)", and centring uses the current size.
    rst.progress->adjustSize();
    obj_align(rst.progress, ALIGN_CENTER, 0, 0);
    ++rst.seconds;
}

// Sends the reset and starts the count. It needs rst.progress, so start_reset makes sure that the
// overlay exists first.
void reset_confirm() {
    rst.progress->show();
    // The snapshot has to come before the command, since the reset wipes the very settings it is
    // meant to keep.
    snapshot_before(SNAPSHOT_CAUSE_FACTORY_RESET);
    factory_reset_command();
    // If a count is already running, the command goes out again but the count goes on, without a
    // second timer beside the first.
    if (!rst.timer) {
        rst.seconds = 0;
        rst.timer = ui_timer_create(RESET_TICK_MS, -1, reset_tick);
        reset_tick();  // due at once
    }
}

// The overlay that counts while the mixer resets; the question before it is the shared
// confirmation.
void build_reset_overlay(QWidget* parent) {
    // An overlay deleted along with its parent leaves a stale raw progress pointer behind, so the
    // record is cleared before it is filled again.
    rst = {};
    rst.overlay = new QWidget(parent);
    obj_set_floating(rst.overlay, true);
    box_style(rst.overlay, size_pct(100), size_pct(100), 0, OPA_COVER, COLOR_PANEL, 0, 0);
    // The empty handler makes the overlay take the tap, which keeps the pages beneath out of reach
    // during the reset.
    obj_on_click(rst.overlay, [] {});
    auto* panel = new QWidget(rst.overlay);
    obj_set_floating(panel, true);
    box_style(panel, size_pct(50), size_pct(50), RESET_PAD, OPA_COVER, COLOR_DIALOG, RESET_RADIUS,
              0);
    obj_align(panel, ALIGN_CENTER, 0, 0);
    rst.progress = label_create();
    obj_add_floating(rst.progress, panel);
    rst.progress->setFont(font_get(RESET_FONT));
    rst.progress->setAlignment(Qt::AlignCenter);
    obj_set_text_color(rst.progress, rgb565(COLOR_WHITE));
    obj_set_clickable(rst.progress, false);
    rst.progress->setText(QString::fromUtf8(tr("正在恢复出厂设置.\n请稍候.")));
    obj_align(rst.progress, ALIGN_CENTER, 0, 0);
}

// Runs once the question is confirmed. The parent comes as a QPointer because it may be deleted
// while the question is open; without it and without an earlier overlay there is nowhere to draw,
// and no command is sent.
void start_reset(QPointer<QWidget> parent) {
    // The question is answered, so a later factory_reset_close must not try to cancel it.
    reset_asked = false;
    if (!rst.overlay) {
        if (!parent) return;
        build_reset_overlay(parent);
    }
    // An overlay from an earlier reset is reused and keeps the parent it was built with. Its size
    // is taken afresh, as that parent may have changed since.
    rst.overlay->setGeometry(rst.overlay->parentWidget()->rect());
    rst.overlay->show();
    if (rst.overlay->parentWidget() == ui_screen())
        ui_screen_raise(rst.overlay);
    else
        rst.overlay->raise();
    // Geometry is settled before reset_confirm, whose first tick centres the text inside the
    // panel.
    obj_update_layout(rst.overlay);
    reset_confirm();
}

// ---- Language page ----

void lang_create(QWidget* page, int) {
    // Owned by the page like the system page's state, but its destructor also has the radio group
    // to free.
    auto* st = new lang_page_state(page);
    box_style(page, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    auto* column = new QWidget(page);
    obj_set_floating(column, true);
    box_style(column, SIZE_CONTENT, SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(column, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, OPTION_GAP);
    obj_align(column, ALIGN_CENTER, 0, 0);
    // Iterates over the addresses of the two members, so creation and styling are shared and both
    // options look alike.
    for (QLabel** o : {&st->english, &st->chinese}) {
        *o = label_create({}, column);
        (*o)->setFont(font_get(SYS_FONT));
        box_style(*o, OPTION_WIDTH, OPTION_HEIGHT, 0, OPA_COVER, COLOR_CONTROL, OPTION_RADIUS, 0);
        obj_set_text_color(*o, rgb565(COLOR_WHITE));
        obj_set_bg_checked(*o, palette_main(PALETTE_BLUE), OPA_COVER);  // the buttons' blue
        label_center_vertically(*o);
    }
    st->notice = label_create();
    obj_add_floating(st->notice, page);
    st->notice->setFont(font_get(NOTICE_FONT));
    st->notice->setAlignment(Qt::AlignCenter);
    st->notice->setText(QString::fromUtf8(RESTART_NOTICE));
    obj_set_text_color(st->notice, rgb565(COLOR_ERROR));
    obj_set_clickable(st->notice, false);
    st->notice->hide();
    QWidget* members[] = {st->english, st->chinese};
    st->options = radio_group_create(members, 2);
    radio_group_set_handler(st->options, [st](radio_group*, QWidget* member) {
        // The language is stored before the frame and the bar redo their texts; the other way
        // round they would work from the old one.
        settings_set_lang(member == st->english ? "en" : "zh-cn");
        if (settings_frame_state* f = settings_frame_state_get()) f->retranslate();
        global_bar_retranslate();
        // Under the second option, centred.
        st->notice->adjustSize();
        // The position below is read from the laid-out widgets, so the layout is brought up to
        // date first.
        obj_update_layout(st->page);
        const QPoint below = st->chinese->mapTo(st->page, QPoint(0, st->chinese->height()));
        // Half the width difference centres the notice: an option 280 wide and a notice 400 wide
        // give (280 - 400) / 2 = -60, so the notice starts 60 to the left of the option and ends
        // 60 to its right.
        st->notice->move(below.x() + (st->chinese->width() - st->notice->width()) / 2, below.y());
        st->notice->show();
        st->notice->raise();
    });
    the_lang_page = page;
}

// Marks the option that matches the stored language. The option names are not translated, so users
// find their own language whatever is set now.
void lang_show(QWidget* page) {
    lang_page_state* st = lang_state_of(page);
    if (!st) return;
    st->english->setText(QStringLiteral("English"));
    st->chinese->setText(QString::fromUtf8("简体中文"));
    char lang[LANG_BUFFER];
    settings_get_lang(lang, sizeof lang);
    // Stays null when the stored code is neither of the two, so no option is named as the choice.
    QWidget* chosen = nullptr;
    if (std::strcmp(lang, "en") == 0) chosen = st->english;
    if (std::strcmp(lang, "zh-cn") == 0) chosen = st->chinese;
    radio_group_select(st->options, chosen);
}

}  // namespace

// The group is a plain pointer held by this record, so it is released here when the page deletes
// the record.
lang_page_state::~lang_page_state() {
    radio_group_free(options);
}

// The entries are positional: create stands third and show fifth, here and in the language page's
// record below.
const page_desc sys_page_desc = {PAGE_SET_SYS, "set_sys", sys_create, nullptr, sys_show, nullptr,
                                 nullptr,      nullptr,   nullptr,    nullptr, nullptr,  nullptr};
const page_desc lang_page_desc = {PAGE_SET_LANG, "set_lang", lang_create, nullptr,
                                  lang_show,     nullptr,    nullptr,     nullptr,
                                  nullptr,       nullptr,    nullptr,     nullptr};

sys_page_state* sys_page_state_get() {
    return sys_state_of(the_sys_page);
}

lang_page_state* lang_page_state_get() {
    return lang_state_of(the_lang_page);
}

void sys_page_set_device_name(const char* text) {
    // A null text leaves the label as it is.
    if (sys_page_state* st = sys_page_state_get(); st && text)
        st->device_name->setText(QString::fromUtf8(text));
}

void sys_page_set_firmware(const char* text) {
    if (sys_page_state* st = sys_page_state_get(); st && text)
        st->firmware->setText(QString::fromUtf8(text));
}

void factory_reset_open(QWidget* parent) {
    // A null parent is accepted while an overlay exists, because start_reset then reuses that one
    // and does not need a parent.
    if (!parent && !rst.overlay) return;
    // Everything the mixer holds goes: the question says so, and cancel is the default.
    reset_asked = confirm_ask(
        {QString::fromUtf8(tr("确认要恢复出厂设置?")),
         QString::fromUtf8(tr("调音台的全部设置都将恢复为出厂值: 所有通道、输出、效果、"
                              "16个模式和名称. 设备随后会重新启动.")),
         QString::fromUtf8(tr("恢复出厂")), [p = QPointer<QWidget>(parent)] { start_reset(p); },
         QString::fromUtf8(tr("取消|设置"))});
}

// Can be called in any state, since the question, the overlay and the timer are each checked on
// their own. The overlay is hidden rather than deleted, ready for the next reset, and the zeroed
// timer id is what lets reset_confirm start a new count.
void factory_reset_close() {
    if (reset_asked) confirm_cancel();
    reset_asked = false;
    if (rst.overlay) rst.overlay->hide();
    if (rst.timer) ui_timer_delete(rst.timer);
    rst.timer = 0;
}

// The notice does not depend on a running count: a report that comes after the time limit is still
// shown, and the close then finds little left to do.
void factory_reset_succeeded() {
    toast_show(tr("出厂设置已成功恢复! 设备将自动重新启动."), COLOR_OK, FACTORY_RESET_DONE_MS,
               &font_get(SYS_FONT), true);
    factory_reset_close();
}

const factory_reset_parts& factory_reset() {
    return rst;
}

void sys_pages_reset() {
    // The timer goes first, because clearing the record would lose its id and leave it ticking.
    if (rst.timer) ui_timer_delete(rst.timer);
    // Deleting a null pointer does nothing, so this also holds when no overlay was built.
    delete rst.overlay.data();
    rst = {};
    reset_asked = false;
}
