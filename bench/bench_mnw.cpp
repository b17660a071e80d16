// Multi-node wells on a confined block-centred model of two layers of
// 100 x 100 cells, at 10^2, 10^3 and 10^4 nodes spread evenly over the
// grid: half the nodes in two-node wells through both layers, half in
// single-node wells, every third column limited by a head of 90, a
// nonlinear loss (power 2) on every node, so that each conductance takes
// the logarithm and the powers of the full formula.
//
// One time step of four outer iterations (the advance phase once, then the
// formulate phase at iterations 1 to 4, odd and even alike) is timed per
// node and outer iteration (s_per_node_iteration); the allowance is the
// cost of fifteen single-precision logarithms per node in the same run
// (s_per_node of BM_FifteenLogarithms), and the cost per node stays flat
// from 10^2 to 10^4 nodes. The memory of the package is reported per node
// (node table and site name, bytes_per_node) and per cell (reference
// heads, bytes_per_cell).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bcf_bench_model.hpp"
#include "bench_grid.hpp"
#include "boundaries/gwf1mnw1.hpp"

namespace {

using namespace vld;

constexpr int N = 100, NUMLAY = 2, OUTER = 4, MNW_UNIT = 22;

// The MNW1 file of NODES nodes (an even number): pair p sits in plane cell
// p * stride, one two-node well for even p, two single-node wells for odd p.
std::string mnw_file(int nodes) {
    const int pairs = nodes / 2, stride = N * N / pairs;
    std::string s = std::to_string(nodes) + " 0 1\nLINEAR: 2\n" + std::to_string(nodes) + "\n";
    for (int p = 0; p < pairs; ++p) {
        const int q = p * stride, I = q / N + 1, J = q % N + 1;
        char at[32];
        std::snprintf(at, sizeof at, " %d %d", I, J);
        const char* limit = J % 3 == 0 ? " 90" : "";
        char line[2][96];
        if (p % 2 == 0) {
            std::snprintf(line[0], sizeof line[0], "1%s -100 0 0.1 0.5%s CP: 0.01\n", at, limit);
            std::snprintf(line[1], sizeof line[1], "2%s -100 0 0.1 0.5%s MN\n", at, limit);
        } else {
            std::snprintf(line[0], sizeof line[0], "1%s -50 0 0.1 0.5%s CP: 0.01\n", at, limit);
            std::snprintf(line[1], sizeof line[1], "2%s -80 0 0.1 0.5%s\n", at, limit);
        }
        s += line[0];
        s += line[1];
    }
    return s;
}

// The model with its MNW1 file read: the allocate phase in the model's
// reservation of RX, then the node-site table and the first period's list.
struct MnwModel {
    std::string path;
    std::int64_t reserved = 0;  // reals the package reserves in RX
    bench::Model m;
    explicit MnwModel(int nodes)
        : path((std::filesystem::temp_directory_path() /
                ("veldran-bench-mnw-" + std::to_string(::getpid()) + "-" + std::to_string(nodes) + ".txt"))
                   .string()),
          m(N, NUMLAY, false, [&](Simulation& sim) {
              vbench::write_file(path, mnw_file(nodes));
              sim.TYPEUNIT[slot::MNW1] = MNW_UNIT;
              sim.io.open(MNW_UNIT, path, FileStatus::Old, FileForm::Formatted, FileAction::Read);
              const std::int64_t first = sim.RX.next();
              GWF1MNW1AL(sim);
              reserved = sim.RX.next() - first;
          }) {
        Simulation& sim = m.sim;
        sim.HCLOSE = 1.0E-4f;
        allocate_MNWSITE(sim);
        GWF1MNW1RP(sim);
        std::filesystem::remove(path);
    }
};

void BM_MnwAdvanceFormulate(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    MnwModel w(nodes);
    Simulation& sim = w.m.sim;
    if (sim.mnw.NWELL2 != nodes) {
        state.SkipWithError("the node list was not read whole");
        return;
    }
    for (auto _ : state) {
        GWF1MNW1AD(sim);
        for (int it = 1; it <= OUTER; ++it) {
            sim.ITERNUM = it;
            GWF1MNW1FM(sim);
        }
        benchmark::DoNotOptimize(sim.RIGHTSIDE()[0]);
    }
    vbench::count_items(state, "node_iteration", static_cast<double>(nodes) * OUTER);
    const double site = static_cast<double>(sizeof(sim.mnw.MNWSITE[0])) * static_cast<double>(sim.mnw.MNWSITE.size());
    const double per_cell = 4.0 * static_cast<double>(sim.NUMCELL);
    state.counters["bytes_per_node"] = (4.0 * static_cast<double>(w.reserved) - per_cell + site) / nodes;
    state.counters["bytes_per_cell"] = per_cell / sim.NUMCELL;
}
BENCHMARK(BM_MnwAdvanceFormulate)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FifteenLogarithms(benchmark::State& state) {
    vbench::logarithms<15>(state, state.range(0));
    vbench::count_items(state, "node", static_cast<double>(state.range(0)));
}
BENCHMARK(BM_FifteenLogarithms)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
