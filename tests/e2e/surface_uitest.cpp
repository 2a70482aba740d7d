// The whole surface against the simulator over loopback UDP, driven like a user: the device
// list's "Connect", the global bar, a fader dragged with the mouse; and the data center's
// own changes arriving on screen. Screenshots land in <build>/e2e_shots/.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "sim_surface_test.h"
#include "values/value_kinds.h"
#include "values/value_parse.h"

namespace {

constexpr int ANSWER_LIMIT_MS = 2000;

// Values of the fader at each paint, so that a test can tell the new level was drawn.
class paint_recorder : public QObject {
  public:
    explicit paint_recorder(fader* f) : fader_(f) { f->installEventFilter(this); }
    ~paint_recorder() override {
        if (fader_) fader_->removeEventFilter(this);
    }
    bool painted_with(int32_t value) const {
        for (int32_t v : values_)
            if (v == value) return true;
        return false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == fader_ && event->type() == QEvent::Paint) values_.push_back(fader_->value());
        return false;
    }

  private:
    QPointer<fader> fader_;
    std::vector<int32_t> values_;
};

// The bytes of every "R: " dump line in `log` (one received frame each), in order.
std::vector<uint8_t> received_bytes(const std::string& log) {
    std::vector<uint8_t> out;
    size_t at = 0;
    while ((at = log.find("R: ", at)) != std::string::npos) {
        at += 3;
        for (; at + 1 < log.size() && std::isxdigit(static_cast<unsigned char>(log[at])); at += 2)
            out.push_back(static_cast<uint8_t>(std::stoi(log.substr(at, 2), nullptr, 16)));
    }
    return out;
}

bool contains_frame_start(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& head) {
    return std::search(stream.begin(), stream.end(), head.begin(), head.end()) != stream.end();
}

// tenths of a dB shown by a fader for a level word
int32_t tenths_of(uint16_t level) {
    return static_cast<int32_t>(std::lround(level_db(level) * 10));
}

class surface_e2e : public e2e::sim_surface_test {
  protected:
    // The data center changes values, as a user at the mixer would.
    void sim_set(uint16_t id, uint16_t value) {
        sim.command("set " + std::to_string(id) + " " + std::to_string(value));
    }

    void save_shot(const char* name) {
        const QImage img = surface.window()->grab().toImage();
        EXPECT_EQ(img.size(), QSize(host_window::WIDTH, host_window::HEIGHT));
        EXPECT_TRUE(img.save(shot_path(name))) << name;
    }
};

TEST_F(surface_e2e, connect_from_the_device_list_goes_online_and_reads_the_whole_table) {
    bool box_seen = false;
    ASSERT_NO_FATAL_FAILURE(
        connect_and_read([&] { box_seen = box_seen || loading_box_visible(); }));
    EXPECT_TRUE(box_seen) << "the loading box shows while the table is read again";
    ASSERT_NE(global_bar_get(), nullptr);
    EXPECT_TRUE(global_bar_get()->link_shown_online());
    const uint16_t fader_id = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    const uint16_t table_fader = param_get(fader_id), table_mode = param_get(PARAM_CURRENT_MODE);
    EXPECT_EQ(e2e::read_back(static_cast<uint16_t>(sim.udp_port), fader_id), table_fader);
    EXPECT_EQ(e2e::read_back(static_cast<uint16_t>(sim.udp_port), PARAM_CURRENT_MODE), table_mode);
}

