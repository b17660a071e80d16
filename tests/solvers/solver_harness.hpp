// Small simulations for the solver tests: a grid of conductances, head
// coefficients, right-hand sides, IBOUND and starting heads, put into the
// shared arrays of a Simulation whose solver reads a real input file, and a
// dense direct solve of the same equations as the reference.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "context/solver_calls.hpp"
#include "platform/stop.hpp"
#include "support/lcg.hpp"
#include "support/sandbox.hpp"

namespace vtest {

// The equations of every active cell n:
//   sum over neighbours m of C(n,m) * (h(m) - h(n)) + HC(n) * h(n) = RIGHTSIDE(n).
struct Grid {
    int nc = 1, nr = 1, nl = 1;
    std::vector<float> cr, cc, cv, hc, rightside;
    std::vector<std::int32_t> ib;
    std::vector<double> h;

    Grid() = default;
    Grid(int c, int r, int l) : nc(c), nr(r), nl(l) {
        const std::size_t n = cells();
        cr.assign(n, 0.0f);
        cc.assign(n, 0.0f);
        cv.assign(n, 0.0f);
        hc.assign(n, 0.0f);
        rightside.assign(n, 0.0f);
        ib.assign(n, 1);
        h.assign(n, 0.0);
    }
    std::size_t cells() const { return static_cast<std::size_t>(nc) * nr * nl; }
    // 0-based index of column j, row i, layer k (1-based).
    std::size_t at(int j, int i, int k) const {
        return (static_cast<std::size_t>(k - 1) * nr + (i - 1)) * nc + (j - 1);
    }
    // Specified head at a cell.
    void fix(int j, int i, int k, double head) {
        ib[at(j, i, k)] = -1;
        h[at(j, i, k)] = head;
    }
};

// A solver of the solver table, by its name-file type (Which::PCG); its
// value is the solver's slot.
enum class Which {
#define VLD_SOLVER_WHICH(SLOT, PREFIX, STATE, MEMBER, READS, OFFERED) SLOT = vld::slot::SLOT,
    VLD_SOLVER_TABLE(VLD_SOLVER_WHICH)
#undef VLD_SOLVER_WHICH
};

// The heading of the head-change table of the SIP and SOR reports.
inline const std::string HEAD_CHANGE_TABLE_HEADING =
    " \n"
    " MAXIMUM HEAD CHANGE FOR EACH ITERATION:\n"
    " \n"
    "    HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE   HEAD CHANGE\n"
    "  LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL LAYER,ROW,COL\n"
    " " +
    std::string(70, '-') + "\n";

inline std::string name_of(Which w) { return std::string(vld::solver_type(static_cast<int>(w))->type); }

inline void PrintTo(Which w, std::ostream* os) { *os << name_of(w); }

struct SolveResult {
    int iterations = 0;  // outer iterations called
    bool converged = false;
    bool failed = false;  // IFAIL set
};

// One simulation with one solver.
class SolverRun {
public:
    static constexpr int LIST = 7;
    static constexpr int INPUT = 30;

