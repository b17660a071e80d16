// Cost per item of the barrier, specified-flow and interbed-storage phases
// that run in every outer iteration or time step, measured against block-
// centred flow's convertible formulation with wetting per cell in the same
// run: a barrier of a head-dependent layer and an interbed cell per outer
// iteration (each should cost at most twice a convertible cell), and a
// specified-flow cell per time step, which should grow linearly with the
// listed times the step spans. Every cost must be linear in the items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bcf_bench_model.hpp"
#include "boundaries/gwf1fhb1.hpp"
#include "boundaries/gwf1hfb6.hpp"
#include "boundaries/gwf1ibs6.hpp"

namespace {

using namespace vld;
using bench::Model;

void per_item(benchmark::State& state, const char* name, double items) {
    state.counters[name] = items;
    state.counters["s_per_item"] =
        benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The reference: one convertible layer with wetting, formulated once per iteration.
void BM_ConvertibleCellWithWetting(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Model m(n, 1, true);
    for (auto _ : state) {
        GWF1BAS6FM(m.sim);
        GWF1BCF6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE());
    }
    per_item(state, "cells", m.sim.NUMCELL);
}

// A barrier on every face between two columns of the convertible layer,
// applied at the saturated thickness of the current heads. The flow package
// forms the faces again before every application; that copy is not timed.
void BM_HeadDependentBarrier(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Model m(n, 1, true, [n](Simulation& sim) {
        Gwf1Hfb6& h = sim.hfb;
        h.NBARACT = h.MXBARACT = h.MXBARLST = n * (n - 1);
        h.HFBLIST = sim.RX.reserve(static_cast<std::int64_t>(HFB_RECLEN) * h.MXBARLST);
    });
    Simulation& sim = m.sim;
    float* rec = sim.RX.ptr(sim.hfb.HFBLIST);
    for (int I = 1; I <= n; ++I)
        for (int J = 1; J < n; ++J, rec += HFB_RECLEN) {
            // clang-format off
            const float v[HFB_RECLEN] = {1.0f, static_cast<float>(I), static_cast<float>(J), static_cast<float>(I),
                                         static_cast<float>(J + 1), 1e-3f, 0.0f};
            // clang-format on
            std::copy(v, v + HFB_RECLEN, rec);
        }
    sim.LAYHDEP[1] = 1;
    GWF1BCF6FM(sim);
    const std::vector<float> cr(sim.CR(), sim.CR() + sim.NUMCELL);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(cr.begin(), cr.end(), sim.CR());
        state.ResumeTiming();
        GWF1HFB6FM(sim);
        benchmark::DoNotOptimize(sim.CR());
    }
    per_item(state, "barriers", sim.hfb.NBARACT);
}

// Interbeds in every cell of a layer of a transient period, heads partly
// below the critical head.
void BM_InterbedCell(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::int64_t nrc = static_cast<std::int64_t>(n) * n;
    Model m(n, 1, false, [nrc](Simulation& sim) {
        Gwf1Ibs6& b = sim.ibs;
        b.LAYIBS[1] = 1;
        b.NIBS = 1;
        b.HC = sim.RX.reserve(nrc);
        b.SCE = sim.RX.reserve(nrc);
        b.SCV = sim.RX.reserve(nrc);
        b.COMPACT = sim.RX.reserve(nrc);
    });
    Simulation& sim = m.sim;
    const Gwf1Ibs6& b = sim.ibs;
    for (std::int64_t c = 0; c < nrc; ++c) {
        sim.RX.ptr(b.HC)[c] = static_cast<float>(sim.HNEW()[c]) + (c % 2 == 0 ? 0.5f : -0.5f);
        sim.RX.ptr(b.SCE)[c] = 1e-2f;
        sim.RX.ptr(b.SCV)[c] = 1e-1f;
    }
    for (auto _ : state) {
        GWF1IBS6FM(sim);
        benchmark::DoNotOptimize(sim.RIGHTSIDE());
    }
    per_item(state, "interbed_cells", static_cast<double>(nrc));
}

// 10^5 specified-flow cells whose series have 1001 times; the step spans
// state.range(0) of them.
void BM_SpecifiedFlowCellPerStep(benchmark::State& state) {
    const int spanned = static_cast<int>(state.range(0));
    const int n = 316;
    Model m(n, 1, false, [](Simulation& sim) {
        Gwf1Fhb1& f = sim.fhb;
        f.NFHBTIM = 1001;
        f.NFHBFLW = 100000;
        f.flow_series_len = f.NFHBTIM;
        f.current_flow_len = 2;
        f.FHBSSFLG = 1;
        f.FHBTIME = sim.RX.reserve(f.NFHBTIM);
        f.FHBFSER = sim.RX.reserve(static_cast<std::int64_t>(f.flow_series_len) * f.NFHBFLW);
        f.FHBFCUR = sim.RX.reserve(static_cast<std::int64_t>(f.current_flow_len) * f.NFHBFLW);
        f.FHBHSER = f.FHBHCUR = sim.RX.reserve(0);
        f.FHBFLST = sim.IR.reserve(4LL * f.NFHBFLW);
        f.FHBHLST = sim.IR.reserve(1);
    });
    Simulation& sim = m.sim;
    const Gwf1Fhb1& f = sim.fhb;
    for (int k = 0; k < f.NFHBTIM; ++k) sim.RX.ptr(f.FHBTIME)[k] = static_cast<float>(k);
    float* series = sim.RX.ptr(f.FHBFSER);
    for (std::int64_t v = 0; v < static_cast<std::int64_t>(f.flow_series_len) * f.NFHBFLW; ++v)
        series[v] = static_cast<float>(v % 13);
    for (int L = 0; L < f.NFHBFLW; ++L) {
        std::int32_t* cell = sim.IR.ptr(f.FHBFLST) + 4 * L;
        cell[0] = 1;
        cell[1] = 1 + L / n;
        cell[2] = 1 + L % n;
    }
    sim.DELT = static_cast<float>(spanned) + 0.5f;
    sim.TSIM = 100.25f + sim.DELT;
    for (auto _ : state) {
        GWF1FHB1AD(sim);
        benchmark::DoNotOptimize(sim.RX.ptr(f.FHBFCUR));
    }
    per_item(state, "cells", f.NFHBFLW);
    state.counters["times_spanned"] = spanned;
}

}  // namespace

BENCHMARK(BM_ConvertibleCellWithWetting)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadDependentBarrier)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterbedCell)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpecifiedFlowCellPerStep)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
