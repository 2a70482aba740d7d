// Undo against the simulator: how long taking back one action of 111 values takes until the
// data center has acknowledged every one of them (and redo, which applies them again), next
// to the scene upload that an import of the same changes makes (a whole mode: 111 requests,
// one 10 ms job step each). The whole surface runs in this process, offscreen, over loopback
// UDP, through the program's own timers.
//   qxr90-undo-bench [RUNS]   (default 5 of each)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/clock.h"
#include "history/undo.h"
#include "protocol/param_table.h"
#include "scene/scene_job.h"
#include "surface_bench.h"

using bench::median;

namespace {

constexpr int ACTION_VALUES = 111;
constexpr int ACK_LIMIT_MS = 20000;

// The aux sends of channels 1..14: 111 distinct levels, none coupled to another.
std::vector<uint16_t> action_ids() {
    std::vector<uint16_t> ids;
    for (int ch = 0; ch < PARAM_CHANNEL_STRIPS && ids.size() < ACTION_VALUES; ++ch)
        for (int k = 0; k < 8 && ids.size() < ACTION_VALUES; ++k)
            ids.push_back(param_id(BLOCK_CHANNEL, ch, CH_SEND_AUX + k));
    return ids;
}

bool acknowledged() {
    return bench::run_until([] { return !writes_pending(); }, ACK_LIMIT_MS);
}

// Milliseconds from the call of `step` to the last acknowledgement, or -1.
template <typename Step>
double to_all_acks(Step step, int& written) {
    QElapsedTimer t;
    t.start();
    written = step().written;
    return acknowledged() ? static_cast<double>(t.nsecsElapsed()) / 1e6 : -1.0;
}

// One scene job run to its end through the program's own timers; its milliseconds, or -1.
double run_upload(int scene) {
    scene_job job;
    QElapsedTimer t;
    t.start();
    scene_job_start(job, SCENE_JOB_UPLOAD, scene, tick_ms());
    scene_job_result r = SCENE_JOB_RUNNING;
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    QObject::connect(&step, &QTimer::timeout, [&] { r = scene_job_step(job, tick_ms()); });
    step.start(static_cast<int>(SCENE_JOB_PERIOD_MS));
    if (!bench::run_until([&] { return r != SCENE_JOB_RUNNING; }, ACK_LIMIT_MS)) return -1.0;
    return r == SCENE_JOB_DONE ? static_cast<double>(t.nsecsElapsed()) / 1e6 : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::offscreen_app qapp(argv);
    sim_process sim;
    e2e::surface_session surface;
    if (!bench::surface_online(sim, surface)) return 1;
    const std::vector<uint16_t> ids = action_ids();
    std::vector<double> undos, redos, uploads;
    for (int i = 0; i < runs; ++i) {
        {
            undo_action_scope action("bench");
            for (size_t k = 0; k < ids.size(); ++k)
                param_set(ids[k], static_cast<uint16_t>(LEVEL_ON_FLAG | (900 + 2 * i + k % 2)));
        }
        if (!acknowledged()) {
            std::fprintf(stderr, "the action's writes were not acknowledged\n");
            return 1;
        }
        int undone = 0, redone = 0;
        undos.push_back(to_all_acks(undo_last, undone));
        redos.push_back(to_all_acks(redo_last, redone));
        uploads.push_back(run_upload(5));
        std::printf(
            "run %d: undo %.1f ms (%d values), redo %.1f ms (%d values), scene upload "
            "%.1f ms\n",
            i + 1, undos.back(), undone, redos.back(), redone, uploads.back());
        if (undone != ACTION_VALUES || redone != ACTION_VALUES) return 1;
    }
    const double upload_floor = scene_job_request_count(SCENE_JOB_UPLOAD) * SCENE_JOB_PERIOD_MS;
    std::printf("undo of a %d-value action to all acknowledgements: median %.1f ms over %d runs\n",
                ACTION_VALUES, median(undos), runs);
    std::printf("redo of it: median %.1f ms\n", median(redos));
    std::printf(
        "scene upload (an import of the same changes, a whole mode): median %.1f ms, "
        "floor %.0f ms; undo takes %.3f of it\n",
        median(uploads), upload_floor, median(undos) / median(uploads));
    surface.stop();
    sim.stop();
    return 0;
}
