// Particle tracking of the advective-transport observations on a large
// model: 1000 particles in a grid of one million cells (100 x 100 x 100,
// cells 100 x 100 x 10, confined, porosity 0.25) with a uniform steady flow
// field pointing down-gradient in x, y and z, and 100000 river and 100000
// drain entries at scattered cells (so about one cell in ten holds one of
// each). Each particle is observed once, after about 140 cell visits.
//
// The tracking reads the boundary terms of a cell through per-cell indexes
// of the lists, built once per tracking. Reported from the same run, the
// two trackings alternating so that both see the same load:
//   - visit_time_ratio: time per cell visit of the tracking with both lists
//     full against the same tracking with both lists empty; at most 1.5;
//   - ns_per_visit_full, ns_per_visit_empty: the two times per visit;
//   - index_ms_full, index_ms_empty: the building of the indexes alone,
//     part of each tracking;
//   - visits_full, visits_empty: the cell visits of one tracking, counted
//     from the path records of a printed tracking;
//   - index_bytes_per_cell_and_list, index_bytes_per_entry: the memory of
//     the indexes; at most 4 and 8.
// A second benchmark makes the conductivity of every layer the parameter
// HK_A (one cluster per layer, layer-property arrays HK 10, VKA 1) and
// tracks the same paths for its sensitivities and forward, alternating:
//   - sensitivity_time_ratio: the sensitivity tracking against the forward
//     tracking; at most 4.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "advective/obs1adv2.hpp"
#include "context/simulation.hpp"
#include "global/glo1bas6.hpp"
#include "observations/obs1bas6.hpp"

#include "bench_grid.hpp"

namespace {

using namespace vld;
using Clock = std::chrono::steady_clock;

constexpr int N = 100;  // columns, rows and layers
constexpr int NPATH = 1000;
constexpr int NENTRY = 100000;
constexpr float DELR = 100.0f, DZ = 10.0f, TOP = 1000.0f;
constexpr float TOBS = 20000.0f;
constexpr int LST = 12, OBS = 30, ADV = 31, PTH = 60;

using vbench::evict_caches;

struct Lcg {
    std::uint32_t s = 12345u;
    int next(int n) {
        s = s * 1664525u + 1013904223u;
        return static_cast<int>((s >> 8) % static_cast<std::uint32_t>(n));
    }
};

struct Model {
    Run run;
    Simulation sim{run};
    std::string dir;
    std::int32_t riv_loc = 0, drn_loc = 0;

    // With SENSITIVITY the layer-property arrays, the parameter HK_A, the
    // sensitivity heads and the observation sensitivities are set up too.
    explicit Model(bool sensitivity = false) {
        char tmpl[] = "/tmp/veldran-bench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        run.io.set_console(std::fopen("/dev/null", "w"), nullptr);
        sim.IULIST = sim.IUGLOB = LST;
        run.io.open(LST, "/dev/null", FileStatus::Unknown, FileForm::Formatted, FileAction::Write);
        run.io.open(PTH, dir + "/run.pth", FileStatus::Replace, FileForm::Formatted, FileAction::Write);
        sim.NUMCOL = sim.NUMROW = sim.NUMLAY = N;
        sim.NUMCELL = N * N * N;
        sim.NBOTELEV = N;
        for (int K = 1; K <= N; ++K) {
            sim.BOTIDX[K] = K;
            sim.CBDFLAG[K] = 0;
            sim.LAYHDEP[K] = 0;
        }
        sim.NPER = 1;
        sim.PERLEN[1] = 1.0E+5f;
        sim.NTSTEP[1] = 1;
        sim.TSMULT[1] = 1.0f;
        sim.SSFLAG[1] = 1;
        sim.PROCMODE = -1;
        reserve_grid_arrays(sim);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());
        for (int J = 0; J < N; ++J) sim.DELR()[J] = sim.DELC()[J] = DELR;
        const std::int64_t nrc = static_cast<std::int64_t>(N) * N;
        for (int s = 0; s <= N; ++s)
            for (std::int64_t c = 0; c < nrc; ++c) sim.BOTELEV()[s * nrc + c] = TOP - static_cast<float>(s) * DZ;
        // K 10 horizontally, 1 vertically; heads falling by 1 per column,
        // 0.5 per row and 0.025 per layer: pore velocities 0.4, 0.2 and
        // 0.01 (a cell in 250, 500 and 1000 days).
        for (int K = 1; K <= N; ++K)
            for (int I = 1; I <= N; ++I)
                for (int J = 1; J <= N; ++J) {
                    const std::int64_t c = sim.cell(J, I, K);
                    sim.IBOUND()[c] = 1;
                    sim.HNEW()[c] = 800.0 - 1.0 * (J - 1) - 0.5 * (I - 1) - 0.025 * (K - 1);
                    sim.CR()[c] = J < N ? 10.0f * DELR * DZ / DELR : 0.0f;
                    sim.CC()[c] = I < N ? 10.0f * DELR * DZ / DELR : 0.0f;
                    sim.CV()[c] = K < N ? 1.0f * DELR * DELR / DZ : 0.0f;
                }

