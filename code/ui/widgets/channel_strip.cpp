/*
 * Builds a mixer strip as a column of child widgets, places them by hand without a QLayout, and
 * turns user input into action codes. Input arrives as Qt signals and leaves through report();
 * values from the page come in through setters, and the child widgets themselves hold them.
 * layout_children() is the root of the geometry: it places the column, then the name label, the
 * fader row with its meters, and last the overlays, as the later steps read rectangles set by the
 * earlier ones. The membership panel and the caption are created on first request and float over
 * the column.
 */
#include "widgets/channel_strip.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>

#include "core/assets.h"
#include "core/lang.h"
#include "kit/paint_util.h"
#include "kit/theme.h"
#include "model/strip_model.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/strip_parts.h"
#include "widgets/text_fit.h"

namespace {

constexpr int STRIP_GAP = 8;
constexpr int LABEL_PADDING = 8;
constexpr int NAME_LABEL_PAD = 4;  // left of the name, over the fader box's border
// Height of the slider's bar alone; its widget is larger by strip_slider::extent() on each side.
constexpr int PAN_HEIGHT = 8;
constexpr int FADER_ROW_GAP = 4;
constexpr int FADER_PADDING = 16;
// Starting height of the members panel, and the fallback in place_overlays() while the column has
// no usable geometry.
constexpr int MEMBERS_HEIGHT = 100;
constexpr int MEMBERS_PAD = 2;
constexpr int MEMBERS_GAP = 2;
constexpr int MEMBERS_RADIUS = 4;
constexpr int MEMBER_LABEL_PAD = 2;
constexpr int CAPTION_PAD = 2;
constexpr int CAPTION_RADIUS = 4;

QMargins all(int n) {
    return {n, n, n, n};
}

// Checkable, so Qt flips the state before clicked() fires: a handler that reads is_muted() and the
// like gets the new state. setChecked() does not emit clicked(), so the setters report nothing.
strip_button* make_toggle(const char* text, QWidget* parent) {
    auto* b = new strip_button(QString::fromUtf8(text), parent);
    b->setCheckable(true);
    b->set_border(1, rgb565(COLOR_BLACK));
    b->set_background(rgb565(COLOR_STRIP_TOGGLE), rgb565(COLOR_STRIP_TOGGLE_ON),
                      rgb565(COLOR_STRIP_TOGGLE_ON));
    return b;
}

// Works on a copy of the current palette so the other roles survive. Qt passes the colour on to
// children that have not set this role themselves.
void set_text_palette(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

}  // namespace

// ---- channel_strip ------------------------------------------------------------------------

channel_strip::channel_strip(QWidget* parent)
    : QWidget(parent), bg_(rgb565(COLOR_WHITE)), border_color_(palette_lighten(PALETTE_GREY, 2)) {
    set_text_palette(this, palette_darken(PALETTE_GREY, 4));

    level_label_ = new box_label(QString(), this);
    level_label_->set_look(
        {rgb565(COLOR_LEVEL_BOX), rgb565(COLOR_LEVEL_BOX_BORDER), 1, 0, all(LABEL_PADDING)});
    level_label_->set_text_color(rgb565(COLOR_LEVEL_TEXT));
    level_label_->set_alignment(Qt::AlignHCenter);

    enter_btn_ = new strip_button(QString::fromUtf8(::tr("进入")), this);
    enter_btn_->set_background(rgb565(COLOR_ENTER_BUTTON), palette_main(PALETTE_LIGHT_BLUE));
    mute_btn_ = make_toggle(::tr("静音"), this);
    listen_btn_ = make_toggle(::tr("监听"), this);
    phantom_btn_ = make_toggle("+48V", this);

    pan_label_ = new box_label(QString::fromUtf8(strip_pan_text(0).c_str()), this);
    pan_slider_ = new strip_slider(this);
    pan_slider_->set_range(-100, 100);

    // Nesting decides the coordinates used later: fader area and name label are placed relative to
    // the name row, fader and meter area relative to the fader area, and meters relative to the
    // meter area.
    name_row_ = new QWidget(this);
    fader_area_ = new QWidget(name_row_);
    fader_ = new fader(fader_area_);
    fader_->set_padding(FADER_PADDING);
    fader_->set_background(Qt::transparent);
    fader_->set_text_color(rgb565(COLOR_WHITE));
    meter_area_ = new QWidget(fader_area_);
    meters_[0] = new level_meter(meter_area_);
    meters_[0]->set_range(0, 100);
    // Created last so that it draws over the top of the fader area.
    name_label_ = new box_label(QStringLiteral("CH"), name_row_);
    name_label_->set_text_color(rgb565(COLOR_WHITE));
    name_label_->set_alignment(Qt::AlignRight);
    name_label_->set_fit(TEXT_FIT_FLOOR_PX);
    // The label covers part of the fader area, so presses on the name must fall through to what
    // lies below it.
    name_label_->setAttribute(Qt::WA_TransparentForMouseEvents);

    name_tag_ = new box_label(QStringLiteral("CH"), this);
    name_tag_->set_look({rgb565(COLOR_TAG_AUX), Qt::transparent, 0, 0, all(LABEL_PADDING)});
    name_tag_->set_alignment(Qt::AlignHCenter);
    name_tag_->set_fit(TEXT_FIT_FLOOR_PX);
    name_tag_->set_clickable(true);

    connect(enter_btn_, &QAbstractButton::clicked, this, [this] { report(STRIP_ACTION_ENTER); });
    connect(mute_btn_, &QAbstractButton::clicked, this, [this] { report(STRIP_ACTION_MUTE); });
    connect(listen_btn_, &QAbstractButton::clicked, this, [this] { report(STRIP_ACTION_LISTEN); });
    connect(phantom_btn_, &QAbstractButton::clicked, this,
            [this] { report(STRIP_ACTION_PHANTOM); });
    connect(name_tag_, &box_label::clicked, this, [this] { report(STRIP_ACTION_NAME); });
    // The text is set before the layout because the label's width in the column follows its text.
    connect(pan_slider_, &strip_slider::valueChanged, this, [this](int v) {
        pan_label_->set_text(QString::fromUtf8(strip_pan_text(v).c_str()));
        layout_children();
        report(STRIP_ACTION_PAN);
    });
    // The level text is refreshed after the report and read back from the fader, so if the handler
    // corrects the value with set_fader(), the text shows the corrected one.
    connect(fader_, &fader::valueChanged, this, [this] {
        report(STRIP_ACTION_FADER);
        update_level_text();
    });
    // The meters span the fader's travel, so they have to be placed again whenever its size
    // changes.
    connect(fader_, &fader::resized, this, [this] { place_meters(); });

    update_level_text();
    resize(sizeHint());
}

void channel_strip::set_handler(handler_fn fn, uint32_t user_data) {
    handler_ = std::move(fn);
    user_data_ = user_data;
}

// The handler runs before the signal, and an empty handler is allowed. A handler must not delete
// the strip directly, since the emit that follows still uses this object.
void channel_strip::report(int action) {
    if (handler_) handler_(this, action, user_data_);
    emit actionTriggered(action);
}

// Only the label is placed again: the name row takes the height left over in the column, whatever
// the name is. A new tag text needs the full layout, because its height counts among the fixed
// ones.
void channel_strip::set_name(const QString& text) {
    name_label_->set_text(text);
    place_name_label();
}

void channel_strip::set_tag_text(const QString& text) {
    name_tag_->set_text(text);
    layout_children();
}

void channel_strip::set_tag_color(const QColor& c) {
    // Starts from the present look so that padding and border stay as they are.
    box_look look = name_tag_->look();
    look.bg = c;
    name_tag_->set_look(look);
}

void channel_strip::set_fader(int32_t tenths_db) {
    fader_->set_value(tenths_db);
    update_level_text();
}

void channel_strip::update_level_text() {
    level_label_->set_text(QString::fromUtf8(strip_level_text(fader_->value()).c_str()));
}

void channel_strip::set_pan(int v) {
    pan_slider_->set_value(v);
    // The text comes from the value the slider now holds, not from v, so label and slider agree
    // even if v lies outside -100..100.
    pan_label_->set_text(QString::fromUtf8(strip_pan_text(pan_slider_->value()).c_str()));
    layout_children();
}

int channel_strip::pan() const {
    return pan_slider_->value();
}

void channel_strip::set_mute(bool on) {
    mute_btn_->setChecked(on);
    update();
}

void channel_strip::set_listen(bool on) {
    listen_btn_->setChecked(on);
    update();
}

void channel_strip::set_phantom(bool on) {
    phantom_btn_->setChecked(on);
    update();
}

bool channel_strip::is_muted() const {
    return mute_btn_->isChecked();
}
bool channel_strip::is_listening() const {
    return listen_btn_->isChecked();
}
bool channel_strip::is_phantom_on() const {
    return phantom_btn_->isChecked();
}

// The button must keep its slot while invisible: place_overlays() starts the panel and the caption
// at its top left corner.
void channel_strip::hide_phantom() {
    phantom_btn_->set_invisible(true);
}
void channel_strip::show_phantom() {
    phantom_btn_->set_invisible(false);
}
void channel_strip::hide_listen() {
    listen_btn_->set_invisible(true);
}

void channel_strip::hide_pan() {
    pan_label_->set_invisible(true);
    pan_slider_->set_invisible(true);
}

// ---- meters -------------------------------------------------------------------------------

level_meter* channel_strip::meter(int which) const {
    return which >= 0 && which < STRIP_METER_MAX ? meters_[which] : nullptr;
}

void channel_strip::set_meter_layout(int layout) {
    if (layout != METER_LAYOUT_ONE && layout != METER_LAYOUT_TWO && layout != METER_LAYOUT_FOUR)
        return;
    // The count does not need real sizes, so zeros are passed here; layout_fader_area() and
    // place_meters() ask again with the true geometry.
    const int count = meter_arrange(layout, 0, 0, 0).count;
    // Starts at 1 because the first meter exists for the strip's whole life. Going from a count of
    // 4 to 2 deletes meters 2 and 3 and nulls their pointers, which is how the other methods know
    // to skip them.
    for (int i = 1; i < STRIP_METER_MAX; ++i) {
        if (i < count && !meters_[i]) {
            meters_[i] = new level_meter(meter_area_);
            // A meter created here starts with the range 0..100, so a range set earlier with
            // set_meter_range() must be set again for it.
            meters_[i]->set_range(0, 100);
            // Qt leaves a child hidden when it is added to a parent that is already visible, hence
            // the explicit show().
            meters_[i]->show();
        } else if (i >= count && meters_[i]) {
            delete meters_[i];
            meters_[i] = nullptr;
        }
    }
    meter_layout_ = layout;
    layout_fader_area();
}

void channel_strip::set_meter_range(int which, int32_t min, int32_t max) {
    for (int i = 0; i < STRIP_METER_MAX; ++i)
        if ((which == -1 || which == i) && meters_[i]) meters_[i]->set_range(min, max);
}

void channel_strip::set_meter(int which, int32_t value) {
    for (int i = 0; i < STRIP_METER_MAX; ++i)
        if ((which == -1 || which == i) && meters_[i]) meters_[i]->set_value(value);
}

int32_t channel_strip::meter_value(int which) const {
    const level_meter* m = meter(which);
    return m ? m->value() : 0;
}

// ---- members panel and caption ------------------------------------------------------------

void channel_strip::show_members() {
    if (!members_) {
        members_ = new members_panel(this);
        members_->show();
    }
    hide_phantom();
    hide_pan();
    meters_[0]->hide();
    place_overlays();
}

// A mask that arrives before show_members() is dropped, not kept for later, so the panel has to be
// created first.
void channel_strip::set_members(uint32_t lo, uint32_t hi) {
    if (members_) members_->set_members(lo, hi);
}

void channel_strip::show_caption() {
    if (!caption_) {
        caption_ = new box_label(QString(), this);
        caption_->set_look({palette_main(PALETTE_LIGHT_GREEN), Qt::transparent, 0, CAPTION_RADIUS,
                            all(CAPTION_PAD)});
        caption_->set_text_color(rgb565(COLOR_BLACK));
        caption_->set_alignment(Qt::AlignHCenter);
        caption_->set_fit(TEXT_FIT_FLOOR_PX);
        caption_->show();
    }
    place_overlays();
}

void channel_strip::set_caption(const QString& text) {
    if (!caption_) return;
    caption_->set_text(text);
    // The caption's height depends on how its text fits the width, so a new text needs a new
    // rectangle.
    place_overlays();
}

// ---- look ---------------------------------------------------------------------------------

void channel_strip::set_background(const QColor& c) {
    bg_ = c;
    // The label's patch has to follow the strip's colour. The look also carries the left padding,
    // which can change the width the label asks for, so it is placed again.
    name_label_->set_look({bg_, Qt::transparent, 0, 0, {NAME_LABEL_PAD, 0, 0, 0}});
    place_name_label();
    update();
}

// Right-aligned over the top of the fader area, on a patch of the strip's background as wide
// as its text, so the fader box's border stops at the name instead of running through it.
void channel_strip::place_name_label() {
    const QSize hint = name_label_->sizeHint();
    const int w = std::min(hint.width(), name_row_->width());
    name_label_->setGeometry(name_row_->width() - w, 0, w, hint.height());
}

void channel_strip::set_border(int width, const QColor& c) {
    border_width_ = width;
    border_color_ = c;
    // Border width is part of the inset, so a wider border moves and narrows the whole column.
    layout_children();
    update();
}

void channel_strip::set_text_color(const QColor& c) {
    set_text_palette(this, c);
    update();
}

void channel_strip::set_padding(int all_sides) {
    pad_ = all_sides;
    layout_children();
}

void channel_strip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_box(p, rect(), {bg_, border_color_, border_width_, 0, {}});
}

