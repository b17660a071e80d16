// Benchmark of the geometric multigrid solver (GMG).
//
// Problem family (the same as the other solvers' benchmark): steady confined
// flow with lognormal hydraulic conductivity (ln K normal, mean 0, standard
// deviation 1, uncorrelated), specified heads 100 and 0 on the first and
// last columns, recharge on the top layer; cells 10 x 10, layers 10 thick,
// vertical conductivity a tenth of the horizontal.
//   3-D: 100 x 100 x 10 (10^5 cells) and 200 x 200 x 25 (10^6 cells)
//   2-D: n x n x 1 for n = 100, 200, 400, 800, 1612 (10^4 to 2.6*10^6 cells)
// The outer iterations run as the driver runs them until closure. RCLOSE
// bounds the L2 norm of the residual, so it is scaled with the square root
// of the number of cells (1e-6 per cell); HCLOSE is 1e-4.
//
// For each problem the full-coarsening runs (ISC 0, and ISC 1 on 2-D grids)
// give the iteration count that must stay within 30% of its smallest across
// the family; the other coarsening variants are reported alongside. The
// reference for the time ratio is the PCG package with the modified
// incomplete Cholesky preconditioner (PCG2, PCGPREC 1, relaxation 1), under
// the same HCLOSE and an RCLOSE of PCG_RCLOSE on the largest residual, run
// through the same outer iterations; the library's own conjugate gradient
// with a modified incomplete Cholesky single level (MIC-CG: ISC 4, RELAX
// 0.97) is reported beside it. Every run's heads are compared with those of
// PCG2.
//
// Cost of one iteration against the memory traffic it needs: for the
// problems of 10^6 cells and more, the full-coarsening solver (ISM 0, ISC 0)
// is assembled once and GMGSOLVE runs a fixed number of conjugate-gradient
// iterations (tolerance 0), best of several repetitions, timed by the
// processor time of the thread (the machine may be shared). The bound is the
// time to stream the bytes of one preconditioned iteration once per use at
// the bandwidth of a triad (a := b + s c over arrays far beyond the caches,
// best of several repetitions, 24 bytes per element, timed the same way)
// measured in the same run. The byte model counts, per cell of a level, 8
// bytes per double, 4 per single-precision conductance or active flag, every
// array read once and every array written once per sweep:
//   residual b - A x            x, D, CR, CC, CV, flags, b read, r written  48
//   product A x                 as the residual without b                    40
//   smoothing update C := S R, X := X + C (backward pass adds to X)
//                               forward R, pivots, CR, CC, CV, flags read,
//                               C written; backward C, pivots, conductances,
//                               flags, X read, C and X written               96
//   coarsest solve (no update)  both passes without X                       80
//   restriction                 fine residual read, coarse value written  8 + 8
//   clearing X of a level       written                                      8
//   correction X := X + P Xc    coarse read, fine X read and written    8 + 16
// and per fine cell the vector work of the iteration: r.q, p := b p + q,
// p.q, x := x + a p with r := r - a q and r.r                          104
// plus the product A p (40). The cycle is counted as it runs: two cycles per
// application, two smoothing steps, two coarse corrections below the finest
// level. The model stays the yardstick of the targets although a smoothing
// step now computes its residual band by band into a small buffer that the
// forward substitution reads at once, so that the residual array of the
// smoothing steps is neither written nor read back. Targets at 10^6 cells and above: at most 1.3 times the bound in 2-D
// and 1.6 times in 3-D.
//
// Usage: bench_gmg [--quick] [--all] [--full-only] [--per-iteration]
//   --quick          only the problems up to 10^5 cells
//   --all            every coarsening variant on every problem (slow: the
//                    semi-coarsening variants cost a multiple of the cells)
//   --full-only      only the full-coarsening runs (for profiling)
//   --per-iteration  only the cost of one iteration against the byte model
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "solvers/gmg1.hpp"
#include "solvers/mg/gmg_hierarchy.hpp"
#include "solvers/mg/gmg_library.hpp"
#include "solvers/pcg2.hpp"

namespace {

// Processor time of this thread: on a shared machine the wall clock also
// counts the time other processes hold the processor.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Shape {
    int nc, nr, nl;
    long cells() const { return static_cast<long>(nc) * nr * nl; }
};

