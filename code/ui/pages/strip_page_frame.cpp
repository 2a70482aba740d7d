/*
 * Builds the widgets that the strip pages share into one strip_page_frame and later shows device
 * values on them. strip_page_build_frame comes first, because strip_page_build_strip puts its step
 * column into the bottom area it returns. strip_page_add_steps follows once the frame's model is
 * set, and strip_page_retranslate needs both the tabs and the strip to exist. After that the show
 * functions write each reported value to a tab and, where there is a matching band, to the graph,
 * so the two agree. Renaming runs through the text entry and ends in strip_name_set.
 */
#include "pages/strip_page_frame.h"

#include <cstdio>
#include <string>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "kit/ui_screen.h"
#include "model/strip_model.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "values/eq_math.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "widgets/channel_strip.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/image_view.h"
#include "widgets/layer_panel.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

namespace {

constexpr int BUTTON_HEIGHT = 48;
constexpr int BORDER = 2;
constexpr int TAB_MIN_WIDTH = 120;
constexpr int TAG_FONT = 22;
// A name on two lines gets both the smaller font and the smaller padding; strip_page_set_tag_text
// switches the pair together.
constexpr int TAG_FONT_TWO_LINES = 16;
constexpr int TAG_PAD = 8;
constexpr int TAG_PAD_TWO_LINES = 2;
constexpr int STRIP_PAD = 8;
constexpr int STRIP_MAX_WIDTH = 140;

constexpr char IMG_BACK[] = "res/common/img_back.png";
constexpr char IMG_ARROW_LEFT[] = "res/common/img_arrow_left.png";
constexpr char IMG_ARROW_RIGHT[] = "res/common/img_arrow_right.png";

// The scrolling band row.
constexpr int FILTER_TAB_MIN_WIDTH = 144;
constexpr int BAND_TAB_MIN_WIDTH = 136;
constexpr int TAB_GAP = 4;
constexpr int SEPARATOR_PCT = 95;
constexpr int ARROW_OPA = 127;
constexpr int ARROW_PRESSED_OPA = 255;
constexpr int ARROW_ZOOM = 192;  // 75 %

// What the graph's two filters start with. A page replaces them by passing the filter's band to
// strip_page_show_filter_freq and strip_page_show_filter_type.
constexpr double HPF_FREQ = 23;
constexpr double LPF_FREQ = 16000;
constexpr int32_t HPF_CODE = 8;
constexpr int32_t LPF_CODE = 9;

}  // namespace

// The translated bytes are decoded as UTF-8, which the Chinese source keys need to come out
// intact.
QString strip_page_tr(const char* source) {
    return QString::fromUtf8(::tr(source));
}

