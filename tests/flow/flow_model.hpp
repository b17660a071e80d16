// A small in-process flow model for the tests of the basic package and of
// block-centred flow.
//
// It builds a Simulation the way the global process and the driver do: grid
// counts, the grid arrays in GX, GZ and IG, the stress-period table, the
// basic package's allocate phase on a one-line options file and the
// block-centred flow allocate phase on a file with item 1 and the layer
// codes. The test then fills IBOUND, the starting heads and the layer
// arrays directly, prepares them with SGWF1BCF6N and runs periods, steps
// and outer iterations. The equations the packages assemble are solved by a
// direct band solve written here (Cholesky on the negated, symmetric
// system), so that a result depends only on the packages, or by one of the
// system's solvers, set up through its allocate and read phases on an input
// file the test writes and called once per outer iteration as the driver
// calls it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "boundaries/gwf1wel6.hpp"
#include "flow/gwf1bas6.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/glo1bas6.hpp"
#include "context/simulation.hpp"
#include "global/utl6_solve.hpp"
#include "platform/stop.hpp"
#include "context/solver_calls.hpp"
#include "solvers/de45.hpp"
#include "support/grid.hpp"
#include "support/sandbox.hpp"
#include "support/world.hpp"

namespace ftest {

using namespace vld;

// Runs f and expects the run to stop through USTOP; returns the screen
// message (blank after errors whose lines went to the listing file only).
template <class F>
std::string expect_stop(F f) {
    try {
        f();
        ADD_FAILURE() << "the run did not stop";
    } catch (const StopRun& s) {
        return std::string(trim_right(s.message));
    }
    return {};
}

// Direct solve of a symmetric banded system A x = b (A positive definite,
// stored as rows of the lower band).
class BandSolver {
public:
    BandSolver(int n, int band) : n_(n), w_(band), a_(static_cast<std::size_t>(n) * (band + 1), 0.0) {}
    // A(i, j) for j <= i, i - j <= band.
    double& at(int i, int j) { return a_[static_cast<std::size_t>(i) * (w_ + 1) + (w_ - (i - j))]; }
    void solve(std::vector<double>& b) {
        for (int i = 0; i < n_; ++i) {
            const int j0 = std::max(0, i - w_);
            for (int j = j0; j <= i; ++j) {
                double s = at(i, j);
                const int k0 = std::max(j0, j - w_);
                for (int k = k0; k < j; ++k) s -= at(i, k) * at(j, k);
                if (i == j) {
                    if (!(s > 0.0)) throw std::runtime_error("band solve: matrix not positive definite");
                    at(i, i) = std::sqrt(s);
                } else {
                    at(i, j) = s / at(j, j);
                }
            }
        }
        for (int i = 0; i < n_; ++i) {
            double s = b[static_cast<std::size_t>(i)];
            for (int k = std::max(0, i - w_); k < i; ++k) s -= at(i, k) * b[static_cast<std::size_t>(k)];
            b[static_cast<std::size_t>(i)] = s / at(i, i);
        }
        for (int i = n_ - 1; i >= 0; --i) {
            double s = b[static_cast<std::size_t>(i)];
            for (int k = i + 1; k <= std::min(n_ - 1, i + w_); ++k) s -= at(k, i) * b[static_cast<std::size_t>(k)];
            b[static_cast<std::size_t>(i)] = s / at(i, i);
        }
    }

private:
    int n_, w_;
    std::vector<double> a_;
};

// Solves the equations the packages assembled for the heads of the active
// cells directly and returns the largest head change.
inline double solve_direct(Simulation& sim) {
    const std::int64_t nrc = static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW;
    const std::int64_t N = sim.NUMCELL;
    const std::int32_t* IB = sim.IBOUND();
    std::vector<int> eq(static_cast<std::size_t>(N), -1);
    int n_active = 0;
    for (std::int64_t n = 0; n < N; ++n)
        if (IB[n] > 0) eq[static_cast<std::size_t>(n)] = n_active++;
    if (n_active == 0) return 0.0;
    // Neighbours lie at most one plane (several layers), one row or one
    // column apart in cell order, and no further in equation order.
    const std::int64_t reach = sim.NUMLAY > 1 ? nrc : sim.NUMROW > 1 ? sim.NUMCOL : 1;
    const int band = static_cast<int>(std::min<std::int64_t>(reach, n_active));
    BandSolver A(n_active, band);
    std::vector<double> b(static_cast<std::size_t>(n_active), 0.0);
    const float* CR = sim.CR();
    const float* CC = sim.CC();
    const float* CV = sim.CV();
    const double* H = sim.HNEW();
    for (int K = 1; K <= sim.NUMLAY; ++K)
        for (int I = 1; I <= sim.NUMROW; ++I)
            for (int J = 1; J <= sim.NUMCOL; ++J) {
                const std::int64_t n = sim.cell(J, I, K);
                const int e = eq[static_cast<std::size_t>(n)];
                if (e < 0) continue;
                double diag = sim.HEADCOEF()[n];
                double rightside = sim.RIGHTSIDE()[n];
                auto link = [&](std::int64_t m, float c) {
                    if (IB[m] == 0 || c == 0.0f) return;
                    diag -= c;
                    const int f = eq[static_cast<std::size_t>(m)];
                    if (f < 0)
                        rightside -= c * H[m];
                    else if (f < e)
                        A.at(e, f) = -static_cast<double>(c);
                };
                if (J > 1) link(n - 1, CR[n - 1]);
                if (J < sim.NUMCOL) link(n + 1, CR[n]);
                if (I > 1) link(n - sim.NUMCOL, CC[n - sim.NUMCOL]);
                if (I < sim.NUMROW) link(n + sim.NUMCOL, CC[n]);
                if (K > 1) link(n - nrc, CV[n - nrc]);
                if (K < sim.NUMLAY) link(n + nrc, CV[n]);
                A.at(e, e) = -diag;
                b[static_cast<std::size_t>(e)] = -rightside;
            }
    A.solve(b);
    double change = 0.0;
    double* HN = sim.HNEW();
    for (std::int64_t n = 0; n < N; ++n) {
        const int e = eq[static_cast<std::size_t>(n)];
        if (e < 0) continue;
        change = std::max(change, std::fabs(b[static_cast<std::size_t>(e)] - HN[n]));
        HN[n] = b[static_cast<std::size_t>(e)];
    }
    return change;
}

// --- the solver of a model ---------------------------------------------------

// The band solve of this file (Direct) or a solver of the solver table, by
// its name-file type (Method::PCG), whose value is the solver's slot.
enum class Method {
    Direct = 0,
#define VLD_SOLVER_METHOD(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED) SLOT = slot::SLOT,
    VLD_SOLVER_TABLE(VLD_SOLVER_METHOD)
#undef VLD_SOLVER_METHOD
};

// How the D4 solver iterates: not at all (one elimination and solve per
// time step, MXITER 1), externally (the outer loop re-forms the equations
// and the matrix is eliminated at every call, IFREQ 3) or internally (on one
// elimination within a call, MXITER 1, IFREQ 1).
enum class D4Iteration { None, External, Internal };

// What a problem asks of every solver: the closure criteria and the
// iteration limits of one time step. RCLOSE bounds the largest residual for
// PCG and the L2 norm of the residuals for GMG (a tighter test); the other
// solvers close on the head change alone. SIP and SOR make one sweep per
// call and have a limit of their own.
struct Closure {
    double hclose = 1e-5;
    double rclose = 1e-3;
    int mxiter = 200;
    int sweeps = 2000;
};

// A solver and the variant of it a test runs.
struct SolverChoice {
    Method method = Method::Direct;
    int pcg_preconditioner = 1;  // PCGPREC: 1 modified incomplete Cholesky, 2 polynomial
    int sip_seed_option = 0;     // SIPSEEDOPT: 0 the seed given, 1 seeds from the model
    D4Iteration d4 = D4Iteration::None;
    int gmg_smoother = 0;    // ISM
    int gmg_coarsening = 0;  // ISC
    double gmg_relax = 0.0;  // RELAX (ISC 4)

