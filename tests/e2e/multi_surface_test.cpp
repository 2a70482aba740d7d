// Four surfaces and two OSC cue programs change the same parameters of one simulated mixer at
// random, with 5 % of the frames lost each way; once they stop, every surface's mirror must
// come to equal the mixer's table, every value in it must be one somebody set, and each
// surface must have kept to the data center's write-rate rule.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/core_reset.h"
#include "multi_surface.h"
#include "sim_process.h"

namespace {

TEST(multi_surface, four_surfaces_and_two_cue_programs_end_on_the_mixers_table) {
    core_state_reset();  // the strip model the OSC addresses are read from
    multi::scenario sc;  // 8 s of changes
    sim_process sim;
    ASSERT_TRUE(sim.start(sc.sim_args)) << "qxr90-sim did not start from " QX_BINARY_DIR;
    const multi::outcome r = multi::run(sc, sim);
    std::printf(
        "%d surfaces, %d cue programs, %.1f s: %llu values set (%u by OSC sets), %u write "
        "frames, %u pairs notified, %u sent again, %u never echoed; at most %u write frames "
        "from one surface in a second, %u within 5 ms; agreement %.1f ms after the last "
        "change\n",
        sc.surfaces, sc.osc_clients, r.change_seconds,
        static_cast<unsigned long long>(r.values_set), r.osc_sent, r.write_frames, r.notified,
        r.resent, r.given_up, r.max_per_second, r.max_in_5ms, r.agree_ms);
    for (const std::string& p : r.problems)
        ADD_FAILURE() << p;
    EXPECT_TRUE(r.agreed);
    EXPECT_GT(r.notified, 0u) << "the surfaces were told of each other's writes";
    EXPECT_GT(r.osc_sent, 0u);
    EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
