/*
 * Builds one page of toggle buttons and reuses it for whichever DCA group is entered. The widgets
 * are made once, in layer order, with a parallel list of strip codes; entering the page only
 * changes the group index, the texts and the checked states. A click writes to the parameter table
 * or the membership at once and sets its own button, while changes from elsewhere in the DCA block
 * ask for one deferred re-read of all the buttons. The record is a QObject child of the page, so
 * it and its connections end with the page.
 */
#include "pages/dca_page.h"

#include <QLabel>
#include <QPointer>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/theme.h"
#include "model/strip_model.h"
#include "protocol/outbound.h"
#include "protocol/param_table.h"
#include "widgets/image_view.h"
#include "widgets/strip_parts.h"

namespace {

constexpr int PAGE_PAD = 32;
constexpr int PANEL_PAD = 8;
constexpr int PANEL_RADIUS = 6;
constexpr int PANEL_GAP = 4;
constexpr int ROW_HEIGHT = 56;
constexpr int ROW_GAP = 4;
constexpr int ON_WIDTH = 160;
constexpr int BUTTON_RADIUS = 4;
constexpr int TITLE_FONT = 24;
constexpr int BUTTON_FONT = 20;
// RGB565: red 12 of 31, green 24 of 63, blue 12 of 31, a dark grey.
constexpr uint16_t COLOR_DCA_BUTTON = 0x630C;
constexpr char IMG_BACK[] = "res/common/img_back.png";

// Clears itself when the page widget is destroyed, so no stale pointer is left behind.
QPointer<QWidget> the_page;

QWidget* plain_row(QWidget* parent, int h, int main) {
    return flex_box(parent, size_pct(100), h, FLEX_ROW, main, FLEX_CENTER, ROW_GAP);
}

strip_button* dca_button(QWidget* row, const QColor& checked) {
    auto* b = new strip_button(QString(), row);
    b->setFont(font_get(BUTTON_FONT));
    b->set_radius(BUTTON_RADIUS);
    b->set_text_color(rgb565(COLOR_WHITE));
    b->set_background(rgb565(COLOR_DCA_BUTTON), QColor(), checked);
    b->setCheckable(true);
    return b;
}

void dca_create(QWidget* page, int) {
    auto* st = new dca_page_state(page);
    box_style(page, size_pct(100), size_pct(100), PAGE_PAD, OPA_COVER, COLOR_PANEL, 0, 0);
    flex_setup(page, FLEX_COLUMN, FLEX_CENTER, FLEX_CENTER, FLEX_CENTER, 0);

    st->back = obj_add_floating(new image_view(), page);
    st->back->set_source(IMG_BACK);
    st->back->set_clickable(true);
    obj_set_size(st->back, SIZE_CONTENT, SIZE_CONTENT);
    obj_align(st->back, ALIGN_TOP_LEFT, 0, 0);

    st->title = obj_add_floating(new QLabel(QString::fromUtf8(::tr("DCA"))), page);
    st->title->setFont(font_get(TITLE_FONT));
    obj_set_text_color(st->title, rgb565(COLOR_WHITE));
    obj_set_size(st->title, SIZE_CONTENT, SIZE_CONTENT);
    obj_align(st->title, ALIGN_TOP_MID, 0, 0);

    auto* panel = new QWidget(page);
    box_style(panel, size_pct(100), SIZE_CONTENT, PANEL_PAD, OPA_COVER, COLOR_BAR, PANEL_RADIUS, 0);
    flex_setup(panel, FLEX_COLUMN, FLEX_START, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);

    QWidget* on_row = plain_row(panel, ROW_HEIGHT, FLEX_CENTER);
    st->on = dca_button(on_row, palette_main(PALETTE_GREEN));
    obj_set_size(st->on, ON_WIDTH, ROW_HEIGHT);

    QWidget* row = nullptr;
    // Members are the layers' channels, effects and aux outputs; the main output never is.
    for (const strip_ref& r : layer_feeders(true)) {
        // A new row starts at members 0, 6, 12 and so on, so a row is made only when there is a
        // button to put in it.
        if (st->members.size() % DCA_BUTTONS_PER_ROW == 0) {
            row = plain_row(panel, ROW_HEIGHT, FLEX_START);
            st->rows.push_back(row);
        }
        strip_button* b = dca_button(row, palette_main(PALETTE_CYAN));
        obj_set_size(b, -1, size_pct(100));
        // Taken before the push_back calls below, so k is this button's position in both members
        // and codes. The two vectors must grow together, or a click would change another strip's
        // membership.
        const size_t k = st->members.size();
        QObject::connect(b, &QAbstractButton::clicked, st, [st, k] { st->click_member(k); });
        st->members.push_back(b);
        st->codes.push_back(strip_code(r.type, r.index));
    }
    // The last row keeps the width of the others.
    while (row && (st->members.size() + st->placeholders.size()) % DCA_BUTTONS_PER_ROW != 0) {
        // With 14 members the rows hold 6, 6 and 2, and four placeholders are added. With no
        // members row is null and the loop never runs. Placeholders get no click handler and no
        // code.
        auto* p = new strip_button(QString(), row);
        p->set_invisible(true);
        obj_set_size(p, -1, size_pct(100));
        st->placeholders.push_back(p);
    }

    QObject::connect(st->on, &QAbstractButton::clicked, st, [st] { st->click_on(); });
    QObject::connect(st->back, &image_view::clicked, st, [st] { strip_return_go(st->back_to); });
    the_page = page;
}

void dca_enter(QWidget* page, int arg) {
    dca_page_state* st = page_record<dca_page_state>(page);
    // A group number outside 0..STRIP_DCA_COUNT - 1 leaves the record on the group it had, with
    // the return target untouched.
    if (!st || arg < 0 || arg >= STRIP_DCA_COUNT) return;
    st->back_to = strip_return_handover();
    st->index = arg;
    st->title->setText(QString::fromUtf8(strip_long_name(STRIP_DCA, arg)));
    // The label was sized and centred for the previous text; without both calls a longer name
    // would be cut off or sit off centre.
    st->title->adjustSize();
    obj_align(st->title, ALIGN_TOP_MID, 0, 0);
    st->on->setText(QString::fromUtf8(::tr("开")));
    // Strip names are read at each entry because the buttons outlive it; refresh_buttons updates
    // only the checked states.
    for (size_t k = 0; k < st->members.size(); ++k)
        st->members[k]->setText(QString::fromUtf8(
            strip_long_name(strip_code_type(st->codes[k]), strip_code_index(st->codes[k]))));
    // Until this runs the buttons still show the states of the group entered before.
    st->refresh.request();
    panel_refresh_all();
}

void dca_param_changed(QWidget* page, uint16_t id, uint16_t, bool) {
    dca_page_state* st = page_record<dca_page_state>(page);
    // The group is not compared: a change to another group also causes a re-read, which is
    // harmless because it reads only the current index.
    if (st && param_block(id) == BLOCK_DCA) st->refresh.request();
}

}  // namespace

