// A snapshot against the mirror: changes grouped by strip in the surface's units with the names
// beside their strips, meters and status never part of it; a restore of chosen strips writes
// those alone, refused while locked; a snapshot exported as a scene file reads back whole.
#include "history/snapshot_compare.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "app/core_reset.h"
#include "core/lang.h"
#include "history/snapshot_taker.h"
#include "protocol/engine.h"
#include "protocol/pending.h"

namespace {

uint16_t ch(int index, int sub) {
    return param_id(BLOCK_CHANNEL, index, sub);
}

class snapshot_compare_test : public ::testing::Test {
  protected:
    void SetUp() override {
        core_state_reset();
        lang_register(lang_builtin_list());
        lang_select("en");
        now = snapshot_capture("");
        then = now;
        then.values[ch(0, CH_FADER)] = 700;
        then.values[ch(0, CH_GAIN)] = 30;
        then.values[param_id(BLOCK_AUX, 2, AUX_FADER)] = 800;
        then.values[PARAM_VOLATILE_FIRST] = 99;  // a meter
        then.values[PARAM_LOCK_STATE] = 1;       // never restored
        then.strip_names[0] = "Kick";
        then.strip_names[60] = "Spare";  // a slot without a strip
        then.mode_names[2] = "Matinee";
    }
    void TearDown() override { core_state_reset(); }
    snapshot_doc now, then;
};

TEST_F(snapshot_compare_test, changes_are_grouped_by_strip_with_their_names_and_nothing_else) {
    const snapshot_compare c = snapshot_compare_build(now, then);
    ASSERT_EQ(c.strips.size(), 3u);
    EXPECT_EQ(c.strips[0].strip, "CH1");
    EXPECT_EQ(c.strips[0].values.size(), 2u);
    ASSERT_EQ(c.strips[0].strip_names.size(), 1u) << "the name goes with its strip";
    EXPECT_EQ(c.strips[0].changes.back().after, "Kick");
    EXPECT_EQ(c.strips[1].block, BLOCK_AUX);
    EXPECT_EQ(c.strips[2].block, 0) << "the names group comes last";
    EXPECT_EQ(c.strips[2].mode_names, (std::vector<std::pair<int, std::string>>{{3, "Matinee"}}));
    EXPECT_EQ(c.strips[2].strip_names.size(), 1u);
    EXPECT_EQ(c.param_changes, 3);
    EXPECT_EQ(c.name_changes, 3);
    // In the surface's units, never raw words alone.
    EXPECT_EQ(c.strips[0].changes[1].after, "-50.0dB");
    // A scene file holds no mode names.
    EXPECT_EQ(snapshot_compare_build(now, then, false).name_changes, 2);
    EXPECT_TRUE(snapshot_compare_build(now, now).identical());
}

TEST_F(snapshot_compare_test, a_restore_writes_the_chosen_strips_alone_and_never_while_locked) {
    const snapshot_compare c = snapshot_compare_build(now, then);
    param_put(PARAM_LOCK_STATE, 1);
    EXPECT_EQ(snapshot_restore(c, {}), -1);
    EXPECT_EQ(param_get(ch(0, CH_FADER)), now.values[ch(0, CH_FADER)]);
    EXPECT_FALSE(writes_pending());
    param_put(PARAM_LOCK_STATE, 0);

    EXPECT_EQ(snapshot_restore(c, {false, true, false}), 1);
    EXPECT_EQ(param_get(param_id(BLOCK_AUX, 2, AUX_FADER)), 800);
    EXPECT_EQ(param_get(ch(0, CH_FADER)), now.values[ch(0, CH_FADER)]);
    EXPECT_STREQ(strip_name(0), "");
    EXPECT_STREQ(mode_name(3), now.mode_names[2].c_str());

    EXPECT_EQ(snapshot_restore(c, {}), 3) << "all of it";
    EXPECT_EQ(param_get(ch(0, CH_FADER)), 700);
    EXPECT_STREQ(strip_name(0), "Kick");
    EXPECT_STREQ(mode_name(3), "Matinee");
    EXPECT_EQ(param_get(PARAM_LOCK_STATE), 0);
}

TEST_F(snapshot_compare_test, a_snapshot_exported_as_a_scene_file_reads_back_whole) {
    const scene_content s = snapshot_to_scene(then, "Snapshot 2027-01-03 18:00:00");
    scene_content back;
    ASSERT_EQ(scene_file_parse(scene_file_build(s), back), SCENE_FILE_OK);
    EXPECT_EQ(back.title, "Snapshot 2027-01-03 18:00:00");
    EXPECT_EQ(back.values, then.values);
    EXPECT_EQ(back.names[0], "Kick");
    // Compared back, a file the surface exported is the snapshot again (mode names aside).
    const snapshot_doc from_file = snapshot_from_scene(back, now);
    EXPECT_EQ(from_file.values, then.values);
    EXPECT_EQ(from_file.strip_names, then.strip_names);
    // What a file leaves out keeps the mirror's value.
    back.absent[ch(0, CH_FADER)] = true;
    EXPECT_EQ(snapshot_from_scene(back, now).values[ch(0, CH_FADER)], now.values[ch(0, CH_FADER)]);
}

}  // namespace
