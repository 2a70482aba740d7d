/*
 * Builds one row of navigation tiles, layer buttons with thin level bars, undo and redo tiles and
 * a link indicator, and keeps it in step with state held elsewhere. Clicks leave as nav_to,
 * current_layer_set, undo_command and redo_command calls. Changes come in through a parameter
 * watcher, a navigation callback and the history hooks, which global_bar_create installs and the
 * destructor takes back. These and the free functions reach the bar through one QPointer and do
 * nothing while it is null. A level goes from parameter word to dB, then by strip slot to its bar,
 * where it becomes an index in the level table.
 */
#include "pages/global_bar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "core/assets.h"
#include "core/lang.h"
#include "history/undo.h"
#include "kit/theme.h"
#include "kit/ui_kit.h"
#include "pages/device_list_overlay.h"
#include "pages/layer_page.h"
#include "pages/page_framework.h"
#include "pages/undo_control.h"
#include "protocol/param_table.h"
#include "values/value_kinds.h"
#include "values/value_step.h"

namespace {

constexpr int BAR_PAD = 2;
constexpr int BAR_PAD_LEFT = 4;
constexpr int BAR_GAP = 4;
constexpr int TILE_WIDTH = 112;
constexpr int UNDO_TILE_WIDTH = 96;
constexpr int UNDO_GLYPH_PX = 26;
constexpr int TILE_GAP = 2;
constexpr int LAYER_BUTTON_WIDTH = 120;
constexpr int FADER_ROW_PAD = 4;
constexpr int FADER_ROW_GAP = 4;
constexpr int FADER_BAR_TRACK = 4;
constexpr int FADER_BAR_KNOB_PAD = 1;
constexpr int LABEL_FONT = 16;
constexpr int CHECKED_OPA = 127;
constexpr int BAR_TRACK_OPA = 51;  // the slider's muted main part

constexpr char IMG_HOME[] = "res/common/img_home.png";
constexpr char IMG_MEDIA[] = "res/media/img_usb_music.png";
constexpr char IMG_SETTINGS[] = "res/setting/png_icon_setting.png";
constexpr char IMG_ONLINE[] = "res/common/img_online.png";
constexpr char IMG_OFFLINE[] = "res/common/img_offline.png";

// Qt clears this pointer when the widget is destroyed, for instance together with its parent, so
// the code tests it and has no reset of its own.
QPointer<global_bar> the_bar;

// The bar follows every fader level stored in the table, whoever stores it.
struct fader_watch final : param_watch {
    // The block number of the id is passed on as the strip type, so the two numberings must agree.
    void param_changed(uint16_t id, uint16_t value) override {
        if (param_kind(id) == KIND_FADER)
            global_bar_set_fader(param_block(id), param_index(id), level_db(value));
    }
} faders;

// A named function rather than a lambda, because the destructor compares its address with the
// installed watch.
void follow_navigation(int id) {
    if (the_bar) the_bar->follow_page(id);
}

// The undo tiles follow the history, whatever changed it.
struct history_follow final : undo_hooks {
    void history_changed() override {
        if (the_bar) the_bar->follow_history();
    }
} history;

// Layers count from 0 in the code and from 1 on screen: layer 0 reads "分层1". A translation must
// keep the one %d, as the text is used as a format string.
QString layer_text(int layer) {
    return QString::asprintf(::tr("分层%d"), layer + 1);
}

QLabel* white_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font_get(LABEL_FONT));
    obj_set_text_color(l, rgb565(COLOR_WHITE));
    l->setAlignment(Qt::AlignCenter);
    obj_set_clickable(l, false);
    return l;
}

}  // namespace

// ---- bar_slider -----------------------------------------------------------------------------

bar_slider::bar_slider(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to what lies below, so a press on the miniature still counts for
    // the layer button.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
}

void bar_slider::set_value(int v) {
    // Clamped before the comparison, so a 95 arriving while 90 is shown causes no repaint.
    v = std::clamp(v, 0, GLOBAL_BAR_FADER_MAX);
    if (v == value_) return;
    value_ = v;
    update();
}

