// A small simulation for the tests of streamflow routing: a grid whose
// conductances the test sets, cells tied to fixed heads through
// general-head conductances written into the equations here, the SFR file
// read through the package's allocate, reach-input and period phases, and
// the outer iterations of a steady step solved directly, so that every
// answer depends on the package alone.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "flow/flow_model.hpp"
#include "surfacewater/gwf1sfr1.hpp"
#include "surfacewater/gwf1sfr1_tables.hpp"

namespace stest {

using namespace vld;

struct SfrWorld : btest::BoundaryWorld {
    static constexpr int IN = 30;  // the SFR file
    struct Tie {
        std::int64_t cell;
        double C, h0;
    };
    std::vector<Tie> ties;

    SfrWorld(int numcol, int numrow, int numlay = 1, float delr = 1.0f, float delc = 1.0f)
        : BoundaryWorld(numcol, numrow, numlay, delr, delc) {
        sim.FREEFLG = 1;
    }

    // Items 0 to 4: the define, allocate and reach-input phases, with RX and
    // IR allocated between the last two.
    void load(const std::string& text) {
        input(slot::SFR, IN, text);
        GWF1SFR1DF(sim);
        GWF1SFR1ALP(sim);
        allocate_lists();
        if (sim.TYPEUNIT[slot::SFR] > 0) GWF1SFR1RPP(sim, 1);
    }
    // The period input of stress period k.
    void period(int k = 1) {
        sim.PERNUM = k;
        GWF1SFR1RPS(sim);
    }

    SfrTables tables() { return SfrTables(sim); }
    float rch(int field, int l) { return tables().rch(field, l); }
    float flow(int field, int l) { return tables().flow(field, l); }
    float segqout(int s) { return tables().SEGQOUT[s - 1]; }
    float segqdiv(int s) { return tables().SEGQDIV[s - 1]; }

    // Every cell's conductances to its neighbours (one layer).
    void conductances(float cr, float cc) {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.CR()[c] = cr, sim.CC()[c] = cc;
    }
    void tie(int K, int I, int J, double C, double h0) { ties.push_back({cell(K, I, J), C, h0}); }
    void set_heads(double h) {
        for (int c = 0; c < sim.NUMCELL; ++c) sim.HNEW()[c] = h;
    }

    // One outer iteration's equations: the ties, then the package.
    void formulate() {
        clear_equations();
        for (const Tie& t : ties) {
            sim.RIGHTSIDE()[t.cell] -= static_cast<float>(t.C * t.h0);
            sim.HEADCOEF()[t.cell] -= static_cast<float>(t.C);
        }
        GWF1SFR1FM(sim);
    }
    // Outer iterations until the heads change by at most closure; returns
    // their number. The reach solutions close on a depth change of their
    // own tolerance, so the heads of iterating reaches settle to about that.
    int solve(double closure = 1e-6, int limit = 200) {
        for (int it = 1; it <= limit; ++it) {
            sim.ITERNUM = it;
            formulate();
            if (ftest::solve_direct(sim) <= closure) return it;
        }
        ADD_FAILURE() << "the heads did not settle in " << limit << " iterations";
        return limit;
    }
    // One reach over cell (1,1,1) tied to h0 through C: the file read, the
    // period's data, and the step solved from heads at h0.
    void settle_one_cell(const std::string& text, double C, double h0) {
        load(text);
        period();
        tie(1, 1, 1, C, h0);
        set_heads(h0);
        solve();
    }
    // The budget phase of the step, on a fresh budget table.
    void budget(int icbcfl = 0) {
        sim.ICBCFL = icbcfl;
        sim.NBUDTERM = 1;
        GWF1SFR1BD(sim);
    }
    // Flow from the aquifer through the ties (out of the aquifer positive).
    double tie_outflow() {
        double q = 0.0;
        for (const Tie& t : ties) q += t.C * (sim.HNEW()[t.cell] - t.h0);
        return q;
    }
};

// Item 1 of an SFR file: counts, Manning's constant and the depth
// tolerance, the two output units.
inline std::string item1(int nstrm, int nss, double manning = 1.0, double tol = 1e-6, int cb = 0, int qout = 0,
                         int npar = 0, int nparseg = 0) {
    char line[160];
    std::snprintf(line, sizeof line, "%d %d %d %d %.9g %.9g %d %d\n", nstrm, nss, npar, nparseg, manning, tol, cb,
                  qout);
    return line;
}

}  // namespace stest