dca_page_state::dca_page_state(QWidget* p)
    : QObject(p), page(p), refresh(0, [this] { refresh_buttons(); }) {}

void dca_page_state::refresh_buttons() {
    // setChecked does not emit clicked, so following the table here never writes back to it.
    on->setChecked(param_get(param_id(BLOCK_DCA, index, DCA_ON)) != 0);
    for (size_t k = 0; k < members.size(); ++k)
        members[k]->setChecked(dca_member_get(
            index, strip_slot(strip_code_type(codes[k]), strip_code_index(codes[k]))));
}

void dca_page_state::click_on() {
    const uint16_t id = param_id(BLOCK_DCA, index, DCA_ON);
    // The new state comes from the table, not from the button, which as a checkable Qt button has
    // already flipped itself. Setting it explicitly afterwards makes both agree even if the button
    // was out of date.
    const bool now_on = param_get(id) == 0;
    param_set(id, now_on ? 1 : 0);
    on->setChecked(now_on);
}

void dca_page_state::click_member(size_t k) {
    if (k >= members.size()) return;
    const int type = strip_code_type(codes[k]), strip = strip_code_index(codes[k]);
    const int slot = strip_slot(type, strip);
    // The strip's first slot decides the direction for both halves. A stereo pair at slots 4 and 5
    // with only 4 a member therefore leaves with both, and one with only 5 a member joins with
    // both.
    const bool member = !dca_member_get(index, slot);
    dca_member_set(index, slot, member);
    // A stereo pair joins and leaves as one.
    if (strip_is_stereo(type, strip)) dca_member_set(index, slot + 1, member);
    members[k]->setChecked(member);
}

dca_page_state* dca_page_state_get() {
    return page_record<dca_page_state>(the_page);
}

const page_desc dca_page_desc = {PAGE_DCA,  "dca",   dca_create, nullptr, nullptr,
                                 dca_enter, nullptr, nullptr,    nullptr, dca_param_changed,
                                 nullptr,   nullptr};
