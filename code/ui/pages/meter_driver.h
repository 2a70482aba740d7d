#pragma once
// The level meters of a page while it is shown: every request period the driver asks the data
// center for the meter words, every paint period it steps the meters of its strips from the
// table; both only while the link is online and the table has been read once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/ui_timer.h"
#include "model/strip_model.h"

inline constexpr uint32_t METER_REQUEST_MS = 50;
inline constexpr uint32_t METER_PAINT_MS = 20;

// A meter word as every meter reads it: the stored word while the link is online and the table
// has been read once; offline the last readings are stale, and it is silence (both level bytes
// at the bottom of the meter law), so the meters fall at their usual rate.
uint16_t meter_word(uint16_t id);

class meter_driver {
  public:
    // One reading for meter `which` of strip `strip` (its place in set_strips): 0, or 1 for the
    // right side of a stereo pair.
    using feed_fn = std::function<void(size_t strip, int which, uint8_t level)>;

    explicit meter_driver(feed_fn feed, uint32_t request_ms = METER_REQUEST_MS,
                          uint32_t paint_ms = METER_PAINT_MS);
    ~meter_driver();
    meter_driver(const meter_driver&) = delete;
    meter_driver& operator=(const meter_driver&) = delete;

    // The strips painted, in order. Unless set_requests gave a list, their meter words are
    // also the ones requested, one request per strip.
    void set_strips(std::vector<strip_ref> strips);
    // Ids requested instead of the strips' own, in this order.
    void set_requests(std::vector<uint16_t> ids);

    // Start (when not running) and stop both timers: with the page's show and leave.
    void start();
    void stop();
    bool running() const;

  private:
    void request();
    void paint();

    feed_fn feed_;
    uint32_t request_ms_;
    uint32_t paint_ms_;
    std::vector<strip_ref> strips_;
    std::vector<uint16_t> requests_;
    bool own_requests_ = false;
    ui_timer_id request_timer_ = 0;
    ui_timer_id paint_timer_ = 0;
};
