// Slice-successive over-relaxation: direct slice solves, over-relaxation,
// its report and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solvers/solver_harness.hpp"

using namespace vtest;

namespace {

std::string sor_input(int mxiter, float accel, float hclose, int print) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%10d\n%10.4f%10.3e%10d\n", mxiter, accel, hclose, print);
    return buf;
}

}  // namespace

TEST(SOR5, OneRowWithRelaxationOneIsSolvedInTheFirstSweep) {
    // A cross-section of one row: the slice is the whole grid, so the first
    // sweep is a direct solve (to single precision) and the second sweep
    // changes nothing beyond rounding.
    Grid g(10, 1, 3);
    Lcg rnd(5);
    for (std::size_t n = 0; n < g.cells(); ++n) {
        g.cr[n] = static_cast<float>(1.0 + 9.0 * rnd.uniform());
        g.cv[n] = static_cast<float>(0.1 + rnd.uniform());
        g.rightside[n] = -0.3f;
        g.hc[n] = -0.01f;
    }
    g.fix(1, 1, 1, 12.0);
    g.fix(10, 1, 3, 2.0);
    SolverRun r(g, Which::SOR, sor_input(5, 1.0f, 1e-4f, 1));
    vld::Simulation& sim = r.sim();
    const std::vector<double> exact = dense_solve(g);
    sim.ITERNUM = 1;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    EXPECT_EQ(sim.CONVFLG, 0);
    // Single-precision band solve: a few units of 1e-7 relative to heads of 12.
    EXPECT_LT(max_abs_difference(r.heads(), exact), 2e-5);
    sim.ITERNUM = 2;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    EXPECT_EQ(sim.CONVFLG, 1);
    EXPECT_LT(max_abs_difference(r.heads(), exact), 2e-6);
}

TEST(SOR5, ARowWithOneActiveCellTakesItsResidualOverItsDiagonal) {
    // Rows 1 and 3 are specified heads, row 2 holds one active cell.
    Grid g(3, 3, 1);
    for (int j = 1; j <= 3; ++j) {
        g.fix(j, 1, 1, 8.0);
        g.fix(j, 3, 1, 4.0);
    }
    g.fix(1, 2, 1, 6.0);
    g.fix(3, 2, 1, 6.0);
    g.cc[g.at(2, 1, 1)] = g.cc[g.at(2, 2, 1)] = 2.0f;
    g.cr[g.at(1, 2, 1)] = g.cr[g.at(2, 2, 1)] = 1.0f;
    SolverRun r(g, Which::SOR, sor_input(5, 1.0f, 1e-4f, 1));
    const SolveResult s = r.solve();
    ASSERT_TRUE(s.converged);
    EXPECT_EQ(s.iterations, 2);
    EXPECT_EQ(r.heads()[g.at(2, 2, 1)], (2.0 * 8.0 + 2.0 * 4.0 + 6.0 + 6.0) / 6.0);
}

TEST(SOR5, OverRelaxationScalesTheChangeAndTheClosureTest) {
    // One active cell: the exact change is 15; with acceleration 1.2 the
    // first sweep moves 18 and reports 18.
    Grid g(3, 1, 1);
    g.cr[0] = g.cr[1] = 1.0f;
    g.fix(1, 1, 1, 10.0);
    g.fix(3, 1, 1, 20.0);
    SolverRun r(g, Which::SOR, sor_input(1, 1.2f, 1e-4f, 1));
    const std::string before = r.listing();
    const SolveResult s = r.solve();
    EXPECT_FALSE(s.converged);
    EXPECT_NEAR(r.heads()[1], 18.0, 1e-5);
    // MXITER = 1: the first sweep reports whether or not it converged.
    const std::string expected =
        " \n"
        "     1 ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1\n" +
        HEAD_CHANGE_TABLE_HEADING +
        "      18.00    \n"
        "  (  1,  1,  2)\n"
        " \n";
    EXPECT_EQ(r.listing().substr(before.size()), expected);
}

TEST(SOR5, InputDefaultsAndReport) {
    Grid g(2, 2, 2);
    SolverRun r(g, Which::SOR, "# comment\n        25\n       0.0    0.0010         0\n");
    EXPECT_EQ(r.sim().sor.SORACCEL, 1.0f);
    EXPECT_EQ(r.sim().sor.SORPRINT, 999);
    EXPECT_EQ(r.sim().sor.SLICELEN, 4);
    EXPECT_EQ(r.sim().sor.SLICEBW, 3);
    const std::string expected =
        " \n"
        " SOR5 -- SLICE-SUCCESSIVE OVERRELAXATION SOLUTION PACKAGE\n"
        "                    VERSION 5, 9/1/93 INPUT READ FROM UNIT   30\n"
        " # comment\n"
        "    25 ITERATIONS ALLOWED FOR SOR CLOSURE\n"
        "         41 ELEMENTS IN X ARRAY ARE USED BY SOR\n"
        "         79 ELEMENTS IN IX ARRAY ARE USED BY SOR\n"
        " \n\n\n"
        "          SOLUTION BY SLICE-SUCCESSIVE OVERRELAXATION\n"
        "          -------------------------------------------\n"
        " MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =       25\n"
        "                 ACCELERATION PARAMETER =     1.0000    \n"
        "      HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-02\n"
        "      SOR HEAD CHANGE PRINTOUT INTERVAL =      999\n";
    EXPECT_EQ(r.listing(), expected);
    // A negative acceleration is used as read; free format.
    SolverRun f(g, Which::SOR, "7\n-0.5 1e-3 3\n", 1);
    EXPECT_EQ(f.sim().MXITER, 7);
    EXPECT_EQ(f.sim().sor.SORACCEL, -0.5f);
    EXPECT_EQ(f.sim().sor.SORPRINT, 3);
}

TEST(SOR5, ZeroPivotsStopTheRunWithTheCell) {
    struct Case {
        const char* what;
        Grid g;
        const char* cell;
    };
    // A lone active cell without conductance or HEADCOEF; and two cells of
    // one row joined only to each other (their slice system is singular).
    Grid lone(3, 2, 1);
    for (int j = 1; j <= 3; ++j) lone.fix(j, 2, 1, 1.0);
    lone.fix(1, 1, 1, 1.0);
    lone.ib[lone.at(3, 1, 1)] = 0;
    Grid pair(2, 1, 1);
    pair.cr[0] = 3.0f;
    Case cases[] = {{"lone cell", lone, "LAYER  1,  ROW   1,  COLUMN   2"},
                    {"floating pair", pair, "LAYER  1,  ROW   1,  COLUMN   2"}};
    for (Case& c : cases) {
        SolverRun r(c.g, Which::SOR, sor_input(5, 1.0f, 1e-4f, 1));
        try {
            r.solve();
            ADD_FAILURE() << c.what;
        } catch (const vld::StopRun& stop) {
            EXPECT_NE(stop.message.find("SOR5AP"), std::string::npos);
        }
        EXPECT_EQ(r.sim().IFAIL, 1);
        EXPECT_NE(r.listing().find(std::string("DIVIDE BY 0 IN SOR AT ") + c.cell), std::string::npos) << c.what;
        EXPECT_NE(r.error_file().find("-- STOP EXECUTION (SOR5AP)"), std::string::npos) << c.what;
    }
}
