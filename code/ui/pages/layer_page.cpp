#include "pages/layer_page.h"

#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cstdlib>

#include "core/app_state.h"
#include "core/lang.h"
#include "model/strip_model.h"
#include "pages/global_bar.h"
#include "pages/home_page.h"
#include "protocol/param_table.h"
#include "values/value_format.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"
#include "values/value_step.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/meter_math.h"
#include "widgets/strip_parts.h"
#include "widgets/theme.h"

namespace {

constexpr int PANEL_GAP = 1;
constexpr int METER_MAX = 120;
constexpr int PAN_GLOW_OPA = 153;
constexpr int PAN_GLOW_WIDTH = 12;
constexpr int PAN_GLOW_SPREAD = 5;
constexpr int ARROW_OPA = 127;
constexpr int ARROW_PRESSED_OPA = 255;
constexpr int SCROLLBAR_WIDTH = 5;
constexpr int SCROLLBAR_MARGIN = 7;
constexpr int SCROLLBAR_OPA = 102;
constexpr int SCROLL_ANIM_MIN_MS = 200;
constexpr int SCROLL_ANIM_MAX_MS = 400;
constexpr uint8_t DCA_SUB_COUNT = 9;
constexpr uint8_t DCA_LISTEN = 3;
constexpr int DCA_MEMBER_WORDS_LAST = DCA_MEMBERS + 3;

constexpr char IMG_ARROW_LEFT[] = "res/common/img_arrow_left.png";
constexpr char IMG_ARROW_RIGHT[] = "res/common/img_arrow_right.png";

QPointer<QWidget> the_page;

// Sub-parameters of the strip controls by strip type.
struct strip_subs {
    uint8_t mute;
    uint8_t listen;
    uint8_t fader;
};

strip_subs subs_of(int type) {
    switch (type) {
        case STRIP_CHANNEL:
            return {CH_ON, CH_SOLO_L, CH_FADER};
        case STRIP_EFFECT:
            return {FX_ON, FX_SOLO_L, FX_FADER};
        case STRIP_AUX:
            return {AUX_ON, AUX_SOLO_L, AUX_FADER};
        default:
            return {DCA_ON, DCA_LISTEN, DCA_FADER};
    }
}

int code_type(uint16_t code) {
    return code >> 8;
}
int code_index(uint16_t code) {
    return code & 0xFF;
}

template <class W>
W* floating_child(W* w, QWidget* parent) {
    obj_set_floating(w, true);
    w->setParent(parent);
    return w;
}

void set_tag_color(channel_strip* s, const QColor& c) {
    box_look look = s->name_tag()->look();
    look.bg = c;
    s->name_tag()->set_look(look);
}

// Type-specific look and controls of a strip (see the layer table of strips).
void strip_setup(channel_strip* s, int type, int index) {
    const char* knob = "res/assets/slider/normal/img_slider_grey.png";
    switch (type) {
        case STRIP_CHANNEL:
            if (strip_is_stereo(type, index)) {
                set_tag_color(s, rgb888(PALETTE_GREEN_MAIN));
                channel_strip_hide_phantom(s);
                channel_strip_set_meter_layout(s, METER_LAYOUT_TWO);
            } else {
                set_tag_color(s, rgb565(COLOR_TAG_CHANNEL));
            }
            break;
        case STRIP_EFFECT:
            set_tag_color(s, rgb565(COLOR_TAG_EFFECT));
            knob = "res/assets/slider/normal/img_slider_gold.png";
            channel_strip_hide_phantom(s);
            channel_strip_hide_pan(s);
            channel_strip_show_caption(s);
            s->caption()->set_wrap(true);  // long effect names take two lines
            break;
        case STRIP_AUX:
            channel_strip_hide_phantom(s);
            channel_strip_hide_pan(s);
            if (index == 8) {
                set_tag_color(s, rgb565(COLOR_TAG_MAIN));
                knob = "res/assets/slider/normal/img_slider_red.png";
                channel_strip_set_meter_layout(s, METER_LAYOUT_TWO);
                channel_strip_show_members(s);
                channel_strip_set_members(s, 0, 0);
                if (level_meter* m = s->meter(0)) m->show();
            } else {
                set_tag_color(s, rgb565(COLOR_TAG_AUX));
                knob = "res/assets/slider/normal/img_slider_blue.png";
            }
            break;
        case STRIP_DCA:
            set_tag_color(s, rgb565(COLOR_TAG_DCA));
            knob = "res/assets/slider/normal/img_slider_orange.png";
            channel_strip_show_members(s);
            channel_strip_hide_listen(s);
            break;
        default:
            break;
    }
    s->strip_fader()->set_knob_image(knob);
}

}  // namespace

