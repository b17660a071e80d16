// Small layer-property flow models built in-process, and a direct solve of
// the assembled equations for the physical tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flow/gwf1lpf1.hpp"
#include "global/glo1bas6.hpp"
#include "context/simulation.hpp"
#include "support/grid.hpp"
#include "support/sandbox.hpp"

namespace lpftest {

using vld::Simulation;

// A grid of NC x NR x NL cells with the listing file on unit 10. Layers named
// in beds_below have a confining bed below them. Every layer starts confined,
// harmonic, isotropic (CHANI 1), with VKA as vertical conductivity and not
// wettable; cells are 1 x 1 with tops and bottoms at 0 and -1 per layer unless
// a test sets them.
struct Model {
    vtest::Sandbox box;
    vld::Run run;
    Simulation sim{run};
    static constexpr int out_unit = 10;

    Model(int nc, int nr, int nl, std::vector<int> beds_below = {}) {
        vtest::GridSpec grid(nc, nr, nl);
        grid.beds = beds_below;
        grid.top = 0.0f;
        grid.multiplier_and_zone_planes = true;
        vtest::build_grid(sim, grid);
        for (int k = 1; k <= nl; ++k) {
            lpf().LAYTYP[k] = 0;
            lpf().LAYAVG[k] = 0;
            lpf().CHANI[k] = 1.0f;
            lpf().LAYVKA[k] = 0;
            lpf().LAYWET[k] = 0;
        }
        sim.SSFLAG[1] = 1;
        sim.PERNUM = 1;
        sim.STEPNUM = 1;
        sim.DELT = 1.0f;
        sim.IULIST = out_unit;
        run.io.open(out_unit, box.path("listing.txt"), vld::FileStatus::Replace, vld::FileForm::Formatted);
    }

    vld::Gwf1Lpf1& lpf() { return sim.lpf; }

    // Reserves and allocates the package arrays for the layer flags as they
    // stand (LAYTYP, CHANI and LAYWET already renumbered).
    void allocate() {
        const std::int64_t nrc = std::int64_t{sim.NUMCOL} * sim.NUMROW, ncell = nrc * sim.NUMLAY;
        int nconv = 0, nani = 0, nwet = 0;
        for (int k = 1; k <= sim.NUMLAY; ++k) {
            if (lpf().LAYTYP[k] != 0) ++nconv;
            if (lpf().CHANI[k] <= 0.0f) ++nani;
            if (lpf().LAYWET[k] != 0) ++nwet;
        }
        auto& l = lpf();
        l.VKA = sim.X.reserve(ncell);
        l.VKCB = sim.X.reserve(nrc * sim.NCBED);
        l.STOPRIM = sim.X.reserve(ncell);
        l.STOSEC = sim.X.reserve(nrc * nconv);
        l.HANI = sim.X.reserve(nrc * nani);
        l.WETDRY = sim.X.reserve(nrc * nwet);
        l.HK = sim.X.reserve(ncell);
        sim.X.allocate(sim.X.used());
        for (std::int64_t c = 0; c < ncell; ++c) {
            sim.X.ptr(l.HK)[c] = 1.0f;
            sim.X.ptr(l.VKA)[c] = 1.0f;
        }
    }

