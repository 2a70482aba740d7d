/*
 * Builds the overview page, one row of strip tiles per layer, and keeps each tile's level, meters,
 * name, mute, solo frame and DCA badges current. A moved fader writes its parameter; changed
 * parameters arrive in home_param_changed, which finds the tile by strip slot and calls the
 * matching setter. home_create fills the tile list first, since both the slot table and the meter
 * driver refer to tiles by their position in it, and that order must then stay fixed. home_show
 * replays the parameters and starts the meters, and home_leave stops them.
 */
#include "pages/home_page.h"

#include <QEvent>
#include <QLabel>
#include <algorithm>

#include "core/app_state.h"
#include "core/assets.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "model/strip_model.h"
#include "pages/meter_driver.h"
#include "pages/strip_page_behaviour.h"
#include "pages/strip_return.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "values/strip_buttons.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/text_fit.h"

namespace {

constexpr int PAGE_PAD = 2;
constexpr int PAGE_GAP = 2;
constexpr int TILE_PAD = 2;
constexpr int TILE_GAP = 2;
constexpr int FADER_PAD = 4;
constexpr int FADER_FONT = 14;
constexpr int LEVEL_FONT = 16;
constexpr int METER_AREA_PCT = 40;
constexpr int METER_AREA_PAD = 4;
constexpr int METER_GAP = 4;
constexpr int METER_WIDTH = 6;
constexpr int METER_MAX = 120;
// The name tag's inset is a frame that shows only while the strip listens (solo).
constexpr int NAME_FRAME = 3;
constexpr int NAME_FONT = 22;
constexpr int NAME_FONT_TWO_LINES = 16;
constexpr int BADGE_GAP = 2;
constexpr int BADGE_FONT = 12;
constexpr uint8_t DCA_SUB_COUNT = 9;

// Qt clears this when the page widget is destroyed, so home_page_get returns null from then on.
QPointer<QWidget> the_page;

// Strip look on the overview: name area colour, knob image, meter count.
struct tile_look {
    QColor name_color;
    const char* knob;
    // 0 hides the tile's only meter, 1 leaves it alone and 2 adds a second one beside it.
    int meters;
};

// Asked once, in the tile's constructor; the tile keeps the name colour for later and does not ask
// again.
tile_look look_of(int type, int index) {
    switch (type) {
        case STRIP_CHANNEL:
            if (strip_is_stereo(type, index))
                return {rgb888(PALETTE_GREEN_MAIN), "res/assets/slider/small/img_slider_green.png",
                        2};
            return {rgb565(COLOR_TAG_CHANNEL), "res/assets/slider/small/img_slider_grey.png", 1};
        case STRIP_EFFECT:
            return {rgb565(COLOR_TAG_EFFECT), "res/assets/slider/small/img_slider_gold.png", 1};
        case STRIP_AUX:
            // The main output is an aux strip with an index of its own, so it is picked out here
            // to get its red look and two meters.
            if (index == STRIP_AUX_MAIN)
                return {rgb565(COLOR_TAG_MAIN), "res/assets/slider/small/img_slider_red.png", 2};
            return {rgb565(COLOR_TAG_AUX), "res/assets/slider/small/img_slider_blue.png", 1};
        case STRIP_DCA:
            return {rgb565(COLOR_TAG_DCA), "res/assets/slider/small/img_slider_orange.png", 0};
        default:
            return {rgb565(COLOR_GREY), "res/assets/slider/small/img_slider_grey.png", 1};
    }
}

// The widget library's built-in Latin face at a small size (badges).
QFont small_font(int px) {
    QFont f;
    f.setPixelSize(px);
    return f;
}

// The meter words the overview asks for: channels 0..21 and 24/25, the aux outputs 0..7, the
// effects and the main output, in this order.
std::vector<uint16_t> overview_meter_words() {
    // Ids 2 to 12 are eleven words for twenty-two channels, so one word serves two strips. The
    // list comes to 11 + 1 + 4 + 3 = 19 ids.
    std::vector<uint16_t> ids;
    for (uint16_t id = 2; id <= 12; ++id)
        ids.push_back(id);
    ids.push_back(14);
    for (uint16_t id = 43; id <= 46; ++id)
        ids.push_back(id);
    for (uint16_t id : {41, 42, 47})
        ids.push_back(id);
    return ids;
}

level_meter* make_meter(QWidget* area) {
    level_meter* m = level_meter_create(area);
    obj_set_size(m, METER_WIDTH, size_pct(100));
    level_meter_set_range(m, 0, METER_MAX);
    obj_set_clickable(m, false);
    return m;
}

// Its back image returns here.
void open_strip_page(int type, int index) {
    // The return target is set only around nav_to: what reads it during the navigation finds
    // PAGE_HOME, and the reset afterwards keeps it from leaking into a strip page opened from
    // somewhere else.
    strip_return_handover_set({0, -1, PAGE_HOME});
    nav_to(strip_page_of(type), index);
    strip_return_handover_set({});
    panel_refresh_all();
}

home_page_state* state() {
    return page_record<home_page_state>(the_page);
}

}  // namespace