// ---- layer_panel ------------------------------------------------------------------------------

layer_panel::layer_panel(QWidget* parent) : QWidget(parent) {
    content_ = new QWidget(this);
    flex_setup(content_, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, PANEL_GAP);
    content_->installEventFilter(this);
    scrollbar_ = new QWidget(this);
    box_style(scrollbar_, 0, SCROLLBAR_WIDTH, 0, SCROLLBAR_OPA, 0, SCROLLBAR_WIDTH / 2, 0);
    obj_set_bg(scrollbar_, rgb888(PALETTE_GREY_MAIN), SCROLLBAR_OPA);
    scrollbar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    anim_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scroll_x_ = v.toInt();
        place_content();
    });
    connect(&anim_, &QVariantAnimation::finished, this, [this] { emit scroll_ended(); });
}

// Wide enough for every strip at its minimum width, and never narrower than the panel; the
// strips grow to share the row.
int layer_panel::content_width() const {
    int needed = 0, n = 0;
    for (QObject* o : content_->children()) {
        auto* s = qobject_cast<channel_strip*>(o);
        if (!s || s->isHidden()) continue;
        needed += LAYER_STRIP_MIN_WIDTH;
        ++n;
    }
    if (n > 1) needed += (n - 1) * PANEL_GAP;
    return std::max(width(), needed);
}

int layer_panel::scroll_right() const {
    return content_width() - width() - scroll_x_;
}

void layer_panel::place_content() {
    const int cw = content_width();
    scroll_x_ = std::clamp(scroll_x_, 0, std::max(0, cw - width()));
    content_->setGeometry(-scroll_x_, 0, cw, height());
    if (cw > width() && width() > 0) {
        const int track = width() - 2 * SCROLLBAR_MARGIN;
        const int len = std::max(SCROLLBAR_WIDTH * 4, track * width() / cw);
        const int x = SCROLLBAR_MARGIN + (track - len) * scroll_x_ / std::max(1, cw - width());
        scrollbar_->setGeometry(x, height() - SCROLLBAR_MARGIN - SCROLLBAR_WIDTH, len,
                                SCROLLBAR_WIDTH);
        scrollbar_->show();
        scrollbar_->raise();
    } else {
        scrollbar_->hide();
    }
}

void layer_panel::scroll_to(int x, bool animate) {
    x = std::clamp(x, 0, std::max(0, content_width() - width()));
    anim_.stop();
    if (!animate || x == scroll_x_) {
        scroll_x_ = x;
        place_content();
        emit scroll_ended();
        return;
    }
    const int distance = std::abs(x - scroll_x_);
    anim_.setDuration(std::clamp(distance, SCROLL_ANIM_MIN_MS, SCROLL_ANIM_MAX_MS));
    anim_.setStartValue(scroll_x_);
    anim_.setEndValue(x);
    anim_.start();
}

void layer_panel::scroll_to_view(QWidget* child, bool animate) {
    if (!child || child->parentWidget() != content_) return;
    const QRect r = child->geometry();
    int x = scroll_x_;
    if (r.left() < x)
        x = r.left();
    else if (r.right() + 1 > x + width())
        x = r.right() + 1 - width();
    scroll_to(x, animate);
}

void layer_panel::resizeEvent(QResizeEvent*) {
    place_content();
    emit size_changed();
}

bool layer_panel::eventFilter(QObject* watched, QEvent* event) {
    // A strip added, shown or hidden changes the width the row needs.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) {
        const int cw = content_width();
        if (cw != content_->width()) place_content();
    }
    return false;
}

// Drags that reach the panel (presses beside the strips' controls) scroll it once they have
// moved a few pixels.
void layer_panel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    anim_.stop();
    pressed_ = true;
    dragging_ = false;
    press_x_ = static_cast<int>(e->globalPosition().x());
    press_scroll_ = scroll_x_;
}

void layer_panel::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) {
        e->ignore();
        return;
    }
    const int dx = static_cast<int>(e->globalPosition().x()) - press_x_;
    if (!dragging_ && std::abs(dx) > LAYER_SCROLL_THRESHOLD) dragging_ = true;
    if (!dragging_) return;
    scroll_x_ = press_scroll_ - dx;
    place_content();
}

