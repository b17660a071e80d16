// Formulation of the stream package against the river package's formulate
// over the same cells, from 10^3 to 10^5 reaches with one segment per ten
// reaches: every segment after the first starts with the outflow of the one
// before (a tributary), every fifth is a diversion drawing from the one
// before; stages are computed from the Manning depth. The per-reach cost
// should stay within three times the river's per-entry cost plus twice one
// single-precision power call (BM_SinglePrecisionPower), and be the same
// at every size (the diversions and first reaches are indexed once per
// period, so nothing is searched per reach).
//
// Memory: the counters give the bytes the package reserves in RX and IR,
// which should equal 64 per reach slot plus 4 (3 + NSTRTRIB) per segment,
// and the bytes of the per-period diversion index kept beside them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "boundaries/gwf1riv6.hpp"
#include "bench_grid.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "surfacewater/gwf1str6.hpp"

namespace {

using namespace vld;

constexpr int NUMCOL = 1000;

struct Model {
    Run run;
    Simulation sim{run};
    std::string path = "/tmp/veldran_bench_stream.str";
    int reaches = 0, segments = 0;
    std::int64_t stream_rx = 0, stream_ir = 0;
    std::int32_t river = 1;  // location in RX of a river list over the same cells

    explicit Model(int n) : reaches(n), segments(n / 10) {
        const int numrow = (n + NUMCOL - 1) / NUMCOL;
        sim.NUMCOL = NUMCOL;
        sim.NUMROW = numrow;
        sim.NUMLAY = 1;
        sim.NUMCELL = NUMCOL * numrow;
        sim.PERNUM = sim.STEPNUM = 1;
        run.io.set_console(std::tmpfile(), nullptr);
        sim.IULIST = sim.IUGLOB = 12;
        run.io.open(12, "/tmp/veldran_bench_stream.lst", FileStatus::Replace, FileForm::Formatted);
        reserve_grid_arrays(sim);
        vbench::allocate_active_cells(sim);

        // The STR file: reach L in cell L, stages computed, one tributary.
        {
            std::ofstream f(path);
            char b[128];
            std::snprintf(b, sizeof b, "%10d%10d%10d%10d%10d%10.4f%10d%10d\n%10d%10d%10d\n", n, segments, 1, 1, 1,
                          1.486, 0, 0, n, 1, 0);
            f << b;
            for (int L = 1; L <= n; ++L) {
                const int seg = (L - 1) / 10 + 1, r = (L - 1) % 10 + 1;
                const float q = r > 1 ? 0.0f : seg == 1 ? 1.0e5f : seg % 5 == 0 ? 1.0f : -1.0f;
                std::snprintf(b, sizeof b, "%5d%5d%5d%5d%5d%15.4f%10.4f%10.4f%10.4f%10.4f\n", 1, 1 + (L - 1) / NUMCOL,
                              1 + (L - 1) % NUMCOL, seg, r, static_cast<double>(q), 6.0, 10.0, 2.0, 3.0);
                f << b;
            }
            for (int L = 1; L <= n; ++L) f << "       5.0     0.001      0.03\n";
            for (int s = 1; s <= segments; ++s) {
                std::snprintf(b, sizeof b, "%5d\n", s > 1 && s % 5 != 0 ? s - 1 : 0);
                f << b;
            }
            for (int s = 1; s <= segments; ++s) {
                std::snprintf(b, sizeof b, "%10d\n", s % 5 == 0 ? s - 1 : 0);
                f << b;
            }
        }
        run.io.open(20, path, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        sim.TYPEUNIT[slot::STR] = 20;
        GWF1STR6ALP(sim);
        stream_rx = sim.RX.used();
        stream_ir = sim.IR.used();
        river = sim.RX.reserve(6 * static_cast<std::int64_t>(n));
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used());
        GWF1STR6RPPD(sim, 1);
        GWF1STR6RPSS(sim);

        ListPackage& p = sim.riv.list;
        p.RECLEN = 6;
        p.LISTMAX = p.NACT = n;
        p.LIST = river;
        for (int L = 1; L <= n; ++L) {
            float* rec = package_record(sim, p, L);
            rec[0] = 1.0f;
            rec[1] = static_cast<float>(1 + (L - 1) / NUMCOL);
            rec[2] = static_cast<float>(1 + (L - 1) % NUMCOL);
            rec[3] = 6.0f;
            rec[4] = 10.0f;
            rec[5] = 2.0f;
        }
    }
    ~Model() {
        run.io.close_all();
        std::remove(path.c_str());
    }
};

void BM_StreamFormulate(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GWF1STR6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.str.NSTRACT);
    const Gwf1Str6& s = m.sim.str;
    state.counters["reserved_bytes"] = static_cast<double>(4 * (m.stream_rx + m.stream_ir));
    state.counters["expected_bytes"] =
        static_cast<double>(64 * static_cast<std::int64_t>(s.NSTRSLOT) + 4 * (3 + s.NSTRTRIB) * s.NSTRSEG);
    state.counters["index_bytes"] = static_cast<double>(4 * (s.divfirst.size() + s.divslot.size()));
}
BENCHMARK(BM_StreamFormulate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_RiverFormulateOverTheStream(benchmark::State& state) {
    Model m(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        GWF1RIV6FM(m.sim);
        benchmark::DoNotOptimize(m.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * m.sim.riv.list.NACT);
}
BENCHMARK(BM_RiverFormulateOverTheStream)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One single-precision power call with the Manning exponent, per value.
void BM_SinglePrecisionPower(benchmark::State& state) {
    std::vector<float> x(100000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.01f + 1.0e-5f * static_cast<float>(i);
    for (auto _ : state) {
        float sum = 0.0f;
        for (float v : x) sum += std::pow(v, 0.6f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(x.size()));
}
BENCHMARK(BM_SinglePrecisionPower)->Unit(benchmark::kMicrosecond);

// The same call where each argument depends on the result before, as the
// stage of one reach depends on the flow the reach above passed on.
void BM_SinglePrecisionPowerChained(benchmark::State& state) {
    const int n = 100000;
    for (auto _ : state) {
        float v = 0.5f;
        for (int i = 0; i < n; ++i) v = std::pow(v + 0.25f, 0.6f);
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_SinglePrecisionPowerChained)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