    std::int64_t at(int J, int I, int K) const { return sim.cell(J, I, K); }
    std::int64_t plane_at(int J, int I, int P) const {
        return std::int64_t{P - 1} * sim.NUMCOL * sim.NUMROW + std::int64_t{I - 1} * sim.NUMCOL + (J - 1);
    }
    float& top(int J, int I, int K) { return bot_slice(J, I, sim.BOTIDX[K] - 1); }
    float& bot(int J, int I, int K) { return bot_slice(J, I, sim.BOTIDX[K]); }
    float& bot_slice(int J, int I, int S) {
        return sim.BOTELEV()[std::int64_t{S} * sim.NUMCOL * sim.NUMROW + std::int64_t{I - 1} * sim.NUMCOL + (J - 1)];
    }
    // Sets every cell's top and bottom of layer K (the slices are shared with
    // the neighbouring layers and beds).
    void layer_elevations(int K, float t, float b) {
        for (int I = 1; I <= sim.NUMROW; ++I)
            for (int J = 1; J <= sim.NUMCOL; ++J) {
                top(J, I, K) = t;
                bot(J, I, K) = b;
            }
    }
    void fill(std::int32_t loc, std::int64_t first, std::int64_t n, float v) {
        for (std::int64_t c = 0; c < n; ++c) sim.X.ptr(loc)[first + c] = v;
    }
    std::int64_t nrc() const { return std::int64_t{sim.NUMCOL} * sim.NUMROW; }
    void layer_hk(int K, float v) { fill(lpf().HK, (K - 1) * nrc(), nrc(), v); }
    void layer_vka(int K, float v) { fill(lpf().VKA, (K - 1) * nrc(), nrc(), v); }
    void bed_vkcb(int K, float v) { fill(lpf().VKCB, (sim.CBDFLAG[K] - 1) * nrc(), nrc(), v); }

    float& hk(int J, int I, int K) { return sim.X.ptr(lpf().HK)[at(J, I, K)]; }
    float& vka(int J, int I, int K) { return sim.X.ptr(lpf().VKA)[at(J, I, K)]; }
    float& hani(int J, int I, int P) { return sim.X.ptr(lpf().HANI)[plane_at(J, I, P)]; }
    float& wetdry(int J, int I, int P) { return sim.X.ptr(lpf().WETDRY)[plane_at(J, I, P)]; }
    float& stoprim(int J, int I, int K) { return sim.X.ptr(lpf().STOPRIM)[at(J, I, K)]; }
    float& stosec(int J, int I, int P) { return sim.X.ptr(lpf().STOSEC)[plane_at(J, I, P)]; }
    double& head(int J, int I, int K) { return sim.HNEW()[at(J, I, K)]; }
    std::int32_t& IBOUND(int J, int I, int K) { return sim.IBOUND()[at(J, I, K)]; }
    float cr(int J, int I, int K) { return sim.CR()[at(J, I, K)]; }
    float cc(int J, int I, int K) { return sim.CC()[at(J, I, K)]; }
    float cv(int J, int I, int K) { return sim.CV()[at(J, I, K)]; }

    void all_heads(double h) {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HNEW()[c] = h;
    }

    // The preparation of a pass (elimination and confined conductances).
    void prepare() {
        auto& l = lpf();
        vld::SGWF1LPF1N(sim.io, sim.HNEW(), sim.IBOUND(), sim.CR(), sim.CC(), sim.CV(), sim.X.ptr(l.HK),
                        sim.X.ptr(l.HANI), sim.X.ptr(l.VKA), sim.X.ptr(l.VKCB), sim.DELR(), sim.DELC(), sim.NUMCOL,
                        sim.NUMROW, sim.NUMLAY, sim.IULIST, sim.X.ptr(l.WETDRY), sim.BOTELEV(), sim.NBOTELEV,
                        vld::lpf_tables(sim));
    }

    // Runs the allocate and global read phases on the text of an LPF file.
    void read_input(const std::string& text) {
        box.write("model.lpf", text);
        run.io.open(INPUT, box.path("model.lpf"), vld::FileStatus::Old, vld::FileForm::Formatted,
                    vld::FileAction::Read);
        sim.TYPEUNIT[vld::slot::LPF] = INPUT;
        sim.IUGLOB = out_unit;
        vld::GWF1LPF1ALG(sim);
        sim.X.allocate(sim.X.used());
        sim.IX.allocate(sim.IX.used());
        vld::GWF1LPF1RPGD(sim);
    }
    // The substitution and preparation of pass ipass.
    void substitute(int ipass = 1) {
        sim.drv.IPASS = ipass;
        vld::GWF1LPF1SP(sim);
    }
    static constexpr int INPUT = 11;

