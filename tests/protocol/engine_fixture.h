/*
 * Runs the protocol engine with its link, clock and hooks replaced by objects a test can set and
 * read. A test builds a payload with pairs() or text_payload(); feed() frames it, queues it in the
 * link and runs one pump pass. What the engine does in return ends up in link.sent and in one log
 * shared by the link and the hook recorders, so the order of sends and hook calls can be checked.
 * SetUp() resets the core state before it registers these objects.
 */
#pragma once
// A fresh protocol engine for each test: manual clock, a link that feeds crafted bytes and
// records every frame sent, and recording hooks for the pages and the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "link/frame.h"
#include "model/strip_model.h"
#include "protocol/engine.h"
#include "protocol/media_hooks.h"
#include "protocol/messages.h"
#include "protocol/mode_lock_hooks.h"
#include "protocol/outbound.h"
#include "protocol/page_hooks.h"
#include "protocol/param_table.h"
#include "protocol/system_hooks.h"

using bytes = std::vector<uint8_t>;

// The buffer starts larger than needed and is cut to the length frame_build() returns. A payload
// of 12 bytes gives a frame of 17: two leading bytes, the type at index 2, the payload from index
// 3 and two checksum bytes. The helpers below rely on these positions.
inline bytes make_frame(uint8_t type, const bytes& payload) {
    bytes out(payload.size() + FRAME_OVERHEAD + 8);
    int n = frame_build(out.data(), static_cast<int>(out.size()), type, payload.data(),
                        static_cast<int>(payload.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Ids and values go out high byte first, four bytes a pair: {100, 1234} becomes 00 64 04 D2.
inline bytes pairs(std::initializer_list<param_pair> list) {
    bytes p;
    for (const param_pair& x : list) {
        p.push_back(static_cast<uint8_t>(x.id >> 8));
        p.push_back(static_cast<uint8_t>(x.id));
        p.push_back(static_cast<uint8_t>(x.value >> 8));
        p.push_back(static_cast<uint8_t>(x.value));
    }
    return p;
}

// The head bytes, such as a mode or slot number, come before the text. No zero byte is added, so
// only the frame's length marks where the text ends.
inline bytes text_payload(const std::string& s, std::initializer_list<uint8_t> head = {}) {
    bytes p(head);
    p.insert(p.end(), s.begin(), s.end());
    return p;
}

// Drops the two leading bytes, the type and the checksum. The frame must hold at least from + 2
// bytes, or the range runs backwards.
inline std::string payload_text(const bytes& frame, size_t from = 3) {
    return std::string(frame.begin() + static_cast<long>(from), frame.end() - 2);
}

// What another client can make a data center relay: a full read answer, then a network list
// whose first names are whole frames (a notification moving the main fader, a factory-reset
// result) followed by plain names; together more than one pump pass moves. Names end at a
// zero byte, so the forged frames hold none.
struct hostile_stream {
    bytes read_answer;  // 60 pairs: ids 100..159, each valued id + 1
    bytes wifi_list;
    std::vector<std::string> names;
    uint16_t forged_fader = 0;

    bytes joined() const {
        bytes all = read_answer;
        all.insert(all.end(), wifi_list.begin(), wifi_list.end());
        return all;
    }
};

// The hidden frames are genuine, checksum included, so a parser that looked for frame starts
// inside a payload would accept them.
inline hostile_stream make_hostile_stream() {
    hostile_stream h;
    for (uint16_t id = 100; id < 160; ++id) {
        const bytes p = pairs({{id, static_cast<uint16_t>(id + 1)}});
        h.read_answer.insert(h.read_answer.end(), p.begin(), p.end());
    }
    h.read_answer = make_frame(MSG_PARAM_READ, h.read_answer);
    const auto zero_free = [](const bytes& b) {
        return std::find(b.begin(), b.end(), 0) == b.end();
    };
    bytes notify;
    // Starting at 0x0101 keeps both value bytes above zero; values such as 0x0200, or a checksum
    // with a zero in it, are passed over. A zero would end the name early and cut the hidden frame
    // short.
    for (uint16_t v = 0x0101; v < 0x2000; ++v) {
        notify = make_frame(MSG_PARAM_NOTIFY, pairs({{PARAM_MAIN_LEFT_FADER, v}}));
        h.forged_fader = v;
        if (zero_free(notify)) break;
    }
    bytes reset;
    // Each added newline changes the checksum without adding a key or a value. The text starts at
    // 19 characters and stays below 40, so at most 21 lengths are tried.
    for (std::string text = "CMD=RESET\nRESULT=OK"; text.size() < 40; text += "\n") {
        reset = make_frame(MSG_KV_COMMAND, text_payload(text));
        if (zero_free(reset)) break;
    }
    h.names = {std::string(notify.begin(), notify.end()),
               std::string(reset.begin(), reset.end()),
               "Studio",
               "Backstage network 5G",
               "FOH console network",
               "Venue staff only"};
    bytes list = {static_cast<uint8_t>(h.names.size())};
    for (const std::string& n : h.names) {
        list.insert(list.end(), n.begin(), n.end());
        list.push_back(0);
    }
    h.wifi_list = make_frame(MSG_WIFI_LIST, list);
    return h;
}

// Upper-case hex of the bytes, as the frame dumps print them.
inline std::string hex(const bytes& b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t c : b) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

// Bytes 0x0A 0x28 give 2600. There is no bounds check, so the caller must make sure that at + 1
// lies inside the frame.
inline uint16_t be16_at(const bytes& f, size_t at) {
    return static_cast<uint16_t>(f[at] << 8 | f[at + 1]);
}

// The id/value pairs of a frame.
inline std::vector<param_pair> pairs_of(const bytes& f) {
    std::vector<param_pair> out;
    // Stops ahead of the checksum and leaves out an incomplete last pair. A frame with one pair
    // has 9 bytes: at 3 the test is 7 <= 7, at 7 it is 11 <= 7 and the loop ends.
    for (size_t at = 3; at + 4 <= f.size() - 2; at += 4)
        out.push_back({be16_at(f, at), be16_at(f, at + 2)});
    return out;
}

// Every call of the engine, in order, as text: the frames it sends ("send <type>") and the
// hooks it calls.
struct event_log {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    bool has(const std::string& s) const {
        for (const auto& l : lines)
            if (l == s) return true;
        return false;
    }
    int count(const std::string& s) const {
        int n = 0;
        for (const auto& l : lines)
            n += l == s;
        return n;
    }
};

struct fake_link : protocol_io {
    event_log* log = nullptr;
    bytes incoming;
    std::vector<bytes> sent;
    int peer_clears = 0;

    // Moves everything queued into the engine's ring in one write. The queue is emptied even if
    // that write fails; the bytes are then lost and the engine is told that nothing came.
    int receive(ring_buffer* q) override {
        if (incoming.empty()) return 0;
        const int n = static_cast<int>(incoming.size());
        const int ok = ring_write(q, incoming.data(), n);
        incoming.clear();
        return ok ? n : 0;
    }
    void send(const uint8_t* f, int len) override {
        // The bytes are copied, so the record does not depend on the engine's buffer. The type is
        // read from index 2, so len must be at least 3.
        sent.emplace_back(f, f + len);
        if (log) log->add("send " + std::to_string(f[2]));
        if (app.print_sent_frames) hex_dump("S: ", f, len);
    }
    void peer_clear() override { ++peer_clears; }

    // Returns copies, so a test may clear sent or cause new frames while it walks the result.
    std::vector<bytes> of_type(uint8_t type) const {
        std::vector<bytes> out;
        for (const bytes& f : sent)
            if (f[2] == type) out.push_back(f);
        return out;
    }
};

// One recorder behind all four of the engine's hook interfaces, so that a test reads every
// call in one order. install() puts it behind each of them.
struct recording_hooks : page_hooks, mode_lock_hooks, system_hooks, media_hooks {
    // Must be set before the first hook call, since add() writes through it without a check.
    event_log* log = nullptr;
    bool page = true;
    int page_id = 1;
    int source = 0;
    bool blink = false;
    std::vector<std::string> wifi;

    void install() {
        page_hooks_set(this);
        mode_lock_hooks_set(this);
        system_hooks_set(this);
        media_hooks_set(this);
    }
    void add(std::string s) { log->add(std::move(s)); }

    // ---- page_hooks ----
    bool page_exists() override { return page; }
    int current_page_id() override { return page_id; }
    void nav_to(int p, int arg) override {
        add("nav_to " + std::to_string(p) + " " + std::to_string(arg));
        // From now on current_page_id() answers with the new page, so the engine sees its own
        // navigation take effect.
        page_id = p;
    }
    void layer_next() override { add("layer_next"); }
    void page_key(uint16_t key) override { add("page_key " + std::to_string(key)); }
    void page_encoder(int c, int16_t v) override {
        add("page_encoder " + std::to_string(c) + " " + std::to_string(v));
    }
    void strip_name_changed(int slot, const char* name) override {
        add("strip_name_changed " + std::to_string(slot) + " " + name);
    }
    void mode_name_changed(int mode, const char* name) override {
        add("mode_name_changed " + std::to_string(mode) + " " + name);
    }
    void strip_names_refresh() override { add("strip_names_refresh"); }
    void loading_box_hide() override { add("loading_box_hide"); }
    void identity_notice(const char*) override { add("identity_notice"); }

    // ---- mode_lock_hooks ----
    bool mode_key_recall(int k) override {
        add("mode_key_recall " + std::to_string(k));
        return true;
    }
    bool mode_key_save(int k) override {
        add("mode_key_save " + std::to_string(k));
        return true;
    }
    bool mode_key_blink_running() override { return blink; }
    void lock_state_changed(bool locked) override {
        add(std::string("lock_state_changed ") + (locked ? "1" : "0"));
    }

    // ---- system_hooks ----
    void network_apply(const char* k, const char* v) override {
        add(std::string("network_apply ") + k + "=" + v);
    }
    void network_saved() override { add("network_saved"); }
    void network_save_failed(const char* result) override {
        add(std::string("network_save_failed ") + result);
    }
    void network_wifi_list(std::span<const std::string> names) override {
        // A span does not own its strings, so they are copied for the test to compare later.
        wifi.assign(names.begin(), names.end());
        add("network_wifi_list " + std::to_string(names.size()));
    }
    void device_name_show(const char* n) override { add(std::string("device_name_show ") + n); }
    void firmware_show(const char* v) override { add(std::string("firmware_show ") + v); }
    void password_changed(bool ok) override {
        add(std::string("password_changed ") + (ok ? "1" : "0"));
    }
    void lock_result(bool ok) override { add(std::string("lock_result ") + (ok ? "1" : "0")); }
    void factory_reset_done() override { add("factory_reset_done"); }
    void copy_wait_clear() override { add("copy_wait_clear"); }

    // ---- media_hooks ----
    int player_source() override { return source; }
    void headphone_refresh() override { add("headphone_refresh"); }
    void media_frame(const uint8_t*, int len) override {
        add("media_frame " + std::to_string(len));
    }
};

// The leading :: in mode_recall_pending() selects the engine's free function. Without it the call
// would find this member again and never return.
struct recording_table_hooks : param_hooks {
    event_log* log = nullptr;
    bool locked = false;
    void page_param_changed(uint16_t id, uint16_t value, bool from_dc) override {
        log->add("param_changed " + std::to_string(id) + " " + std::to_string(value) + " " +
                 (from_dc ? "dc" : "read"));
    }
    bool unlock_screen_up() override { return locked; }
    // Wired like the program: the table asks the engine.
    bool mode_recall_pending() override { return ::mode_recall_pending() != 0; }
};

class engine_test : public ::testing::Test {
  protected:
    // Starts far from 0, so a time stamp taken from it cannot be confused with a field still at
    // zero.
    manual_clock clock{100000};
    event_log log;
    fake_link link;
    recording_hooks hooks;
    recording_table_hooks table_hooks;

    // The log pointers are set before the objects are registered, as the hook recorders use theirs
    // unchecked. A second call gives a fresh core state but keeps the frames and log lines
    // recorded so far.
    void SetUp() override {
        core_state_reset();
        link.log = &log;
        hooks.log = &log;
        table_hooks.log = &log;
        protocol_io_set(&link);
        hooks.install();
        param_hooks_set(&table_hooks);
    }
    void TearDown() override { core_state_reset(); }

    // Queues bytes for the next receive step and runs one pump pass.
    void feed(const bytes& b) {
        // Bytes are appended and the clock stays put, so a frame can be fed in pieces over several
        // calls without time passing.
        link.incoming.insert(link.incoming.end(), b.begin(), b.end());
        protocol_pump();
    }
    void feed(uint8_t type, const bytes& payload) { feed(make_frame(type, payload)); }
    // One 20 ms tick of the pump.
    void tick() {
        clock.advance(TICK_PERIOD_MS);
        protocol_pump();
    }
    // Forgets what was recorded, not what the engine holds: pending reads and writes stay, and so
    // do hooks.wifi and link.peer_clears.
    void clear() {
        link.sent.clear();
        log.lines.clear();
    }
};
