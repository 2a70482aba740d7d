// Scene transfers against the simulator: how long reading a mode (what an export does) and
// uploading one (an import after its preview) take, next to the floor the protocol sets: one
// 10 ms job step per request. The whole surface runs in this process, offscreen, over
// loopback UDP.
//   qxr90-scene-bench [RUNS]   (default 5 of each)
// Run it inside a private network namespace: unshare -n sh -c 'ip link set lo up; ...'.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/clock.h"
#include "pages/mode_page.h"
#include "scene/scene_file.h"
#include "scene/scene_job.h"
#include "surface_bench.h"

using bench::median;

namespace {

// One job run to its end through the program's own timers; its milliseconds, or -1.
double run_job(scene_job_kind kind, int scene) {
    scene_job job;
    QElapsedTimer t;
    t.start();
    scene_job_start(job, kind, scene, tick_ms());
    scene_job_result r = SCENE_JOB_RUNNING;
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    QObject::connect(&step, &QTimer::timeout, [&] { r = scene_job_step(job, tick_ms()); });
    step.start(static_cast<int>(SCENE_JOB_PERIOD_MS));
    if (!QTest::qWaitFor([&] { return r != SCENE_JOB_RUNNING; }, 20000)) return -1.0;
    return r == SCENE_JOB_DONE ? static_cast<double>(t.elapsed()) : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    int qt_argc = 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(qt_argc, argv);
    sim_process sim;
    e2e::surface_session surface;
    if (!bench::surface_online(sim, surface)) return 1;
    std::vector<double> reads, uploads;
    for (int i = 0; i < runs; ++i) {
        reads.push_back(run_job(SCENE_JOB_READ, 3));
        uploads.push_back(run_job(SCENE_JOB_UPLOAD, 5));
    }
    const double read_floor = scene_job_request_count(SCENE_JOB_READ) * SCENE_JOB_PERIOD_MS;
    const double upload_floor = scene_job_request_count(SCENE_JOB_UPLOAD) * SCENE_JOB_PERIOD_MS;
    std::printf("scene read (export):   median %.0f ms over %d runs, floor %.0f ms, ratio %.2f\n",
                median(reads), runs, read_floor, median(reads) / read_floor);
    std::printf("scene upload (import): median %.0f ms over %d runs, floor %.0f ms, ratio %.2f\n",
                median(uploads), runs, upload_floor, median(uploads) / upload_floor);
    surface.stop();
    sim.stop();
    return 0;
}