// ---- layout -------------------------------------------------------------------------------

void channel_strip::resizeEvent(QResizeEvent*) {
    layout_children();
}

// Qt sends LayoutRequest to the parent when a child calls updateGeometry(). With no QLayout to
// answer it, the strip redoes its own layout here.
bool channel_strip::event(QEvent* e) {
    // Texts and fonts change the children's heights.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::LayoutRequest) layout_children();
    return QWidget::event(e);
}

// A flex column: start aligned, children centred across, gap 8; the name row takes the
// height that remains. Hidden controls keep their place.
void channel_strip::layout_children() {
    // At the default 100 x 260 with padding 8 and border 1 the inset is 9, so cw is 82 and w90 is
    // 73; such a button is then centred 4 pixels in from the content's left edge.
    const int inset = pad_ + border_width_;
    const QRect content = rect().adjusted(inset, inset, -inset, -inset);
    const int cw = std::max(0, content.width());
    const int w90 = cw * 90 / 100;

    struct item {
        QWidget* w;
        int width;
        int height;
    };
    const int pan_label_w = std::min(cw, pan_label_->sizeHint().width());
    item items[] = {
        {level_label_, cw, level_label_->heightForWidth(cw)},
        {enter_btn_, w90, enter_btn_->sizeHint().height()},
        {mute_btn_, w90, mute_btn_->sizeHint().height()},
        {listen_btn_, w90, listen_btn_->sizeHint().height()},
        {phantom_btn_, w90, phantom_btn_->sizeHint().height()},
        {pan_label_, pan_label_w, pan_label_->sizeHint().height()},
        {pan_slider_, w90, PAN_HEIGHT},
        {name_row_, cw, 0},
        {name_tag_, cw, name_tag_->heightForWidth(cw)},
    };
    int fixed = 0;
    int shown = 0;
    for (const item& it : items) {
        // isHidden() tells whether the child itself was hidden, so the column can be laid out
        // before the strip is on screen; isVisible() would skip every item then.
        if (it.w->isHidden()) continue;
        fixed += it.height;
        ++shown;
    }
    // The name row is listed with height 0, so it adds its gap but nothing to the fixed sum. Nine
    // shown items have eight gaps, 64 pixels. If the column is too short the row shrinks to 0 and
    // the items after it run past the bottom.
    const int grow = std::max(0, content.height() - fixed - STRIP_GAP * std::max(0, shown - 1));
    int y = content.top();
    for (item& it : items) {
        if (it.w->isHidden()) continue;
        if (it.w == name_row_) it.height = grow;
        const QRect r(content.left() + (cw - it.width) / 2, y, it.width, it.height);
        if (it.w == pan_slider_) {
            // Remembers the bare bar, because the widget is enlarged for its glow and reaches into
            // the gaps; the members panel ends at the bar, not at the glow.
            pan_bar_ = r;
            const int e = strip_slider::extent();
            pan_slider_->setGeometry(r.adjusted(-e, -e, e, e));
        } else {
            it.w->setGeometry(r);
        }
        y += it.height + STRIP_GAP;
    }

    fader_area_->setGeometry(0, 0, name_row_->width(), name_row_->height());
    place_name_label();
    layout_fader_area();
    place_overlays();
}

