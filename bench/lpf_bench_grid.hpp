// The grid of the layer-property flow formulation benchmark, shared by the
// benchmarks that compare against it: n x n cells of 10 m, three layers of
// 30 m below 100 m, a transient period, every cell active with heads just
// below 90 m; layer-property flow with convertible layers 1 (harmonic, wettable)
// and 3 (log-arithmetic) around a confined layer 2.
#pragma once

#include <cstdint>
#include <string>

#include "bench_grid.hpp"
#include "context/simulation.hpp"

namespace bench {

using namespace vld;

inline constexpr int kLayers = 3;

// The grid arrays with their values (on the flow benchmarks' grid, with
// layers of 30 m); returns the scratch directory, which the caller removes.
inline std::string benchmark_grid(Simulation& sim, Run& run, int n) {
    const std::string dir = vbench::transient_grid(run, sim, n, kLayers);
    sim.IUGLOB = sim.IULIST;
    const std::int64_t nrc = std::int64_t{n} * n;
    for (int s = 0; s <= kLayers; ++s)
        for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = 100.0f - 30.0f * static_cast<float>(s);
    for (std::int64_t c = 0; c < nrc * kLayers; ++c) {
        sim.IBOUND()[c] = 1;
        sim.HNEW()[c] = 90.0 - static_cast<double>(c % 97) * 0.01;
        sim.HPREV()[c] = 90.0f;
    }
    return dir;
}

// The layer-property flow flags and arrays on that grid.
inline void benchmark_lpf(Simulation& sim, int n) {
    Gwf1Lpf1& l = sim.lpf;
    for (int k = 1; k <= kLayers; ++k) {
        l.LAYTYP[k] = 0;
        l.LAYAVG[k] = 0;
        l.CHANI[k] = 1.0f;
        l.LAYVKA[k] = 0;
        l.LAYWET[k] = 0;
    }
    l.LAYTYP[1] = 1;
    l.LAYTYP[3] = 2;
    l.LAYAVG[3] = 2;
    l.LAYWET[1] = 1;
    l.WETINTERVAL = 1;
    l.WETFACTOR = 1.0f;
    const std::int64_t nrc = std::int64_t{n} * n, cells = nrc * kLayers;
    l.VKA = sim.X.reserve(cells);
    l.VKCB = sim.X.reserve(0);
    l.STOPRIM = sim.X.reserve(cells);
    l.STOSEC = sim.X.reserve(2 * nrc);
    l.HANI = sim.X.reserve(0);
    l.WETDRY = sim.X.reserve(nrc);
    l.HK = sim.X.reserve(cells);
    sim.X.allocate(sim.X.used());
    for (std::int64_t c = 0; c < cells; ++c) {
        sim.X.ptr(l.HK)[c] = 1.0f + static_cast<float>(c % 13);
        sim.X.ptr(l.VKA)[c] = 0.1f;
        sim.X.ptr(l.STOPRIM)[c] = 1e-3f;
    }
    for (std::int64_t c = 0; c < 2 * nrc; ++c) sim.X.ptr(l.STOSEC)[c] = 20.0f;
}

}  // namespace bench
