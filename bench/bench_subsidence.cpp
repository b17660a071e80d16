// Cost of the subsidence package's formulate phase: a layer of n x n cells,
// each with a no-delay interbed system and a delay system of one bed whose
// string has 20 nodes, in a transient step whose heads lie partly below the
// critical heads, measured against a plain tridiagonal elimination over the
// same nodes in the same run. One formulate should cost at most twice the
// plain sweep and grow linearly with cells and nodes; the counters report
// the package's memory per node and per system cell (at most 12 and 20
// bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bcf_bench_model.hpp"
#include "boundaries/gwf1sub1.hpp"

namespace {

using namespace vld;
using bench::Model;

constexpr int NN = 20;

void per_node(benchmark::State& state, double nodes) {
    state.counters["nodes"] = nodes;
    state.counters["s_per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The package's arrays as its read phase leaves them, filled directly.
void prepare(Simulation& sim) {
    Gwf1Sub1& p = sim.sub;
    const std::int64_t ncl = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    p.NSYSNODLY = 1;
    p.NSYSDLY = 1;
    p.NMATZONE = 1;
    p.NN = NN;
    p.DHRELAX = 1.0f;
    p.NNDCELLS = p.NDCELLS = ncl;
    p.NDNODES = static_cast<std::int32_t>(ncl * NN);
    p.SYSLAYND = {1};
    p.SYSLAYD = {1};
    p.PCHEADND.resize(ncl);
    p.ESTORND.assign(ncl, 1e-2f);
    p.ISTORND.assign(ncl, 1e-1f);
    p.COMPND.assign(ncl, 0.0f);
    p.RNB.assign(ncl, 2.0f);
    p.MATZONE.assign(ncl, 1);
    p.DZ.assign(ncl, 0.5f / (NN - 0.5f));
    p.DLYCOMP.assign(ncl, 0.0f);
    p.DLYHEAD.resize(ncl * NN);
    p.DLYPCHEAD.resize(ncl * NN);
    p.ZONEPROP = {1e-3f, 1e-4f, 1e-3f};
    p.DLYBUDGET.assign(4, 0.0f);
    p.TRIDIAG.resize(NN * STRING_LANES);
    p.TRIOFF.resize(NN * STRING_LANES);
    p.TRIRHS.resize(NN * STRING_LANES);
    for (std::int64_t j = 0; j < ncl; ++j) {
        const float h = static_cast<float>(sim.HNEW()[j]);
        p.PCHEADND[j] = h + (j % 2 == 0 ? 0.5f : -0.5f);
        for (int i = 0; i < NN; ++i) {
            p.DLYHEAD[j * NN + i] = h + 0.2f;
            p.DLYPCHEAD[j * NN + i] = h + (j % 2 == 0 ? 0.1f : 0.3f);
        }
    }
    p.DLYHEADOLD = p.DLYHEAD;
    p.allocated = true;
}

// The reference: Thomas elimination of one tridiagonal system per string
// over the same nodes, its coefficients held per node.
void BM_PlainTridiagonalSweep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::int64_t strings = static_cast<std::int64_t>(n) * n, nodes = strings * NN;
    std::vector<float> diag(nodes, -3.0f), off(nodes, 1.0f), rhs(nodes, 1.0f), x(nodes);
    std::vector<float> c(NN), r(NN);
    for (auto _ : state) {
        for (std::int64_t s = 0; s < strings; ++s) {
            const float* D = diag.data() + s * NN;
            const float* O = off.data() + s * NN;
            const float* R = rhs.data() + s * NN;
            float* X = x.data() + s * NN;
            float m = 1.0f / D[0];
            c[0] = O[0] * m;
            r[0] = R[0] * m;
            for (int i = 1; i < NN; ++i) {
                m = 1.0f / (D[i] - O[i - 1] * c[i - 1]);
                c[i] = O[i] * m;
                r[i] = (R[i] - O[i - 1] * r[i - 1]) * m;
            }
            X[NN - 1] = r[NN - 1];
            for (int i = NN - 2; i >= 0; --i) X[i] = r[i] - c[i] * X[i + 1];
        }
        benchmark::DoNotOptimize(x.data());
    }
    per_node(state, static_cast<double>(nodes));
}

// One formulate of the package: the no-delay terms of every cell and the
// solution and release of every string.
void BM_SubsidenceFormulate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Model m(n, 1, false);
    Simulation& sim = m.sim;
    prepare(sim);
    const Gwf1Sub1& p = sim.sub;
    for (auto _ : state) {
        GWF1SUB1FM(sim, nullptr);  // no solver change: every string is solved in every iteration
        benchmark::DoNotOptimize(sim.RIGHTSIDE());
    }
    per_node(state, static_cast<double>(p.NDNODES));
    state.counters["cells"] = static_cast<double>(p.NDCELLS);
    // Memory of the node arrays per node, and of the per-system arrays per
    // cell of a system (both kinds).
    state.counters["bytes_per_node"] =
        static_cast<double>(4 * (p.DLYHEAD.size() + p.DLYHEADOLD.size() + p.DLYPCHEAD.size())) / p.NDNODES;
    state.counters["bytes_per_system_cell"] =
        static_cast<double>(4 * (p.PCHEADND.size() + p.ESTORND.size() + p.ISTORND.size() + p.COMPND.size() +
                                 p.RNB.size() + p.MATZONE.size() + p.DZ.size() + p.DLYCOMP.size())) /
        static_cast<double>(p.NNDCELLS + p.NDCELLS);
}

}  // namespace

BENCHMARK(BM_PlainTridiagonalSweep)->Arg(100)->Arg(178)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubsidenceFormulate)->Arg(100)->Arg(178)->Arg(316)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
