// Formulation of the stream-routing link on a full network: B branches of N
// nodes (branches 1 to B-1 join at junction 1, where branch B starts), every
// interior node over an aquifer cell, routed through R routing steps of one
// hour with a flood wave entering every upstream branch (the stem takes
// their mean) and seepage both ways. The stem carries a wave flattened by
// the tributaries and costs less than they do, so the scaling in branches
// is measured on branches that are all alike: each starts at a boundary
// junction of its own and takes the flood wave. One formulate call reroutes the whole time step from the saved
// state, so every call does the same work. Reported: the time per node and
// routing step, the operator-new calls per formulate call (none is
// expected) and the bytes of the routing state and link area, which do not
// depend on the grid. The full network is 5 x 300 x 20; the other runs
// show the scaling: twice the routing steps (10 -> 20) or the branches
// (2 -> 4) should at most double the time, twice the nodes of a branch
// (150 -> 300) at most quadruple it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "bench_grid.hpp"
#include "context/simulation.hpp"
#include "routing/gwf1kav1.hpp"

namespace {

std::atomic<std::int64_t> allocations{0};

}  // namespace

// Every operator new of the process is counted. (GCC takes the free of the
// replaced delete for a mismatch with new; both are malloc's here.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
#pragma GCC diagnostic pop

namespace {

using namespace vld;

constexpr float DX_MILES = 0.1f;  // node spacing
constexpr float Q0 = 100.0f;      // initial discharge of every branch, cfs

struct Network {
    Run run;
    Simulation sim{run};
    std::string dir;

    Network(int B, int N, int R, bool joined) {
        // One layer of N x N cells (at least 5 rows): node i of branch b
        // lies over row b, column i; heads on either side of the stage.
        dir = vbench::transient_grid(run, sim, N, 1);
        sim.TIMECODE = 3;
        sim.DELT = static_cast<float>(R);
        for (std::int64_t c = 0; c < sim.NUMCELL; ++c) {
            sim.IBOUND()[c] = 1;
            sim.HNEW()[c] = 40.0 + ((c % 3) - 1) * 0.5;
            sim.HPREV()[c] = static_cast<float>(sim.HNEW()[c]) - 0.2f;
        }
        KavArea& a = *sim.kav.area;
        KavState& st = a.st;
        KavLink& ln = a.ln;
        sim.kav.BACKDIFF = 0;
        st.NUMBRANCH = B;
        st.NUMJUNC = joined ? 1 : 0;
        st.DT = 1.0f;
        st.FLOWTOL = 0.01f;
        st.VOLTOL = st.FLOWTOL * st.DT * 3600.0f;
        st.STARTSTEP = 1;
        st.RCLOCK = 0.5f;
        st.OUTEVERY = 1;
        st.RSTEPS = R;
        st.LENFACT = 5280.0f;
        for (int b = 1; b <= B; ++b) {
            const bool stem = joined && b == B;
            st.NODECOUNT[b] = N;
            st.UPJUNC[b] = stem ? 1 : 2;
            st.DNJUNC[b] = stem || !joined ? 3 : 1;
            // The stem takes the mean of the tributaries, so that every
            // branch carries the same wave whatever their number.
            st.JUNCFRAC[b] = stem ? 1.0f / static_cast<float>(B - 1) : 1.0f;
            const float q = Q0;
            st.PARCOUNT[b] = st.PARCOUNTSV[b] = N - 1;
            for (int i = 1; i <= N; ++i) {
                st.NODEPOS[b][i] = st.LENFACT * DX_MILES * static_cast<float>(i - 1);
                st.AO[b][i] = 0.0f;
                st.A1[b][i] = 10.0f;
                st.A2[b][i] = 0.6f;
                st.W1[b][i] = 20.0f;
                st.W2[b][i] = 0.3f;
                st.BEDSLOPE[b][i] = 0.001f;
            }
            for (int i = 1; i < N; ++i) {
                st.PARFLOW[b][i] = st.PARFLOWSV[b][i] = q;
                st.PARPOS[b][i] = st.PARPOSSV[b][i] = st.NODEPOS[b][i];
                const float v = st.A1[b][i] * std::pow(q, st.A2[b][i]) * (st.NODEPOS[b][i + 1] - st.NODEPOS[b][i]);
                st.REACHVOL[b][i] = st.REACHVOLEND[b][i] = v;
                for (int k = 1; k <= R; ++k) ln.VOLSTEP[k][b][i] = v;
            }
            st.NODEFLOW[b][1] = q;
            // A flood wave on every upstream branch: up to 3 Q0 and back.
            for (int k = 1; k <= R; ++k)
                ln.TRBSTEP[k][b][1] = stem ? 0.0f : Q0 * (1.0f + 2.0f * std::sin(3.14159f * k / R));
            for (int i = 2; i < N; ++i) {
                ln.NODELAY[b][i] = 1;
                ln.NODEROW[b][i] = b;
                ln.NODECOL[b][i] = i;
                ln.BEDELEV[b][i] = 38.0f;
                ln.BEDTHICK[b][i] = 1.0f;
                ln.BEDHYDK[b][i] = 1.0e-5f;
            }
        }
        sim.ITERNUM = 1;
    }
    ~Network() {
        run.io.close_all();
        std::string rm = "rm -rf " + dir;
        (void)std::system(rm.c_str());
    }
};

void BM_KavFormulate(benchmark::State& state) {
    const int B = static_cast<int>(state.range(0)), N = static_cast<int>(state.range(1)),
              R = static_cast<int>(state.range(2));
    Network net(B, N, R, state.range(3) != 0);
    GWF1KAV1FM(net.sim);  // the first call settles nothing; all calls are alike
    std::int64_t allocs = 0;
    for (auto _ : state) {
        const std::int64_t before = allocations.load(std::memory_order_relaxed);
        GWF1KAV1FM(net.sim);
        allocs += allocations.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(net.sim.RIGHTSIDE()[1]);
    }
    int parcels = 0;
    for (int b = 1; b <= B; ++b) parcels += net.sim.kav.area->st.PARCOUNT[b];
    const double work = static_cast<double>(B) * N * R;
    state.counters["node_steps"] = work;
    state.counters["s_per_node_step"] =
        benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_call"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["parcels_at_end"] = parcels;
    state.counters["area_bytes"] = static_cast<double>(sizeof(KavArea));
}
// The full network, then the pairs of the scaling (with 5 x 300 x 20).
BENCHMARK(BM_KavFormulate)
    ->ArgNames({"branches", "nodes", "rsteps", "joined"})
    ->Args({5, 300, 20, 1})
    ->Args({5, 300, 10, 1})
    ->Args({5, 150, 20, 1})
    ->Args({2, 300, 20, 0})
    ->Args({4, 300, 20, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