void layer_panel::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressed_ = false;
    if (dragging_) emit scroll_ended();
    dragging_ = false;
}

// ---- layer_page_state -------------------------------------------------------------------------

layer_page_state::layer_page_state(QWidget* p) : QObject(p), page(p) {}

layer_page_state::~layer_page_state() {
    stop_meter_timers();
    ui_timer_delete(link_layout_timer);
    radio_group_free(pan_selection);
}

channel_strip* layer_page_state::strip_of(int type, int index) const {
    if (type < STRIP_CHANNEL || type > STRIP_DCA) return nullptr;
    const int slot = strip_slot(type, index);
    return slot >= 0 && slot < STRIP_SLOT_COUNT ? strip_of_slot[slot] : nullptr;
}

bool layer_page_state::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page && event->type() == QEvent::Resize)
        call_later([this](void*, QWidget*) { update_arrows(); }, nullptr, page, 0);
    return false;
}

void layer_page_state::show_layer(int layer) {
    if (layer < 0 || layer >= LAYER_COUNT) return;
    stack_view_show_index(stack, layer);
    shown_layer = layer;
}

void layer_page_state::update_arrows() {
    QWidget* shown = stack_view_visible(stack);
    auto* panel = qobject_cast<layer_panel*>(shown);
    if (!panel) {
        left_arrow->hide();
        right_arrow->hide();
        return;
    }
    left_arrow->setVisible(panel->scroll_left() > 0);
    right_arrow->setVisible(panel->scroll_right() > 0);
    left_arrow->raise();
    right_arrow->raise();
}

void layer_page_state::start_link_layout() {
    if (ui_timer_exists(link_layout_timer)) return;
    link_layout_timer = ui_timer_create(LAYER_LINK_LAYOUT_MS, 1, [this] {
        link_layout_timer = 0;
        link_layout();
    });
}

void layer_page_state::link_layout() {
    for (layer& l : layers)
        for (image_view* icon : l.link_icons)
            icon->hide();
    layer& l = layers[shown_layer];
    if (l.link_icons.empty()) return;
    obj_update_layout(l.panel);
    const QSize size = l.link_icons.front()->sizeHint();
    size_t next = 0;
    for (channel_strip* s : l.strips) {
        const int type = code_type(s->tag()), index = code_index(s->tag());
        if ((type != STRIP_CHANNEL && type != STRIP_AUX) || !stereo_link_is_left(type, index))
            continue;
        if (next >= l.link_icons.size()) {
            for (int i = 0; i < HOME_LINK_ICON_CHUNK; ++i) {
                auto* icon = floating_child(new image_view(), l.panel->content());
                icon->set_source(HOME_LINK_ICON);
                icon->hide();
                l.link_icons.push_back(icon);
            }
        }
        image_view* icon = l.link_icons[next++];
        const QRect r = s->geometry();  // content coordinates: the scroll offset is included
        icon->setGeometry(QRect(QPoint(r.x() + r.width() - size.width() / 2,
                                       r.y() + r.height() / 2 - size.height() / 2),
                                size));
        icon->show();
        icon->raise();
    }
}

void layer_page_state::start_meter_timers() {
    if (!ui_timer_exists(meter_request_timer))
        meter_request_timer =
            ui_timer_create(LAYER_METER_REQUEST_MS, -1, [this] { meters_request(); });
    if (!ui_timer_exists(meter_paint_timer))
        meter_paint_timer = ui_timer_create(LAYER_METER_PAINT_MS, -1, [this] { meters_paint(); });
}

void layer_page_state::stop_meter_timers() {
    ui_timer_delete(meter_request_timer);
    ui_timer_delete(meter_paint_timer);
    meter_request_timer = meter_paint_timer = 0;
}

void layer_page_state::meters_request() {
    if (!app.link_online || !read_complete()) return;
    for (channel_strip* s : layers[shown_layer].strips)
        if (auto src = strip_meter_param(code_type(s->tag()), code_index(s->tag())))
            param_request(src->id);
}

void layer_page_state::meters_paint() {
    if (!app.link_online || !read_complete()) return;
    for (channel_strip* s : layers[shown_layer].strips) {
        const int type = code_type(s->tag()), index = code_index(s->tag());
        const auto src = strip_meter_param(type, index);
        if (!src) continue;
        const uint16_t v = param_get(src->id);
        const uint8_t first = static_cast<uint8_t>(src->high_byte ? v >> 8 : v & 0xFF);
        channel_strip_set_meter(s, 0, meter_next_value(channel_strip_get_meter(s, 0), first));
        if (strip_is_stereo(type, index))
            channel_strip_set_meter(
                s, 1,
                meter_next_value(channel_strip_get_meter(s, 1), static_cast<uint8_t>(v >> 8)));
    }
}

