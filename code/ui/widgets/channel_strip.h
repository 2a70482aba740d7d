#pragma once
// The column that stands for one mixer strip: level text, enter, mute, listen and +48V
// buttons, pan, the fader with its meters, and the name tag. It knows nothing of parameters:
// it reports user actions with the STRIP_ACTION_* codes and the page writes values into it.
#include <cstdint>
#include <functional>
#include <vector>

#include <QColor>
#include <QRect>
#include <QWidget>

#include "geometry/meter_math.h"
#include "geometry/strip_math.h"

class box_label;
class fader;
class level_meter;
class members_panel;
class strip_button;
class strip_slider;

class channel_strip : public QWidget {
    Q_OBJECT
  public:
    using handler_fn = std::function<void(channel_strip* strip, int action, uint32_t user_data)>;

    explicit channel_strip(QWidget* parent = nullptr);

    void set_handler(handler_fn fn, uint32_t user_data);
    uint32_t user_data() const { return user_data_; }
    void set_tag(uint16_t code) { tag_ = code; }
    uint16_t tag() const { return tag_; }

    void set_name(const QString& text);
    void set_tag_text(const QString& text);
    void set_tag_color(const QColor& c);
    // Fader level (tenths of a dB) and level text; reports nothing.
    void set_fader(int32_t tenths_db);
    // Pan value and text; reports nothing.
    void set_pan(int v);
    int pan() const;

    void set_mute(bool on);
    void set_listen(bool on);
    void set_phantom(bool on);
    bool is_muted() const;
    bool is_listening() const;
    bool is_phantom_on() const;

    // Hidden controls keep their place in the column.
    void hide_phantom();
    void show_phantom();
    void hide_listen();
    void hide_pan();

    // Layouts other than METER_LAYOUT_ONE, _TWO and _FOUR are ignored.
    void set_meter_layout(int layout);
    int meter_layout() const { return meter_layout_; }
    // which: 0..3 for one meter, -1 for all; absent meters are skipped.
    void set_meter_range(int which, int32_t min, int32_t max);
    void set_meter(int which, int32_t value);
    // 0 when the meter is absent or which is outside 0..3.
    int32_t meter_value(int which) const;

    // Group membership panel (groups and the main output); lo holds slots 0..31, hi 32..63.
    void show_members();
    void set_members(uint32_t lo, uint32_t hi);
    // Effect-type caption (effect returns); the text is ignored until the caption exists.
    void show_caption();
    void set_caption(const QString& text);

    // Look of the strip box; pages override background, border and text colour.
    void set_background(const QColor& c);
    void set_border(int width, const QColor& c);
    void set_text_color(const QColor& c);
    void set_padding(int all);

    // Children, for the page's own styling (knob image, tag colour, button texts ...).
    box_label* level_label() const { return level_label_; }
    strip_button* enter_button() const { return enter_btn_; }
    strip_button* mute_button() const { return mute_btn_; }
    strip_button* listen_button() const { return listen_btn_; }
    strip_button* phantom_button() const { return phantom_btn_; }
    box_label* pan_label() const { return pan_label_; }
    strip_slider* pan_slider() const { return pan_slider_; }
    box_label* name_label() const { return name_label_; }
    box_label* name_tag() const { return name_tag_; }
    fader* strip_fader() const { return fader_; }
    QWidget* meter_area() const { return meter_area_; }
    level_meter* meter(int which) const;
    members_panel* members() const { return members_; }
    box_label* caption() const { return caption_; }

