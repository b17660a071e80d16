// Head observations on a large model: 100000 observations (a quarter of
// them over two layers, half of them interpolated in time) on a grid of one
// million cells, all due in the measured step.
//
// Reported as ratios measured in the same run:
//   - equivalents_per_gather: OBS1BAS6HFM against a plain gather of the same
//     heads (every cell each observation reads, summed); at most 3;
//   - output_per_observation_ratio: the residual output (sums only, and
//     tables and graph files) per observation at 100000 against 10000
//     observations; about 1 when the output is linear in ND;
//   - sort_per_std_sort: the ordering of the weighted residuals (ties
//     included) against std::sort of the same values; at most 5.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_output.hpp"

namespace {

using namespace vld;
using Clock = std::chrono::steady_clock;

constexpr int NCOL = 250, NROW = 200, NLAY = 20;
constexpr int NOBS = 100000;

double seconds_of(const std::function<void()>& f, int repeats) {
    const auto t0 = Clock::now();
    for (int i = 0; i < repeats; ++i) f();
    return std::chrono::duration<double>(Clock::now() - t0).count() / repeats;
}

// Reads a buffer larger than the caches.
double evict_caches() {
    static std::vector<double> buffer(16u << 20, 1.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < buffer.size(); i += 8) sum += buffer[i];
    return sum;
}

// A grid with every cell active and the observation process read from an
// OBS and a HOB file written for it.
struct Model {
    Run run;
    Simulation sim{run};
    std::string dir;

    explicit Model(int nobs) {
        char tmpl[] = "/tmp/veldran-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        run.io.set_console(std::fopen("/dev/null", "w"), nullptr);
        sim.IULIST = sim.IUGLOB = 12;
        run.io.open(12, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
        sim.NUMCOL = NCOL;
        sim.NUMROW = NROW;
        sim.NUMLAY = NLAY;
        sim.NUMCELL = NCOL * NROW * NLAY;
        sim.NPER = 1;
        sim.PERLEN[1] = 4.0f;
        sim.NTSTEP[1] = 4;
        sim.TSMULT[1] = 1.0f;
        sim.SSFLAG[1] = 0;
        sim.SIMCLASS = 1;
        sim.PROCMODE = -1;
        reserve_grid_arrays(sim);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());
        for (int J = 0; J < NCOL; ++J) sim.DELR()[J] = 100.0f;
        for (int I = 0; I < NROW; ++I) sim.DELC()[I] = 100.0f;
        for (int c = 0; c < sim.NUMCELL; ++c) {
            sim.IBOUND()[c] = 1;
            sim.HNEW()[c] = 100.0 + 1e-4 * c;
            sim.STRT()[c] = 100.0f;
        }
        // Observations spread over the grid; every fourth over two layers;
        // every other one 40 % into step 2, the rest at the end of step 2.
        std::string hob = std::to_string(nobs) + " " + std::to_string(nobs / 4) + " 2\n1.0 1.0\n";
        for (int n = 0; n < nobs; ++n) {
            const int cell = static_cast<int>((static_cast<long long>(n) * 7919) % (NCOL * NROW * NLAY));
            const int K = cell / (NCOL * NROW) + 1, I = (cell / NCOL) % NROW + 1, J = cell % NCOL + 1;
            const bool multilayer = n % 4 == 0;
            const int layer = multilayer ? -2 : K;
            const char* time = n % 2 == 0 ? "1.4" : "2.0";
            hob += "H" + std::to_string(n) + " " + std::to_string(layer) + " " + std::to_string(I) + " " +
                   std::to_string(J) + " 1 " + time + " 0.2 -0.3 100.0 1.0 1 1\n";
            if (multilayer) hob += std::to_string(K < NLAY ? K : K - 1) + " 0.5 " + std::to_string(K < NLAY ? K + 1 : K) + " 0.5\n";
        }
        write(30, slot::OBS, "run.obs", "NONE 0\n");
        write(31, slot::HOB, "run.hob", hob);
        OBS1BAS6DF(sim);
        OBS1BAS6AL(sim);
        OBS1BAS6HAL(sim);
        OBS1BAS6AC(sim);
        sim.X.allocate(sim.X.used());
        sim.Z.allocate(sim.Z.used());
        sim.IX.allocate(sim.IX.used());
        sim.drv.NDD = sim.drv.ND;
        sim.drv.NAMES.allocate(static_cast<std::int64_t>(sim.drv.ND) + 2);
        sim.drv.OBSNAM.allocate(sim.drv.NDD);
        OBS1BAS6RP(sim);
        OBS1BAS6HRP(sim);
        sim.bas.ISTEPALL = 1;
        OBS1BAS6HFM(sim);
        sim.bas.ISTEPALL = 2;
    }
    ~Model() { std::filesystem::remove_all(dir); }

