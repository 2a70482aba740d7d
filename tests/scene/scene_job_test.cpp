// The scene transfer jobs against a scripted data center: the order and size of every
// request, the resend and time-out rules, and what ends up in the buffers or the mode.
#include <gtest/gtest.h>

#include "protocol/engine_fixture.h"
#include "scene/scene_peer.h"
#include "scene/scene_file.h"
#include "scene/scene_job.h"
#include "scene/scene_test_util.h"

namespace {

// Joins the job under test to the scripted peer: frames the job sends collect in link.sent, and
// the peer's answers are fed back as received data.
class scene_job_test : public engine_test {
  protected:
    scene_peer peer;
    scene_job job;

    // Job steps every 10 ms; every frame the job sent is answered before the next step.
    scene_job_result run(uint32_t max_ms = 10000) {
        // An index stays valid while link.sent grows. It starts at 0 in each call, so a second run
        // in one test would answer the earlier frames again.
        size_t answered = 0;
        for (uint32_t t = 0; t < max_ms; t += SCENE_JOB_PERIOD_MS) {
            // A silent peer still moves the index on, so its frames are dropped for good and not
            // answered later.
            for (; answered < link.sent.size(); ++answered)
                if (!peer.silent) feed(peer.answer(link.sent[answered]));
            clock.advance(SCENE_JOB_PERIOD_MS);
            protocol_pump();
            const scene_job_result r = scene_job_step(job, tick_ms());
            if (r != SCENE_JOB_RUNNING) return r;
        }
        // Reached when the job has not ended within max_ms, so a stuck job fails the caller's
        // check and does not hang the test.
        return SCENE_JOB_RUNNING;
    }

    // The first id and the count of each value frame, in sending order. Read and write frames keep
    // both at the same offsets, so one helper serves either type.
    std::vector<std::pair<int, int>> value_requests(uint8_t type) const {
        std::vector<std::pair<int, int>> out;
        for (const bytes& f : link.of_type(type))
            out.emplace_back(be16_at(f, 5), f[4]);
        return out;
    }
};

TEST_F(scene_job_test, a_read_asks_for_60_value_chunks_then_64_names_then_the_title) {
    scene_job_start(job, SCENE_JOB_READ, 3, tick_ms());
    ASSERT_EQ(run(), SCENE_JOB_DONE);
    const auto chunks = value_requests(MSG_SCENE_READ);
    // 44 chunks of 60 cover ids 0 to 2639, which already passes the last id, 2618. The 45th starts
    // at 2619 with 39 values and lies wholly outside the table; the peer answers it with zeros.
    ASSERT_EQ(chunks.size(), 45u);
    EXPECT_EQ(chunks.front(), (std::pair{0, 60}));
    EXPECT_EQ(chunks[43], (std::pair{2580, 60}));
    EXPECT_EQ(chunks.back(), (std::pair{2619, 39}));
    EXPECT_EQ(link.of_type(MSG_SCENE_NAME_READ).size(), 64u);
    EXPECT_EQ(link.of_type(MSG_SCENE_TITLE_READ).size(), 1u);
    EXPECT_EQ(job.requests, scene_job_request_count(SCENE_JOB_READ));
    scene_content got;
    scene_content_from_buffers(got, 3);
    EXPECT_EQ(got.values, peer.mode.values);
    EXPECT_EQ(got.names, peer.mode.names);
    EXPECT_EQ(got.title, peer.mode.title);
}

TEST_F(scene_job_test, an_upload_writes_everything_then_commits) {
    // Scene 9 differs from the scene 3 the peer starts with, so equal contents afterwards must
    // have come from the upload. The buffers have to be filled before the job starts, as they are
    // what it sends.
    scene_content file = sample_scene(9);
    file.title = "Imported";
    scene_content_to_buffers(file);
    scene_job_start(job, SCENE_JOB_UPLOAD, 5, tick_ms());
    ASSERT_EQ(run(), SCENE_JOB_DONE);
    EXPECT_EQ(peer.mode.values, file.values);
    EXPECT_EQ(peer.mode.names, file.names);
    EXPECT_EQ(peer.mode.title, "Imported");
    EXPECT_TRUE(peer.committed);
    const auto last = link.of_type(MSG_SCENE_WRITE).back();
    EXPECT_EQ(be16_at(last, 5), 2619);
    EXPECT_EQ(last[4], 39);
    for (size_t i = 0; i < 39; ++i)
        EXPECT_EQ(be16_at(last, 7 + 2 * i), 0) << "values past the table are sent as 0";
    // The target is the mode given to scene_job_start, 5, and not the number 9 the content
    // carries.
    for (const bytes& f : link.sent)
        EXPECT_EQ(f[3], 5) << "every frame names the target mode";
}

TEST_F(scene_job_test, an_unanswered_request_is_resent_after_100_ms_and_fails_after_3_s) {
    peer.silent = true;
    scene_job_start(job, SCENE_JOB_READ, 2, tick_ms());
    const uint32_t start = tick_ms();
    EXPECT_EQ(run(), SCENE_JOB_FAILED);
    const uint32_t took = tick_ms() - start;
    EXPECT_GT(took, SCENE_JOB_TIMEOUT_MS);
    // The time-out is noticed only on a job step, so the failure may come up to two steps late.
    EXPECT_LE(took, SCENE_JOB_TIMEOUT_MS + 2 * SCENE_JOB_PERIOD_MS);
    // One send, then one every 110 ms (the first step past 100 ms) until the time-out.
    EXPECT_EQ(link.sent.size(), 1u + SCENE_JOB_TIMEOUT_MS / 110);
    for (const bytes& f : link.sent)
        EXPECT_EQ(be16_at(f, 5), 0) << "the same chunk again";
    EXPECT_FALSE(scene_job_running(job));
}

TEST_F(scene_job_test, the_commit_is_resent_every_500_ms) {
    scene_job_start(job, SCENE_JOB_UPLOAD, 4, tick_ms());
    // Answer everything but the commit.
    size_t answered = 0;
    // The stage is tested before the frames are answered, so the loop leaves as soon as the commit
    // is sent and the commit stays unanswered. The limit of 400 steps ends the loop if that stage
    // is never reached.
    for (int i = 0; i < 400 && job.stage != SCENE_STAGE_COMMIT; ++i) {
        for (; answered < link.sent.size(); ++answered)
            feed(peer.answer(link.sent[answered]));
        clock.advance(SCENE_JOB_PERIOD_MS);
        protocol_pump();
        scene_job_step(job, tick_ms());
    }
    ASSERT_EQ(job.stage, SCENE_STAGE_COMMIT);
    link.sent.clear();               // the first commit went out with the step that reached it
    for (int i = 0; i < 150; ++i) {  // 1.5 s
        clock.advance(SCENE_JOB_PERIOD_MS);
        scene_job_step(job, tick_ms());
    }
    // A third resend would be due at about 1530 ms, just after the 1500 ms simulated here.
    EXPECT_EQ(link.of_type(MSG_SCENE_COMMIT).size(), 2u);  // at ~510 and ~1020 ms
}

// 0 and 17 are the nearest numbers on either side of the valid range.
TEST_F(scene_job_test, modes_outside_1_to_16_start_nothing) {
    scene_job_start(job, SCENE_JOB_READ, 0, tick_ms());
    scene_job_start(job, SCENE_JOB_UPLOAD, 17, tick_ms());
    EXPECT_FALSE(scene_job_running(job));
    EXPECT_TRUE(link.sent.empty());
}

}  // namespace
