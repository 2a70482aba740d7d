/*
 * Exercises the parameter table through its free functions, from id arithmetic and kind
 * descriptors up to linked writes and retry state. Fixture tests start from a reset core with a
 * recording hook object installed, seed values with param_put, then call param_set, param_request
 * or a link function and inspect values, marks and recorded announcements. One param_set can reach
 * further ids by several routes: coupled partners, user stereo links, link groups and the aux
 * follow mask. The table is global state, so reset must come before hook installation, also inside
 * loops that reset per case.
 */
#include "protocol/param_table.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"

namespace {

// Records every side effect the table asks of the other subsystems.
struct recording_hooks : param_hooks {
    // One announcement, in the order received; from_data_center keeps the from_dc argument, so a
    // test can tell a local notify from a remote one.
    struct change {
        uint16_t id;
        uint16_t value;
        bool from_data_center;
    };
    std::vector<change> changes;
    int panel_refreshes = 0;
    // Answers for the two state queries. Tests flip them directly, and they survive
    // core_state_reset because they live in the fixture, so loops have to set them again for each
    // case.
    bool locked = false;
    bool recall_pending = false;

    void page_param_changed(uint16_t id, uint16_t value, bool from_dc) override {
        changes.push_back({id, value, from_dc});
    }
    void panel_refresh_soon() override { ++panel_refreshes; }
    bool unlock_screen_up() override { return locked; }
    bool mode_recall_pending() override { return recall_pending; }

    // Looks at the id alone and ignores value and origin. It covers what was recorded since
    // changes was last cleared, so clear the list first when the setup itself announces something.
    bool notified(int id) const {
        for (const change& c : changes)
            if (c.id == id) return true;
        return false;
    }
};

// Gives each test a reset core and its own recorder. The static helpers turn a strip index and sub
// number into an id: ch(2, 8) is 64 + 58 * 2 + 8 = 188.
class ParamTable : public ::testing::Test {
  protected:
    void SetUp() override {
        core_state_reset();
        // Has to follow the reset: param_table_reset detaches installed hooks, as
        // ResetGivesAFreshTable checks, and side effects would then go unrecorded.
        param_hooks_set(&hooks);
    }
    // Runs while the hooks member still exists, since members are destroyed after TearDown
    // returns.
    void TearDown() override { core_state_reset(); }

    static uint16_t ch(int index, int sub) { return param_id(BLOCK_CHANNEL, index, sub); }
    static uint16_t aux(int index, int sub) { return param_id(BLOCK_AUX, index, sub); }
    static uint16_t fx(int index, int sub) { return param_id(BLOCK_EFFECT, index, sub); }
    static uint16_t dca(int index, int sub) { return param_id(BLOCK_DCA, index, sub); }

    // Ids whose value or mark differ from a fresh table.
    static std::vector<int> touched() {
        std::vector<int> ids;
        // The mark is tested beside the value so that an id written with 0 still counts. Read
        // marks are not considered.
        for (int id = 0; id < PARAM_COUNT; ++id)
            if (param_get(id) != 0 || param_write_pending(id)) ids.push_back(id);
        return ids;
    }

