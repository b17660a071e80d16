// Block-centred flow on large grids: the cost per cell of one outer
// iteration's formulation (confined layers; convertible layers with wetting
// and drying) and of the budget terms of a time step, at 10^4 to 10^6 cells.
// Both must grow linearly with the number of cells.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bcf_bench_model.hpp"

namespace {

using namespace vld;

using bench::Model;

void formulate(benchmark::State& state, bool convertible) {
    const int n = static_cast<int>(state.range(0)), numlay = static_cast<int>(state.range(1));
    Model m(n, numlay, convertible);
    for (auto _ : state) {
        GWF1BAS6FM(m.sim);
        GWF1BCF6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE());
    }
    vbench::count_cells(state, static_cast<double>(m.sim.NUMCELL));
}

void BM_FormulateConfined(benchmark::State& state) { formulate(state, false); }
void BM_FormulateConvertibleWithWetting(benchmark::State& state) { formulate(state, true); }

void BM_BudgetTerms(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0)), numlay = static_cast<int>(state.range(1));
    Model m(n, numlay, false);
    for (auto _ : state) {
        m.sim.NBUDTERM = 1;
        SGWF1BCF6S(m.sim);
        SGWF1BCF6F(m.sim);
        for (int d = 1; d <= 3; ++d) SGWF1BCF6B(m.sim, d);
        benchmark::DoNotOptimize(m.sim.BUFF());
    }
    vbench::count_cells(state, static_cast<double>(m.sim.NUMCELL));
}

// Face flows of all three directions as a saved step computes them, without
// the file writes (the record writers have a benchmark of their own).
void BM_FaceFlows(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0)), numlay = static_cast<int>(state.range(1));
    Model m(n, numlay, false);
    for (auto _ : state) {
        for (int d = 1; d <= 3; ++d)
            SGWF1BCF6B(m.sim.io, m.sim.HNEW(), m.sim.IBOUND(), m.sim.CR(), m.sim.CC(), m.sim.CV(), n, n, numlay, 1, 1,
                       0, m.sim.BUFF(), m.sim.IULIST, 0, 1.0f, 1.0f, 1.0f, d, 1, 0, 1, n, 1, n, 1, numlay,
                       m.sim.BOTELEV(), numlay, m.sim.BOTIDX.data(), m.sim.bcf.BCFTYP.data());
        benchmark::DoNotOptimize(m.sim.BUFF());
    }
    vbench::count_cells(state, static_cast<double>(m.sim.NUMCELL));
}

}  // namespace

BENCHMARK(BM_FormulateConfined)->Apply(vbench::grid_sizes);
BENCHMARK(BM_FormulateConvertibleWithWetting)->Apply(vbench::grid_sizes);
BENCHMARK(BM_BudgetTerms)->Apply(vbench::grid_sizes);
BENCHMARK(BM_FaceFlows)->Apply(vbench::grid_sizes);
BENCHMARK_MAIN();
