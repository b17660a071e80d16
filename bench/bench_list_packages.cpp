// Formulation of the stress packages on a large model: one million river
// reaches over a grid of one million cells, and recharge to the highest
// active cell of each of one million columns (the top layer half inactive).
// The cost per entry and per column is what the outer iterations pay.
//
// Drains and drains with return flow, formulate plus budget per entry, at
// two list lengths (the cost is linear in entries, and a returning drain
// touches a second cell: at most twice a drain's); recharge and
// evapotranspiration per column under each cell option, at two grid sizes
// (evapotranspiration reads three arrays and writes two: at most three times
// recharge's); segmented evapotranspiration at 1 to 8 segments (linear in
// segments, the depths spread over the whole function).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/gwf1ets1.hpp"
#include "boundaries/gwf1evt6.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "bench_grid.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"

namespace {

using namespace vld;

constexpr int NUMCOL = 1000, NUMROW = 1000;

// A grid of NUMLAY layers of NUMCOL x NUMROW active cells with its equation arrays.
struct Model {
    Run run;
    Simulation sim{run};
    explicit Model(int numlay, int numrow = NUMROW) {
        sim.NUMCOL = NUMCOL;
        sim.NUMROW = numrow;
        sim.NUMLAY = numlay;
        sim.NUMCELL = NUMCOL * numrow * numlay;
        auto& L = sim.loc;
        L.HEADCOEF = sim.GX.reserve(sim.NUMCELL);
        L.RIGHTSIDE = sim.GX.reserve(sim.NUMCELL);
        L.HNEW = sim.GZ.reserve(sim.NUMCELL);
        L.IBOUND = sim.IG.reserve(sim.NUMCELL);
        L.BUFF = sim.GX.reserve(sim.NUMCELL);
        vbench::allocate_active_cells(sim);
    }
};

void BM_RiverFormulate(benchmark::State& state) {
    Model m(1);
    ListPackage& p = m.sim.riv.list;
    p.RECLEN = 6;
    p.LISTMAX = p.NACT = NUMCOL * NUMROW;
    p.LIST = m.sim.RX.reserve(p.list_size());
    m.sim.RX.allocate(m.sim.RX.used());
    for (int L = 1; L <= p.NACT; ++L) {
        float* rec = package_record(m.sim, p, L);
        const int c = L - 1;
        rec[0] = 1.0f;
        rec[1] = static_cast<float>(1 + c / NUMCOL);
        rec[2] = static_cast<float>(1 + c % NUMCOL);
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
    r.loc.RECH = m.sim.RX.reserve(NUMCOL * NUMROW);
    r.loc.IRCH = m.sim.IR.reserve(NUMCOL * NUMROW);
    m.sim.RX.allocate(m.sim.RX.used());
    m.sim.IR.allocate(m.sim.IR.used());
    for (int c = 0; c < NUMCOL * NUMROW; ++c) {
        m.sim.RX.ptr(r.loc.RECH)[c] = 1.0e-3f;
        if (c % 2 == 0) m.sim.IBOUND()[c] = 0;
    }
    for (auto _ : state) {
        GWF1RCH6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * NUMCOL * NUMROW);
}
BENCHMARK(BM_RechargeHighestActiveFormulate)->Unit(benchmark::kMillisecond);

}  // namespace

// --- drains and drains with return flow -------------------------------------------------

// A list of n drains, one per cell of the first n cells, every seventh head
// below its drain; with return flow each sends half its water to the next cell.
void fill_drains(Model& m, ListPackage& p, int n, bool returns) {
    p.NEXTRA = returns ? 4 : 0;
    p.RECLEN = 5 + p.NEXTRA;
    p.LISTMAX = p.NACT = n;
    p.PARFIRST = n + 1;
    p.LIST = m.sim.RX.reserve(p.list_size());
    m.sim.RX.allocate(m.sim.RX.used());
    for (int L = 1; L <= n; ++L) {
        float* rec = package_record(m.sim, p, L);
        const int c = L - 1;
        rec[0] = 1.0f;
        rec[1] = static_cast<float>(1 + c / NUMCOL);
        rec[2] = static_cast<float>(1 + c % NUMCOL);
        rec[3] = 3.0f;
        rec[4] = 10.0f;
        if (!returns) continue;
        const int r = (c + 1) % (NUMCOL * NUMROW);
        rec[5] = 1.0f;
        rec[6] = static_cast<float>(1 + r / NUMCOL);
        rec[7] = static_cast<float>(1 + r % NUMCOL);
        rec[8] = 0.5f;
    }
}

template <bool Returns>
void BM_DrainsFormulateAndBudget(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Model m(1);
    ListPackage& p = Returns ? m.sim.drt.list : m.sim.drn.list;
    fill_drains(m, p, n, Returns);
    if (Returns) m.sim.drt.NDRTRET = n;
    for (auto _ : state) {
        if (Returns) {
            GWF1DRT1FM(m.sim);
        } else {
            GWF1DRN6FM(m.sim);
        }
        m.sim.NBUDTERM = 1;
        if (Returns) {
            GWF1DRT1BD(m.sim);
        } else {
            GWF1DRN6BD(m.sim);
        }
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_DrainsFormulateAndBudget<false>)
    ->Name("BM_DrainFormulateAndBudget")
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrainsFormulateAndBudget<true>)
    ->Name("BM_DrainReturnFormulateAndBudget")
    ->Arg(250000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// --- recharge and evapotranspiration per column -------------------------------------------

// Three layers of rows x NUMCOL columns, the top layer half inactive; under
// option 2 every column names layer 2.
template <class Reserve>
void areal_model(Model& m, std::int32_t& layers, Reserve&& reserve) {
    const std::int64_t ncr = static_cast<std::int64_t>(m.sim.NUMCOL) * m.sim.NUMROW;
    reserve(ncr);
    layers = m.sim.IR.reserve(ncr);
    m.sim.RX.allocate(m.sim.RX.used());
    m.sim.IR.allocate(m.sim.IR.used());
    for (std::int64_t c = 0; c < ncr; ++c) {
        m.sim.IR.ptr(layers)[c] = 2;
        if (c % 2 == 0) m.sim.IBOUND()[c] = 0;
    }
}

void BM_RechargeFormulate(benchmark::State& state) {
    const int option = static_cast<int>(state.range(0));
    const int numrow = static_cast<int>(state.range(1));
    Model m(3, numrow);
    Gwf1Rch6& r = m.sim.rch;
    r.NRCHOP = option;
    areal_model(m, r.loc.IRCH, [&](std::int64_t ncr) { r.loc.RECH = m.sim.RX.reserve(ncr); });
    for (std::int64_t c = 0; c < static_cast<std::int64_t>(NUMCOL) * numrow; ++c) m.sim.RX.ptr(r.loc.RECH)[c] = 1.0e-3f;
    for (auto _ : state) {
        GWF1RCH6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * NUMCOL * numrow);
}
BENCHMARK(BM_RechargeFormulate)->ArgsProduct({{1, 2, 3}, {250, 1000}})->Unit(benchmark::kMillisecond);

// The heads (5 at every cell but every seventh, at 1) against a surface of
// 5.5 and an extinction depth of 2: most columns on the linear part, some
// at no ET.
void BM_EvapotranspirationFormulate(benchmark::State& state) {
    const int option = static_cast<int>(state.range(0));
    const int numrow = static_cast<int>(state.range(1));
    Model m(3, numrow);
    Gwf1Evt6& e = m.sim.evt;
    e.EVTOPT = option;
    areal_model(m, e.loc.IEVT, [&](std::int64_t ncr) {
        e.loc.EVTR = m.sim.RX.reserve(ncr);
        e.loc.EXDP = m.sim.RX.reserve(ncr);
        e.loc.SURF = m.sim.RX.reserve(ncr);
    });
    for (std::int64_t c = 0; c < static_cast<std::int64_t>(NUMCOL) * numrow; ++c) {
        m.sim.RX.ptr(e.loc.EVTR)[c] = 1.0e-3f;
        m.sim.RX.ptr(e.loc.EXDP)[c] = 2.0f;
        m.sim.RX.ptr(e.loc.SURF)[c] = 5.5f;
    }
    for (auto _ : state) {
        GWF1EVT6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * NUMCOL * numrow);
}
BENCHMARK(BM_EvapotranspirationFormulate)->ArgsProduct({{1, 2, 3}, {250, 1000}})->Unit(benchmark::kMillisecond);

// Segmented evapotranspiration from the top layer of 250 rows: the depths
// of the columns spread evenly over the extinction depth, the inner points
// evenly spaced, so that the search walks half the segments on average.
void BM_SegmentedEtFormulate(benchmark::State& state) {
    const int nseg = static_cast<int>(state.range(0));
    constexpr int numrow = 250;
    Model m(1, numrow);
    Gwf1Ets1& e = m.sim.ets;
    e.ETSOPT = 1;
    e.NETSSEG = nseg;
    e.NETSPNT = nseg > 1 ? nseg - 1 : 1;
    const std::int64_t ncr = static_cast<std::int64_t>(NUMCOL) * numrow;
    e.loc.ETSR = m.sim.RX.reserve(ncr);
    e.loc.ETSX = m.sim.RX.reserve(ncr);
    e.loc.ETSS = m.sim.RX.reserve(ncr);
    if (nseg > 1) {
        e.loc.PXDP = m.sim.RX.reserve(ncr * (nseg - 1));
        e.loc.PETM = m.sim.RX.reserve(ncr * (nseg - 1));
    }
    e.loc.IETS = m.sim.IR.reserve(ncr);
    m.sim.RX.allocate(m.sim.RX.used());
    m.sim.IR.allocate(m.sim.IR.used());
    for (std::int64_t c = 0; c < ncr; ++c) {
        m.sim.RX.ptr(e.loc.ETSR)[c] = 1.0e-3f;
        m.sim.RX.ptr(e.loc.ETSX)[c] = 2.0f;
        m.sim.RX.ptr(e.loc.ETSS)[c] = 6.0f;
        m.sim.HNEW()[c] = 6.0 - 2.0 * static_cast<double>(c % 1000) / 1000.0;
        for (int k = 1; k < nseg; ++k) {
            m.sim.RX.ptr(e.loc.PXDP)[(k - 1) * ncr + c] = static_cast<float>(k) / static_cast<float>(nseg);
            m.sim.RX.ptr(e.loc.PETM)[(k - 1) * ncr + c] = 1.0f - static_cast<float>(k) / static_cast<float>(nseg);
        }
    }
    for (auto _ : state) {
        GWF1ETS1FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * ncr);
}
BENCHMARK(BM_SegmentedEtFormulate)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