TEST_F(surface_e2e, a_dragged_fader_writes_its_level_with_the_flags_and_the_ack_clears_the_mark) {
    ASSERT_NO_FATAL_FAILURE(connect_and_read());
    ASSERT_TRUE(surface.show_layer(0));
    channel_strip* ch1 = surface.strip(STRIP_CHANNEL, 0);
    ASSERT_NE(ch1, nullptr);
    fader* f = ch1->strip_fader();
    const uint16_t id = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    const uint16_t start = LEVEL_ON_FLAG | (LEVEL_UNITY - 200);  // on, -20.0 dB
    sim_set(id, start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f->value() == -200; }, ANSWER_LIMIT_MS));
    ASSERT_EQ(param_get(id), start);

    const QPoint knob = e2e::knob_centre(f);
    widget_test::press(f, knob);
    ASSERT_TRUE(f->dragging());
    for (int dy = 10; dy <= 60; dy += 10)
        widget_test::move(f, knob - QPoint(0, dy));
    widget_test::release(f, knob - QPoint(0, 60));
    const int32_t level = f->value();
    const uint16_t written = param_get(id);
    const bool marked = param_write_pending(id);
    // Nothing is sent before the event loop runs again, so the acknowledgement is among the
    // frames received from here on.
    app.print_received_frames = 1;
    ::testing::internal::CaptureStdout();
    const bool settled = QTest::qWaitFor([&] { return !param_write_pending(id); }, ANSWER_LIMIT_MS);
    const std::string log = ::testing::internal::GetCapturedStdout();
    app.print_received_frames = 0;

    // (a) the table holds the dragged level with the flags it had
    EXPECT_GT(level, -200);
    EXPECT_EQ(written & LEVEL_FLAGS, LEVEL_ON_FLAG);
    EXPECT_EQ(written, LEVEL_ON_FLAG | value_from_display(KIND_FADER, level / 10.0));
    EXPECT_EQ(tenths_of(written), level);
    // (b) sent, applied, acknowledged with the same pair, and the mark cleared by that
    EXPECT_TRUE(marked);
    EXPECT_TRUE(settled);
    const std::vector<uint8_t> ack = {FRAME_START,
                                      FRAME_HEADER_SIZE + PAIR_SIZE,  // LEN of one pair
                                      MSG_PARAM_WRITE,
                                      static_cast<uint8_t>(id >> 8),
                                      static_cast<uint8_t>(id),
                                      static_cast<uint8_t>(written >> 8),
                                      static_cast<uint8_t>(written)};
    EXPECT_TRUE(contains_frame_start(received_bytes(log), ack)) << "no acknowledgement received";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sim.output().find("type 3: write 1 pairs\n") != std::string::npos; },
        ANSWER_LIMIT_MS))
        << sim.output();
    EXPECT_EQ(param_get(id), written);
    EXPECT_EQ(e2e::read_back(static_cast<uint16_t>(sim.udp_port), id), written);
}

struct pushed_level {
    const char* name;
    int channel;
    uint16_t value;
};

const pushed_level pushed_levels[] = {
    {"channel_2_up_to_plus_5_db", 1, LEVEL_ON_FLAG | (LEVEL_UNITY + 50)},
    {"channel_6_down_to_minus_30_db_off", 5, LEVEL_OFF_FLAG | (LEVEL_UNITY - 300)},
};

TEST_F(surface_e2e, a_level_changed_at_the_mixer_moves_and_repaints_that_strip_fader) {
    ASSERT_NO_FATAL_FAILURE(connect_and_read());
    ASSERT_TRUE(surface.show_layer(0));
    for (const pushed_level& row : pushed_levels) {
        SCOPED_TRACE(row.name);
        channel_strip* s = surface.strip(STRIP_CHANNEL, row.channel);
        ASSERT_NE(s, nullptr);
        fader* f = s->strip_fader();
        const int32_t other_before = surface.strip(STRIP_CHANNEL, 0)->strip_fader()->value();
        const int32_t expected = tenths_of(row.value);
        ASSERT_NE(f->value(), expected);
        paint_recorder painted(f);
        sim_set(param_id(BLOCK_CHANNEL, row.channel, CH_FADER), row.value);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->value() == expected; }, ANSWER_LIMIT_MS));
        EXPECT_TRUE(QTest::qWaitFor([&] { return painted.painted_with(expected); }, 1000));
        EXPECT_EQ(param_get(param_id(BLOCK_CHANNEL, row.channel, CH_FADER)), row.value);
        EXPECT_FALSE(param_write_pending(param_id(BLOCK_CHANNEL, row.channel, CH_FADER)));
        EXPECT_EQ(surface.strip(STRIP_CHANNEL, 0)->strip_fader()->value(), other_before);
    }
}

