// The OSC address map over the strip model, and the values both ways through the values
// layer's conversions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "app/core_reset.h"
#include "model/strip_model.h"
#include "osc/osc_map.h"
#include "protocol/param_table.h"
#include "values/value_parse.h"

namespace {

// Resets the core state before and after a test, because the tests write raw words into the shared
// parameter store and the conversions read them back from there.
class osc_map : public ::testing::Test {
  protected:
    void SetUp() override { core_state_reset(); }
    void TearDown() override { core_state_reset(); }
};

// An address and the parameter it must reach. Block, index and sub are the arguments of param_id;
// the index counts from 0 while the address counts from 1.
struct route_case {
    const char* address;
    int block, index, sub;
    osc_form form;
};

TEST_F(osc_map, addresses_of_every_strip_type_name_their_parameter_and_form) {
    // EQ bands lie four sub numbers apart, so band 4 is at 3 * 4 = 12 and aux band 7 at 6 * 4 =
    // 24. Sends lie one apart, so aux 6 is CH_SEND_AUX + 5. A mute address leads to the strip's on
    // parameter, and its form tells the conversion to invert the value. The main output has no
    // number and stands for aux index 8.
    const route_case cases[] = {
        {"/ch/1/fader", BLOCK_CHANNEL, 0, CH_FADER, OSC_FORM_LEVEL},
        {"/ch/3/mute", BLOCK_CHANNEL, 2, CH_ON, OSC_FORM_MUTE},
        {"/ch/10/solo", BLOCK_CHANNEL, 9, CH_SOLO_L, OSC_FORM_LISTEN},
        {"/ch/2/pan", BLOCK_CHANNEL, 1, CH_PAN, OSC_FORM_NUMBER},
        {"/ch/2/gain", BLOCK_CHANNEL, 1, CH_GAIN, OSC_FORM_NUMBER},
        {"/ch/1/send/aux/1", BLOCK_CHANNEL, 0, CH_SEND_AUX, OSC_FORM_LEVEL},
        {"/ch/1/send/aux/6", BLOCK_CHANNEL, 0, CH_SEND_AUX + 5, OSC_FORM_LEVEL},
        {"/ch/1/send/fx/2", BLOCK_CHANNEL, 0, CH_SEND_FX + 1, OSC_FORM_LEVEL},
        {"/ch/4/eq/1/freq", BLOCK_CHANNEL, 3, CH_BAND_FREQ, OSC_FORM_NUMBER},
        {"/ch/4/eq/4/q", BLOCK_CHANNEL, 3, CH_BAND_Q + 12, OSC_FORM_NUMBER},
        // Stereo pairs: both numbers of the pair name the pair's first strip.
        {"/ch/15/fader", BLOCK_CHANNEL, 14, CH_FADER, OSC_FORM_LEVEL},
        {"/ch/16/fader", BLOCK_CHANNEL, 14, CH_FADER, OSC_FORM_LEVEL},
        {"/ch/26/mute", BLOCK_CHANNEL, 24, CH_ON, OSC_FORM_MUTE},
        {"/fx/2/fader", BLOCK_EFFECT, 1, FX_FADER, OSC_FORM_LEVEL},
        {"/fx/1/mute", BLOCK_EFFECT, 0, FX_ON, OSC_FORM_MUTE},
        {"/fx/1/send/aux/3", BLOCK_EFFECT, 0, FX_SEND_AUX + 2, OSC_FORM_LEVEL},
        {"/fx/1/eq/4/gain", BLOCK_EFFECT, 0, FX_BAND_GAIN + 12, OSC_FORM_NUMBER},
        {"/aux/6/mute", BLOCK_AUX, 5, AUX_ON, OSC_FORM_MUTE},
        {"/aux/1/eq/7/gain", BLOCK_AUX, 0, AUX_BAND_GAIN + 24, OSC_FORM_NUMBER},
        {"/main/fader", BLOCK_AUX, 8, AUX_FADER, OSC_FORM_LEVEL},
        {"/main/solo", BLOCK_AUX, 8, AUX_SOLO_L, OSC_FORM_LISTEN},
        {"/main/eq/1/freq", BLOCK_AUX, 8, AUX_BAND_FREQ, OSC_FORM_NUMBER},
        {"/dca/2/fader", BLOCK_DCA, 1, DCA_FADER, OSC_FORM_LEVEL},
        {"/dca/1/on", BLOCK_DCA, 0, DCA_ON, OSC_FORM_INT},
    };
    for (const route_case& c : cases) {
        SCOPED_TRACE(c.address);
        const osc_lookup l = osc_route_of(c.address);
        // A failed lookup ends the test and prints the reason the map gave, since the route fields
        // checked below mean something just for a successful one.
        ASSERT_TRUE(l.ok) << l.why;
        EXPECT_EQ(l.route.verb, OSC_PARAM);
        EXPECT_EQ(l.route.id, param_id(c.block, c.index, c.sub));
        EXPECT_EQ(l.route.form, c.form);
    }
    // The constant for the main left fader and the id built from block, index and sub must be the
    // same number.
    EXPECT_EQ(osc_route_of("/main/fader").route.id, PARAM_MAIN_LEFT_FADER);
}

// Parameter routes are described by id and the other verbs by number. Strip names and meter layers
// count from 0 in the route, so /name/strip/40 gives 39, but mode names keep the number of the
// address, so /mode/name/16 gives 16. A strip's own name address gives its slot: /ch/3/name is 2.
TEST_F(osc_map, other_addresses_name_ids_modes_names_and_subscriptions) {
    struct {
        const char* address;
        osc_verb verb;
        int id, number;
    } cases[] = {
        {"/param/0", OSC_PARAM, 0, 0},
        {"/param/2618", OSC_PARAM, 2618, 0},
        {"/mode/current", OSC_PARAM, PARAM_CURRENT_MODE, 0},
        {"/mode/recall", OSC_MODE_RECALL, 0, 0},
        {"/mode/save", OSC_MODE_SAVE, 0, 0},
        {"/mode/name/16", OSC_MODE_NAME, 0, 16},
        {"/name/strip/1", OSC_STRIP_NAME, 0, 0},
        {"/name/strip/40", OSC_STRIP_NAME, 0, 39},
        {"/ch/3/name", OSC_STRIP_NAME, 0, 2},
        {"/main/name", OSC_STRIP_NAME, 0, STRIP_SLOT_AUX + 8},
        {"/dca/1/name", OSC_STRIP_NAME, 0, STRIP_SLOT_DCA},
        {"/subscribe", OSC_SUBSCRIBE, 0, 0},
        {"/unsubscribe", OSC_UNSUBSCRIBE, 0, 0},
        {"/meters/layer/3", OSC_METERS, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const osc_lookup l = osc_route_of(c.address);
        ASSERT_TRUE(l.ok) << l.why;
        EXPECT_EQ(l.route.verb, c.verb);
        // Compares the field that the verb uses; the other column is a filler 0 in the table.
        if (c.verb == OSC_PARAM)
            EXPECT_EQ(l.route.id, c.id);
        else
            EXPECT_EQ(l.route.number, c.number);
    }
}

TEST_F(osc_map, addresses_outside_the_mixer_are_refused_with_a_reason) {
    // Covers numbers just outside their range, the unused channels 17 to 24, controls that a strip
    // type lacks, trailing characters or segments, empty segments and a missing leading slash.
    // Parameter ids end at 2618, which the test above accepts, so 2619 is refused. Channels answer
    // to mute and DCAs to on, not the other way round.
    const char* refused[] = {
        "/ch/0/fader",
        "/ch/27/fader",
        "/ch/17/fader",
        "/ch/24/fader",
        "/ch/x/fader",
        "/ch/1x/fader",
        "/ch/1/fader/x",
        "/ch/1",
        "/ch/1/on",
        "/ch/1/volume",
        "/ch/1/eq/5/freq",
        "/ch/1/eq/1/width",
        "/ch/1/eq/0/q",
        "/ch/1/send/aux/7",
        "/ch/1/send/aux/9",
        "/ch/1/send/fx/3",
        "/ch/1/send/main/1",
        "/fx/0/fader",
        "/fx/3/fader",
        "/fx/1/pan",
        "/fx/1/send/fx/1",
        "/aux/7/fader",
        "/aux/9/fader",
        "/aux/10/fader",
        "/aux/11/fader",
        "/aux/1/pan",
        "/aux/1/eq/8/q",
        "/main/gain",
        "/dca/3/on",
        "/dca/1/mute",
        "/dca/1/eq/1/q",
        "/param/2619",
        "/param/-1",
        "/param/",
        "/param/1/2",
        "/ch//fader",
        "ch/1/fader",
        "",
        "/",
        "/mode/name/0",
        "/mode/name/17",
        "/mode/current/1",
        "/name/strip/0",
        "/name/strip/41",
        "/meters/layer/0",
        "/meters/layer/4",
        "/subscribe/now",
        "/nothing",
        "/a/b/c/d/e/f/g/h/i",
    };
    for (const char* a : refused) {
        SCOPED_TRACE(a);
        const osc_lookup l = osc_route_of(a);
        EXPECT_FALSE(l.ok);
        // A refusal must carry a reason that can be shown to the sender.
        EXPECT_STRNE(l.why, "");
    }
    // Aux 9 counted from 1 is index 8, the main output, so the reason points to the address that
    // does work.
    EXPECT_STREQ(osc_route_of("/aux/9/fader").why, "the main output is /main");
}

// Turns each id into its address and back, which catches two ids that share an address and forms
// that differ between the two directions. Ids without a name of their own use /param/ and the id,
// so the round trip has to succeed for them as well.
TEST_F(osc_map, every_named_address_reads_back_to_its_own_parameter) {
    int named = 0;
    for (int id = 0; id <= PARAM_LAST; ++id) {
        osc_form form = OSC_FORM_INT;
        // The form comes back through the pointer, which may be left out, as the calls at the end
        // of this test do.
        const std::string address = osc_address_of(static_cast<uint16_t>(id), &form);
        SCOPED_TRACE(address);
        const osc_lookup l = osc_route_of(address);
        ASSERT_TRUE(l.ok) << l.why;
        EXPECT_EQ(l.route.verb, OSC_PARAM);
        EXPECT_EQ(l.route.id, id);
        EXPECT_EQ(l.route.form, form);
        // rfind with position 0 matches at the very start, so this counts the addresses that are
        // not the numeric fallback. The lower bound below would fail if names were lost and ids
        // fell back to numbers, which the round trip alone would not notice.
        if (address.rfind("/param/", 0) != 0) ++named;
    }
    // Faders, mutes, solos of 22 strips, channel pans, gains and sends, EQ bands, DCAs.
    EXPECT_GT(named, 500);
    EXPECT_EQ(osc_address_of(param_id(BLOCK_CHANNEL, 2, CH_FADER)), "/ch/3/fader");
    EXPECT_EQ(osc_address_of(PARAM_MAIN_LEFT_FADER), "/main/fader");
    EXPECT_EQ(osc_address_of(PARAM_CURRENT_MODE), "/mode/current");
    // The second strip of a pair and the main right output keep their ids' own address.
    EXPECT_EQ(osc_address_of(param_id(BLOCK_CHANNEL, 15, CH_FADER)), "/param/942");
    // A named address for a second strip would lead back to the first strip's id: /ch/16/fader
    // gives index 14, not 15. The numeric address keeps the two apart.
    EXPECT_EQ(osc_address_of(param_id(BLOCK_AUX, 9, AUX_FADER)), "/param/2004");
    EXPECT_EQ(osc_address_of(param_id(BLOCK_CHANNEL, 0, CH_PHANTOM)), "/param/65");
}

// Stands for a level that is fully down, both when read and when sent.
constexpr float NEG_INF = -std::numeric_limits<float>::infinity();

TEST_F(osc_map, values_read_out_in_db_hz_and_switches) {
    // Levels have ten steps per dB around 1200, so 1100 is -10 dB and 1300 is +10 dB, while a
    // level of 0 reads as minus infinity. EQ gain is centred on 500, so 535 is (535 - 500) / 10 =
    // 3.5, and Q is in hundredths, so 141 is 1.41. A frequency with 0x8000 set is in tenths of a
    // hertz: 505 is 50.5. Pan is centred on 100. Mute is the inverse of the stored on value.
    struct {
        const char* address;
        uint16_t raw;
        char type;
        double value;
    } cases[] = {
        {"/ch/1/fader", LEVEL_ON_UNITY, 'f', 0.0},
        {"/ch/1/fader", LEVEL_ON_FLAG | 1100, 'f', -10.0},
        {"/ch/1/fader", LEVEL_ON_FLAG | 1300, 'f', 10.0},
        {"/ch/1/fader", LEVEL_ON_FLAG, 'f', NEG_INF},
        {"/ch/1/send/aux/1", 0, 'f', NEG_INF},
        {"/ch/1/mute", 0, 'i', 1},
        {"/ch/1/mute", 1, 'i', 0},
        {"/ch/1/solo", LEVEL_ON_UNITY, 'i', 1},
        {"/ch/1/solo", level_turned_off(LEVEL_ON_UNITY), 'i', 0},
        {"/ch/1/pan", 100, 'f', 0.0},
        {"/ch/1/pan", 70, 'f', -30.0},
        {"/ch/1/gain", 20, 'f', 20.0},
        {"/ch/1/eq/1/freq", 1000, 'f', 1000.0},
        {"/ch/1/eq/1/freq", 0x8000 | 505, 'f', 50.5},
        {"/ch/1/eq/1/gain", 535, 'f', 3.5},
        {"/ch/1/eq/1/q", 141, 'f', 1.41},
        {"/dca/1/on", 1, 'i', 1},
        {"/mode/current", 7, 'i', 7},
        {"/param/2056", 42, 'i', 42},  // a setting 0..100
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const osc_lookup l = osc_route_of(c.address);
        ASSERT_TRUE(l.ok);
        // Stores the word first, because osc_value_of takes just the id and the form and fetches
        // the value itself.
        param_put(l.route.id, c.raw);
        const osc_value v = osc_value_of(l.route.id, l.route.form);
        EXPECT_EQ(v.type, c.type);
        if (c.type == 'f') {
            // Infinity needs its own check: the difference of two infinities is not a number, so
            // EXPECT_NEAR would fail even on a correct result.
            if (std::isinf(c.value))
                EXPECT_TRUE(std::isinf(v.f) && v.f < 0) << v.f;
            else
                EXPECT_NEAR(v.f, c.value, 1e-4);
        } else {
            EXPECT_EQ(v.i, c.value);
        }
    }
}

TEST_F(osc_map, numbers_sent_become_raw_words_clamped_as_typed_entry_clamps) {
    // The stored word matters because a level also carries an on flag that a new fader value must
    // keep: -10 gives 1100 with the flag if it was set and without it if not. Switching a solo on
    // from 0 gives unity, with the on flag for a channel and without it for an aux. Limits apply
    // before storing: +20 dB of EQ gain becomes +12, which is 500 + 120 = 620, and a pan of -150
    // becomes 0.
    struct {
        const char* address;
        uint16_t stored;
        double x;
        uint16_t raw;
    } cases[] = {
        {"/ch/1/fader", LEVEL_ON_UNITY, -10.0, LEVEL_ON_FLAG | 1100},  // flags kept
        {"/ch/1/fader", LEVEL_UNITY, -10.0, 1100},
        {"/ch/1/fader", LEVEL_ON_UNITY, 25.0, LEVEL_ON_FLAG | 1300},  // +10 dB at most
        {"/ch/1/fader", LEVEL_ON_UNITY, -500.0, LEVEL_ON_FLAG},
        {"/ch/1/fader", LEVEL_ON_UNITY, NEG_INF, LEVEL_ON_FLAG},
        {"/ch/1/send/aux/2", 0, 5.0, LEVEL_UNITY},  // sends stop at 0 dB
        {"/ch/1/mute", 1, 1, 0},
        {"/ch/1/mute", 0, 0, 1},
        {"/ch/1/solo", LEVEL_ON_UNITY, 0, level_turned_off(LEVEL_ON_UNITY)},
        {"/ch/1/solo", 0, 1, LEVEL_ON_UNITY},
        {"/aux/1/solo", 0, 1, LEVEL_UNITY},
        {"/aux/1/solo", LEVEL_UNITY, 0, 0},
        {"/ch/1/pan", 100, -30, 70},
        {"/ch/1/pan", 100, -150, 0},
        {"/ch/1/gain", 0, 50, 45},
        {"/ch/1/eq/1/freq", 0, 1000, 1000},
        {"/ch/1/eq/1/freq", 0, 50.5, 0x8000 | 505},
        {"/ch/1/eq/1/freq", 0, 30000, 20000},
        {"/ch/1/eq/1/gain", 500, 3.5, 535},
        {"/ch/1/eq/1/gain", 500, 20, 620},
        {"/ch/1/eq/1/q", 100, 0.1, 60},
        {"/dca/1/on", 0, 5, 1},
        {"/param/2056", 0, 250, 100},
        // Doubles beyond the float range, and the float range's own ends.
        {"/ch/1/fader", LEVEL_ON_UNITY, 1e300, LEVEL_ON_FLAG | 1300},
        {"/ch/1/fader", LEVEL_ON_UNITY, -1e300, LEVEL_ON_FLAG},
        {"/ch/1/fader", LEVEL_ON_UNITY, DBL_MAX, LEVEL_ON_FLAG | 1300},
        {"/ch/1/fader", LEVEL_ON_UNITY, -DBL_MAX, LEVEL_ON_FLAG},
        {"/ch/1/fader", LEVEL_ON_UNITY, FLT_MAX, LEVEL_ON_FLAG | 1300},
        {"/ch/1/fader", LEVEL_ON_UNITY, std::nextafter(double{FLT_MAX}, DBL_MAX),
         LEVEL_ON_FLAG | 1300},
        {"/ch/1/pan", 100, INFINITY, 200},
        {"/ch/1/pan", 100, -INFINITY, 0},
        {"/ch/1/pan", 100, -FLT_MAX, 0},
        {"/ch/1/eq/1/freq", 0, 1e300, 20000},
        {"/ch/1/eq/1/freq", 0, std::nextafter(double{FLT_MAX}, 0.0), 20000},
        {"/param/2056", 0, DBL_MAX, 100},
        {"/param/2056", 0, -1e300, 0},
    };
    for (const auto& c : cases) {
        // The number is part of the trace because the same address appears in many rows.
        SCOPED_TRACE(std::string(c.address) + " " + std::to_string(c.x));
        const osc_lookup l = osc_route_of(c.address);
        ASSERT_TRUE(l.ok);
        // Sets the word that osc_raw_of combines with the new number; without it the flags of the
        // row before would remain.
        param_put(l.route.id, c.stored);
        EXPECT_EQ(osc_raw_of(l.route.id, l.route.form, c.x), c.raw);
    }
}

// Ties the two entry paths together: a number from OSC and the text a user types must end in the
// same raw word, including the limit, as 40 on a fader shows. A change to the scaling or limits of
// one path alone fails here.
TEST_F(osc_map, a_number_gives_the_word_its_typed_text_gives) {
    // The typed texts use the notations of the entry field: R45 for a pan of 45, 2.5k for 2500 and
    // an optional dB unit.
    struct {
        const char* address;
        double x;
        const char* typed;
    } cases[] = {
        {"/ch/1/fader", -12.3, "-12.3"},   {"/ch/1/fader", 40, "40"},
        {"/ch/1/pan", 45, "R45"},          {"/ch/1/gain", 33, "33"},
        {"/ch/1/eq/2/freq", 2500, "2.5k"}, {"/ch/1/eq/2/gain", -7.5, "-7.5"},
        {"/aux/2/eq/3/q", 30, "30"},       {"/main/fader", -3, "-3dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const osc_lookup l = osc_route_of(c.address);
        ASSERT_TRUE(l.ok);
        // Both conversions start from the same stored word, so a difference can't come from flags
        // left in the parameter.
        param_put(l.route.id, LEVEL_ON_UNITY);
        EXPECT_EQ(osc_raw_of(l.route.id, l.route.form, c.x), value_parse(c.typed, l.route.id, 0));
    }
}

}  // namespace