void layer_page_state::strip_action(channel_strip* s, int action) {
    const int type = code_type(s->tag()), n = code_index(s->tag());
    const strip_subs subs = subs_of(type);
    switch (action) {
        case STRIP_ACTION_ENTER:
            nav_to(strip_page_of(type), n);
            break;
        case STRIP_ACTION_MUTE: {
            const uint16_t id = param_id(type, n, subs.mute);
            param_set_quiet(id, param_get(id) == 0 ? 1 : 0);
            break;
        }
        case STRIP_ACTION_LISTEN: {
            const uint16_t id = param_id(type, n, subs.listen);
            const bool on = channel_strip_is_listening(s);
            if (type == STRIP_CHANNEL)
                param_set_quiet(id, on ? LEVEL_ON_UNITY : level_turned_off(param_get(id)));
            else
                param_set_quiet(id, on ? LEVEL_UNITY : 0);
            break;
        }
        case STRIP_ACTION_PHANTOM:
            if (type == STRIP_CHANNEL)
                param_set_quiet(param_id(type, n, CH_PHANTOM),
                                channel_strip_is_phantom_on(s) ? 1 : 0);
            break;
        case STRIP_ACTION_PAN:
            if (type == STRIP_CHANNEL)
                param_set_quiet(param_id(type, n, CH_PAN),
                                value_from_display(KIND_PAN, channel_strip_get_pan(s)));
            break;
        case STRIP_ACTION_FADER: {
            const uint16_t id = param_id(type, n, subs.fader);
            const uint16_t raw =
                value_from_display(KIND_FADER, fader_get_value(s->strip_fader()) / 10.0);
            const uint16_t v = static_cast<uint16_t>((param_get(id) & LEVEL_FLAGS) | raw);
            param_set_quiet(id, v);
            global_bar_set_fader(type, n, level_db(v));
            break;
        }
        default:
            break;
    }
}

void layer_page_state::refresh_names() {
    for (layer& l : layers) {
        for (channel_strip* s : l.strips) {
            const int type = code_type(s->tag()), index = code_index(s->tag());
            if (type == STRIP_DCA) {
                s->mute_button()->setText(QString::fromUtf8(::tr("开")));
                s->mute_button()->set_background(rgb565(COLOR_STRIP_TOGGLE), rgb565(COLOR_DCA_ON),
                                                 rgb565(COLOR_DCA_ON));
            } else {
                channel_strip_set_tag_text(s, strip_shown_name(type, index));
                s->mute_button()->setText(QString::fromUtf8(::tr("静音")));
            }
            s->enter_button()->setText(QString::fromUtf8(::tr("进入")));
            s->listen_button()->setText(QString::fromUtf8(::tr("监听")));
        }
    }
}

void layer_page_state::refresh_members() {
    for (int dca = 0; dca < STRIP_DCA_COUNT; ++dca) {
        channel_strip* s = strip_of(STRIP_DCA, dca);
        if (!s) continue;
        uint32_t lo = 0, hi = 0;
        for (int k = 0; k < STRIP_SLOT_COUNT; ++k) {
            if (!dca_member_get(dca, k)) continue;
            if (k < 32)
                lo |= 1u << k;
            else
                hi |= 1u << (k - 32);
        }
        channel_strip_set_members(s, lo, hi);
    }
}

// ---- Page hooks ---------------------------------------------------------------------------------