    std::string name() const {
        switch (method) {
            case Method::Direct: return "Band";
            case Method::PCG: return pcg_preconditioner == 1 ? "PCG_MIC" : "PCG_Polynomial";
            case Method::SIP: return sip_seed_option == 0 ? "SIP_GivenSeed" : "SIP_ModelSeeds";
            case Method::SOR: return "SOR";
            case Method::DE4:
                return d4 == D4Iteration::None       ? "D4_NoIteration"
                       : d4 == D4Iteration::External ? "D4_External"
                                                     : "D4_Internal";
            case Method::GMG:
                return "GMG_ISM" + std::to_string(gmg_smoother) + "_ISC" + std::to_string(gmg_coarsening) +
                       (gmg_relax > 0.0 ? "_MIC" : "");
            default: break;
        }
        return "?";
    }
    // The head error the closure test leaves, in units of HCLOSE: one for
    // the band solve, whose outer iterations close on the head change of an
    // exact solve; a few for the methods that close on the change of a
    // fast-converging iteration (and on the residual); fifty for SIP and SOR,
    // which close on the head change of one sweep of a slower iteration. D4
    // without iteration closes on nothing (see FlowModel::closure_error).
    double closure_allowance() const {
        switch (method) {
            case Method::Direct: return 1.0;
            case Method::SIP:
            case Method::SOR: return 50.0;
            default: return 5.0;
        }
    }
    // The budget discrepancy, in percent, a run may leave: the rounding of
    // single-precision conductances and rates, ten times that for SIP and
    // SOR, which close on the head change alone and leave the residual of
    // their slower iterations in the budget.
    double budget_tolerance_percent() const {
        return (method == Method::SIP || method == Method::SOR ? 10.0 : 1.0) * 5e-3;
    }
    // False for D4 without external iteration: it forms the equations once
    // per time step, so it serves linear problems only.
    bool reforms_equations() const { return method != Method::DE4 || d4 == D4Iteration::External; }
};

inline SolverChoice band_solve() { return {}; }
inline SolverChoice pcg(int preconditioner) { return {.method = Method::PCG, .pcg_preconditioner = preconditioner}; }
inline SolverChoice sip(int seed_option) { return {.method = Method::SIP, .sip_seed_option = seed_option}; }
inline SolverChoice sor() { return {.method = Method::SOR}; }
inline SolverChoice d4(D4Iteration mode) { return {.method = Method::DE4, .d4 = mode}; }
inline SolverChoice gmg(int smoother, int coarsening, double relax = 0.0) {
    return {.method = Method::GMG, .gmg_smoother = smoother, .gmg_coarsening = coarsening, .gmg_relax = relax};
}

// Every solver in every variant: the band solve, PCG with both
// preconditioners, SIP with a given seed and with the model's seeds, SOR,
// D4 in its three iteration modes, and GMG with both smoothers and every
// coarsening (and the modified factorization of the single level).
inline std::vector<SolverChoice> every_solver() {
    // clang-format off
    std::vector<SolverChoice> all = {band_solve(), pcg(1), pcg(2), sip(0), sip(1), sor(),
                                     d4(D4Iteration::None), d4(D4Iteration::External), d4(D4Iteration::Internal)};
    // clang-format on
    for (int ism = 0; ism <= 1; ++ism)
        for (int isc = 0; isc <= 4; ++isc) all.push_back(gmg(ism, isc));
    all.push_back(gmg(0, 4, 0.97));
    return all;
}

// The solvers for transient runs of many steps on plan grids of thousands
// of cells: every solver but GMG with ISC 1 to 3. The semi-coarsening
// variants (ISC 2 and 3) run W-cycles that cost a multiple of the cells on
// every level and would take seconds there; on a grid of one layer ISC 1
// coarsens exactly as ISC 0. They all solve the steady plan-view problems.
inline std::vector<SolverChoice> every_solver_for_long_plan_runs() {
    std::vector<SolverChoice> all;
    for (const SolverChoice& s : every_solver())
        if (s.method != Method::GMG || s.gmg_coarsening == 0 || s.gmg_coarsening == 4) all.push_back(s);
    return all;
}

// The solvers that iterate on equations the outer loop re-forms, for
// problems whose equations depend on the heads.
inline std::vector<SolverChoice> every_nonlinear_solver() {
    std::vector<SolverChoice> all;
    for (const SolverChoice& s : every_solver())
        if (s.reforms_equations()) all.push_back(s);
    return all;
}

inline std::string solver_test_name(const ::testing::TestParamInfo<SolverChoice>& info) { return info.param.name(); }
inline void PrintTo(const SolverChoice& s, std::ostream* os) { *os << s.name(); }

// The solver's input file for a problem's closure, in fixed fields where the
// file has them. SOR relaxes slices of rows at close to the best factor for
// the rows swept (1 when one slice is the whole grid, which SOR then solves
// directly); SIP's given seed suits grids of some tens of cells across.
inline std::string solver_input(const SolverChoice& s, const Closure& c, const Simulation& sim) {
    char buf[512] = "";
    switch (s.method) {
        case Method::Direct: return {};
        case Method::PCG:
            std::snprintf(buf, sizeof buf, "%10d%10d%10d\n%10.3e%10.3e%10.3f%10d%10d%10d%10.3f\n", c.mxiter, 400,
                          s.pcg_preconditioner, c.hclose, c.rclose, 1.0, 0, 999, 2, 1.0);
            break;
        case Method::SIP:
            std::snprintf(buf, sizeof buf, "%10d%10d\n%10.3f%10.3e%10d%10.3e%10d\n", c.sweeps, 5, 1.0, c.hclose,
                          s.sip_seed_option, 1e-3, 999);
            break;
        case Method::SOR: {
            const double w = sim.NUMROW == 1 ? 1.0 : std::min(1.9, 2.0 / (1.0 + std::sin(3.14159265 / sim.NUMROW)));
            std::snprintf(buf, sizeof buf, "%10d\n%10.4f%10.3e%10d\n", c.sweeps, w, c.hclose, 999);
            break;
        }
        case Method::DE4: {
            // Internal iteration: up to 50 solves on one elimination.
            const int itmax = s.d4 == D4Iteration::None ? 1 : s.d4 == D4Iteration::External ? c.mxiter : 50;
            const int ifreq = s.d4 == D4Iteration::External ? 3 : 1;
            // Twice the default band: gaps in the active cells (inactive,
            // dry) shift the numbering of the upper part against the lower
            // part, and the band width grows beyond that of the full grid.
            int full_band = 0;
            d4_ordering(sim.NUMCOL, sim.NUMROW, sim.NUMLAY, full_band);
            std::snprintf(buf, sizeof buf, "%d 0 0 %d\n%d 2 1.0 %.3e 999\n", itmax, 2 * full_band, ifreq, c.hclose);
            break;
        }
        case Method::GMG:
            std::snprintf(buf, sizeof buf, "%.3e 400 %.3e %d\n1.0 0 0\n%d %d\n", c.rclose, c.hclose, c.mxiter,
                          s.gmg_smoother, s.gmg_coarsening);
            if (s.gmg_coarsening == 4)
                std::snprintf(buf + std::strlen(buf), sizeof buf - std::strlen(buf), "%.3f\n", s.gmg_relax);
            break;
        default: break;
    }
    return buf;
}

inline int solver_slot(Method m) { return static_cast<int>(m); }

class FlowModel {
public:
    FlowModel(int columns, int rows, int layers, std::vector<vtest::Period> periods = {vtest::Period{}})
        : sim_(std::make_unique<Simulation>(run_)), sim(*sim_) {
        vtest::open_listing(sim, 11, box.path("list.txt"));
        vtest::set_periods(sim, periods);
        sim.SIMCLASS = vtest::simulation_class(periods);

        // Default elevations: layer K spans 1-K (top) to -K (bottom).
        vtest::GridSpec grid(columns, rows, layers);
        grid.top = 0.0f;
        vtest::build_grid(sim, grid);
    }
    ~FlowModel() { sim.io.close_all(); }

