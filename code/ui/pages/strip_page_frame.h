#pragma once
// The frame the strip pages (input, effect, output) share: the top row with the back mark, reset
// and bypass and the equaliser graph; the tab row of filters and bands; the step column; the
// strip on the right; and the overlay host of the page's sub page. Each page fills the row
// under the tabs with its own controls and styles its strip after the frame is built.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pages/edit_model.h"
#include "pages/page_framework.h"
#include "pages/strip_return.h"

class channel_strip;
class eq_graph;
class image_view;
class layer_panel;
class param_tile;
class strip_button;
class value_box;
struct eq_band;

inline constexpr int STRIP_PAGE_TABS = 6;  // high-pass, low-pass, bands 1..4
inline constexpr int STRIP_PAGE_BANDS = 4;
// The bands of the input and effect pages before the first enter.
inline constexpr double STRIP_PAGE_BAND_FREQS[STRIP_PAGE_BANDS] = {50, 223.6068, 1000, 4472.136};
inline constexpr int STRIP_PAGE_TAB_HPF = 0;
inline constexpr int STRIP_PAGE_TAB_LPF = 1;
inline constexpr int STRIP_PAGE_TAB_BAND = 2;
inline constexpr int STRIP_PAGE_AUX_SENDS = 6;
inline constexpr int STRIP_PAGE_TITLE_FONT = 20;
inline constexpr int STRIP_PAGE_VALUE_FONT = 24;

// The widgets and state every strip page keeps; a page's record derives from it.
struct strip_page_frame {
    channel_strip* strip = nullptr;
    eq_graph* graph = nullptr;
    std::vector<value_box*> tabs;  // high-pass, low-pass, then one per band
    // The scrolling band row and its arrows (pages with more bands than fit; else null).
    layer_panel* band_row = nullptr;
    image_view* band_left = nullptr;
    image_view* band_right = nullptr;
    image_view* back = nullptr;
    strip_button* reset = nullptr;
    strip_button* bypass = nullptr;
    strip_button* plus = nullptr;
    strip_button* minus = nullptr;
    step_pad* pad = nullptr;
    edit_model* model = nullptr;
    page_host* sub_host = nullptr;
    strip_return back_to;
};

// Where a page puts its own parts.
struct strip_page_areas {
    QWidget* bottom = nullptr;  // controls and the step column
    QWidget* lower = nullptr;   // the row under the tabs, the page's own
};

// The page's equaliser: its bands' frequencies before the first enter (one tab each), and
// whether the band tabs scroll in a row of their own beside the fixed filter tabs, with a rule
// under the tabs. Pages with four bands keep one plain row of six tabs.
struct strip_page_eq {
    std::span<const double> band_freqs = STRIP_PAGE_BAND_FREQS;
    bool scrolling_bands = false;
};

// Styles `page` and builds the top row and the tab row into `f`; `on_graph` hears the graph's
// drags with `data`.
strip_page_areas strip_page_build_frame(strip_page_frame* f, QWidget* page,
                                        void (*on_graph)(eq_graph*, eq_band*, void*), void* data,
                                        const strip_page_eq& eq = {});
// A scrolling band row: each arrow is shown only while the row can still scroll its way.
void strip_page_update_band_arrows(strip_page_frame* f);
// Builds the step column in `areas.bottom` and the strip column on the right with the look all
// strip pages share; returns the step column, filled by strip_page_add_steps once the page's
// editing model is made.
QWidget* strip_page_build_strip(strip_page_frame* f, QWidget* page, const strip_page_areas& areas);
void strip_page_add_steps(strip_page_frame* f, QWidget* step_column);
// The hidden overlay host of the page's one sub page, or of several.
void strip_page_add_sub_host(strip_page_frame* f, QWidget* page, int sub_page_id);
void strip_page_add_sub_host(strip_page_frame* f, QWidget* page, std::span<const int> ids);

// A value the device reported, shown on the tabs and the graph: a filter's type (tab items 1
// and 2), a filter's frequency (item 0), or band b's frequency, gain or Q (item by kind).
void strip_page_show_filter_type(strip_page_frame* f, int tab, eq_band* band, uint16_t code);
void strip_page_show_filter_freq(strip_page_frame* f, int tab, eq_band* band, uint16_t id);
void strip_page_show_band_value(strip_page_frame* f, int band, uint16_t id);

// Renames strip `index` of `type` with the text entry over the strip's name tag; an empty text
// gives the strip its long name back. `named(index, name)` lets the page relabel if it still
// shows that strip; then the name is sent.
void strip_page_rename(strip_page_frame* f, void* owner, int type, int index,
                       std::function<void(int index, const char* name)> named);

// The texts the frame owns.
void strip_page_retranslate(strip_page_frame* f);
// The aux send titles: a stereo aux by its number, else by its name.
void strip_page_set_aux_titles(param_tile* const* sends);
// The strip's name, smaller on two lines.
void strip_page_set_tag_text(channel_strip* strip, const char* text);

// The parts the pages build from.
QWidget* strip_page_box(QWidget* parent, int w, int h, int flow, int main, int cross, int gap);
strip_button* strip_page_button(QWidget* parent, int w, int h, int radius, int border);
param_tile* strip_page_tile(QWidget* parent, int min_width);
QString strip_page_tr(const char* source);
