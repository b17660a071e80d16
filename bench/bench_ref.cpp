// Soil cells on large grids: the cost per soil cell of one outer
// iteration's formulation (block-centred flow honouring the soil cells and
// the Richards-equation terms) against block-centred flow's convertible
// formulation and against three single-precision base-10 logarithms per
// cell, measured in the same run, at 10^4 to 10^6 cells. The cost must grow
// linearly with the number of cells; the counter ref_bytes_per_cell reports
// the Richards-equation package's own memory (at most 24 bytes per cell).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_grid.hpp"
#include "context/simulation.hpp"
#include "flow/gwf1bas6.hpp"
#include "flow/gwf1bcf6.hpp"
#include "unsaturated/unz1bcf6.hpp"
#include "unsaturated/unz1ref1.hpp"

namespace {

using namespace vld;

// A transient model of NLAY convertible layers (type 3) of n x n cells 10
// high; with soil, every cell is a soil cell of one van Genuchten soil at a
// suction between 0.5 and 5 (inside the soil tables).
struct Model {
    Model(int n, int nlay, bool soil) : sim(run) {
        dir = vbench::transient_grid(run, sim, n, nlay);
        const std::int64_t nrc = static_cast<std::int64_t>(n) * n, nijk = nrc * nlay;
        for (std::int64_t c = 0; c < nijk; ++c) {
            const std::int64_t col = c % n, row = (c / n) % n, K = c / nrc + 1;
            const double centre = 100.0 - 10.0 * K + 5.0;
            sim.HNEW()[c] = centre - 0.5 - 4.5 * std::fabs(std::sin(0.01 * static_cast<double>(col + 3 * row)));
            sim.IBOUND()[c] = (col == 0 && row == 0) ? -1 : 1;
        }

        std::string codes;
        for (int K = 1; K <= nlay; ++K) codes += "3 ";
        write(dir + "/bcf.txt", "0 -1E30 0 0.5 1 0\n" + codes + "\n");
        sim.FREEFLG = 1;
        sim.TYPEUNIT[slot::BCF6] = 13;
        run.io.open(13, dir + "/bcf.txt", FileStatus::Old, FileForm::Formatted, FileAction::Read);
        GWF1BCF6ALP(sim);
        if (soil) {
            std::string ref = "0\n1 200\n2 0 0\n-0.01 -100.0\n1\n2.0 2.0\n0.1 0.35\n";
            for (int K = 1; K <= nlay; ++K) ref += "CONSTANT 1\n";
            write(dir + "/ref.txt", ref);
            sim.TYPEUNIT[slot::REF] = 14;
            run.io.open(14, dir + "/ref.txt", FileStatus::Old, FileForm::Formatted, FileAction::Read);
            const std::int64_t rx = sim.RX.next(), ir = sim.IR.next();
            UNZ1REF1AL(sim);
            ref_bytes = 4.0 * static_cast<double>(sim.RX.next() - rx + sim.IR.next() - ir);
        }
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used() > 0 ? sim.IR.used() : 1);
        if (soil) UNZ1REF1RP(sim);

        Gwf1Bcf6& b = sim.bcf;
        for (std::int64_t c = 0; c < nijk; ++c) {
            const std::int64_t col = c % n, row = (c / n) % n;
            sim.RX.ptr(b.loc.BCFHY)[c] = 1.0f + 0.5f * std::sin(0.01f * static_cast<float>(col + 3 * row));
            sim.RX.ptr(b.loc.STOPRIM)[c] = 1e-4f;
            sim.RX.ptr(b.loc.STOSEC)[c] = 0.1f;
        }
        vbench::prepare_block_centred_flow(sim);
    }
    ~Model() {
        run.io.close_all();
        std::filesystem::remove_all(dir);
    }
    static void write(const std::string& path, const std::string& text) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    Run run;
    Simulation sim;
    std::string dir;
    double ref_bytes = 0.0;
};

// Block-centred flow's formulation of convertible layers without soil.
void BM_ConvertibleFormulate(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    for (auto _ : state) {
        GWF1BAS6FM(m.sim);
        GWF1BCF6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE());
    }
    vbench::count_cells(state, static_cast<double>(m.sim.NUMCELL));
}

// The same layers, every cell a soil cell: the variant of block-centred
// flow, then the Richards-equation formulation.
void BM_SoilCellFormulate(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    // The first outer iteration of the pass takes the conductances of the
    // pass and the start-of-step saturations; the measured ones are the
    // iterations that follow.
    GWF1BAS6FM(m.sim);
    UNZ1BCF6FM(m.sim);
    UNZ1REF1FM(m.sim);
    m.sim.ITERNUM = 2;
    for (auto _ : state) {
        GWF1BAS6FM(m.sim);
        UNZ1BCF6FM(m.sim);
        UNZ1REF1FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE());
    }
    vbench::count_cells(state, static_cast<double>(m.sim.NUMCELL));
    state.counters["ref_bytes_per_cell"] = m.ref_bytes / static_cast<double>(m.sim.NUMCELL);
}

// The allowance beyond the convertible formulation: three single-precision
// base-10 logarithms per cell.
void BM_ThreeLogarithms(benchmark::State& state) {
    const std::int64_t cells = state.range(0) * state.range(0) * state.range(1);
    std::vector<float> x(static_cast<std::size_t>(cells)), y(x.size());
    for (std::size_t c = 0; c < x.size(); ++c) x[c] = 0.5f + 0.001f * static_cast<float>(c % 4000);
    for (auto _ : state) {
        for (std::size_t c = 0; c < x.size(); ++c)
            y[c] = std::log10(x[c]) + std::log10(x[c] + 1.0f) + std::log10(x[c] + 2.0f);
        benchmark::DoNotOptimize(y.data());
    }
    vbench::count_cells(state, static_cast<double>(cells));
}

}  // namespace

BENCHMARK(BM_ConvertibleFormulate)->Apply(vbench::grid_sizes);
BENCHMARK(BM_SoilCellFormulate)->Apply(vbench::grid_sizes);
BENCHMARK(BM_ThreeLogarithms)->Apply(vbench::grid_sizes);
BENCHMARK_MAIN();