// The fader row: the fader grows, the meter area takes 16 % (24 % for four meters).
void channel_strip::layout_fader_area() {
    const int row_w = fader_area_->width();
    const int row_h = fader_area_->height();
    const int area_w = meter_arrange(meter_layout_, row_w, 0, 0).area_w;
    // With a row of 82 and a meter area of 13, the fader gets 65 and the meter area starts at x =
    // 69.
    const int fader_w = std::max(0, row_w - FADER_ROW_GAP - area_w);
    fader_->setGeometry(0, 0, fader_w, row_h);
    meter_area_->setGeometry(fader_w + FADER_ROW_GAP, 0, area_w, row_h);
    // Called directly as well, since a change of meter layout can leave the fader's size as it was
    // and so cause no resize.
    place_meters();
}

void channel_strip::place_meters() {
    const meter_arrangement a = meter_arrange(meter_layout_, fader_area_->width(),
                                              fader_->travel_top(), fader_->travel_bottom());
    for (int i = 0; i < a.count && i < STRIP_METER_MAX; ++i) {
        const meter_place& m = a.meters[i];
        if (meters_[i]) meters_[i]->setGeometry(m.x, m.y, std::max(0, m.w), std::max(0, m.h));
    }
}

// The members panel and the caption float over the column from the +48V button down.
void channel_strip::place_overlays() {
    const QPoint top_left = phantom_btn_->geometry().topLeft();
    if (members_) {
        const QPoint bottom_right = pan_bar_.bottomRight();
        QRect r(top_left, bottom_right);
        // Before the first layout pan_bar_ is a null rectangle with its bottom right at (-1, -1);
        // with the button at (0, 0) the height comes to 0 and the fallback applies.
        // layout_children() later sets the real place.
        if (r.height() <= 0) r.setHeight(MEMBERS_HEIGHT);
        members_->setGeometry(r);
        members_->raise();
    }
    if (caption_) {
        const int inset = pad_ + border_width_;
        // Same 90 % of the content width as the buttons, so the caption covers the +48V button
        // edge to edge. It is raised after the panel and so lies on top when both exist.
        const int w = std::max(0, width() - 2 * inset) * 90 / 100;
        caption_->setGeometry(top_left.x(), top_left.y(), w, caption_->heightForWidth(w));
        caption_->raise();
    }
}