namespace {

void layer_create(QWidget* page, int) {
    auto* st = new layer_page_state(page);
    flex_setup(page, FLEX_ROW, FLEX_START, FLEX_CENTER, FLEX_CENTER, 0);
    st->stack = stack_view_create(page);
    std::vector<QWidget*> mono_pans;
    for (int k = 0; k < LAYER_COUNT; ++k) {
        layer_page_state::layer& l = st->layers[k];
        l.panel = new layer_panel();
        stack_view_add(st->stack, l.panel);
        QObject::connect(l.panel, &layer_panel::size_changed, st, [st] {
            st->update_arrows();
            st->start_link_layout();
        });
        QObject::connect(l.panel, &layer_panel::scroll_ended, st, [st] { st->update_arrows(); });
        for (const layer_entry& e : layer_entries(k)) {
            channel_strip* s = channel_strip_create(l.panel->content());
            obj_set_size(s, -1, size_pct(100));
            s->set_background(rgb565(COLOR_PANEL));
            s->set_text_color(rgb565(COLOR_WHITE));
            s->set_border(0, Qt::transparent);
            s->pan_slider()->setCheckable(true);
            s->pan_slider()->set_checked_glow(rgb565(COLOR_PAN_GLOW), PAN_GLOW_WIDTH,
                                              PAN_GLOW_SPREAD, PAN_GLOW_OPA);
            strip_setup(s, e.type, e.index);
            channel_strip_set_meter_range(s, -1, 0, METER_MAX);
            channel_strip_set_meter(s, -1, 0);
            s->strip_fader()->set_track_color(rgb565(COLOR_STRIP_FADER_LIT));
            channel_strip_set_name(s, strip_long_name(e.type, e.index));
            channel_strip_set_tag_text(s, strip_long_name(e.type, e.index));
            const uint16_t code = static_cast<uint16_t>(e.type << 8 | e.index);
            channel_strip_set_tag(s, code);
            channel_strip_set_handler(
                s,
                [st](channel_strip* strip, int action, uint32_t) {
                    st->strip_action(strip, action);
                },
                code);
            const int slot = strip_slot(e.type, e.index);
            if (slot >= 0 && slot < STRIP_SLOT_COUNT) st->strip_of_slot[slot] = s;
            l.strips.push_back(s);
            if (e.type == STRIP_CHANNEL && !strip_is_stereo(e.type, e.index))
                mono_pans.push_back(s->pan_slider());
        }
        auto* icon = floating_child(new image_view(), l.panel->content());
        icon->set_source(HOME_LINK_ICON);
        icon->hide();
        l.link_icons.push_back(icon);
    }
    st->show_layer(0);

    QWidget* view = stack_view_widget(st->stack);
    st->left_arrow = floating_child(new image_view(), view);
    st->right_arrow = floating_child(new image_view(), view);
    for (image_view* a : {st->left_arrow, st->right_arrow}) {
        a->set_source(a == st->left_arrow ? IMG_ARROW_LEFT : IMG_ARROW_RIGHT);
        a->set_clickable(true);
        a->set_opacity(ARROW_OPA, ARROW_PRESSED_OPA);
        obj_set_size(a, SIZE_CONTENT, SIZE_CONTENT);
    }
    obj_align(st->left_arrow, ALIGN_LEFT_MID, 0, 0);
    obj_align(st->right_arrow, ALIGN_RIGHT_MID, 0, 0);
    QObject::connect(st->left_arrow, &image_view::clicked, st, [st] {
        const auto& l = st->layers[st->shown_layer];
        if (!l.strips.empty()) l.panel->scroll_to_view(l.strips.front(), true);
    });
    QObject::connect(st->right_arrow, &image_view::clicked, st, [st] {
        const auto& l = st->layers[st->shown_layer];
        if (!l.strips.empty()) l.panel->scroll_to_view(l.strips.back(), true);
    });

    st->pan_selection = radio_group_create(mono_pans.data(), static_cast<int>(mono_pans.size()));
    page->installEventFilter(st);
    the_page = page;
}

void layer_show(QWidget* page) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    st->refresh_names();
    auto request_notify = [](int block, int index, uint8_t sub) {
        const uint16_t id = param_id(block, index, sub);
        param_request(id);
        param_notify(id);
    };
    for (int n = 0; n < STRIP_CHANNEL_COUNT; ++n)
        for (uint8_t sub : {CH_ON, CH_SOLO_L, CH_PHANTOM, CH_PAN, CH_FADER})
            request_notify(BLOCK_CHANNEL, n, sub);
    for (int n = 0; n < STRIP_AUX_COUNT; ++n)
        for (uint8_t sub : {AUX_ON, AUX_SOLO_L, AUX_FADER})
            request_notify(BLOCK_AUX, n, sub);
    for (int n = 0; n < STRIP_EFFECT_COUNT; ++n)
        for (uint8_t sub : {FX_ON, FX_SOLO_L, FX_FADER, FX_TYPE})
            request_notify(BLOCK_EFFECT, n, sub);
    for (int n = 0; n < STRIP_DCA_COUNT; ++n)
        for (uint8_t sub = 0; sub < DCA_SUB_COUNT; ++sub)
            request_notify(BLOCK_DCA, n, sub);
    param_request(PARAM_AUX_FOLLOW);
    param_notify(PARAM_AUX_FOLLOW);
    st->left_arrow->raise();
    st->right_arrow->raise();
}

