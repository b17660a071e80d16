// Streamflow routing: the formulate phase on networks of 10^3 to 10^5
// reaches, one segment per ten reaches, every segment of one ICALC, with
// tributaries and diversions, reported per reach with the passes of the
// reach solutions per reach; beside it, in the same run, the river
// package's formulate per entry on as many entries, and the section
// relations and powers that one pass of an iterating reach evaluates, timed
// alone. The counters give the bytes the package reserves per reach and
// per segment.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "boundaries/gwf1riv6.hpp"
#include "boundaries/list_engine.hpp"
#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "global/utl6.hpp"
#include "surfacewater/gwf1sfr1.hpp"

namespace {

using namespace vld;

constexpr int NUMCOL = 1000;
constexpr int IN = 30, LST = 31;

// The items of segment n of a network of the given ICALC: segment n flows
// into n + 1; every fourth segment is instead a diversion out of the
// segment before it, which then flows past it into the next one.
std::string segment_entry(int n, int nss, int icalc) {
    char a[256];
    const int next = (n + 1) % 4 == 0 ? n + 2 : n + 1;
    const int out = next <= nss ? next : 0;
    const bool diversion = n % 4 == 0 && n > 1;
    const double flow = diversion ? 50.0 : (n == 1 || n % 4 == 1 ? 2000.0 : 0.0);
    const std::string link = diversion ? std::to_string(n - 1) + " -2 " : "0 ";
    std::string tail;
    switch (icalc) {
        case 1: tail = " 0.03\n1.0 1.0 10.5 8.0\n1.0 1.0 9.5 8.0\n"; break;
        case 2: tail = " 0.03 0.05\n1.0 1.0 10.5\n1.0 1.0 9.5\n0 4 8 9 17 18 22 26\n3 2 1 0 0 1 2 3\n"; break;
        case 3: tail = " 0.3 0.35 6.0 0.2\n1.0 1.0 10.5\n1.0 1.0 9.5\n"; break;
        case 4: tail = "\n1.0 1.0 10.5\n1.0 1.0 9.5\n10 100 1000 10000\n0.2 0.6 1.5 3.5\n4 7 12 20\n"; break;
        default: tail = "\n1.0 1.0 10.5 8.0 0.8\n1.0 1.0 9.5 8.0 0.8\n"; break;
    }
    std::snprintf(a, sizeof a, "%d %d %d %s%s%.1f 0 0 0", n, icalc, out, link.c_str(), icalc == 4 ? "4 " : "",
                  diversion ? 0.1 : flow);
    return std::string(a) + tail;
}

// A grid of one layer of NUMCOL x (reaches / NUMCOL) cells, one reach per cell,
// with the SFR file read through the package's phases.
struct Network {
    Run run;
    Simulation sim{run};
    std::filesystem::path dir;

    Network(int reaches, int icalc) {
        char tmpl[] = "/tmp/veldran-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const int numrow = reaches / NUMCOL > 0 ? reaches / NUMCOL : 1;
        const int numcol = reaches < NUMCOL ? reaches : NUMCOL;
        sim.NUMCOL = numcol;
        sim.NUMROW = numrow;
        sim.NUMLAY = 1;
        sim.NUMCELL = numcol * numrow;
        sim.FREEFLG = 1;
        reserve_grid_arrays(sim);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());
        for (int c = 0; c < sim.NUMCELL; ++c) {
            sim.IBOUND()[c] = 1;
            sim.HNEW()[c] = 9.0 + 0.5 * ((c * 7) % 5);  // below, near and above the bed
        }
        const int nss = reaches / 10;
        std::string text = std::to_string(reaches) + " " + std::to_string(nss) + " 0 0 1.486 0.0001 0 0\n";
        for (int l = 1; l <= reaches; ++l) {
            const int c = l - 1;
            text += "1 " + std::to_string(1 + c / numcol) + " " + std::to_string(1 + c % numcol) + " " +
                    std::to_string(1 + c / 10) + " " + std::to_string(1 + c % 10) + " 100.0\n";
        }
        text += std::to_string(nss) + " 1 0\n";
        for (int n = 1; n <= nss; ++n) text += segment_entry(n, nss, icalc);
        const std::string path = (dir / "net.sfr").string();
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        run.io.open(IN, path, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        run.io.open(LST, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
        sim.IULIST = sim.IUGLOB = LST;
        sim.TYPEUNIT[slot::SFR] = IN;
        sim.PERNUM = 1;
        GWF1SFR1DF(sim);
        GWF1SFR1ALP(sim);
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used());
        GWF1SFR1RPP(sim, 1);
        GWF1SFR1RPS(sim);
    }
    ~Network() {
        run.io.close_all();
        std::filesystem::remove_all(dir);
    }
    void clear() {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HEADCOEF()[c] = sim.RIGHTSIDE()[c] = 0.0f;
    }
};

void BM_SfrFormulate(benchmark::State& state) {
    const int reaches = static_cast<int>(state.range(0));
    const int icalc = static_cast<int>(state.range(1));
    Network net(reaches, icalc);
    std::int64_t passes = 0;
    for (auto _ : state) {
        net.clear();
        GWF1SFR1FM(net.sim);
        passes += net.sim.sfr.reach_passes;
        benchmark::DoNotOptimize(net.sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * reaches);
    state.counters["passes_per_reach"] =
        static_cast<double>(passes) / static_cast<double>(state.iterations()) / reaches;
    const Gwf1Sfr1& s = net.sim.sfr;
    const double reach_bytes = 4.0 * (SFR_RCHDATA + SFR_RCHLOC + SFR_RCHFLOW);
    state.counters["bytes_per_reach"] = reach_bytes;
    state.counters["bytes_per_segment"] =
        4.0 * static_cast<double>(net.sim.RX.used() + net.sim.IR.used()) / s.NSS - reach_bytes * s.NSTRM / s.NSS;
}
BENCHMARK(BM_SfrFormulate)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2, 3, 4}})
    ->ArgNames({"reaches", "icalc"})
    ->Unit(benchmark::kMicrosecond);