    // The basic package's allocate phase on an options line.
    void bas(const std::string& options = "") {
        box.write("bas.txt", options + "\n");
        sim.IUBASF = 12;
        ASSERT_TRUE(sim.io.open(12, box.path("bas.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        GWF1BAS6ALP(sim);
    }

    // The block-centred flow allocate phase on item 1 and the layer codes
    // (free format), the well package's on the wells given so far, then the
    // allocation of RX and IR and the well package's parameter phase.
    void bcf(const std::string& item1, const std::vector<int>& codes) {
        if (sim.IUBASF == 0) bas("FREE");
        std::string text = item1 + "\n";
        for (int c : codes) text += std::to_string(c) + " ";
        box.write("bcf.txt", text + "\n");
        sim.TYPEUNIT[slot::BCF6] = 13;
        ASSERT_TRUE(sim.io.open(13, box.path("bcf.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        GWF1BCF6ALP(sim);
        if (!wells.empty()) well_file();
        sim.RX.allocate(sim.RX.used());
        sim.IR.allocate(sim.IR.used());
        if (sim.TYPEUNIT[slot::WEL] > 0) GWF1WEL6RPPD(sim, 1);
        for (int K = 1; K <= sim.NUMLAY; ++K) bcftrpy()[K - 1] = 1.0f;
    }

    // --- cells and arrays ------------------------------------------------------
    std::int64_t nrc() const { return static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW; }
    std::int64_t idx(int J, int I, int K) const { return sim.cell(J, I, K); }
    std::int64_t idx2(int J, int I) const { return static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1); }
    double& h(int J, int I, int K) { return sim.HNEW()[idx(J, I, K)]; }
    std::int32_t& IBOUND(int J, int I, int K) { return sim.IBOUND()[idx(J, I, K)]; }
    float& top(int J, int I, int K) { return sim.BOTELEV()[(sim.BOTIDX[K] - 1) * nrc() + idx2(J, I)]; }
    float& bot(int J, int I, int K) { return sim.BOTELEV()[sim.BOTIDX[K] * nrc() + idx2(J, I)]; }
    float* bcftrpy() { return sim.RX.ptr(sim.bcf.loc.BCFTRPY); }
    // The input planes of layer K (before prepare()).
    float* tran(int K) { return sim.CC() + (K - 1) * nrc(); }
    float* vcont(int K) { return sim.CV() + (K - 1) * nrc(); }
    float* hy(int plane) { return sim.RX.ptr(sim.bcf.loc.BCFHY) + (plane - 1) * nrc(); }
    float* sf1(int K) { return sim.RX.ptr(sim.bcf.loc.STOPRIM) + (K - 1) * nrc(); }
    float* sf2(int plane) { return sim.RX.ptr(sim.bcf.loc.STOSEC) + (plane - 1) * nrc(); }
    float* wetdry(int plane) { return sim.RX.ptr(sim.bcf.loc.WETDRY) + (plane - 1) * nrc(); }
    void fill(float* plane, float v) { std::fill(plane, plane + nrc(), v); }

    // Starting heads everywhere (STRT and HNEW), inactive cells at HEADINACT.
    void start_heads(std::function<double(int, int, int)> f) {
        for (int K = 1; K <= sim.NUMLAY; ++K)
            for (int I = 1; I <= sim.NUMROW; ++I)
                for (int J = 1; J <= sim.NUMCOL; ++J) {
                    const double v = f(J, I, K);
                    sim.STRT()[idx(J, I, K)] = static_cast<float>(v);
                    h(J, I, K) = IBOUND(J, I, K) == 0 ? sim.HEADINACT : static_cast<double>(static_cast<float>(v));
                }
    }

    void prepare() {
        Gwf1Bcf6& b = sim.bcf;
        SGWF1BCF6N(sim.io, sim.HNEW(), sim.IBOUND(), sim.RX.ptr(b.loc.STOPRIM), sim.RX.ptr(b.loc.STOSEC), sim.CR(),
                   sim.CC(), sim.CV(), sim.RX.ptr(b.loc.BCFHY), bcftrpy(), sim.DELR(), sim.DELC(), b.BCFSTEADY,
                   sim.NUMCOL, sim.NUMROW, sim.NUMLAY, sim.IULIST, sim.RX.ptr(b.loc.WETDRY), b.BCFWETFLG,
                   sim.RX.ptr(b.loc.BCFCVWD), b.BCFTYP.data(), b.BCFAVG.data());
        SGWF1BAS6I(sim.io, sim.NUMLAY, sim.IR.ptr(sim.bas.loc.IOFLG), 0, sim.IULIST, sim.bas.oc, sim.FREEFLG);
        for (auto& row : sim.BUDVAL) row = {0.0f, 0.0f, 0.0f, 0.0f};
    }

    // --- running --------------------------------------------------------------------
    // Wells of rate Q (Q < 0 pumping), applied through the well package.
    // They are given before bcf(), which makes them the well file: listed in
    // the first stress period and reused in every later one.
    struct Well {
        int J, I, K;
        float Q;
    };
    std::vector<Well> wells;

    void well_file() {
        char line[64];
        std::snprintf(line, sizeof line, "%10zu%10d\n%10zu\n", wells.size(), 0, wells.size());
        std::string text = line;
        for (const Well& w : wells) {
            std::snprintf(line, sizeof line, "%10d%10d%10d%10.3f\n", w.K, w.I, w.J, static_cast<double>(w.Q));
            text += line;
        }
        for (int p = 2; p <= sim.NPER; ++p) text += "        -1\n";
        box.write("wel.txt", text);
        sim.TYPEUNIT[slot::WEL] = 14;
        ASSERT_TRUE(sim.io.open(14, box.path("wel.txt"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        GWF1WEL6ALP(sim);
    }

    // One formulation: the basic package clears, block-centred flow and the
    // wells form.
    void formulate() {
        GWF1BAS6FM(sim);
        GWF1BCF6FM(sim);
        if (!wells.empty() && sim.TYPEUNIT[slot::WEL] == 0) ADD_FAILURE() << "wells must be given before bcf()";
        if (sim.TYPEUNIT[slot::WEL] > 0) GWF1WEL6FM(sim);
    }

    // Chooses the solver and the closure of every time step (without a
    // call: the band solve with the default closure). A real solver is set
    // up as the driver sets it up: its input file on its unit, its allocate
    // phase, the work arrays X, Z and IX, and its read phase.
    void use_solver(const SolverChoice& s, const Closure& c) {
        solver_ = s;
        closure_ = c;
        if (s.method == Method::Direct) return;
        const int unit = 15, type = solver_slot(s.method);
        box.write("solver.in", solver_input(s, c, sim));
        ASSERT_TRUE(
            sim.io.open(unit, box.path("solver.in"), FileStatus::Old, FileForm::Formatted, FileAction::Read).ok);
        sim.TYPEUNIT[type] = unit;
        solver_allocate(sim, type);
        sim.X.allocate(sim.X.used());
        sim.Z.allocate(sim.Z.used());
        sim.IX.allocate(sim.IX.used());
        solver_read(sim, type);
    }
    const SolverChoice& solver() const { return solver_; }
    // The head error the chosen solver's closure leaves. D4 without
    // iteration solves once, in single precision: its error is rounding,
    // allowed 32 single-precision epsilons of the largest head.
    double closure_error() const {
        if (solver_.method == Method::DE4 && solver_.d4 == D4Iteration::None) {
            double scale = 0.0;
            for (std::int64_t n = 0; n < sim.NUMCELL; ++n)
                if (sim.IBOUND()[n] != 0) scale = std::max(scale, std::fabs(sim.HNEW()[n]));
            return 32.0 * std::numeric_limits<float>::epsilon() * scale;
        }
        return solver_.closure_allowance() * closure_.hclose;
    }

    // One solve of the formulated equations; the band solve returns the
    // largest head change, a real solver sets CONVFLG (and IFAIL).
    double solve() {
        sim.CONVFLG = 0;
        if (solver_.method == Method::Direct) return solve_direct(sim);
        solver_solve(sim, solver_slot(solver_.method), sim.HNEW(), sim.HCLOSE, sim.RCLOSE, SolvePass::Flow);
        return 0.0;
    }

    // Outer iterations of one time step; returns the number of iterations,
    // or -1 without convergence (or after a solver failure). The band solve
    // closes when the head change falls below HCLOSE after the first
    // iteration; a real solver closes by its own test, and its iteration
    // limit is the one its input gave (D4 without external iteration has 1).
    int iterate() {
        const bool band = solver_.method == Method::Direct;
        const int mxiter = band ? closure_.mxiter : sim.MXITER;
        for (int it = 1; it <= mxiter; ++it) {
            sim.ITERNUM = it;
            formulate();
            if (!band) {
                UNOITER(sim.RIGHTSIDE(), sim.HNEW(), sim.NUMCELL, sim.SOLVEFLG);
                if (sim.SOLVEFLG == 0) return it;
            }
            const double change = solve();
            if (std::getenv("FLOW_TRACE")) std::fprintf(stderr, "iter %d change %g\n", it, change);
            if (band && change < closure_.hclose && it > 1) return it;
            if (!band && sim.IFAIL != 0) return -1;
            if (!band && sim.CONVFLG == 1) return it;
        }
        return -1;
    }

    // The largest difference between the heads and the band solution of the
    // equations formed at them (the heads are kept): how far a solver's
    // closure left the heads from the exact solution of its last equations.
    double distance_to_band_solution() {
        std::vector<double> heads(sim.HNEW(), sim.HNEW() + sim.NUMCELL);
        formulate();
        solve_direct(sim);
        double d = 0.0;
        for (std::int64_t n = 0; n < sim.NUMCELL; ++n) {
            if (sim.IBOUND()[n] > 0) d = std::max(d, std::fabs(sim.HNEW()[n] - heads[static_cast<std::size_t>(n)]));
            sim.HNEW()[n] = heads[static_cast<std::size_t>(n)];
        }
        return d;
    }

    // Budget terms of block-centred flow and of the wells.
    void budget() {
        sim.NBUDTERM = 1;
        SGWF1BCF6S(sim);
        SGWF1BCF6F(sim);
        for (int d = 1; d <= 3; ++d) SGWF1BCF6B(sim, d);
        if (sim.TYPEUNIT[slot::WEL] > 0) GWF1WEL6BD(sim);
    }

    // Percent discrepancy of the rates (rates = true) or the cumulative volumes.
    double discrepancy(bool rates = true) const {
        double in = 0.0, out = 0.0;
        for (int t = 1; t < sim.NBUDTERM; ++t) {
            in += sim.BUDVAL[t][rates ? 2 : 0];
            out += sim.BUDVAL[t][rates ? 3 : 1];
        }
        const double avg = (in + out) / 2.0;
        return avg == 0.0 ? 0.0 : 100.0 * (in - out) / avg;
    }

    // Runs every period and step; after each step calls on_step (when set).
    std::function<void()> on_step;
    void run() {
        for (int p = 1; p <= sim.NPER; ++p) {
            sim.PERNUM = p;
            GWF1BAS6ST(sim);
            if (sim.TYPEUNIT[slot::WEL] > 0) GWF1WEL6RPSS(sim);
            for (int k = 1; k <= sim.NTSTEP[p]; ++k) {
                sim.STEPNUM = k;
                GWF1BAS6AD(sim);
                GWF1BCF6AD(sim);
                const int it = iterate();
                ASSERT_GT(it, 0) << solver_.name() << ": no convergence in period " << p << " step " << k;
                budget();
                if (on_step) on_step();
            }
        }
    }
    void steady() { run(); }

    std::string listing() {
        sim.io.flush_all();
        return box.read("list.txt");
    }

    vtest::Sandbox box;

private:
    Run run_;
    std::unique_ptr<Simulation> sim_;
    SolverChoice solver_;
    Closure closure_;

public:
    Simulation& sim;
};

}  // namespace ftest
