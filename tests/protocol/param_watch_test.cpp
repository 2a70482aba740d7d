// The table's watcher hears of every stored value that changes, whoever stores it.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/core_reset.h"
#include "protocol/param_table.h"

namespace {

struct recording_watch final : param_watch {
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    void param_changed(uint16_t id, uint16_t value) override { seen.emplace_back(id, value); }
};

class param_watch_test : public ::testing::Test {
  protected:
    recording_watch watch;
    void SetUp() override {
        core_state_reset();
        param_watch_set(&watch);
    }
    void TearDown() override { core_state_reset(); }
};

TEST_F(param_watch_test, every_changed_value_is_told_once_and_unchanged_ones_not_at_all) {
    const uint16_t fader = param_id(BLOCK_CHANNEL, 0, CH_FADER);
    param_put(fader, 5);        // from the data center
    param_put(fader, 5);        // the same again: no change
    param_store(fader, 6);      // a page's store
    param_put(PARAM_COUNT, 1);  // outside the table
    using seen_list = std::vector<std::pair<uint16_t, uint16_t>>;
    EXPECT_EQ(watch.seen, (seen_list{{fader, 5}, {fader, 6}}));
}

TEST_F(param_watch_test, partners_changed_by_a_write_are_told_too) {
    // Sub 19 of an unpaired channel is coupled to its own sub 20.
    const uint16_t solo_l = param_id(BLOCK_CHANNEL, 0, CH_SOLO_L);
    const uint16_t solo_r = param_id(BLOCK_CHANNEL, 0, CH_SOLO_R);
    param_set(solo_l, LEVEL_ON_UNITY);
    using seen_list = std::vector<std::pair<uint16_t, uint16_t>>;
    EXPECT_EQ(watch.seen, (seen_list{{solo_l, LEVEL_ON_UNITY}, {solo_r, LEVEL_ON_UNITY}}));
}

TEST_F(param_watch_test, the_reset_removes_the_watcher) {
    core_state_reset();
    param_put(100, 1);
    EXPECT_TRUE(watch.seen.empty());
}

}  // namespace