// The river package on as many entries, one per cell: the reference for
// the cost of a reach of specified depth.
void BM_RiverFormulateReference(benchmark::State& state) {
    const int reaches = static_cast<int>(state.range(0));
    Network net(reaches, 0);
    Simulation& sim = net.sim;
    ListPackage& p = sim.riv.list;
    p.RECLEN = 6;
    p.LISTMAX = p.NACT = reaches;
    sim.RX.set_next(1);
    p.LIST = sim.RX.reserve(p.list_size());
    sim.RX.allocate(sim.RX.used());
    for (int L = 1; L <= p.NACT; ++L) {
        float* rec = package_record(sim, p, L);
        const int c = L - 1;
        rec[0] = 1.0f;
        rec[1] = static_cast<float>(1 + c / sim.NUMCOL);
        rec[2] = static_cast<float>(1 + c % sim.NUMCOL);
        rec[3] = 10.8f;
        rec[4] = 800.0f;
        rec[5] = 9.5f;
    }
    for (auto _ : state) {
        net.clear();
        GWF1RIV6FM(sim);
        benchmark::DoNotOptimize(sim.RIGHTSIDE()[0]);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * reaches);
}
BENCHMARK(BM_RiverFormulateReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What one pass of an iterating reach evaluates of its channel, alone: the
// three powers of ICALC 1 (the flows at two depths and the implied depth);
// for ICALC 2 to 4 the inverse relation at six depths (the two depths and
// the perturbed ones around them) and the section relation once.
void BM_SfrPassEvaluations(benchmark::State& state) {
    const int icalc = static_cast<int>(state.range(0));
    const float xsec[16] = {0, 4, 8, 9, 17, 18, 22, 26, 3, 2, 1, 0, 0, 1, 2, 3};
    const float table[12] = {10, 100, 1000, 10000, 0.2f, 0.6f, 1.5f, 3.5f, 4, 7, 12, 20};
    Units io;
    double d = 0.7, sink = 0.0;
    for (auto _ : state) {
        d = d < 1.5 ? d + 1e-6 : 0.7;
        double q = 0.0, w = 0.0, P = 0.0;
        switch (icalc) {
            case 1:
                sink += 120.0 * std::pow(d, static_cast<double>(5.0f / 3.0f)) +
                        120.0 * std::pow(d + 2e-4, static_cast<double>(5.0f / 3.0f)) +
                        std::pow(300.0 / 120.0, static_cast<double>(0.6f));
                break;
            case 2: {
                for (int k = 0; k < 6; ++k) {
                    GWF1SFR1FLW(d + 1e-4 * k, xsec, 1.486f, 0.03f, 0.05f, 0.01, P, q, w);
                    sink += q;
                }
                int it = 0;
                GWF1SFR1DPTH(q, xsec, 0.01, 1.486f, 1, 1, 0.03f, 0.05f, P, d, it, w, io, 0);
                sink += d;
                break;
            }
            case 3:
                for (int k = 0; k < 6; ++k) {
                    q = std::pow((d + 1e-4 * k) / 0.3, 1.0 / 0.35);
                    sink += 6.0 * std::pow(q, 0.2);
                }
                sink += 0.3 * std::pow(q, 0.35) + 6.0 * std::pow(q, 0.2);
                break;
            default:
                for (int k = 0; k < 6; ++k) {
                    GWF1SFR1TBF(q, table, d + 1e-4 * k, w, 4);
                    sink += q + w;
                }
                GWF1SFR1TBD(q, table, P, w, 4);
                sink += P;
                break;
        }
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_SfrPassEvaluations)->DenseRange(1, 4)->ArgName("icalc")->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