        write(OBS, slot::OBS, "run.obs", dir + "/run 0\n");
        // Particles start in columns 1-10, rows 1-50, layers 1-50.
        std::string adv =
            std::to_string(NPATH) + " " + std::to_string(NPATH) + " " + std::to_string(PTH) + " 1 1 0.0 0.0\n";
        for (int K = 1; K <= N; ++K) adv += "CONSTANT 0.25\n";
        Lcg r;
        for (int p = 1; p <= NPATH; ++p) {
            const std::string cell = std::to_string(1 + r.next(50)) + " " + std::to_string(1 + r.next(50)) + " " +
                                     std::to_string(1 + r.next(10));
            adv += "1 " + cell + " 0 0 0\n";
            adv += "P" + std::to_string(p) + " " + cell + " 0 0 0 1 0 1 0 1 0 " + std::to_string(TOBS) + " 1\n";
        }
        adv += "0\n";
        write(ADV, slot::ADV2, "run.adv", adv);
        OBS1BAS6DF(sim);
        if (sensitivity) sim.drv.NPLIST = 1;
        OBS1BAS6AL(sim);
        OBS1ADV2AL(sim);
        OBS1BAS6AC(sim);
        if (sensitivity) {
            sim.lpf.HK = sim.X.reserve(sim.NUMCELL);
            sim.lpf.HANI = sim.X.reserve(sim.NUMCELL);
            sim.lpf.VKA = sim.X.reserve(sim.NUMCELL);
            sim.drv.HSENS = sim.Z.reserve(sim.NUMCELL);
            sim.drv.LN = sim.IX.reserve(1);
            sim.sen.loc.BSCAL = sim.X.reserve(1);
        }
        // The two lists: layer, row, column, then stage or elevation,
        // conductance and (rivers) bed bottom, 0.1 below the cell's head.
        riv_loc = sim.RX.reserve(6 * NENTRY);
        drn_loc = sim.RX.reserve(6 * NENTRY);
        sim.X.allocate(sim.X.used());
        sim.Z.allocate(sim.Z.used());
        sim.IX.allocate(sim.IX.used());
        sim.RX.allocate(sim.RX.used());
        sim.drv.NDD = sim.drv.ND;
        sim.drv.NAMES.allocate(static_cast<std::int64_t>(sim.drv.ND) + 2);
        sim.drv.OBSNAM.allocate(sim.drv.NDD);
        OBS1BAS6RP(sim);
        OBS1ADV2RP(sim);
        for (const std::int32_t loc : {riv_loc, drn_loc}) {
            for (int n = 0; n < NENTRY; ++n) {
                float* e = sim.RX.ptr(loc) + 6 * n;
                const int K = 1 + r.next(N), I = 1 + r.next(N), J = 1 + r.next(N);
                const float H = static_cast<float>(sim.HNEW()[sim.cell(J, I, K)]);
                e[0] = static_cast<float>(K);
                e[1] = static_cast<float>(I);
                e[2] = static_cast<float>(J);
                e[3] = H - 0.1f;
                e[4] = 1.0f;
                e[5] = H - 1.0f;
            }
        }
        for (ListPackage* l : {&sim.riv.list, &sim.drn.list}) {
            l->LIST = l == &sim.riv.list ? riv_loc : drn_loc;
            l->RECLEN = 6;
        }
        sim.TYPEUNIT[slot::RIV] = 40;
        sim.TYPEUNIT[slot::DRN] = 41;
        sim.PERNUM = 1;
        if (sensitivity) parameter_of_every_layer();
    }

    void parameter_of_every_layer() {
        for (std::int64_t c = 0; c < sim.NUMCELL; ++c) {
            sim.X.ptr(sim.lpf.HK)[c] = 10.0f;
            sim.X.ptr(sim.lpf.HANI)[c] = 1.0f;
            sim.X.ptr(sim.lpf.VKA)[c] = 1.0f;
            sim.HSENS()[c] = 1.0E-3 * static_cast<double>(c % 7);
        }
        for (int K = 1; K <= N; ++K) {
            sim.lpf.LAYTYP[K] = sim.lpf.LAYAVG[K] = sim.lpf.LAYVKA[K] = 0;
            sim.lpf.CHANI[K] = 1.0f;
            sim.par.CLUSTAB[K][1] = K;
            sim.par.CLUSTAB[K][2] = sim.par.CLUSTAB[K][3] = 0;
        }
        sim.par.PARNAM[1] = "HK_A";
        sim.par.PARTYP[1] = "HK  ";
        sim.par.PARVALUE[1] = 10.0f;
        sim.par.PARSPAN[1][1] = 1;
        sim.par.PARSPAN[1][2] = N;
        sim.par.PARSPAN[1][3] = 1;
        sim.par.SENORDER[1] = 1;
        sim.drv.NPE = 1;
        sim.TYPEUNIT[slot::LPF] = 42;
    }
    ~Model() {
        run.io.close_all();
        std::filesystem::remove_all(dir);
    }