    std::string listing() {
        run.io.flush_all();
        return box.read("listing.txt");
    }
};

// Solves the assembled equations of one outer iteration for the heads of the
// active cells (dense elimination with partial pivoting; small grids only).
// Constant-head and inactive cells keep their heads. Returns the largest
// head change.
inline double solve(Simulation& sim) {
    const int nc = sim.NUMCOL, nr = sim.NUMROW, nl = sim.NUMLAY;
    const std::int64_t nrc = std::int64_t{nc} * nr, ncell = nrc * nl;
    const std::int32_t* ib = sim.IBOUND();
    double* h = sim.HNEW();
    std::vector<std::int64_t> index(ncell, -1), cells;
    for (std::int64_t c = 0; c < ncell; ++c)
        if (ib[c] > 0) {
            index[c] = static_cast<std::int64_t>(cells.size());
            cells.push_back(c);
        }
    const std::size_t m = cells.size();
    std::vector<double> A(m * m, 0.0), b(m, 0.0);
    for (std::size_t r = 0; r < m; ++r) {
        const std::int64_t c = cells[r];
        const int J = static_cast<int>(c % nc) + 1, I = static_cast<int>((c / nc) % nr) + 1,
                  K = static_cast<int>(c / nrc) + 1;
        double diag = sim.HEADCOEF()[c];
        double rightside = sim.RIGHTSIDE()[c];
        auto link = [&](std::int64_t n, float cond) {
            diag -= cond;
            if (ib[n] > 0)
                A[r * m + static_cast<std::size_t>(index[n])] += cond;
            else if (ib[n] < 0)
                rightside -= cond * h[n];
        };
        if (J > 1) link(c - 1, sim.CR()[c - 1]);
        if (J < nc) link(c + 1, sim.CR()[c]);
        if (I > 1) link(c - nc, sim.CC()[c - nc]);
        if (I < nr) link(c + nc, sim.CC()[c]);
        if (K > 1) link(c - nrc, sim.CV()[c - nrc]);
        if (K < nl) link(c + nrc, sim.CV()[c]);
        A[r * m + r] += diag;
        b[r] = rightside;
    }
    for (std::size_t p = 0; p < m; ++p) {
        std::size_t best = p;
        for (std::size_t r = p + 1; r < m; ++r)
            if (std::fabs(A[r * m + p]) > std::fabs(A[best * m + p])) best = r;
        if (best != p) {
            for (std::size_t k = 0; k < m; ++k) std::swap(A[p * m + k], A[best * m + k]);
            std::swap(b[p], b[best]);
        }
        for (std::size_t r = p + 1; r < m; ++r) {
            const double f = A[r * m + p] / A[p * m + p];
            if (f == 0.0) continue;
            for (std::size_t k = p; k < m; ++k) A[r * m + k] -= f * A[p * m + k];
            b[r] -= f * b[p];
        }
    }
    double change = 0.0;
    for (std::size_t p = m; p-- > 0;) {
        double s = b[p];
        for (std::size_t k = p + 1; k < m; ++k) s -= A[p * m + k] * b[k];
        b[p] = s / A[p * m + p];
        change = std::max(change, std::fabs(b[p] - h[cells[p]]));
        h[cells[p]] = b[p];
    }
    return change;
}

// Outer iterations of one time step through the package's formulate phase
// until the head change falls below hclose. Returns the iterations used.
inline int iterate(Simulation& sim, int max_iterations = 100, double hclose = 1e-7) {
    for (int it = 1; it <= max_iterations; ++it) {
        sim.ITERNUM = it;
        for (int c = 0; c < sim.NUMCELL; ++c) {
            sim.HEADCOEF()[c] = 0.0f;
            sim.RIGHTSIDE()[c] = 0.0f;
        }
        vld::GWF1LPF1FM(sim);
        if (solve(sim) < hclose) return it;
    }
    return max_iterations + 1;
}

}  // namespace lpftest