// HCLOSE of every run, and RCLOSE of PCG2 on the largest residual of a cell
// (the L2 bound of GMG, 1e-6 per square root of a cell, is the bound of the
// root-mean-square residual).
constexpr double HCLOSE = 1e-4;
constexpr double PCG_RCLOSE = 1e-4;

struct Result {
    int outer = 0;
    int inner = 0;
    double seconds = 0.0;
    bool converged = false;
    double max_error = 0.0;  // largest difference to the reference heads
};

class Problem {
public:
    explicit Problem(const Shape& s)
        : run_(std::make_unique<vld::Run>()), sim_(std::make_unique<vld::Simulation>(*run_)) {
        vld::Simulation& m = *sim_;
        m.NUMCOL = s.nc;
        m.NUMROW = s.nr;
        m.NUMLAY = s.nl;
        m.NUMCELL = static_cast<int>(s.cells());
        const std::int64_t n = m.NUMCELL;
        m.loc.HNEW = m.GZ.reserve(n);
        m.loc.IBOUND = m.IG.reserve(n);
        m.loc.CR = m.GX.reserve(n);
        m.loc.CC = m.GX.reserve(n);
        m.loc.CV = m.GX.reserve(n);
        m.loc.HEADCOEF = m.GX.reserve(n);
        m.loc.RIGHTSIDE = m.GX.reserve(n);
        m.loc.BUFF = m.GX.reserve(n);
        m.GX.allocate(m.GX.used());
        m.GZ.allocate(m.GZ.used());
        m.IG.allocate(m.IG.used());
        fill(s);
        char name[] = "/tmp/bench_gmg_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        tmp_ = name;
        list_ = tmp_ + ".lst";
        m.io.open(7, list_, vld::FileStatus::Replace, vld::FileForm::Formatted);
        m.IULIST = m.IUGLOB = 7;
    }
    ~Problem() {
        sim_.reset();
        run_->io.close_all();
        std::remove(list_.c_str());
        std::remove((tmp_ + ".gmg").c_str());
        std::remove((tmp_ + ".pcg").c_str());
        std::remove(tmp_.c_str());
    }

    void reset_heads() {
        vld::Simulation& m = *sim_;
        for (int n = 0; n < m.NUMCELL; ++n) m.HNEW()[n] = start_[n];
    }
    const double* heads() { return sim_->HNEW(); }

