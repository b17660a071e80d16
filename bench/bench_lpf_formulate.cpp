// Cost of one outer iteration of the layer-property flow formulation per
// cell: a 400 x 400 x 3 transient grid, convertible layers 1 (harmonic) and 3
// (log-arithmetic) around a confined layer 2, every cell active and wet.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "flow/gwf1lpf1.hpp"
#include "global/glo1bas6.hpp"
#include "context/simulation.hpp"

namespace {

using namespace vld;

constexpr int kCols = 400, kRows = 400, kLayers = 3;

struct Grid {
    Run run;
    Simulation sim{run};
    Grid() {
        sim.NUMCOL = kCols;
        sim.NUMROW = kRows;
        sim.NUMLAY = kLayers;
        sim.NUMCELL = kCols * kRows * kLayers;
        for (int k = 1; k <= kLayers; ++k) sim.BOTIDX[k] = k;
        sim.NBOTELEV = kLayers;
        const std::int64_t nrc = std::int64_t{kCols} * kRows, n = nrc * kLayers;
        reserve_grid_arrays(sim);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());

        Lpf& l = sim.lpf;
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
        l.VKA = sim.X.reserve(n);
        l.VKCB = sim.X.reserve(0);
        l.STOPRIM = sim.X.reserve(n);
        l.STOSEC = sim.X.reserve(2 * nrc);
        l.HANI = sim.X.reserve(0);
        l.WETDRY = sim.X.reserve(nrc);
        l.HK = sim.X.reserve(n);
        sim.X.allocate(sim.X.used());

        for (int j = 0; j < kCols; ++j) sim.DELR()[j] = 10.0f;
        for (int i = 0; i < kRows; ++i) sim.DELC()[i] = 10.0f;
        for (int s = 0; s <= kLayers; ++s)
            for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = 100.0f - 30.0f * static_cast<float>(s);
        for (std::int64_t c = 0; c < n; ++c) {
            sim.IBOUND()[c] = 1;
            sim.HNEW()[c] = 90.0 - static_cast<double>(c % 97) * 0.01;
            sim.HPREV()[c] = 90.0f;
            sim.X.ptr(l.HK)[c] = 1.0f + static_cast<float>(c % 13);
            sim.X.ptr(l.VKA)[c] = 0.1f;
            sim.X.ptr(l.STOPRIM)[c] = 1e-3f;
        }
        for (std::int64_t c = 0; c < 2 * nrc; ++c) sim.X.ptr(l.STOSEC)[c] = 20.0f;
        sim.SSFLAG[1] = 0;
        sim.PERNUM = 1;
        sim.STEPNUM = 1;
        sim.DELT = 1.0f;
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
