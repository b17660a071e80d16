// Formulation of the lake package on a large model: one lake over a grid of
// one million columns, each lake cell of layer 1 over an aquifer cell of
// layer 2 (one million vertical interfaces). The cost per interface of a
// transient formulate call and of a steady one (Newton passes on the stage,
// then the closing pass) is what the outer iterations pay; compare it with
// the river package's per-entry formulate (bench_list_packages).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "boundaries/list_engine.hpp"
#include "surfacewater/gwf1lak3.hpp"

namespace {

using namespace vld;

constexpr int NUMCOL = 1000, NUMROW = 1000;

struct Model {
    Run run;
    Simulation sim{run};
    std::string path = "/tmp/veldran_bench_lake.lak";

    std::int32_t extra = 1;  // location in RX of EXTRA_RX further elements

    explicit Model(bool steady, std::int64_t extra_rx = 0) {
        sim.NUMCOL = NUMCOL;
        sim.NUMROW = NUMROW;
        sim.NUMLAY = 2;
        sim.NUMCELL = NUMCOL * NUMROW * 2;
        sim.NBOTELEV = 2;
        sim.BOTIDX[1] = 1;
        sim.BOTIDX[2] = 2;
        sim.PERNUM = sim.STEPNUM = 1;
        sim.DELT = 1.0f;
        sim.SSFLAG[1] = steady ? 1 : 0;
        sim.SIMCLASS = steady ? 0 : 1;
        sim.FREEFLG = 1;
        run.io.set_console(std::tmpfile(), nullptr);
        sim.IULIST = sim.IUGLOB = 12;
        run.io.open(12, "/tmp/veldran_bench_lake.lst", FileStatus::Replace, FileForm::Formatted);
        reserve_grid_arrays(sim);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());
        const std::int64_t plane = static_cast<std::int64_t>(NUMCOL) * NUMROW;
        for (int J = 0; J < NUMCOL; ++J) sim.DELR()[J] = 10.0f;
        for (int I = 0; I < NUMROW; ++I) sim.DELC()[I] = 10.0f;
        for (std::int64_t c = 0; c < plane; ++c) {
            sim.BOTELEV()[c] = 30.0f;
            sim.BOTELEV()[plane + c] = 20.0f;
            sim.BOTELEV()[2 * plane + c] = 0.0f;
            sim.IBOUND()[c] = 0;
            sim.IBOUND()[plane + c] = 1;
            sim.HNEW()[plane + c] = (c % 7 == 0) ? 18.0 : 24.0;  // every seventh head below the lakebed
        }

        // Records 1 and 2 through the allocate phase; the interface list and
        // its conductances are laid out here directly.
        std::ofstream(path) << (steady ? "1 0\n0.5 50 0.01\n" : "1 0\n0.5\n");
        run.io.open(20, path, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        sim.TYPEUNIT[slot::LAK] = 20;
        GWF1LAK3DF(sim);
        GWF1LAK3ALP(sim);
        extra = sim.RX.reserve(extra_rx);
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used());
        Gwf1Lak3& k = sim.lak;
        std::int32_t* list = sim.IR.ptr(k.loc.LKIFLIST);
        float* cond = sim.RX.ptr(k.loc.LKIFCOND);
        std::int32_t* lkarr = sim.IR.ptr(k.loc.LKARR);
        int n = 0;
        for (int J = 1; J <= NUMCOL; ++J)
            for (int I = 1; I <= NUMROW; ++I) {
                std::int32_t* r = list + 5 * n;
                r[0] = 2;
                r[1] = I;
                r[2] = J;
                r[3] = 1;
                r[4] = 6;
                cond[n] = 10.0f;
                lkarr[static_cast<std::int64_t>(I - 1) * NUMCOL + (J - 1)] = 1;
                ++n;
            }
        k.NLKIFACE = n;
        sim.RX.ptr(k.loc.LKSTAGE0)[0] = 25.0f;
        sim.RX.ptr(k.loc.LKSSMIN)[0] = 0.0f;
        sim.RX.ptr(k.loc.LKSSMAX)[0] = 100.0f;
        sim.RX.ptr(k.loc.LKPRECIP)[0] = 0.001f;
        GWF1LAK3AD(sim);
    }
    ~Model() {
        run.io.close_all();
        std::remove(path.c_str());
    }
};

void BM_LakeTransientFormulate(benchmark::State& state) {
    Model m(false);
    for (auto _ : state) {
        GWF1LAK3FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[NUMCOL * NUMROW]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.lak.NLKIFACE);
}
BENCHMARK(BM_LakeTransientFormulate)->Unit(benchmark::kMillisecond);

void BM_LakeSteadyFormulate(benchmark::State& state) {
    Model m(true);
    for (auto _ : state) {
        GWF1LAK3FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[NUMCOL * NUMROW]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.lak.NLKIFACE);
}
BENCHMARK(BM_LakeSteadyFormulate)->Unit(benchmark::kMillisecond);

// The river package's formulate over a river in every aquifer cell under
// the lake, its list in the order of the lake's interfaces.
void BM_RiverFormulateUnderTheLake(benchmark::State& state) {
    const int n = NUMCOL * NUMROW;
    Model m(false, 6 * static_cast<std::int64_t>(n));
    ListPackage& p = m.sim.riv.list;
    p.RECLEN = 6;
    p.LISTMAX = p.NACT = n;
    p.LIST = m.extra;
    int L = 1;
    for (int J = 1; J <= NUMCOL; ++J)
        for (int I = 1; I <= NUMROW; ++I, ++L) {
            float* rec = package_record(m.sim, p, L);
            rec[0] = 2.0f;
            rec[1] = static_cast<float>(I);
            rec[2] = static_cast<float>(J);
            rec[3] = 25.0f;
            rec[4] = 10.0f;
            rec[5] = 20.0f;
        }
    for (auto _ : state) {
        GWF1RIV6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[NUMCOL * NUMROW]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * p.NACT);
}
BENCHMARK(BM_RiverFormulateUnderTheLake)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