    QSize sizeHint() const override { return {100, 260}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

  signals:
    // A user action (STRIP_ACTION_*), after the handler has been called.
    void actionTriggered(int action);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

  private:
    void report(int action);
    void layout_children();
    void layout_fader_area();
    void place_meters();
    void place_overlays();
    void update_level_text();

    handler_fn handler_;
    uint32_t user_data_ = 0;
    uint16_t tag_ = 0;
    QColor bg_;
    void place_name_label();
    QColor border_color_;
    int border_width_ = 1;
    int pad_ = 8;
    box_label* level_label_ = nullptr;
    strip_button* enter_btn_ = nullptr;
    strip_button* mute_btn_ = nullptr;
    strip_button* listen_btn_ = nullptr;
    strip_button* phantom_btn_ = nullptr;
    box_label* pan_label_ = nullptr;
    strip_slider* pan_slider_ = nullptr;
    QRect pan_bar_;  // the slider bar inside its widget's glow margin
    QWidget* name_row_ = nullptr;
    QWidget* fader_area_ = nullptr;
    fader* fader_ = nullptr;
    QWidget* meter_area_ = nullptr;
    level_meter* meters_[STRIP_METER_MAX] = {};
    int meter_layout_ = METER_LAYOUT_ONE;
    box_label* name_label_ = nullptr;
    box_label* name_tag_ = nullptr;
    members_panel* members_ = nullptr;
    box_label* caption_ = nullptr;
};

// The group-membership panel: "IN", "OUT" and "EFX" sections of member number labels.
class members_panel : public QWidget {
    Q_OBJECT
  public:
    explicit members_panel(QWidget* parent = nullptr);
    void set_members(uint32_t lo, uint32_t hi);
    bool border_shown() const { return border_; }
    // Labels by section (0 IN, 1 OUT, 2 EFX): the title, and member i.
    box_label* title(int section) const { return titles_[section]; }
    box_label* member(int section, int i) const;
    bool section_visible(int section) const { return section_shown_[section]; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void relayout();
    box_label* titles_[3] = {};
    std::vector<box_label*> labels_[3];
    bool section_shown_[3] = {};
    bool border_ = true;
};

// Names used by the pages.
channel_strip* channel_strip_create(QWidget* parent);
inline void channel_strip_set_handler(channel_strip* s, channel_strip::handler_fn fn,
                                      uint32_t user_data) {
    s->set_handler(std::move(fn), user_data);
}
inline uint32_t channel_strip_get_user_data(const channel_strip* s) {
    return s->user_data();
}
inline void channel_strip_set_tag(channel_strip* s, uint16_t code) {
    s->set_tag(code);
}
inline uint16_t channel_strip_get_tag(const channel_strip* s) {
    return s->tag();
}
inline void channel_strip_set_name(channel_strip* s, const char* text) {
    s->set_name(QString::fromUtf8(text));
}
inline void channel_strip_set_tag_text(channel_strip* s, const char* text) {
    s->set_tag_text(QString::fromUtf8(text));
}
inline void channel_strip_set_fader(channel_strip* s, int32_t tenths_db) {
    s->set_fader(tenths_db);
}
inline void channel_strip_set_pan(channel_strip* s, int v) {
    s->set_pan(v);
}
inline int channel_strip_get_pan(const channel_strip* s) {
    return s->pan();
}
inline void channel_strip_set_mute(channel_strip* s, bool on) {
    s->set_mute(on);
}
inline void channel_strip_set_listen(channel_strip* s, bool on) {
    s->set_listen(on);
}
inline void channel_strip_set_phantom(channel_strip* s, bool on) {
    s->set_phantom(on);
}
inline bool channel_strip_is_muted(const channel_strip* s) {
    return s->is_muted();
}
inline bool channel_strip_is_listening(const channel_strip* s) {
    return s->is_listening();
}
inline bool channel_strip_is_phantom_on(const channel_strip* s) {
    return s->is_phantom_on();
}
inline void channel_strip_hide_phantom(channel_strip* s) {
    s->hide_phantom();
}
inline void channel_strip_show_phantom(channel_strip* s) {
    s->show_phantom();
}
inline void channel_strip_hide_listen(channel_strip* s) {
    s->hide_listen();
}
inline void channel_strip_hide_pan(channel_strip* s) {
    s->hide_pan();
}
inline void channel_strip_set_meter_layout(channel_strip* s, int layout) {
    s->set_meter_layout(layout);
}
inline void channel_strip_set_meter_range(channel_strip* s, int which, int32_t min, int32_t max) {
    s->set_meter_range(which, min, max);
}
inline void channel_strip_set_meter(channel_strip* s, int which, int32_t value) {
    s->set_meter(which, value);
}
inline int32_t channel_strip_get_meter(const channel_strip* s, int which) {
    return s->meter_value(which);
}
// One meter step toward a level byte read from the data center (rise at once, fall slowly).
inline void channel_strip_step_meter(channel_strip* s, int which, uint8_t level) {
    channel_strip_set_meter(s, which, meter_next_value(channel_strip_get_meter(s, which), level));
}
inline void channel_strip_show_members(channel_strip* s) {
    s->show_members();
}
inline void channel_strip_set_members(channel_strip* s, uint32_t lo, uint32_t hi) {
    s->set_members(lo, hi);
}
inline void channel_strip_show_caption(channel_strip* s) {
    s->show_caption();
}
inline void channel_strip_set_caption(channel_strip* s, const char* text) {
    s->set_caption(QString::fromUtf8(text));
}
