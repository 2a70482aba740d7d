// Several surfaces on one mixer: N surfaces (child processes running the engine) and two OSC
// cue programs change a shared set of parameters at random for a few seconds against the
// simulator at 5 % loss each way; per run, what was written and notified, the most write
// frames one surface sent in a second, and the time from the last change until every mirror
// equals the simulator's table. Qt-free.
//
//   qxr90-multi-surface-bench [--surfaces N,...] [--runs R] [--change-ms MS] [--loss F]
// (--loss: the fraction lost each way, 0.05 unless told)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_reset.h"
#include "multi_surface.h"
#include "sim_process.h"

int main(int argc, char** argv) {
    std::vector<int> counts = {4, 8};
    int runs = 3;
    int change_ms = 5000;
    std::string loss = "0.05";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--surfaces") == 0) {
            counts.clear();
            std::stringstream in(argv[i + 1]);
            for (std::string n; std::getline(in, n, ',');)
                counts.push_back(std::clamp(std::atoi(n.c_str()), 1, 15));
        } else if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::clamp(std::atoi(argv[i + 1]), 1, 20);
        } else if (std::strcmp(argv[i], "--loss") == 0) {
            loss = argv[i + 1];
        } else if (std::strcmp(argv[i], "--change-ms") == 0) {
            change_ms = std::clamp(std::atoi(argv[i + 1]), 500, 60000);
        }
    }
    core_state_reset();  // the strip model the OSC addresses are read from
    bool all_agreed = true;
    for (int n : counts) {
        std::vector<double> agree;
        for (int run = 0; run < runs; ++run) {
            multi::scenario sc;
            sc.surfaces = n;
            sc.change_ms = change_ms;
            sc.seed = 11 + static_cast<uint32_t>(run);
            sc.sim_args = {"--drop", loss, "--drop-in", loss, "--seed", std::to_string(26 + run)};
            sim_process sim;
            if (!sim.start(sc.sim_args)) {
                std::fprintf(stderr, "qxr90-sim did not start from %s\n", QX_BINARY_DIR);
                return 1;
            }
            const multi::outcome r = multi::run(sc, sim);
            sim.stop();
            const bool ok = r.agreed && r.problems.empty();
            all_agreed = all_agreed && ok;
            if (r.agreed) agree.push_back(r.agree_ms);
            std::printf(
                "surfaces %d run %d: %.1f s of changes, %llu values set (%u OSC sets), %u write "
                "frames (%.1f per surface per second), %u pairs notified, %u sent again, %u "
                "never echoed; at most %u write frames from one surface in a second, %u within "
                "5 ms; agreement %.1f ms after the last change (looked at every %.1f ms); %s\n",
                n, run + 1, r.change_seconds, static_cast<unsigned long long>(r.values_set),
                r.osc_sent, r.write_frames, r.write_frames / std::max(1.0, n * r.change_seconds),
                r.notified, r.resent, r.given_up, r.max_per_second, r.max_in_5ms, r.agree_ms,
                r.round_ms, ok ? "all mirrors agree" : "MIRRORS DISAGREE");
            for (const std::string& p : r.problems)
                std::printf("  %s\n", p.c_str());
            std::fflush(stdout);
        }
        std::sort(agree.begin(), agree.end());
        if (!agree.empty())
            std::printf(
                "surfaces %d: median agreement %.1f ms after the last change over %zu "
                "runs\n",
                n, agree[agree.size() / 2], agree.size());
    }
    return all_agreed ? 0 : 1;
}