    void write(int unit, int type_slot, const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        vbench::write_file(path, text);
        sim.io.open(unit, path, FileStatus::Old, FileForm::Formatted, FileAction::Read);
        sim.TYPEUNIT[type_slot] = unit;
    }

    void lists(int nact) { sim.riv.list.NACT = sim.drn.list.NACT = nact; }

    // The cell visits of one tracking: every step record and every
    // observation record of a printed tracking, less the start record of
    // each path and the records of points projected after the particle left.
    long long count_visits() {
        const std::string path = dir + "/run.pth";
        run.io.close(PTH);
        run.io.open(PTH, path, FileStatus::Replace, FileForm::Formatted, FileAction::Write);
        sim.drv.IPRINT = 0;
        OBS1ADV2P(sim, 0);
        sim.drv.IPRINT = 1;
        run.io.flush_all();
        std::ifstream in(path);
        long long visits = 0;
        bool projected = false;
        for (std::string line; std::getline(in, line);) {
            if (line.find("PROJECTED") != std::string::npos) {
                projected = true;
            } else if (line.size() > 40 && line.compare(0, 24, std::string(24, ' ')) == 0) {
                ++visits;  // start or step record
            } else if (line.size() > 40 && line[5] == '-') {
                if (!projected) ++visits;
            } else {
                projected = false;  // the number heading the next path
                --visits;           // whose start record follows
            }
        }
        return visits;
    }

    double index_seconds() {
        const auto t0 = Clock::now();
        index_boundary_lists(sim);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }

    double track_seconds(int ISENPOS = 0) {
        const auto t0 = Clock::now();
        OBS1ADV2P(sim, ISENPOS);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

void BM_TrackingWithListIndexes(benchmark::State& state) {
    Model m;
    m.lists(NENTRY);
    const long long visits_full = m.count_visits();
    const double bytes_per_cell = 4.0 * static_cast<double>(m.sim.adv.riv_cells.start.size()) / m.sim.NUMCELL;
    const double bytes_per_entry = 4.0 * static_cast<double>(m.sim.adv.riv_cells.order.size()) / NENTRY;
    m.lists(0);
    const long long visits_empty = m.count_visits();
    double full = 0.0, empty = 0.0, index_full = 0.0, index_empty = 0.0;
    for (auto _ : state) {
        // Each tracking starts from caches that hold none of its data, as
        // after the solution of a large model; the fastest of five of each.
        full = empty = index_full = index_empty = 1e30;
        double sink = 0.0;
        for (int r = 0; r < 5; ++r) {
            m.lists(NENTRY);
            sink += evict_caches();
            full = std::min(full, m.track_seconds());
            sink += evict_caches();
            index_full = std::min(index_full, m.index_seconds());
            m.lists(0);
            sink += evict_caches();
            empty = std::min(empty, m.track_seconds());
            sink += evict_caches();
            index_empty = std::min(index_empty, m.index_seconds());
        }
        benchmark::DoNotOptimize(sink);
        state.SetIterationTime(full);
    }
    const double per_full = full / static_cast<double>(visits_full);
    const double per_empty = empty / static_cast<double>(visits_empty);
    state.counters["visit_time_ratio"] = per_full / per_empty;
    state.counters["ns_per_visit_full"] = 1e9 * per_full;
    state.counters["ns_per_visit_empty"] = 1e9 * per_empty;
    state.counters["index_ms_full"] = 1e3 * index_full;
    state.counters["index_ms_empty"] = 1e3 * index_empty;
    state.counters["visits_full"] = static_cast<double>(visits_full);
    state.counters["visits_empty"] = static_cast<double>(visits_empty);
    state.counters["index_bytes_per_cell_and_list"] = bytes_per_cell;
    state.counters["index_bytes_per_entry"] = bytes_per_entry;
}
BENCHMARK(BM_TrackingWithListIndexes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SensitivityTrackingOfAConductivity(benchmark::State& state) {
    Model m(true);
    m.lists(NENTRY);
    double forward = 0.0, sensitivity = 0.0;
    for (auto _ : state) {
        forward = sensitivity = 1e30;
        double sink = 0.0;
        for (int r = 0; r < 5; ++r) {
            sink += evict_caches();
            forward = std::min(forward, m.track_seconds(0));
            sink += evict_caches();
            sensitivity = std::min(sensitivity, m.track_seconds(1));
        }
        benchmark::DoNotOptimize(sink);
        state.SetIterationTime(sensitivity);
    }
    state.counters["sensitivity_time_ratio"] = sensitivity / forward;
    state.counters["forward_ms"] = 1e3 * forward;
    state.counters["sensitivity_ms"] = 1e3 * sensitivity;
}
BENCHMARK(BM_SensitivityTrackingOfAConductivity)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