void bar_slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor primary = rgb888(PALETTE_BLUE_MAIN);
    // The knob (track + 2 x padding wide) may stand out of the track by its padding.
    const int knob = FADER_BAR_TRACK + 2 * FADER_BAR_KNOB_PAD;
    const qreal x = (width() - FADER_BAR_TRACK) / 2.0;
    // The knob's centre travels between these two heights, half a knob inside each edge, so the 6
    // px circle is not cut off at the ends. For a height of 40 that is 3 to 37.
    const qreal top = knob / 2.0, bottom = height() - knob / 2.0;
    // A widget no higher than the knob leaves no travel, and nothing is drawn.
    if (bottom <= top) return;
    const QRectF track(x, top - FADER_BAR_TRACK / 2.0, FADER_BAR_TRACK,
                       bottom - top + FADER_BAR_TRACK);
    const qreal r = FADER_BAR_TRACK / 2.0;
    QColor muted = primary;
    muted.setAlpha(BAR_TRACK_OPA);
    p.setBrush(muted);
    p.drawRoundedRect(track, r, r);
    // Painter y grows downwards, so the value is subtracted from the bottom. At height 40, value 0
    // gives 37, value 45 gives 37 - 34 * 45 / 90 = 20 and value 90 gives 3.
    const qreal y = bottom - (bottom - top) * value_ / GLOBAL_BAR_FADER_MAX;
    p.setBrush(primary);
    p.drawRoundedRect(QRectF(x, y, FADER_BAR_TRACK, track.bottom() - y), r, r);
    p.drawEllipse(QPointF(width() / 2.0, y), knob / 2.0, knob / 2.0);
}

// ---- global_bar -----------------------------------------------------------------------------

QWidget* global_bar::make_tile(int width, const char* text, const char* icon, QLabel** label) {
    // Hands the label back through the last argument, because retranslate needs it later to
    // replace the text.
    auto* tile = new QWidget(this);
    tile_layout(tile, width, TILE_GAP);
    *label = white_label(QString::fromUtf8(::tr(text)), tile);
    auto* img = new image_view(tile);
    img->set_source(icon);
    img->set_recolor(rgb565(COLOR_WHITE));
    return tile;
}

QWidget* global_bar::make_symbol_tile(const char* text, char16_t symbol, QLabel** label,
                                      QLabel** glyph) {
    auto* tile = new QWidget(this);
    tile_layout(tile, UNDO_TILE_WIDTH, TILE_GAP);
    *label = white_label(QString::fromUtf8(::tr(text)), tile);
    *glyph = white_label(QString(QChar(symbol)), tile);
    (*glyph)->setFont(symbol_font(UNDO_GLYPH_PX));
    return tile;
}

void global_bar::follow_history() {
    // The flags keep what was last painted, which undo_shown_lit and redo_shown_lit report. The
    // four labels must exist before the first call.
    undo_lit_ = undo_count() > 0;
    redo_lit_ = redo_count() > 0;
    // Dimmed, not hidden: the place stays where the finger knows it.
    const QColor on = rgb565(COLOR_WHITE), off = rgb565(COLOR_GREY);
    for (QLabel* l : {undo_label_, undo_glyph_})
        obj_set_text_color(l, undo_lit_ ? on : off);
    for (QLabel* l : {redo_label_, redo_glyph_})
        obj_set_text_color(l, redo_lit_ ? on : off);
}

