// The grid of the flow benchmarks: a transient model of NUMLAY layers of
// n x n cells of 10 by 10, layer K from 100 - 10 (K - 1) down to 100 - 10 K,
// one stress period of one step of length 1 at its first outer iteration,
// with the grid arrays allocated, the screen and the listing file on
// /dev/null and a scratch directory for the input files the benchmark
// writes (returned; the caller removes it). Also the counters and sizes
// the benchmarks share.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/glo1bas6.hpp"
#include "unsaturated/unz1ref1.hpp"

namespace vbench {

inline std::string transient_grid(vld::Run& run, vld::Simulation& sim, int n, int numlay) {
    using namespace vld;
    char tmpl[] = "/tmp/veldran-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    run.io.set_console(std::fopen("/dev/null", "w"), nullptr);
    sim.IULIST = 11;
    run.io.open(11, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
    sim.NUMCOL = sim.NUMROW = n;
    sim.NUMLAY = numlay;
    sim.NUMCELL = n * n * numlay;
    sim.NBOTELEV = numlay;
    sim.NPER = 1;
    sim.PERLEN[1] = 1.0f;
    sim.NTSTEP[1] = 1;
    sim.TSMULT[1] = 1.0f;
    sim.SSFLAG[1] = 0;
    sim.SIMCLASS = 1;
    sim.PERNUM = sim.STEPNUM = sim.ITERNUM = 1;
    sim.DELT = 1.0f;
    for (int K = 1; K <= numlay; ++K) sim.BOTIDX[K] = K;
    reserve_grid_arrays(sim);
    sim.GX.allocate(sim.GX.used());
    sim.GZ.allocate(sim.GZ.used());
    sim.IG.allocate(sim.IG.used());
    const std::int64_t nrc = static_cast<std::int64_t>(n) * n;
    for (int j = 0; j < n; ++j) sim.DELR()[j] = sim.DELC()[j] = 10.0f;
    for (int s = 0; s <= numlay; ++s)
        for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = 100.0f - 10.0f * s;
    return dir;
}

// The work arrays reserved so far, allocated, over cells that are all
// active, with heads of 5 and 1 in every seventh cell (below the streambed
// of the list benchmarks' rivers and streams).
inline void allocate_active_cells(vld::Simulation& sim) {
    sim.GX.allocate(sim.GX.used());
    sim.GZ.allocate(sim.GZ.used());
    sim.IG.allocate(sim.IG.used());
    for (int c = 0; c < sim.NUMCELL; ++c) {
        sim.IBOUND()[c] = 1;
        sim.HNEW()[c] = (c % 7 == 0) ? 1.0 : 5.0;
    }
}

// The preparation of block-centred flow once its arrays are filled: vertical
// leakances of 1e-3, start-of-step heads 0.01 above the heads, no
// anisotropy, then the package's own preparation.
inline void prepare_block_centred_flow(vld::Simulation& sim) {
    using namespace vld;
    const int n = sim.NUMCOL, numlay = sim.NUMLAY;
    const std::int64_t nrc = static_cast<std::int64_t>(n) * sim.NUMROW, nijk = nrc * numlay;
    Gwf1Bcf6& b = sim.bcf;
    for (std::int64_t c = 0; c < nrc * (numlay - 1); ++c) sim.CV()[c] = 1e-3f;
    for (std::int64_t c = 0; c < nijk; ++c) sim.HPREV()[c] = static_cast<float>(sim.HNEW()[c]) + 0.01f;
    for (int K = 1; K <= numlay; ++K) sim.RX.ptr(b.loc.BCFTRPY)[K - 1] = 1.0f;
    SGWF1BCF6N(sim.io, sim.HNEW(), sim.IBOUND(), sim.RX.ptr(b.loc.STOPRIM), sim.RX.ptr(b.loc.STOSEC), sim.CR(),
               sim.CC(), sim.CV(), sim.RX.ptr(b.loc.BCFHY), sim.RX.ptr(b.loc.BCFTRPY), sim.DELR(), sim.DELC(),
               b.BCFSTEADY, n, sim.NUMROW, numlay, sim.IULIST, sim.RX.ptr(b.loc.WETDRY), b.BCFWETFLG,
               sim.RX.ptr(b.loc.BCFCVWD), b.BCFTYP.data(), b.BCFAVG.data());
}

// The counters of a benchmark over N items called NAME: the count (NAMEs)
// and the time per item of one iteration (s_per_NAME).
inline void count_items(benchmark::State& state, const std::string& name, double n) {
    state.counters[name + "s"] = n;
    state.counters["s_per_" + name] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The counters of a benchmark over CELLS cells: the count and the time per
// cell of one iteration.
inline void count_cells(benchmark::State& state, double cells) { count_items(state, "cell", cells); }

// Reads a buffer larger than the caches, so that what is timed next starts
// from caches that hold none of its data.
inline double evict_caches() {
    static std::vector<double> buffer(16u << 20, 1.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < buffer.size(); i += 8) sum += buffer[i];
    return sum;
}

inline void write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// The Richards-equation package's space on the grid: every cell a soil cell
// of one van Genuchten soil (alpha 2, n 2), its file written in DIR and
// opened on unit 14, then the package's allocation. Returns the bytes the
// package reserves in RX and IR; the caller allocates them and reads the
// file with UNZ1REF1RP.
inline double richards_package(vld::Run& run, vld::Simulation& sim, const std::string& dir) {
    using namespace vld;
    std::string ref = "0\n1 200\n2 0 0\n-0.01 -100.0\n1\n2.0 2.0\n0.1 0.35\n";
    for (int K = 1; K <= sim.NUMLAY; ++K) ref += "CONSTANT 1\n";
    write_file(dir + "/ref.txt", ref);
    sim.TYPEUNIT[slot::REF] = 14;
    run.io.open(14, dir + "/ref.txt", FileStatus::Old, FileForm::Formatted, FileAction::Read);
    const std::int64_t rx = sim.RX.next(), ir = sim.IR.next();
    UNZ1REF1AL(sim);
    return 4.0 * static_cast<double>(sim.RX.next() - rx + sim.IR.next() - ir);
}

// The yardstick of a cost allowance: L single-precision base-10 logarithms
// per item, over ITEMS items (the caller sets the counters).
template <int L>
inline void logarithms(benchmark::State& state, std::int64_t items) {
    std::vector<float> x(static_cast<std::size_t>(items)), y(x.size());
    for (std::size_t c = 0; c < x.size(); ++c) x[c] = 0.5f + 0.001f * static_cast<float>(c % 4000);
    for (auto _ : state) {
        for (std::size_t c = 0; c < x.size(); ++c) {
            float s = 0.0f;
            for (int k = 0; k < L; ++k) s += std::log10(x[c] + static_cast<float>(k));
            y[c] = s;
        }
        benchmark::DoNotOptimize(y.data());
    }
}

// The allowance that the soil-cell formulations may cost beyond the
// convertible formulation: three single-precision base-10 logarithms per
// cell, over as many cells as the grid of range(0) x range(0) x range(1).
inline void three_logarithms(benchmark::State& state) {
    const std::int64_t cells = state.range(0) * state.range(0) * state.range(1);
    logarithms<3>(state, cells);
    count_cells(state, static_cast<double>(cells));
}

// The grid sizes: n x n cells of one layer for n = 100, 316, 1000, and of
// ten layers for n = 100, 316 (10^4 to 10^6 cells).
inline void grid_sizes(benchmark::internal::Benchmark* b) {
    b->Args({100, 1})->Args({316, 1})->Args({1000, 1})->Args({100, 10})->Args({316, 10})->Unit(benchmark::kMillisecond);
}

}  // namespace vbench
