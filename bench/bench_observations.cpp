// Head observations on a large model: 100000 observations (a quarter of
// them over two layers, half of them interpolated in time) on a grid of one
// million cells, all due in the measured step; and flow observations at
// 10000 drain, 10000 river and 10000 constant-head cells.
//
// Reported as ratios measured in the same run:
//   - equivalents_per_gather: OBS1BAS6HFM against a plain gather of the same
//     heads (every cell each observation reads, summed); at most 3;
//   - output_per_observation_ratio: the residual output (sums only, and
//     tables and graph files) per observation at 100000 against 10000
//     observations; about 1 when the output is linear in ND;
//   - sort_per_std_sort: the ordering of the weighted residuals (ties
//     included) against std::sort of the same values; at most 5;
//   - drain_walk_per_formulate, river_walk_per_formulate: OBS1DRN6FM and
//     OBS1RIV6FM over one observation of 10000 cells given in the order of
//     the package's list, against the package's formulate phase over the
//     same 10000 entries; at most 2;
//   - constant_head_per_budget: OBS1BAS6FFM over one observation of 10000
//     constant-head cells against the constant-head budget of the same
//     cells; at most 2;
//   - flow_record_bytes_per_cell: what one more observation cell costs in
//     the work arrays; 20;
//   - drain_derivative_per_walk, river_derivative_per_walk: OBS1DRN6DR and
//     OBS1RIV6DR for a parameter of another package (the head terms of every
//     cell) against OBS1DRN6FM and OBS1RIV6FM over the same observation, in
//     the same run under layer-property flow; at most 2;
//   - constant_head_hk_derivative_per_walk: OBS1BAS6FDR for an "HK  "
//     parameter of one cluster (the layer of half the constant-head cells)
//     against OBS1BAS6FFM over the same 10000 cells; at most 8;
//   - full_weights_per_dense_product: SOBS1BAS6WF with a full weight matrix
//     of 2000 non-head observations and 20 parameters against a plain dense
//     product of the same shapes (X'WX and X'Wr, single-precision products
//     summed in double); at most 2; full_weights_omitted_per_dense_product
//     the same with one observation omitted;
//   - dimensionless_table_per_value_ratio: the printed dimensionless table
//     and composite values (diagonal weights, 500 of the observations
//     non-head) per value of NPE x ND at 20 x 20000 against 5 x 4000;
//     about 1 when the table is linear in NPE x ND.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1riv6.hpp"
#include "context/simulation.hpp"
#include "flow/flow_budget.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/glo1bas6.hpp"
#include "observations/obs1bas6.hpp"
#include "observations/obs1bas6_flow.hpp"
#include "observations/obs1bas6_output.hpp"
#include "observations/obs1bas6_regression.hpp"
#include "observations/obs1bas6_tables.hpp"

#include "bench_grid.hpp"

namespace {

using namespace vld;
using Clock = std::chrono::steady_clock;

constexpr int NUMCOL = 250, NUMROW = 200, NUMLAY = 20;
constexpr int NOBS = 100000;

double seconds_of(const std::function<void()>& f, int repeats) {
    const auto t0 = Clock::now();
    for (int i = 0; i < repeats; ++i) f();
    return std::chrono::duration<double>(Clock::now() - t0).count() / repeats;
}

using vbench::evict_caches;

// Writes TEXT to file NAME in DIR and opens it on UNIT as the name file's
// entry of TYPE_SLOT.
void input_file(Simulation& sim, const std::string& dir, int unit, int type_slot, const std::string& name,
                const std::string& text) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    sim.io.open(unit, path, FileStatus::Old, FileForm::Formatted, FileAction::Read);
    sim.TYPEUNIT[type_slot] = unit;
}