// A given parent owns the strip and deletes it; without one the caller does.
channel_strip* channel_strip_create(QWidget* parent) {
    return new channel_strip(parent);
}

// ---- members_panel ------------------------------------------------------------------------

namespace {

struct section_def {
    const char* title;
    int strip_type;
    int count;
    palette_id color;
};

// The position in this table is the section index used by titles_, labels_ and section_shown_, and
// set_members() fills its arrays in the same order. Reordering one means reordering the others.
constexpr section_def SECTIONS[3] = {
    {"IN", STRIP_CHANNEL, MEMBER_IN_COUNT, PALETTE_CYAN},
    {"OUT", STRIP_AUX, MEMBER_OUT_COUNT, PALETTE_RED},
    {"EFX", STRIP_EFFECT, MEMBER_EFX_COUNT, PALETTE_CYAN},
};

}  // namespace

// Creates the labels for every possible member up front, hidden; set_members() then only switches
// visibility.
members_panel::members_panel(QWidget* parent) : QWidget(parent) {
    resize(width(), MEMBERS_HEIGHT);
    const QFont small = font_get(14);
    for (int s = 0; s < 3; ++s) {
        titles_[s] = new box_label(QString::fromUtf8(SECTIONS[s].title), this);
        titles_[s]->setFont(small);
        titles_[s]->set_text_color(rgb565(COLOR_SECTION_TITLE));
        titles_[s]->set_alignment(Qt::AlignHCenter);
        titles_[s]->hide();
        for (int i = 0; i < SECTIONS[s].count; ++i) {
            auto* l = new box_label(
                QString::fromUtf8(strip_short_number(SECTIONS[s].strip_type, i)), this);
            l->setFont(small);
            l->set_look(
                {palette_main(SECTIONS[s].color), Qt::transparent, 0, 0, all(MEMBER_LABEL_PAD)});
            l->hide();
            labels_[s].push_back(l);
        }
    }
}

