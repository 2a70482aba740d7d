/*
 * Shows, in a grid over a page, how much each feeding strip sends to one aux or effect
 * destination, with live meters. Creating the page builds one tile per strip, entering it
 * refreshes names and links, and set_destination decides which send parameters the tiles read.
 * Levels must be refreshed before the meters start, because the refresh hides the tiles that have
 * no send to the destination and the meters skip hidden ones. Later level changes come in as
 * parameter notifications and lead to another refresh. A tile click goes to that strip's page,
 * handing over the destination to return to.
 */
#include "pages/send_overview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <algorithm>
#include <cstdio>

#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "model/strip_model.h"
#include "pages/strip_page_behaviour.h"
#include "pages/strip_return.h"
#include "pages/sub_page.h"
#include "protocol/param_kinds.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "widgets/image_view.h"
#include "widgets/modal_frame.h"
#include "widgets/strip_tile.h"

namespace {

constexpr int PANEL_PCT = 90;
constexpr int PANEL_PAD = 8;
constexpr int GRID_COLUMNS = 9;
constexpr int GRID_ROWS = 4;
constexpr int GRID_GAP = 4;
// With BACK_ROW this is cell 3 * 9 + 8 = 35, the last of the 36, which the tile loop leaves free.
constexpr int BACK_COLUMN = 8;
constexpr int BACK_ROW = 3;
constexpr uint32_t OVERVIEW_MS = 50;
// overview_param_changed tests for a range, so the kinds from fader to send must stay consecutive
// in their enum; a kind inserted between them would trigger refreshes too.
constexpr int KIND_LEVEL_FIRST = KIND_FADER;
constexpr int KIND_LEVEL_LAST = KIND_SEND;
constexpr char IMG_BACK[] = "res/common/img_back.png";

// The overview the next destination is for: the one whose host opened it last.
QPointer<QWidget> current_overview;

// Nine equal columns and four equal rows; every child keeps the cell it was placed in. The
// grid paints its black itself and is opaque, so a meter's repaint stops here instead of
// repainting the dimmed page below the overlay.
class tile_grid final : public QWidget {
  public:
    explicit tile_grid(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    // Makes the grid the widget's parent and lays it out at once for the current size; resizeEvent
    // repeats this for each new size. The grid keeps a plain pointer, so a placed widget must not
    // be deleted before the grid.
    void place(QWidget* w, int column, int row) {
        w->setParent(this);
        cells_.push_back({w, column, row});
        layout_cell(cells_.back());
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        // The opaque attribute promises Qt that every exposed pixel is painted here, so the whole
        // rectangle has to be filled, gaps included.
        p.fillRect(e->rect(), rgb565(COLOR_BLACK));
    }
    void resizeEvent(QResizeEvent*) override {
        for (const cell& c : cells_)
            layout_cell(c);
    }

  private:
    struct cell {
        QWidget* w;
        int column;
        int row;
    };
    // Cell edges are rounded from the exact fractions, so the cells differ by one pixel at most.
    void layout_cell(const cell& c) const {
        // At a width of 400 a column is (400 - 32) / 9 = 40.89 wide. Column 0 runs from 0 to 41
        // and is 41 pixels wide; column 4 runs from 180 to 220 and is 40. Rounding each edge by
        // itself keeps the error from adding up across the row.
        const double cw = (width() - GRID_GAP * (GRID_COLUMNS - 1)) / double(GRID_COLUMNS);
        const double ch = (height() - GRID_GAP * (GRID_ROWS - 1)) / double(GRID_ROWS);
        const int x0 = static_cast<int>(c.column * (cw + GRID_GAP) + 0.5);
        const int x1 = static_cast<int>(c.column * (cw + GRID_GAP) + cw + 0.5);
        const int y0 = static_cast<int>(c.row * (ch + GRID_GAP) + 0.5);
        const int y1 = static_cast<int>(c.row * (ch + GRID_GAP) + ch + 0.5);
        // A grid smaller than its gaps gives negative cell sizes, which are held at 0.
        c.w->setGeometry(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    }
    std::vector<cell> cells_;
};

// The send parameters a tile shows for a destination: the first level, the second one of a
// stereo destination, or none (PARAM_ID_NONE); an effect never shows its send into an effect.
struct tile_sends {
    uint16_t first = PARAM_ID_NONE;
    uint16_t second = PARAM_ID_NONE;
    bool hidden = false;
};

// Expects the left strip of a linked pair, for source and destination alike. Linked channel 4 into
// linked aux 2 gives channel 4's send 2 and channel 5's send 3; if channel 4 is not linked, both
// sends are its own. An effect has both sides' sends in its own block. Into an effect there is one
// send per channel, so the second stays PARAM_ID_NONE.
tile_sends sends_of(int type, int s, int dest_type, int d) {
    tile_sends out;
    const bool dest_stereo = strip_is_stereo(dest_type, d);
    if (dest_type == STRIP_AUX) {
        if (type == STRIP_CHANNEL) {
            out.first = param_id(BLOCK_CHANNEL, s, CH_SEND_AUX + d);
            // A pair's right side is the partner's own send of that side.
            const int partner = strip_is_stereo(STRIP_CHANNEL, s) ? s + 1 : s;
            if (dest_stereo) out.second = param_id(BLOCK_CHANNEL, partner, CH_SEND_AUX + 1 + d);
        } else {
            out.first = param_id(BLOCK_EFFECT, s, FX_SEND_AUX + d);
            if (dest_stereo) out.second = param_id(BLOCK_EFFECT, s, FX_SEND_AUX + 1 + d);
        }
    } else if (type == STRIP_CHANNEL) {
        out.first = param_id(BLOCK_CHANNEL, s, CH_SEND_FX + d);
    } else {
        out.hidden = true;
    }
    return out;
}

void overview_create(QWidget* page, int) {
    // Owned by the page as its QObject parent, so it goes when the page does.
    auto* st = new send_overview_state(page);
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 0);
    st->frame = new modal_frame(page, PANEL_PCT, PANEL_PCT);
    obj_set_size(st->frame, size_pct(100), size_pct(100));
    st->frame->close_button()->hide();  // the back cell closes the overview
    QWidget* panel = st->frame->panel();
    obj_set_pad(panel, PANEL_PAD, PANEL_PAD, PANEL_PAD, PANEL_PAD);
    auto* grid = new tile_grid(panel);
    obj_set_size(grid, size_pct(100), size_pct(100));

    int n = 0;
    for (const strip_ref& r : layer_feeders(false)) {
        // The last cell belongs to the back cell.
        if (n >= GRID_COLUMNS * GRID_ROWS - 1) break;
        strip_tile* t = strip_tile_create(nullptr);
        t->set_code(strip_code(r.type, r.index));
        t->set_background(rgb565(r.type == STRIP_EFFECT ? COLOR_TAG_EFFECT : COLOR_TILE_CHANNEL));
        // Fills row by row: tile 10 lands in column 1 of row 1.
        grid->place(t, n % GRID_COLUMNS, n / GRID_COLUMNS);
        // The state is the connection's context object, so Qt drops the connection when the state
        // is destroyed and the captured pointer is not used after that.
        QObject::connect(t, &strip_tile::clicked, st, [st, t] { st->click_tile(t); });
        st->tiles.push_back(t);
        ++n;
    }

    st->back = new image_view(nullptr);
    st->back->set_source(IMG_BACK);
    st->back->set_pressed_recolor(rgb565(COLOR_ICON_PRESSED));
    st->back->set_clickable(true);
    grid->place(st->back, BACK_COLUMN, BACK_ROW);
    QObject::connect(st->back, &image_view::clicked, st, [st] { st->click_back(); });
    current_overview = page;
}

void overview_enter(QWidget* page, int) {
    send_overview_state* st = send_overview_of(page);
    if (!st) return;
    current_overview = page;
    char text[32];
    for (strip_tile* t : st->tiles) {
        const int type = strip_code_type(t->code()), index = strip_code_index(t->code());
        // Links and names can change while the overview is closed, so they are read again on each
        // entry and not only at creation.
        strip_tile_set_source_linked(t, strip_is_stereo(type, index));
        if (type == STRIP_EFFECT)
            std::snprintf(text, sizeof text, "EFX%s", strip_short_number(STRIP_EFFECT, index));
        else if (index == 24)
            std::snprintf(text, sizeof text, "PC/MP3");
        else
            std::snprintf(text, sizeof text, "CH%s", strip_short_number(STRIP_CHANNEL, index));
        strip_tile_set_short_name(t, text);
        strip_tile_set_name(t, strip_shown_name(type, index));
    }
    for (strip_tile* t : st->tiles) {
        const int type = strip_code_type(t->code()), index = strip_code_index(t->code());
        const int fader = type == STRIP_CHANNEL ? int(CH_FADER) : int(FX_FADER);
        param_notify(param_id(type, index, fader));
    }
    st->refresh_levels();
    st->start_meters();
}

void overview_leave(QWidget* page) {
    if (send_overview_state* st = send_overview_of(page)) st->meters.stop();
}

void overview_param_changed(QWidget* page, uint16_t id, uint16_t, bool) {
    send_overview_state* st = send_overview_of(page);
    const int kind = param_kind(id);
    // The id is not matched against the tiles: a level change of any strip asks for a refresh. It
    // goes through the refresh member, set up with OVERVIEW_MS, and not straight to
    // refresh_levels.
    if (st && kind >= KIND_LEVEL_FIRST && kind <= KIND_LEVEL_LAST) st->refresh.request();
}

void overview_name_changed(QWidget* page, int slot, const char*) {
    send_overview_state* st = send_overview_of(page);
    if (!st) return;
    for (strip_tile* t : st->tiles) {
        const int type = strip_code_type(t->code()), index = strip_code_index(t->code());
        // The name passed in is ignored; the tile reads the shown name again, just as on entry.
        if (strip_slot(type, index) == slot) strip_tile_set_name(t, strip_shown_name(type, index));
    }
}

}  // namespace

send_overview_state::send_overview_state(QWidget* p)
    : QObject(p),
      page(p),
      meters(
          [this](size_t i, int which, uint8_t level) {
              // The index counts within metered, which start_meters rebuilds. The bound drops a
              // level whose index lies beyond a list that has become shorter.
              if (i < metered.size()) strip_tile_feed_meter(metered[i], which == 1, level);
          },
          OVERVIEW_MS, OVERVIEW_MS),
      refresh(OVERVIEW_MS, [this] { refresh_levels(); }) {}

void send_overview_state::set_destination(int type, int index) {
    // Anything but an aux or effect with a valid slot is ignored, and the previous destination
    // stays on show.
    if ((type != STRIP_AUX && type != STRIP_EFFECT) || strip_slot(type, index) >= STRIP_SLOT_NONE)
        return;
    dest_type = type;
    dest_index = index;
    const bool stereo = strip_is_stereo(type, index);
    for (strip_tile* t : tiles)
        strip_tile_set_dest_linked(t, stereo);
    refresh_levels();
    start_meters();
}

void send_overview_state::refresh_levels() {
    for (strip_tile* t : tiles) {
        const tile_sends s = sends_of(strip_code_type(t->code()), strip_code_index(t->code()),
                                      dest_type, dest_index);
        t->setHidden(s.hidden);
        // A hidden tile has no send parameters, only PARAM_ID_NONE, so it must be skipped before
        // the values are read.
        if (s.hidden) continue;
        strip_tile_set_level(t, false, param_display_value(s.first));
        if (s.second != PARAM_ID_NONE) strip_tile_set_level(t, true, param_display_value(s.second));
        // The badge follows the first send alone, also for a stereo destination.
        t->set_badge_visible(level_on_flag(param_get(s.first)));
    }
}

// Meters for the tiles on show, each meter word asked for once; the timers run only while the
// overview is on screen.
void send_overview_state::start_meters() {
    metered.clear();
    std::vector<strip_ref> strips;
    std::vector<uint16_t> ids;
    for (strip_tile* t : tiles) {
        // Asks for the tile's own hidden flag, as refresh_levels set it, and not whether the page
        // is on screen; that is tested separately at the end.
        if (t->isHidden()) continue;
        const strip_ref r{static_cast<uint8_t>(strip_code_type(t->code())),
                          static_cast<uint8_t>(strip_code_index(t->code()))};
        // Tiles and strips are added in step, since the meter callback finds its tile by the
        // strip's position. A strip without a meter parameter stays in both lists, so later
        // positions do not shift.
        metered.push_back(t);
        strips.push_back(r);
        if (const auto m = strip_meter_param(r.type, r.index);
            m && std::find(ids.begin(), ids.end(), m->id) == ids.end())
            ids.push_back(m->id);
    }
    meters.set_strips(std::move(strips));
    meters.set_requests(std::move(ids));
    if (sub_page_visible(page))
        meters.start();
    else
        meters.stop();
}

void send_overview_state::click_tile(strip_tile* t) {
    const int type = strip_code_type(t->code()), index = strip_code_index(t->code());
    // The strip page showing the overview hands on where the user came from.
    const strip_page_state* host = page_record<strip_page_state>(current_page().second);
    // Set just around the navigation: the new page can pick it up during nav_to, and the empty
    // value afterwards keeps a later navigation from finding an old destination.
    strip_return_handover_set(
        {dest_type, dest_index, host ? host->back_to.page : strip_return{}.page});
    nav_to(strip_page_of(type), index);
    strip_return_handover_set({});
}

void send_overview_state::click_back() {
    meters.stop();
    sub_page_close(page);
}

send_overview_state* send_overview_of(QWidget* page) {
    return page_record<send_overview_state>(page);
}

void send_overview_set_destination(int type, int index) {
    // Reaches the overview created or entered last, so a host has to open its overview first and
    // name the destination afterwards.
    if (send_overview_state* st = send_overview_of(current_overview))
        st->set_destination(type, index);
}

// The entries are positional, and the leave hook stands before the enter hook. Hooks with the same
// signature could be swapped without an error from the compiler.
const page_desc send_overview_desc = {
    PAGE_CHINFO,           "chinfo", overview_create, overview_leave, nullptr,
    overview_enter,        nullptr,  nullptr,         nullptr,        overview_param_changed,
    overview_name_changed, nullptr};
