/*
 * Runs a scene transfer as a state machine with one request outstanding. scene_job_start sends the
 * first request; scene_job_step waits for a reply of the awaited type, lets advance choose the
 * next request and sends it, or repeats the current one when the reply is late. The data passes
 * through the engine's shared scene buffers, so nothing else may change those until the job ends.
 */
#include "scene/scene_job.h"

#include <algorithm>

#include "protocol/engine.h"
#include "protocol/messages.h"
#include "protocol/outbound.h"

namespace {

// Sends what the stage and its position point at, so a second call repeats the same request.
// last_progress is left alone: resends do not put off the timeout.
void send_current(scene_job& j, uint32_t now) {
    const bool read = j.kind == SCENE_JOB_READ;
    switch (j.stage) {
        case SCENE_STAGE_VALUES:
            if (read)
                scene_read_request(j.scene, j.first, j.count);
            else
                scene_write_chunk(j.scene, j.first, j.count);
            break;
        case SCENE_STAGE_NAMES:
            if (read)
                scene_name_read_request(j.scene, j.slot);
            else
                scene_name_write(j.scene, j.slot);
            break;
        case SCENE_STAGE_TITLE:
            if (read)
                scene_title_read_request(j.scene);
            else
                scene_title_write(j.scene);
            break;
        case SCENE_STAGE_COMMIT:
            scene_commit(j.scene);
            break;
    }
    j.last_send = now;
    ++j.sends;
}

uint8_t awaited_type(const scene_job& j) {
    const bool read = j.kind == SCENE_JOB_READ;
    switch (j.stage) {
        case SCENE_STAGE_VALUES:
            return read ? MSG_SCENE_READ : MSG_SCENE_WRITE;
        case SCENE_STAGE_NAMES:
            return read ? MSG_SCENE_NAME_READ : MSG_SCENE_NAME_WRITE;
        case SCENE_STAGE_TITLE:
            return read ? MSG_SCENE_TITLE_READ : MSG_SCENE_TITLE_WRITE;
        case SCENE_STAGE_COMMIT:
        default:
            return MSG_SCENE_COMMIT;
    }
}

// The answer to the outstanding request came: moves to the next request; false when the
// job is complete.
bool advance(scene_job& j) {
    switch (j.stage) {
        case SCENE_STAGE_VALUES: {
            // The data center's own chunking: the last request starts at the end of the
            // table and asks for the remainder of the chunk before it.
            const int next = std::min(j.first + SCENE_CHUNK, PARAM_COUNT);
            // With 2,619 values in chunks of 60, the request at 2580 is followed by one at 2619
            // with count 39. After that next equals first, and the names begin.
            if (next != j.first) {
                j.count = next - j.first;
                j.first = next;
                return true;
            }
            j.stage = SCENE_STAGE_NAMES;
            j.slot = 0;
            return true;
        }
        case SCENE_STAGE_NAMES:
            if (++j.slot < SCENE_NAME_SLOTS) return true;
            j.stage = SCENE_STAGE_TITLE;
            return true;
        case SCENE_STAGE_TITLE:
            // A read is complete here, so it never reaches the commit; that is why the commit
            // cases need no read variant.
            if (j.kind == SCENE_JOB_READ) return false;
            j.stage = SCENE_STAGE_COMMIT;
            return true;
        case SCENE_STAGE_COMMIT:
        default:
            return false;
    }
}

}  // namespace

void scene_job_start(scene_job& job, scene_job_kind kind, int scene, uint32_t now_ms) {
    // A refused start leaves the job untouched, even a running one; an accepted start overwrites
    // it.
    if (kind == SCENE_JOB_NONE || scene < 1 || scene > MODE_COUNT) return;
    job = scene_job{};
    job.kind = kind;
    job.scene = scene;
    job.first = 0;
    job.count = SCENE_CHUNK;
    job.last_progress = now_ms;
    job.requests = 1;
    send_current(job, now_ms);
}

scene_job_result scene_job_step(scene_job& job, uint32_t now_ms) {
    // A step after the end also lands here, so SCENE_JOB_DONE is reported once and the caller must
    // stop stepping at it.
    if (job.kind == SCENE_JOB_NONE) return SCENE_JOB_FAILED;
    // Tested before the timeout, so a reply that is already in still counts when the step itself
    // comes late.
    if (scene_arrived(awaited_type(job))) {
        if (!advance(job)) {
            job.kind = SCENE_JOB_NONE;
            return SCENE_JOB_DONE;
        }
        job.last_progress = now_ms;
        ++job.requests;
        send_current(job, now_ms);
        return SCENE_JOB_RUNNING;
    }
    // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    if (now_ms - job.last_progress > SCENE_JOB_TIMEOUT_MS) {
        job.kind = SCENE_JOB_NONE;
        return SCENE_JOB_FAILED;
    }
    const uint32_t resend =
        job.stage == SCENE_STAGE_COMMIT ? SCENE_JOB_COMMIT_RESEND_MS : SCENE_JOB_RESEND_MS;
    if (now_ms - job.last_send > resend) send_current(job, now_ms);
    return SCENE_JOB_RUNNING;
}

// Called in place of a step. Both clocks restart, so after the hold the full resend and timeout
// periods run again.
void scene_job_hold(scene_job& job, uint32_t now_ms) {
    job.last_progress = now_ms;
    job.last_send = now_ms;
}

bool scene_job_running(const scene_job& job) {
    return job.kind != SCENE_JOB_NONE;
}

uint32_t scene_job_request_count(scene_job_kind kind) {
    // Value chunks 0, 60, ..., 2580 and the closing one at 2619; 64 names; the title.
    const uint32_t chunks = (PARAM_COUNT + SCENE_CHUNK - 1) / SCENE_CHUNK + 1;
    // Rounding up gives 44 chunks and the closing one makes 45, so a read takes 45 + 64 + 1 = 110
    // requests and an upload 111.
    const uint32_t reads = chunks + SCENE_NAME_SLOTS + 1;
    return kind == SCENE_JOB_UPLOAD ? reads + 1 : kind == SCENE_JOB_READ ? reads : 0;
}
