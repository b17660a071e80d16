// Soil cells on large grids: the cost per soil cell of one outer
// iteration's formulation (block-centred flow honouring the soil cells and
// the Richards-equation terms) against block-centred flow's convertible
// formulation and against three single-precision base-10 logarithms per
// cell, measured in the same run, at 10^4 to 10^6 cells. The cost must grow
// linearly with the number of cells; the counter ref_bytes_per_cell reports
// the Richards-equation package's own memory (at most 24 bytes per cell).
//
// The packages built on the soil cells, each per outer iteration against
// the Richards-equation formulation alone per soil cell: the seepage-face
// switching per candidate cell (every cell a candidate), soil evaporation
// per column and root-zone uptake per rooted cell (every cell rooted).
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
#include "unsaturated/unz1rze1.hpp"
#include "unsaturated/unz1sev1.hpp"
#include "unsaturated/unz1spf1.hpp"

namespace {

using namespace vld;

// A transient model of NUMLAY convertible layers (type 3) of n x n cells 10
// high; with soil, every cell is a soil cell of one van Genuchten soil at a
// suction between 0.5 and 5 (inside the soil tables).
struct Model {
    // SURFACE: also seepage-face candidates in every cell, soil evaporation
    // from layer 1 and roots through every layer.
    Model(int n, int numlay, bool soil, bool surface = false) : sim(run) {
        dir = vbench::transient_grid(run, sim, n, numlay);
        const std::int64_t nrc = static_cast<std::int64_t>(n) * n, nijk = nrc * numlay;
        for (std::int64_t c = 0; c < nijk; ++c) {
            const std::int64_t col = c % n, row = (c / n) % n, K = c / nrc + 1;
            const double centre = 100.0 - 10.0 * K + 5.0;
            sim.HNEW()[c] = centre - 0.5 - 4.5 * std::fabs(std::sin(0.01 * static_cast<double>(col + 3 * row)));
            sim.IBOUND()[c] = (col == 0 && row == 0) ? -1 : 1;
        }

        std::string codes;
        for (int K = 1; K <= numlay; ++K) codes += "3 ";
        vbench::write_file(dir + "/bcf.txt", "0 -1E30 0 0.5 1 0\n" + codes + "\n");
        sim.FREEFLG = 1;
        sim.TYPEUNIT[slot::BCF6] = 13;
        run.io.open(13, dir + "/bcf.txt", FileStatus::Old, FileForm::Formatted, FileAction::Read);
        GWF1BCF6ALP(sim);
        if (soil) ref_bytes = vbench::richards_package(run, sim, dir);
        if (surface) {
            std::string spf = "0\n";
            for (int K = 1; K <= numlay; ++K) spf += "CONSTANT 1\n";
            vbench::write_file(dir + "/spf.txt", spf);
            vbench::write_file(dir + "/sev.txt", "0\n1 1 1 1\nCONSTANT 1e-3\n-100.0\nCONSTANT 1.0\nCONSTANT 1\n");
            vbench::write_file(dir + "/rze.txt", "0\n1 1 1 1 1 1\nCONSTANT 1e-3\nCONSTANT " +
                                                     std::to_string(10 * numlay) +
                                                     "\nCONSTANT 0.2\nCONSTANT 1.0\nCONSTANT -100.0\nCONSTANT 1\n");
            const int units[3] = {15, 16, 17};
            const char* files[3] = {"/spf.txt", "/sev.txt", "/rze.txt"};
            const int slots[3] = {slot::SPF, slot::SEV, slot::RZE};
            for (int i = 0; i < 3; ++i) {
                sim.TYPEUNIT[slots[i]] = units[i];
                run.io.open(units[i], dir + files[i], FileStatus::Old, FileForm::Formatted, FileAction::Read);
            }
            UNZ1SPF1AL(sim);
            UNZ1SEV1AL(sim);
            UNZ1RZE1AL(sim);
        }
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used() > 0 ? sim.IR.used() : 1);
        if (soil) UNZ1REF1RP(sim);
        if (surface) {
            UNZ1SPF1RP(sim);
            UNZ1SEV1RPP(sim);
            UNZ1SEV1RP(sim);
            UNZ1RZE1RPP(sim);
            UNZ1RZE1RP(sim);
        }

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

// The Richards-equation formulation alone, per soil cell: the measure of
// the packages built on it.
void BM_RichardsFormulate(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    GWF1BAS6FM(m.sim);
    UNZ1BCF6FM(m.sim);
    UNZ1REF1FM(m.sim);
    m.sim.ITERNUM = 2;
    for (auto _ : state) {
        UNZ1REF1FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE());
    }
    vbench::count_cells(state, static_cast<double>(m.sim.NUMCELL));
}

// One routine of the packages built on the soil cells, called once per
// benchmark iteration on a model with every cell a seepage candidate and
// rooted; the count is its cells (COLUMNS: its columns).
template <void (*ROUTINE)(Simulation&)>
void surface_routine(benchmark::State& state, bool columns) {
    Model m(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true, true);
    for (auto _ : state) {
        ROUTINE(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE());
        benchmark::DoNotOptimize(m.sim.IBOUND());
    }
    const double cells = static_cast<double>(m.sim.NUMCOL) * m.sim.NUMROW * (columns ? 1 : m.sim.NUMLAY);
    vbench::count_cells(state, cells);
}

// The seepage-face switches of one outer iteration, per candidate cell.
void BM_SeepageSwitching(benchmark::State& state) { surface_routine<UNZ1SPF1FM>(state, false); }
// Soil evaporation of one outer iteration, per column.
void BM_SoilEvaporation(benchmark::State& state) { surface_routine<UNZ1SEV1FM>(state, true); }
// Root-zone uptake of one outer iteration, per rooted cell.
void BM_RootZoneUptake(benchmark::State& state) { surface_routine<UNZ1RZE1FM>(state, false); }

// The allowance beyond the convertible formulation: three single-precision
// base-10 logarithms per cell.
void BM_ThreeLogarithms(benchmark::State& state) { vbench::three_logarithms(state); }

}  // namespace

BENCHMARK(BM_ConvertibleFormulate)->Apply(vbench::grid_sizes);
BENCHMARK(BM_SoilCellFormulate)->Apply(vbench::grid_sizes);
BENCHMARK(BM_ThreeLogarithms)->Apply(vbench::grid_sizes);
BENCHMARK(BM_RichardsFormulate)->Apply(vbench::grid_sizes);
BENCHMARK(BM_SeepageSwitching)->Apply(vbench::grid_sizes);
BENCHMARK(BM_SoilEvaporation)->Apply(vbench::grid_sizes);
BENCHMARK(BM_RootZoneUptake)->Apply(vbench::grid_sizes);
BENCHMARK_MAIN();