QWidget* strip_page_box(QWidget* parent, int w, int h, int flow, int main, int cross, int gap) {
    auto* box = new QWidget(parent);
    box_style(box, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(box, flow, main, cross, FLEX_CENTER, gap);
    return box;
}

// Made without a text: strip_page_retranslate labels the frame's own buttons, so a change of
// language takes the same path as the first labelling.
strip_button* strip_page_button(QWidget* parent, int w, int h, int radius, int border) {
    auto* b = new strip_button(QString(), parent);
    b->setFont(font_get(STRIP_PAGE_TITLE_FONT));
    b->set_radius(radius);
    b->set_border(border, rgb565(COLOR_BUTTON_BORDER));
    b->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(b, w, h);
    return b;
}

// A `min_width` of 0 or less sets no minimum at all.
param_tile* strip_page_tile(QWidget* parent, int min_width) {
    param_tile* t = param_tile_create(parent);
    t->setFont(font_get(STRIP_PAGE_TITLE_FONT));
    t->set_value_font(font_get(STRIP_PAGE_VALUE_FONT));
    obj_set_size(t, -1, size_pct(100));
    if (min_width > 0) t->setMinimumWidth(min_width);
    return t;
}

namespace {

// Leaves the title unset. Band tabs get their number from the caller, the filter tabs their name
// from strip_page_retranslate.
value_box* tab_create(QWidget* parent, int min_width) {
    value_box* b = value_box_create(parent);
    b->setFont(font_get(STRIP_PAGE_TITLE_FONT));
    b->set_item_font(font_get(STRIP_PAGE_VALUE_FONT));
    b->setMinimumWidth(min_width);
    obj_set_size(b, -1, size_pct(100));
    return b;
}

// A thin line in the button border colour, `w` x `h`.
QWidget* rule(QWidget* parent, int w, int h) {
    auto* s = new QWidget(parent);
    box_style(s, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 1);
    obj_set_border(s, 1, rgb565(COLOR_BUTTON_BORDER), OPA_COVER);
    return s;
}

// High-pass and low-pass tabs fixed, a rule, then the band tabs in a row that scrolls
// sideways with an arrow at each end.
void build_scrolling_tabs(strip_page_frame* f, QWidget* tab_area, int bands) {
    QWidget* fixed = strip_page_box(tab_area, SIZE_CONTENT, size_pct(100), FLEX_ROW, FLEX_START,
                                    FLEX_CENTER, TAB_GAP);
    // The two filter tabs go in before any band tab, so that they land on STRIP_PAGE_TAB_HPF (0)
    // and STRIP_PAGE_TAB_LPF (1) and band b on STRIP_PAGE_TAB_BAND + b.
    f->tabs.push_back(tab_create(fixed, FILTER_TAB_MIN_WIDTH));
    f->tabs.push_back(tab_create(fixed, FILTER_TAB_MIN_WIDTH));
    rule(tab_area, 1, size_pct(SEPARATOR_PCT));
    QWidget* block =
        strip_page_box(tab_area, -1, size_pct(100), FLEX_ROW, FLEX_START, FLEX_START, 0);
    f->band_row = new layer_panel(block);
    obj_set_size(f->band_row, size_pct(100), size_pct(100));
    f->band_row->set_items(BAND_TAB_MIN_WIDTH, TAB_GAP, false);
    for (int b = 0; b < bands; ++b) {
        value_box* t = tab_create(f->band_row->content(), BAND_TAB_MIN_WIDTH);
        // Titles count from 1 while b counts from 0: b = 0 is titled "1" and sits at tabs[2].
        t->set_title(QString::number(b + 1));
        f->tabs.push_back(t);
    }
    f->band_row->drag_over_items();
    // The arrows float over `block` and are not part of the row's content, so they stay at its
    // edges while the tabs scroll.
    f->band_left = obj_add_floating(new image_view(), block);
    f->band_right = obj_add_floating(new image_view(), block);
    for (image_view* a : {f->band_left, f->band_right}) {
        a->set_source(a == f->band_left ? IMG_ARROW_LEFT : IMG_ARROW_RIGHT);
        a->set_zoom(ARROW_ZOOM);
        a->set_opacity(ARROW_OPA, ARROW_PRESSED_OPA);
        a->set_clickable(true);
        obj_set_size(a, SIZE_CONTENT, SIZE_CONTENT);
    }
    obj_align(f->band_left, ALIGN_TOP_LEFT, 0, 0);
    obj_align(f->band_right, ALIGN_TOP_RIGHT, 0, 0);
    // The row is the context object, so the connection ends with it; the lambda keeps the bare
    // `f`, which must therefore live as long as the row. The jump to the first band also needs at
    // least one band tab to exist.
    QObject::connect(f->band_left, &image_view::clicked, f->band_row,
                     [f] { f->band_row->scroll_to_view(f->tabs[STRIP_PAGE_TAB_BAND], true); });
    QObject::connect(f->band_right, &image_view::clicked, f->band_row,
                     [f] { f->band_row->scroll_to_view(f->tabs.back(), true); });
    // Whether an arrow is due depends on the row's size as well as on its position, so both
    // signals lead to the same update.
    QObject::connect(f->band_row, &layer_panel::size_changed, f->band_row,
                     [f] { strip_page_update_band_arrows(f); });
    QObject::connect(f->band_row, &layer_panel::scroll_ended, f->band_row,
                     [f] { strip_page_update_band_arrows(f); });
    // Sets the first state without waiting for a signal.
    strip_page_update_band_arrows(f);
}

}  // namespace

void strip_page_update_band_arrows(strip_page_frame* f) {
    // Pages with a plain tab row have neither the row nor the arrows, so they may call this too.
    if (!f->band_row) return;
    // At the far left scroll_left() is 0 and the left arrow goes; in the middle both are above 0
    // and both arrows show.
    f->band_left->setVisible(f->band_row->scroll_left() > 0);
    f->band_right->setVisible(f->band_row->scroll_right() > 0);
    // Keeps the arrows above the row, their sibling in `block`, which would otherwise cover them
    // and take their clicks.
    f->band_left->raise();
    f->band_right->raise();
}

// The boxes are children of `page`, so Qt deletes them with it and the returned pointers are good
// only that long. `on_graph` and `data` are handed to the graph here, so `data` has to be valid
// whenever the graph reports a drag.
strip_page_areas strip_page_build_frame(strip_page_frame* f, QWidget* page,
                                        void (*on_graph)(eq_graph*, eq_band*, void*), void* data,
                                        const strip_page_eq& eq) {
    box_style(page, size_pct(100), size_pct(100), 0, OPA_COVER, COLOR_GRAPH_BG, 0, 0);
    obj_set_pad(page, 1, 1, 0, 3);
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 8);

    QWidget* main = strip_page_box(page, -1, size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_START, 8);
    obj_set_pad(main, 4, 4, 4, 0);

    // Top row: buttons and the graph.
    QWidget* top =
        strip_page_box(main, size_pct(100), size_pct(40), FLEX_ROW, FLEX_START, FLEX_START, 8);
    obj_set_pad(top, 4, 4, 4, 4);
    QWidget* buttons =
        strip_page_box(top, 130, size_pct(100), FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, 24);
    obj_set_pad(buttons, 16, 16, 16, 16);
    // Floating, so obj_align puts it in the corner and the column centres only reset and bypass.
    f->back = obj_add_floating(new image_view(), buttons);
    f->back->set_source(IMG_BACK);
    f->back->set_clickable(true);
    obj_set_size(f->back, SIZE_CONTENT, SIZE_CONTENT);
    obj_align(f->back, ALIGN_TOP_LEFT, 0, 0);
    f->reset = strip_page_button(buttons, size_pct(100), BUTTON_HEIGHT, 0, BORDER);
    f->reset->set_background(rgb565(COLOR_BUTTON), rgb565(COLOR_PRESSED_RED));
    f->bypass = strip_page_button(buttons, size_pct(100), BUTTON_HEIGHT, 0, BORDER);
    // A toggle that keeps its checked state between clicks, unlike reset, which is a plain push
    // button.
    f->bypass->setCheckable(true);
    f->bypass->set_background(rgb565(COLOR_BUTTON), QColor(), rgb565(COLOR_PRESSED_RED));

    QWidget* eq_area = strip_page_box(top, -1, size_pct(100), FLEX_ROW, FLEX_START, FLEX_START, 0);
    f->graph = eq_graph_create(eq_area);
    obj_set_size(f->graph, -1, size_pct(100));
    f->graph->set_background(rgb565(COLOR_GRAPH_BG));
    f->graph->set_color(rgb888(PALETTE_RED_MAIN));
    // One graph band per band tab, in the same order: strip_page_show_band_value uses a single
    // index b for both the tab and the graph band.
    for (double freq : eq.band_freqs)
        eq_graph_add_band(f->graph, freq, 0, 1);
    eq_graph_add_hpf(f->graph, HPF_FREQ, HPF_CODE);
    eq_graph_add_lpf(f->graph, LPF_FREQ, LPF_CODE);
    eq_graph_set_handler(f->graph, on_graph, data);

    // Bottom area: controls and the step column.
    strip_page_areas areas;
    areas.bottom = strip_page_box(main, size_pct(100), -1, FLEX_ROW, FLEX_START, FLEX_START, 8);
    QWidget* controls =
        strip_page_box(areas.bottom, -1, size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_START, 8);
    const int bands = static_cast<int>(eq.band_freqs.size());
    // Tabs are found by position, so leftovers from an earlier build would shift each index and
    // point at old widgets.
    f->tabs.clear();
    if (eq.scrolling_bands) {
        QWidget* tab_area =
            strip_page_box(controls, size_pct(100), -1, FLEX_ROW, FLEX_START, FLEX_CENTER, TAB_GAP);
        build_scrolling_tabs(f, tab_area, bands);
        rule(controls, size_pct(SEPARATOR_PCT), 1);
    } else {
        QWidget* tab_row = strip_page_box(controls, size_pct(100), size_pct(50), FLEX_ROW,
                                          FLEX_START, FLEX_CENTER, TAB_GAP);
        // With four bands k runs from 0 to 5: 0 and 1 are the filters, k = 2 is titled "1" and k =
        // 5 is titled "4".
        for (int k = 0; k < STRIP_PAGE_TAB_BAND + bands; ++k) {
            value_box* b = tab_create(tab_row, TAB_MIN_WIDTH);
            if (k >= STRIP_PAGE_TAB_BAND)
                b->set_title(QString::number(k - STRIP_PAGE_TAB_BAND + 1));
            f->tabs.push_back(b);
        }
    }
    // Left empty for the page to fill. Being added after the tabs, it comes below them in the
    // column.
    areas.lower = strip_page_box(controls, size_pct(100), -1, FLEX_ROW, FLEX_START, FLEX_CENTER, 4);
    return areas;
}