box_label* members_panel::member(int section, int i) const {
    if (section < 0 || section > 2 || i < 0 || i >= static_cast<int>(labels_[section].size()))
        return nullptr;
    return labels_[section][i];
}

void members_panel::set_members(uint32_t lo, uint32_t hi) {
    const member_view v = members_from_mask(lo, hi);
    const bool* shown[3] = {v.in, v.out, v.efx};
    section_shown_[0] = v.in_section;
    section_shown_[1] = v.out_section;
    section_shown_[2] = v.efx_section;
    // Visibility must be settled before relayout(), which picks its labels by isHidden().
    for (int s = 0; s < 3; ++s) {
        titles_[s]->setVisible(section_shown_[s]);
        for (int i = 0; i < SECTIONS[s].count; ++i)
            labels_[s][i]->setVisible(shown[s][i]);
    }
    border_ = v.any;
    relayout();
    // Asked for explicitly because the border can appear or vanish without any change of the
    // panel's size.
    update();
}

void members_panel::resizeEvent(QResizeEvent*) {
    relayout();
}

// Sections stacked from the top; inside each, the title and the shown labels flow in
// wrapping rows with a gap of 2.
void members_panel::relayout() {
    const int bw = border_ ? 1 : 0;
    const int inset = MEMBERS_PAD + bw;
    const int left = inset;
    const int right = width() - inset;
    int y = inset;
    for (int s = 0; s < 3; ++s) {
        if (!section_shown_[s]) continue;
        std::vector<box_label*> row_items{titles_[s]};
        for (box_label* l : labels_[s])
            if (!l->isHidden()) row_items.push_back(l);
        int x = left;
        int row_h = 0;
        for (box_label* l : row_items) {
            const QSize hint = l->sizeHint();
            // The x > left test keeps an item wider than the panel on its own row instead of
            // leaving an empty row above it. At width 73 with border, left is 3 and right 70:
            // items 20 wide land at 3, 25 and 47, and a fourth would end at 89, so it wraps.
            if (x > left && x + hint.width() > right) {
                x = left;
                y += row_h + MEMBERS_GAP;
                row_h = 0;
            }
            l->setGeometry(x, y, hint.width(), hint.height());
            x += hint.width() + MEMBERS_GAP;
            row_h = std::max(row_h, hint.height());
        }
        y += row_h;
    }
}

void members_panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_box(p, rect(),
              {Qt::transparent, rgb565(COLOR_SEPARATOR), border_ ? 1 : 0, MEMBERS_RADIUS, {}});
}
