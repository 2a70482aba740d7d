#pragma once
// The scene transfers with the data center, one 10 ms step at a time: reading a stored mode
// into the scene buffers (for an export or an import preview) and uploading the buffers into
// a mode with its commit. A step that sees no progress for 3 s fails the job; an unanswered
// request is sent again after 100 ms (500 ms for the commit). Free of Qt: the page's timer
// calls scene_job_step.
#include <cstdint>

inline constexpr uint32_t SCENE_JOB_PERIOD_MS = 10;
inline constexpr uint32_t SCENE_JOB_TIMEOUT_MS = 3000;
inline constexpr uint32_t SCENE_JOB_RESEND_MS = 100;
inline constexpr uint32_t SCENE_JOB_COMMIT_RESEND_MS = 500;

enum scene_job_kind : uint8_t {
    SCENE_JOB_NONE,
    SCENE_JOB_READ,    // values, names, title into the scene buffers
    SCENE_JOB_UPLOAD,  // values, names, title from the buffers, then the commit
};

enum scene_job_stage : uint8_t {
    SCENE_STAGE_VALUES,
    SCENE_STAGE_NAMES,
    SCENE_STAGE_TITLE,
    SCENE_STAGE_COMMIT,
};

enum scene_job_result : uint8_t {
    SCENE_JOB_RUNNING,
    SCENE_JOB_DONE,
    SCENE_JOB_FAILED,
};

struct scene_job {
    scene_job_kind kind = SCENE_JOB_NONE;
    scene_job_stage stage = SCENE_STAGE_VALUES;
    int scene = 0;
    int first = 0;  // first index of the outstanding value chunk
    int count = 0;
    int slot = 0;  // name slot outstanding
    uint32_t last_progress = 0;
    uint32_t last_send = 0;
    uint32_t requests = 0;  // distinct requests made (each answered one is one step)
    uint32_t sends = 0;     // frames sent, resends included
};

// Starts a job for mode 1..16 and sends its first request at once; other modes do nothing.
void scene_job_start(scene_job& job, scene_job_kind kind, int scene, uint32_t now_ms);
// One step at `now_ms`. A finished job goes back to SCENE_JOB_NONE.
scene_job_result scene_job_step(scene_job& job, uint32_t now_ms);
bool scene_job_running(const scene_job& job);
// Holds a job at `now_ms`: it sends nothing, and the time held counts toward neither its
// timeout nor its resend.
void scene_job_hold(scene_job& job, uint32_t now_ms);
// Requests of a whole job (its floor is this many steps of the job period).
uint32_t scene_job_request_count(scene_job_kind kind);
