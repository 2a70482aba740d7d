/*
 * Tracks which control of a page is being edited and turns steps, wheel notches and typed text
 * into parameter writes. Picking a member of the radio group runs select(), which finds the
 * widget's sub-parameter in the param map and combines it with block and strip index into
 * selected_id; stepping and typing then work on that id. The step buttons and the pad do not call
 * the model: they go to the current page's encoder hook, which is expected to call step(). The
 * param map is one list shared by all models, so widgets have to be entered in it before they are
 * selected.
 */
#include "pages/edit_model.h"

#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/assets.h"
#include "core/lang.h"
#include "core/encoder.h"
#include "core/wheel_route.h"
#include "kit/kit_layout.h"
#include "kit/kit_style.h"
#include "kit/press_watch.h"
#include "kit/radio_group.h"
#include "kit/theme.h"
#include "kit/ui_kit_overlays.h"
#include "kit/ui_screen.h"
#include "pages/page_framework.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "values/value_step.h"
#include "widgets/framed_box.h"
#include "widgets/image_view.h"
#include "widgets/param_tile.h"
#include "widgets/strip_parts.h"
#include "widgets/text_entry.h"
#include "widgets/value_box.h"

// ---- param_map -----------------------------------------------------------------------------

namespace {

struct map_pair {
    QWidget* widget;
    int sub;
};

// Reserved once to full capacity; param_map_set refuses to grow past that, so the storage is not
// reallocated.
std::vector<map_pair>& pairs() {
    static std::vector<map_pair> p = [] {
        std::vector<map_pair> v;
        v.reserve(PARAM_MAP_CAPACITY);
        return v;
    }();
    return p;
}

// A destroyed widget's pair goes with it, so a new widget at the same address starts clean.
void forget_widget(QObject* o) {
    auto& p = pairs();
    // By the time destroyed is emitted the widget part of the object is gone, so the pointer is
    // only compared, not used.
    p.erase(std::remove_if(p.begin(), p.end(), [o](const map_pair& m) { return m.widget == o; }),
            p.end());
}

}  // namespace

// A widget already known just gets the new sub, without a second pair or connection. When the map
// is full the pair is dropped with a message, and param_map_get then answers 0 for that widget.
void param_map_set(QWidget* w, int sub) {
    auto& p = pairs();
    for (map_pair& m : p) {
        if (m.widget == w) {
            m.sub = sub;
            return;
        }
    }
    if (static_cast<int>(p.size()) >= PARAM_MAP_CAPACITY) {
        std::printf("bug: not enough space!\n");
        std::fflush(stdout);
        return;
    }
    p.push_back({w, sub});
    if (w) QObject::connect(w, &QObject::destroyed, forget_widget);
}

// Moves the pair it finds to the front, so asking again for the same widget ends at the first
// comparison: with A, B, C stored, a lookup of C leaves C, B, A. An unknown widget gives 0, which
// cannot be told from a real sub 0, and leaves the order alone.
int param_map_get(QWidget* w) {
    auto& p = pairs();
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i].widget != w) continue;
        if (i != 0) std::swap(p[i], p[0]);
        return p[0].sub;
    }
    return 0;
}

int param_map_count() {
    return static_cast<int>(pairs().size());
}

QWidget* param_map_front() {
    return pairs().empty() ? nullptr : pairs().front().widget;
}

void param_map_clear() {
    pairs().clear();
}

// ---- edit_model ----------------------------------------------------------------------------

namespace {

constexpr int FILTER_ITEM_FREQ = 0;
// Item 2 is the slope on a filter tab only; on other tabs typed_noun names it Q.
constexpr int FILTER_ITEM_SLOPE = 2;

// The item row of a tab under `at`, -1 over its title.
int item_at(const value_box* box, QPoint at) {
    for (int i = 0; i < VALUE_BOX_ITEMS; ++i)
        if (value_box_item_area(box, i).contains(at)) return i;
    return -1;
}

// Display pixels of a widget-local rectangle.
QRect on_screen(QWidget* w, const QRect& r) {
    // mapTo needs the screen to be an ancestor of the widget. With no screen the rectangle stays
    // in the widget's own coordinates.
    QWidget* screen = ui_screen();
    if (!screen) return r;
    return QRect(w->mapTo(screen, r.topLeft()), r.size());
}

}  // namespace

