#pragma once
// The editing model the strip pages and their editors share: one widget of a page is selected
// at a time (a radio group of parameter tiles, equaliser tabs and sliders), and the selected
// parameter is changed by the wheel (a notch over a member selects it first, as a tap does),
// by the plus and minus buttons (a held button repeats), by dragging on the step pad, or by
// typing into the text entry opened from the pencil icon.
//
// Which parameter a widget edits comes from param_map, a process-wide table of (widget,
// sub-parameter) pairs; the model adds the strip's first id to the sub.
#include <QObject>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class image_view;
class radio_group;
class strip_button;
class value_box;

// ---- param_map ---------------------------------------------------------------------------

inline constexpr int PARAM_MAP_CAPACITY = 1024;

// Replaces the pair of a widget already present or appends one. A full table is a program
// fault: "bug: not enough space!" is printed and the pair is not stored.
void param_map_set(QWidget* w, int sub);
// The sub-parameter of a widget, 0 when absent. A found pair moves to the front, so the
// widgets used last are found first.
int param_map_get(QWidget* w);
int param_map_count();
QWidget* param_map_front();  // null when empty
// Forgets every pair (tests; a destroyed widget's pair is dropped on its own).
void param_map_clear();

// ---- The model -----------------------------------------------------------------------------

// One equaliser tab: its three items edit these subs. Item 2 of a filter tab is the slope,
// edited in step mode 1; the type and slope items of a filter are never typed.
struct edit_tab {
    value_box* box = nullptr;
    std::array<int, 3> subs{};
    bool filter = false;
};

class edit_model : public QObject {
    Q_OBJECT
  public:
    // block: the parameter block of the page's strip (1 channel, 2 effect, 3 output).
    edit_model(QObject* owner, int block);
    ~edit_model() override;

    int block() const { return block_; }
    int index() const { return index_; }
    void set_index(int index) { index_ = index; }

    // The selection group, in order; every member that a click checks runs select().
    void set_members(const std::vector<QWidget*>& members);
    radio_group* selection() const { return selection_; }
    void add_tab(const edit_tab& tab);
    const edit_tab* tab_of(const QWidget* w) const;  // null when w is no tab
    // Widgets that never show the pencil (a polarity switch, an effect chooser ...).
    void set_untyped(std::vector<QWidget*> widgets) { untyped_ = std::move(widgets); }
    // Final id of a strip parameter (the input page's configured-pair rule); identity by default.
    void set_resolver(std::function<uint16_t(uint16_t id)> fn) { resolve_ = std::move(fn); }
    // Called after every selection (pages that show more than the pencil).
    void set_on_select(std::function<void(QWidget*)> fn) { on_select_ = std::move(fn); }

    // The selection handler: selected_id, step_mode, drag_step and the pencil for w.
    void select(QWidget* w);
    // Checks w without a click (the graph's handle was dragged): the tab's item 0 when it is a
    // tab, then select(). Nothing when w is already checked.
    void check(QWidget* w);
    // No selection, no id, no pencil.
    void clear();
    QWidget* selected() const;

    // One step of the wheel or a step control: value_step of the selected parameter, by its
    // fine step while a fine encoder step is delivered (encoder_fine).
    void step(int delta);
    // A wheel notch over member w: w is selected as a tap there selects it (a tab with its
    // `item`; -1 keeps the tab's item), then the notch steps the selection through the encoder
    // route, as the panel encoder would. Every member declares this for the wheel. While the
    // surface is locked nothing is selected or stepped. True: the notch is taken.
    bool wheel(QWidget* w, int item, int step, bool fine);
    // Long press on a send: toggles the on flag (bit 15) of the widget's level parameter.
    void toggle_on_flag(QWidget* w);
    // The pencil was tapped: the text entry over the widget's value, pre-filled bare.
    void begin_typed_entry(QWidget* w);

    uint16_t resolve(uint16_t id) const { return resolve_ ? resolve_(id) : id; }
    uint16_t id_of(int sub) const;

    int32_t selected_id = -1;
    int32_t step_mode = 0;
    int16_t drag_step = 10;

  private:
    bool typeable(QWidget* w) const;
    // What the user calls the typed value of w: the tile's title, or the tab item's name.
    QString typed_noun(QWidget* w) const;
    void free_selection();

    int block_;
    int index_ = 0;
    radio_group* selection_ = nullptr;
    std::vector<edit_tab> tabs_;
    std::vector<QWidget*> untyped_;
    std::function<uint16_t(uint16_t)> resolve_;
    std::function<void(QWidget*)> on_select_;
};

// A typed value that cannot be read is refused for this long, in red.
inline constexpr uint32_t TYPED_REFUSAL_MS = 3000;
// The refusal of text typed for parameter id, whose field the user knows as `what`: the text
// and, where the value has a range, its lowest and highest value.
QString typed_refusal_text(uint16_t id, const QString& what, const char* text);
// Shows that refusal in red and the stored value in the field again.
void refuse_typed(uint16_t id, const QString& what, const char* text);

// ---- Step controls -----------------------------------------------------------------------

// One encoder step (source 0) to the root host's current page, as the wheel gives it.
void edit_deliver_step(int step);

// The plus or minus button of a step column: a panel button whose short click and every
// repeat of a held press deliver one step. Its glyphs: the minus sign (U+2212) is as wide and
// as heavy as the plus, where a hyphen would look like a dash beside it.
inline constexpr char STEP_PLUS_TEXT[] = "+";
inline constexpr char STEP_MINUS_TEXT[] = "\u2212";
strip_button* step_button_create(QWidget* parent, const char* text, int step);

// The drag area between plus and minus: dragging up by drag_step pixels of the model gives
// one +1 step, down one -1 step; the arrows light up while it is pressed.
class step_pad : public QWidget {
    Q_OBJECT
  public:
    step_pad(QWidget* parent, const edit_model* model);

    bool active() const { return active_; }
    int drag_y() const { return drag_y_; }
    image_view* up_arrow() const { return up_; }
    image_view* down_arrow() const { return down_; }

  protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    void light(bool on);

    const edit_model* model_;
    image_view* up_ = nullptr;
    image_view* down_ = nullptr;
    bool active_ = false;
    int drag_y_ = 0;
};
