// Small simulations for the multigrid solver tests: a grid with the shared
// arrays the solver reads, a listing file, a GMG input file, the outer
// iteration loop of the driver, and a dense direct solve for comparison.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "context/simulation.hpp"
#include "global/para_non.hpp"
#include "solvers/gmg1.hpp"
#include "support/sandbox.hpp"

namespace gmgtest {

inline constexpr int LISTING_UNIT = 7;
inline constexpr int GLOBAL_UNIT = 8;
inline constexpr int GMG_UNIT = 11;

// A Simulation with NUMCOL x NUMROW x NUMLAY cells and the grid arrays of the
// solver. CV is the last segment of GX and one layer short, as the flow
// packages may leave it, so that a read of its last layer leaves the array.
class Grid {
public:
    Grid(int nc, int nr, int nl) : run_(std::make_unique<vld::Run>()), sim_(std::make_unique<vld::Simulation>(*run_)) {
        vld::Simulation& s = *sim_;
        s.NUMCOL = nc;
        s.NUMROW = nr;
        s.NUMLAY = nl;
        s.NUMCELL = nc * nr * nl;
        const std::int64_t n = s.NUMCELL;
        s.loc.HNEW = s.GZ.reserve(n);
        s.loc.IBOUND = s.IG.reserve(n);
        s.loc.CR = s.GX.reserve(n);
        s.loc.CC = s.GX.reserve(n);
        s.loc.HEADCOEF = s.GX.reserve(n);
        s.loc.RIGHTSIDE = s.GX.reserve(n);
        s.loc.CV = s.GX.reserve(static_cast<std::int64_t>(nc) * nr * (nl - 1));
        s.GX.allocate(s.GX.used());
        s.GZ.allocate(s.GZ.used());
        s.IG.allocate(s.IG.used());
        for (std::int64_t i = 0; i < n; ++i) s.IBOUND()[i] = 1;
        screen_ = std::tmpfile();
        s.io.set_console(screen_, nullptr);
        open_listing();
        s.MXITER = 50;
    }
    ~Grid() {
        sim_.reset();
        run_->io.close_all();
        run_->io.set_console(nullptr, nullptr);
        std::fclose(screen_);
    }

    vld::Simulation& sim() { return *sim_; }
    vld::Run& run() { return *run_; }
    const vtest::Sandbox& dir() const { return box_; }
    int nc() const { return sim_->NUMCOL; }
    int nr() const { return sim_->NUMROW; }
    int nl() const { return sim_->NUMLAY; }
    int cells() const { return sim_->NUMCELL; }
    // 0-based cell number of 0-based column j, row i, layer k.
    std::int64_t at(int j, int i, int k) const { return (static_cast<std::int64_t>(k) * nr() + i) * nc() + j; }

    float* CR() { return sim_->CR(); }
    float* CC() { return sim_->CC(); }
    float* CV() { return sim_->CV(); }
    float* HEADCOEF() { return sim_->HEADCOEF(); }
    float* RIGHTSIDE() { return sim_->RIGHTSIDE(); }
    double* H() { return sim_->HNEW(); }
    std::int32_t* IB() { return sim_->IBOUND(); }

    // Writes the GMG file and runs the allocate phase.
    void configure(const std::string& gmg_input) {
        box_.write("solver.gmg", gmg_input);
        sim_->io.open(GMG_UNIT, box_.path("solver.gmg"), vld::FileStatus::Old, vld::FileForm::Formatted,
                      vld::FileAction::Read);
        sim_->TYPEUNIT[vld::slot::GMG] = GMG_UNIT;
        vld::GMG1ALG(*sim_, sim_->gmg);
    }

    // The driver's outer iteration loop for one time step (ITERNUM from 1);
    // returns the number of outer iterations, with sim.CONVFLG telling
    // whether the last one closed. A failure the solver reports through
    // IFAIL ends the run through the error stop, and a head change that is
    // not a finite number under sim.unconverged_when_not_finite ends the
    // loop, as in the driver.
    int solve(int step = 1, int period = 1) {
        vld::Simulation& s = *sim_;
        s.STEPNUM = step;
        s.PERNUM = period;
        s.CONVFLG = 0;
        s.found_not_finite = false;
        int it = 0;
        for (s.ITERNUM = 1; s.ITERNUM <= s.MXITER; ++s.ITERNUM) {
            ++it;
            vld::GMG1AP(s, s.gmg, s.HNEW(), s.HCLOSE, s.RCLOSE, vld::SolvePass::Flow);
            if (s.IFAIL > 0) vld::PLL1SD(s.run, s.IFAIL, s.run.IUERRF, s.IULIST, s.IUGLOB);
            if (s.CONVFLG == 1 || s.found_not_finite) break;
        }
        return it;
    }

