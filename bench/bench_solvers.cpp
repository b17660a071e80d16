// Cost of the matrix solvers on a steady confined aquifer with lognormal
// hydraulic conductivity, assembled directly into the shared arrays.
//
// Family: 3-D grids of 10^5 and 10^6 cells and 2-D grids from 10^4 to
// 2.6*10^6 cells; every solver runs the sizes where it stays practical.
// Each run reports the cells, outer and inner iterations, seconds per cell
// per iteration and the work-array memory in bytes per cell. Beside each
// size the benchmark measures, on arrays of the same length:
//   - a single-thread triad a = b + s*c, whose bandwidth turns the bytes an
//     iteration streams into a bandwidth bound;
//   - the recurrence y = (t - c*y)/d of the incomplete-Cholesky sweeps,
//     whose division sits on the critical path: two such sweeps per
//     iteration give the latency bound;
// and prints the PCG iteration cost as a ratio to the larger bound.
//
// A solver joins the family by adding one entry to solver_family().
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "context/solver_calls.hpp"

namespace {

using vld::Simulation;
using vld::SolvePass;

struct GridSize {
    int nc, nr, nl;
    std::int64_t cells() const { return static_cast<std::int64_t>(nc) * nr * nl; }
};

// One entry of the family: the solver (its slot; its routines are those of
// the solver table's line), its input and its sizes.
struct SolverKind {
    const char* name;
    int slot;
    std::function<std::string(const GridSize&)> input;  // the solver's input file for a grid
    std::int64_t max_cells_2d, max_cells_3d;
    // Inner iterations of the call just made, when the solver has them
    // (called after each solve call with the value prepare_call returned).
    std::function<std::int64_t(Simulation&)> prepare_call;
    std::function<std::int64_t(Simulation&, std::int64_t)> inner_after_call;
};

std::string write_input(const std::string& text) {
    char name[] = "/tmp/veldran-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    std::ofstream(name) << text;
    return name;
}

// PCG: the inner iterations of a call are the history entries it writes.
std::int64_t pcg_prepare(Simulation& sim) {
    vld::Pcg2& p = sim.pcg;
    const std::int64_t start = sim.ITERNUM == 1 ? 0 : p.PCGITOT;
    std::int32_t* first = sim.IX.ptr(p.PCGFIRST);
    std::fill(first + start, first + p.history_length, -1);
    return start;
}
std::int64_t pcg_inner(Simulation& sim, std::int64_t start) {
    const std::int32_t* first = sim.IX.ptr(sim.pcg.PCGFIRST);
    std::int64_t n = 0;
    for (std::int64_t e = start; e < sim.pcg.history_length && first[e] >= 0; ++e) ++n;
    return n;
}

const std::vector<SolverKind>& solver_family() {
    static const std::vector<SolverKind> family = {
        {"PCG-MIC", vld::slot::PCG,
         [](const GridSize&) {
             return std::string(
                 "        50       500         1\n    1.0E-4    1.0E-2       1.0         0       999         2       1.0\n");
         },
         3000000, 1000000, pcg_prepare, pcg_inner},
        {"PCG-POLY", vld::slot::PCG,
         [](const GridSize&) {
             return std::string(
                 "        50       500         2\n    1.0E-4    1.0E-2       1.0         0       999         2       1.0\n");
         },
         3000000, 1000000, pcg_prepare, pcg_inner},
        {"SIP", vld::slot::SIP,
         // A given seed: the seeds the model gives on grids of 100 columns and
         // more put the parameters so close to 1 that the single-precision
         // factors lose them and the iteration diverges.
         [](const GridSize&) {
             return std::string("      5000         5\n       1.0    1.0E-4         0     0.001       999\n");
         },
         1000000, 100000, nullptr, nullptr},
        {"SOR", vld::slot::SOR,
         [](const GridSize& g) {
             // Near the best relaxation of line over-relaxation for the
             // number of rows swept.
             const double w = 2.0 / (1.0 + std::sin(3.14159265 / std::max(g.nr, 2)));
             char buf[96];
             std::snprintf(buf, sizeof buf, "     20000\n%10.4f    1.0E-4       999\n", std::min(w, 1.95));
             return std::string(buf);
         },
         1000000, 100000, nullptr, nullptr},
        {"DE4", vld::slot::DE4, [](const GridSize&) { return std::string("1 0 0 0\n1 2 1.0 1.0E-4 999\n"); }, 200000,
         30000, nullptr, nullptr},
    };
    return family;
}

// A steady confined aquifer: cells 10 m square and 10 m thick, hydraulic
// conductivity lognormal and uncorrelated from cell to cell (geometric mean
// 10, standard deviation of ln K 1), vertical conductivity a tenth of it,
// specified heads 100 and 0 on the west and east faces and a little
// recharge.
class Model {
public:
    Model(const SolverKind& kind, const GridSize& g) : run_(std::make_unique<vld::Run>()) {
        sim_ = std::make_unique<Simulation>(*run_);
        Simulation& s = *sim_;
        s.NUMCOL = g.nc;
        s.NUMROW = g.nr;
        s.NUMLAY = g.nl;
        s.NUMCELL = static_cast<int>(g.cells());
        s.NPER = s.PERNUM = s.STEPNUM = 1;
        s.NTSTEP[1] = 1;
        s.DELT = 1.0f;
        s.IULIST = s.IUGLOB = 7;
        s.io.open(7, std::getenv("VELDRAN_BENCH_LISTING") ? std::getenv("VELDRAN_BENCH_LISTING") : "/dev/null",
                  vld::FileStatus::Unknown, vld::FileForm::Formatted);
        input_ = write_input(kind.input(g));
        s.io.open(30, input_, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
        s.TYPEUNIT[kind.slot] = 30;

        const std::int64_t n = g.cells(), nrc = static_cast<std::int64_t>(g.nc) * g.nr;
        s.loc.CR = s.GX.reserve(n);
        s.loc.CC = s.GX.reserve(n);
        s.loc.CV = s.GX.reserve(nrc * (g.nl - 1));
        s.loc.HEADCOEF = s.GX.reserve(n);
        s.loc.RIGHTSIDE = s.GX.reserve(n);
        s.loc.BUFF = s.GX.reserve(n);
        s.loc.HNEW = s.GZ.reserve(n);
        s.loc.IBOUND = s.IG.reserve(n);
        s.GX.allocate(s.GX.used());
        s.GZ.allocate(s.GZ.used());
        s.IG.allocate(s.IG.used());
        assemble(g);
        vld::solver_allocate(s, kind.slot);
        s.X.allocate(s.X.used());
        s.Z.allocate(s.Z.used());
        s.IX.allocate(s.IX.used());
        vld::solver_read(s, kind.slot);
        start_.assign(s.HNEW(), s.HNEW() + n);
    }
    ~Model() { std::remove(input_.c_str()); }

    Simulation& sim() { return *sim_; }
    void reset_heads() { std::copy(start_.begin(), start_.end(), sim_->HNEW()); }
    double bytes_per_cell() const {
        const Simulation& s = *sim_;
        const double bytes =
            4.0 * (s.GX.length() + s.X.length() + s.IG.length() + s.IX.length()) + 8.0 * (s.GZ.length() + s.Z.length());
        return bytes / s.NUMCELL;
    }

private:
    void assemble(const GridSize& g) {
        Simulation& s = *sim_;
        const std::int64_t n = g.cells(), nc = g.nc, nrc = nc * g.nr;
        std::vector<double> K(static_cast<std::size_t>(n));
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        auto uniform = [&state]() {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return ((state >> 11) + 0.5) / 9007199254740992.0;
        };
        for (double& k : K) {
            const double z = std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
            k = 10.0 * std::exp(z);
        }
        auto hm = [](double a, double b) { return 2.0 * a * b / (a + b); };
        float* CR = s.CR();
        float* CC = s.CC();
        float* CV = s.CV();
        std::int32_t* IB = s.IBOUND();
        double* H = s.HNEW();
        for (std::int64_t c = 0; c < n; ++c) {
            const int j = static_cast<int>(c % nc), i = static_cast<int>((c / nc) % g.nr),
                      k = static_cast<int>(c / nrc);
            if (j < g.nc - 1) CR[c] = static_cast<float>(hm(K[c], K[c + 1]) * 10.0);
            if (i < g.nr - 1) CC[c] = static_cast<float>(hm(K[c], K[c + nc]) * 10.0);
            if (k < g.nl - 1) CV[c] = static_cast<float>(hm(K[c], K[c + nrc]) * 0.1 * 100.0 / 10.0);
            s.RIGHTSIDE()[c] = -0.001f;
            IB[c] = 1;
            H[c] = 50.0;
            if (j == 0) {
                IB[c] = -1;
                H[c] = 100.0;
            } else if (j == g.nc - 1) {
                IB[c] = -1;
                H[c] = 0.0;
            }
        }
    }

    std::unique_ptr<vld::Run> run_;
    std::unique_ptr<Simulation> sim_;
    std::vector<double> start_;
    std::string input_;
};

// Best time of a few repetitions of f, in seconds.
template <class F>
double best_time(F f, int repeats = 15) {
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

struct MachineBounds {
    double triad_bytes_per_s;  // a = b + s*c, 24 bytes per element
    double sweep_s_per_cell;   // y = (t - c*y)/d, the recurrence of one sweep
};

MachineBounds measure_bounds(std::int64_t n) {
    std::vector<double> a(static_cast<std::size_t>(n), 0.0), b(a.size(), 1.0), c(a.size(), 2.0);
    const double s = 0.5;
    const double triad = best_time([&] {
        double* pa = a.data();
        const double* pb = b.data();
        const double* pc = c.data();
        for (std::int64_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
        benchmark::DoNotOptimize(pa);
        benchmark::ClobberMemory();
    });
    std::vector<float> cf(a.size(), 0.25f), df(a.size(), -4.0f);
    const double sweep = best_time([&] {
        double y = 0.0;
        const double* t = b.data();
        for (std::int64_t i = 0; i < n; ++i) {
            y = (t[i] - cf[static_cast<std::size_t>(i)] * y) / df[static_cast<std::size_t>(i)];
            a[static_cast<std::size_t>(i)] = y;
        }
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    });
    return {24.0 * static_cast<double>(n) / triad, sweep / static_cast<double>(n)};
}

// Bytes one PCG inner iteration streams per cell: MIC forward pass (r, three
// conductances, pivot, IBOUND read; y written), backward pass (y, three
// conductances, pivot, IBOUND; z written), r.z, the direction update, the
// matrix product with p.q, and the update of heads and residual.
double pcg_bytes_per_cell(bool mic) {
    const double forward = 4 + 12 + 4 + 4 + 8, backward = 8 + 12 + 4 + 4 + 8;
    const double rho = 4 + 8 + 4, direction = 8 + 8 + 8, product = 8 + 16 + 4 + 8, update = 4 + 8 + 16 + 8 + 8;
    // The polynomial preconditioner: three sweeps of the scaled stencil.
    const double poly = 3 * (4 + 12 + 4 * 7 + 8 + 8) + 8 + 4;
    return (mic ? forward + backward : poly) + rho + direction + product + update;
}

void run_solver(benchmark::State& state, const SolverKind* kind, GridSize g) {
    Model model(*kind, g);
    Simulation& sim = model.sim();
    std::int64_t outer = 0, inner = 0;
    bool converged = false;
    for (auto _ : state) {
        state.PauseTiming();
        model.reset_heads();
        sim.IFAIL = 0;
        outer = inner = 0;
        state.ResumeTiming();
        converged = false;
        for (sim.ITERNUM = 1; sim.ITERNUM <= sim.MXITER; ++sim.ITERNUM) {
            const std::int64_t mark = kind->prepare_call ? kind->prepare_call(sim) : 0;
            sim.CONVFLG = 0;
            vld::solver_solve(sim, kind->slot, sim.HNEW(), sim.HCLOSE, sim.RCLOSE, SolvePass::Flow);
            ++outer;
            if (kind->inner_after_call) inner += kind->inner_after_call(sim, mark);
            if (sim.IFAIL != 0 || sim.CONVFLG == 1) {
                converged = sim.CONVFLG == 1;
                break;
            }
        }
    }
    const double cells = static_cast<double>(g.cells());
    const double iterations = static_cast<double>(inner > 0 ? inner : outer);
    state.counters["cells"] = cells;
    state.counters["outer"] = static_cast<double>(outer);
    state.counters["inner"] = static_cast<double>(inner);
    state.counters["converged"] = converged ? 1 : 0;
    state.counters["bytes_per_cell"] = model.bytes_per_cell();
    // Seconds per cell per iteration, from the mean time of one solve.
    state.counters["s_per_cell_iter"] = benchmark::Counter(
        cells * iterations, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    if (kind->inner_after_call) {
        const MachineBounds m = measure_bounds(g.cells());
        const bool mic = std::string(kind->name) == "PCG-MIC";
        const double bw = pcg_bytes_per_cell(mic) / m.triad_bytes_per_s;
        const double latency = mic ? 2.0 * m.sweep_s_per_cell : 0.0;
        state.counters["triad_GBps"] = m.triad_bytes_per_s * 1e-9;
        state.counters["bw_bound_ns"] = bw * 1e9;
        state.counters["lat_bound_ns"] = latency * 1e9;
        state.counters["bound_ns"] = std::max(bw, latency) * 1e9;
    }
}

void register_family() {
    const std::vector<GridSize> sizes3d = {{50, 50, 40}, {100, 100, 100}, {30, 30, 30}, {20, 20, 20}};
    const std::vector<GridSize> sizes2d = {{100, 100, 1}, {200, 200, 1},   {316, 316, 1},  {447, 447, 1},
                                           {800, 800, 1}, {1000, 1000, 1}, {1612, 1612, 1}};
    for (const SolverKind& kind : solver_family()) {
        for (const GridSize& g : sizes3d) {
            if (g.cells() > kind.max_cells_3d) continue;
            if (std::string(kind.name) != "DE4" && g.cells() < 100000) continue;  // small 3-D grids are for D4
            const std::string name = std::string(kind.name) + "/3D/" + std::to_string(g.nc) + "x" +
                                     std::to_string(g.nr) + "x" + std::to_string(g.nl);
            benchmark::RegisterBenchmark(name.c_str(), run_solver, &kind, g)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        for (const GridSize& g : sizes2d) {
            if (g.cells() > kind.max_cells_2d) continue;
            const std::string name =
                std::string(kind.name) + "/2D/" + std::to_string(g.nc) + "x" + std::to_string(g.nr);
            benchmark::RegisterBenchmark(name.c_str(), run_solver, &kind, g)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_family();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
