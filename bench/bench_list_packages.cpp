// Formulation of the stress packages on a large model: one million river
// reaches over a grid of one million cells, and recharge to the highest
// active cell of each of one million columns (the top layer half inactive).
// The cost per entry and per column is what the outer iterations pay.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "boundaries/gwf1rch6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"

namespace {

using namespace vld;

constexpr int NCOL = 1000, NROW = 1000;

// A grid of NLAY layers of NCOL x NROW active cells with its equation arrays.
struct Model {
    Run run;
    Simulation sim{run};
    explicit Model(int nlay) {
        sim.NUMCOL = NCOL;
        sim.NUMROW = NROW;
        sim.NUMLAY = nlay;
        sim.NUMCELL = NCOL * NROW * nlay;
        auto& L = sim.loc;
        L.HEADCOEF = sim.GX.reserve(sim.NUMCELL);
        L.RIGHTSIDE = sim.GX.reserve(sim.NUMCELL);
        L.HNEW = sim.GZ.reserve(sim.NUMCELL);
        L.IBOUND = sim.IG.reserve(sim.NUMCELL);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());
        for (int c = 0; c < sim.NUMCELL; ++c) {
            sim.IBOUND()[c] = 1;
            sim.HNEW()[c] = (c % 7 == 0) ? 1.0 : 5.0;  // every seventh head below the streambed
        }
    }
};

void BM_RiverFormulate(benchmark::State& state) {
    Model m(1);
    ListPackage& p = m.sim.riv.list;
    p.RECLEN = 6;
    p.LISTMAX = p.NACT = NCOL * NROW;
    p.LIST = m.sim.RX.reserve(p.list_size());
    m.sim.RX.allocate(m.sim.RX.used());
    for (int L = 1; L <= p.NACT; ++L) {
        float* rec = package_record(m.sim, p, L);
        const int c = L - 1;
        rec[0] = 1.0f;
        rec[1] = static_cast<float>(1 + c / NCOL);
        rec[2] = static_cast<float>(1 + c % NCOL);
        rec[3] = 6.0f;
        rec[4] = 10.0f;
        rec[5] = 2.0f;
    }
    for (auto _ : state) {
        GWF1RIV6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * p.NACT);
}
BENCHMARK(BM_RiverFormulate)->Unit(benchmark::kMillisecond);

void BM_RechargeHighestActiveFormulate(benchmark::State& state) {
    Model m(3);
    Gwf1Rch6& r = m.sim.rch;
    r.NRCHOP = 3;
    r.loc.RECH = m.sim.RX.reserve(NCOL * NROW);
    r.loc.IRCH = m.sim.IR.reserve(NCOL * NROW);
    m.sim.RX.allocate(m.sim.RX.used());
    m.sim.IR.allocate(m.sim.IR.used());
    for (int c = 0; c < NCOL * NROW; ++c) {
        m.sim.RX.ptr(r.loc.RECH)[c] = 1.0e-3f;
        if (c % 2 == 0) m.sim.IBOUND()[c] = 0;
    }
    for (auto _ : state) {
        GWF1RCH6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * NCOL * NROW);
}
BENCHMARK(BM_RechargeHighestActiveFormulate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