edit_model::edit_model(QObject* owner, int block) : QObject(owner), block_(block) {}

edit_model::~edit_model() {
    free_selection();
}

// The members that outlive the group take no more wheel notches through it.
void edit_model::free_selection() {
    if (!selection_) return;
    // The member list comes from the group, so the wheel handlers have to be cleared before it is
    // freed. They capture this model and would otherwise outlive it.
    int count = 0;
    for (QWidget* w : radio_group_members(selection_, &count))
        if (w) wheel_handler_set(w, {});
    radio_group_free(selection_);
    selection_ = nullptr;
}

void edit_model::set_members(const std::vector<QWidget*>& members) {
    // Done first: freeing the old group later would also clear the new handlers of widgets that
    // belong to both.
    free_selection();
    selection_ = radio_group_create(members.data(), static_cast<int>(members.size()));
    radio_group_set_handler(selection_, [this](radio_group*, QWidget* w) { select(w); });
    for (QWidget* w : members) {
        wheel_handler_set(w, [this, w](const wheel_notch& n) {
            const edit_tab* t = tab_of(w);
            return wheel(w, t ? item_at(t->box, n.at) : -1, n.step, n.fine);
        });
    }
}

void edit_model::add_tab(const edit_tab& tab) {
    tabs_.push_back(tab);
    // Until an item is chosen the tab edits its first item.
    param_map_set(tab.box, tab.subs[FILTER_ITEM_FREQ]);
}

// Returns a pointer into tabs_, not a copy; null means that the widget is no tab, as for a plain
// tile.
const edit_tab* edit_model::tab_of(const QWidget* w) const {
    for (const edit_tab& t : tabs_)
        if (t.box == w) return &t;
    return nullptr;
}

uint16_t edit_model::id_of(int sub) const {
    return param_id(block_, index_, sub);
}

QWidget* edit_model::selected() const {
    return selection_ ? radio_group_selected(selection_) : nullptr;
}

// The untyped_ list overrules everything else. A tab can be typed into once an item is chosen, on
// a filter tab only for the frequency; of the other widgets only parameter tiles qualify.
bool edit_model::typeable(QWidget* w) const {
    if (std::find(untyped_.begin(), untyped_.end(), w) != untyped_.end()) return false;
    if (const edit_tab* t = tab_of(w)) {
        const int item = value_box_selected(t->box);
        if (item < 0) return false;
        return !t->filter || item == FILTER_ITEM_FREQ;
    }
    return widget_kind(w) == WIDGET_KIND_PARAM_TILE;
}

void edit_model::select(QWidget* w) {
    // Reset first, or the slope mode of an earlier pick would carry over to this one.
    step_mode = STEP_MODE_VALUE;
    if (const edit_tab* t = tab_of(w)) {
        const int item = value_box_selected(t->box);
        if (item >= 0) {
            // A tab is one widget with several items, so its pair is pointed at the chosen item
            // before the lookup below reads it.
            param_map_set(w, t->subs[item]);
            if (t->filter && item == FILTER_ITEM_SLOPE) step_mode = STEP_MODE_SLOPE;
        }
    }
    // Adds the sub to the id of sub 0 for this block and strip, which relies on the sub being the
    // lowest part of an id.
    selected_id = resolve(static_cast<uint16_t>(param_map_get(w) + id_of(0)));
    drag_step = static_cast<int16_t>(param_coarse_step(selected_id));
    if (typeable(w)) {
        text_entry_show_icon(
            [this](QWidget* target, uint16_t, uint16_t, void*) { begin_typed_entry(target); },
            std::nullopt, false, w, static_cast<uint16_t>(selected_id),
            static_cast<uint16_t>(step_mode), this);
    } else {
        // Otherwise the icon of the previous pick would stay and open an entry for a widget that
        // takes none.
        text_entry_hide_icon();
    }
    // Called last, so the listener finds selected_id, drag_step and step_mode already set for the
    // new widget.
    if (on_select_) on_select_(w);
}

void edit_model::check(QWidget* w) {
    if (!selection_ || !w || selected() == w) return;
    // Group and item are set first, then select() is called explicitly, because it reads the item
    // to find the sub. A tab checked this way starts at its frequency.
    radio_group_select(selection_, w);
    if (const edit_tab* t = tab_of(w)) value_box_select(t->box, FILTER_ITEM_FREQ);
    select(w);
}

