// Cost of one outer iteration of the layer-property flow formulation per
// cell: a 400 x 400 x 3 transient grid, convertible layers 1 (harmonic) and 3
// (log-arithmetic) around a confined layer 2, every cell active and wet.
//
// With soil cells: the cost per soil cell of one outer iteration's
// formulation (layer-property flow honouring the soil cells, then the
// Richards-equation terms) against layer-property flow's formulation of the
// same grid without soil and against three single-precision base-10
// logarithms per cell, measured in the same run, at 10^4 to 10^6 cells. The
// cost must grow linearly with the number of cells; the counter
// ref_bytes_per_cell reports the Richards-equation package's own memory,
// the only memory the soil cells add.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "flow/gwf1bas6.hpp"
#include "flow/gwf1lpf1.hpp"
#include "lpf_bench_grid.hpp"
#include "unsaturated/unz1lpf1.hpp"
#include "unsaturated/unz1ref1.hpp"

namespace {

using namespace vld;

constexpr int kCols = 400;

struct Grid {
    Run run;
    Simulation sim{run};
    std::string dir;
    // The grid of n x n cells; with UNSATURATED every head lies 0.5 to 5
    // below its cell's centre (inside the soil tables) and the head at the
    // start of the step 0.01 above it, and with SOIL every cell is a soil
    // cell of the Richards-equation package.
    explicit Grid(int n = kCols, bool unsaturated = false, bool soil = false) {
        dir = bench::benchmark_grid(sim, run, n);
        bench::benchmark_lpf(sim, n);
        if (unsaturated) {
            const std::int64_t nrc = std::int64_t{n} * n;
            for (std::int64_t c = 0; c < nrc * bench::kLayers; ++c) {
                const std::int64_t col = c % n, row = (c / n) % n, K = c / nrc + 1;
                const double centre = 100.0 - 30.0 * static_cast<double>(K) + 15.0;
                sim.HNEW()[c] = centre - 0.5 - 4.5 * std::fabs(std::sin(0.01 * static_cast<double>(col + 3 * row)));
                sim.HPREV()[c] = static_cast<float>(sim.HNEW()[c]) + 0.01f;
            }
        }
        if (soil) {
            for (int K = 1; K <= bench::kLayers; ++K) sim.LAYHDEP[K] = sim.lpf.LAYTYP[K] == 0 ? 0 : 1;
            sim.TYPEUNIT[slot::LPF] = 13;
            ref_bytes = vbench::richards_package(run, sim, dir);
            sim.RX.allocate(sim.RX.used());
            sim.IR.allocate(sim.IR.used());
            UNZ1REF1RP(sim);
        }
    }
    ~Grid() {
        run.io.close_all();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    double ref_bytes = 0.0;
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

// The layer-property formulation of the unsaturated grid without soil: the
// convertible layers are partly saturated.
void BM_ConvertibleFormulate(benchmark::State& state) {
    Grid g(static_cast<int>(state.range(0)), true, false);
    Simulation& sim = g.sim;
    sim.ITERNUM = 2;
    for (auto _ : state) {
        GWF1BAS6FM(sim);
        GWF1LPF1FM(sim);
        benchmark::DoNotOptimize(sim.RIGHTSIDE()[0]);
    }
    vbench::count_cells(state, static_cast<double>(sim.NUMCELL));
}

// The same grid, every cell a soil cell: the variant of layer-property flow,
// then the Richards-equation formulation. The first outer iteration of the
// pass takes the conductances of the pass and the start-of-step
// saturations; the measured ones are the iterations that follow.
void BM_SoilCellFormulate(benchmark::State& state) {
    Grid g(static_cast<int>(state.range(0)), true, true);
    Simulation& sim = g.sim;
    GWF1BAS6FM(sim);
    UNZ1LPF1FM(sim);
    UNZ1REF1FM(sim);
    sim.ITERNUM = 2;
    for (auto _ : state) {
        GWF1BAS6FM(sim);
        UNZ1LPF1FM(sim);
        UNZ1REF1FM(sim);
        benchmark::DoNotOptimize(sim.RIGHTSIDE()[0]);
    }
    vbench::count_cells(state, static_cast<double>(sim.NUMCELL));
    state.counters["ref_bytes_per_cell"] = g.ref_bytes / static_cast<double>(sim.NUMCELL);
}

void BM_ThreeLogarithms(benchmark::State& state) { vbench::three_logarithms(state); }

// n x n x 3 cells for about 10^4, 10^5 and 10^6 cells.
void soil_grid_sizes(benchmark::internal::Benchmark* b) {
    for (int n : {58, 183, 577}) b->Args({n, bench::kLayers});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ConvertibleFormulate)->Apply(soil_grid_sizes);
BENCHMARK(BM_SoilCellFormulate)->Apply(soil_grid_sizes);
BENCHMARK(BM_ThreeLogarithms)->Apply(soil_grid_sizes);
BENCHMARK_MAIN();
