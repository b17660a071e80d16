// Block-centred flow on large grids: the cost per cell of one outer
// iteration's formulation (confined layers; convertible layers with wetting
// and drying) and of the budget terms of a time step, at 10^4 to 10^6 cells.
// Both must grow linearly with the number of cells.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "flow/gwf1bas6.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/glo1bas6.hpp"
#include "bench_grid.hpp"
#include "context/simulation.hpp"

namespace {

using namespace vld;

// A transient model of NLAY layers of n x n cells, with the block-centred
// flow arrays prepared, heads that vary across the grid and a dry corner.
struct Model {
    Model(int n, int nlay, bool convertible) : sim(run) {
        dir = vbench::transient_grid(run, sim, n, nlay);
        const std::int64_t nrc = static_cast<std::int64_t>(n) * n, nijk = nrc * nlay;

        const std::string bcf = dir + "/bcf.txt";
        std::FILE* f = std::fopen(bcf.c_str(), "w");
        std::fprintf(f, "0 -1E30 %d 0.5 1 0\n", convertible ? 1 : 0);
        for (int K = 1; K <= nlay; ++K) std::fprintf(f, "%d ", convertible ? 3 : 0);
        std::fprintf(f, "\n");
        std::fclose(f);
        sim.FREEFLG = 1;
        sim.TYPEUNIT[slot::BCF6] = 13;
        run.io.open(13, bcf, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        GWF1BCF6ALP(sim);
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(1);

        Gwf1Bcf6& b = sim.bcf;
        float* T = convertible ? sim.RX.ptr(b.loc.BCFHY) : sim.CC();
        for (std::int64_t c = 0; c < nijk; ++c) {
            const std::int64_t col = c % n, row = (c / n) % n;
            T[c] = 1.0f + 0.5f * std::sin(0.01f * static_cast<float>(col + 3 * row));
            sim.HNEW()[c] = 95.0 - 10.0 * static_cast<double>(c / nrc) + 0.001 * static_cast<double>(col + row);
            sim.IBOUND()[c] = (col == 0 && row == 0) ? -1 : 1;
            sim.RX.ptr(b.loc.STOPRIM)[c] = 1e-4f;
        }
        if (convertible) {
            for (std::int64_t c = 0; c < nrc * b.KB; ++c) sim.RX.ptr(b.loc.WETDRY)[c] = 1.0f;
            for (std::int64_t c = 0; c < nrc * b.KT; ++c) sim.RX.ptr(b.loc.STOSEC)[c] = 0.1f;
            // A dry corner of the top layer.
            for (int row = 0; row < n / 10; ++row)
                for (int col = 1; col < n / 10; ++col) sim.HNEW()[row * n + col] = 80.0;
        }
        vbench::prepare_block_centred_flow(sim);
    }
    ~Model() {
        run.io.close_all();
        std::filesystem::remove_all(dir);
    }
    Run run;
    Simulation sim;
    std::string dir;
};

void formulate(benchmark::State& state, bool convertible) {
    const int n = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    Model m(n, nlay, convertible);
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
    const int n = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    Model m(n, nlay, false);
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
    const int n = static_cast<int>(state.range(0)), nlay = static_cast<int>(state.range(1));
    Model m(n, nlay, false);
    for (auto _ : state) {
        for (int d = 1; d <= 3; ++d)
            SGWF1BCF6B(m.sim.io, m.sim.HNEW(), m.sim.IBOUND(), m.sim.CR(), m.sim.CC(), m.sim.CV(), n, n, nlay, 1, 1,
                       0, m.sim.BUFF(), m.sim.IULIST, 0, 1.0f, 1.0f, 1.0f, d, 1, 0, 1, n, 1, n, 1, nlay,
                       m.sim.BOTELEV(), nlay, m.sim.BOTIDX.data(), m.sim.bcf.BCFTYP.data());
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