void edit_model::clear() {
    if (selection_) radio_group_select(selection_, nullptr);
    // With -1 here step() and begin_typed_entry() do nothing until the next pick.
    selected_id = -1;
    text_entry_hide_icon();
}

void edit_model::step(int delta) {
    if (!selected() || selected_id <= 0) return;
    // The fine setting is read from the encoder because the page hook passes on only the step.
    value_step(resolve(static_cast<uint16_t>(selected_id)), delta, step_mode, encoder_fine());
}

bool edit_model::wheel(QWidget* w, int item, int step, bool fine) {
    // On a locked surface the notch changes nothing, yet the answer is true as on the normal path.
    if (surface_locked() || !selection_ || !w) return true;
    const edit_tab* t = tab_of(w);
    const int shown_item = t ? value_box_selected(t->box) : -1;
    // Over a tab's title the item is -1: the chosen item is kept, or the frequency taken when
    // there is none. With item 1 chosen, a notch over the title goes on editing item 1.
    if (t && item < 0) item = shown_item < 0 ? FILTER_ITEM_FREQ : shown_item;
    // A notch over another widget or item selects it first and then steps it as well, so the first
    // notch already counts. For a tile both item numbers are -1 and only the widget decides.
    if (selected() != w || item != shown_item) {
        if (t) value_box_select(t->box, item);
        radio_group_select(selection_, w);
        select(w);
    }
    encoder_step(0, step, fine);
    return true;
}

void edit_model::toggle_on_flag(QWidget* w) {
    const uint16_t id = resolve(id_of(param_map_get(w)));
    if (param_kind(id) != KIND_SEND) return;
    // The exclusive or flips just the flag and leaves the level bits alone. Other kinds are turned
    // away above, since flipping that bit in them would alter a value that has no such flag.
    param_set(id, static_cast<uint16_t>(param_get(id) ^ LEVEL_ON_FLAG));
}

void edit_model::begin_typed_entry(QWidget* w) {
    // The icon can be tapped after the selection has moved on, so an entry opens only for the
    // widget still selected.
    if (!w || selected() != w || selected_id <= 0) return;
    QRect area;
    if (const edit_tab* t = tab_of(w))
        area = value_box_item_area(t->box, std::max(0, value_box_selected(t->box)));
    else if (auto* tile = qobject_cast<param_tile*>(w))
        area = param_tile_value_area(tile);
    else
        area = w->rect();
    const uint16_t id = static_cast<uint16_t>(selected_id);
    // Enter and a tap beside the box both commit, as a name's entry does.
    text_entry_begin(
        [what = typed_noun(w)](QWidget*, uint16_t entry_id, int mode, void*, const char* text) {
            // Uses the id and mode the entry was opened with, not selected_id, which may have
            // changed by the time the text is committed.
            if (const std::optional<uint16_t> v = value_parse_checked(text, entry_id, mode))
                param_set(entry_id, *v);
            else
                refuse_typed(entry_id, what, text);
        },
        on_screen(w, area), w, id, static_cast<uint16_t>(TEXT_ENTRY_COMMIT_OUTSIDE | step_mode),
        this, param_text_bare(id));
}

QString edit_model::typed_noun(QWidget* w) const {
    if (const edit_tab* t = tab_of(w)) {
        static const char* const ITEMS[] = {"频率", "增益", "Q"};
        return QString::fromUtf8(::tr(ITEMS[std::clamp(value_box_selected(t->box), 0, 2)]));
    }
    if (auto* tile = qobject_cast<param_tile*>(w)) return tile->title();
    return {};
}

QString typed_refusal_text(uint16_t id, const QString& what, const char* text) {
    constexpr int SHOWN_MAX = 20;  // a pasted essay stays one line
    QString typed = QString::fromUtf8(text).simplified();
    // A text of 25 characters keeps its first 19 and gets an ellipsis, 20 in all.
    if (typed.size() > SHOWN_MAX) typed = typed.left(SHOWN_MAX - 1) + QChar(0x2026);
    const value_limit_texts limits = value_limits(id);
    if (limits.low.empty()) return QString::fromUtf8(tr("“%1”不是有效的%2")).arg(typed, what);
    // Passing all texts in one arg() call replaces the markers in a single pass, so a "%2" typed
    // by the user stays as it is.
    return QString::fromUtf8(tr("“%1”不是有效的%2：请输入%3到%4"))
        .arg(typed, what, QString::fromUtf8(limits.low.c_str()),
             QString::fromUtf8(limits.high.c_str()));
}