global_bar::global_bar(QWidget* parent) : QWidget(parent) {
    // The array has no initializer of its own; -1 marks a slot without a bar, and fader_bar relies
    // on it before it indexes bars_.
    std::fill(std::begin(bar_of_slot_), std::end(bar_of_slot_), -1);
    setObjectName(QStringLiteral("global_bar"));
    box_style(this, size_pct(100), GLOBAL_BAR_HEIGHT, BAR_PAD, OPA_COVER, COLOR_BAR, 0, 0);
    obj_set_pad(this, BAR_PAD, BAR_PAD, BAR_PAD_LEFT, BAR_PAD);
    flex_setup(this, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, BAR_GAP);

    home_ = make_tile(TILE_WIDTH, "主页", IMG_HOME, &home_label_);

    for (int k = 0; k < LAYER_COUNT; ++k) {
        auto* button = new QWidget(this);
        tile_layout(button, LAYER_BUTTON_WIDTH, 0);
        layer_labels_.push_back(white_label(layer_text(k), button));
        auto* row = new QWidget(button);
        box_style(row, size_pct(100), -1, FADER_ROW_PAD, OPA_TRANSP, COLOR_BLACK, -1, 0);
        flex_setup(row, FLEX_ROW, FLEX_SPACE_AROUND, FLEX_CENTER, FLEX_CENTER, FADER_ROW_GAP);
        obj_set_clickable(row, false);
        for (const layer_entry& e : layer_entries(k)) {
            auto* bar = new bar_slider(row);
            obj_set_size(bar, FADER_BAR_TRACK + 2 * FADER_BAR_KNOB_PAD, size_pct(100));
            int slot = strip_slot(e.type, e.index);
            // The position is taken before the push_back, and bars_ runs on across the layers:
            // with eight bars in layer 0, the first bar of layer 1 gets position 8. A strip whose
            // slot is out of range still gets a bar, but no lookup by slot finds it.
            if (slot >= 0 && slot < STRIP_SLOT_COUNT)
                bar_of_slot_[slot] = static_cast<int>(bars_.size());
            bars_.push_back(bar);
        }
        layer_buttons_.push_back(button);
    }

    auto* separator = new QWidget(this);
    box_style(separator, 1, size_pct(100), 0, OPA_COVER, COLOR_SEPARATOR, 0, 0);

    media_ = make_tile(TILE_WIDTH, "多媒体", IMG_MEDIA, &media_label_);
    settings_ = make_tile(TILE_WIDTH, "系统设置", IMG_SETTINGS, &settings_label_);

    // The three fixed tabs and the layer buttons share one group, so that selecting any of them
    // takes the highlight from the others. The layer buttons are added after their loop, when the
    // vector has its final size and data() stays put.
    QWidget* fixed[] = {home_, media_, settings_};
    group_ = radio_group_create(fixed, 3);
    radio_group_add(group_, layer_buttons_.data(), static_cast<int>(layer_buttons_.size()));
    for (QWidget* m : {home_, media_, settings_}) {
        obj_set_checked(m, false);
        obj_set_bg_checked(m, rgb888(PALETTE_PINK_MAIN), CHECKED_OPA);
    }
    for (QWidget* m : layer_buttons_) {
        obj_set_checked(m, false);
        obj_set_bg_checked(m, rgb888(PALETTE_PINK_MAIN), CHECKED_OPA);
    }

    // The empty spacer takes up the free width and so pushes the tiles after it to the right end.
    auto* spacer = new QWidget(this);
    box_style(spacer, -1, size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, -1, 0);
    obj_set_clickable(spacer, false);

    // Undo sits at the bar's right end beside the link indicator: on every page, away from
    // the navigation tabs, where a thumb reaches it without covering a strip.
    undo_ = make_symbol_tile("撤销", SYMBOL_UNDO, &undo_label_, &undo_glyph_);
    undo_->setObjectName(QStringLiteral("undo_tile"));
    redo_ = make_symbol_tile("重做", SYMBOL_REDO, &redo_label_, &redo_glyph_);
    redo_->setObjectName(QStringLiteral("redo_tile"));
    obj_on_click(undo_, [] { undo_command(); });
    obj_on_click(redo_, [] { redo_command(); });
    // The hooks report only later changes, so the state of a history that already has entries is
    // read here, once the labels exist.
    follow_history();

    link_ = new image_view(this);
    link_->set_clickable(true);
    // Matches the initial online_ = false; set_link changes both together.
    link_->set_source(IMG_OFFLINE);
    link_->set_recolor(rgb565(COLOR_ERROR));

    obj_on_click(home_, [] { nav_to(PAGE_HOME, 0); });
    obj_on_click(media_, [] { nav_to(PAGE_PLAYER, 0); });
    obj_on_click(settings_, [] { nav_to(PAGE_SETTING, 0); });
    for (int k = 0; k < LAYER_COUNT; ++k) {
        obj_on_click(layer_buttons_[k], [k] {
            nav_to(PAGE_HOME_LAYER, k);
            current_layer_set(k);
        });
    }
    // The list is opened after the navigation to the first layer, so that it appears over that
    // page.
    connect(link_, &image_view::clicked, this, [] {
        nav_to(PAGE_HOME_LAYER, 0);
        device_list_open();
    });
}

