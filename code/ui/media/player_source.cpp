// The player page's source choice: the drop-down, the panel of each source type, and the
// module's commands for a pick.
#include <algorithm>

#include "core/assets.h"
#include "core/clock.h"
#include "core/log.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "media/media_scanner.h"
#include "media/player_parts.h"
#include "widgets/drop_down.h"

// The row order is the order of the drop-down's entries: fill_dropdown adds them in this order,
// and the index that a pick reports is used directly as a row here. 522 is 2 * 256 + 10, an input
// number above the device code in the low byte.
const player_mode player_modes[PLAYER_MODE_COUNT] = {
    {2, "U盘播放"}, {5, "录音"}, {6, "蓝牙"}, {522, "光纤"}};
// The position in this list is the index handed to the panel stack, so the order must match the
// order in which the panels stand in st->panels. Types 9 and 10 have a panel here but no row in
// player_modes.
const int player_panel_types[PLAYER_PANEL_COUNT] = {2, 5, 6, 9, 522, 10};

const char* player_type_text(int type) {
    switch (type) {
        case 2:
            return "U盘播放";
        case 5:
            return "录音";
        case 6:
            return "蓝牙";
        case 9:
            return "USB声卡";
        case 10:
            return "同轴";
        case 522:
            return "光纤";
        default:
            return "undef";
    }
}

namespace {

constexpr int DROPDOWN_WIDTH = 200;
constexpr int DROPDOWN_HEIGHT = 52;

int panel_index(int type) {
    for (int i = 0; i < PLAYER_PANEL_COUNT; ++i)
        if (player_panel_types[i] == type) return i;
    return -1;
}

// The drop-down row of a type, or -1, which show_mode takes as "name it in the placeholder".
int mode_index(int type) {
    for (int i = 0; i < PLAYER_MODE_COUNT; ++i)
        if (player_modes[i].type == type) return i;
    return -1;
}

// 200 px, or wider when the longest entry of the language would be cut.
int dropdown_width(const drop_down* d) {
    return std::max(DROPDOWN_WIDTH, d->fitting_width());
}

void fill_dropdown(player_page_state* st) {
    QStringList items;
    for (const player_mode& m : player_modes)
        items << player_detail::qtr(m.text);
    st->mode_dropdown->set_items(items);
}

}  // namespace

namespace player_detail {

// The drop-down entry and panel of a type; a type without an entry (USB sound card,
// coaxial) is named in the drop-down's placeholder, and one without a panel shows the player.
void show_mode(player_page_state* st, int type) {
    if (!st) return;
    const int m = mode_index(type);
    if (m < 0) {
        st->mode_dropdown->set_placeholder(qtr(player_type_text(type)));
        // The placeholder may be wider than the entries, so the width is measured again after the
        // text is set.
        obj_set_width(st->mode_dropdown, dropdown_width(st->mode_dropdown));
    }
    // For a type without an entry m is -1 here, set after the placeholder that stands in for the
    // selection.
    st->mode_dropdown->set_current(m);
    const int p = panel_index(type);
    stack_view_show_index(st->panels, p < 0 ? 0 : p);
}

// The module's source as a type number: for S/PDIF the sub state goes above the low byte, so sub
// state 2 adds 512 to the device code. A device without a panel of its own counts as the USB
// player.
int module_type() {
    const int pd = media_play_device();
    if (pd == MEDIA_SPDIF) return media_sub_state() * 256 + MEDIA_SPDIF;
    if (panel_index(pd) >= 0) return pd;
    return MEDIA_USB_PLAYER;
}

// Starts the time in which follow_module_source leaves the shown choice alone, so a status that
// still carries the old source does not flip the page back after a pick.
void set_guard() {
    g().guard = true;
    g().guard_ms = tick_ms();
}

// Shows the choice at once and then tells the module, without waiting for its status. The low byte
// selects the device; for S/PDIF the byte above it is the input, so 522 gives input 2.
void pick_mode(player_page_state* st, int type) {
    const int low = type & 0xFF;
    if (low != MEDIA_SPDIF) {
        if (mode_index(low) >= 0 || panel_index(low) >= 0) show_mode(st, low);
        switch (low) {
            case MEDIA_USB_PLAYER:
                media_select_usb_player();
                break;
            case MEDIA_RECORDER:
                // Picking the recorder while it is already the play device sends no second select.
                if (media_play_device() != MEDIA_RECORDER) media_select_recorder();
                break;
            case MEDIA_BLUETOOTH:
                media_select_bluetooth();
                break;
            case MEDIA_USB_AUDIO:
                media_select_usb_audio();
                break;
            default:
                break;
        }
    } else {
        const int input = type >> 8;
        // Inputs other than 0 and 2 change neither the page nor the module.
        if (input == 0 || input == 2) {
            show_mode(st, type);
            media_select_spdif(input);
        }
    }
    set_guard();
}

void follow_module_source(player_page_state* st) {
    player_globals& s = g();
    if (s.guard) {
        // Within the guard time the status is passed over; the first call after it clears the
        // guard and follows the module again.
        if (tick_ms() - s.guard_ms < PLAYER_MODE_GUARD_MS) return;
        s.guard = false;
    }
    show_mode(st, module_type());
}

// Needs st->page to be set, as the list opens within it. The fonts and entries go in before the
// width is taken, because the width depends on both.
void build_source_dropdown(player_page_state* st, QWidget* parent) {
    st->mode_dropdown = new drop_down(parent);
    st->mode_dropdown->setFont(font_get(32));
    st->mode_dropdown->set_list_font(font_get(20));
    st->mode_dropdown->set_list_area(st->page);
    fill_dropdown(st);
    obj_set_size(st->mode_dropdown, dropdown_width(st->mode_dropdown), DROPDOWN_HEIGHT);
    // With st as the context object, Qt drops the connection when st is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(st->mode_dropdown, &drop_down::activated, st, [st](int index) {
        if (index >= 0 && index < PLAYER_MODE_COUNT) pick_mode(st, player_modes[index].type);
    });
}

// New texts have new lengths, so the width is fitted again after the entries are replaced.
void source_dropdown_retranslate(player_page_state* st) {
    fill_dropdown(st);
    obj_set_width(st->mode_dropdown, dropdown_width(st->mode_dropdown));
}

void on_play_device(int code) {
    if (code == MEDIA_NONE) tell_ended_take();  // the module fell silent
    // A scan is stopped as soon as the module plays from anything but the USB player.
    if (code != MEDIA_USB_PLAYER && media_is_scanning()) media_scan_stop();
    log_printf("play device: %s\n", media_device_name(code));
}

}  // namespace player_detail