// ---- Shared helpers ---------------------------------------------------------------------------

uint16_t strip_fader_param(int type, int index) {
    // Each strip type has its own block and its own fader sub-number. An unknown type gives
    // PARAM_ID_NONE instead of an id that might belong to another parameter.
    switch (type) {
        case STRIP_CHANNEL:
            return param_id(BLOCK_CHANNEL, index, CH_FADER);
        case STRIP_EFFECT:
            return param_id(BLOCK_EFFECT, index, FX_FADER);
        case STRIP_AUX:
            return param_id(BLOCK_AUX, index, AUX_FADER);
        case STRIP_DCA:
            return param_id(BLOCK_DCA, index, DCA_FADER);
        default:
            return PARAM_ID_NONE;
    }
}

// Masks off the bits that are not part of the level, then shifts the zero point to unity. Level
// bits equal to LEVEL_UNITY give 0, and 60 less give -60, which is -6.0 dB.
int32_t level_tenths(uint16_t value) {
    return static_cast<int32_t>(value & LEVEL_BITS) - LEVEL_UNITY;
}

// ---- home_tile ----------------------------------------------------------------------------------

home_tile::home_tile(int type, int index, QWidget* parent)
    : QWidget(parent), type_(type), index_(index) {
    // The tile is a column of two parts: the area with fader, level text and meters, and the name
    // tag below it. The level text and the badges float, so they take no room from the others.
    const tile_look look = look_of(type, index);
    box_style(this, -1, size_pct(100), TILE_PAD, OPA_COVER, COLOR_TILE, 0, 0);
    flex_setup(this, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, TILE_GAP);

    auto* area = new QWidget(this);
    box_style(area, size_pct(100), -1, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(area, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 0);

    fader_ = fader_create(area);
    obj_set_size(fader_, -1, size_pct(100));
    fader_->set_padding(FADER_PAD);
    fader_->set_background(Qt::transparent);
    fader_->set_text_color(rgb565(COLOR_WHITE));
    fader_->setFont(font_get(FADER_FONT));
    fader_->set_knob_image(look.knob);
    fader_->set_track_color(rgb565(COLOR_STRIP_FADER_LIT));
    // A press beside the knob does nothing (it must not open the strip's page).
    fader_->setAttribute(Qt::WA_NoMousePropagation);
    // The fader deals in signed tenths of a dB and the table in parameter words; strip_fader_word
    // makes the step back from the one that level_tenths makes.
    connect(fader_, &fader::valueChanged, this, [this](int32_t tenths) {
        const uint16_t id = strip_fader_param(type_, index_);
        param_set(id, strip_fader_word(id, tenths));
    });

    // The placeholder has the two lines of a real level text, because the top padding of the meter
    // area is measured from its height below. The font must be set before that measurement.
    level_ = obj_add_floating(new QLabel(QStringLiteral("-118.0\ndB")), area);
    level_->setFont(font_get(LEVEL_FONT));
    level_->setAlignment(Qt::AlignCenter);
    obj_set_text_color(level_, rgb565(COLOR_TILE_LEVEL_TEXT));
    obj_set_clickable(level_, false);
    obj_set_size(level_, SIZE_CONTENT, SIZE_CONTENT);
    obj_align(level_, ALIGN_TOP_RIGHT, 0, 0);

    meter_area_ = new QWidget(area);
    box_style(meter_area_, size_pct(METER_AREA_PCT), size_pct(100), METER_AREA_PAD, OPA_TRANSP,
              COLOR_BLACK, 0, 0);
    // The meters start below the two lines of the level text, never under its "dB".
    obj_set_pad(meter_area_, level_->sizeHint().height() + METER_GAP, METER_AREA_PAD,
                METER_AREA_PAD, METER_AREA_PAD);
    flex_setup(meter_area_, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_END, METER_GAP);
    obj_set_clickable(meter_area_, false);
    // The first meter is made for every type and only hidden for a DCA, so meter0_ is set on every
    // tile, while meter1_ is made only for a look with two meters.
    meter0_ = make_meter(meter_area_);
    if (look.meters == 0) meter0_->hide();
    if (look.meters == 2) meter1_ = make_meter(meter_area_);
    // A level wider than "-∞" reaches over the meters: the text stays on top, readable.
    level_->raise();

    name_area_ = new QWidget(this);
    box_style(name_area_, size_pct(100), SIZE_CONTENT, 0, OPA_COVER, COLOR_BLACK, 0, NAME_FRAME);
    // Kept so that set_muted(false) can restore the tag's own colour after the dark one.
    name_color_ = look.name_color;
    obj_set_bg(name_area_, name_color_, OPA_COVER);
    obj_set_border(name_area_, NAME_FRAME, rgb565(COLOR_HINT), OPA_TRANSP);
    flex_setup(name_area_, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);
    name_ = new fit_label(QString::fromUtf8(strip_long_name(type, index)), name_area_);
    obj_set_width(name_, size_pct(100));
    name_->setAlignment(Qt::AlignCenter);
    name_->setFont(font_get(NAME_FONT));
    obj_set_text_color(name_, rgb565(COLOR_WHITE));
    obj_set_clickable(name_, false);

    // The badges stay hidden until refresh_badges has looked up the strip's DCA membership.
    badges_ = obj_add_floating(new QWidget(), this);
    box_style(badges_, SIZE_CONTENT, SIZE_CONTENT, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    flex_setup(badges_, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, BADGE_GAP);
    obj_set_clickable(badges_, false);
    for (QLabel** b : {&badge0_, &badge1_}) {
        *b = new QLabel(b == &badge0_ ? QStringLiteral("DCA1") : QStringLiteral("DCA2"), badges_);
        (*b)->setFont(small_font(BADGE_FONT));
        obj_set_bg(*b, rgb565(COLOR_TAG_DCA), OPA_COVER);
        obj_set_text_color(*b, rgb565(COLOR_WHITE));
        obj_set_size(*b, SIZE_CONTENT, SIZE_CONTENT);
        (*b)->hide();
    }

    obj_on_click(this, [this] { open_strip_page(type_, index_); });
    // The name tag gets its own handler, so that a press on it opens the page just like one on the
    // tile around it.
    obj_on_click(name_area_, [this] { open_strip_page(type_, index_); });
}

// Takes the raw parameter word: the text formatter gets it whole, the fader only the tenths taken
// from it. The label is resized after setText, as its width changes with the digits.
void home_tile::set_level(uint16_t value) {
    level_->setText(
        QStringLiteral("%1\ndB").arg(QString::fromUtf8(value_text_bare(KIND_FADER, value))));
    obj_set_size(level_, SIZE_CONTENT, SIZE_CONTENT);
    fader_set_value(fader_, level_tenths(value));
}

void home_tile::refresh_name() {
    // A DCA keeps the long name it got in the constructor.
    if (type_ == STRIP_DCA) return;
    const QString text = QString::fromUtf8(strip_shown_name(type_, index_));
    name_->setText(text);
    // A line break in the name selects the 16 px font in place of the 22 px one, so that two lines
    // fit the tag.
    name_->setFont(font_get(text.contains('\n') ? NAME_FONT_TWO_LINES : NAME_FONT));
}

// A muted strip's tag goes dark with its name in the mute button's red: distinct on every
// strip type, the main output's red tag included.
void home_tile::set_muted(bool on) {
    muted_ = on;
    obj_set_bg(name_area_, on ? rgb565(COLOR_DIALOG) : name_color_, OPA_COVER);
    obj_set_text_color(name_, rgb565(on ? COLOR_STRIP_TOGGLE_ON : COLOR_WHITE));
}

void home_tile::set_listening(bool on) {
    listening_ = on;
    // The frame keeps its width and only its opacity changes, so the name does not move when solo
    // is switched.
    obj_set_border(name_area_, NAME_FRAME, rgb565(COLOR_HINT), on ? OPA_COVER : OPA_TRANSP);
}

void home_tile::refresh_badges() {
    // Membership is stored by strip slot. Only the first two DCAs have a badge; membership in
    // others is not shown on the tile.
    const int slot = strip_slot(type_, index_);
    badge0_->setVisible(dca_member_get(0, slot));
    badge1_->setVisible(dca_member_get(1, slot));
    obj_set_size(badges_, SIZE_CONTENT, SIZE_CONTENT);  // follow the shown badges
}

// ---- home_page_state ----------------------------------------------------------------------------

home_page_state::home_page_state(QWidget* p)
    : QObject(p), page(p), meters([this](size_t i, int which, uint8_t level) {
          // The driver counts strips in the order home_create gave them to set_strips, which is
          // the order of tiles, so i indexes tiles directly. A level for a second meter that the
          // tile lacks is dropped.
          if (level_meter* m = tiles[i]->meter(which)) meter_step(m, level);
      }) {
    std::fill(std::begin(tile_of_slot), std::end(tile_of_slot), -1);
    meters.set_requests(overview_meter_words());
}

// Null for a slot out of range and for a strip that no layer lists, so callers must test the
// result.
home_tile* home_page_state::tile_of(int slot) const {
    if (slot < 0 || slot >= STRIP_SLOT_COUNT || tile_of_slot[slot] < 0) return nullptr;
    return tiles[tile_of_slot[slot]];
}

bool home_page_state::eventFilter(QObject* watched, QEvent* event) {
    // Only requests the relayout, as the tiles may not have their new places yet while the page is
    // being resized. Returning false lets the page handle the event itself as well.
    if (watched == page && event->type() == QEvent::Resize) link_relayout.request();
    return false;
}

void home_page_state::link_layout() {
    link_icons.hide();
    // The pending layout is carried out first; otherwise mapTo and size would still give the
    // tiles' old geometry.
    obj_update_layout(page);
    std::vector<QRect> left_strips;
    // Only the left strip of a linked pair is collected, so each pair gets one icon. The
    // rectangles are in page coordinates.
    for (home_tile* tile : tiles)
        if (tile->type() == STRIP_CHANNEL && stereo_link_is_left(BLOCK_CHANNEL, tile->index()))
            left_strips.emplace_back(tile->mapTo(page, QPoint(0, 0)), tile->size());
    link_icons.show_at(left_strips, page->contentsRect().topLeft());
}

// ---- Page hooks ---------------------------------------------------------------------------------

namespace {

void home_create(QWidget* page, int) {
    // The state is a QObject child of the page and is deleted with it, so nothing here frees it.
    auto* st = new home_page_state(page);
    obj_set_pad(page, PAGE_PAD, PAGE_PAD, PAGE_PAD, PAGE_PAD);
    obj_set_bg(page, rgb565(COLOR_BLACK), OPA_COVER);
    flex_setup(page, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, PAGE_GAP);
    for (int layer = 0; layer < LAYER_COUNT; ++layer) {
        auto* row = new QWidget(page);
        box_style(row, size_pct(100), -1, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
        flex_setup(row, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, TILE_GAP);
        for (const layer_entry& e : layer_entries(layer)) {
            const int slot = strip_slot(e.type, e.index);
            // The position is taken before the push_back and runs on over all rows, so with eight
            // tiles in the first row the second row starts at 8.
            if (slot >= 0 && slot < STRIP_SLOT_COUNT)
                st->tile_of_slot[slot] = static_cast<int>(st->tiles.size());
            st->tiles.push_back(new home_tile(e.type, e.index, row));
        }
    }
    // Built from tiles in the same order, which is what lets the meter callback use its index on
    // tiles. Type and index must fit in eight bits.
    std::vector<strip_ref> strips;
    for (home_tile* tile : st->tiles)
        strips.push_back({static_cast<uint8_t>(tile->type()), static_cast<uint8_t>(tile->index())});
    st->meters.set_strips(std::move(strips));
    st->link_icons.create(page);
    page->installEventFilter(st);
    the_page = page;
}

void home_show(QWidget* page) {
    home_page_state* st = page_record<home_page_state>(page);
    if (!st) return;
    for (home_tile* tile : st->tiles)
        tile->refresh_name();
    // Each parameter a tile shows is both requested and announced: the announcement runs the
    // stored value through home_param_changed, so the tile need not wait for an answer to the
    // request.
    for (home_tile* tile : st->tiles) {
        if (tile->type() == STRIP_DCA) {
            for (uint8_t sub = 0; sub < DCA_SUB_COUNT; ++sub) {
                const uint16_t id = param_id(BLOCK_DCA, tile->index(), sub);
                param_request(id);
                param_notify(id);
            }
        } else {
            const strip_subs subs = strip_subs_of(tile->type());
            for (uint8_t sub : {subs.fader, subs.on, subs.listen}) {
                // The strip type serves as the block number here, just as home_param_changed hands
                // a block to strip_slot as a type; the two numberings must stay equal.
                const uint16_t id = param_id(tile->type(), tile->index(), sub);
                param_request(id);
                param_notify(id);
            }
        }
    }
    // Leads to a relayout request in home_param_changed, so the link icons are placed anew on each
    // showing.
    param_notify(PARAM_STEREO_LINK_CHANNEL);
    st->meters.start();
    // Only the first showing selects layer 0; later ones keep the layer the user has chosen. The
    // flag lives in the page's state, so a page built anew does this again.
    if (!st->shown_once) {
        st->shown_once = true;
        current_layer_set(0);
        panel_refresh_all();
    }
}

void home_leave(QWidget* page) {
    home_page_state* st = page_record<home_page_state>(page);
    // Counterpart of the start in home_show: the meters run only while the page is shown.
    if (st) st->meters.stop();
}

void home_param_changed(QWidget* page, uint16_t id, uint16_t value, bool) {
    home_page_state* st = page_record<home_page_state>(page);
    if (!st) return;
    // The link setting concerns the icons of the whole page and no single tile, so it is handled
    // before the id is taken apart.
    if (id == PARAM_STEREO_LINK_CHANNEL) {
        st->link_relayout.request();
        return;
    }
    const int block = param_block(id);
    const int index = param_index(id);
    const int sub = param_sub(id);
    // For effects and aux outputs the fader is expected at sub 0, so this must stay in line with
    // the ids strip_fader_param builds.
    const bool fader = (block == BLOCK_CHANNEL && sub == CH_FADER) ||
                       ((block == BLOCK_EFFECT || block == BLOCK_AUX) && sub == 0) ||
                       (block == BLOCK_DCA && sub == DCA_FADER);
    if (fader) {
        if (home_tile* tile = st->tile_of(strip_slot(block, index))) tile->set_level(value);
        return;
    }
    if (block == BLOCK_CHANNEL || block == BLOCK_EFFECT || block == BLOCK_AUX) {
        // The sub-numbers for mute and solo differ by strip type and come from the same
        // strip_subs_of that home_show uses for its requests.
        const strip_subs subs = strip_subs_of(block);
        home_tile* tile = st->tile_of(strip_slot(block, index));
        if (tile && sub == subs.on) tile->set_muted(strip_muted(value));
        if (tile && sub == subs.listen) tile->set_listening(strip_listening(value));
        if (sub == subs.on || sub == subs.listen) return;
    }
    if (block == BLOCK_DCA && sub == DCA_LISTEN) {
        if (home_tile* tile = st->tile_of(strip_slot(block, index)))
            tile->set_listening(strip_listening(value));
        return;
    }
    // A change in one of a DCA's four member words can concern many strips, so all tiles are
    // refreshed, but only once per burst: if four words change in a row, the first schedules the
    // refresh and the other three return at the flag. The delay of 0 lets the burst finish first.
    if (block == BLOCK_DCA && sub >= DCA_MEMBERS && sub <= DCA_MEMBERS + 3) {
        if (st->badge_refresh_pending) return;
        st->badge_refresh_pending = true;
        call_later(
            [st](void*, QWidget*) {
                for (home_tile* tile : st->tiles)
                    tile->refresh_badges();
                st->badge_refresh_pending = false;
            },
            nullptr, page, 0);
    }
}

}  // namespace

// The entries are positional: home_leave stands before home_show, and home_param_changed is the
// tenth. Hooks the page does not use are null.
const page_desc home_page_desc = {PAGE_HOME, "home",  home_create, home_leave, home_show,
                                  nullptr,   nullptr, nullptr,     nullptr,    home_param_changed,
                                  nullptr,   nullptr};

QWidget* home_page_get() {
    return the_page;
}

home_page_state* home_page_state_get() {
    return state();
}

// Renews the names without waiting for the next home_show, which does the same; without a page
// state it does nothing.
void home_page_refresh_names() {
    if (home_page_state* st = state())
        for (home_tile* tile : st->tiles)
            tile->refresh_name();
}
