// Hydrogeologic-unit flow on the grid of the layer-property flow benchmark
// (n x n x 3, transient; here with a convertible, wettable upper layer): the
// property pass that maps 6 units with one parameter of each type (HK,
// HANI, VK, SS, SY) onto the layers, per cell and unit, against one outer
// iteration of layer-property flow per cell in the same run; and the whole
// unit-flow formulation per cell. Both must grow linearly with the cells.
// With rotated anisotropy (an angle per layer): the nine-point correction of
// one outer iteration per cell, against the block-centred convertible
// formulation with wetting per cell in the same run (at most twice that),
// the stencil build and one sweep of the nine-point face flows, each linear
// in the cells; the capability holds 12 values (48 bytes) per cell.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bcf_bench_model.hpp"
#include "flow/gwf1lpf1.hpp"
#include "lpf_bench_grid.hpp"
#include "unitflow/gwf1huf2.hpp"
#include "unitflow/gwf1huf2_vd.hpp"

namespace {

using namespace vld;

constexpr int kUnits = 6;

struct Lpf {
    Run run;
    Simulation sim{run};
    std::string dir;
    explicit Lpf(int n) {
        dir = bench::benchmark_grid(sim, run, n);
        bench::benchmark_lpf(sim, n);
    }
    ~Lpf() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Six units of 15 m, two per layer, each with one parameter of every type.
struct Huf {
    Run run;
    Simulation sim{run};
    std::filesystem::path dir;
    explicit Huf(int n, bool rotated = false) {
        dir = bench::benchmark_grid(sim, run, n);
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
        if (rotated) {
            std::ofstream((dir / "bench.lvda").string())
                << "3\nA1 LVDA 30.0 1\n1 NONE ALL\nA2 LVDA -15.0 1\n2 NONE ALL\nA3 LVDA 60.0 1\n3 NONE ALL\n";
            run.io.open(13, (dir / "bench.lvda").string(), FileStatus::Old, FileForm::Formatted, FileAction::Read);
            sim.TYPEUNIT[slot::LVDA] = 13;
        }
        GWF1HUF2ALG(sim);
        GWF1HUF2LVDA1ALG(sim);
        GWF1HUF2KDEP1ALG(sim);
        sim.X.allocate(sim.X.used());
        sim.IX.allocate(sim.IX.used());
        GWF1HUF2RPGD(sim);
        if (rotated) GWF1HUF2LVDA1RPGD(sim);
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

void BM_BcfFormulateConvertibleWithWetting(benchmark::State& state) {
    bench::Model m(static_cast<int>(state.range(0)), 3, true);
    for (auto _ : state) {
        GWF1BCF6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.NUMCELL);
}

void BM_HufNinePointCorrection(benchmark::State& state) {
    Huf m(static_cast<int>(state.range(0)), true);
    Simulation& s = m.sim;
    for (auto _ : state) {
        GWF1HUF2VDFM(s.HNEW(), s.IBOUND(), s.CR(), s.CC(), s.X.ptr(s.huf.VDTENSOR), s.RIGHTSIDE(), s.NUMCOL, s.NUMROW,
                     s.NUMLAY, s.X.ptr(s.huf.VDSTENCIL));
        benchmark::DoNotOptimize(s.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * s.NUMCELL);
}

void BM_HufNinePointStencil(benchmark::State& state) {
    Huf m(static_cast<int>(state.range(0)), true);
    Simulation& s = m.sim;
    for (auto _ : state) {
        SGWF1HUF2VDA9(s.X.ptr(s.huf.VDTENSOR), s.X.ptr(s.huf.VDSTENCIL), s.IBOUND(), s.NUMLAY, s.NUMROW, s.NUMCOL);
        benchmark::DoNotOptimize(s.X.ptr(s.huf.VDSTENCIL)[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * s.NUMCELL);
}

void BM_HufNinePointFaceFlows(benchmark::State& state) {
    Huf m(static_cast<int>(state.range(0)), true);
    Simulation& s = m.sim;
    const float* T = s.X.ptr(s.huf.VDTENSOR);
    for (auto _ : state) {
        double sum = 0.0;
        for (int K = 1; K <= s.NUMLAY; ++K)
            for (int I = 1; I <= s.NUMROW; ++I)
                for (int J = 1; J <= s.NUMCOL; ++J) {
                    double QL, QR, QT, QB;
                    SGWF1HUF2VDF9(I, J, K, T, s.HNEW(), s.IBOUND(), s.NUMLAY, s.NUMROW, s.NUMCOL, QL, QR, QT, QB);
                    sum += QR + QB;
                }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * s.NUMCELL);
}

BENCHMARK(BM_LpfFormulate)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HufPropertyPass)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HufFormulate)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BcfFormulateConvertibleWithWetting)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HufNinePointCorrection)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HufNinePointStencil)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HufNinePointFaceFlows)->Arg(100)->Arg(200)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
