// A small in-process flow model for the tests of the basic package and of
// block-centred flow.
//
// It builds a Simulation the way the global process and the driver do: grid
// counts, the grid arrays in GX, GZ and IG, the stress-period table, the
// basic package's allocate phase on a one-line options file and the
// block-centred flow allocate phase on a file with item 1 and the layer
// codes. The test then fills IBOUND, the starting heads and the layer
// arrays directly, prepares them with SGWF1BCF6N and runs periods, steps
// and outer iterations. The equations the packages assemble are solved here
// by a direct band solve (Cholesky on the negated, symmetric system), so
// that every result depends only on the packages and not on an iterative
// solver.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boundaries/gwf1wel6.hpp"
#include "flow/gwf1bas6.hpp"
#include "flow/gwf1bcf6.hpp"
#include "global/simulation.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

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

struct Period {
    float perlen = 1.0f;
    int nstp = 1;
    float tsmult = 1.0f;
    int steady = 1;  // SSFLAG
};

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
                double rhs = sim.RIGHTSIDE()[n];
                auto link = [&](std::int64_t m, float c) {
                    if (IB[m] == 0 || c == 0.0f) return;
                    diag -= c;
                    const int f = eq[static_cast<std::size_t>(m)];
                    if (f < 0) rhs -= c * H[m];
                    else if (f < e) A.at(e, f) = -static_cast<double>(c);
                };
                if (J > 1) link(n - 1, CR[n - 1]);
                if (J < sim.NUMCOL) link(n + 1, CR[n]);
                if (I > 1) link(n - sim.NUMCOL, CC[n - sim.NUMCOL]);
                if (I < sim.NUMROW) link(n + sim.NUMCOL, CC[n]);
                if (K > 1) link(n - nrc, CV[n - nrc]);
                if (K < sim.NUMLAY) link(n + nrc, CV[n]);
                A.at(e, e) = -diag;
                b[static_cast<std::size_t>(e)] = -rhs;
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

class FlowModel {
public:
    FlowModel(int ncol, int nrow, int nlay, std::vector<Period> periods = {Period{}})
        : sim_(std::make_unique<Simulation>(run_)), sim(*sim_) {
        run_.io.set_console(std::tmpfile(), nullptr);
        sim.IULIST = sim.IUGLOB = 11;
        EXPECT_TRUE(sim.io.open(11, box.path("list.txt"), FileStatus::Replace, FileForm::Formatted).ok);
        sim.NUMCOL = ncol;
        sim.NUMROW = nrow;
        sim.NUMLAY = nlay;
        sim.NUMCELL = ncol * nrow * nlay;
        sim.NBOTELEV = nlay;
        for (int K = 1; K <= nlay; ++K) sim.BOTIDX[K] = K;
        sim.NPER = static_cast<int>(periods.size());
        int steady = 0, transient = 0;
        for (int p = 1; p <= sim.NPER; ++p) {
            const Period& P = periods[static_cast<std::size_t>(p - 1)];
            sim.PERLEN[p] = P.perlen;
            sim.NTSTEP[p] = P.nstp;
            sim.TSMULT[p] = P.tsmult;
            sim.SSFLAG[p] = P.steady;
            (P.steady != 0 ? steady : transient) += 1;
        }
        sim.SIMCLASS = transient == 0 ? 0 : steady == 0 ? 1 : -1;

        const std::int64_t nrc = static_cast<std::int64_t>(ncol) * nrow, nijk = nrc * nlay;
        auto& L = sim.loc;
        L.DELR = sim.GX.reserve(ncol);
        L.DELC = sim.GX.reserve(nrow);
        L.BOTELEV = sim.GX.reserve(nrc * (nlay + 1));
        L.HPREV = sim.GX.reserve(nijk);
        L.CR = sim.GX.reserve(nijk);
        L.CC = sim.GX.reserve(nijk);
        L.CV = sim.GX.reserve(nijk);
        L.HEADCOEF = sim.GX.reserve(nijk);
        L.RIGHTSIDE = sim.GX.reserve(nijk);
        L.BUFF = sim.GX.reserve(nijk);
        L.STRT = sim.GX.reserve(nijk);
        L.HNEW = sim.GZ.reserve(nijk);
        L.IBOUND = sim.IG.reserve(nijk);
        sim.GX.allocate(sim.GX.used());
        sim.GZ.allocate(sim.GZ.used());
        sim.IG.allocate(sim.IG.used());
        for (int J = 0; J < ncol; ++J) sim.DELR()[J] = 1.0f;
        for (int I = 0; I < nrow; ++I) sim.DELC()[I] = 1.0f;
        for (std::int64_t n = 0; n < nijk; ++n) sim.IBOUND()[n] = 1;
        // Default elevations: layer K spans 1-K (top) to -K (bottom).
        for (int s = 0; s <= nlay; ++s)
            for (std::int64_t n = 0; n < nrc; ++n) sim.BOTELEV()[s * nrc + n] = static_cast<float>(-s);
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
        for (int K = 1; K <= sim.NUMLAY; ++K) trpy()[K - 1] = 1.0f;
    }

