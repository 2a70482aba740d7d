/*
 * Feeds crafted frames to the engine and checks the effect of each message type on the parameter
 * table, the frames sent back and the hook calls. The bytes pass through the fake link into the
 * engine's ring, from which the pump takes whole frames and handles them. Larger groups of inputs
 * are tables of rows run through one parameterised test. The last tests deal with split, noisy and
 * damaged streams, and with the moments when reads, writes or names have all settled, which the
 * engine notices in later passes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "protocol/inbound.h"
#include "protocol/outbound.h"

namespace {

using inbound = engine_test;

// ---- Values: types 6 and 37 ----

TEST_F(inbound, read_response_stores_values_answers_reads_and_keeps_writes) {
    // Both ids await an answer, and 100 also has a local write waiting, which wins over the 1234
    // in the answer. The pair for 2619 must not keep the one for 40 behind it from being handled.
    param_request(100);
    param_request(101);
    param_store(100, 7);  // a pending write of the same id
    feed(MSG_PARAM_READ, pairs({{100, 1234}, {101, 55}, {2619, 9}, {40, 3}}));
    EXPECT_EQ(param_get(100), 7);
    EXPECT_EQ(param_get(101), 55);
    EXPECT_EQ(param_get(40), 3);  // volatile values are stored, just not announced
    EXPECT_FALSE(param_read_pending(100));
    EXPECT_FALSE(param_read_pending(101));
    // The answer ends the read even though its value is not taken: the low six bits of the read
    // state are 0 again, while the write stays pending.
    EXPECT_EQ(param_read_state(100) & 0x3F, 0);
    EXPECT_TRUE(param_write_pending(100));
    EXPECT_FALSE(log.has("param_changed 100 1234 read"));
    EXPECT_TRUE(log.has("param_changed 101 55 read"));
    EXPECT_FALSE(log.has("param_changed 40 3 read"));
    EXPECT_EQ(app.link_online, 1);
    EXPECT_EQ(app.last_heartbeat_ms, clock.now());
}

// A report that crosses a write still on its way (a read answer sent before the write
// arrived, another client's change) never replaces the value set here: the write carries it
// out, its acknowledgement settles it, and later reports apply again.
TEST_F(inbound, a_report_crossing_a_pending_write_keeps_the_value_set_here) {
    for (const uint8_t type : {MSG_PARAM_READ, MSG_PARAM_NOTIFY}) {
        SCOPED_TRACE(int{type});
        // Puts back a known value, since the first round leaves 9 behind.
        param_put(300, 1);
        // Emptied before the store, so the write is found whether it leaves in the pass run by
        // feed() or in the one run by tick().
        link.sent.clear();
        param_store(300, 7);
        feed(type, pairs({{300, 1}}));
        EXPECT_EQ(param_get(300), 7);
        tick();
        const auto frames = link.of_type(MSG_PARAM_WRITE);
        ASSERT_GE(frames.size(), 1u);
        const auto sent = pairs_of(frames[0]);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].value, 7);

        // The acknowledgement repeats the 7 held in the table, which settles the write. With
        // nothing pending, the next report of 9 is stored and announced.
        feed(MSG_PARAM_WRITE, pairs({{300, 7}}));
        EXPECT_FALSE(param_write_pending(300));
        log.lines.clear();
        feed(type, pairs({{300, 9}}));
        EXPECT_EQ(param_get(300), 9);
        EXPECT_TRUE(log.has(type == MSG_PARAM_READ ? "param_changed 300 9 read"
                                                   : "param_changed 300 9 dc"));
    }
}

TEST_F(inbound, every_read_response_is_a_heartbeat_even_without_pairs) {
    // One byte cannot hold a pair of four, so nothing is stored, but the frame still marks the
    // link as online and stamps the time.
    feed(MSG_PARAM_READ, {0x00});
    EXPECT_EQ(app.link_online, 1);
    EXPECT_EQ(app.last_heartbeat_ms, clock.now());
}

// The global bar and the remotes follow the mixer through the table's watchers.
TEST_F(inbound, fader_values_from_the_data_center_reach_the_tables_watchers) {
    // The watch lives on this test's stack, so it has to be removed again before the test returns.
    struct recording_watch final : param_watch {
        std::vector<std::pair<uint16_t, uint16_t>> seen;
        void param_changed(uint16_t id, uint16_t value) override { seen.emplace_back(id, value); }
    } watch;
    ASSERT_TRUE(param_watch_add(&watch));
    const uint16_t fader = param_id(BLOCK_CHANNEL, 2, CH_FADER);
    // The value is 0x844C, and the watcher must receive its top bit along with the rest.
    feed(MSG_PARAM_READ, pairs({{fader, 0x8000 | 1100}}));
    param_watch_remove(&watch);
    EXPECT_EQ(watch.seen, (std::vector<std::pair<uint16_t, uint16_t>>{{fader, 0x8000 | 1100}}));
}

TEST_F(inbound, notification_is_echoed_before_it_is_announced) {
    const bytes f = make_frame(MSG_PARAM_NOTIFY, pairs({{200, 5}}));
    feed(f);
    ASSERT_GE(log.lines.size(), 2u);
    // The link and the table hooks write to the same log, so these two positions prove that the
    // echo left first.
    EXPECT_EQ(log.lines[0], "send 37");
    EXPECT_EQ(log.lines[1], "param_changed 200 5 dc");
    ASSERT_EQ(link.of_type(MSG_PARAM_NOTIFY).size(), 1u);
    EXPECT_EQ(link.of_type(MSG_PARAM_NOTIFY)[0], f);
}

TEST_F(inbound, current_mode_from_the_data_center_restarts_the_read) {
    // The mode in a read answer is only a value and starts nothing. If it did, a read that
    // includes this id would restart itself.
    feed(MSG_PARAM_READ, pairs({{PARAM_CURRENT_MODE, 3}}));
    EXPECT_FALSE(reads_pending());
    param_store(300, 1);
    read_complete_set(true);
    feed(MSG_PARAM_NOTIFY, pairs({{PARAM_CURRENT_MODE, 4}}));
    EXPECT_TRUE(param_read_pending(PARAM_LAST));
    EXPECT_FALSE(param_write_pending(300));  // all pending dropped first
    EXPECT_FALSE(read_complete());
    EXPECT_TRUE(log.has("param_changed 2196 4 dc"));
}

TEST_F(inbound, end_marker_sets_read_complete_and_headphone_follows_only_afterwards) {
    // The refresh needs a finished read and a notification together. 1000 comes too early, 1100
    // comes as a read answer, and 1200 meets both conditions.
    feed(MSG_PARAM_NOTIFY, pairs({{PARAM_HEADPHONE, 1000}}));
    EXPECT_FALSE(log.has("headphone_refresh"));
    feed(MSG_PARAM_READ, pairs({{PARAM_END_MARKER, 0}}));
    EXPECT_TRUE(read_complete());
    feed(MSG_PARAM_READ, pairs({{PARAM_HEADPHONE, 1100}}));
    EXPECT_FALSE(log.has("headphone_refresh"));  // only when the data center changed it
    feed(MSG_PARAM_NOTIFY, pairs({{PARAM_HEADPHONE, 1200}}));
    EXPECT_EQ(log.count("headphone_refresh"), 1);
}

TEST_F(inbound, values_are_announced_only_while_a_page_exists) {
    // Without a page the value still reaches the table, but it is not announced, and the end
    // marker does not complete the read.
    hooks.page = false;
    feed(MSG_PARAM_READ, pairs({{500, 9}, {PARAM_END_MARKER, 0}}));
    EXPECT_EQ(param_get(500), 9);
    EXPECT_FALSE(log.has("param_changed 500 9 read"));
    EXPECT_FALSE(read_complete());
}

TEST_F(inbound, lock_state_is_announced_on_changes_of_truth) {
    // The value counts as false or true: 0 on a fresh state is no change, 0 to 1 is announced, 1
    // to 2 is still true and stays quiet, and 2 to 0 is announced as unlocked.
    feed(MSG_PARAM_READ, pairs({{PARAM_LOCK_STATE, 0}}));
    EXPECT_EQ(log.count("lock_state_changed 1") + log.count("lock_state_changed 0"), 0);
    feed(MSG_PARAM_READ, pairs({{PARAM_LOCK_STATE, 1}}));
    feed(MSG_PARAM_READ, pairs({{PARAM_LOCK_STATE, 2}}));
    EXPECT_EQ(log.count("lock_state_changed 1"), 1);
    feed(MSG_PARAM_NOTIFY, pairs({{PARAM_LOCK_STATE, 0}}));
    EXPECT_EQ(log.count("lock_state_changed 0"), 1);
}

TEST_F(inbound, serial_presence_probe_is_answered_and_counts_as_heartbeat) {
    // The fake link carries the same bytes in both halves; link_type alone decides that the probe
    // is answered on serial and ignored on UDP.
    app.link_type = LINK_SERIAL;
    feed(bytes(std::begin(PRESENCE_PROBE_FRAME), std::end(PRESENCE_PROBE_FRAME)));
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0],
              bytes(std::begin(PRESENCE_ANSWER_FRAME), std::end(PRESENCE_ANSWER_FRAME)));
    EXPECT_EQ(app.link_online, 1);
    clear();
    app.link_type = LINK_UDP;
    feed(bytes(std::begin(PRESENCE_PROBE_FRAME), std::end(PRESENCE_PROBE_FRAME)));
    EXPECT_TRUE(link.sent.empty());
}

// ---- Identity ----

struct identity_case {
    const char* name;
    bytes payload;
    bool stops;
};

// Compared with the matching row, the second differs in its third byte and the third in its
// fourth. The last row also carries other bytes, but it is too short to be judged and must leave
// the link alone.
const identity_case identity_cases[] = {
    {"matching_identity_changes_nothing", {0, 0xE0, 0x02, 0x30, 0}, false},
    {"foreign_device_code_stops_the_link", {0, 0xE0, 0x03, 0x30, 0}, true},
    {"foreign_subcode_stops_the_link", {0, 0xE0, 0x02, 0x31, 0}, true},
    {"reply_too_short_to_carry_a_code", {0, 0x12, 0x34}, false},
};

// engine_test already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class identity : public engine_test, public ::testing::WithParamInterface<identity_case> {};

TEST_P(identity, reply) {
    feed(MSG_IDENTITY, GetParam().payload);
    // A mismatch sets its flag, disables the link, changes the link type, clears the peer once and
    // shows the notice. In the other rows none of this may happen.
    const bool stops = GetParam().stops;
    EXPECT_EQ(app.identity_mismatch, stops ? 1 : 0);
    EXPECT_EQ(app.link_enabled, stops ? 0 : 1);
    EXPECT_EQ(app.link_type, stops ? LINK_STOPPED : static_cast<uint32_t>(QX_LINK_TYPE));
    EXPECT_EQ(link.peer_clears, stops ? 1 : 0);
    EXPECT_EQ(log.has("identity_notice"), stops);
}

INSTANTIATE_TEST_SUITE_P(codes, identity, ::testing::ValuesIn(identity_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(inbound, identity_notice_is_shown_once_per_run) {
    feed(MSG_IDENTITY, {0, 0x11, 0x11, 0x11, 0});
    feed(MSG_IDENTITY, {0, 0x11, 0x11, 0x11, 0});
    EXPECT_EQ(log.count("identity_notice"), 1);
}

// ---- Writes, modes, names ----

TEST_F(inbound, write_ack_clears_only_matching_values) {
    // The acknowledgement for 301 carries 21 while 20 is waiting, so it does not answer this
    // write. Clearing the flag on it would lose the value set here.
    param_store(300, 10);
    param_store(301, 20);
    feed(MSG_PARAM_WRITE, pairs({{300, 10}, {301, 21}, {2619, 0}}));
    EXPECT_FALSE(param_write_pending(300));
    EXPECT_EQ(param_write_state(300) & 0x3F, 0);
    EXPECT_TRUE(param_write_pending(301));
}

TEST_F(inbound, recall_ack_restarts_the_read_only_for_the_pending_mode) {
    mode_recall_start(5);
    param_store(300, 1);
    read_complete_set(true);
    // Mode 6 is not the one asked for, so the recall of 5 goes on waiting.
    feed(MSG_MODE_RECALL, {6});
    EXPECT_EQ(mode_recall_pending(), 5);
    EXPECT_FALSE(mode_recall_succeeded());
    feed(MSG_MODE_RECALL, {5});
    EXPECT_EQ(mode_recall_pending(), 0);
    EXPECT_TRUE(mode_recall_succeeded());
    EXPECT_FALSE(read_complete());
    // This write was made before the recall and would overwrite the recalled value, so it is
    // dropped.
    EXPECT_FALSE(param_write_pending(300));
    EXPECT_TRUE(param_read_pending(0));
    EXPECT_TRUE(param_read_pending(10));
    EXPECT_TRUE(param_read_pending(PARAM_LAST));
}

TEST_F(inbound, recall_ack_skips_meters_while_locked) {
    // With the unlock screen up, id 10 is left out of the read that follows a recall, whereas the
    // test above finds it pending. Id 54 is requested all the same.
    table_hooks.locked = true;
    mode_recall_start(2);
    feed(MSG_MODE_RECALL, {2});
    EXPECT_FALSE(param_read_pending(10));
    EXPECT_TRUE(param_read_pending(54));
}

TEST_F(inbound, save_ack_clears_any_pending_save) {
    // Unlike a recall, a save is settled whatever mode the answer names: 9 ends the save of 4.
    mode_save_start(4);
    feed(MSG_MODE_SAVE, {9});
    EXPECT_EQ(mode_save_pending(), 0);
    EXPECT_TRUE(mode_save_succeeded());
}

struct name_case {
    const char* name;
    uint8_t type;
    uint8_t number;
    std::string text;
    int stored_number;  // -1: nothing stored
    std::string stored;
};

// 26 letters, 10 digits and 4 more letters; the 31 characters kept end with the digit 4. It must
// be defined before name_cases, whose rows use it while the globals are initialised in order.
const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// The rows test the edges of both ranges: modes run from 1 to 16 and strip slots from 0 to 63, so
// 0, 17 and 64 fall just outside. An empty name is valid and replaces the old one.
const name_case name_cases[] = {
    {"mode_name_stored", MSG_MODE_NAME_READ, 3, "Live", 3, "Live"},
    {"mode_0_changes_nothing", MSG_MODE_NAME_READ, 0, "X", -1, ""},
    {"mode_17_changes_nothing", MSG_MODE_NAME_READ, 17, "X", -1, ""},
    {"mode_name_of_40_keeps_31", MSG_MODE_NAME_READ, 16, forty, 16, forty.substr(0, 31)},
    {"empty_mode_name", MSG_MODE_NAME_READ, 1, "", 1, ""},
    {"strip_name_stored", MSG_STRIP_NAME_READ, 0, "Kick", 0, "Kick"},
    {"strip_name_of_40_keeps_31", MSG_STRIP_NAME_READ, 63, forty, 63, forty.substr(0, 31)},
    {"strip_slot_64_changes_nothing", MSG_STRIP_NAME_READ, 64, "X", -1, ""},
};

class names : public engine_test, public ::testing::WithParamInterface<name_case> {};

TEST_P(names, arrive) {
    const name_case& c = GetParam();
    const bool mode = c.type == MSG_MODE_NAME_READ;
    if (mode)
        mode_names_reread();
    else
        strip_names_reread();
    feed(c.type, text_payload(c.text, {c.number}));
    const std::string hook = mode ? "mode_name_changed " : "strip_name_changed ";
    if (c.stored_number < 0) {
        // A number out of range must not land in another entry, so the mode names still have to be
        // their defaults. Frames may be sent, as the reread asks for names, but a hook line fails
        // the test.
        for (int m = 1; m <= 16; ++m)
            EXPECT_EQ(std::string(mode_name(m)), "模式" + std::to_string(m));
        for (const std::string& l : log.lines)
            EXPECT_EQ(l.rfind("send", 0), 0u) << l;
        return;
    }
    EXPECT_EQ(std::string(mode ? mode_name(c.stored_number) : strip_name(c.stored_number)),
              c.stored);
    EXPECT_TRUE(log.has(hook + std::to_string(c.stored_number) + " " + c.stored));
}

INSTANTIATE_TEST_SUITE_P(types_4_and_46, names, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A name answer that crosses a name typed here keeps the typed one: the write carries it out.
TEST_F(inbound, a_name_answer_crossing_a_pending_name_write_keeps_the_typed_name) {
    for (const bool mode : {true, false}) {
        SCOPED_TRACE(mode ? "mode name" : "strip name");
        clear();
        if (mode) {
            // Reading starts before the name is typed, so a read and a write of the same entry are
            // both open when the empty answer comes in.
            mode_names_reread();
            mode_name_set(3, "Show");
        } else {
            strip_names_reread();
            strip_name_set(0, "Lead vox");
        }
        feed(mode ? MSG_MODE_NAME_READ : MSG_STRIP_NAME_READ,
             text_payload("", {static_cast<uint8_t>(mode ? 3 : 0)}));
        EXPECT_EQ(std::string(mode ? mode_name(3) : strip_name(0)), mode ? "Show" : "Lead vox");
        for (int k = 0; k < 3; ++k)
            tick();
        const auto writes = link.of_type(mode ? MSG_MODE_NAME_WRITE : MSG_STRIP_NAME_WRITE);
        ASSERT_FALSE(writes.empty());
        const bytes& w = writes.front();
        // A name write carries the entry's number at index 3, so its text starts at 4.
        EXPECT_EQ(std::string(w.begin() + 4, w.end() - 2), mode ? "Show" : "Lead vox");
    }
}

TEST_F(inbound, name_write_acks_clear_their_bits) {
    mode_name_set(2, "A");
    strip_name_set(5, "B");
    // The entries 3 and 6 are not the ones written, and 40 and 95 lie outside the ranges, so none
    // of these may settle entries 2 and 5.
    feed(MSG_MODE_NAME_WRITE, {3});
    feed(MSG_STRIP_NAME_WRITE, {6});
    feed(MSG_MODE_NAME_WRITE, {40});
    feed(MSG_STRIP_NAME_WRITE, {95});
    // Still pending: the acks named other entries, so the retry goes out.
    clear();
    // Seven ticks are 140 ms, in which each write is repeated exactly once.
    for (int i = 0; i < 7; ++i)
        tick();
    EXPECT_EQ(link.of_type(MSG_MODE_NAME_WRITE).size(), 1u);
    EXPECT_EQ(link.of_type(MSG_STRIP_NAME_WRITE).size(), 1u);
    feed(MSG_MODE_NAME_WRITE, {2});
    feed(MSG_STRIP_NAME_WRITE, {5});
    clear();
    for (int i = 0; i < 30; ++i)
        tick();
    EXPECT_TRUE(link.of_type(MSG_MODE_NAME_WRITE).empty());
    EXPECT_TRUE(link.of_type(MSG_STRIP_NAME_WRITE).empty());
}

// ---- Wi-Fi list and key=value replies ----

TEST_F(inbound, wifi_list_takes_the_names_the_frame_really_holds) {
    // The count byte promises three names, but the list ends up with two, as a name is taken only
    // when its closing zero lies inside the payload.
    bytes p = {3};
    for (const char* n : {"Home", "Studio"}) {
        p.insert(p.end(), n, n + std::strlen(n));
        p.push_back(0);
    }
    p.insert(p.end(), {'c', 'u', 't'});  // third name not ended inside the frame
    feed(MSG_WIFI_LIST, p);
    EXPECT_EQ(hooks.wifi, (std::vector<std::string>{"Home", "Studio"}));
}

TEST_F(inbound, query_reply_unnamed_device_is_given_the_product_name) {
    // A device that reports itself as unnamed is sent the product name, which is also shown at
    // once without waiting for a reply.
    feed(MSG_KV_QUERY, text_payload("DEVNAME=unnamed\nFW_VER=1.2\nFW_BUILD=77\nAP_SSID=Mixer"));
    auto cmds = link.of_type(MSG_KV_COMMAND);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(payload_text(cmds[0]), "DEVNAME=QX-R90");
    EXPECT_TRUE(log.has("device_name_show QX-R90"));
    EXPECT_TRUE(log.has("firmware_show 1.2"));
    EXPECT_TRUE(log.has("network_apply AP_SSID=Mixer"));
    EXPECT_EQ(log.lines.size(), 4u);  // FW_BUILD is ignored
}

TEST_F(inbound, query_reply_named_device_is_shown_as_is) {
    feed(MSG_KV_QUERY, text_payload("DEVNAME=FOH\n"));
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(log.has("device_name_show FOH"));
}

struct result_case {
    const char* name;
    std::string text;
    // The complete log expected, so an empty list means neither a hook call nor a frame sent back.
    std::vector<std::string> events;
};

// The keys may come in either order, as the reset row shows. For a password change a missing
// RESULT counts as a refusal, whereas network settings without one count as saved. Without a CMD,
// a RESULT other than OK is passed on as the reason, even if no setting comes with it.
const result_case result_cases[] = {
    {"password_changed", "CMD=CHGPWD\nRESULT=OK", {"password_changed 1"}},
    {"password_refused", "CMD=CHGPWD\nRESULT=FAIL", {"password_changed 0"}},
    {"password_without_result", "CMD=CHGPWD", {"password_changed 0"}},
    {"lock_refused", "CMD=CHGLOCK\nRESULT=FAIL", {"lock_result 0"}},
    {"lock_accepted", "CMD=CHGLOCK\nRESULT=OK", {"lock_result 1"}},
    {"reset_done", "RESULT=OK\nCMD=RESET", {"factory_reset_done"}},
    {"reset_failed_is_silent", "CMD=RESET\nRESULT=FAIL", {}},
    {"other_command_is_silent", "CMD=OTHER\nRESULT=OK", {}},
    {"network_settings_saved", "ETH_DHCP=on\nETH_IP=0.0.0.0", {"network_saved"}},
    {"network_settings_saved_with_result", "ETH_DHCP=on\nRESULT=OK", {"network_saved"}},
    {"network_settings_refused", "ETH_DHCP=on\nRESULT=FAIL", {"network_save_failed FAIL"}},
    {"network_settings_refused_with_reason", "RESULT=BUSY\n", {"network_save_failed BUSY"}},
    {"device_name_reply_is_silent", "DEVNAME=FOH", {}},
};

class command_result : public engine_test, public ::testing::WithParamInterface<result_case> {};

TEST_P(command_result, shows) {
    feed(MSG_KV_COMMAND, text_payload(GetParam().text));
    EXPECT_EQ(log.lines, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(type_58, command_result, ::testing::ValuesIn(result_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Scene transfer ----

TEST_F(inbound, scene_values_are_taken_for_the_expected_scene_and_index_only) {
    // Asks for 30 values of scene 4 from index 2600. An answer starts with scene, count and first
    // index: 0x0A 0x28 is 2600 and 0x0A 0x29 is 2601, so the second frame fails on its index
    // alone.
    scene_read_request(4, 2600, 30);
    clear();
    feed(MSG_SCENE_READ, {5, 2, 0x0A, 0x28, 0, 1, 0, 2});  // other scene
    EXPECT_FALSE(scene_arrived(MSG_SCENE_READ));
    feed(MSG_SCENE_READ, {4, 2, 0x0A, 0x29, 0, 1, 0, 2});  // other first index
    EXPECT_FALSE(scene_arrived(MSG_SCENE_READ));
    bytes p = {4, 30, 0x0A, 0x28};
    for (int i = 0; i < 30; ++i)
        p.insert(p.end(), {0x10, static_cast<uint8_t>(i)});
    feed(MSG_SCENE_READ, p);
    EXPECT_TRUE(scene_arrived(MSG_SCENE_READ));
    // The 30 values would fill 2600 to 2629. Index 2618 takes the nineteenth, 0x1012, and the
    // eleven after it are not stored.
    EXPECT_EQ(scene_buffer()[2600], 0x1000);
    EXPECT_EQ(scene_buffer()[2618], 0x1012);  // 2619.. dropped
}

TEST_F(inbound, scene_values_count_is_trusted_only_as_far_as_the_frame_reaches) {
    scene_read_request(1, 0, 60);
    // The count says 60 but the frame holds one value. Reading on would take the checksum for
    // data, so index 1 must keep its 0. The chunk still counts as arrived.
    feed(MSG_SCENE_READ, {1, 60, 0, 0, 0x12, 0x34});
    EXPECT_TRUE(scene_arrived(MSG_SCENE_READ));
    EXPECT_EQ(scene_buffer()[0], 0x1234);
    EXPECT_EQ(scene_buffer()[1], 0);
}

TEST_F(inbound, scene_acknowledgements_set_their_arrived_flags) {
    // An acknowledgement must name the same scene and first index as the chunk. The one for index
    // 60 belongs to a different chunk than the one sent from 120.
    scene_write_chunk(2, 120, 60);
    feed(MSG_SCENE_WRITE, {2, 60, 0, 60});
    EXPECT_FALSE(scene_arrived(MSG_SCENE_WRITE));
    feed(MSG_SCENE_WRITE, {2, 60, 0, 120});
    EXPECT_TRUE(scene_arrived(MSG_SCENE_WRITE));

    scene_commit(2);
    feed(MSG_SCENE_COMMIT, {3});
    EXPECT_FALSE(scene_arrived(MSG_SCENE_COMMIT));
    feed(MSG_SCENE_COMMIT, {2});
    EXPECT_TRUE(scene_arrived(MSG_SCENE_COMMIT));

    // A name is matched by scene and slot, so slot 8 does not settle slot 7; the commit above and
    // the title below are matched by scene.
    scene_name_write(2, 7);
    feed(MSG_SCENE_NAME_WRITE, {2, 8});
    EXPECT_FALSE(scene_arrived(MSG_SCENE_NAME_WRITE));
    feed(MSG_SCENE_NAME_WRITE, {2, 7});
    EXPECT_TRUE(scene_arrived(MSG_SCENE_NAME_WRITE));

    scene_title_write(2);
    feed(MSG_SCENE_TITLE_WRITE, {2});
    EXPECT_TRUE(scene_arrived(MSG_SCENE_TITLE_WRITE));
}

TEST_F(inbound, scene_name_and_title_are_cut_to_31) {
    // The text for slot 11 is ignored, since 12 was asked for. Two numbers come before a scene
    // name's text, but only the scene number before a title.
    scene_name_read_request(9, 12);
    feed(MSG_SCENE_NAME_READ, text_payload(forty, {9, 11}));
    EXPECT_FALSE(scene_arrived(MSG_SCENE_NAME_READ));
    feed(MSG_SCENE_NAME_READ, text_payload(forty, {9, 12}));
    EXPECT_TRUE(scene_arrived(MSG_SCENE_NAME_READ));
    EXPECT_EQ(std::string(scene_name(12)), forty.substr(0, 31));

    scene_title_read_request(9);
    feed(MSG_SCENE_TITLE_READ, text_payload("Show 2026", {9}));
    EXPECT_TRUE(scene_arrived(MSG_SCENE_TITLE_READ));
    EXPECT_EQ(std::string(scene_title()), "Show 2026");
}

// ---- Panel events ----

struct panel_case {
    const char* name;
    bytes payload;
    std::vector<std::string> events;  // after the echo
};

// Id 1 carries keys, and ids 55 to 103 carry controls numbered id - 53, so 55 is control 2 and 103
// is control 50. Bit 0x8000 turns a key into a save: 0x8003 saves key 3, while 0x8004 is dropped
// because the mode keys end at 3. Control values are signed, so 0xFFFF arrives as -1. The player
// opens with 2 because the recorder reports source 0.
const panel_case panel_cases[] = {
    {"mode_key_recall", pairs({{1, 2}}), {"mode_key_recall 2"}},
    {"mode_key_save", pairs({{1, 0x8003}}), {"mode_key_save 3"}},
    {"save_flag_beyond_mode_keys", pairs({{1, 0x8004}}), {}},
    {"key_4_player", pairs({{1, 4}}), {"nav_to 6 2"}},
    {"key_5_settings", pairs({{1, 5}}), {"nav_to 7 0"}},
    {"key_6_home", pairs({{1, 6}}), {"nav_to 0 0"}},
    {"key_7_next_layer", pairs({{1, 7}}), {"layer_next"}},
    {"key_above_7_to_pages", pairs({{1, 12}}), {"page_key 12"}},
    {"control_signed", pairs({{55, 0xFFFF}}), {"page_encoder 2 -1"}},
    {"control_1_dropped", pairs({{54, 3}}), {}},
    {"last_control", pairs({{103, 7}}), {"page_encoder 50 7"}},
    {"other_ids_ignored", pairs({{2, 1}, {52, 1}, {104, 1}, {258, 1}}), {}},
};

class panel : public engine_test, public ::testing::WithParamInterface<panel_case> {};

TEST_P(panel, event) {
    const bytes f = make_frame(MSG_PANEL_EVENT, GetParam().payload);
    feed(f);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0], "send 96");
    EXPECT_EQ(link.sent[0], f);
    // Frames sent after the echo are left out, since opening a page may cause some; what remains
    // is the list of hook calls.
    std::vector<std::string> rest;
    for (size_t i = 1; i < log.lines.size(); ++i)
        if (log.lines[i].rfind("send", 0) != 0) rest.push_back(log.lines[i]);
    EXPECT_EQ(rest, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(type_96, panel, ::testing::ValuesIn(panel_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(inbound, panel_key_4_opens_the_player_on_its_own_source) {
    hooks.source = 5;
    feed(MSG_PANEL_EVENT, pairs({{1, 4}}));
    EXPECT_TRUE(log.has("nav_to 6 5"));
    // The page's lamp follows at the next flush.
    EXPECT_TRUE(lamp_get(4));
    // Key 4 opened page 6, and the lit lamp goes by the key's number, not the page's.
    EXPECT_FALSE(lamp_get(6));
}

TEST_F(inbound, panel_input_is_dropped_while_locked_and_keys_while_a_mode_lamp_blinks) {
    table_hooks.locked = true;
    // Two keys and a control share one frame. While locked it is still echoed, but none of its
    // pairs reaches a hook.
    feed(MSG_PANEL_EVENT, pairs({{1, 2}, {1, 9}, {60, 1}}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"send 96"});
    table_hooks.locked = false;
    hooks.blink = true;
    clear();
    // A blinking lamp holds back the keys alone; id 60 still arrives as control 60 - 53 = 7.
    feed(MSG_PANEL_EVENT, pairs({{1, 2}, {1, 9}, {60, 1}}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"send 96", "page_encoder 7 1"}));
}

// ---- Media, ignored types, short frames ----

TEST_F(inbound, media_frames_go_to_the_scanner_whole) {
    // The hook gets the frame and not just the payload: 12 bytes plus 5 of framing make 17.
    feed(MSG_MEDIA, bytes(12, 0x01));
    EXPECT_EQ(log.lines, std::vector<std::string>{"media_frame 17"});
}

TEST_F(inbound, unknown_types_panel_state_acks_and_short_frames_change_nothing) {
    for (uint8_t type : {2, 99, 200})
        feed(type, pairs({{1, 1}}));
    // These types start with a number or a count. With an empty payload the first checksum byte
    // would be read in its place, so the frame must be dropped.
    for (uint8_t type : {MSG_MODE_RECALL, MSG_MODE_NAME_READ, MSG_STRIP_NAME_READ, MSG_SCENE_READ,
                         MSG_SCENE_NAME_READ, MSG_WIFI_LIST})
        feed(type, {});
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(link.sent.empty());
}

// ---- Frames from the byte stream ----

// Frames inside another frame's payload are text written by others: split anywhere, the
// stream yields exactly its two real frames and nothing hidden in them.
TEST_F(inbound, frames_hidden_in_a_frame_split_anywhere_are_never_obeyed) {
    const hostile_stream h = make_hostile_stream();
    const bytes all = h.joined();
    for (size_t cut = 1; cut < all.size(); ++cut) {
        SCOPED_TRACE(cut);
        // One test body covers the cuts, so the core state is reset by hand for each. SetUp()
        // keeps the log, hence the clear; link.sent is kept too, so the check for echoes covers
        // the cuts made so far.
        SetUp();
        log.lines.clear();
        const uint16_t fader_before = param_get(PARAM_MAIN_LEFT_FADER);
        feed(bytes(all.begin(), all.begin() + static_cast<long>(cut)));
        feed(bytes(all.begin() + static_cast<long>(cut), all.end()));
        EXPECT_EQ(param_get(PARAM_MAIN_LEFT_FADER), fader_before);
        EXPECT_EQ(param_get(159), 160);
        EXPECT_EQ(hooks.wifi, h.names);
        EXPECT_FALSE(log.has("factory_reset_done"));
        EXPECT_TRUE(link.of_type(MSG_PARAM_NOTIFY).empty());  // no forged notification echoed
        // Bytes left in the ring would mean that the parser had lost its place or was still
        // waiting for more.
        EXPECT_EQ(ring_count(protocol_ring()), 0);
        if (HasFailure()) break;
    }
}

TEST_F(inbound, frames_split_across_passes_and_noise_are_reassembled) {
    const bytes f = make_frame(MSG_PARAM_READ, pairs({{701, 1}, {702, 2}}));
    bytes first = {0x00, 0x13};
    // After two bytes of noise come the first five of the frame: two leading bytes, the type and
    // the first id. Nothing may be stored until the rest arrives and the checksum can be tested.
    first.insert(first.end(), f.begin(), f.begin() + 5);
    feed(first);
    EXPECT_EQ(param_get(701), 0);
    feed(bytes(f.begin() + 5, f.end()));
    EXPECT_EQ(param_get(701), 1);
    EXPECT_EQ(param_get(702), 2);
}

TEST_F(inbound, bad_crc_is_not_handled) {
    bytes f = make_frame(MSG_PARAM_READ, pairs({{703, 5}}));
    // Damages the checksum and leaves the content intact. Such a frame must not even count as a
    // heartbeat, so the link stays offline.
    f.back() ^= 0xFF;
    feed(f);
    EXPECT_EQ(param_get(703), 0);
    EXPECT_EQ(app.link_online, 0);
}

TEST_F(inbound, received_frame_dump_shows_whole_frames_and_masks_secrets) {
    app.print_received_frames = 1;
    ::testing::internal::CaptureStdout();
    feed(MSG_PARAM_READ, pairs({{703, 5}}));
    feed(MSG_KV_QUERY, text_payload("STA_SSID=stage\nSTA_KEY=hunter2\n"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("R: " + hex(make_frame(MSG_PARAM_READ, pairs({{703, 5}}))) + " ts: ", 0),
              0u)
        << out;
    EXPECT_EQ(out.find("68756E74657232"), std::string::npos) << out;  // "hunter2"
    // The mask keeps the length: seven characters give seven 2A bytes, the newline 0A stays, and
    // two more 2A cover the checksum.
    EXPECT_NE(out.find("5354415F4B45593D2A2A2A2A2A2A2A0A2A2A ts: "), std::string::npos)
        << out;  // "STA_KEY=*******\n", CRC masked
    EXPECT_NE(out.find("73746167650A"), std::string::npos) << out;  // "stage\n" stays
}

// ---- Edge detectors ----

TEST_F(inbound, read_finished_is_reported_once_when_the_last_read_is_answered) {
    param_request(PARAM_END_MARKER);
    protocol_pump();  // the request leaves
    clear();
    feed(MSG_PARAM_READ, pairs({{PARAM_END_MARKER, 0}}));
    protocol_pump();  // the scheduler finds nothing more and clears the flag
    protocol_pump();  // the edge is seen
    EXPECT_TRUE(log.has("loading_box_hide"));
    auto queries = link.of_type(MSG_KV_QUERY);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(payload_text(queries[0]), "DEVNAME=");
    // All 64 strip names are requested, one per tick while each is answered.
    std::vector<int> asked;
    // Seventy ticks leave six to spare, so a slot asked for twice would push the count above 64.
    // Index 3 of a request holds the slot.
    for (int i = 0; i < 70; ++i) {
        link.sent.clear();
        tick();
        for (const bytes& f : link.of_type(MSG_STRIP_NAME_READ)) {
            asked.push_back(f[3]);
            feed(MSG_STRIP_NAME_READ, text_payload("S", {f[3]}));
        }
    }
    ASSERT_EQ(asked.size(), 64u);
    for (int slot = 0; slot < 64; ++slot)
        EXPECT_EQ(asked[static_cast<size_t>(slot)], slot);
    EXPECT_EQ(log.count("strip_names_refresh"), 1);
    // A second quiet period after another read does not report again.
    clear();
    // A single later read also runs empty, but it must not bring the report back; the next test
    // shows that full_read() does.
    param_request(2000);
    protocol_pump();
    feed(MSG_PARAM_READ, pairs({{2000, 1}}));
    protocol_pump();
    protocol_pump();
    EXPECT_FALSE(log.has("loading_box_hide"));
    EXPECT_TRUE(link.of_type(MSG_KV_QUERY).empty());
}

TEST_F(inbound, every_full_read_closes_the_loading_box_when_it_ends) {
    for (int round = 0; round < 2; ++round) {
        full_read();
        clear();
        // Answer reads until the scan has gone past the end marker.
        for (int pass = 0; pass < 200 && !log.has("loading_box_hide"); ++pass) {
            // Should the box stay open, the limit of 200 passes ends the loop and the count below
            // fails.
            tick();
            auto asked = link.of_type(MSG_PARAM_READ);
            link.sent.clear();
            for (const bytes& f : asked) {
                bytes answer;  // each asked id with the value 0
                // A request lists bare ids of two bytes, and the condition stops ahead of the
                // checksum: with one id the frame has 7 bytes, so 3 is taken (5 < 7) and 5 is not
                // (7 < 7).
                for (size_t at = 3; at + 2 < f.size(); at += 2)
                    answer.insert(answer.end(), {f[at], f[at + 1], 0, 0});
                feed(MSG_PARAM_READ, answer);
            }
        }
        EXPECT_EQ(log.count("loading_box_hide"), 1) << "round " << round;
    }
}

TEST_F(inbound, writes_and_strip_name_reads_settling_tell_the_pages) {
    // A write and the strip name reads are open together, and each has its own hook to call when
    // it settles.
    param_store(800, 1);
    strip_names_reread();
    tick();
    feed(MSG_PARAM_WRITE, pairs({{800, 1}}));
    for (int slot = 0; slot < 64; ++slot)
        feed(MSG_STRIP_NAME_READ, text_payload("N", {static_cast<uint8_t>(slot)}));
    // These passes let the engine notice that nothing is open any more. Each hook must be called
    // once for the whole batch, not once per name.
    tick();
    tick();
    EXPECT_EQ(log.count("copy_wait_clear"), 1);
    EXPECT_EQ(log.count("strip_names_refresh"), 1);
}

}  // namespace