// After the types' allocate phases: the reservation, the work arrays and
// name tables allocated, the presets before the readers.
void reserve_and_preset(Simulation& sim) {
    OBS1BAS6AC(sim);
    sim.X.allocate(sim.X.used());
    sim.Z.allocate(sim.Z.used());
    sim.IX.allocate(sim.IX.used());
    sim.drv.NDD = sim.drv.ND;
    sim.drv.NAMES.allocate(static_cast<std::int64_t>(sim.drv.ND) + 2);
    sim.drv.OBSNAM.allocate(sim.drv.NDD);
    OBS1BAS6RP(sim);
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
        sim.NUMCOL = NUMCOL;
        sim.NUMROW = NUMROW;
        sim.NUMLAY = NUMLAY;
        sim.NUMCELL = NUMCOL * NUMROW * NUMLAY;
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
        for (int J = 0; J < NUMCOL; ++J) sim.DELR()[J] = 100.0f;
        for (int I = 0; I < NUMROW; ++I) sim.DELC()[I] = 100.0f;
        for (int c = 0; c < sim.NUMCELL; ++c) {
            sim.IBOUND()[c] = 1;
            sim.HNEW()[c] = 100.0 + 1e-4 * c;
            sim.STRT()[c] = 100.0f;
        }
        // Observations spread over the grid; every fourth over two layers;
        // every other one 40 % into step 2, the rest at the end of step 2.
        std::string hob = std::to_string(nobs) + " " + std::to_string(nobs / 4) + " 2\n1.0 1.0\n";
        for (int n = 0; n < nobs; ++n) {
            const int cell = static_cast<int>((static_cast<long long>(n) * 7919) % (NUMCOL * NUMROW * NUMLAY));
            const int K = cell / (NUMCOL * NUMROW) + 1, I = (cell / NUMCOL) % NUMROW + 1, J = cell % NUMCOL + 1;
            const bool multilayer = n % 4 == 0;
            const int layer = multilayer ? -2 : K;
            const char* time = n % 2 == 0 ? "1.4" : "2.0";
            hob += std::string("H") + std::to_string(n) + " " + std::to_string(layer) + " " + std::to_string(I) + " " +
                   std::to_string(J) + " 1 " + time + " 0.2 -0.3 100.0 1.0 1 1\n";
            if (multilayer)
                hob += std::to_string(K < NUMLAY ? K : K - 1) + " 0.5 " + std::to_string(K < NUMLAY ? K + 1 : K) +
                       " 0.5\n";
        }
        write(30, slot::OBS, "run.obs", "NONE 0\n");
        write(31, slot::HOB, "run.hob", hob);
        OBS1BAS6DF(sim);
        OBS1BAS6AL(sim);
        OBS1BAS6HAL(sim);
        reserve_and_preset(sim);
        OBS1BAS6HRP(sim);
        sim.bas.ISTEPALL = 1;
        OBS1BAS6HFM(sim);
        sim.bas.ISTEPALL = 2;
    }
    ~Model() { std::filesystem::remove_all(dir); }

    void write(int unit, int type_slot, const std::string& name, const std::string& text) {
        input_file(sim, dir, unit, type_slot, name, text);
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
        const std::int64_t plane = static_cast<std::int64_t>(NUMCOL) * NUMROW;
        double sum = 0.0;
        int m = 0;
        for (int n = 0; n < o.NH; ++n) {
            const std::int32_t* r = rec + 5 * n;
            const std::int64_t own = static_cast<std::int64_t>(r[1] - 1) * NUMCOL + (r[2] - 1);
            const int layers = r[0] < 0 ? 2 : 1;
            for (int k = 0; k < layers; ++k) {
                const int L = r[0] < 0 ? mlay[2 * m + k] : r[0];
                const std::int64_t c = own + (L - 1) * plane;
                const std::int64_t dc = cdir[n], dr = static_cast<std::int64_t>(rdir[n]) * NUMCOL;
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

// --- flow observations ------------------------------------------------------------

constexpr int FCOL = 100, FROW = 100, FLAY = 3;
constexpr int FCELLS = FCOL * FROW;  // drains and rivers: every cell of layer 1

// Drains and rivers at every cell of layer 1, constant heads on a
// checkerboard of layers 2 and 3, and one observation of each type over all
// of its cells, in the order of the package lists, taken at the end of the
// first step.
struct FlowModel {
    Run run;
    Simulation sim{run};
    std::string dir;

    // With SENSITIVITIES the internal flow is layer-property flow and one
    // sensitivity parameter, an "HK  " parameter of one cluster in layer 2,
    // has head sensitivities at every cell.
    explicit FlowModel(int observed_cells = FCELLS, bool sensitivities = false) {
        dir = vbench::transient_grid(run, sim, FCOL, FLAY);
        sim.IUGLOB = sim.IULIST;
        sim.PROCMODE = -1;
        sim.drn.list.RECLEN = 5;
        sim.riv.list.RECLEN = 6;
        for (ListPackage* p : {&sim.drn.list, &sim.riv.list}) {
            p->LISTMAX = p->NACT = p->MXACT = FCELLS;
            p->LIST = sim.RX.reserve(static_cast<std::int64_t>(FCELLS) * p->RECLEN);
        }
        sim.RX.allocate(sim.RX.used());
        const int plane = FCOL * FROW;
        for (int c = 0; c < sim.NUMCELL; ++c) {
            const int K = c / plane + 1, I = (c / FCOL) % FROW + 1, J = c % FCOL + 1;
            sim.IBOUND()[c] = K > 1 && (I + J) % 2 == 0 ? -1 : 1;
            sim.HNEW()[c] = 100.0 - 0.01 * J + 0.5 * K;
            sim.CR()[c] = sim.CC()[c] = 100.0f;
            if (K < FLAY) sim.CV()[c] = 10.0f;
        }
        float* drn = sim.RX.ptr(sim.drn.list.LIST);
        float* riv = sim.RX.ptr(sim.riv.list.LIST);
        const std::string count = std::to_string(observed_cells);
        std::string drob = std::string("1 ") + count + " 1\n1.0 1.0 0\n1 " + count + "\nD 1 0.0 -1.0 1.0 0 1\n";
        std::string rvob = std::string("1 ") + count + " 1\n1.0 1.0 0\n1 " + count + "\nR 1 0.0 -1.0 1.0 0 1\n";
        for (int n = 0; n < FCELLS; ++n) {
            const float I = static_cast<float>(n / FCOL + 1), J = static_cast<float>(n % FCOL + 1);
            const float d[5] = {1.0f, I, J, 90.0f, 2.0f};
            const float r[6] = {1.0f, I, J, 99.5f, 3.0f, 95.0f};
            std::copy_n(d, 5, drn + 5 * n);
            std::copy_n(r, 6, riv + 6 * n);
            if (n < observed_cells) {
                const std::string cell =
                    std::string("1 ") + std::to_string(n / FCOL + 1) + " " + std::to_string(n % FCOL + 1) + " 1.0\n";
                drob += cell;
                rvob += cell;
            }
        }
        std::string chob = std::string("1 ") + count + " 1\n1.0 1.0 0\n1 " + count + "\nC 1 0.0 1.0 1.0 0 1\n";
        int listed = 0;
        for (int c = 0; c < sim.NUMCELL && listed < observed_cells; ++c) {
            if (sim.IBOUND()[c] >= 0) continue;
            chob += std::to_string(c / plane + 1) + " " + std::to_string((c / FCOL) % FROW + 1) + " " +
                    std::to_string(c % FCOL + 1) + " 1.0\n";
            ++listed;
        }
        write(30, slot::OBS, "run.obs", "NONE 0\n");
        write(31, slot::DROB, "run.drob", drob);
        write(32, slot::RVOB, "run.rvob", rvob);
        write(33, slot::CHOB, "run.chob", chob);
        sim.TYPEUNIT[slot::DRN] = 40;
        sim.TYPEUNIT[slot::RIV] = 41;
        sim.TYPEUNIT[sensitivities ? slot::LPF : slot::BCF6] = 42;
        OBS1BAS6DF(sim);
        OBS1BAS6AL(sim);
        OBS1DRN6AL(sim);
        OBS1RIV6AL(sim);
        OBS1BAS6FAL(sim);
        if (sensitivities) {
            sim.SENFLG = 1;
            sim.drv.NPLIST = sim.drv.NPE = sim.drv.ISENPOS = 1;
            sim.drv.HSENS = sim.Z.reserve(sim.NUMCELL);
            sim.drv.LN = sim.IX.reserve(1);
            for (std::int32_t* loc : {&sim.lpf.HK, &sim.lpf.HANI, &sim.lpf.VKA, &sim.lpf.SENVKCB})
                *loc = sim.X.reserve(sim.NUMCELL);
        }
        reserve_and_preset(sim);
        if (sensitivities) {
            for (int c = 0; c < sim.NUMCELL; ++c) {
                sim.X.ptr(sim.lpf.HK)[c] = sim.X.ptr(sim.lpf.HANI)[c] = sim.X.ptr(sim.lpf.VKA)[c] = 1.0f;
                sim.HSENS()[c] = 1e-3 * (c % 97);
            }
            for (int K = 1; K <= FLAY; ++K) sim.lpf.CHANI[K] = 1.0f;
            sim.par.SENORDER[1] = 1;
            sim.par.PARTYP[1] = "HK  ";
            sim.par.PARVALUE[1] = 1.0f;
            sim.par.PARSPAN[1][1] = sim.par.PARSPAN[1][2] = 1;
            sim.par.CLUSTAB[1][1] = 2;
            sim.drv.SENPTYP = "HK  ";
        }
        OBS1DRN6RP(sim);
        OBS1RIV6RP(sim);
        OBS1BAS6FRP(sim);
        OBS1BAS6CK(sim);
        OBS1BAS6QM(sim);
        sim.bas.ISTEPALL = 1;
    }
    ~FlowModel() { std::filesystem::remove_all(dir); }

    void write(int unit, int type_slot, const std::string& name, const std::string& text) {
        input_file(sim, dir, unit, type_slot, name, text);
    }
    void constant_head_budget() {
        sim.NBUDTERM = 1;
        vld::constant_head_budget(sim.io, sim.BUDNAM, sim.BUDVAL, sim.NBUDTERM, sim.HNEW(), sim.IBOUND(), sim.CR(),
                                  sim.CC(), sim.CV(), sim.BOTELEV(), 1.0f, FCOL, FROW, FLAY, 1, 1, 0, sim.BUFF(),
                                  sim.IULIST, 0, 1.0f, 1.0f, 0, bcf_layers(sim.bcf.BCFTYP.data(), sim.BOTIDX.data()),
                                  ConstantHeadListing{"(A)", "(A)", 0.0f});
    }
};

void BM_FlowEquivalents(benchmark::State& state) {
    FlowModel m;
    double drain = 0.0, river = 0.0, constant_head = 0.0;
    for (auto _ : state) {
        // Each pair alternates in rounds, so that both see the same load;
        // the fastest round of each counts, the others being slowed by
        // whatever else the machine runs.
        double t_drn = 1e9, t_drn_fm = 1e9, t_riv = 1e9, t_riv_fm = 1e9, t_ch = 1e9, t_ch_bd = 1e9;
        for (int r = 0; r < 50; ++r) {
            t_drn = std::min(t_drn, seconds_of([&] { OBS1DRN6FM(m.sim); }, 5));
            t_drn_fm = std::min(t_drn_fm, seconds_of([&] { GWF1DRN6FM(m.sim); }, 5));
            t_riv = std::min(t_riv, seconds_of([&] { OBS1RIV6FM(m.sim); }, 5));
            t_riv_fm = std::min(t_riv_fm, seconds_of([&] { GWF1RIV6FM(m.sim); }, 5));
            t_ch = std::min(t_ch, seconds_of([&] { OBS1BAS6FFM(m.sim); }, 5));
            t_ch_bd = std::min(t_ch_bd, seconds_of([&] { m.constant_head_budget(); }, 5));
        }
        benchmark::DoNotOptimize(m.sim.X.ptr(m.sim.obs.loc.OBSSIM));
        drain = t_drn / t_drn_fm;
        river = t_riv / t_riv_fm;
        constant_head = t_ch / t_ch_bd;
        state.SetIterationTime(t_drn);
    }
    state.counters["drain_walk_per_formulate"] = drain;
    state.counters["river_walk_per_formulate"] = river;
    state.counters["constant_head_per_budget"] = constant_head;
    // Work-array elements of 4 bytes for 5000 more cells in each group.
    FlowModel half(FCELLS / 2);
    const double elements = static_cast<double>(m.sim.X.used() + m.sim.IX.used() + 2 * m.sim.Z.used()) -
                            static_cast<double>(half.sim.X.used() + half.sim.IX.used() + 2 * half.sim.Z.used());
    state.counters["flow_record_bytes_per_cell"] = 4.0 * elements / (3.0 * (FCELLS - FCELLS / 2));
}
BENCHMARK(BM_FlowEquivalents)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FlowDerivatives(benchmark::State& state) {
    FlowModel m(FCELLS, true);
    double drain = 0.0, river = 0.0, constant_head = 0.0;
    // The fastest round of each walk over all iterations counts: a single
    // walk takes tens of microseconds, so the slower rounds mostly measure
    // what else the machine runs.
    double t_drn_dr = 1e9, t_drn = 1e9, t_riv_dr = 1e9, t_riv = 1e9, t_ch_dr = 1e9, t_ch = 1e9;
    for (auto _ : state) {
        for (int r = 0; r < 50; ++r) {
            t_drn_dr = std::min(t_drn_dr, seconds_of([&] { OBS1DRN6DR(m.sim); }, 5));
            t_drn = std::min(t_drn, seconds_of([&] { OBS1DRN6FM(m.sim); }, 5));
            t_riv_dr = std::min(t_riv_dr, seconds_of([&] { OBS1RIV6DR(m.sim); }, 5));
            t_riv = std::min(t_riv, seconds_of([&] { OBS1RIV6FM(m.sim); }, 5));
            t_ch_dr = std::min(t_ch_dr, seconds_of([&] { OBS1BAS6FDR(m.sim); }, 5));
            t_ch = std::min(t_ch, seconds_of([&] { OBS1BAS6FFM(m.sim); }, 5));
        }
        benchmark::DoNotOptimize(m.sim.X.ptr(m.sim.obs.loc.OBSSENS));
        drain = t_drn_dr / t_drn;
        river = t_riv_dr / t_riv;
        constant_head = t_ch_dr / t_ch;
        state.SetIterationTime(t_ch_dr);
    }
    state.counters["drain_derivative_per_walk"] = drain;
    state.counters["river_derivative_per_walk"] = river;
    state.counters["constant_head_hk_derivative_per_walk"] = constant_head;
}
BENCHMARK(BM_FlowDerivatives)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// --- regression support and tables ------------------------------------------------

// Uniform values in [-1, 1) from a fixed sequence.
struct Sequence {
    unsigned s = 2468u;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
};

void BM_FullWeightNormalEquations(benchmark::State& state) {
    constexpr int NDMH = 2000, NPE = 20;
    const std::size_t n = NDMH, npe = NPE;
    // A symmetric weight matrix whose terms fall off away from the
    // diagonal, sensitivities and residuals from the sequence.
    Sequence g;
    std::vector<float> W(n * n), X(npe * n), val(n), sim(n, 0.0f);
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = 0; b <= a; ++b)
            W[a * n + b] = W[b * n + a] = a == b ? 4.0f : 0.5f * g.next() / static_cast<float>(1 + a - b);
    for (float& x : X) x = g.next();
    for (float& v : val) v = g.next();
    std::vector<double> C(npe * npe), G(npe), T(n * npe);
    auto wf = [&] {
        std::fill(C.begin(), C.end(), 0.0);
        std::fill(G.begin(), G.end(), 0.0);
        SOBS1BAS6WF(NPE, 0, NDMH, W, X, C, G, val, sim, 1, NDMH, NDMH);
        benchmark::DoNotOptimize(C.data());
    };
    // The plain product: T = W X row by row, then the lower triangle of
    // X'T and X'W r.
    auto dense = [&] {
        std::fill(T.begin(), T.end(), 0.0);
        std::fill(C.begin(), C.end(), 0.0);
        std::fill(G.begin(), G.end(), 0.0);
        for (std::size_t a = 0; a < n; ++a) {
            double* Ta = T.data() + a * npe;
            double ra = 0.0;
            for (std::size_t b = 0; b < n; ++b) {
                const float w = W[a * n + b];
                const float* Xb = X.data() + b * npe;
                for (std::size_t i = 0; i < npe; ++i) Ta[i] += static_cast<double>(Xb[i] * w);
                ra += static_cast<double>((val[b] - sim[b]) * w);
            }
            const float* Xa = X.data() + a * npe;
            for (std::size_t i = 0; i < npe; ++i) {
                for (std::size_t k = i; k < npe; ++k) C[i * npe + k] += Ta[i] * static_cast<double>(Xa[k]);
                G[i] += ra * static_cast<double>(Xa[i]);
            }
        }
        benchmark::DoNotOptimize(C.data());
    };
    double full = 0.0, omitted = 0.0;
    for (auto _ : state) {
        double t_wf = 1e9, t_dense = 1e9, t_omitted = 1e9;
        for (int r = 0; r < 5; ++r) {
            t_wf = std::min(t_wf, seconds_of(wf, 1));
            t_dense = std::min(t_dense, seconds_of(dense, 1));
            W[7 * n + 7] = -W[7 * n + 7];
            t_omitted = std::min(t_omitted, seconds_of(wf, 1));
            W[7 * n + 7] = -W[7 * n + 7];
        }
        full = t_wf / t_dense;
        omitted = t_omitted / t_dense;
        state.SetIterationTime(t_wf);
    }
    state.counters["full_weights_per_dense_product"] = full;
    state.counters["full_weights_omitted_per_dense_product"] = omitted;
}
BENCHMARK(BM_FullWeightNormalEquations)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The arrays of the tables for NPE parameters and ND observations, the
// last 500 of them non-head with diagonal weights; the tables are printed
// to /dev/null.
struct TableModel {
    Run run;
    Obs1Bas6 o;
    std::vector<FixedStr<12>> obsnam;
    std::vector<std::int32_t> plot, senorder, ln;
    std::vector<float> obswt, flowwt, flowwtsq, sens, sensk, reswk, parvalue, bscal;
    std::vector<FixedStr<10>> parnam;
    SensitivityTableArrays a;
    static constexpr int UNIT = 12;

    TableModel(int npe, int nd) {
        run.io.set_console(std::fopen("/dev/null", "w"), nullptr);
        run.io.open(UNIT, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
        const int m = 500, nh = nd - m;
        o.ND = nd;
        o.NH = o.NHTOT = nh;
        o.NDMH = m;
        o.NDMHDIM = m;
        o.IFULLCOV = 0;
        o.OUTBASE = "NONE";
        o.ISCALOPT = 1;
        Sequence g;
        for (int k = 1; k <= nd; ++k) {
            obsnam.emplace_back(std::string("OB") + std::to_string(k));
            plot.push_back(k % 5 + 1);
        }
        for (int k = 0; k < nh; ++k) obswt.push_back(1.0f + 0.5f * g.next());
        // Only the diagonal of the weight matrix is read with diagonal
        // weights; the full NDMH x NDMH arrays are what the process holds.
        const std::size_t d = static_cast<std::size_t>(m);
        flowwt.assign(d * d, 0.0f);
        flowwtsq.assign(d * d, 0.0f);
        for (std::size_t j = 0; j < d; ++j) {
            flowwtsq[j * d + j] = 1.5f + 0.5f * g.next();
            flowwt[j * d + j] = flowwtsq[j * d + j] * flowwtsq[j * d + j];
        }
        sens.resize(static_cast<std::size_t>(npe) * static_cast<std::size_t>(nd));
        for (float& x : sens) x = g.next();
        sensk.assign(sens.size(), 0.0f);
        reswk.assign(static_cast<std::size_t>(npe), 0.0f);
        for (int P = 1; P <= npe; ++P) {
            senorder.push_back(P);
            parnam.emplace_back(std::string("P") + std::to_string(P));
            parvalue.push_back(2.0f + static_cast<float>(P));
            bscal.push_back(1.0f);
            ln.push_back(P % 3 == 0 ? 1 : 0);
        }
        a.NPE = npe;
        a.OBSNAM = obsnam;
        a.PLOTSYM = plot;
        a.OBSWT = obswt;
        a.FLOWWT = flowwt;
        a.FLOWWTSQ = flowwtsq;
        a.OBSSENS = sens;
        a.SENORDER = senorder;
        a.LN = ln;
        a.PARNAM = parnam;
        a.PARVALUE = parvalue;
        a.BSCAL = bscal;
        a.OBSSENSK = sensk;
        a.RESWK = reswk;
    }
    double seconds_per_value() {
        const double t = seconds_of([&] { SOBS1BAS6ST(run.io, o, a, UNIT, 1); }, 1);
        return t / (static_cast<double>(a.NPE) * o.ND);
    }
};

void BM_DimensionlessTable(benchmark::State& state) {
    // The large table is too large for the caches and the small one is
    // not, so the ratio shows whatever grows faster than NPE x ND.
    TableModel small(5, 4000), large(20, 20000);
    double ratio = 0.0;
    for (auto _ : state) {
        double t_small = 1e9, t_large = 1e9;
        for (int r = 0; r < 3; ++r) {
            t_small = std::min(t_small, small.seconds_per_value());
            t_large = std::min(t_large, large.seconds_per_value());
        }
        ratio = t_large / t_small;
        state.SetIterationTime(t_large * 20.0 * 20000.0);
        state.counters["ns_per_value"] = 1e9 * t_large;
    }
    state.counters["dimensionless_table_per_value_ratio"] = ratio;
}
BENCHMARK(BM_DimensionlessTable)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
