#pragma once
// The behaviour the strip pages (input, effect, output) share, written once and told the
// sub-parameter numbers of the page's kind of strip: the strip's buttons and fader, the values
// every strip page shows (fader, on, listen, equaliser, sends), the graph's drags, reset and
// bypass, the rename, the meter feed, and the page hooks that hand show, leave, wheel steps and
// changes on to the page's sub-page host. A page keeps only its own controls.
#include <QObject>
#include <QWidget>
#include <cstdint>
#include <span>

#include "model/strip_model.h"
#include "pages/meter_driver.h"
#include "pages/strip_page_frame.h"
#include "protocol/param_table.h"

class fader;
struct wheel_notch;

inline constexpr int STRIP_PAGE_NO_SUB = -1;

// The sub-parameters of one kind of strip page; a band's four follow its type, 4 apart.
struct strip_page_subs {
    int block;  // the strip type as well
    int count;  // strips of the type
    int subs;   // sub-parameters of one strip
    int bands;
    int on, solo, fader, eq_on;
    int hp_shape, hp_freq, lp_shape, lp_freq;
    int band_type, band_freq, band_gain, band_q;  // of the first band
    int reset_first, reset_last;                  // what the reset button restores
    int send_aux = STRIP_PAGE_NO_SUB;             // the first of the six aux sends
    int send_main_l = STRIP_PAGE_NO_SUB, send_main_r = STRIP_PAGE_NO_SUB;
    int main_tile = 0;  // the send tile of the left main; the right one follows
};

// One table per kind of strip page. The reset restores the strip's equaliser (the input's range
// also holds four unused words after its bands); an output has no sends.
// clang-format off
inline constexpr strip_page_subs STRIP_PAGE_INPUT = {
    .block = BLOCK_CHANNEL, .count = STRIP_CHANNEL_COUNT, .subs = PARAM_CHANNEL_SUBS,
    .bands = STRIP_PAGE_BANDS,
    .on = CH_ON, .solo = CH_SOLO_L, .fader = CH_FADER, .eq_on = CH_EQ_ON,
    .hp_shape = CH_HP_SHAPE, .hp_freq = CH_HP_FREQ, .lp_shape = CH_LP_SHAPE, .lp_freq = CH_LP_FREQ,
    .band_type = CH_BAND_TYPE, .band_freq = CH_BAND_FREQ, .band_gain = CH_BAND_GAIN,
    .band_q = CH_BAND_Q, .reset_first = CH_EQ_ON, .reset_last = PARAM_CHANNEL_SUBS - 1,
    .send_aux = CH_SEND_AUX, .send_main_l = CH_SEND_MAIN_L, .send_main_r = CH_SEND_MAIN_R,
    .main_tile = 8};
inline constexpr strip_page_subs STRIP_PAGE_EFFECT = {
    .block = BLOCK_EFFECT, .count = STRIP_EFFECT_COUNT, .subs = PARAM_EFFECT_SUBS,
    .bands = STRIP_PAGE_BANDS,
    .on = FX_ON, .solo = FX_SOLO_L, .fader = FX_FADER, .eq_on = FX_EQ_ON,
    .hp_shape = FX_HP_SHAPE, .hp_freq = FX_HP_FREQ, .lp_shape = FX_LP_SHAPE, .lp_freq = FX_LP_FREQ,
    .band_type = FX_BAND_TYPE, .band_freq = FX_BAND_FREQ, .band_gain = FX_BAND_GAIN,
    .band_q = FX_BAND_Q, .reset_first = FX_EQ_ON, .reset_last = 39,
    .send_aux = FX_SEND_AUX, .send_main_l = FX_SEND_MAIN_L, .send_main_r = FX_SEND_MAIN_R,
    .main_tile = 6};
inline constexpr strip_page_subs STRIP_PAGE_OUTPUT = {
    .block = BLOCK_AUX, .count = STRIP_AUX_COUNT, .subs = PARAM_AUX_SUBS, .bands = 7,
    .on = AUX_ON, .solo = AUX_SOLO_L, .fader = AUX_FADER, .eq_on = AUX_EQ_ON,
    .hp_shape = AUX_HP_SHAPE, .hp_freq = AUX_HP_FREQ, .lp_shape = AUX_LP_SHAPE,
    .lp_freq = AUX_LP_FREQ, .band_type = AUX_BAND_TYPE, .band_freq = AUX_BAND_FREQ,
    .band_gain = AUX_BAND_GAIN, .band_q = AUX_BAND_Q, .reset_first = AUX_EQ_ON,
    .reset_last = PARAM_AUX_SUBS - 1};
// clang-format on

// The record every strip page derives from: the frame's widgets, the strip shown and the shared
// behaviour. What is a page's own it adds through the overridable hooks below.
class strip_page_state : public QObject, public strip_page_frame {
    Q_OBJECT
  public:
    strip_page_state(QWidget* page, const strip_page_subs& subs);
    ~strip_page_state() override;

    QWidget* page;
    const strip_page_subs& subs;
    int index = 0;                            // the strip shown
    std::span<param_tile* const> send_tiles;  // the aux sends, then the mains
    meter_driver meters;

    uint16_t id(int sub) const;
    void set_tag_text(const char* text);
    void strip_action(int action);
    void rename();
    void graph_changed(eq_band* band);
    bool wheel_on_graph(const wheel_notch& n);
    void click_reset();
    void click_bypass();
    void on_param(uint16_t id, uint16_t value, bool from_device);

    // Builds the frame into the page with the graph's drags wired here.
    strip_page_areas build_frame(const strip_page_eq& eq = {});
    // Wires the strip's buttons, reset, bypass and back once the frame and strip are built.
    void connect_frame();
    // The equaliser tabs of the editing model: filters and bands by their sub-parameters.
    void add_eq_tabs();
    // Asks for every sub-parameter of the strip shown and announces the stored ones.
    void request_strip();

    // The page's own part: a strip button the shared part leaves (phantom, pan); a change it
    // shows itself, told first (true: taken); a wheel step; the page shown again; a meter level.
    virtual void own_strip_action(int action);
    virtual bool own_param(uint16_t id, uint16_t value, bool from_device);
    virtual void step(int step);
    virtual void shown();
    virtual uint8_t meter_level(int which, uint8_t level);

  private:
    bool show_shared(int sub, uint16_t id, uint16_t value);
};

// The page hooks of every strip page: the record's part, then the sub-page shown in its host.
void strip_page_show(QWidget* page);
void strip_page_leave(QWidget* page);
void strip_page_encoder(QWidget* page, int source, int step);
void strip_page_param_changed(QWidget* page, uint16_t id, uint16_t value, bool from_device);
void strip_page_name_changed(QWidget* page, int slot, const char* text);
// The descriptor of a strip page: its own create, leave and enter hooks, the shared others.
constexpr page_desc strip_page_desc(int id, const char* name, void (*create)(QWidget*, int),
                                    void (*leave)(QWidget*), void (*enter)(QWidget*, int)) {
    return {id,
            name,
            create,
            leave,
            strip_page_show,
            enter,
            nullptr,
            strip_page_encoder,
            nullptr,
            strip_page_param_changed,
            strip_page_name_changed,
            nullptr};
}

// A send's level and on flag on its tile.
void strip_page_show_send(param_tile* tile, uint16_t id, uint16_t value);

// The level word a fader at `tenths` of a dB writes into `id`, keeping the stored on/off flags.
uint16_t strip_fader_word(uint16_t id, int32_t tenths);
// A strip's fader moved by hand: its level is written without announcing it to the page, whose
// fader shows it already.
void strip_fader_moved(uint16_t id, const fader* f);
