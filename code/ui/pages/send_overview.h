#pragma once
// The send overview (page 19, "chinfo"): every input channel and effect as a tile with its
// meters and its send level into one destination, an aux output or an effect. It lives in the
// sub-host of the output page and of the effect page; the hosting page's input button opens it
// and then names the destination.
#include <QObject>
#include <vector>

#include "kit/ui_timer.h"
#include "model/strip_model.h"
#include "pages/meter_driver.h"
#include "pages/page_framework.h"

class image_view;
class modal_frame;
class strip_tile;

extern const page_desc send_overview_desc;

// The destination of the overview last opened: type STRIP_AUX (aux output `index`) or
// STRIP_EFFECT (effect `index`). Kept until the next call; other types and indexes are ignored.
void send_overview_set_destination(int type, int index);

// The private record of one overview (one per hosting page).
class send_overview_state : public QObject {
    Q_OBJECT
  public:
    explicit send_overview_state(QWidget* page);

    QWidget* page;
    modal_frame* frame = nullptr;
    std::vector<strip_tile*> tiles;  // layer order; user data: the strip code
    image_view* back = nullptr;
    int dest_type = STRIP_AUX;
    int dest_index = 0;
    meter_driver meters;
    std::vector<strip_tile*> metered;  // the tiles on show, in the meter driver's order
    ui_deferred refresh;               // the send levels, once after a burst of level changes

    void set_destination(int type, int index);
    void refresh_levels();
    void start_meters();
    void click_tile(strip_tile* t);
    void click_back();
};

send_overview_state* send_overview_of(QWidget* page);