    void write(int unit, int type_slot, const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        run.io.open(unit, path, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        sim.TYPEUNIT[type_slot] = unit;
    }

    // The heads each observation reads (its cell and the three neighbours
    // of its interpolation, in each of its layers), summed.
    double gather() {
        const Obs1Bas6& o = sim.obs;
        const std::int32_t* rec = sim.IX.ptr(o.loc.HOBREC);
        const std::int32_t* mlay = sim.IX.ptr(o.loc.MLAY);
        const std::int32_t* rdir = sim.IX.ptr(o.loc.HOBRDIR);
        const std::int32_t* cdir = sim.IX.ptr(o.loc.HOBCDIR);
        const double* h = sim.HNEW();
        const std::int64_t plane = static_cast<std::int64_t>(NCOL) * NROW;
        double sum = 0.0;
        int m = 0;
        for (int n = 0; n < o.NH; ++n) {
            const std::int32_t* r = rec + 5 * n;
            const std::int64_t own = static_cast<std::int64_t>(r[1] - 1) * NCOL + (r[2] - 1);
            const int layers = r[0] < 0 ? 2 : 1;
            for (int k = 0; k < layers; ++k) {
                const int L = r[0] < 0 ? mlay[2 * m + k] : r[0];
                const std::int64_t c = own + (L - 1) * plane;
                const std::int64_t dc = cdir[n], dr = static_cast<std::int64_t>(rdir[n]) * NCOL;
                sum += h[c] + h[c + dc] + h[c + dr] + h[c + dr + dc];
            }
            if (r[0] < 0) ++m;
        }
        return sum;
    }
};

void BM_HeadEquivalents(benchmark::State& state) {
    Model m(NOBS);
    double ratio = 0.0, t_obs = 0.0, t_gather = 0.0;
    for (auto _ : state) {
        // The two alternate, so that both see the same load of the machine,
        // and each starts from caches that hold none of its data, as a
        // time step of a large model leaves them.
        t_obs = t_gather = 0.0;
        double sink = 0.0;
        for (int r = 0; r < 10; ++r) {
            sink += evict_caches();
            t_obs += seconds_of([&] { OBS1BAS6HFM(m.sim); }, 1);
            sink += evict_caches();
            t_gather += seconds_of([&] { sink += m.gather(); }, 1);
        }
        benchmark::DoNotOptimize(sink);
        ratio = t_obs / t_gather;
        state.SetIterationTime(t_obs / 10);
    }
    state.counters["equivalents_per_gather"] = ratio;
    state.counters["ns_per_observation"] = 1e9 * t_obs / 10 / NOBS;
    state.counters["gather_ns_per_observation"] = 1e9 * t_gather / 10 / NOBS;
}
BENCHMARK(BM_HeadEquivalents)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ResidualOutput(benchmark::State& state) {
    Model small(NOBS / 10), large(NOBS);
    double sums = 0.0, tables = 0.0;
    auto per_observation = [](Model& m, int print) {
        return seconds_of([&] { SOBS1BAS6OH(m.sim, m.sim.IULIST, print, 1); }, 3) / m.sim.obs.ND;
    };
    for (auto _ : state) {
        sums = per_observation(large, 0) / per_observation(small, 0);
        tables = per_observation(large, 1) / per_observation(small, 1);
        state.SetIterationTime(per_observation(large, 1) * NOBS);
    }
    state.counters["output_per_observation_ratio_sums"] = sums;
    state.counters["output_per_observation_ratio_tables"] = tables;
}
BENCHMARK(BM_ResidualOutput)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SortOfWeightedResiduals(benchmark::State& state) {
    // Weighted residuals rounded to 0.01, so that many are equal.
    std::vector<float> values(NOBS);
    unsigned s = 12345u;
    for (float& v : values) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int>((s >> 8) % 2001) - 1000) * 0.01f;
    }
    std::vector<std::int32_t> carried(NOBS);
    double ratio = 0.0;
    for (auto _ : state) {
        const double t_order = seconds_of(
            [&] {
                std::vector<float> v = values;
                for (int i = 0; i < NOBS; ++i) carried[static_cast<std::size_t>(i)] = i;
                sort_by_selection_order(v, carried);
                benchmark::DoNotOptimize(v.data());
            },
            5);
        const double t_std = seconds_of(
            [&] {
                std::vector<float> v = values;
                std::sort(v.begin(), v.end());
                benchmark::DoNotOptimize(v.data());
            },
            5);
        ratio = t_order / t_std;
        state.SetIterationTime(t_order);
    }
    state.counters["sort_per_std_sort"] = ratio;
}
BENCHMARK(BM_SortOfWeightedResiduals)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
