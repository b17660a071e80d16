// Hydrogeologic-unit flow on the grid of the layer-property flow benchmark
// (n x n x 3, convertible upper layer with wetting, transient): the
// property pass that maps 6 units with one parameter of each type (HK,
// HANI, VK, SS, SY) onto the layers, per cell and unit, against one outer
// iteration of layer-property flow per cell in the same run; and the whole
// unit-flow formulation per cell. Both must grow linearly with the cells.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "context/simulation.hpp"
#include "flow/gwf1lpf1.hpp"
#include "global/glo1bas6.hpp"
#include "unitflow/gwf1huf2.hpp"

namespace {

using namespace vld;

constexpr int kLayers = 3, kUnits = 6;

// The grid, elevations, heads and clock shared by both packages.
void grid(Simulation& sim, Run& run, int n) {
    run.io.set_console(std::fopen("/dev/null", "w"), nullptr);
    sim.IULIST = sim.IUGLOB = 11;
    run.io.open(11, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
    sim.NUMCOL = sim.NUMROW = n;
    sim.NUMLAY = kLayers;
    sim.NUMCELL = n * n * kLayers;
    for (int k = 1; k <= kLayers; ++k) sim.BOTIDX[k] = k;
    sim.NBOTELEV = kLayers;
    sim.NPER = 1;
    sim.PERLEN[1] = 1.0f;
    sim.NTSTEP[1] = 1;
    sim.TSMULT[1] = 1.0f;
    sim.SSFLAG[1] = 0;
    sim.PERNUM = sim.STEPNUM = 1;
    sim.DELT = 1.0f;
    reserve_grid_arrays(sim);
    const std::int64_t nrc = std::int64_t{n} * n;
    sim.loc.MULTARR = sim.GX.reserve(nrc);
    sim.loc.ZONEARR = sim.IG.reserve(nrc);
    sim.GX.allocate(sim.GX.used());
    sim.GZ.allocate(sim.GZ.used());
    sim.IG.allocate(sim.IG.used());
    for (int j = 0; j < n; ++j) sim.DELR()[j] = sim.DELC()[j] = 10.0f;
    for (int s = 0; s <= kLayers; ++s)
        for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = 100.0f - 30.0f * static_cast<float>(s);
    for (std::int64_t c = 0; c < nrc * kLayers; ++c) {
        sim.IBOUND()[c] = 1;
        sim.HNEW()[c] = 90.0 - static_cast<double>(c % 97) * 0.01;
        sim.HPREV()[c] = 90.0f;
    }
}

struct Lpf {
    Run run;
    Simulation sim{run};
    explicit Lpf(int n) {
        grid(sim, run, n);
        vld::Lpf& l = sim.lpf;
        for (int k = 1; k <= kLayers; ++k) {
            l.LAYTYP[k] = 0;
            l.LAYAVG[k] = 0;
            l.CHANI[k] = 1.0f;
            l.LAYVKA[k] = 0;
            l.LAYWET[k] = 0;
        }
        l.LAYTYP[1] = 1;
        l.LAYWET[1] = 1;
        l.WETINTERVAL = 1;
        l.WETFACTOR = 1.0f;
        const std::int64_t nrc = std::int64_t{n} * n, cells = nrc * kLayers;
        l.VKA = sim.X.reserve(cells);
        l.VKCB = sim.X.reserve(0);
        l.STOPRIM = sim.X.reserve(cells);
        l.STOSEC = sim.X.reserve(nrc);
        l.HANI = sim.X.reserve(0);
        l.WETDRY = sim.X.reserve(nrc);
        l.HK = sim.X.reserve(cells);
        sim.X.allocate(sim.X.used());
        for (std::int64_t c = 0; c < cells; ++c) {
            sim.X.ptr(l.HK)[c] = 1.0f + static_cast<float>(c % 13);
            sim.X.ptr(l.VKA)[c] = 0.1f;
            sim.X.ptr(l.STOPRIM)[c] = 1e-3f;
        }
        for (std::int64_t c = 0; c < nrc; ++c) sim.X.ptr(l.STOSEC)[c] = 20.0f;
    }
};

// Six units of 15 m, two per layer, each with one parameter of every type.
struct Huf {
    Run run;
    Simulation sim{run};
    std::filesystem::path dir;
    explicit Huf(int n) {
        grid(sim, run, n);
        char tmpl[] = "/tmp/veldran-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        std::string text = "0 -1E30 6 30 0 0\n1 0 0\n1 0 0\n1.0 1 0\nCONSTANT 0.5\n";
        char buf[128];
        for (int u = 1; u <= kUnits; ++u) {
            std::snprintf(buf, sizeof buf, "U%d\nCONSTANT %d\nCONSTANT 15\n", u, 115 - 15 * u);
            text += buf;
        }
        text += "ALL 0 0\n";
        for (int u = 1; u <= kUnits; ++u) {
            std::snprintf(buf, sizeof buf,
                          "HK%d HK %d.0 1\nU%d NONE ALL\nHA%d HANI 0.8 1\nU%d NONE ALL\nVK%d VK 0.1 1\nU%d NONE ALL\n",
                          u, u, u, u, u, u, u);
            text += buf;
            std::snprintf(buf, sizeof buf, "SS%d SS 1E-5 1\nU%d NONE ALL\nSY%d SY 0.2 1\nU%d NONE ALL\n", u, u, u, u);
            text += buf;
        }
        std::ofstream((dir / "bench.huf").string()) << text;
        run.io.open(12, (dir / "bench.huf").string(), FileStatus::Old, FileForm::Formatted, FileAction::Read);
        sim.TYPEUNIT[slot::HUF2] = 12;
        GWF1HUF2ALG(sim);
        GWF1HUF2KDEP1ALG(sim);
        sim.X.allocate(sim.X.used());
        sim.IX.allocate(sim.IX.used());
        GWF1HUF2RPGD(sim);
        GWF1HUF2SP(sim);
    }
    ~Huf() {
        run.io.close_all();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_LpfFormulate(benchmark::State& state) {
    Lpf m(static_cast<int>(state.range(0)));
    int it = 0;
    for (auto _ : state) {
        m.sim.ITERNUM = ++it;
        GWF1LPF1FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.NUMCELL);
}

// Items: cells times units.
void BM_HufPropertyPass(benchmark::State& state) {
    Huf m(static_cast<int>(state.range(0)));
    int it = 0;
    for (auto _ : state) {
        GWF1HUF2SP(m.sim, ++it, 1, 1);
        benchmark::DoNotOptimize(m.sim.CR()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.NUMCELL * kUnits);
}

void BM_HufFormulate(benchmark::State& state) {
    Huf m(static_cast<int>(state.range(0)));
    int it = 0;
    for (auto _ : state) {
        m.sim.ITERNUM = ++it;
        GWF1HUF2FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.NUMCELL);
}

BENCHMARK(BM_LpfFormulate)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HufPropertyPass)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HufFormulate)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
