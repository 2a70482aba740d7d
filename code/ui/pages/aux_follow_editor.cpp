/*
 * Lets the user pick which aux outputs follow the main fader, with six toggles that stand for the
 * bits of one parameter. A click gathers all toggles into a mask and writes it; a value from the
 * table comes in through editor_param_changed and sets the toggles. The page's hooks find their
 * widgets through aux_follow_of, which reads the record that editor_create attaches to the page,
 * so creation must come before the other hooks can do anything.
 */
#include "pages/aux_follow_editor.h"

#include "core/assets.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "model/strip_model.h"
#include "pages/sub_page.h"
#include "protocol/param_table.h"
#include "widgets/modal_frame.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int PANEL_PCT = 80;
constexpr int COLUMNS = 3;
constexpr int GRID_GAP = 12;
constexpr int TOGGLE_W = 256;
constexpr int TOGGLE_H = 80;
constexpr int TOGGLE_RADIUS = 4;
constexpr int LABEL_FONT = 24;

QWidget* plain(QWidget* parent, int w, int h) {
    auto* o = new QWidget(parent);
    box_style(o, w, h, 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return o;
}

void editor_create(QWidget* page, int) {
    // The record is a child of the page and the receiver of the connections below, so deleting the
    // page deletes it and ends them too.
    auto* st = new aux_follow_state(page);
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, 0);
    st->frame = new modal_frame(page, PANEL_PCT, PANEL_PCT);
    obj_set_size(st->frame, size_pct(100), size_pct(100));
    QWidget* panel = st->frame->panel();
    flex_setup(panel, FLEX_ROW, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);

    // Three columns, two rows, as large as the toggles.
    QWidget* grid = plain(panel, SIZE_CONTENT, SIZE_CONTENT);
    flex_setup(grid, FLEX_COLUMN, FLEX_START, FLEX_START, FLEX_START, GRID_GAP);
    QWidget* row = nullptr;
    for (int k = 0; k < AUX_FOLLOW_OUTPUTS; ++k) {
        // A new row starts at k = 0 and k = 3.
        if (k % COLUMNS == 0) {
            row = plain(grid, SIZE_CONTENT, SIZE_CONTENT);
            flex_setup(row, FLEX_ROW, FLEX_START, FLEX_START, FLEX_START, GRID_GAP);
        }
        auto* b = new strip_button(QString(), row);
        b->setFont(font_get(LABEL_FONT));
        b->setCheckable(true);
        b->set_radius(TOGGLE_RADIUS);
        b->set_border(0, Qt::transparent);
        b->set_text_color(rgb565(COLOR_WHITE));
        b->set_background(rgb565(COLOR_BAR), QColor(), palette_main(PALETTE_BLUE));
        obj_set_size(b, TOGGLE_W, TOGGLE_H);
        st->toggles[k] = b;
        // The mask is written whole, from every toggle's state.
        QObject::connect(b, &QAbstractButton::clicked, st,
                         [st] { param_set(PARAM_AUX_FOLLOW, st->mask()); });
    }
    st->frame->close_button()->raise();
    QObject::connect(st->frame->close_button(), &QAbstractButton::clicked, st,
                     [page] { sub_page_close(page); });
}

void editor_show(QWidget* page) {
    if (aux_follow_state* st = aux_follow_of(page)) st->frame->close_button()->raise();
}

// Does not set the toggles itself: they take the mask only when it arrives in
// editor_param_changed.
void editor_enter(QWidget* page, int) {
    aux_follow_state* st = aux_follow_of(page);
    if (!st) return;
    st->refresh_labels();
    param_request(PARAM_AUX_FOLLOW);
    param_notify(PARAM_AUX_FOLLOW);
}

void editor_param_changed(QWidget* page, uint16_t id, uint16_t value, bool) {
    aux_follow_state* st = aux_follow_of(page);
    if (st && id == PARAM_AUX_FOLLOW) st->show_mask(value);
}

// The passed text is not used; a change of any of the six aux names makes all labels be read
// again.
void editor_name_changed(QWidget* page, int slot, const char*) {
    aux_follow_state* st = aux_follow_of(page);
    if (!st) return;
    for (int k = 0; k < AUX_FOLLOW_OUTPUTS; ++k)
        if (slot == strip_slot(STRIP_AUX, k)) st->refresh_labels();
}

}  // namespace

aux_follow_state::aux_follow_state(QWidget* page) : QObject(page) {}

// Toggles 0 and 2 checked give 1 + 4 = 5. Every toggle must exist by then, as none is tested for
// null.
uint16_t aux_follow_state::mask() const {
    uint16_t m = 0;
    for (int k = 0; k < AUX_FOLLOW_OUTPUTS; ++k)
        if (toggles[k]->isChecked()) m |= static_cast<uint16_t>(1u << k);
    return m;
}

// The reverse of mask: 5 checks toggles 0 and 2 and clears the rest. Bits from 6 up have no toggle
// and are ignored.
void aux_follow_state::show_mask(uint16_t m) {
    for (int k = 0; k < AUX_FOLLOW_OUTPUTS; ++k)
        toggles[k]->setChecked((m >> k) & 1u);
}

void aux_follow_state::refresh_labels() {
    for (int k = 0; k < AUX_FOLLOW_OUTPUTS; ++k)
        toggles[k]->setText(QString::fromUtf8(strip_shown_name(STRIP_AUX, k)));
}

aux_follow_state* aux_follow_of(QWidget* page) {
    return page_record<aux_follow_state>(page);
}

// The entries are matched by position, so a hook must keep its place and an unused one is null.
const page_desc outlink_page_desc = {
    PAGE_OUTLINK,        "outlink", editor_create, nullptr, editor_show,
    editor_enter,        nullptr,   nullptr,       nullptr, editor_param_changed,
    editor_name_changed, nullptr};