// Call after strip_page_build_frame: the step column joins the bottom row after the controls, and
// the strip joins the page's row after the main column, which puts each of them on the right.
QWidget* strip_page_build_strip(strip_page_frame* f, QWidget* page, const strip_page_areas& areas) {
    QWidget* step_column = strip_page_box(areas.bottom, 100, size_pct(100), FLEX_COLUMN,
                                          FLEX_SPACE_BETWEEN, FLEX_CENTER, 2);

    // Right column: the page's strip.
    QWidget* right =
        strip_page_box(page, size_pct(12), size_pct(100), FLEX_COLUMN, FLEX_START, FLEX_CENTER, 0);
    // Caps the 12 % share: a width of 1000 gives 120, while 1280 would give about 153 and is held
    // at 140.
    right->setMaximumWidth(STRIP_MAX_WIDTH);
    f->strip = channel_strip_create(right);
    channel_strip* s = f->strip;
    obj_set_size(s, size_pct(100), size_pct(100));
    s->set_padding(STRIP_PAD);
    s->set_background(rgb565(COLOR_BUTTON));
    s->set_border(0, Qt::transparent);
    s->set_text_color(rgb565(COLOR_WHITE));
    s->strip_fader()->set_track_color(rgb565(COLOR_STRIP_FADER_LIT));
    // The button is still there though not seen, and strip_page_retranslate goes on setting its
    // text.
    s->enter_button()->set_invisible(true);
    return step_column;
}