global_bar::~global_bar() {
    param_watch_remove(&faders);
    // Cleared only while it is still this bar's callback; a watch set by other code in the
    // meantime stays.
    if (page_nav_watch_get() == follow_navigation) page_nav_watch_set(nullptr);
    undo_hooks_set(nullptr);
    radio_group_free(group_);
}

// An index outside the layers gives null, which follow_page checks before selecting.
QWidget* global_bar::layer_button(int layer) const {
    return layer >= 0 && layer < static_cast<int>(layer_buttons_.size()) ? layer_buttons_[layer]
                                                                         : nullptr;
}

bar_slider* global_bar::fader_bar(int slot) const {
    if (slot < 0 || slot >= STRIP_SLOT_COUNT || bar_of_slot_[slot] < 0) return nullptr;
    return bars_[bar_of_slot_[slot]];
}

int global_bar::fader_bar_value(int slot) const {
    bar_slider* b = fader_bar(slot);
    return b ? b->value() : -1;
}

void global_bar::follow_page(int id) {
    QWidget* tab = nullptr;
    switch (id) {
        case PAGE_HOME:
            tab = home_;
            break;
        case PAGE_HOME_LAYER: {
            const layer_page_state* lp = layer_page_state_get();
            // The layer page knows best which layer it shows; without its state the stored current
            // layer decides.
            tab = layer_button(lp ? lp->shown_layer : current_layer());
            break;
        }
        case PAGE_PLAYER:
            tab = media_;
            break;
        case PAGE_SETTING:
            tab = settings_;
            break;
        default:
            return;
    }
    if (tab) radio_group_select(group_, tab);
}

void global_bar::set_link(bool online) {
    online_ = online;
    link_->set_source(online ? IMG_ONLINE : IMG_OFFLINE);
    link_->set_recolor(rgb565(online ? COLOR_OK : COLOR_ERROR));
}

// The bar shows the position in the level table, not the dB value, so each table step moves the
// knob equally far, however many dB it spans.
void global_bar::set_fader(int slot, double level_db) {
    if (bar_slider* b = fader_bar(slot))
        b->set_value(nearest_index(level_steps.data(), LEVEL_STEP_COUNT, level_db));
}

// The source texts here must match those given to the tiles in the constructor, or a label changes
// its wording on the first language switch. Icons and glyphs carry no words and stay.
void global_bar::retranslate() {
    home_label_->setText(QString::fromUtf8(::tr("主页")));
    media_label_->setText(QString::fromUtf8(::tr("多媒体")));
    settings_label_->setText(QString::fromUtf8(::tr("系统设置")));
    undo_label_->setText(QString::fromUtf8(::tr("撤销")));
    redo_label_->setText(QString::fromUtf8(::tr("重做")));
    for (size_t k = 0; k < layer_labels_.size(); ++k)
        layer_labels_[k]->setText(layer_text(static_cast<int>(k)));
}

// ---- Public -----------------------------------------------------------------------------------

global_bar* global_bar_create(QWidget* parent) {
    // Again after a reset of the table, which drops its watchers.
    param_watch_add(&faders);
    page_nav_watch_set(follow_navigation);
    undo_hooks_set(&history);
    // With a bar present, `parent` is ignored and only the undo tiles are brought up to date; a
    // new bar does that in its constructor.
    if (the_bar) {
        the_bar->follow_history();
        return the_bar;
    }
    auto* bar = new global_bar(parent);
    // Without a parent or a box layout the bar is merely created, and placing it is left to the
    // caller.
    if (auto* box = parent ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr) {
        box->addWidget(bar);
        obj_set_height(bar, GLOBAL_BAR_HEIGHT);  // a box layout takes a fixed height
    }
    // Set only after the constructor has finished, so a hook that fires during construction finds
    // null and does not touch a half-built bar.
    the_bar = bar;
    return bar;
}

global_bar* global_bar_get() {
    return the_bar;
}

void global_bar_set_link(bool online) {
    if (the_bar) the_bar->set_link(online);
}

void global_bar_set_fader(int block, int index, double level_db) {
    // The watcher forwards every parameter of the fader kind; this drops those whose block is not
    // a strip type before a slot is computed from it.
    if (!the_bar || block < STRIP_CHANNEL || block > STRIP_DCA) return;
    the_bar->set_fader(strip_slot(block, index), level_db);
}

void global_bar_retranslate() {
    if (the_bar) the_bar->retranslate();
}