    // --- cells and arrays ------------------------------------------------------
    std::int64_t nrc() const { return static_cast<std::int64_t>(sim.NUMCOL) * sim.NUMROW; }
    std::int64_t idx(int J, int I, int K) const { return sim.cell(J, I, K); }
    std::int64_t idx2(int J, int I) const { return static_cast<std::int64_t>(I - 1) * sim.NUMCOL + (J - 1); }
    double& h(int J, int I, int K) { return sim.HNEW()[idx(J, I, K)]; }
    std::int32_t& ibound(int J, int I, int K) { return sim.IBOUND()[idx(J, I, K)]; }
    float& top(int J, int I, int K) { return sim.BOTELEV()[(sim.BOTIDX[K] - 1) * nrc() + idx2(J, I)]; }
    float& bot(int J, int I, int K) { return sim.BOTELEV()[sim.BOTIDX[K] * nrc() + idx2(J, I)]; }
    float* trpy() { return sim.RX.ptr(sim.bcf.loc.BCFTRPY); }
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
                    h(J, I, K) = ibound(J, I, K) == 0 ? sim.HEADINACT : static_cast<double>(static_cast<float>(v));
                }
    }

    void prepare() {
        Gwf1Bcf6& b = sim.bcf;
        SGWF1BCF6N(sim.io, sim.HNEW(), sim.IBOUND(), sim.RX.ptr(b.loc.STOPRIM), sim.RX.ptr(b.loc.STOSEC), sim.CR(),
                   sim.CC(), sim.CV(), sim.RX.ptr(b.loc.BCFHY), trpy(), sim.DELR(), sim.DELC(), b.BCFSTEADY,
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

    double solve() { return solve_direct(sim); }

    // Outer iterations of one time step until the head change falls below
    // hclose; returns the number of iterations, or -1 without convergence.
    int iterate(int mxiter = 200, double hclose = 1e-5) {
        for (int it = 1; it <= mxiter; ++it) {
            sim.ITERNUM = it;
            formulate();
            const double change = solve();
            if (std::getenv("FLOW_TRACE")) std::fprintf(stderr, "iter %d change %g\n", it, change);
            if (change < hclose && it > 1) return it;
        }
        return -1;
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
    void run(int mxiter = 200, double hclose = 1e-5) {
        for (int p = 1; p <= sim.NPER; ++p) {
            sim.PERNUM = p;
            GWF1BAS6ST(sim);
            if (sim.TYPEUNIT[slot::WEL] > 0) GWF1WEL6RPSS(sim);
            for (int k = 1; k <= sim.NTSTEP[p]; ++k) {
                sim.STEPNUM = k;
                GWF1BAS6AD(sim);
                GWF1BCF6AD(sim);
                const int it = iterate(mxiter, hclose);
                ASSERT_GT(it, 0) << "no convergence in period " << p << " step " << k;
                budget();
                if (on_step) on_step();
            }
        }
    }
    void steady(int mxiter = 200, double hclose = 1e-5) { run(mxiter, hclose); }

    std::string listing() {
        sim.io.flush_all();
        return box.read("list.txt");
    }

    vtest::Sandbox box;

private:
    Run run_;
    std::unique_ptr<Simulation> sim_;

public:
    Simulation& sim;
};

}  // namespace ftest