// `f->model` must be set before this call, since the pad is given the pointer as it is now. The
// order of creation puts plus at the top, the pad between and minus at the bottom.
void strip_page_add_steps(strip_page_frame* f, QWidget* step_column) {
    f->plus = step_button_create(step_column, STEP_PLUS_TEXT, 1);
    f->pad = new step_pad(step_column, f->model);
    f->minus = step_button_create(step_column, STEP_MINUS_TEXT, -1);
}

// The one-element array converts to a span, so the call below picks the other overload and does
// not recurse.
void strip_page_add_sub_host(strip_page_frame* f, QWidget* page, int sub_page_id) {
    const int ids[] = {sub_page_id};
    strip_page_add_sub_host(f, page, ids);
}

void strip_page_add_sub_host(strip_page_frame* f, QWidget* page, std::span<const int> ids) {
    f->sub_host = page_host_create(page, ids.data(), static_cast<int>(ids.size()));
    // Taken out of the page's row layout, so that it can cover the whole page without pushing the
    // columns aside.
    obj_set_floating(f->sub_host, true);
    obj_set_size(f->sub_host, size_pct(100), size_pct(100));
    // Stays hidden until sub_page_open shows it.
    f->sub_host->hide();
}

// Run it after both builders, and again when the language changes: it reaches through reset,
// bypass, the first two tabs and the strip without checking them. Band tabs carry plain numbers
// and need no translation.
void strip_page_retranslate(strip_page_frame* f) {
    f->reset->setText(strip_page_tr("复位"));
    f->bypass->setText(strip_page_tr("直通"));
    value_box_set_title(f->tabs[STRIP_PAGE_TAB_HPF], ::tr("高通"));
    value_box_set_title(f->tabs[STRIP_PAGE_TAB_LPF], ::tr("低通"));
    f->strip->enter_button()->setText(strip_page_tr("进入"));
    f->strip->mute_button()->setText(strip_page_tr("静音"));
    f->strip->listen_button()->setText(strip_page_tr("监听"));
}

// `sends` must hold STRIP_PAGE_AUX_SENDS valid tiles. n is the number people read, n - 1 the
// index: n = 1 titles sends[0].
void strip_page_set_aux_titles(param_tile* const* sends) {
    char text[64];
    for (int n = 1; n <= STRIP_PAGE_AUX_SENDS; ++n) {
        if (strip_is_stereo(STRIP_AUX, n - 1)) {
            // The translated text is the format string here, so each language has to keep exactly
            // one %d. A result over 63 bytes is cut.
            std::snprintf(text, sizeof text, ::tr("辅助输出%d"), n);
            param_tile_set_title(sends[n - 1], text);
        } else {
            param_tile_set_title(sends[n - 1], strip_long_name(STRIP_AUX, n - 1));
        }
    }
}

