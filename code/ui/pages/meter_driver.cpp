/*
 * Runs two independent periodic timers: one asks for fresh meter words, the other feeds whatever
 * the parameter table holds to the callback. Requests stop while the link is down, but painting
 * goes on with silence so that the meters can fall.
 */
#include "pages/meter_driver.h"

#include "core/app_state.h"
#include "protocol/param_table.h"

namespace {

// Both level bytes at -128, the bottom of the meter law.
constexpr uint16_t SILENCE = 0x8080;

// Meter words mean nothing before the link is up and the table has been read once.
bool meters_live() {
    return app.link_online && read_complete();
}

}  // namespace

uint16_t meter_word(uint16_t id) {
    return meters_live() ? param_get(id) : SILENCE;
}

meter_driver::meter_driver(feed_fn feed, uint32_t request_ms, uint32_t paint_ms)
    : feed_(std::move(feed)), request_ms_(request_ms), paint_ms_(paint_ms) {}

meter_driver::~meter_driver() {
    // Both timer callbacks capture this, so neither may outlive the driver.
    stop();
}

void meter_driver::set_strips(std::vector<strip_ref> strips) {
    strips_ = std::move(strips);
}

void meter_driver::set_requests(std::vector<uint16_t> ids) {
    requests_ = std::move(ids);
    // An empty list counts too: from here on the strips' own ids are no longer requested.
    own_requests_ = true;
}

void meter_driver::start() {
    // Each timer is checked by itself, so a repeated start adds no second one.
    if (!ui_timer_exists(request_timer_))
        request_timer_ = ui_timer_create(request_ms_, -1, [this] { request(); });
    if (!ui_timer_exists(paint_timer_))
        paint_timer_ = ui_timer_create(paint_ms_, -1, [this] { paint(); });
}

void meter_driver::stop() {
    ui_timer_delete(request_timer_);
    ui_timer_delete(paint_timer_);
    request_timer_ = paint_timer_ = 0;
}

bool meter_driver::running() const {
    return ui_timer_exists(request_timer_) || ui_timer_exists(paint_timer_);
}

void meter_driver::request() {
    if (!meters_live()) return;
    if (own_requests_) {
        for (uint16_t id : requests_)
            param_request(id);
        return;
    }
    for (const strip_ref& s : strips_)
        if (const auto source = strip_meter_param(s.type, s.index)) param_request(source->id);
}

void meter_driver::paint() {
    for (size_t i = 0; i < strips_.size(); ++i) {
        const auto source = strip_meter_param(strips_[i].type, strips_[i].index);
        if (!source) continue;
        const uint16_t v = meter_word(source->id);
        // One word carries two levels: 0x8A90 feeds 0x8A to a high-byte source and 0x90 to the
        // others. A stereo strip also feeds its high byte as meter 1.
        feed_(i, 0, static_cast<uint8_t>(source->high_byte ? v >> 8 : v & 0xFF));
        if (strip_is_stereo(strips_[i].type, strips_[i].index))
            feed_(i, 1, static_cast<uint8_t>(v >> 8));
    }
}