    // Listing text written so far.
    std::string listing() {
        sim_->io.flush_all();
        return box_.read("listing.lst");
    }
    // Everything written to the screen so far.
    std::string screen() {
        std::fflush(screen_);
        std::string text;
        std::rewind(screen_);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, screen_)) > 0) text.append(buf, n);
        return text;
    }
    std::string global() {
        sim_->io.flush_all();
        return box_.read("global.glo");
    }

private:
    void open_listing() {
        vld::Simulation& s = *sim_;
        s.io.open(LISTING_UNIT, box_.path("listing.lst"), vld::FileStatus::Replace, vld::FileForm::Formatted);
        s.io.open(GLOBAL_UNIT, box_.path("global.glo"), vld::FileStatus::Replace, vld::FileForm::Formatted);
        s.IULIST = LISTING_UNIT;
        s.IUGLOB = GLOBAL_UNIT;
    }

    vtest::Sandbox box_;
    std::FILE* screen_ = nullptr;
    std::unique_ptr<vld::Run> run_;
    std::unique_ptr<vld::Simulation> sim_;
};

// The equations of the grid as a dense system over its cells: for an active
// cell n the row of sum C(n,m)(h(m) - h(n)) + HEADCOEF(n) h(n) = RIGHTSIDE(n), for any
// other cell the row h(n) = its current head. Solved by Gaussian elimination
// with partial pivoting.
inline std::vector<double> dense_solution(Grid& g) {
    const int N = g.cells();
    std::vector<double> A(static_cast<std::size_t>(N) * N, 0.0), b(static_cast<std::size_t>(N), 0.0);
    auto a = [&](int r, int c) -> double& { return A[static_cast<std::size_t>(r) * N + c]; };
    for (int k = 0; k < g.nl(); ++k)
        for (int i = 0; i < g.nr(); ++i)
            for (int j = 0; j < g.nc(); ++j) {
                const int n = static_cast<int>(g.at(j, i, k));
                if (g.IB()[n] <= 0) {
                    a(n, n) = 1.0;
                    b[n] = g.H()[n];
                    continue;
                }
                auto link = [&](double c, int m) {
                    a(n, m) += c;
                    a(n, n) -= c;
                };
                if (j > 0) link(g.CR()[n - 1], n - 1);
                if (j < g.nc() - 1) link(g.CR()[n], n + 1);
                if (i > 0) link(g.CC()[n - g.nc()], n - g.nc());
                if (i < g.nr() - 1) link(g.CC()[n], n + g.nc());
                const int plane = g.nc() * g.nr();
                if (k > 0) link(g.CV()[n - plane], n - plane);
                if (k < g.nl() - 1) link(g.CV()[n], n + plane);
                a(n, n) += g.HEADCOEF()[n];
                b[n] = g.RIGHTSIDE()[n];
            }
    for (int c = 0; c < N; ++c) {
        int p = c;
        for (int r = c + 1; r < N; ++r)
            if (std::fabs(a(r, c)) > std::fabs(a(p, c))) p = r;
        if (p != c) {
            for (int q = 0; q < N; ++q) std::swap(a(c, q), a(p, q));
            std::swap(b[c], b[p]);
        }
        for (int r = c + 1; r < N; ++r) {
            const double f = a(r, c) / a(c, c);
            if (f == 0.0) continue;
            for (int q = c; q < N; ++q) a(r, q) -= f * a(c, q);
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(static_cast<std::size_t>(N));
    for (int r = N - 1; r >= 0; --r) {
        double s = b[r];
        for (int q = r + 1; q < N; ++q) s -= a(r, q) * x[q];
        x[r] = s / a(r, r);
    }
    return x;
}

inline std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// The GMG input for a smoother and coarsening (RELAX on line 4 for ISC 4).
struct Settings {
    int ism = 0, isc = 0;
    double rclose = 1e-7, hclose = 1e-7;
    int iiter = 100, mxiter = 30;
    double damp = 1.0;
    int iadamp = 0, ioutgmg = 1;
    double relax = 0.0;
    std::string text() const {
        std::string s = num(rclose) + " " + std::to_string(iiter) + " " + num(hclose) + " " + std::to_string(mxiter) +
                        "\n" + num(damp) + " " + std::to_string(iadamp) + " " + std::to_string(ioutgmg) + "\n" +
                        std::to_string(ism) + " " + std::to_string(isc) + "\n";
        if (isc == 4) s += num(relax) + "\n";
        return s;
    }
};

}  // namespace gmgtest
