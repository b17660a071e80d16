// Cost of one outer iteration of the layer-property flow formulation per
// cell: a 400 x 400 x 3 transient grid, convertible layers 1 (harmonic) and 3
// (log-arithmetic) around a confined layer 2, every cell active and wet.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "flow/gwf1lpf1.hpp"
#include "lpf_bench_grid.hpp"

namespace {

using namespace vld;

constexpr int kCols = 400;

struct Grid {
    Run run;
    Simulation sim{run};
    std::string dir;
    Grid() {
        dir = bench::benchmark_grid(sim, run, kCols);
        bench::benchmark_lpf(sim, kCols);
    }
    ~Grid() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_Formulate(benchmark::State& state) {
    Grid g;
    Simulation& sim = g.sim;
    int it = 0;
    for (auto _ : state) {
        sim.ITERNUM = ++it;
        GWF1LPF1FM(sim);
        benchmark::DoNotOptimize(sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * sim.NUMCELL);
}
BENCHMARK(BM_Formulate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