// `text` must not be null. A line break in it picks font 16 with padding 2, otherwise it is font
// 22 with padding 8.
void strip_page_set_tag_text(channel_strip* strip, const char* text) {
    channel_strip_set_tag_text(strip, text);
    const bool two_lines = std::string(text).find('\n') != std::string::npos;
    strip->name_tag()->setFont(font_get(two_lines ? TAG_FONT_TWO_LINES : TAG_FONT));
    // Only the padding is changed in a copy of the current look, so colours and border set by the
    // page survive.
    box_look look = strip->name_tag()->look();
    const int pad = two_lines ? TAG_PAD_TWO_LINES : TAG_PAD;
    look.padding = QMargins(pad, pad, pad, pad);
    strip->name_tag()->set_look(look);
}

// `band` may be null, and then only the tab changes. Frequency keeps item 0, so type and frequency
// can arrive in either order without overwriting each other.
void strip_page_show_filter_type(strip_page_frame* f, int tab, eq_band* band, uint16_t code) {
    const filter_texts t = filter_text(code);
    // filter_text may leave a name out; the empty text then clears what the previous type had
    // shown.
    value_box_set_item(f->tabs[tab], 1, t.shape_name ? t.shape_name : "");
    value_box_set_item(f->tabs[tab], 2, t.slope_text ? t.slope_text : "");
    if (band) eq_band_set_type(*band, code);
}

// The tab gets the formatted text and the graph the number, both read from the same parameter, so
// they cannot disagree.
void strip_page_show_filter_freq(strip_page_frame* f, int tab, eq_band* band, uint16_t id) {
    value_box_set_item(f->tabs[tab], 0, param_text(id));
    if (band) eq_band_set_freq(*band, param_display_value(id));
}

// `b` counts from 0. Call it only for a band's frequency, gain or Q: the kind's distance from
// KIND_BAND_FREQ is the tab item (frequency gives 0), and whatever is neither frequency nor gain
// is taken as Q.
void strip_page_show_band_value(strip_page_frame* f, int b, uint16_t id) {
    const int kind = param_kind(id);
    value_box_set_item(f->tabs[STRIP_PAGE_TAB_BAND + b], kind - KIND_BAND_FREQ, param_text(id));
    eq_band* band = f->graph->band(b);
    // The tab is already up to date at this point; without a graph band only the curve is skipped.
    if (!band) return;
    const double v = param_display_value(id);
    if (kind == KIND_BAND_FREQ)
        eq_band_set_freq(*band, v);
    else if (kind == KIND_BAND_GAIN)
        eq_band_set_gain(*band, v);
    else
        eq_band_set_q(*band, v);
}

void strip_page_rename(strip_page_frame* f, void* owner, int type, int index,
                       std::function<void(int, const char*)> named) {
    // A text keyboard for no parameter; a tap outside commits, and an empty name is allowed.
    constexpr uint16_t RENAME_ID = 0xFFFF;
    // The flags share one 16-bit value with the strip index, so an index must stay clear of the
    // flag bits.
    constexpr uint16_t RENAME_FLAGS = TEXT_ENTRY_COMMIT_OUTSIDE | TEXT_ENTRY_ALLOW_EMPTY;
    box_label* tag = f->strip->name_tag();
    QWidget* screen = ui_screen();
    // The entry is placed in screen coordinates, so the tag's corner is mapped from its own
    // widget; with no screen the area starts at 0, 0.
    const QRect area(screen ? tag->mapTo(screen, QPoint(0, 0)) : QPoint(0, 0), tag->size());
    const std::string initial = tag->text().toStdString();
    // The callback runs after this function may have returned, so it owns `type` and `named` and
    // refers to no local.
    text_entry_begin(
        [type, named = std::move(named)](QWidget*, uint16_t, int shown_index, void*,
                                         const char* text) {
            // An emptied field means the default name, so the long name is both shown and sent.
            const char* shown = text[0] ? text : strip_long_name(type, shown_index);
            // The copy comes before `named` runs, because a page that relabels may ask for another
            // long name and overwrite the buffer.
            const std::string name = shown;  // strip_long_name's buffer is shared
            // An empty function is allowed and skipped; calling it would throw.
            if (named) named(shown_index, name.c_str());
            strip_name_set(strip_slot(type, shown_index), name.c_str());
        },
        area, tag, RENAME_ID, static_cast<uint16_t>(index | RENAME_FLAGS), owner, initial.c_str());
}