    recording_hooks hooks;
};

// ---- Static description -------------------------------------------------------------

TEST(ParamMeta, KindCountsMatchTheLayout) {
    // Indexing the map creates a missing entry as 0, so kinds that no id uses can be compared
    // below without a lookup check.
    std::map<int, int> counts;
    for (int id = 0; id < PARAM_COUNT; ++id)
        ++counts[param_kind(id)];
    EXPECT_EQ(counts[15], 409);
    EXPECT_EQ(counts[20], 182);
    EXPECT_EQ(counts[21], 182);
    EXPECT_EQ(counts[22], 182);
    // 40 is 26 + 10 + 2 + 2, the number of channel, aux, effect and DCA strips; 32 below matches
    // the id run 2056 to 2087.
    EXPECT_EQ(counts[14], 40);
    EXPECT_EQ(counts[37], 32);
    EXPECT_EQ(counts[26], 2);
    EXPECT_EQ(counts[23], 2);
    for (int unused : {5, 6, 7, 8, 27, 28, 29, 30, 31, 35, 36})
        EXPECT_EQ(counts[unused], 0);
    for (int id = 0; id < PARAM_COUNT; ++id)
        EXPECT_EQ(param_meta(id).spare, 0);
}

TEST(ParamMeta, EveryAssignedIdRoundTripsThroughParamId) {
    int assigned = 0;
    for (int id = 0; id < PARAM_COUNT; ++id) {
        const int block = param_block(id);
        // Globals and holes decode to block, index and sub 0, which param_id cannot turn back into
        // the id, so they are left out of the round trip.
        if (block == BLOCK_NONE) continue;
        ++assigned;
        EXPECT_EQ(param_id(block, param_index(id), param_sub(id)), id) << "id " << id;
    }
    // 26 x 53 channel + 10 x 48 aux + 2 x 39 effect + 2 x 9 DCA subs are assigned.
    EXPECT_EQ(assigned, 26 * 53 + 10 * 48 + 2 * 39 + 2 * 9);
}

// Expected decoding of one id. A zero block goes with zero index and sub, but the kind may still
// be set: global id 2053 has kind 15.
struct meta_case {
    const char* name;
    int id;
    int block;
    int index;
    int sub;
    int kind;
};

// Ids are base + stride * index + sub: channels 64 and 58, aux 1572 and 48, effects 2088 and 45,
// DCAs 2247 and 9. For instance 1956 = 1572 + 48 * 8 + 0, so aux strip 8 is the main left output.
// Id 2618 is the last valid one and 2619 the first beyond the table.
const meta_case META_CASES[] = {
    {"channel_0_fader", 72, 1, 0, 8, 14},
    {"channel_1_main_left", 81, 1, 0, 17, 15},
    {"channel_25_band3_q", 64 + 58 * 25 + 53, 1, 25, 53, 22},
    {"channel_sub_30_unassigned", 64 + 30, 0, 0, 0, 0},
    {"channel_sub_57_unassigned", 64 + 57, 0, 0, 0, 0},
    {"main_left_fader", 1956, 3, 8, 0, 14},
    {"aux_9_band6_q", 2051, 3, 9, 47, 22},
    {"aux_delay", 1572 + 5, 3, 0, 5, 32},
    {"effect_0_type", 2128, 2, 0, 40, 23},
    {"effect_1_param2", 2088 + 45 + 42, 2, 1, 42, 25},
    {"effect_hole_2124", 2124, 0, 0, 0, 0},
    {"effect_hole_2132", 2132, 0, 0, 0, 0},
    {"effect_hole_2172", 2172, 0, 0, 0, 0},
    {"dca_1_fader", 2257, 4, 1, 1, 14},
    {"dca_0_mask_last_word", 2255, 4, 0, 8, 0},
    {"headphone", 2053, 0, 0, 0, 15},
    {"setting_first", 2056, 0, 0, 0, 37},
    {"setting_last", 2087, 0, 0, 0, 37},
    {"program_effect_2", 2266, 0, 0, 0, 26},
    {"switch_2055", 2055, 0, 0, 0, 1},
    {"end_marker", 2618, 0, 0, 0, 0},
    {"out_of_range", 2619, 0, 0, 0, 0},
    {"negative", -1, 0, 0, 0, 0},
};

TEST(ParamMeta, FieldsOfNamedIds) {
    for (const meta_case& c : META_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(param_block(c.id), c.block);
        EXPECT_EQ(param_index(c.id), c.index);
        EXPECT_EQ(param_sub(c.id), c.sub);
        EXPECT_EQ(param_kind(c.id), c.kind);
    }
}

// The opposite direction: block coordinates in, id out. Coordinates outside a block's range give
// 2293 and not a neighbouring id.
struct id_case {
    const char* name;
    int block, index, sub;
    int id;
};

// Range checks matter because unchecked arithmetic lands in the next block or strip: channel index
// 26 would give 64 + 58 * 26 = 1572, the first aux id, and aux sub -1 would give 1571, the last
// channel id. Unassigned subs inside the stride are still accepted, so channel sub 57 yields 1571
// although it decodes to no block.
const id_case ID_CASES[] = {
    {"channel_first", 1, 0, 0, 64},       {"channel_last", 1, 25, 57, 1571},
    {"aux_first", 3, 0, 0, 1572},         {"aux_last", 3, 9, 47, 2051},
    {"effect_first", 2, 0, 0, 2088},      {"effect_last", 2, 1, 44, 2177},
    {"dca_first", 4, 0, 0, 2247},         {"dca_last", 4, 1, 8, 2264},
    {"block_zero", 0, 0, 0, 2293},        {"block_five", 5, 0, 0, 2293},
    {"channel_index_26", 1, 26, 0, 2293}, {"channel_sub_58", 1, 0, 58, 2293},
    {"dca_index_2", 4, 2, 0, 2293},       {"negative_sub", 3, 0, -1, 2293},
};

TEST(ParamMeta, IdLayout) {
    for (const id_case& c : ID_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(param_id(c.block, c.index, c.sub), c.id);
    }
    // The volatile range is 2 to 53 inclusive; 1 and 54 are its outer neighbours.
    EXPECT_TRUE(param_is_volatile(2));
    EXPECT_TRUE(param_is_volatile(53));
    EXPECT_FALSE(param_is_volatile(1));
    EXPECT_FALSE(param_is_volatile(54));
}

// ---- Kind descriptors ---------------------------------------------------------------

TEST(KindInfo, ZeroDescriptorsAndOutOfRangeFallBackToKindZero) {
    // Addresses are compared below, not contents, so the fallback must return the very same
    // descriptor object and not an equal copy.
    const kind_info& k0 = kind_info_of(0);
    for (int kind : {5, 8, 27, 31, 35, 36, 38, 255, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(&kind_info_of(kind), &k0);
    }
    EXPECT_EQ(kind_info_of(14).min, -1200);
    EXPECT_EQ(kind_info_of(14).max, 100);
    EXPECT_STREQ(kind_info_of(18).unit, "Hz");
    EXPECT_EQ(kind_info_of(22).scale, 100);
    EXPECT_EQ(kind_info_of(9).step, 5);
    EXPECT_EQ(kind_info_of(19).max, 206000);
    EXPECT_EQ(kind_info_of(24).max, 65535);
}

TEST(KindInfo, CoarseStepDefaultsToFive) {
    // The step comes from the descriptor of the id's kind, and a stored coarse value of 0 is read
    // as 5.
    EXPECT_EQ(param_coarse_step(72), 1);         // fader, kind 14
    EXPECT_EQ(param_coarse_step(64 + 31), 5);    // make-up gain, kind 13, coarse 0
    EXPECT_EQ(param_coarse_step(64 + 2), 100);   // switch
    EXPECT_EQ(param_coarse_step(1572 + 3), 20);  // aux shift, kind 34
    EXPECT_EQ(param_coarse_step(2619), 5);       // out of range: kind 0
    EXPECT_EQ(&param_kind_info(72), &kind_info_of(14));
}

// ---- Level words --------------------------------------------------------------------

TEST(LevelWord, FlagOperations) {
    // Bit 15 is the on flag and the low bits hold the level: 0x84B0 is 0x8000 + 1200, while 0x44B0
    // carries the same level with bit 14 set and bit 15 clear.
    EXPECT_TRUE(level_is_on(0x84B0));
    EXPECT_FALSE(level_is_on(0x44B0));
    EXPECT_EQ(level_with_on(1200), LEVEL_ON_UNITY);
    EXPECT_EQ(level_without_on(0xC4B0), 0x44B0);
    EXPECT_TRUE(level_is_audible(0x84B0));
    EXPECT_FALSE(level_is_audible(0x44B0));  // off flag
    EXPECT_FALSE(level_is_audible(0x8000));  // level bits zero
    // Turning off clears bit 15 and also sets bit 14, unlike level_without_on, which leaves bit 14
    // as it was. The level bits stay, so the old level can come back.
    EXPECT_EQ(level_turned_off(0x84B0), 0x44B0);
    EXPECT_EQ(level_turned_off(0xFFFF), 0x7FFF);
    // The flag bits do not enter the result. The level counts tenths of a dB from -120: (1100 -
    // 1200) / 10 = -10.0, and 0 gives -120.0.
    EXPECT_DOUBLE_EQ(level_db(0xC000 | 1100), -10.0);
    EXPECT_DOUBLE_EQ(level_db(0), -120.0);
}

// ---- Store, range checks and marks ----------------------------------------------------

TEST_F(ParamTable, OutOfRangeIdsAreIgnored) {
    // Both ends are probed, and each entry point that takes an id has to do its own check, since
    // an unchecked id would index outside the table.
    EXPECT_EQ(param_get(2619), 0);
    EXPECT_EQ(param_get(-1), 0);
    param_store(2619, 5);
    param_store(-1, 5);
    param_set(2619, 5);
    param_set_quiet(70000, 5);
    param_put(2619, 5);
    param_request(2619);
    param_notify(2619);
    EXPECT_TRUE(touched().empty());
    EXPECT_FALSE(writes_pending());
    EXPECT_FALSE(reads_pending());
    EXPECT_TRUE(hooks.changes.empty());
    EXPECT_FALSE(param_write_pending(2619));
    EXPECT_EQ(param_write_state(2619), 0);
}

TEST_F(ParamTable, StoreMarksWithFreshStateKeepingTopBits) {
    // 0xC7 is 0xC0 plus stale low bits 0x07. Storing keeps 0xC0, clears the rest and sets 0x20,
    // the fresh retry state, giving 0xE0.
    param_write_marks().state[100] = 0xC7;
    param_store(100, 0x1234);
    EXPECT_EQ(param_get(100), 0x1234);
    EXPECT_TRUE(param_write_pending(100));
    EXPECT_EQ(param_write_state(100), 0xE0);
    EXPECT_TRUE(writes_pending());
    EXPECT_TRUE(hooks.changes.empty());

    // param_put changes the value without a write mark or an announcement, which is why other
    // tests use it to seed state.
    param_put(101, 7);
    EXPECT_EQ(param_get(101), 7);
    EXPECT_FALSE(param_write_pending(101));
}

TEST_F(ParamTable, PanelRefreshOnlyForStripIdsOnALocalDevice) {
    param_store(72, 1);
    EXPECT_EQ(hooks.panel_refreshes, 0);
    // Without this flag a store to a strip id asks for no refresh. With it set, the channel and
    // DCA faders count one each.
    app.local_data_center = 1;
    param_store(72, 2);
    param_store(2257, 2);
    EXPECT_EQ(hooks.panel_refreshes, 2);
    // 2196 lies between the effect block, which ends at 2177, and the DCA block, which starts at
    // 2247, so it belongs to no strip.
    param_store(2196, 3);     // global
    param_store(64 + 30, 3);  // unassigned hole of a channel
    EXPECT_EQ(hooks.panel_refreshes, 2);
}

TEST_F(ParamTable, NotifyReportsTheStoredValueAndStoresNothing) {
    param_put(aux(3, AUX_FADER), 0x8000 | 1100);
    // The seeded fader is non-zero and so already in this list; the comparison is therefore
    // against a baseline and not against an empty table.
    const std::vector<int> before = touched();
    param_notify(aux(3, AUX_FADER));
    ASSERT_EQ(hooks.changes.size(), 1u);
    EXPECT_EQ(hooks.changes[0].value, 0x8000 | 1100);
    EXPECT_FALSE(hooks.changes[0].from_data_center);
    EXPECT_EQ(touched(), before);
}

// ---- Requests -------------------------------------------------------------------------

struct request_case {
    const char* name;
    bool locked;
    bool recall_pending;
    int id;
    bool marked;
};

const request_case REQUEST_CASES[] = {
    {"volatile_unlocked", false, false, 10, true},
    {"volatile_locked", true, false, 10, false},
    {"volatile_recall_pending", false, true, 53, false},
    {"status_locked", true, false, 1, true},
    {"meter_edge_54_locked", true, true, 54, true},
    {"volatile_first_locked", true, false, 2, false},
};

TEST_F(ParamTable, RequestSkipsVolatileIdsWhileLockedOrRecalling) {
    for (const request_case& c : REQUEST_CASES) {
        SCOPED_TRACE(c.name);
        core_state_reset();
        param_hooks_set(&hooks);
        hooks.locked = c.locked;
        hooks.recall_pending = c.recall_pending;
        // 0x43 must become 0x60: the carried 0x40 stays, the stale 0x03 goes and the fresh 0x20
        // comes in. That happens even when the request is refused, so a skipped id keeps no old
        // wait count.
        param_read_marks().state[c.id] = 0x40 | 0x03;  // carried bit, stale wait
        param_request(c.id);
        EXPECT_EQ(param_read_pending(c.id), c.marked);
        EXPECT_EQ(reads_pending(), c.marked);
        EXPECT_EQ(param_read_state(c.id), 0x60);  // reset in either case
    }
}

TEST_F(ParamTable, WritesAreRefusedWhileLockedAndTheWidgetIsToldTheStoredValue) {
    const uint16_t fader = ch(2, CH_FADER);
    // Two independent sources of a lock, the stored lock parameter and the hook's unlock screen;
    // either alone is enough for surface_locked().
    struct lock_case {
        const char* name;
        bool screen_up;
        uint16_t lock_param;
    };
    const lock_case cases[] = {
        {"the mixer reports itself locked", false, 1},
        {"the unlock screen is up", true, 0},
    };
    for (const lock_case& c : cases) {
        SCOPED_TRACE(c.name);
        core_state_reset();
        param_hooks_set(&hooks);
        param_put(fader, 500);
        param_put(PARAM_LOCK_STATE, c.lock_param);
        hooks.locked = c.screen_up;
        EXPECT_TRUE(surface_locked());
        // The recorder outlives the reset, so the successful write at the end of the previous case
        // would otherwise be counted here.
        hooks.changes.clear();
        param_set(fader, 900);
        param_set_quiet(fader, 901);
        EXPECT_EQ(param_get(fader), 500);
        EXPECT_FALSE(param_write_pending(fader));
        EXPECT_FALSE(writes_pending());
        // Two refused writes give two announcements. The quiet variant reports here too, because
        // the widget already shows the new value and has to be put back to 500.
        ASSERT_EQ(hooks.changes.size(), 2u);
        // Inside this loop ch is a recorded change and hides the fixture's ch() helper.
        for (const auto& ch : hooks.changes) {
            EXPECT_EQ(ch.id, fader);
            EXPECT_EQ(ch.value, 500) << "the widget shows the stored value again";
        }
        // Unlocked, the same write goes out.
        param_put(PARAM_LOCK_STATE, 0);
        hooks.locked = false;
        EXPECT_FALSE(surface_locked());
        param_set(fader, 900);
        EXPECT_EQ(param_get(fader), 900);
        EXPECT_TRUE(param_write_pending(fader));
    }
}

TEST_F(ParamTable, RequestRanges) {
    // Span bounds are inclusive, so a last id below the first is an empty range, as is a count of
    // 0.
    param_request_span(100, 99);
    EXPECT_FALSE(reads_pending());
    param_request_count(100, 0);
    EXPECT_FALSE(reads_pending());
    // 58 is one whole channel stride, so marking runs from sub 0 to sub 57 of channel 3, holes
    // included, and stops just before channel 4.
    param_request_count(param_id(BLOCK_CHANNEL, 3, 0), 58);
    int marked = 0;
    for (int id = 0; id < PARAM_COUNT; ++id)
        marked += param_read_pending(id);
    EXPECT_EQ(marked, 58);
    EXPECT_TRUE(param_read_pending(param_id(BLOCK_CHANNEL, 3, 57)));
    EXPECT_FALSE(param_read_pending(param_id(BLOCK_CHANNEL, 4, 0)));
    // 2617 plus this count does not fit in an int, so the end must be limited before it is added.
    param_request_count(2617, 0x7FFFFFFF);  // the last id is not wrapped around
    EXPECT_TRUE(param_read_pending(2617));
    EXPECT_FALSE(param_read_pending(0));
    param_request_span(2610, 5000);  // clipped at the last id
    EXPECT_TRUE(param_read_pending(2618));
    // The lock is applied per id inside a span: 2 to 53 are skipped, while 0, 1 and 54 to 60 lie
    // outside the volatile range.
    hooks.locked = true;
    param_request_span(0, 60);
    EXPECT_TRUE(param_read_pending(1));
    EXPECT_FALSE(param_read_pending(30));
    EXPECT_TRUE(param_read_pending(54));
}

// ---- Write algorithm ------------------------------------------------------------------

TEST_F(ParamTable, UserLinkedChannelFaderFollowsButPanDoesNot) {
    stereo_link_set(BLOCK_CHANNEL, 4, true);  // links channels 4 and 5
    // stereo_link_set announces the link word it changes, so that entry is dropped before the
    // fader write is looked at.
    hooks.changes.clear();
    param_set(ch(4, CH_FADER), 1100);
    EXPECT_EQ(param_get(ch(5, CH_FADER)), 1100);
    EXPECT_TRUE(param_write_pending(ch(5, CH_FADER)));
    EXPECT_TRUE(hooks.notified(ch(5, CH_FADER)));
    param_set(ch(5, CH_PAN), 150);  // from the right strip too
    EXPECT_EQ(param_get(ch(4, CH_PAN)), 0);
    // The link works from either side: a write to the right strip reaches the left one, in
    // contrast to a configured pair.
    param_set(ch(5, CH_ON), 1);
    EXPECT_EQ(param_get(ch(4, CH_ON)), 1);
}

TEST_F(ParamTable, LinkedChannelSoloCopiesBothSides) {
    // One write ends up in four ids: both solos of channel 0 and both solos of channel 1, because
    // the linked strip's solos are coupled as well.
    stereo_link_set(BLOCK_CHANNEL, 0, true);
    param_set(ch(0, CH_SOLO_L), LEVEL_ON_UNITY);
    EXPECT_EQ(param_get(ch(0, CH_SOLO_R)), LEVEL_ON_UNITY);  // coupled
    EXPECT_EQ(param_get(ch(1, CH_SOLO_L)), LEVEL_ON_UNITY);  // stereo link
    EXPECT_EQ(param_get(ch(1, CH_SOLO_R)), LEVEL_ON_UNITY);
}

TEST_F(ParamTable, SoloOfAPlainChannelWritesBothSolos) {
    param_set(ch(2, CH_SOLO_L), 0x1234);
    EXPECT_EQ(param_get(ch(2, CH_SOLO_L)), 0x1234);
    EXPECT_EQ(param_get(ch(2, CH_SOLO_R)), 0x1234);
    EXPECT_TRUE(param_write_pending(ch(2, CH_SOLO_R)));
    // The coupled id is stored, not announced.
    EXPECT_TRUE(hooks.notified(ch(2, CH_SOLO_L)));
    EXPECT_FALSE(hooks.notified(ch(2, CH_SOLO_R)));
    EXPECT_EQ(touched().size(), 2u);
}

TEST_F(ParamTable, AuxFollowCopiesTheMainLeftFader) {
    // Bit k of the mask selects aux k, so 0b000101 picks aux 0 and aux 2. The source is aux 8, the
    // main left strip, and its partner aux 9 is filled by coupling, not by the mask.
    param_put(PARAM_AUX_FOLLOW, 0b000101);
    param_set(PARAM_MAIN_LEFT_FADER, 1000);
    EXPECT_EQ(param_get(aux(0, AUX_FADER)), 1000);  // "aux output 1"
    EXPECT_EQ(param_get(aux(2, AUX_FADER)), 1000);  // "aux output 3"
    EXPECT_EQ(param_get(aux(1, AUX_FADER)), 0);
    EXPECT_EQ(param_get(aux(3, AUX_FADER)), 0);
    EXPECT_TRUE(hooks.notified(aux(0, AUX_FADER)));
    EXPECT_TRUE(hooks.notified(aux(2, AUX_FADER)));
    // The main output is a configured pair: the right side follows as coupled partner.
    EXPECT_EQ(param_get(aux(9, AUX_FADER)), 1000);
    EXPECT_FALSE(hooks.notified(aux(9, AUX_FADER)));
}

TEST_F(ParamTable, AuxFollowIgnoresMaskBitsAboveFive) {
    // 0xFFC0 sets bits 6 to 15 and leaves the six that count clear. The loop stops at aux 7
    // because aux 8 is the source and aux 9 follows it anyway.
    param_put(PARAM_AUX_FOLLOW, 0xFFC0);
    param_set(PARAM_MAIN_LEFT_FADER, 1000);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(param_get(aux(k, AUX_FADER)), 0) << k;
}

// A left strip and its solo subs; adding stride to an id gives the same sub on the right strip.
struct pair_solo_case {
    const char* name;
    int block;
    int index;
    int solo_l;
    int solo_r;
    int stride;
};

TEST_F(ParamTable, ConfiguredPairSoloGoesLeftToLeftAndRightToRight) {
    const pair_solo_case cases[] = {
        {"channel_14_15", BLOCK_CHANNEL, 14, CH_SOLO_L, CH_SOLO_R, 58},
        {"channel_24_25", BLOCK_CHANNEL, 24, CH_SOLO_L, CH_SOLO_R, 58},
        {"main_output", BLOCK_AUX, 8, AUX_SOLO_L, AUX_SOLO_R, 48},
    };
    for (const pair_solo_case& c : cases) {
        SCOPED_TRACE(c.name);
        core_state_reset();
        param_hooks_set(&hooks);
        const int left_l = param_id(c.block, c.index, c.solo_l);
        const int left_r = param_id(c.block, c.index, c.solo_r);
        // The two crossed solos, left strip's right and right strip's left, start non-zero so that
        // the test can tell clearing from leaving them alone. Both must end at 0 and be marked, so
        // that the zeros are sent too. For channel 14, a write to 895 sets 954 and clears 896 and
        // 953.
        param_put(left_r, 0x7777);
        param_put(left_l + c.stride, 0x7777);
        param_set(left_l, LEVEL_ON_UNITY);
        EXPECT_EQ(param_get(left_l), LEVEL_ON_UNITY);
        EXPECT_EQ(param_get(left_r + c.stride), LEVEL_ON_UNITY);
        EXPECT_EQ(param_get(left_r), 0);
        EXPECT_EQ(param_get(left_l + c.stride), 0);
        EXPECT_TRUE(param_write_pending(left_r));
        EXPECT_TRUE(param_write_pending(left_l + c.stride));
    }
}

TEST_F(ParamTable, ConfiguredPairCopiesOtherSubsToTheRightStrip) {
    // Coupling copies to the same sub one stride further on, here 884 to 942, and stores it
    // without an announcement. It runs from left to right alone.
    param_set(ch(14, CH_FADER), 900);
    EXPECT_EQ(param_get(ch(15, CH_FADER)), 900);
    EXPECT_FALSE(hooks.notified(ch(15, CH_FADER)));
    param_set(ch(14, CH_SEND_MAIN_L), 1200);  // sub 17 has no partner
    EXPECT_EQ(param_get(ch(15, CH_SEND_MAIN_L)), 0);
    param_set(ch(14, CH_SEND_MAIN_R), 1200);
    EXPECT_EQ(param_get(ch(15, CH_SEND_MAIN_R)), 1200);
    param_set(ch(15, CH_FADER), 700);  // the right strip alone
    EXPECT_EQ(param_get(ch(14, CH_FADER)), 900);
}

TEST_F(ParamTable, DcaWritesOnlyStore) {
    // A single touched id shows that a DCA fader move has no partners and does not rewrite the
    // strips it controls.
    param_set(dca(0, DCA_FADER), 1200);
    EXPECT_EQ(touched().size(), 1u);
    ASSERT_EQ(hooks.changes.size(), 1u);
    hooks.changes.clear();
    param_set_quiet(dca(1, DCA_FADER), 1200);
    EXPECT_TRUE(hooks.changes.empty());
    EXPECT_TRUE(param_write_pending(dca(1, DCA_FADER)));
}

TEST_F(ParamTable, QuietWriteAnnouncesPartnersOnly) {
    stereo_link_set(BLOCK_CHANNEL, 6, true);
    hooks.changes.clear();
    // Quiet suppresses the announcement of the written id, whose widget is the origin. The linked
    // strip has its own widget and still needs to hear of the change.
    param_set_quiet(ch(6, CH_FADER), 1000);
    EXPECT_FALSE(hooks.notified(ch(6, CH_FADER)));
    EXPECT_TRUE(hooks.notified(ch(7, CH_FADER)));
    hooks.changes.clear();
    param_set_quiet(2196, 3);
    EXPECT_TRUE(hooks.changes.empty());
}

TEST_F(ParamTable, EffectSoloCouplesToItsOwnRightSolo) {
    param_set(fx(1, FX_SOLO_L), LEVEL_UNITY);
    EXPECT_EQ(param_get(fx(1, FX_SOLO_R)), LEVEL_UNITY);
    // Effect solo coupling is one-way: a write to the left solo sets the right one, but not the
    // reverse.
    param_set(fx(1, FX_SOLO_R), 5);
    EXPECT_EQ(param_get(fx(1, FX_SOLO_L)), LEVEL_UNITY);
}

// ---- Coupled partners -----------------------------------------------------------------

struct coupled_case {
    const char* name;
    int id;
    std::optional<int> partner;
};

// On the left strip of a configured pair the solos cross over: main left's right solo, 1572 + 48 *
// 8 + 13 = 1969, maps to 2016, the left solo of aux 9. The right strip of a pair behaves like a
// plain one: its left solo maps to its own right solo, and its fader has no partner.
const coupled_case COUPLED_CASES[] = {
    {"aux_plain_solo_l", 1572 + 12, 1585},
    {"aux_plain_solo_r", 1572 + 13, std::nullopt},
    {"aux_plain_fader", 1572, std::nullopt},
    {"main_l_solo_r", 1572 + 48 * 8 + 13, 1632 + 48 * 8},
    {"main_l_solo_l", 1572 + 48 * 8 + 12, 1633 + 48 * 8},
    {"main_l_fader", 1956, 1956 + 48},
    {"main_r_solo_l", 1572 + 48 * 9 + 12, 1572 + 48 * 9 + 13},
    {"main_r_fader", 2004, std::nullopt},
    {"effect_solo_l", 2088 + 45 + 12, 2101 + 45},
    {"effect_fader", 2088, std::nullopt},
    {"pair_channel_main_l", 64 + 58 * 14 + 17, std::nullopt},
    {"pair_channel_solo_l", 64 + 58 * 14 + 19, 142 + 58 * 14},
    {"pair_channel_solo_r", 64 + 58 * 14 + 20, 141 + 58 * 14},
    {"pair_channel_eq_gain", 64 + 58 * 24 + 40, 64 + 58 * 25 + 40},
    {"second_of_pair_solo_l", 64 + 58 * 15 + 19, 84 + 58 * 15},
    {"second_of_pair_fader", 64 + 58 * 15 + 8, std::nullopt},
    {"plain_channel_solo_l", 84 - 1, 84},
    {"plain_channel_solo_r", 84, std::nullopt},
    {"dca", 2248, std::nullopt},
    {"global", 2196, std::nullopt},
    {"unassigned_channel_sub", 64 + 58 * 14 + 30, std::nullopt},
    {"out_of_range", 2619, std::nullopt},
};

TEST(CoupledId, Table) {
    for (const coupled_case& c : COUPLED_CASES) {
        SCOPED_TRACE(c.name);
        const auto got = coupled_id(c.id);
        // Must stop the test on a mismatch, since the code below dereferences both optionals once
        // got holds a value.
        ASSERT_EQ(got.has_value(), c.partner.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.partner);
        }
    }
}

// ---- Link groups ----------------------------------------------------------------------

TEST_F(ParamTable, LinkGroupsFormFromSharedNumbers) {
    // Each slot's parameter holds its group number. Seeding out of order, 2, 9, 5, lets the test
    // see that members come back in ascending order and without the slot asked about. Number 0
    // means no group, and a number used by one slot forms none.
    param_put(PARAM_LINK_GROUP_FIRST + 2, 1);
    param_put(PARAM_LINK_GROUP_FIRST + 9, 1);
    param_put(PARAM_LINK_GROUP_FIRST + 5, 1);
    param_put(PARAM_LINK_GROUP_FIRST + 30, 2);  // alone: no group
    link_groups_rebuild();
    const link_members m = link_group_members(9);
    ASSERT_EQ(m.count, 2);
    EXPECT_EQ(m.members[0], 2);
    EXPECT_EQ(m.members[1], 5);
    EXPECT_EQ(link_group_members(30).count, 0);
    EXPECT_EQ(link_group_members(0).count, 0);
    EXPECT_EQ(link_group_members(-1).count, 0);
    EXPECT_EQ(link_group_members(38).count, 0);

    param_set(ch(5, CH_FADER), 1111);
    EXPECT_EQ(param_get(ch(2, CH_FADER)), 1111);
    EXPECT_EQ(param_get(ch(9, CH_FADER)), 1111);
    EXPECT_TRUE(hooks.notified(ch(2, CH_FADER)));
    EXPECT_TRUE(hooks.notified(ch(9, CH_FADER)));
}

TEST_F(ParamTable, LinkGroupsChangeOnlyOnRebuild) {
    param_put(PARAM_LINK_GROUP_FIRST + 0, 3);
    param_put(PARAM_LINK_GROUP_FIRST + 1, 3);
    link_groups_rebuild();
    // The stored numbers are not consulted at lookup. Membership is kept from the last rebuild, so
    // this change stays invisible until the next one.
    param_put(PARAM_LINK_GROUP_FIRST + 1, 0);
    EXPECT_EQ(link_group_members(0).count, 1);
    link_groups_rebuild();
    EXPECT_EQ(link_group_members(0).count, 0);
}

TEST_F(ParamTable, GroupOfEverySlotListsAllOthers) {
    // The largest possible group: 38 slots share one number, so the member list has to hold 37
    // entries.
    for (int s = 0; s < LINK_GROUP_SLOTS; ++s)
        param_put(PARAM_LINK_GROUP_FIRST + s, 4);
    link_groups_rebuild();
    const link_members m = link_group_members(37);
    ASSERT_EQ(m.count, 37);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(m.members[i], i);
}

TEST_F(ParamTable, GroupPropagationStaysWithinTheBlock) {
    // Channel 0, aux 0 and effect 0 share a group: the same sub number means different
    // things in each block, so only strips of the written block follow.
    param_put(PARAM_LINK_GROUP_FIRST + 0, 1);
    // Slots 0 and 1 are channels, 26 is aux 0 and 36 is effect 0, so the group spans three blocks.
    param_put(PARAM_LINK_GROUP_FIRST + 1, 1);
    param_put(PARAM_LINK_GROUP_FIRST + 26, 1);
    param_put(PARAM_LINK_GROUP_FIRST + 36, 1);
    link_groups_rebuild();
    param_set(ch(0, CH_FADER), 1000);
    EXPECT_EQ(param_get(ch(1, CH_FADER)), 1000);
    EXPECT_EQ(param_get(aux(0, 8)), 0);  // aux attack
    EXPECT_EQ(param_get(fx(0, 8)), 0);
    param_set(aux(0, AUX_FADER), 900);
    // The aux fader is sub 0, so channel sub 0 is where a copy by sub number alone would land.
    EXPECT_EQ(param_get(ch(0, 0)), 0);
    EXPECT_EQ(param_get(fx(0, FX_FADER)), 0);
}

TEST(LinkGroupSlot, Numbering) {
    // Slots run through the blocks in order: channels 0 to 25, aux 26 to 35, effects 36 and 37.
    // DCAs and indexes beyond a block give -1.
    EXPECT_EQ(link_group_slot(BLOCK_CHANNEL, 25), 25);
    EXPECT_EQ(link_group_slot(BLOCK_AUX, 0), 26);
    EXPECT_EQ(link_group_slot(BLOCK_AUX, 9), 35);
    EXPECT_EQ(link_group_slot(BLOCK_EFFECT, 1), 37);
    EXPECT_EQ(link_group_slot(BLOCK_DCA, 0), -1);
    EXPECT_EQ(link_group_slot(BLOCK_CHANNEL, 26), -1);
}

// ---- Stereo links and DCA membership --------------------------------------------------

TEST_F(ParamTable, StereoLinkBits) {
    // The bit number is index / 2, so either strip of a pair names the same link: 5 sets bit 2,
    // and 4 clears it further down. The even strip is the left one.
    stereo_link_set(BLOCK_CHANNEL, 5, true);
    EXPECT_EQ(param_get(PARAM_STEREO_LINK_CHANNEL), 1 << 2);
    EXPECT_TRUE(param_write_pending(PARAM_STEREO_LINK_CHANNEL));
    EXPECT_TRUE(hooks.notified(PARAM_STEREO_LINK_CHANNEL));
    EXPECT_TRUE(stereo_link_get(BLOCK_CHANNEL, 4));
    EXPECT_TRUE(stereo_link_is_left(BLOCK_CHANNEL, 4));
    EXPECT_FALSE(stereo_link_is_left(BLOCK_CHANNEL, 5));
    stereo_link_set(BLOCK_AUX, 9, true);
    EXPECT_EQ(param_get(PARAM_STEREO_LINK_AUX), 1 << 4);
    EXPECT_TRUE(stereo_link_get(BLOCK_AUX, 8));
    stereo_link_set(BLOCK_CHANNEL, 4, false);
    EXPECT_EQ(param_get(PARAM_STEREO_LINK_CHANNEL), 0);
    // Effects have no link word and channel 26 does not exist, so both calls must leave the words
    // as they are.
    stereo_link_set(BLOCK_EFFECT, 0, true);
    stereo_link_set(BLOCK_CHANNEL, 26, true);
    EXPECT_FALSE(stereo_link_get(BLOCK_EFFECT, 0));
    EXPECT_EQ(param_get(PARAM_STEREO_LINK_CHANNEL), 0);
}

TEST_F(ParamTable, DcaMembershipBits) {
    // Member m sits in word m / 16, bit m % 16: 37 gives word 2, bit 5, and 79 gives word 4, bit
    // 15, or 0x8000. Five words hold members 0 to 79, so 80 is refused.
    dca_member_set(1, 37, true);  // main right: word 2, bit 5
    EXPECT_EQ(param_get(dca(1, DCA_MEMBERS + 2)), 1 << 5);
    EXPECT_TRUE(dca_member_get(1, 37));
    EXPECT_FALSE(dca_member_get(0, 37));
    dca_member_set(0, 79, true);
    EXPECT_EQ(param_get(dca(0, DCA_MEMBERS + 4)), 0x8000);
    dca_member_set(0, 79, false);
    EXPECT_EQ(param_get(dca(0, DCA_MEMBERS + 4)), 0);
    dca_member_set(0, 80, true);
    dca_member_set(2, 0, true);
    dca_member_set(-1, 0, true);
    EXPECT_FALSE(dca_member_get(0, 80));
    // The word for member 79 is back to 0 but still has its write mark, so it counts beside the
    // word for member 37.
    EXPECT_EQ(touched().size(), 2u);  // the two words written above
}

TEST_F(ParamTable, ResetGivesAFreshTable) {
    param_set(72, 5);
    param_request(80);
    read_complete_set(true);
    param_table_reset();
    EXPECT_EQ(param_get(72), 0);
    EXPECT_FALSE(writes_pending());
    EXPECT_FALSE(reads_pending());
    EXPECT_FALSE(read_complete());
    EXPECT_FALSE(param_read_pending(80));
    // The reset also detaches the hooks, so a caller that wants them must install them again
    // afterwards.
    EXPECT_NE(&param_hooks_get(), &hooks);
}

// ---- Retry state helpers --------------------------------------------------------------

TEST(RetryState, FreshEntryIsSentOnLooks1_7_13_19) {
    // The entry starts with carried bit 0x80. It sends on the first look and then holds for five
    // looks between sends, which gives 1, 7, 13 and 19.
    uint8_t s = retry_fresh(0x80);
    std::vector<int> sent;
    // The limit of 30 keeps the loop finite if the attempts never run out.
    for (int look = 1; look <= 30 && retry_attempts(s) != 0; ++look) {
        const retry_action a = retry_step(s);
        if (a != RETRY_HOLD) sent.push_back(look);
        if (a == RETRY_SEND_LAST) break;
    }
    EXPECT_EQ(sent, (std::vector<int>{1, 7, 13, 19}));
    EXPECT_EQ(s, 0x80);  // carried bits survive
}

TEST(PendingMarks, MarkSettleDrop) {
    pending_marks<70> m;
    m.mark(69);
    m.mark(70);  // out of range
    EXPECT_TRUE(m.test(69));
    EXPECT_FALSE(m.test(70));
    EXPECT_TRUE(m.pending);
    // Adds a carried bit on top of the fresh state. Settling must remove the mark and the retry
    // part but leave 0x40.
    m.state[69] |= 0x40;
    m.settle(69);
    EXPECT_FALSE(m.any());
    EXPECT_EQ(m.state[69], 0x40);
    m.mark(3);
    m.drop_all();
    EXPECT_FALSE(m.any());
    EXPECT_FALSE(m.pending);
}

}  // namespace