    Result solve(int ism, int isc, double relax) {
        vld::Simulation& m = *sim_;
        const double rclose = 1e-6 * std::sqrt(static_cast<double>(m.NUMCELL));
        char text[256];
        std::snprintf(text, sizeof text, "%.6e 20000 %.6e 50\n1.0 0 0\n%d %d\n%s", rclose, HCLOSE, ism, isc,
                      isc == 4 ? (std::to_string(relax) + "\n").c_str() : "");
        const std::string input = write_input(".gmg", text);
        m.io.open(11, input, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
        m.TYPEUNIT[vld::slot::GMG] = 11;
        vld::GMG1ALG(m, m.gmg);
        m.io.close(11);
        reset_heads();
        // The package counts the inner iterations of a step only when it
        // reports; the run counts them here from its step total instead.
        m.gmg.IOUTGMG = 1;
        Result r;
        const auto t0 = std::chrono::steady_clock::now();
        m.STEPNUM = m.PERNUM = 1;
        for (m.ITERNUM = 1; m.ITERNUM <= m.MXITER; ++m.ITERNUM) {
            ++r.outer;
            vld::GMG1AP(m, m.gmg, m.HNEW(), m.HCLOSE, m.RCLOSE, vld::SolvePass::Flow);
            if (m.CONVFLG == 1) break;
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.converged = m.CONVFLG == 1;
        r.inner = m.gmg.total_iterations + m.gmg.step_iterations;
        vld::GMGFREE(m.gmg);
        m.gmg.total_iterations = m.gmg.step_iterations = 0;
        // Empty the listing between runs.
        m.io.open(7, list_, vld::FileStatus::Replace, vld::FileForm::Formatted);
        return r;
    }

    // The PCG package with modified incomplete Cholesky, set up once (its
    // work space lives in X, Z and IX, which are allocated once).
    Result solve_pcg() {
        vld::Simulation& m = *sim_;
        if (!pcg_ready_) {
            char text[256];
            std::snprintf(text, sizeof text, "%10d%10d%10d\n%10.3e%10.3e%10.3f%10d%10d%10d%10.3f\n", 50, 20000, 1,
                          HCLOSE, PCG_RCLOSE, 1.0, 0, 999, 2, 1.0);
            const std::string input = write_input(".pcg", text);
            m.io.open(12, input, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
            m.TYPEUNIT[vld::slot::PCG] = 12;
            vld::PCG2ALG(m, m.pcg);
            m.X.allocate(m.X.used());
            m.Z.allocate(m.Z.used());
            m.IX.allocate(m.IX.used());
            vld::PCG2RPG(m, m.pcg);
            m.io.close(12);
            pcg_ready_ = true;
        }
        reset_heads();
        vld::Pcg2& p = m.pcg;
        // The inner iterations are the history entries the calls write.
        std::int32_t* first = m.IX.ptr(p.PCGFIRST);
        std::fill(first, first + p.history_length, -1);
        Result r;
        const auto t0 = std::chrono::steady_clock::now();
        m.STEPNUM = m.PERNUM = 1;
        for (m.ITERNUM = 1; m.ITERNUM <= m.MXITER; ++m.ITERNUM) {
            ++r.outer;
            m.CONVFLG = 0;
            vld::PCG2AP(m, m.pcg, m.HNEW(), m.HCLOSE, m.RCLOSE, vld::SolvePass::Flow);
            if (m.CONVFLG == 1 || m.IFAIL != 0) break;
        }
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        r.converged = m.CONVFLG == 1;
        for (std::int64_t e = 0; e < p.history_length && first[e] >= 0; ++e) ++r.inner;
        m.io.open(7, list_, vld::FileStatus::Replace, vld::FileForm::Formatted);
        return r;
    }

    // Seconds of one conjugate-gradient iteration of the full-coarsening
    // solver (best of reps runs of iterations each), and the bytes the model
    // counts for one iteration.
    void per_iteration(int iterations, int reps, double& seconds, double& bytes) {
        vld::Simulation& m = *sim_;
        const std::string input = write_input(".gmg", "1e-6 20000 1e-4 50\n1.0 0 0\n0 0\n");
        m.io.open(11, input, vld::FileStatus::Old, vld::FileForm::Formatted, vld::FileAction::Read);
        m.TYPEUNIT[vld::slot::GMG] = 11;
        vld::GMG1ALG(m, m.gmg);
        m.io.close(11);
        vld::mg::GmgLibrary& lib = *m.gmg.library;
        seconds = 1e30;
        for (int r = 0; r < reps; ++r) {
            reset_heads();
            double R0 = 0.0;
            int error = 0;
            vld::mg::GMGASSEMBLE(lib, R0, m.CR(), m.CC(), m.CV(), m.HEADCOEF(), m.HNEW(), m.RIGHTSIDE(), m.HEADINACT,
                                 m.IBOUND(), error);
            int done = 0;
            double norm = 0.0;
            const double t0 = thread_seconds();
            vld::mg::GMGSOLVE(lib, done, norm, 0.0, iterations, 0, m.IULIST, &m.io);
            seconds = std::min(seconds, (thread_seconds() - t0) / std::max(1, done));
        }
        bytes = iteration_bytes(vld::mg::hierarchy_of(lib.hierarchy).levels);
        vld::GMGFREE(m.gmg);
    }

private:
    // The byte model of one preconditioned iteration (see the head of the
    // file), for the levels of the hierarchy.
    static double iteration_bytes(const vld::mg::LevelList& levels) {
        const int L = levels.L;
        auto n = [&](int l) { return static_cast<double>(levels[l].cells); };
        std::function<double(int)> smooth = [&](int l) { return l == 0 ? 80.0 * n(0) : 2.0 * (48.0 + 96.0) * n(l); };
        std::function<double(int)> cycle = [&](int l) {
            double b = smooth(l);
            if (l == 0) return b;
            const int corrections = l == L - 1 ? 1 : 2;
            for (int c = 0; c < corrections; ++c)
                b += 48.0 * n(l) + 8.0 * n(l) + 8.0 * n(l - 1) + (l - 1 > 0 ? 8.0 * n(l - 1) : 0.0) + cycle(l - 1) +
                     16.0 * n(l) + 8.0 * n(l - 1) + smooth(l);
            return b;
        };
        const double application = (L > 1 ? 8.0 * n(L - 1) : 0.0) + (L == 1 ? 1.0 : 2.0) * cycle(L - 1);
        return application + (104.0 + 40.0) * n(L - 1);
    }

    // Writes a solver's input file beside the listing; returns its name.
    std::string write_input(const char* suffix, const char* text) const {
        const std::string name = tmp_ + suffix;
        if (std::FILE* f = std::fopen(name.c_str(), "w")) {
            std::fputs(text, f);
            std::fclose(f);
        }
        return name;
    }

    void fill(const Shape& s) {
        vld::Simulation& m = *sim_;
        std::mt19937 rng(20240601u);
        std::normal_distribution<double> lnK(0.0, 1.0);
        const double dx = 10.0, dy = 10.0, b = 10.0, recharge = 1e-3;
        std::vector<double> K(static_cast<std::size_t>(m.NUMCELL));
        for (double& k : K) k = std::exp(lnK(rng));
        start_.assign(K.size(), 0.0);
        const long plane = static_cast<long>(s.nc) * s.nr;
        for (int k = 0; k < s.nl; ++k)
            for (int i = 0; i < s.nr; ++i)
                for (int j = 0; j < s.nc; ++j) {
                    const long n = k * plane + static_cast<long>(i) * s.nc + j;
                    const double T = K[n] * b;
                    auto harmonic = [](double a, double c) { return 2.0 * a * c / (a + c); };
                    if (j < s.nc - 1) m.CR()[n] = static_cast<float>(harmonic(T, K[n + 1] * b) * dy / dx);
                    if (i < s.nr - 1) m.CC()[n] = static_cast<float>(harmonic(T, K[n + s.nc] * b) * dx / dy);
                    if (k < s.nl - 1)
                        m.CV()[n] =
                            static_cast<float>(dx * dy / (0.5 * b / (0.1 * K[n]) + 0.5 * b / (0.1 * K[n + plane])));
                    m.IBOUND()[n] = 1;
                    if (j == 0 || j == s.nc - 1) {
                        m.IBOUND()[n] = -1;
                        start_[n] = j == 0 ? 100.0 : 0.0;
                    }
                    if (k == 0 && m.IBOUND()[n] > 0) m.RIGHTSIDE()[n] = static_cast<float>(-recharge * dx * dy);
                }
    }

    std::unique_ptr<vld::Run> run_;
    std::unique_ptr<vld::Simulation> sim_;
    std::vector<double> start_;
    std::string tmp_, list_;
    bool pcg_ready_ = false;
};

struct Variant {
    const char* name;
    int ism, isc;
    double relax;
};

// Bytes per second of a := b + s c over three arrays of 2^24 doubles (24
// bytes per element: two read, one written), best of several repetitions.
double triad_bandwidth() {
    const std::size_t n = std::size_t{1} << 24;
    std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
    double best = 1e30;
    for (int r = 0; r < 8; ++r) {
        const double s = 1.0 + 1e-3 * r;
        const double t0 = thread_seconds();
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + s * c[i];
        best = std::min(best, thread_seconds() - t0);
        if (a[n / 2] < 0.0) std::printf("-");
    }
    return 24.0 * static_cast<double>(n) / best;
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, all = false, full_only = false, per_iteration = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--quick") == 0) quick = true;
        if (std::strcmp(argv[a], "--all") == 0) all = true;
        if (std::strcmp(argv[a], "--full-only") == 0) full_only = true;
        if (std::strcmp(argv[a], "--per-iteration") == 0) per_iteration = true;
    }
    {
        // Seconds per iteration against the byte model, at 10^6 cells and more.
        const double bandwidth = triad_bandwidth();
        std::printf("triad bandwidth %.2f GB/s\n", 1e-9 * bandwidth);
        std::printf("%-16s %12s %12s %12s %8s %8s\n", "problem", "s/iteration", "model bytes", "bound s", "ratio",
                    "target");
        const Shape big[] = {{200, 200, 25}, {1000, 1000, 1}, {1612, 1612, 1}};
        for (const Shape& s : big) {
            if (quick) break;
            Problem prob(s);
            double seconds = 0.0, bytes = 0.0;
            prob.per_iteration(8, 3, seconds, bytes);
            char name[32];
            std::snprintf(name, sizeof name, "%dx%dx%d", s.nc, s.nr, s.nl);
            std::printf("%-16s %12.4f %12.3e %12.4f %8.2f %8.1f\n", name, seconds, bytes, bytes / bandwidth,
                        seconds / (bytes / bandwidth), s.nl > 1 ? 1.6 : 1.3);
            std::fflush(stdout);
        }
        if (per_iteration) return 0;
    }
    const Shape family3d[] = {{100, 100, 10}, {200, 200, 25}};
    const Shape family2d[] = {{100, 100, 1}, {200, 200, 1}, {400, 400, 1}, {800, 800, 1}, {1612, 1612, 1}};
    const Variant mic{"MIC-CG", 0, 4, 0.97};
    const Variant full[] = {{"ISC0", 0, 0, 0}, {"ISC1", 0, 1, 0}};
    const Variant others[] = {{"ISC2", 0, 2, 0}, {"ISC3", 0, 3, 0}, {"ISC4", 0, 4, 0}, {"SGS-ISC0", 1, 0, 0}};

    std::printf("%-16s %-9s %6s %6s %9s %12s %10s %9s\n", "problem", "variant", "outer", "inner", "seconds",
                "ns/cell/it", "vs PCG2", "max|dh|");
    auto family = [&](const char* label, const Shape* shapes, int count, bool two_d) {
        int smallest[2] = {1 << 30, 1 << 30}, largest[2] = {0, 0};
        for (int p = 0; p < count; ++p) {
            const Shape& s = shapes[p];
            if (quick && s.cells() > 100000) continue;
            Problem prob(s);
            char name[32];
            std::snprintf(name, sizeof name, "%dx%dx%d", s.nc, s.nr, s.nl);
            const Result ref = full_only ? Result{0, 0, 1.0, true, 0.0} : prob.solve_pcg();
            const std::vector<double> h(prob.heads(), prob.heads() + s.cells());
            auto report = [&](const char* variant, const Result& r) {
                double err = 0.0;
                for (long n = 0; n < s.cells(); ++n) err = std::max(err, std::fabs(prob.heads()[n] - h[n]));
                char ratio[16] = "-", diff[16] = "-";
                if (!full_only) {
                    std::snprintf(ratio, sizeof ratio, "%.3f", r.seconds / ref.seconds);
                    std::snprintf(diff, sizeof diff, "%.2e", err);
                }
                std::printf("%-16s %-9s %6d %6d %9.3f %12.2f %10s %9s%s\n", name, variant, r.outer, r.inner, r.seconds,
                            1e9 * r.seconds / (static_cast<double>(s.cells()) * std::max(1, r.inner)), ratio, diff,
                            r.converged ? "" : "  NOT CONVERGED");
                std::fflush(stdout);
            };
            if (!full_only) {
                report("PCG2-MIC", ref);
                report(mic.name, prob.solve(mic.ism, mic.isc, mic.relax));
            }
            for (int f = 0; f < (two_d ? 2 : 1); ++f) {
                const Result r = prob.solve(full[f].ism, full[f].isc, full[f].relax);
                report(full[f].name, r);
                smallest[f] = std::min(smallest[f], r.inner);
                largest[f] = std::max(largest[f], r.inner);
            }
            if (!full_only && (all || s.cells() <= 200000))
                for (const Variant& v : others) {
                    if (!two_d && v.isc == 4 && s.cells() > 200000) continue;
                    report(v.name, prob.solve(v.ism, v.isc, v.relax));
                }
        }
        for (int f = 0; f < (two_d ? 2 : 1); ++f)
            if (largest[f] > 0)
                std::printf("%s family, %s: inner iterations %d..%d, spread %.0f%% of the smallest (limit 30%%)\n",
                            label, full[f].name, smallest[f], largest[f],
                            100.0 * (largest[f] - smallest[f]) / smallest[f]);
    };
    family("3-D", family3d, 2, false);
    family("2-D", family2d, 5, true);
    return 0;
}