TEST_F(surface_e2e, screenshots_of_the_loading_box_the_layer_page_and_a_message) {
    bool box_shot = false;
    ASSERT_NO_FATAL_FAILURE(connect_and_read([&] {
        if (box_shot || !loading_box_visible()) return;
        box_shot = true;
        save_shot("loading_box");
    }));
    EXPECT_TRUE(box_shot);
    ASSERT_TRUE(surface.show_layer(0));
    // The simulator's meters move; the shown strips follow within a few paint periods.
    EXPECT_TRUE(QTest::qWaitFor([&] { return surface.meters_lit(); }, ANSWER_LIMIT_MS));
    QTest::qWait(500);  // a few meter periods more, so that the shot shows them all moving
    save_shot("layer_page");
    toast_show("Saved", COLOR_OK, 2000, nullptr, false);
    ASSERT_TRUE(QTest::qWaitFor([] { return toast_visible(); }, 500));
    save_shot("toast");
    std::printf("screenshots: %s, %s, %s\n", qPrintable(shot_path("loading_box")),
                qPrintable(shot_path("layer_page")), qPrintable(shot_path("toast")));
}

// A data center that never acknowledges writes: the surface's own resend cadence shows.
class surface_e2e_no_ack : public surface_e2e {
  protected:
    std::vector<std::string> sim_args() const override { return {"-v", "--no-ack"}; }
};

// Stamps (ms since the simulator started) of its event lines containing `what`, in order.
std::vector<int> event_times(const std::string& log, const std::string& what) {
    std::vector<int> out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.size() > 1 && line[0] == '[' && line.find(what) != std::string::npos)
            out.push_back(std::atoi(line.c_str() + 1));
        at = end + 1;
    }
    return out;
}

TEST_F(surface_e2e_no_ack, an_unacknowledged_write_reaches_the_data_center_every_120_ms) {
    constexpr int ROUNDS = 5;
    constexpr size_t ATTEMPTS = 4;
    const std::string write_event = "type 3: write ";
    ASSERT_NO_FATAL_FAILURE(connect_and_read());
    ASSERT_FALSE(writes_pending());
    const uint16_t id = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    // One change per round; the next starts once the data center has logged all attempts of
    // this one, so that every gap is measured between attempts of the same write.
    for (int r = 0; r < ROUNDS; ++r) {
        param_set(id, static_cast<uint16_t>(LEVEL_ON_FLAG | (LEVEL_UNITY - 100 - 10 * r)));
        ASSERT_TRUE(param_write_pending(id));
        const size_t expected = ATTEMPTS * static_cast<size_t>(r + 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !param_write_pending(id) &&
                       event_times(sim.output(), write_event).size() >= expected;
            },
            3000))
            << "round " << r << "\n"
            << sim.output();
    }
    const std::vector<int> at = event_times(sim.output(), write_event);
    ASSERT_EQ(at.size(), ATTEMPTS * ROUNDS) << sim.output();
    std::vector<int> gaps;
    for (size_t i = 0; i < at.size(); ++i)
        if (i % ATTEMPTS != 0) gaps.push_back(at[i] - at[i - 1]);
    std::vector<int> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const int median = sorted[sorted.size() / 2];
    std::string all;
    for (int g : gaps)
        all += " " + std::to_string(g);
    std::printf("resend gaps (ms): count %zu median %d min %d max %d:%s\n", gaps.size(), median,
                sorted.front(), sorted.back(), all.c_str());
    EXPECT_NEAR(median, 120, 10) << all;
}

}  // namespace
