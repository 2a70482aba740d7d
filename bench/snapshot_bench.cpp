// Snapshot figures: the size of one snapshot file, the time to capture the mirror, to write
// one file through the safe-file writer (flushed to the disk, with the trim that keeps the
// bounds), and to list and check a full folder of 100. Prints every run and the median.
// Usage: qxr90-snapshot-bench [RUNS] [FOLDER] (FOLDER defaults to a fresh one below /tmp).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "history/snapshot_store.h"
#include "history/snapshot_taker.h"

namespace {

using clock_type = std::chrono::steady_clock;

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string root;
    if (argc > 2) {
        root = argv[2];
    } else {
        char tmpl[] = "/tmp/qx_snapshot_bench_XXXXXX";
        if (!::mkdtemp(tmpl)) return 1;
        root = tmpl;
    }
    core_state_reset();
    for (int id = 0; id < PARAM_COUNT; ++id)
        param_put(id, static_cast<uint16_t>(id * 7));
    for (int k = 0; k < STRIP_NAME_SLOTS; ++k)
        strip_name_put(k, "Strip name 1234", 15);
    snapshot_device_seen("Bench R90");

    std::vector<double> capture, write, list;
    size_t size = 0;
    for (int r = 0; r < runs; ++r) {
        std::vector<double> c, w;
        // 120 writes: the last 20 each remove the oldest to keep 100.
        for (int k = 0; k < 120; ++k) {
            auto t0 = clock_type::now();
            snapshot_doc d = snapshot_capture(SNAPSHOT_CAUSE_TIMER);
            d.time_ms = 1767400000000LL + (r * 1000 + k) * 1000LL;
            c.push_back(ms_since(t0) * 1000);
            t0 = clock_type::now();
            const snapshot_write_result res =
                snapshot_store_write(root, d, static_cast<unsigned>(k));
            w.push_back(ms_since(t0));
            if (res.error != 0) {
                std::fprintf(stderr, "write failed: %d\n", res.error);
                return 1;
            }
            size = snapshot_build(d).size();
        }
        auto t0 = clock_type::now();
        const snapshot_listing l = snapshot_store_list(root);
        const double lt = ms_since(t0);
        std::printf(
            "run %d: capture %.1f us, write %.2f ms (p90 %.2f), list of %zu %.1f ms\n", r + 1,
            median(c), median(w),
            [&] {
                std::vector<double> s = w;
                std::sort(s.begin(), s.end());
                return s[s.size() * 9 / 10];
            }(),
            l.entries.size(), lt);
        capture.push_back(median(c));
        write.push_back(median(w));
        list.push_back(lt);
    }
    std::printf("snapshot size: %zu bytes (100 kept: %.2f MB)\n", size, size * 100 / 1e6);
    std::printf("median of %d runs: capture %.1f us, write %.2f ms, list of 100 %.1f ms\n", runs,
                median(capture), median(write), median(list));
    if (argc <= 2) std::system(("rm -rf '" + root + "'").c_str());
    return 0;
}