void layer_enter(QWidget* page, int arg) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    if (arg == LAYER_ARG_CURRENT) arg = current_layer();
    if (arg >= 0 && arg < LAYER_COUNT) st->show_layer(arg);
    st->update_arrows();
    radio_group_select(st->pan_selection, nullptr);
    param_notify(PARAM_STEREO_LINK_CHANNEL);
    st->start_meter_timers();
}

void layer_leave(QWidget* page) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    st->stop_meter_timers();
    radio_group_select(st->pan_selection, nullptr);
}

void layer_encoder(QWidget* page, int source, int step) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st || source != 0 || current_page().second != page) return;
    QWidget* selected = radio_group_selected(st->pan_selection);
    if (!selected) return;
    for (channel_strip* s : st->layers[st->shown_layer].strips) {
        if (s->pan_slider() != selected || code_type(s->tag()) != STRIP_CHANNEL) continue;
        value_step(param_id(BLOCK_CHANNEL, code_index(s->tag()), CH_PAN), step, STEP_MODE_VALUE);
        return;
    }
}

void layer_param_changed(QWidget* page, uint16_t id, uint16_t value, bool) {
    layer_page_state* st = page_record<layer_page_state>(page);
    if (!st) return;
    if (id == PARAM_STEREO_LINK_CHANNEL) {
        st->start_link_layout();
        return;
    }
    if (id == PARAM_AUX_FOLLOW) {
        if (channel_strip* main = st->strip_of(STRIP_AUX, 8)) {
            const uint32_t mask = value;
            channel_strip_set_members(main, mask << 28, mask >> 4);
        }
        return;
    }
    const int block = param_block(id), index = param_index(id), sub = param_sub(id);
    channel_strip* s = st->strip_of(block, index);
    if (!s) return;
    switch (block) {
        case BLOCK_CHANNEL:
            if (sub == CH_PHANTOM)
                channel_strip_set_phantom(s, value != 0);
            else if (sub == CH_ON)
                channel_strip_set_mute(s, value == 0);
            else if (sub == CH_PAN)
                channel_strip_set_pan(s, static_cast<int>(param_display_value(id)));
            else if (sub == CH_FADER)
                channel_strip_set_fader(s, param_scaled(id));
            else if (sub == CH_SOLO_L)
                channel_strip_set_listen(s, level_is_audible(value));
            break;
        case BLOCK_EFFECT:
            if (sub == FX_ON)
                channel_strip_set_mute(s, value == 0);
            else if (sub == FX_FADER)
                channel_strip_set_fader(s, param_scaled(id));
            else if (sub == FX_SOLO_L)
                channel_strip_set_listen(s, level_is_audible(value));
            else if (sub == FX_TYPE)
                channel_strip_set_caption(s, param_text(id));
            break;
        case BLOCK_AUX:
            if (sub == AUX_ON)
                channel_strip_set_mute(s, value == 0);
            else if (sub == AUX_FADER)
                channel_strip_set_fader(s, param_scaled(id));
            else if (sub == AUX_SOLO_L)
                channel_strip_set_listen(s, level_is_audible(value));
            break;
        case BLOCK_DCA:
            if (sub == DCA_ON) {
                channel_strip_set_mute(s, value != 0);
            } else if (sub == DCA_FADER) {
                channel_strip_set_fader(s, param_scaled(id));
            } else if (sub == DCA_LISTEN) {
                channel_strip_set_listen(s, level_is_audible(value));
            } else if (sub >= DCA_MEMBERS && sub <= DCA_MEMBER_WORDS_LAST &&
                       !st->member_refresh_pending) {
                st->member_refresh_pending = true;
                call_later(
                    [st](void*, QWidget*) {
                        st->refresh_members();
                        st->member_refresh_pending = false;
                    },
                    nullptr, page, 0);
            }
            break;
        default:
            break;
    }
}

}  // namespace

const page_desc layer_page_desc = {
    PAGE_HOME_LAYER, "home_layer",  layer_create, layer_leave,         layer_show, layer_enter,
    nullptr,         layer_encoder, nullptr,      layer_param_changed, nullptr,    nullptr};

QWidget* layer_page_get() {
    return the_page;
}

layer_page_state* layer_page_state_get() {
    return page_record<layer_page_state>(the_page);
}

void layer_page_refresh_names() {
    if (layer_page_state* st = layer_page_state_get()) st->refresh_names();
}