void refuse_typed(uint16_t id, const QString& what, const char* text) {
    toast_show(typed_refusal_text(id, what, text).toUtf8().constData(), COLOR_ERROR,
               TYPED_REFUSAL_MS, nullptr, false);
    // The field shows the stored value again.
    param_notify(id);
}

// ---- Step controls -------------------------------------------------------------------------

namespace {

constexpr int STEP_BUTTON_HEIGHT = 48;
constexpr int STEP_BUTTON_FONT = 36;
constexpr int PANEL_BORDER = 2;
constexpr int ARROW_OPA = 76;
constexpr int ARROW_LIT_OPA = 255;
constexpr char IMG_ARROW_UP[] = "res/assets/arrow/img_arrow_up.png";
constexpr char IMG_ARROW_DOWN[] = "res/assets/arrow/img_arrow_down.png";

}  // namespace

// Sent as source 0 to whichever page is current, not to the model of the control that was pressed;
// a page without an encoder hook ignores it.
void edit_deliver_step(int step) {
    const auto [desc, page] = current_page();
    if (desc && desc->encoder && page) desc->encoder(page, 0, step);
}

strip_button* step_button_create(QWidget* parent, const char* text, int step) {
    auto* b = new strip_button(QString::fromUtf8(text), parent);
    b->setFont(font_get(STEP_BUTTON_FONT));
    b->set_radius(0);
    b->set_border(PANEL_BORDER, rgb565(COLOR_BUTTON_BORDER));
    b->set_background(rgb565(COLOR_BUTTON), rgb565(COLOR_PRESSED_RED));
    b->set_text_color(rgb565(COLOR_WHITE));
    obj_set_size(b, size_pct(100), STEP_BUTTON_HEIGHT);
    auto once = [step] { edit_deliver_step(step); };
    press_watch_add(b, {once, nullptr, once});
    return b;
}

step_pad::step_pad(QWidget* parent, const edit_model* model) : QWidget(parent), model_(model) {
    box_style(this, size_pct(100), -1, 0, OPA_COVER, COLOR_BUTTON, 0, 0);
    flex_setup(this, FLEX_COLUMN, FLEX_SPACE_AROUND, FLEX_CENTER, FLEX_CENTER, 2);
    up_ = new image_view(this);
    down_ = new image_view(this);
    up_->set_source(IMG_ARROW_UP);
    down_->set_source(IMG_ARROW_DOWN);
    for (image_view* a : {up_, down_})
        obj_set_size(a, SIZE_CONTENT, SIZE_CONTENT);
    light(false);
}

void step_pad::light(bool on) {
    for (image_view* a : {up_, down_}) {
        // Unlit, the arrows get an invalid QColor, which stands for no tint.
        a->set_opacity(on ? ARROW_LIT_OPA : ARROW_OPA);
        a->set_recolor(on ? rgb565(COLOR_OK) : QColor());
    }
}

void step_pad::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    drag_y_ = static_cast<int>(e->position().y());
    active_ = true;
    light(true);
}

void step_pad::mouseMoveEvent(QMouseEvent* e) {
    if (!active_) return;
    // The model's drag_step is the distance in pixels for one step; without a model, or when it is
    // not positive, 1 is used, which also avoids a division by zero.
    const int d = model_ && model_->drag_step > 0 ? model_->drag_step : 1;
    const int n = (static_cast<int>(e->position().y()) - drag_y_) / d;  // towards zero
    if (n == 0) return;
    // Moves the start by whole steps only, so the remainder counts towards the next one. With d at
    // 10, a drag from 100 to 75 gives n = -2: two steps up, and the start becomes 80 with 5 pixels
    // left over.
    drag_y_ += n * d;
    // Dragging up raises the value.
    const int step = n < 0 ? 1 : -1;
    for (int k = 0; k < std::abs(n); ++k)
        edit_deliver_step(step);
}

void step_pad::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !active_) return;
    active_ = false;
    light(false);
}