    SolverRun(const Grid& g, Which which, const std::string& input, int freeflg = 0)
        : run_(std::make_unique<vld::Run>()), which_(which) {
        sim_ = std::make_unique<vld::Simulation>(*run_);
        vld::Simulation& s = *sim_;
        s.NUMCOL = g.nc;
        s.NUMROW = g.nr;
        s.NUMLAY = g.nl;
        s.NUMCELL = static_cast<int>(g.cells());
        s.FREEFLG = freeflg;
        s.NPER = 1;
        s.PERNUM = 1;
        s.STEPNUM = 1;
        s.NTSTEP[1] = 1;
        s.DELT = 1.0f;
        s.IULIST = s.IUGLOB = LIST;
        EXPECT_TRUE(s.io.open(LIST, box_.path("listing.lst"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
        EXPECT_TRUE(
            s.io.open(run_->IUERRF, box_.path("vldnerr.p00"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
        box_.write("solver.in", input);
        EXPECT_TRUE(s.io.open(INPUT, box_.path("solver.in"), vld::FileStatus::Old, vld::FileForm::Formatted,
                              vld::FileAction::Read)
                        .ok);
        s.TYPEUNIT[slot()] = INPUT;
        s.TYPEREW[slot()] = 1;

        // Grid arrays; CV last, at its true length of NUMLAY-1 layers, so
        // that a read beyond it leaves the array.
        const std::int64_t n = s.NUMCELL;
        const std::int64_t nrc = static_cast<std::int64_t>(g.nc) * g.nr;
        s.loc.CR = s.GX.reserve(n);
        s.loc.CC = s.GX.reserve(n);
        s.loc.HEADCOEF = s.GX.reserve(n);
        s.loc.RIGHTSIDE = s.GX.reserve(n);
        s.loc.BUFF = s.GX.reserve(n);
        s.loc.CV = s.GX.reserve(nrc * (g.nl - 1));
        s.loc.HNEW = s.GZ.reserve(n);
        s.loc.IBOUND = s.IG.reserve(n);
        s.GX.allocate(s.GX.used());
        s.GZ.allocate(s.GZ.used());
        s.IG.allocate(s.IG.used());
        load(g);

        vld::solver_allocate(s, slot());
        s.X.allocate(s.X.used());
        s.Z.allocate(s.Z.used());
        s.IX.allocate(s.IX.used());
        vld::solver_read(s, slot());
    }

    vld::Simulation& sim() { return *sim_; }
    int slot() const { return static_cast<int>(which_); }

    // Puts the grid into the shared arrays.
    void load(const Grid& g) {
        vld::Simulation& s = *sim_;
        const std::size_t n = g.cells();
        const std::size_t nrc = static_cast<std::size_t>(g.nc) * g.nr;
        std::copy(g.cr.begin(), g.cr.end(), s.CR());
        std::copy(g.cc.begin(), g.cc.end(), s.CC());
        std::copy(g.cv.begin(), g.cv.begin() + static_cast<std::ptrdiff_t>(n - nrc), s.CV());
        std::copy(g.hc.begin(), g.hc.end(), s.HEADCOEF());
        std::copy(g.rightside.begin(), g.rightside.end(), s.RIGHTSIDE());
        std::copy(g.ib.begin(), g.ib.end(), s.IBOUND());
        std::copy(g.h.begin(), g.h.end(), s.HNEW());
    }

    // One solve call.
    void call(double* heads, float head_criterion, float residual_criterion, vld::SolvePass pass) {
        vld::solver_solve(*sim_, slot(), heads, head_criterion, residual_criterion, pass);
    }

    // The outer-iteration loop of one time step, as the driver runs it.
    SolveResult solve(vld::SolvePass pass = vld::SolvePass::Flow, double* heads = nullptr) {
        vld::Simulation& s = *sim_;
        if (heads == nullptr) heads = s.HNEW();
        SolveResult r;
        for (s.ITERNUM = 1; s.ITERNUM <= s.MXITER; ++s.ITERNUM) {
            s.CONVFLG = 0;
            call(heads, s.HCLOSE, s.RCLOSE, pass);
            r.iterations = s.ITERNUM;
            if (s.IFAIL != 0) {
                r.failed = true;
                return r;
            }
            if (s.CONVFLG == 1) {
                r.converged = true;
                return r;
            }
        }
        return r;
    }

    std::vector<double> heads() {
        vld::Simulation& s = *sim_;
        return std::vector<double>(s.HNEW(), s.HNEW() + s.NUMCELL);
    }

    std::string listing() {
        sim_->io.flush_all();
        return box_.read("listing.lst");
    }
    std::vector<std::string> listing_lines() {
        sim_->io.flush_all();
        return box_.lines("listing.lst");
    }
    std::string error_file() {
        sim_->io.flush_all();
        return box_.read("vldnerr.p00");
    }

private:
    Sandbox box_;
    std::unique_ptr<vld::Run> run_;
    std::unique_ptr<vld::Simulation> sim_;
    Which which_;
};

// Input files that make each of the four iterative and direct solvers
// iterate to a tight closure.
inline std::string tight_input(Which w, float hclose) {
    char buf[256];
    switch (w) {
        case Which::PCG:
            std::snprintf(buf, sizeof buf, "# test\n%10d%10d%10d\n%10.3e%10.3e%10.3f%10d%10d%10d%10.3f\n", 50, 200, 1,
                          hclose, hclose, 1.0, 0, 1, 2, 1.0);
            return buf;
        case Which::SIP:
            std::snprintf(buf, sizeof buf, "%10d%10d\n%10.3f%10.3e%10d%10.3f%10d\n", 500, 5, 1.0, hclose, 0, 0.001, 2);
            return buf;
        case Which::SOR: std::snprintf(buf, sizeof buf, "%10d\n%10.3f%10.3e%10d\n", 2000, 1.5, hclose, 2); return buf;
        case Which::DE4: std::snprintf(buf, sizeof buf, "20 0 0 0\n1 1 1.0 %g 1\n", hclose); return buf;
        default: break;
    }
    return {};
}

// Dense Gaussian elimination with partial pivoting on the active cells;
// other cells keep their heads.
inline std::vector<double> dense_solve(const Grid& g) {
    const std::size_t n = g.cells();
    std::vector<long> eq(n, -1);
    long m = 0;
    for (std::size_t c = 0; c < n; ++c)
        if (g.ib[c] > 0) eq[c] = m++;
    std::vector<long double> A(static_cast<std::size_t>(m * m), 0.0L), b(static_cast<std::size_t>(m), 0.0L);
    auto a = [&](long r, long c) -> long double& { return A[static_cast<std::size_t>(r * m + c)]; };
    const long nrc = static_cast<long>(g.nc) * g.nr;
    for (int k = 1; k <= g.nl; ++k)
        for (int i = 1; i <= g.nr; ++i)
            for (int j = 1; j <= g.nc; ++j) {
                const std::size_t c = g.at(j, i, k);
                if (eq[c] < 0) continue;
                const long r = eq[c];
                a(r, r) += g.hc[c];
                b[static_cast<std::size_t>(r)] += g.rightside[c];
                auto link = [&](std::size_t other, float C) {
                    a(r, r) -= C;
                    if (eq[other] >= 0)
                        a(r, eq[other]) += C;
                    else
                        b[static_cast<std::size_t>(r)] -= static_cast<long double>(C) * g.h[other];
                };
                if (j > 1) link(c - 1, g.cr[c - 1]);
                if (j < g.nc) link(c + 1, g.cr[c]);
                if (i > 1) link(c - static_cast<std::size_t>(g.nc), g.cc[c - static_cast<std::size_t>(g.nc)]);
                if (i < g.nr) link(c + static_cast<std::size_t>(g.nc), g.cc[c]);
                if (k > 1) link(c - static_cast<std::size_t>(nrc), g.cv[c - static_cast<std::size_t>(nrc)]);
                if (k < g.nl) link(c + static_cast<std::size_t>(nrc), g.cv[c]);
            }
    for (long p = 0; p < m; ++p) {
        long best = p;
        for (long r = p + 1; r < m; ++r)
            if (std::fabs(static_cast<double>(a(r, p))) > std::fabs(static_cast<double>(a(best, p)))) best = r;
        if (best != p) {
            for (long c = 0; c < m; ++c) std::swap(a(p, c), a(best, c));
            std::swap(b[static_cast<std::size_t>(p)], b[static_cast<std::size_t>(best)]);
        }
        for (long r = p + 1; r < m; ++r) {
            const long double f = a(r, p) / a(p, p);
            if (f == 0.0L) continue;
            for (long c = p; c < m; ++c) a(r, c) -= f * a(p, c);
            b[static_cast<std::size_t>(r)] -= f * b[static_cast<std::size_t>(p)];
        }
    }
    std::vector<long double> x(static_cast<std::size_t>(m));
    for (long r = m - 1; r >= 0; --r) {
        long double s = b[static_cast<std::size_t>(r)];
        for (long c = r + 1; c < m; ++c) s -= a(r, c) * x[static_cast<std::size_t>(c)];
        x[static_cast<std::size_t>(r)] = s / a(r, r);
    }
    std::vector<double> h = g.h;
    for (std::size_t c = 0; c < n; ++c)
        if (eq[c] >= 0) h[c] = static_cast<double>(x[static_cast<std::size_t>(eq[c])]);
    return h;
}

inline double max_abs_difference(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// Harmonic-mean conductance of two cells of transmissivity ta, tb over a
// face of width w between centres dx apart.
inline float harmonic(double ta, double tb, double w, double dx) {
    return static_cast<float>(2.0 * ta * tb / (ta + tb) * w / dx);
}

}  // namespace vtest
