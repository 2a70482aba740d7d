// What an import uploads: the ids a file leaves out keep the target mode's values, and a file
// with a value its parameter cannot hold is refused by the one check the preview and the
// upload share.
#include <gtest/gtest.h>

#include <ostream>

#include "app/core_reset.h"
#include "scene/scene_file.h"
#include "scene/scene_preview.h"
#include "scene/scene_test_util.h"
#include "values/value_kinds.h"

namespace {

constexpr int MAIN_FADER = PARAM_MAIN_LEFT_FADER;
const int CH1_GAIN = param_id(BLOCK_CHANNEL, 0, CH_GAIN);    // 0..45
const int CH1_RATIO = param_id(BLOCK_CHANNEL, 0, CH_RATIO);  // 1.0..20.0, raw 10..200
const int FX1_PARAM1 = param_id(BLOCK_EFFECT, 0, FX_TYPE + 1);

class scene_import : public testing::Test {
  protected:
    void SetUp() override { core_state_reset(); }

    // The target mode: every value one its parameter holds.
    scene_content target = sample_scene(5);

    // The file holding exactly these records, parsed and completed from the target.
    scene_content imported(const std::string& records) {
        doc_parts p;
        p.data = records;
        scene_content file;
        EXPECT_EQ(scene_file_parse(make_doc(p), file), SCENE_FILE_OK);
        scene_keep_absent(file, target);
        return file;
    }
};

TEST_F(scene_import, ids_the_file_leaves_out_keep_the_target_values) {
    const scene_content file = imported(record(MAIN_FADER, 0x8000 | 1100));
    EXPECT_EQ(scene_absent_count(file), PARAM_COUNT - 1);
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const uint16_t want = id == MAIN_FADER ? 0x8000 | 1100 : target.values[id];
        ASSERT_EQ(file.values[static_cast<size_t>(id)], want) << "id " << id;
    }
    EXPECT_FALSE(scene_value_out_of_range(file));

    const scene_preview p = scene_preview_build(5, target, file);
    EXPECT_EQ(p.param_changes, 1);
    EXPECT_EQ(p.absent, PARAM_COUNT - 1);
    ASSERT_EQ(p.groups.size(), 1u);
    EXPECT_EQ(p.groups[0].changes.size(), 1u);
}

TEST_F(scene_import, an_absent_id_is_no_change_even_before_it_is_completed) {
    doc_parts p;
    p.data = record(CH1_GAIN, 20);
    scene_content file;
    ASSERT_EQ(scene_file_parse(make_doc(p), file), SCENE_FILE_OK);
    const scene_preview preview = scene_preview_build(5, target, file);
    EXPECT_EQ(preview.param_changes, target.values[CH1_GAIN] == 20 ? 0 : 1);
    EXPECT_EQ(preview.absent, PARAM_COUNT - 1);
}

TEST_F(scene_import, an_exported_mode_holds_every_id) {
    scene_content back;
    ASSERT_EQ(scene_file_parse(scene_file_build(target), back), SCENE_FILE_OK);
    EXPECT_EQ(scene_absent_count(back), 0);
    EXPECT_FALSE(scene_value_out_of_range(back));
}

struct range_row {
    const char* name;
    int id;
    uint16_t value;
    bool refused;
};

void PrintTo(const range_row& row, std::ostream* os) {
    *os << row.name;
}

class scene_range : public scene_import, public testing::WithParamInterface<range_row> {};

TEST_P(scene_range, a_value_outside_its_range_refuses_the_file) {
    const range_row& row = GetParam();
    const scene_content file = imported(record(row.id, row.value));
    const std::optional<scene_bad_value> bad = scene_value_out_of_range(file);
    ASSERT_EQ(bad.has_value(), row.refused);
    if (bad) {
        EXPECT_EQ(bad->id, row.id);
        EXPECT_EQ(bad->value, row.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    checks, scene_range,
    testing::Values(range_row{"main_fader_ffff", MAIN_FADER, 0xFFFF, true},
                    range_row{"gain_just_above_max", CH1_GAIN, 46, true},
                    range_row{"ratio_just_below_min", CH1_RATIO, 9, true},
                    range_row{"effect_parameter_above_its_type", FX1_PARAM1, 0xFFFF, true},
                    range_row{"gain_at_max", CH1_GAIN, 45, false},
                    range_row{"ratio_at_min", CH1_RATIO, 10, false},
                    range_row{"main_fader_on_at_top", MAIN_FADER, 0x8000 | 1300, false}),
    [](const testing::TestParamInfo<range_row>& info) { return std::string(info.param.name); });

// The check judges the values the upload would send: a target value the file's new effect
// type cannot hold is caught too.
TEST_F(scene_import, an_effect_type_from_the_file_judges_the_target_parameter) {
    const int fx1_type = param_id(BLOCK_EFFECT, 0, FX_TYPE);
    target.values[fx1_type] = 8;      // delay: parameter 1 up to 135
    target.values[FX1_PARAM1] = 100;  // 500 ms
    EXPECT_FALSE(scene_value_out_of_range(imported(record(CH1_GAIN, 20))));
    const std::optional<scene_bad_value> bad =
        scene_value_out_of_range(imported(record(fx1_type, 1)));  // hall: up to 30
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->id, FX1_PARAM1);
}

}  // namespace
