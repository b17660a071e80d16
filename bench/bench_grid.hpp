// The grid of the flow benchmarks: a transient model of NLAY layers of
// n x n cells of 10 by 10, layer K from 100 - 10 (K - 1) down to 100 - 10 K,
// one stress period of one step of length 1 at its first outer iteration,
// with the grid arrays allocated, the screen and the listing file on
// /dev/null and a scratch directory for the input files the benchmark
// writes (returned; the caller removes it). Also the counters and sizes
// the benchmarks share.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/glo1bas6.hpp"

namespace vbench {

inline std::string transient_grid(vld::Run& run, vld::Simulation& sim, int n, int nlay) {
    using namespace vld;
    char tmpl[] = "/tmp/veldran-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    run.io.set_console(std::fopen("/dev/null", "w"), nullptr);
    sim.IULIST = 11;
    run.io.open(11, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
    sim.NUMCOL = sim.NUMROW = n;
    sim.NUMLAY = nlay;
    sim.NUMCELL = n * n * nlay;
    sim.NBOTELEV = nlay;
    sim.NPER = 1;
    sim.PERLEN[1] = 1.0f;
    sim.NTSTEP[1] = 1;
    sim.TSMULT[1] = 1.0f;
    sim.SSFLAG[1] = 0;
    sim.SIMCLASS = 1;
    sim.PERNUM = sim.STEPNUM = sim.ITERNUM = 1;
    sim.DELT = 1.0f;
    for (int K = 1; K <= nlay; ++K) sim.BOTIDX[K] = K;
    reserve_grid_arrays(sim);
    sim.GX.allocate(sim.GX.used());
    sim.GZ.allocate(sim.GZ.used());
    sim.IG.allocate(sim.IG.used());
    const std::int64_t nrc = static_cast<std::int64_t>(n) * n;
    for (int j = 0; j < n; ++j) sim.DELR()[j] = sim.DELC()[j] = 10.0f;
    for (int s = 0; s <= nlay; ++s)
        for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = 100.0f - 10.0f * s;
    return dir;
}

// The preparation of block-centred flow once its arrays are filled: vertical
// leakances of 1e-3, start-of-step heads 0.01 above the heads, no
// anisotropy, then the package's own preparation.
inline void prepare_block_centred_flow(vld::Simulation& sim) {
    using namespace vld;
    const int n = sim.NUMCOL, nlay = sim.NUMLAY;
    const std::int64_t nrc = static_cast<std::int64_t>(n) * sim.NUMROW, nijk = nrc * nlay;
    Gwf1Bcf6& b = sim.bcf;
    for (std::int64_t c = 0; c < nrc * (nlay - 1); ++c) sim.CV()[c] = 1e-3f;
    for (std::int64_t c = 0; c < nijk; ++c) sim.HPREV()[c] = static_cast<float>(sim.HNEW()[c]) + 0.01f;
    for (int K = 1; K <= nlay; ++K) sim.RX.ptr(b.loc.BCFTRPY)[K - 1] = 1.0f;
    SGWF1BCF6N(sim.io, sim.HNEW(), sim.IBOUND(), sim.RX.ptr(b.loc.STOPRIM), sim.RX.ptr(b.loc.STOSEC), sim.CR(),
               sim.CC(), sim.CV(), sim.RX.ptr(b.loc.BCFHY), sim.RX.ptr(b.loc.BCFTRPY), sim.DELR(), sim.DELC(),
               b.BCFSTEADY, n, sim.NUMROW, nlay, sim.IULIST, sim.RX.ptr(b.loc.WETDRY), b.BCFWETFLG,
               sim.RX.ptr(b.loc.BCFCVWD), b.BCFTYP.data(), b.BCFAVG.data());
}

// The counters of a benchmark over CELLS cells: the count and the time per
// cell of one iteration.
inline void count_cells(benchmark::State& state, double cells) {
    state.counters["cells"] = cells;
    state.counters["s_per_cell"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The grid sizes: n x n cells of one layer for n = 100, 316, 1000, and of
// ten layers for n = 100, 316 (10^4 to 10^6 cells).
inline void grid_sizes(benchmark::internal::Benchmark* b) {
    b->Args({100, 1})->Args({316, 1})->Args({1000, 1})->Args({100, 10})->Args({316, 10})->Unit(benchmark::kMillisecond);
}

}  // namespace vbench
