/*
 * Drives the sending side of the engine against a fake link and a clock the tests move, and checks
 * which frames leave, when and in what order. A test queues work such as parameter writes, reads,
 * names or a mode recall, runs passes with protocol_pump or tick, and looks at the frames gathered
 * in link.sent. That list grows until it is cleared, so tests empty it before a pass they want to
 * see alone. Reads are paced by passes, resends and names by the 20 ms tick. Commands and one-shot
 * requests leave at once, without a pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "protocol/outbound.h"

namespace {

using outbound = engine_test;

// A frame has three bytes before its payload and two after it, so the last id starts four bytes
// from the end. In a 125-byte frame the index runs from 3 to 121, which gives 60 ids.
std::vector<uint16_t> ids_of(const bytes& f) {
    std::vector<uint16_t> ids;
    for (size_t at = 3; at + 2 < f.size() - 1; at += 2)
        ids.push_back(be16_at(f, at));
    return ids;
}

// Gives each pair as text such as 300=5, so that a failed comparison prints readable ids and
// values.
std::vector<std::string> pair_texts(const bytes& f) {
    std::vector<std::string> out;
    for (const param_pair& p : pairs_of(f))
        out.push_back(std::to_string(p.id) + "=" + std::to_string(p.value));
    return out;
}

// ---- Parameter writes ----

TEST_F(outbound, unacknowledged_write_is_sent_four_times_120_ms_apart_then_dropped) {
    // Nothing answers here, so the attempts fall on ticks 0, 6, 12 and 18 of the forty; the ticks
    // after that would show a fifth.
    param_store(300, 5);
    std::vector<uint32_t> sent_at;
    for (int i = 0; i < 40; ++i) {
        link.sent.clear();
        tick();
        if (!link.of_type(MSG_PARAM_WRITE).empty()) sent_at.push_back(clock.now());
    }
    ASSERT_EQ(sent_at.size(), 4u);
    for (size_t i = 1; i < sent_at.size(); ++i)
        EXPECT_EQ(sent_at[i] - sent_at[i - 1], 120u);
    EXPECT_FALSE(param_write_pending(300));
    EXPECT_FALSE(writes_pending());
}

// A change leaves on the next pass: only writes never sent yet go, each once, sixty pairs a
// frame, and the tick then resends them with four attempts in all, never sooner than 120 ms
// apart.
TEST_F(outbound, fresh_writes_leave_on_the_next_pass_and_keep_their_resend_period) {
    tick();  // the tick deadline runs
    param_store(300, 5);
    tick();            // 300 sent on the tick: a resend, not fresh any more
    clock.advance(7);  // between ticks
    // These are 61 ids, one more than a frame holds, so 460 needs a second frame.
    for (int id = 400; id < 461; ++id)
        param_store(id, static_cast<uint16_t>(id));
    link.sent.clear();
    protocol_pump();
    auto frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);  // sixty pairs; 300 not among them
    EXPECT_EQ(pairs_of(frames[0]).size(), 60u);
    EXPECT_EQ(pairs_of(frames[0]).front().id, 400);
    link.sent.clear();
    protocol_pump();
    EXPECT_TRUE(link.of_type(MSG_PARAM_WRITE).empty()) << "two milliseconds from the last frame";
    // Only 9 ms have passed since the tick, so 460 leaves on a plain pass.
    clock.advance(2);
    protocol_pump();
    frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(pairs_of(frames[0]).size(), 1u);
    EXPECT_EQ(pairs_of(frames[0]).front().value, 460);
    link.sent.clear();
    clock.advance(2);
    protocol_pump();
    EXPECT_TRUE(link.of_type(MSG_PARAM_WRITE).empty()) << "each fresh write goes once";

    // Answers all 62 writes in one frame, each pair echoing its id and value. With nothing left
    // waiting, the write frames that follow can carry only id 500.
    bytes ack = pairs({{300, 5}});
    for (int id = 400; id < 461; ++id) {
        const bytes one = pairs({{static_cast<uint16_t>(id), static_cast<uint16_t>(id)}});
        ack.insert(ack.end(), one.begin(), one.end());
    }
    feed(MSG_PARAM_WRITE, ack);
    ASSERT_FALSE(param_write_pending(300));
    ASSERT_FALSE(param_write_pending(460));

    clock.advance(5);
    param_store(500, 1);
    link.sent.clear();
    protocol_pump();
    ASSERT_EQ(link.of_type(MSG_PARAM_WRITE).size(), 1u);
    // The first attempt leaves between ticks but resends wait for a tick, so the first gap is 120
    // ms rounded up to the next tick, at most 140. The later gaps run from tick to tick and are
    // exactly 120.
    const uint32_t first_at = clock.now();
    std::vector<uint32_t> resent_at;
    for (int i = 0; i < 40; ++i) {
        link.sent.clear();
        tick();
        if (!link.of_type(MSG_PARAM_WRITE).empty()) resent_at.push_back(clock.now());
    }
    ASSERT_EQ(resent_at.size(), 3u);  // four attempts in all
    EXPECT_GE(resent_at[0] - first_at, 120u);
    EXPECT_LE(resent_at[0] - first_at, 140u);
    for (size_t i = 1; i < resent_at.size(); ++i)
        EXPECT_EQ(resent_at[i] - resent_at[i - 1], 120u);
    EXPECT_FALSE(writes_pending());
}

// The first change of an idle id leaves on the next pass; the changes of it that follow before
// the tick go together, with their last value, in the tick's frame. Another idle id is not
// held back by them.
TEST_F(outbound, an_idle_id_leaves_at_once_and_its_later_changes_wait_for_the_tick) {
    // Puts the tick at a known point. The five steps of 3 ms that follow add up to 15 ms, so no
    // tick falls among them.
    tick();
    clear();
    clock.advance(3);
    param_store(300, 1);
    protocol_pump();
    auto frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(pair_texts(frames[0]), (std::vector<std::string>{"300=1"}));
    feed(MSG_PARAM_WRITE, pairs({{300, 1}}));  // acknowledged: idle again
    clear();
    // Id 300 has already left once since the tick, so 2, 3 and 4 wait and each overwrites the one
    // before; the tick then carries only 4.
    for (uint16_t v = 2; v <= 4; ++v) {
        clock.advance(3);
        param_store(300, v);
        protocol_pump();
    }
    EXPECT_TRUE(link.of_type(MSG_PARAM_WRITE).empty()) << "sent once since the tick";
    clock.advance(3);
    param_store(301, 9);
    protocol_pump();
    frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(pair_texts(frames[0]), (std::vector<std::string>{"301=9"}));
    clear();
    // 15 ms have gone by, so this step lands exactly on the tick.
    clock.advance(TICK_PERIOD_MS - 15);
    protocol_pump();  // the tick
    frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(pair_texts(frames[0]), (std::vector<std::string>{"300=4"}));
}

// Random moves over many ids, passes at random spacing, answers mostly prompt, some lost: the
// write frames keep to what the data center relies on, at most 56 in any second and never
// more than five within 5 ms, and every id's last value leaves after its last change.
TEST_F(outbound, write_frames_keep_the_data_centers_rate_under_random_moves) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 rng(26);
    std::uniform_int_distribution<int> gap(0, 6), ids(1000, 1100), burst(1, 4), percent(0, 99);
    std::vector<uint32_t> frame_at;
    std::vector<uint32_t> last_store(PARAM_COUNT, 0), last_sent(PARAM_COUNT, 0);
    const uint32_t start = clock.now();
    // Raised before each store, so no two stores share a value; at most 8000 are made, far from
    // wrapping 16 bits. A sent value equal to the current one therefore means that the last change
    // went out.
    uint16_t value = 1;
    for (int pass = 0; pass < 2000 && clock.now() - start < 6000; ++pass) {
        clock.advance(static_cast<uint32_t>(gap(rng)));
        if (percent(rng) < 70) {
            for (int k = burst(rng); k > 0; --k) {
                const int id = ids(rng);
                param_store(id, ++value);
                last_store[static_cast<size_t>(id)] = clock.now();
            }
        }
        link.sent.clear();
        protocol_pump();
        bytes ack;
        for (const bytes& f : link.of_type(MSG_PARAM_WRITE)) {
            frame_at.push_back(clock.now());
            for (const param_pair& p : pairs_of(f)) {
                // One is added so that a send in the same millisecond as the store counts as
                // later: stored at 100 and sent at 100 is kept as 101. A frame that carries an
                // older value does not count.
                if (p.value == param_get(p.id)) last_sent[p.id] = clock.now() + 1;
                const bytes one = pairs({p});
                // On average one pair in ten gets no answer, which brings resends in among the
                // fresh writes.
                if (percent(rng) < 90) ack.insert(ack.end(), one.begin(), one.end());
            }
        }
        if (!ack.empty()) {
            const bytes f = make_frame(MSG_PARAM_WRITE, ack);
            // The answer waits in the link until a later pass reads it, so the engine goes on for
            // a while without it.
            link.incoming.insert(link.incoming.end(), f.begin(), f.end());
        }
    }
    // Ten ticks span 200 ms, more than one resend period, so an id held back by the 120 ms wait
    // still gets its turn.
    for (int t = 0; t < 10; ++t) {  // the last changes leave on the ticks
        link.sent.clear();
        tick();
        for (const bytes& f : link.of_type(MSG_PARAM_WRITE)) {
            frame_at.push_back(clock.now());
            for (const param_pair& p : pairs_of(f))
                if (p.value == param_get(p.id)) last_sent[p.id] = clock.now() + 1;
        }
    }
    // A run with few frames would meet the rate limits without testing them.
    ASSERT_GT(frame_at.size(), 200u);
    size_t most_in_second = 0, most_in_5ms = 0;
    for (size_t i = 0; i < frame_at.size(); ++i) {
        // For each frame, j and k move to the first frame outside a window that starts with it, so
        // j - i and k - i count the frames within 1000 ms and within 5 ms, the first one included.
        size_t j = i, k = i;
        while (j < frame_at.size() && frame_at[j] - frame_at[i] < 1000)
            ++j;
        while (k < frame_at.size() && frame_at[k] - frame_at[i] < 5)
            ++k;
        most_in_second = std::max(most_in_second, j - i);
        most_in_5ms = std::max(most_in_5ms, k - i);
    }
    EXPECT_LE(most_in_second, 56u);
    EXPECT_LE(most_in_5ms, 5u);
    for (int id = 1000; id <= 1100; ++id) {
        // Zero marks an id that the random moves did not touch.
        if (last_store[static_cast<size_t>(id)] == 0) continue;
        EXPECT_GT(last_sent[static_cast<size_t>(id)], last_store[static_cast<size_t>(id)])
            << "id " << id;
    }
}

// The last attempt is awaited one resend period; unanswered, the value is read back, so the
// surface shows what the mixer really holds.
TEST_F(outbound, a_write_given_up_is_read_back_unless_answered_or_written_again) {
    struct row {
        const char* name;
        int answer_at;   // tick of an acknowledgement after the last attempt, -1 none
        int rewrite_at;  // tick of a newer write of the same id, -1 none
        bool read_back;
    } rows[] = {
        {"never answered", -1, -1, true},
        {"answered after the last attempt", 20, -1, false},
        {"written again meanwhile", -1, 20, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Called by hand so that each row starts with a fresh engine; the count of writes given up
        // must be 0 again for the later rows.
        SetUp();
        app.print_sent_frames = 1;
        param_store(300, 5);
        int read_at = -1;
        ::testing::internal::CaptureStdout();
        for (int t = 0; t < 30; ++t) {
            // Tick 20 lies between the last attempt on tick 18 and the giving up on tick 24. A
            // rewrite there starts a new set of attempts, which cannot run out within the 30
            // ticks.
            if (t == r.answer_at) feed(MSG_PARAM_WRITE, pairs({{300, 5}}));
            if (t == r.rewrite_at) param_store(300, 6);
            link.sent.clear();
            tick();
            // The read is not answered either and gets retried, so only its first sighting is
            // kept.
            for (const bytes& f : link.of_type(MSG_PARAM_READ))
                if (read_at < 0 && ids_of(f) == std::vector<uint16_t>{300}) read_at = t;
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        // Last attempt on tick 18, given up 6 ticks later; the read leaves on the next pass.
        EXPECT_EQ(read_at, r.read_back ? 25 : -1);
        EXPECT_EQ(writes_given_up(), r.read_back ? 1u : 0u);
        EXPECT_EQ(out.find("write given up: id 300 (1 in all)\n") != std::string::npos,
                  r.read_back);
    }
}

TEST_F(outbound, a_name_write_given_up_is_read_back) {
    strip_name_set(7, "Kick");
    mode_name_set(3, "Live");
    std::vector<int> strip_reads, mode_reads;
    // Names follow the same rule as parameters: the attempts run out, then the name is asked for
    // again.
    for (int t = 0; t < 40; ++t) {
        link.sent.clear();
        tick();
        // Byte 3, the first of the payload, holds the strip number here and the mode number below.
        for (const bytes& f : link.of_type(MSG_STRIP_NAME_READ))
            strip_reads.push_back(f[3]);
        for (const bytes& f : link.of_type(MSG_MODE_NAME_READ))
            mode_reads.push_back(f[3]);
    }
    // As the list is cleared before each tick, it holds just the last tick's frames here.
    EXPECT_EQ(link.of_type(MSG_STRIP_NAME_WRITE).size(), 0u) << "four attempts, then silence";
    // Read back (and retried like any unanswered read), nothing else asked for.
    ASSERT_FALSE(strip_reads.empty());
    EXPECT_EQ(std::count(strip_reads.begin(), strip_reads.end(), 7), std::ssize(strip_reads));
    ASSERT_FALSE(mode_reads.empty());
    EXPECT_EQ(std::count(mode_reads.begin(), mode_reads.end(), 3), std::ssize(mode_reads));
    // One for the strip name and one for the mode name: both share a counter with the parameter
    // writes.
    EXPECT_EQ(writes_given_up(), 2u);
}

TEST_F(outbound, sixty_pairs_per_frame_and_sixty_looks_per_scan) {
    // These are 61 ids, so one is left over when the first frame is full.
    for (int id = 1000; id <= 1060; ++id)
        param_store(id, static_cast<uint16_t>(id));
    tick();
    auto frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    // 60 pairs of 4 bytes make 240, and the framing adds 5.
    EXPECT_EQ(frames[0].size(), 245u);
    auto sent = pairs_of(frames[0]);
    ASSERT_EQ(sent.size(), 60u);
    EXPECT_EQ(sent.front().id, 1000);
    EXPECT_EQ(sent.back().id, 1059);
    EXPECT_EQ(sent.back().value, 1059);

    // The waiting first sixty use up the tick's next scan; the sixty-first, never sent yet,
    // leaves on the pass all the same.
    link.sent.clear();
    tick();
    frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    auto rest = pairs_of(frames[0]);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].id, 1060);

    // Still waiting, the sixty hold the scan until they settle: nothing else leaves on it.
    link.sent.clear();
    tick();
    EXPECT_TRUE(link.of_type(MSG_PARAM_WRITE).empty());
}

TEST_F(outbound, write_carries_the_value_current_at_send_time) {
    // The frame takes what the table holds when it is built, not what it held when the write was
    // queued, so the quiet change in between is what leaves.
    param_store(400, 1);
    param_set_quiet(400, 2);
    tick();
    auto frames = link.of_type(MSG_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(pairs_of(frames[0])[0].value, 2);
}

// ---- Parameter reads ----

TEST_F(outbound, reads_and_fresh_writes_leave_on_every_pass_resends_on_the_tick) {
    protocol_pump();  // first tick
    clear();
    param_store(300, 1);
    param_request(100);
    protocol_pump();  // same millisecond: no tick
    EXPECT_EQ(link.of_type(MSG_PARAM_READ).size(), 1u);
    EXPECT_EQ(link.of_type(MSG_PARAM_WRITE).size(), 1u);
    clear();
    // 19 ms and then 1 more reach the tick. The list is not cleared between the two passes, so
    // neither of them may carry 300.
    clock.advance(19);
    protocol_pump();
    clock.advance(1);
    protocol_pump();  // the tick: 300 waits for its resend
    EXPECT_TRUE(link.of_type(MSG_PARAM_WRITE).empty());
}

// Four attempts a round, every sixth pass, for READ_ROUNDS rounds; then given up and counted.
TEST_F(outbound, unanswered_read_is_retried_every_sixth_pass_for_four_rounds_of_four) {
    // The clock stands still throughout: reads are paced by the number of passes, not by time.
    param_request(100);
    std::vector<int> passes;
    // 30 passes more than the attempts need, room for five further ones should the giving up fail.
    for (int pass = 0; pass < 6 * 4 * READ_ROUNDS + 30; ++pass) {
        link.sent.clear();
        protocol_pump();
        if (!link.of_type(MSG_PARAM_READ).empty()) passes.push_back(pass);
    }
    // One unbroken series: the first round falls on passes 0, 6, 12 and 18 and the second starts
    // on 24, with no longer pause between rounds.
    std::vector<int> expected;
    for (int k = 0; k < 4 * READ_ROUNDS; ++k)
        expected.push_back(6 * k);
    EXPECT_EQ(passes, expected);
    EXPECT_FALSE(param_read_pending(100));
    EXPECT_FALSE(reads_pending());
    EXPECT_EQ(reads_given_up(), 1u);
}

// An answer ends the rounds: a later request starts from the first round again.
TEST_F(outbound, an_answered_read_starts_its_next_request_with_all_rounds) {
    param_request(100);
    // Four attempts of six passes each make a round, so this leaves the request at the start of
    // its last one.
    for (int pass = 0; pass < 6 * 4 * (READ_ROUNDS - 1); ++pass)
        protocol_pump();
    ASSERT_TRUE(param_read_pending(100)) << "in its last round";
    feed(make_frame(MSG_PARAM_READ, pairs({{100, 7}})));
    protocol_pump();
    ASSERT_FALSE(param_read_pending(100));
    param_request(100);
    int sent = 0;
    for (int pass = 0; pass < 6 * 4 * READ_ROUNDS + 30; ++pass) {
        link.sent.clear();
        protocol_pump();
        sent += static_cast<int>(link.of_type(MSG_PARAM_READ).size());
    }
    // A full set again. Had the used rounds been carried over, only the last round's four attempts
    // would follow.
    EXPECT_EQ(sent, 4 * READ_ROUNDS);
    EXPECT_EQ(reads_given_up(), 1u);
}

TEST_F(outbound, lock_state_leads_every_read_frame_it_is_due_in) {
    for (int id = 2280; id < 2300; ++id)
        param_request(id);
    // Numbers of the passes whose read frame starts with the lock state.
    std::vector<int> with_lock;
    for (int pass = 0; pass < 10; ++pass) {
        link.sent.clear();
        protocol_pump();
        for (const bytes& f : link.of_type(MSG_PARAM_READ)) {
            auto ids = ids_of(f);
            EXPECT_LE(ids.size(), 60u);
            // Checked from index 1 on: the lock state may stand first in a frame and nowhere else.
            for (size_t i = 1; i < ids.size(); ++i)
                EXPECT_NE(ids[i], PARAM_LOCK_STATE);
            if (!ids.empty() && ids[0] == PARAM_LOCK_STATE) with_lock.push_back(pass);
        }
    }
    // Stepped twice per pass, its wait runs out twice as fast as the others'.
    EXPECT_EQ(with_lock, (std::vector<int>{0, 3, 6, 9}));
}

TEST_F(outbound, read_frame_holds_at_most_sixty_ids_and_answers_release_the_next) {
    for (int id = 0; id < 130; ++id)
        param_request(id);
    // The frame is full at 60 ids of 2 bytes, which with 5 bytes of framing makes 125; the other
    // 70 ids have to wait.
    protocol_pump();
    auto frames = link.of_type(MSG_PARAM_READ);
    ASSERT_EQ(frames.size(), 1u);
    auto ids = ids_of(frames[0]);
    ASSERT_EQ(ids.size(), 60u);
    EXPECT_EQ(frames[0].size(), 125u);
    bytes answer;
    // Every id asked for gets an answer, so none is left to retry and the next frame starts at id
    // 60.
    for (uint16_t id : ids) {
        bytes one = pairs({{id, 0}});
        answer.insert(answer.end(), one.begin(), one.end());
    }
    link.sent.clear();
    feed(MSG_PARAM_READ, answer);  // the same pass sends the next batch
    frames = link.of_type(MSG_PARAM_READ);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ids_of(frames[0]).front(), 60);
}

// ---- Tick timing ----

// Ticks run by one pass, counted by the strip-name reads it sends: one per tick while the
// 64 slots are being read.
int pass_ticks(fake_link& link) {
    // Cleared first, so that the count covers this pass alone. The pass's other frames stay in the
    // list, and a caller may look at them afterwards.
    link.sent.clear();
    protocol_pump();
    return static_cast<int>(link.of_type(MSG_STRIP_NAME_READ).size());
}

TEST_F(outbound, ticks_keep_their_20_ms_period_whatever_the_spacing_of_the_passes) {
    struct row {
        const char* name;
        std::vector<uint32_t> gaps;  // between passes, repeated
    } rows[] = {
        {"every 20 ms", {20}},           {"19 then 21 ms", {19, 21}}, {"21 then 19 ms", {21, 19}},
        {"19, 19, 22 ms", {19, 19, 22}}, {"woken every 7 ms", {7}},   {"late, every 50 ms", {50}},
        {"90 ms stalls", {90, 10, 3}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        clock.set(0xFFFFFE00u);  // every row runs across the wrap of the tick counter
        protocol_reset();
        strip_names_reread();
        param_store(300, 5);  // never acknowledged: sent on ticks 0, 6, 12 and 18
        // Times are kept as unsigned differences from this point, which stay right when the clock
        // wraps 512 ms into the run.
        const uint32_t start = clock.now();
        std::vector<uint32_t> passes, writes_at;
        int ticks = 0;
        for (size_t i = 0; i < 400; ++i) {
            if (i > 0) clock.advance(r.gaps[(i - 1) % r.gaps.size()]);
            // 1200 ms hold 61 ticks, within the 64 slots that the counting relies on.
            if (clock.now() - start > 1200) break;
            passes.push_back(clock.now() - start);
            const int n = pass_ticks(link);
            EXPECT_LE(n, static_cast<int>(TICK_CATCH_UP_MAX));
            ticks += n;
            if (!link.of_type(MSG_PARAM_WRITE).empty()) writes_at.push_back(clock.now() - start);
        }
        // The added one is the tick at time 0. Passes every 7 ms end at 1197, and 1197 / 20 + 1
        // gives 60.
        EXPECT_EQ(ticks, static_cast<int>(passes.back() / TICK_PERIOD_MS) + 1);
        // Each attempt leaves with the first pass at or after its 120 ms mark.
        std::vector<uint32_t> expected;
        // With passes every 50 ms the marks 0, 120, 240 and 360 give 0, 150, 250 and 400. The
        // marks count from the first attempt, so an attempt that leaves late does not push back
        // the next.
        for (uint32_t mark = 0; mark <= 360; mark += 120)
            expected.push_back(*std::lower_bound(passes.begin(), passes.end(), mark));
        EXPECT_EQ(writes_at, expected);
    }
}

TEST_F(outbound, a_late_pass_catches_up_at_most_five_ticks_then_starts_the_period_again) {
    struct row {
        int32_t gap;            // since the pass of the first tick; < 0: the clock set back
        int ticks;              // run by the late pass
        uint32_t to_next_tick;  // from the late pass
    } rows[] = {
        {19, 0, 1},  {20, 1, 20},  {39, 1, 1},   {40, 2, 20},    {50, 2, 10},    {100, 5, 20},
        {119, 5, 1}, {120, 5, 20}, {130, 5, 20}, {10000, 5, 20}, {-1000, 1, 20},
    };
    // After 50 ms two ticks have run and the next is due at 60, 10 ms on. After 119 ms five have
    // run and the sixth is 1 ms away. At 120 six are due, but only five run and the period starts
    // again, so the next takes a full 20 ms. A clock set back gives one tick and a new period.
    for (const row& r : rows) {
        SCOPED_TRACE(r.gap);
        protocol_reset();
        strip_names_reread();
        // The first pass after a reset runs a tick at once, and the gap is counted from it.
        ASSERT_EQ(pass_ticks(link), 1);
        // A negative gap becomes a huge unsigned step, which wraps the 32-bit clock back by that
        // amount.
        clock.advance(static_cast<uint32_t>(r.gap));
        EXPECT_EQ(pass_ticks(link), r.ticks);
        uint32_t waited = 0;
        int next = 0;
        // Bounded at two periods, so that a tick which does not come fails the test and does not
        // hang it.
        while (next == 0 && waited < 2 * TICK_PERIOD_MS) {
            clock.advance(1);
            ++waited;
            next = pass_ticks(link);
        }
        EXPECT_EQ(next, 1);
        EXPECT_EQ(waited, r.to_next_tick);
    }
}

// ---- Tick order ----

TEST_F(outbound, one_pass_sends_in_the_fixed_order) {
    // Eight kinds of work wait at once and each has one frame to send, so a change in the order of
    // the senders shows up here.
    param_request(100);
    param_store(300, 1);
    mode_recall_start(1);
    mode_save_start(2);
    mode_names_reread();
    mode_name_set(3, "X");
    strip_names_reread();
    strip_name_set(4, "Y");
    protocol_pump();
    std::vector<int> types;
    for (const bytes& f : link.sent)
        types.push_back(f[2]);
    EXPECT_EQ(types, (std::vector<int>{6, 3, 1, 17, 4, 16, 46, 47}));
}

// ---- Modes ----

TEST_F(outbound, unacknowledged_recall_is_sent_three_times_about_two_seconds_apart) {
    mode_recall_start(3);
    std::vector<uint32_t> sent_at;
    // 400 ticks reach well past the third attempt, 202 ticks after the first, and past the wait
    // that follows it.
    for (int i = 0; i < 400; ++i) {
        link.sent.clear();
        tick();
        for (const bytes& f : link.of_type(MSG_MODE_RECALL)) {
            EXPECT_EQ(f[3], 3);
            sent_at.push_back(clock.now());
        }
    }
    ASSERT_EQ(sent_at.size(), 3u);
    // 101 ticks of 20 ms are 2020 ms.
    EXPECT_EQ(sent_at[1] - sent_at[0], 101u * TICK_PERIOD_MS);
    EXPECT_EQ(sent_at[2] - sent_at[1], 101u * TICK_PERIOD_MS);
    // 0 stands for no recall; the mode numbers themselves start at 1.
    EXPECT_EQ(mode_recall_pending(), 0);
}

TEST_F(outbound, save_while_saving_is_ignored_recall_always_restarts) {
    mode_save_start(2);
    // Ignored: the first save is still under way and mode 2 stays the pending one.
    mode_save_start(5);
    EXPECT_EQ(mode_save_pending(), 2);
    mode_recall_start(2);
    tick();
    ASSERT_EQ(link.of_type(MSG_MODE_RECALL).size(), 1u);
    link.sent.clear();
    // Takes the place of the recall of mode 2, which was sent but not answered, and leaves on the
    // next tick without serving out the other's wait.
    mode_recall_start(4);
    tick();
    auto frames = link.of_type(MSG_MODE_RECALL);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][3], 4);
}

TEST_F(outbound, recall_and_save_clear_their_success_flags) {
    // The flags belong to the latest request. If a start left them set, the last success would be
    // taken for the new one's.
    mode_recall_start(1);
    feed(MSG_MODE_RECALL, {1});
    ASSERT_TRUE(mode_recall_succeeded());
    mode_recall_start(1);
    EXPECT_FALSE(mode_recall_succeeded());
    mode_save_start(1);
    feed(MSG_MODE_SAVE, {1});
    ASSERT_TRUE(mode_save_succeeded());
    mode_save_start(1);
    EXPECT_FALSE(mode_save_succeeded());
}

// ---- Names ----

TEST_F(outbound, name_transfers_send_one_frame_per_tick_with_their_payloads) {
    mode_name_set(3, "Live");
    strip_name_set(7, "Kick");
    mode_names_reread();
    // The transfers run side by side: within one tick each kind sends a single frame of its own,
    // and the reading begins with mode 1.
    tick();
    ASSERT_EQ(link.of_type(MSG_MODE_NAME_WRITE).size(), 1u);
    EXPECT_EQ(link.of_type(MSG_MODE_NAME_WRITE)[0], make_frame(16, text_payload("Live", {3})));
    EXPECT_EQ(link.of_type(MSG_STRIP_NAME_WRITE)[0], make_frame(47, text_payload("Kick", {7})));
    ASSERT_EQ(link.of_type(MSG_MODE_NAME_READ).size(), 1u);
    EXPECT_EQ(link.of_type(MSG_MODE_NAME_READ)[0], make_frame(4, {1}));
    link.sent.clear();
    tick();
    ASSERT_EQ(link.of_type(MSG_MODE_NAME_READ).size(), 1u);
    // The reading moves on to mode 2 although mode 1 has not been answered.
    EXPECT_EQ(link.of_type(MSG_MODE_NAME_READ)[0][3], 2);
}

TEST_F(outbound, names_are_cut_to_31_bytes_on_a_character_boundary) {
    mode_name_set(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // 26 letters and 5 digits make the 31 bytes.
    EXPECT_EQ(std::string(mode_name(1)), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    std::string chinese;
    for (int i = 0; i < 12; ++i)
        chinese += "模";  // 36 bytes
    strip_name_set(2, chinese.c_str());
    // Each character takes 3 bytes, so a cut at 31 would split the eleventh; it falls back to 30,
    // ten whole characters.
    EXPECT_EQ(std::string(strip_name(2)), chinese.substr(0, 30));
    mode_name_set(0, "X");
    mode_name_set(17, "X");
    strip_name_set(64, "X");
    tick();
    EXPECT_EQ(link.of_type(MSG_MODE_NAME_WRITE).size(), 1u);
    EXPECT_EQ(link.of_type(MSG_STRIP_NAME_WRITE).size(), 1u);
}

TEST_F(outbound, unanswered_name_reads_give_up_and_clear_the_pending_flag) {
    strip_names_reread();
    int sent = 0;
    // 64 strips with four attempts each take 256 ticks at one frame a tick; the other 40 show that
    // the sending stops.
    for (int i = 0; i < 64 * 4 + 40; ++i) {
        link.sent.clear();
        tick();
        sent += static_cast<int>(link.of_type(MSG_STRIP_NAME_READ).size());
    }
    EXPECT_EQ(sent, 64 * 4);
    // The refresh is announced once even though no name has arrived.
    EXPECT_EQ(log.count("strip_names_refresh"), 1);
}

// ---- Read cycles ----

TEST_F(outbound, full_read_restarts_everything_and_skips_meters_while_locked) {
    param_store(300, 1);
    read_complete_set(true);
    // While locked, the meters, ids 2 to 53, are passed over and the other ids are still asked
    // for; the checks below test both edges of that gap.
    table_hooks.locked = true;
    full_read();
    // A write still waiting is dropped, so the full read starts with nothing of the old state left
    // to send.
    EXPECT_FALSE(param_write_pending(300));
    EXPECT_FALSE(read_complete());
    EXPECT_TRUE(param_read_pending(0));
    EXPECT_TRUE(param_read_pending(1));
    EXPECT_FALSE(param_read_pending(2));
    EXPECT_FALSE(param_read_pending(53));
    EXPECT_TRUE(param_read_pending(54));
    EXPECT_TRUE(param_read_pending(PARAM_LAST));
    tick();
    EXPECT_EQ(link.of_type(MSG_MODE_NAME_READ).size(), 1u);
    EXPECT_EQ(link.of_type(MSG_STRIP_NAME_READ).size(), 1u);
}

TEST_F(outbound, full_read_skips_meters_while_a_recall_is_pending) {
    mode_recall_start(1);
    // A pending recall has the same effect as the lock: 10 is a meter id and is skipped, 60 is
    // not.
    full_read();
    EXPECT_FALSE(param_read_pending(10));
    EXPECT_TRUE(param_read_pending(60));
}

TEST_F(outbound, values_reread_keeps_writes_and_names) {
    param_store(300, 1);
    // Unlike full_read, this leaves the waiting write alone and asks for no names. With neither a
    // lock nor a recall the meters are included, here id 10.
    values_reread();
    EXPECT_TRUE(param_write_pending(300));
    EXPECT_TRUE(param_read_pending(10));
    tick();
    EXPECT_TRUE(link.of_type(MSG_MODE_NAME_READ).empty());
    EXPECT_TRUE(link.of_type(MSG_STRIP_NAME_READ).empty());
}

TEST_F(outbound, all_pending_drop_and_mode_changed_resync) {
    param_store(300, 1);
    param_request(100);
    mode_name_set(2, "A");
    strip_name_set(3, "B");
    strip_names_reread();
    // Throws away waiting parameter writes and reads as well as the name transfers, so the tick
    // afterwards has nothing to send.
    all_pending_drop();
    EXPECT_FALSE(writes_pending());
    EXPECT_FALSE(reads_pending());
    tick();
    EXPECT_TRUE(link.sent.empty());

    strip_name_set(3, "B");
    // Asks for the values and the mode names anew, and drops the strip name that was still waiting
    // to be written.
    mode_changed_resync();
    EXPECT_TRUE(param_read_pending(PARAM_LAST));
    link.sent.clear();
    tick();
    EXPECT_EQ(link.of_type(MSG_MODE_NAME_READ).size(), 1u);
    EXPECT_TRUE(link.of_type(MSG_STRIP_NAME_WRITE).empty());
}

// ---- One-shot frames ----

struct frame_case {
    const char* name;
    // A plain function pointer is enough: the lambdas capture nothing and reach the engine through
    // its free functions.
    void (*send)();
    bytes expected;
};

// Numbers wider than a byte go high byte first: id 2196 is 0x0894 and leaves as 0x08, 0x94. The
// scene read carries scene 3, the count 60 and then the start 120 in two bytes, so the order
// differs from that of the arguments.
const frame_case frame_cases[] = {
    {"identity_request", [] { identity_request(); },
     bytes(std::begin(IDENTITY_REQUEST_FRAME), std::end(IDENTITY_REQUEST_FRAME))},
    {"param_write_now", [] { param_write_now(2196, 0x0102); },
     make_frame(MSG_PARAM_WRITE, {0x08, 0x94, 0x01, 0x02})},
    {"factory_reset_confirmation", [] { factory_reset_command(); },
     make_frame(MSG_PARAM_WRITE, {0x00, 0x38, 0xA5, 0x5A})},
    {"wifi_scan", [] { wifi_scan_request(); }, make_frame(MSG_WIFI_LIST, {})},
    {"scene_read", [] { scene_read_request(3, 120, 60); }, make_frame(90, {3, 60, 0, 120})},
    {"scene_name_read", [] { scene_name_read_request(3, 63); }, make_frame(93, {3, 63})},
    {"scene_title_read", [] { scene_title_read_request(16); }, make_frame(106, {16})},
    {"scene_commit", [] { scene_commit(7); }, make_frame(92, {7})},
    {"scene_name_write",
     [] {
         // scene_name_write takes only the two numbers and sends the stored text, so the name has
         // to be put first.
         scene_name_put(5, "Verse");
         scene_name_write(2, 5);
     },
     make_frame(94, text_payload("Verse", {2, 5}))},
    {"scene_title_write",
     [] {
         scene_title_put("Show");
         scene_title_write(2);
     },
     make_frame(107, text_payload("Show", {2}))},
};

// engine_test already brings the gtest base class, so only the parameter interface is added; a
// second copy of the base would make the fixture ambiguous.
class one_shot_frame : public engine_test, public ::testing::WithParamInterface<frame_case> {};

TEST_P(one_shot_frame, bytes) {
    GetParam().send();
    // The call itself sends the frame: no pass runs in between.
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0], GetParam().expected);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(requests, one_shot_frame, ::testing::ValuesIn(frame_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(outbound, out_of_range_requests_send_nothing) {
    // One past the last id, 2618.
    param_write_now(2619, 1);
    param_write_now(-1, 1);
    scene_name_write(1, 64);
    // 124 values take 248 bytes; with 4 for scene, count and start and 5 of framing that makes
    // 257.
    scene_write_chunk(1, 0, 124);  // would not fit a frame
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(outbound, scene_chunk_of_sixty_is_129_bytes_and_pads_past_the_table) {
    // A view of the engine's own buffer: what is stored through it is what the chunk sends.
    auto values = scene_buffer();
    for (int i = 2560; i < PARAM_COUNT; ++i)
        values[static_cast<size_t>(i)] = 0x0100 + (i - 2560);
    // Covers ids 2580 to 2639. The first 39 come from the table, 2580 being 20 past the point
    // where the fill began; the other 21 leave as zeros, so the frame still holds the 60 values it
    // announces.
    scene_write_chunk(4, 2580, 60);
    ASSERT_EQ(link.sent.size(), 1u);
    const bytes& f = link.sent[0];
    ASSERT_EQ(f.size(), 129u);
    EXPECT_EQ(f[3], 4);
    EXPECT_EQ(f[4], 60);
    EXPECT_EQ(be16_at(f, 5), 2580);
    EXPECT_EQ(be16_at(f, 7), 0x0100 + 20);
    EXPECT_EQ(be16_at(f, 7 + 2 * 38), 0x0100 + 58);  // id 2618
    EXPECT_EQ(be16_at(f, 7 + 2 * 39), 0);            // 2619: past the table
}

// ---- Key=value texts ----

struct kv_send_case {
    const char* name;
    // Gives 1 when the text was sent and 0 when it was refused.
    int (*send)();
    uint8_t type;
    std::vector<std::string> texts;  // empty: nothing sent
};

// A command text may hold 249 bytes and no more. A device name is counted together with its key:
// DEVNAME= takes 8, so a name of 242 makes 250 and is refused. A line break inside a value is
// refused as well, because each line is a key of its own and the value could add another.
const kv_send_case kv_send_cases[] = {
    {"network_query",
     [] {
         // The fixed 1 below satisfies the result check; the keys of this query go out in three
         // frames.
         network_query();
         return 1;
     },
     57,
     {"ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n",
      "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n",
      "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n"}},
    {"device_info_query", [] { return device_info_query(); }, 57, {"DEVNAME=\nFW_VER=\nFW_BUILD="}},
    {"device_name", [] { return device_name_command("FOH"); }, 58, {"DEVNAME=FOH"}},
    {"device_name_empty", [] { return device_name_command(""); }, 58, {"DEVNAME="}},
    {"wired",
     [] {
         return wired_network_command({false, "192.0.2.2", "255.0.0.0", "192.0.2.1", "8.8.8.8"});
     },
     58,
     {"ETH_DHCP=off\nETH_IP=192.0.2.2\nETH_NETMASK=255.0.0.0\nETH_GATEWAY=192.0.2.1\n"
      "ETH_DNS=8.8.8.8\n"}},
    {"access_point",
     [] { return access_point_command("Mix", "12345678"); },
     58,
     {"WIFI_MODE=ap\nAP_SSID=Mix\nAP_KEY=12345678\n"}},
    {"station_address",
     [] {
         // The flag comes first: true is written as on, while false in the wired row is written as
         // off.
         return station_address_command({true, "0.0.0.0", "0.0.0.0", "0.0.0.0", "0.0.0.0"});
     },
     58,
     {"WIFI_MODE=sta\nWIFI_DHCP=on\nWIFI_IP=0.0.0.0\nWIFI_NETMASK=0.0.0.0\n"
      "WIFI_GATEWAY=0.0.0.0\nWIFI_DNS=0.0.0.0\n"}},
    {"station_join",
     [] { return station_join_command("Home", "pw"); },
     58,
     {"WIFI_MODE=sta\nSTA_SSID=Home\nSTA_KEY=pw\n"}},
    {"password",
     [] { return password_change_command("a", "b"); },
     58,
     {"CMD=CHGPWD\nPWD=a\nNEWPWD=b"}},
    {"lock_on", [] { return lock_command("1", true); }, 58, {"CMD=CHGLOCK\nPWD=1\nLOCK=ON"}},
    {"lock_off", [] { return lock_command("1", false); }, 58, {"CMD=CHGLOCK\nPWD=1\nLOCK=OFF"}},
    {"command_of_249_bytes",
     [] { return kv_command(std::string(249, 'a')); },
     58,
     {std::string(249, 'a')}},
    {"command_of_250_bytes_refused", [] { return kv_command(std::string(250, 'a')); }, 58, {}},
    {"device_name_over_the_limit_refused",
     [] { return device_name_command(std::string(242, 'n')); },
     58,
     {}},
    {"injected_key_refused", [] { return device_name_command("x\nCMD=RESET"); }, 58, {}},
    {"injected_password_refused", [] { return lock_command("1\r\nLOCK=OFF", true); }, 58, {}},
    {"query_longer_than_a_frame_refused", [] { return kv_query(std::string(252, 'q')); }, 57, {}},
};

class kv_send : public engine_test, public ::testing::WithParamInterface<kv_send_case> {};

TEST_P(kv_send, texts) {
    const kv_send_case& c = GetParam();
    const int result = c.send();
    // A row without texts expects a refusal: result 0, and nothing on the link.
    EXPECT_EQ(result, c.texts.empty() ? 0 : 1);
    std::vector<std::string> sent;
    for (const bytes& f : link.sent) {
        EXPECT_EQ(f[2], c.type);
        sent.push_back(payload_text(f));
    }
    EXPECT_EQ(sent, c.texts);
}

INSTANTIATE_TEST_SUITE_P(commands, kv_send, ::testing::ValuesIn(kv_send_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(outbound, sent_frame_dump_masks_passwords) {
    app.print_sent_frames = 1;
    ::testing::internal::CaptureStdout();
    // The dump prints frames in hexadecimal, so the passwords are looked for in that form.
    password_change_command("hunter2", "s3cret");
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(link.sent.size(), 1u);
    // The mask touches only the printed copy; the frame on the link has to keep the real passwords
    // for the change to work.
    EXPECT_EQ(payload_text(link.sent[0]), "CMD=CHGPWD\nPWD=hunter2\nNEWPWD=s3cret");
    EXPECT_EQ(out.find("68756E74657232"), std::string::npos);  // "hunter2"
    EXPECT_EQ(out.find("733363726574"), std::string::npos);    // "s3cret"
    EXPECT_NE(out.find("S: 80"), std::string::npos);
    // One star for each of the password's seven characters, so the dump keeps the length of the
    // frame.
    EXPECT_NE(out.find("5057443D2A2A2A2A2A2A2A0A"), std::string::npos);  // "PWD=*******\n"
    EXPECT_EQ(out.find("S: ", out.find("S: ") + 1), std::string::npos);  // dumped once
    // Printing a masked dump must leave the setting as it was.
    EXPECT_EQ(app.print_sent_frames, 1);
}

TEST_F(outbound, sent_frame_dump_of_plain_commands_is_unchanged) {
    app.print_sent_frames = 1;
    ::testing::internal::CaptureStdout();
    // No password key is involved, so the text appears in full.
    device_name_command("FOH");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("4445564E414D453D464F48"), std::string::npos);  // "DEVNAME=FOH"
}

// ---- Panel indicators ----

TEST_F(outbound, lamps_are_flushed_after_50_ms_to_a_local_data_center_only) {
    app.local_data_center = 1;
    protocol_pump();
    // Lamps are packed 16 to a word from id 157 on: lamp 2 is bit 2 of 157, 0x0004, and lamp 20 is
    // bit 4 of 158, 0x0010. Lamp 32 is one past the last and is ignored.
    lamp_set(2, true);
    lamp_set(20, true);
    lamp_set(32, true);
    // The state changes at once; only the sending waits for the flush.
    EXPECT_TRUE(lamp_get(2));
    EXPECT_FALSE(lamp_get(32));
    clock.advance(49);
    protocol_pump();
    EXPECT_TRUE(link.of_type(MSG_PANEL_STATE).empty());
    clock.advance(1);
    protocol_pump();
    auto frames = link.of_type(MSG_PANEL_STATE);
    ASSERT_EQ(frames.size(), 1u);
    auto words = pairs_of(frames[0]);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].id, 157);
    EXPECT_EQ(words[0].value, 0x0004);
    EXPECT_EQ(words[1].id, 158);
    EXPECT_EQ(words[1].value, 0x0010);

    link.sent.clear();
    // Turning a lamp off is a change too: word 157 is sent with 0, while 158 stays as it was and
    // is left out.
    lamp_set(2, false);
    clock.advance(50);
    protocol_pump();
    frames = link.of_type(MSG_PANEL_STATE);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(pairs_of(frames[0]).size(), 1u);  // only the changed word
    EXPECT_EQ(pairs_of(frames[0])[0].value, 0);

    // Without a local data center a changed lamp is not sent even after the 50 ms.
    app.local_data_center = 0;
    link.sent.clear();
    lamp_set(3, true);
    clock.advance(50);
    protocol_pump();
    EXPECT_TRUE(link.of_type(MSG_PANEL_STATE).empty());
}

// A page and a mode with the lamps they should light, listed in rising order because the test
// collects them that way.
struct lamp_case {
    const char* name;
    int page;
    uint16_t mode;
    std::vector<int> lit;
};

// Modes 1, 3 and 4 light lamps 0, 2 and 3, and mode 5 lights none. Page 0 lights lamp 6, page 6
// lamp 4, page 7 lamp 5 and page 2 none. So page 6 with mode 4 gives lamps 3 and 4.
const lamp_case lamp_cases[] = {
    {"home_and_mode_1", 0, 1, {0, 6}},
    {"player_and_mode_4", 6, 4, {3, 4}},
    {"settings_mode_5_has_no_lamp", 7, 5, {5}},
    {"other_page_mode_3", 2, 3, {2}},
};

class lamps : public engine_test, public ::testing::WithParamInterface<lamp_case> {};

TEST_P(lamps, panel_refresh_all_lights_page_and_mode) {
    // All lamps start lit, so the refresh has to turn the others off as well as light the right
    // ones.
    for (int l = 0; l < 32; ++l)
        lamp_set(l, true);
    hooks.page_id = GetParam().page;
    param_put(PARAM_CURRENT_MODE, GetParam().mode);
    panel_refresh_all();
    std::vector<int> lit;
    for (int l = 0; l < 32; ++l)
        if (lamp_get(l)) lit.push_back(l);
    EXPECT_EQ(lit, GetParam().lit);
}

INSTANTIATE_TEST_SUITE_P(rule, lamps, ::testing::ValuesIn(lamp_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(outbound, panel_refresh_soon_runs_once_after_50_ms) {
    hooks.page_id = 0;
    // Page 0 lights lamp 6, so that lamp shows whether the refresh has run: still dark right after
    // the two requests, lit by the first pass 50 ms later.
    panel_refresh_soon();
    panel_refresh_soon();
    EXPECT_FALSE(lamp_get(6));
    clock.advance(50);
    protocol_pump();
    EXPECT_TRUE(lamp_get(6));
}

}  // namespace
