// The transport link file of one time step on a large model: two confined
// layers of 707 x 707 cells (about one million) with wells, drains, rivers
// and general heads in a tenth of the cells each and recharge on every
// column, the records written in the binary form to a file that discards
// them (/dev/null).
//
// BM_LinkStep times the link records of the step (flow terms, the four
// lists, the recharge record) and, in the same run, the step's budget phase
// of the same packages; the counter link_over_budget is their ratio, which
// should stay at 2 or below. Every array record is one write of its values
// and BUFF is the only work memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bcf_bench_model.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1ghb6.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/gwf1wel6.hpp"
#include "boundaries/list_engine.hpp"
#include "transportlink/lmt6_writers.hpp"

namespace {

using namespace vld;

constexpr int N = 707, NUMLAY = 2, LINKUNIT = 333;

// Reserves a list of one entry in every tenth cell of the grid, RECLEN values each.
void reserve_list(Simulation& sim, ListPackage& p, int RECLEN) {
    p.RECLEN = RECLEN;
    p.LISTMAX = p.NACT = sim.NUMCELL / 10;
    p.PARFIRST = p.LISTMAX + 1;
    p.LIST = sim.RX.reserve(p.list_size());
}

// Fills a reserved list: entry L in cell 10 (L-1) + 3, values 4 to RECLEN
// from the given ones.
void fill_list(Simulation& sim, ListPackage& p, std::initializer_list<float> values) {
    const int nrc = sim.NUMCOL * sim.NUMROW;
    for (int L = 1; L <= p.NACT; ++L) {
        float* rec = package_record(sim, p, L);
        const int c = 10 * (L - 1) + 3;
        rec[0] = static_cast<float>(1 + c / nrc);
        rec[1] = static_cast<float>(1 + (c % nrc) / sim.NUMCOL);
        rec[2] = static_cast<float>(1 + c % sim.NUMCOL);
        int k = 3;
        for (const float v : values) rec[k++] = v;
    }
}

void budget_phase(Simulation& sim) {
    sim.NBUDTERM = 1;
    SGWF1BCF6S(sim);
    SGWF1BCF6F(sim);
    for (int d = 1; d <= 3; ++d) SGWF1BCF6B(sim, d);
    GWF1WEL6BD(sim);
    GWF1DRN6BD(sim);
    GWF1RCH6BD(sim);
    GWF1RIV6BD(sim);
    GWF1GHB6BD(sim);
}

void link_records(Simulation& sim) {
    LMT6BCF6(sim);
    LMT6WEL6(sim);
    LMT6DRN6(sim);
    LMT6RCH6(sim);
    LMT6RIV6(sim);
    LMT6GHB6(sim);
}

void BM_LinkStep(benchmark::State& state) {
    const std::int64_t ncr = static_cast<std::int64_t>(N) * N;
    bench::Model m(N, NUMLAY, false, [&](Simulation& sim) {
        reserve_list(sim, sim.wel.list, 4);
        reserve_list(sim, sim.drn.list, 5);
        reserve_list(sim, sim.riv.list, 6);
        reserve_list(sim, sim.ghb.list, 5);
        sim.rch.NRCHOP = 1;
        sim.rch.loc.RECH = sim.RX.reserve(ncr);
        sim.rch.loc.IRCH = sim.IR.reserve(ncr);
    });
    Simulation& sim = m.sim;
    fill_list(sim, sim.wel.list, {-10.0f});
    fill_list(sim, sim.drn.list, {90.0f, 5.0f});
    fill_list(sim, sim.riv.list, {96.0f, 5.0f, 92.0f});
    fill_list(sim, sim.ghb.list, {94.0f, 5.0f});
    for (std::int64_t c = 0; c < ncr; ++c) {
        sim.RX.ptr(sim.rch.loc.RECH)[c] = 1.0e-3f;
        sim.IR.ptr(sim.rch.loc.IRCH)[c] = 1;
    }
    sim.io.open(LINKUNIT, "/dev/null", FileStatus::Unknown, FileForm::Binary, FileAction::Write);
    sim.drv.IULINK = LINKUNIT;
    sim.lmt.LINKFORM = 0;

    using clock = std::chrono::steady_clock;
    double budget_seconds = 0.0, link_seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto t0 = clock::now();
        budget_phase(sim);
        budget_seconds += std::chrono::duration<double>(clock::now() - t0).count();
        state.ResumeTiming();
        const auto t1 = clock::now();
        link_records(sim);
        link_seconds += std::chrono::duration<double>(clock::now() - t1).count();
        benchmark::DoNotOptimize(sim.BUFF());
    }
    state.counters["link_over_budget"] = budget_seconds > 0.0 ? link_seconds / budget_seconds : 0.0;
    vbench::count_cells(state, static_cast<double>(sim.NUMCELL));
}
BENCHMARK(BM_LinkStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
