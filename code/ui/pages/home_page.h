#pragma once
// Page 0 ("home"): every strip of the three fader layers as a compact tile with its fader,
// level text, meters and DCA badges.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "kit/ui_timer.h"
#include "model/strip_model.h"
#include "pages/link_icons.h"
#include "pages/meter_driver.h"
#include "pages/page_framework.h"
#include "widgets/image_view.h"
#include "widgets/text_fit.h"

class fader;
class level_meter;

// The fader level parameter of a strip (channel sub 8, effect and aux sub 0, DCA sub 1).
uint16_t strip_fader_param(int type, int index);
// Level word to tenths of a dB (flags ignored).
int32_t level_tenths(uint16_t value);

// One strip of the overview.
class home_tile : public QWidget {
    Q_OBJECT
  public:
    home_tile(int type, int index, QWidget* parent);

    int type() const { return type_; }
    int index() const { return index_; }
    fader* strip_fader() const { return fader_; }
    QLabel* level_label() const { return level_; }
    level_meter* meter(int which) const {
        return which == 0 ? meter0_ : which == 1 ? meter1_ : nullptr;
    }
    QWidget* name_area() const { return name_area_; }
    fit_label* name_label() const { return name_; }
    QWidget* badge(int dca) const { return dca == 0 ? badge0_ : dca == 1 ? badge1_ : nullptr; }
    QWidget* badge_row() const { return badges_; }

    void set_level(uint16_t value);
    void refresh_name();
    void refresh_badges();
    // Mute paints the name tag red; listen (solo) frames it in yellow. The tile keeps its size.
    void set_muted(bool on);
    void set_listening(bool on);
    bool muted() const { return muted_; }
    bool listening() const { return listening_; }

  private:
    int type_;
    int index_;
    fader* fader_ = nullptr;
    QLabel* level_ = nullptr;
    QWidget* meter_area_ = nullptr;
    level_meter* meter0_ = nullptr;
    level_meter* meter1_ = nullptr;
    QWidget* name_area_ = nullptr;
    fit_label* name_ = nullptr;
    QColor name_color_;
    bool muted_ = false;
    bool listening_ = false;
    QWidget* badges_ = nullptr;
    QLabel* badge0_ = nullptr;
    QLabel* badge1_ = nullptr;
};

// The private record of the home page.
class home_page_state : public QObject {
    Q_OBJECT
  public:
    explicit home_page_state(QWidget* page);

    QWidget* page;
    std::vector<home_tile*> tiles;  // layer order
    int tile_of_slot[STRIP_SLOT_COUNT];
    link_icon_set link_icons;
    ui_deferred link_relayout{LINK_LAYOUT_MS, [this] { link_layout(); }};
    meter_driver meters;
    bool badge_refresh_pending = false;
    bool shown_once = false;

    home_tile* tile_of(int slot) const;
    void link_layout();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern const page_desc home_page_desc;

// The home page object once created, else null.
QWidget* home_page_get();
home_page_state* home_page_state_get();
// Names of the tiles again (custom names arrived, or the language changed).
void home_page_refresh_names();
