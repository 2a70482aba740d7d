// Time to recompute the six bands of an output's EQ (high-pass, low-pass, four peaking
// bands) and their sum over a graph 304 columns wide: what the graph's timer does after a
// relayout. Target: under 1 ms.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "values/eq_math.h"

namespace {

constexpr int GRAPH_COLUMNS = 304;

void recompute_six_bands(benchmark::State& state) {
    const std::vector<eq_column> columns = eq_columns(GRAPH_COLUMNS);
    // The heaviest cut families (four sections each) on both sides.
    std::array<eq_band, 6> bands = {
        eq_band_make_cut(EQ_KIND_HPF, 80, 26), eq_band_make_cut(EQ_KIND_LPF, 12000, 63),
        eq_band_make_peak(120, 4.5, 1.2),      eq_band_make_peak(800, -6, 2.5),
        eq_band_make_peak(3150, 3, 0.7),       eq_band_make_peak(9000, -2.5, 4)};
    const std::array<const eq_band*, 6> parts = {&bands[0], &bands[1], &bands[2],
                                                 &bands[3], &bands[4], &bands[5]};
    std::vector<int32_t> sum(GRAPH_COLUMNS);
    for (auto _ : state) {
        for (eq_band& band : bands)
            eq_band_compute(band, columns);
        eq_response_sum(parts, sum);
        benchmark::DoNotOptimize(sum.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(recompute_six_bands)->Unit(benchmark::kMicrosecond);

void build_columns(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<eq_column> columns = eq_columns(GRAPH_COLUMNS);
        benchmark::DoNotOptimize(columns.data());
    }
}
BENCHMARK(build_columns)->Unit(benchmark::kMicrosecond);

}  // namespace
