/*
 * Checks how the strip model maps a strip type and an index within it to a slot, and how slots
 * lead on to info, layer and stereo role. Names, meters and layer lists are checked from the same
 * numbering, so a shifted slot shows up in several tests at once. Custom names, the chosen
 * language and the layer table are state shared behind free functions, which is why the fixture
 * prepares it before a test body runs. Tables hold the type and index cases, and their labels go
 * into the failure trace.
 */
#include "model/strip_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/lang.h"

namespace {

// GoogleTest builds a new fixture per test, so SetUp runs again each time and a test that switches
// to English does not affect the Chinese expectations of the next one.
class StripModel : public ::testing::Test {
  protected:
    void SetUp() override {
        core_state_reset();
        // Chinese sources untranslated: register the built-in list and pick "zh-cn".
        lang_register(lang_builtin_list());
        // Selecting comes after registering, since the language is picked by its code from the
        // registered list.
        lang_select("zh-cn");
    }
};

// One row of the name table. The index counts from 0 while the expected texts count from 1, so
// index 0 gives "1".
struct name_case {
    const char* name;
    int type;
    int index;
    const char* long_name;
    const char* short_number;
};

// A pair's first strip carries both numbers, as index 14 gives 15/16, and its second strip just
// its own. Strips without a place on a layer, such as channel 20 and aux 6, still have names. An
// unknown type or an index outside the type gives empty text.
const name_case NAME_CASES[] = {
    {"channel_pair_14", 1, 14, "通道15/16", "15/16"},
    {"channel_second_of_pair", 1, 15, "通道16", "16"},
    {"channel_first", 1, 0, "通道1", "1"},
    {"media_return", 1, 24, "PC/MP3", "MP3"},
    {"channel_second_of_media_pair", 1, 25, "通道26", "26"},
    {"unused_channel_keeps_index", 1, 20, "通道21", "21"},
    {"main_right", 3, 9, "主输出", "MAIN"},
    {"main_left", 3, 8, "主输出", "MAIN"},
    {"aux_six", 3, 5, "辅助输出6", "6"},
    {"aux_seven", 3, 6, "辅助输出7", "7"},
    {"effect_two", 2, 1, "效果器2", "2"},
    {"dca_two", 4, 1, "群组2", "2"},
    {"type_zero", 0, 0, "", ""},
    {"type_five", 5, 0, "", ""},
    {"channel_index_out_of_range", 1, 26, "", ""},
    {"negative_index", 3, -1, "", ""},
};

TEST_F(StripModel, NamesFollowTheTable) {
    for (const name_case& c : NAME_CASES) {
        SCOPED_TRACE(c.name);
        // Wrapping the result in std::string makes EXPECT_EQ compare characters instead of
        // pointers.
        EXPECT_EQ(std::string(strip_long_name(c.type, c.index)), c.long_name);
        EXPECT_EQ(std::string(strip_short_number(c.type, c.index)), c.short_number);
    }
}

TEST_F(StripModel, EnglishNamesComeThroughTranslation) {
    lang_select("en");
    EXPECT_STREQ(strip_long_name(1, 14), "CH15/16");
    EXPECT_STREQ(strip_long_name(4, 0), "DCA1");
    EXPECT_STREQ(strip_long_name(1, 24), "PC/MP3");
    EXPECT_STREQ(strip_short_number(3, 9), "MAIN");
}

// One row of the slot table: a type and index, and the slot they must give.
struct slot_case {
    const char* name;
    int type;
    int index;
    int slot;
};

// Slots run on from type to type: channels from 0, effects from 26, aux from 28, DCAs from 38. Aux
// 8 is therefore 28 + 8 = 36. A known type with an index past its end gives 40, one past the last
// slot, but an unknown type gives 0, which is also the slot of channel 0, so callers can't detect
// a bad type from the slot.
const slot_case SLOT_CASES[] = {
    {"channel_0", 1, 0, 0},
    {"channel_25", 1, 25, 25},
    {"effect_0", 2, 0, 26},
    {"effect_1", 2, 1, 27},
    {"aux_0", 3, 0, 28},
    {"main_left", 3, 8, 36},
    {"main_right", 3, 9, 37},
    {"dca_0", 4, 0, 38},
    {"dca_1", 4, 1, 39},
    {"type_zero", 0, 3, 0},
    {"type_nine", 9, 1, 0},
    {"dca_2_no_slot", 4, 2, 40},
    {"channel_26_no_slot", 1, 26, 40},
};

TEST_F(StripModel, StripCountsPerType) {
    // The counts add up to 26 + 2 + 10 + 2 = 40, the first number that is no slot. The ten aux
    // strips include the main pair 8/9.
    const int counts[][2] = {{STRIP_NONE, 0}, {STRIP_CHANNEL, 26}, {STRIP_EFFECT, 2},
                             {STRIP_AUX, 10}, {STRIP_DCA, 2},      {5, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(strip_type_count(c[0]), c[1]) << c[0];
}

TEST_F(StripModel, SlotNumbering) {
    for (const slot_case& c : SLOT_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strip_slot(c.type, c.index), c.slot);
    }
}

TEST_F(StripModel, LayersAndStereoRoles) {
    // Layers are looked up by slot: 36 is aux 8, 38 is DCA 0, and 16 is a channel that no layer
    // shows. Slots outside the table give -1 too.
    EXPECT_EQ(strip_layer(36), 2);
    EXPECT_EQ(strip_layer(16), -1);
    EXPECT_EQ(strip_layer(0), 0);
    EXPECT_EQ(strip_layer(14), 1);
    EXPECT_EQ(strip_layer(15), -1);  // the second strip of a pair is not a layer entry
    EXPECT_EQ(strip_layer(38), 1);
    EXPECT_EQ(strip_layer(40), -1);
    EXPECT_EQ(strip_layer(-1), -1);

    // The stereo question is asked by type and index and is true for the first strip of a pair.
    // The second strip is recognised by its role, which is asked by slot: 37 is aux 9.
    EXPECT_TRUE(strip_is_stereo(1, 14));
    EXPECT_TRUE(strip_is_stereo(1, 24));
    EXPECT_TRUE(strip_is_stereo(3, 8));
    EXPECT_FALSE(strip_is_stereo(1, 15));
    EXPECT_FALSE(strip_is_stereo(3, 9));
    EXPECT_FALSE(strip_is_stereo(2, 0));
    EXPECT_FALSE(strip_is_stereo(7, 14));
    EXPECT_EQ(strip_stereo_role(15), STEREO_SECOND);
    EXPECT_EQ(strip_stereo_role(25), STEREO_SECOND);
    EXPECT_EQ(strip_stereo_role(37), STEREO_SECOND);
    EXPECT_EQ(strip_stereo_role(99), STEREO_NONE);
}

TEST_F(StripModel, TheMainOutputIsTheAuxPairEightNine) {
    EXPECT_TRUE(strip_is_main(STRIP_AUX, 8));
    EXPECT_TRUE(strip_is_main(STRIP_AUX, 9));
    EXPECT_FALSE(strip_is_main(STRIP_AUX, 7));
    EXPECT_FALSE(strip_is_main(STRIP_CHANNEL, 8));
    // Goes from type and index to slot 36 and back to index 8, so the main constant must name the
    // pair's first strip.
    EXPECT_EQ(strip_info(strip_slot(STRIP_AUX, STRIP_AUX_MAIN))->index, 8);
    EXPECT_TRUE(strip_is_stereo(STRIP_AUX, STRIP_AUX_MAIN));
}

TEST_F(StripModel, InfoOfUsedAndUnusedSlots) {
    auto main_left = strip_info(36);
    // Stops the test here when the slot is empty, because reading through an empty optional is
    // undefined.
    ASSERT_TRUE(main_left.has_value());
    EXPECT_EQ(main_left->type, STRIP_AUX);
    EXPECT_EQ(main_left->index, 8);
    auto dca = strip_info(39);
    ASSERT_TRUE(dca.has_value());
    EXPECT_EQ(dca->type, STRIP_DCA);
    EXPECT_EQ(dca->index, 1);
    EXPECT_FALSE(strip_info(16).has_value());  // channels 16..23 are not used
    EXPECT_FALSE(strip_info(37).has_value());  // aux 9 keeps type 0
    EXPECT_FALSE(strip_info(34).has_value());  // aux 6
    EXPECT_FALSE(strip_info(40).has_value());
    EXPECT_FALSE(strip_info(-3).has_value());
}

TEST_F(StripModel, LayerListAndDisplayNumbers) {
    // The sizes add up to 27 entries: 16 channel entries, 2 effects, 6 aux outputs, the main pair
    // and 2 DCAs. A pair takes one entry.
    EXPECT_EQ(layer_entries(0).size(), 10u);
    EXPECT_EQ(layer_entries(1).size(), 8u);
    EXPECT_EQ(layer_entries(2).size(), 9u);
    EXPECT_TRUE(layer_entries(3).empty());
    EXPECT_TRUE(layer_entries(-1).empty());
    EXPECT_EQ(layer_entries(2).back().type, STRIP_AUX);
    EXPECT_EQ(layer_entries(2).back().index, 8);
    EXPECT_EQ(layer_entries(2).back().stereo, 1);
    // Display numbers restart at 16, so 16 gives 0 and 21 gives 5; from 22 on there is none.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(strip_display_number(i), i);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strip_display_number(16 + i), i);
    EXPECT_EQ(strip_display_number(22), -1);
}

struct meter_case {
    const char* name;
    int type;
    int index;
    bool present;
    int id;
    bool high;
};

// Two neighbouring strips share one meter parameter, one byte each. Channel 25 is in 2 + 25 / 2 =
// 14 and, being odd, in the high byte; aux 4 and 5 share 45. DCAs have no meter.
const meter_case METER_CASES[] = {
    {"aux_5_high", 3, 5, true, 45, true},
    {"aux_4_low", 3, 4, true, 45, false},
    {"dca_none", 4, 0, false, 0, false},
    {"channel_0_low", 1, 0, true, 2, false},
    {"channel_25_high", 1, 25, true, 14, true},
    {"effect_1_low", 2, 1, true, 42, false},
    {"main_right", 3, 9, true, 47, true},
    {"type_zero", 0, 0, false, 0, false},
    {"channel_out_of_range", 1, 26, false, 0, false},
};

TEST_F(StripModel, MeterParameters) {
    for (const meter_case& c : METER_CASES) {
        SCOPED_TRACE(c.name);
        auto m = strip_meter_param(c.type, c.index);
        ASSERT_EQ(m.has_value(), c.present);
        // Rows without a meter stop here, so their id and byte columns are not compared.
        if (!c.present) continue;
        EXPECT_EQ(m->id, c.id);
        EXPECT_EQ(m->high_byte, c.high);
    }
}

TEST_F(StripModel, CustomNamesAreCutAndRangeChecked) {
    EXPECT_STREQ(strip_name(3), "");
    strip_name_put(3, "Kick", 4);
    EXPECT_STREQ(strip_name(3), "Kick");
    // 40 characters are stored as 31. Slot 63 is the last one that takes a name; 64 and -1 are
    // ignored on writing and read back as empty text.
    const std::string longer(40, 'x');
    strip_name_put(63, longer.c_str(), longer.size());
    EXPECT_EQ(std::string(strip_name(63)), std::string(31, 'x'));
    // The length of 5 covers the zero byte and the letters after it, yet the name ends at the
    // zero.
    strip_name_put(5, "ab\0cd", 5);
    EXPECT_STREQ(strip_name(5), "ab");
    strip_name_put(64, "no", 2);
    strip_name_put(-1, "no", 2);
    EXPECT_STREQ(strip_name(64), "");
    EXPECT_STREQ(strip_name(-1), "");
    strip_names_clear();
    EXPECT_STREQ(strip_name(3), "");
}

TEST_F(StripModel, ShownNameIsTheCustomNameOfTheSlotWhenThereIsOne) {
    strip_name_put(26, "Hall", 4);  // slot of the first effect
    strip_name_put(36, "PA", 2);    // slot of the main output pair
    // Channel index 26 must not find the name stored in slot 26, which belongs to the first
    // effect.
    const struct {
        const char* name;
        int type;
        int index;
        const char* shown;
    } rows[] = {
        {"custom_effect", 2, 0, "Hall"},   {"custom_main", 3, 8, "PA"},
        {"no_custom_name", 1, 0, "通道1"}, {"no_custom_name_second_effect", 2, 1, "效果器2"},
        {"outside_its_type", 1, 26, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(strip_shown_name(r.type, r.index), r.shown);
    }
}

// A DCA's members and a send overview's tiles: the layers' channels and effects in layer order,
// with the aux outputs but never the main output for a DCA; a pair is its first strip.
TEST_F(StripModel, LayerFeedersInLayerOrder) {
    std::vector<uint16_t> sends;
    for (const strip_ref& r : layer_feeders(false))
        sends.push_back(strip_code(r.type, r.index));
    std::vector<uint16_t> expected;
    // Channels 15 and 25 are missing as second strips of their pairs, and 16 to 23 because no
    // layer holds them.
    for (int ch : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 24})
        expected.push_back(strip_code(STRIP_CHANNEL, ch));
    for (int fx : {0, 1})
        expected.push_back(strip_code(STRIP_EFFECT, fx));
    EXPECT_EQ(sends, expected);

    std::vector<uint16_t> members;
    for (const strip_ref& r : layer_feeders(true))
        members.push_back(strip_code(r.type, r.index));
    // Appends to the list already compared, so a DCA's members are the 18 send sources followed by
    // six aux outputs.
    for (int aux = 0; aux <= 5; ++aux)
        expected.push_back(strip_code(STRIP_AUX, aux));
    EXPECT_EQ(members, expected);

    // The code holds the type in the high byte and the index in the low byte: 3 and 5 give 0x0305.
    EXPECT_EQ(strip_code(STRIP_AUX, 5), 0x0305);
    EXPECT_EQ(strip_code_type(0x0305), STRIP_AUX);
    EXPECT_EQ(strip_code_index(0x0305), 5);
}

// Other layers (a test set-up with aux outputs 2/3 as a pair) rebuild the table; the empty
// list brings the built-in layers back.
TEST_F(StripModel, OtherLayersRebuildTheTableUntilTheBuiltInOnesReturn) {
    static constexpr layer_entry layer2[] = {{3, 2, 1, 0, 0}, {3, 8, 1, 0, 0}};
    // Layers 0 and 1 are passed on as they are, so just the third one changes.
    const std::span<const layer_entry> layers[] = {layer_entries(0), layer_entries(1), layer2};
    strip_table_use_layers(layers);
    EXPECT_TRUE(strip_is_stereo(STRIP_AUX, 2));
    EXPECT_EQ(strip_stereo_role(strip_slot(STRIP_AUX, 3)), STEREO_SECOND);
    EXPECT_EQ(strip_layer(strip_slot(STRIP_EFFECT, 0)), -1);  // not in the new layer 2
    EXPECT_EQ(layer_entries(2).size(), 2u);
    // Also puts the built-in layers back for the tests that follow.
    strip_table_use_layers({});
    EXPECT_FALSE(strip_is_stereo(STRIP_AUX, 2));
    EXPECT_EQ(strip_layer(strip_slot(STRIP_EFFECT, 0)), 2);
    EXPECT_EQ(layer_entries(2).size(), 9u);
}

}  // namespace
