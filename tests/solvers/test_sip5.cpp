// The strongly implicit procedure: iteration parameters from a seed or from
// the model, the alternating sweeps, its report and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solvers/solver_harness.hpp"

using namespace vtest;

namespace {

// Runs the SIP solver on small grids and compares its parameters, heads and printed text with
// values worked by hand, with a mirrored sweep or with dense_solve. A test fills a Grid and hands
// it to SolverRun with the text from sip_input; construction already reads that input and prints
// the settings. After that, solve() iterates to an end, while call() makes a single solver call
// and needs ITERNUM set first. The listing keeps growing during a run, so tests save its text
// beforehand and look only at what was added.
std::string sip_input(int mxiter, int nparam, float accel, float hclose, int seedopt, float wseed, int print) {
    char buf[256];
    // Each value fills a field of ten characters. The seed keeps four decimals, so 0.01 and 0.05
    // survive but 0.00001 would be written as 0.0000.
    std::snprintf(buf, sizeof buf, "%10d%10d\n%10.4f%10.3e%10d%10.4f%10d\n", mxiter, nparam, accel, hclose, seedopt,
                  wseed, print);
    return buf;
}

// With both conductances 1, the middle cell's equation is (10 - h) + (20 - h) = 0, so h = 15
// exactly and the tests may compare it without a tolerance.
Grid one_cell_between_heads() {
    Grid g(3, 1, 1);
    g.cr[0] = g.cr[1] = 1.0f;
    g.fix(1, 1, 1, 10.0);
    g.fix(3, 1, 1, 20.0);
    return g;
}

// Symmetric about the middle row (row 4 of 7) and about the middle of its
// two layers; irregular along the columns.
Grid mirror_symmetric() {
    Grid g(6, 7, 2);
    const double colT[6] = {3, 9, 1, 4, 7, 2};
    const double rowT[7] = {1, 5, 2, 8, 2, 5, 1};
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 7; ++i)
            for (int j = 1; j <= 6; ++j) {
                const std::size_t n = g.at(j, i, k);
                if (j < 6) g.cr[n] = static_cast<float>(colT[j - 1] * rowT[i - 1]);
                // The conductance between rows i and i + 1 uses the sum of both row factors, which
                // keeps the mirror: rows 1 and 2 give 1 + 5 = 6, and rows 6 and 7 give 5 + 1 = 6.
                if (i < 7) g.cc[n] = static_cast<float>(colT[j - 1] * (rowT[i - 1] + rowT[i]));
                if (k == 1) g.cv[n] = 0.7f;
                g.rightside[n] = static_cast<float>(-0.1 * rowT[i - 1] * j);
                g.hc[n] = -0.05f;
                g.h[n] = 1.0 + 0.01 * rowT[i - 1];
            }
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 7; ++i) g.fix(1, i, k, 5.0 + rowT[i - 1]);
    return g;
}

}  // namespace

TEST(SIP5, ParametersFromAGivenSeedAndTheirReport) {
    SolverRun r(one_cell_between_heads(), Which::SIP, sip_input(10, 5, 1.0f, 1e-4f, 0, 0.01f, 1));
    const float* w = r.sim().X.ptr(r.sim().sip.SIPW);
    // Parameter i of n is 1 - seed^(i / (n - 1)). For i = 1 of 5 and seed 0.01 that is 1 -
    // 0.01^0.25 = 0.683772, the second number in the report below.
    const double expected[5] = {0.0, 1.0 - std::pow(0.01, 0.25), 0.9, 1.0 - std::pow(0.01, 0.75), 0.99};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(w[i], expected[i], 1e-7) << i;
    const std::string text =
        " \n"
        " SIP5 -- STRONGLY IMPLICIT PROCEDURE SOLUTION PACKAGE\n"
        "                    VERSION 5, 9/1/93 INPUT READ FROM UNIT   30\n"
        " MAXIMUM OF  10 ITERATIONS ALLOWED FOR CLOSURE\n"
        "  5 ITERATION PARAMETERS\n"
        "         27 ELEMENTS IN X ARRAY ARE USED BY SIP\n"
        "         30 ELEMENTS IN IX ARRAY ARE USED BY SIP\n"
        " \n\n\n"
        "          SOLUTION BY THE STRONGLY IMPLICIT PROCEDURE\n"
        "          -------------------------------------------\n"
        " MAXIMUM ITERATIONS ALLOWED FOR CLOSURE =       10\n"
        "                 ACCELERATION PARAMETER =     1.0000    \n"
        "      HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-03\n"
        "      SIP HEAD CHANGE PRINTOUT INTERVAL =        1\n"
        " \n"
        "     5 ITERATION PARAMETERS CALCULATED FROM SPECIFIED WSEED = 0.01000000 :\n"
        "\n"
        "  0.000000E+00 0.683772E+00 0.900000E+00 0.968377E+00 0.990000E+00\n";
    EXPECT_EQ(r.listing(), text);
}

TEST(SIP5, ReportOfAStepIsExact) {
    // Iteration 1 (parameter 0) lands on 15; iteration 2 changes nothing.
    SolverRun r(one_cell_between_heads(), Which::SIP, sip_input(10, 5, 1.0f, 1e-4f, 0, 0.01f, 1));
    const std::string before = r.listing();
    const SolveResult s = r.solve();
    ASSERT_TRUE(s.converged);
    EXPECT_EQ(s.iterations, 2);
    EXPECT_EQ(r.heads()[1], 15.0);
    // The first change, 15.00, is at layer 1, row 1, column 2. In the second iteration no cell
    // changes, so its location is printed as (0, 0, 0).
    const std::string expected =
        " \n"
        "     2 ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1\n" +
        HEAD_CHANGE_TABLE_HEADING +
        "      15.00        0.0000E+00\n"
        "  (  1,  1,  2) (  0,  0,  0)\n"
        " \n";
    EXPECT_EQ(r.listing().substr(before.size()), expected);
    // The head change of the last iteration is readable by other packages.
    EXPECT_EQ(vld::SIPV(r.sim(), r.sim().sip)[1], 0.0f);
}

TEST(SIP5, HeadChangeVectorHoldsTheChangeOfTheLastIteration) {
    const Grid g = mirror_symmetric();
    SolverRun r(g, Which::SIP, sip_input(10, 5, 1.0f, 1e-6f, 0, 0.01f, 1));
    vld::Simulation& sim = r.sim();
    const std::vector<double> before = r.heads();
    sim.ITERNUM = 1;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    const float* v = vld::SIPV(sim, sim.sip);
    // Exact equality holds only if the solver adds to the double-precision head the same
    // single-precision change that it stores in SIPV.
    for (std::size_t n = 0; n < g.cells(); ++n) EXPECT_EQ(sim.HNEW()[n], before[n] + static_cast<double>(v[n])) << n;
}

TEST(SIP5, BackwardSweepOfAMirroredProblemIsTheMirrorImageOfTheForwardSweep) {
    // With one parameter, call 1 (layers and rows forward) and call 2
    // (backward) from the same heads see exactly mirrored numbers.
    const Grid g = mirror_symmetric();
    // Each call gets a fresh SolverRun, so both directions start from the same heads and differ in
    // ITERNUM alone. With several parameters, calls 1 and 2 would also use different ones and the
    // mirror would break.
    auto one_call = [&](int iternum) {
        SolverRun r(g, Which::SIP, sip_input(10, 1, 1.0f, 1e-6f, 0, 0.05f, 1));
        r.sim().ITERNUM = iternum;
        r.call(r.sim().HNEW(), r.sim().HCLOSE, r.sim().RCLOSE, vld::SolvePass::Flow);
        return r.heads();
    };
    const std::vector<double> forward = one_call(1), backward = one_call(2);
    bool changed = false;
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 7; ++i)
            for (int j = 1; j <= 6; ++j) {
                // Row i pairs with 8 - i and layer k with 3 - k: row 2 of layer 1 must equal row 6
                // of layer 2, bit for bit.
                EXPECT_EQ(backward[g.at(j, i, k)], forward[g.at(j, 8 - i, 3 - k)]) << j << " " << i << " " << k;
                changed = changed || forward[g.at(j, i, k)] != g.h[g.at(j, i, k)];
            }
    // Without this check, a call that left the symmetric starting heads untouched would pass the
    // comparison above.
    EXPECT_TRUE(changed);
    // Iterated to closure, the heads stay symmetric about the middle row.
    SolverRun r(g, Which::SIP, sip_input(200, 5, 1.0f, 1e-7f, 0, 0.01f, 1));
    ASSERT_TRUE(r.solve().converged);
    const std::vector<double> h = r.heads();
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 6; ++j) EXPECT_NEAR(h[g.at(j, i, k)], h[g.at(j, 8 - i, 3 - k)], 50e-7);
    EXPECT_LT(max_abs_difference(h, dense_solve(g)), 50e-7);
}

TEST(SIP5, SeedsFromTheModel) {
    // Uniform conductances on a 4 x 4 single layer: every cell's seed is
    // (pi^2 / (2 * 4^2)) / 2; the layer direction has no conductance.
    Grid g(4, 4, 1);
    for (std::size_t n = 0; n < g.cells(); ++n) g.cr[n] = g.cc[n] = 3.0f;
    // One held cell fixes the level of the solution; without it, any constant could be added to
    // the heads.
    g.fix(1, 1, 1, 1.0);
    SolverRun r(g, Which::SIP, sip_input(50, 5, 1.0f, 1e-4f, 1, 0.0f, 1));
    EXPECT_NE(r.listing().find("     CALCULATE ITERATION PARAMETERS FROM MODEL CALCULATED WSEED"), std::string::npos);
    const std::string before = r.listing();
    ASSERT_TRUE(r.solve().converged);
    // The option drops from 1 to 0 once the seeds are formed, which keeps the second solve below
    // from forming them again.
    EXPECT_EQ(r.sim().sip.SIPSEEDOPT, 0);
    const std::string added = r.listing().substr(before.size());
    EXPECT_EQ(added.find(" \n AVERAGE SEED = 0.15421256\n MINIMUM SEED = 0.15421256\n"), 0u) << added;
    EXPECT_NE(added.find("     5 ITERATION PARAMETERS CALCULATED FROM AVERAGE SEED:\n\n  0.000000E+00"),
              std::string::npos);
    // The last parameter has exponent 4 / 4, so it is one minus the seed itself.
    EXPECT_NEAR(r.sim().X.ptr(r.sim().sip.SIPW)[4], 1.0 - 0.15421256, 1e-6);
    // The seeds are formed once for the whole simulation.
    const std::string after = r.listing();
    ASSERT_TRUE(r.solve().converged);
    EXPECT_EQ(r.listing().find("AVERAGE SEED", after.size()), std::string::npos);
}

TEST(SIP5, ModelSeedsWithoutActiveCellsAreSkipped) {
    Grid g(3, 2, 1);
    for (std::size_t n = 0; n < g.cells(); ++n) g.fix(static_cast<int>(n % 3) + 1, static_cast<int>(n / 3) + 1, 1, 2.0);
    SolverRun r(g, Which::SIP, sip_input(5, 4, 1.0f, 1e-4f, 1, 0.0f, 1));
    const SolveResult s = r.solve();
    EXPECT_TRUE(s.converged);
    EXPECT_EQ(r.sim().sip.SIPSEEDOPT, 1);  // still pending
    EXPECT_EQ(r.listing().find("AVERAGE SEED"), std::string::npos);
    EXPECT_EQ(r.heads(), g.h);
}

TEST(SIP5, ASingleParameterIsOneMinusTheSeedAndNoParameterStops) {
    const Grid g = mirror_symmetric();
    SolverRun r(g, Which::SIP, sip_input(300, 1, 1.0f, 1e-7f, 0, 0.05f, 1));
    // A single parameter needs its own rule, because the exponent i / (n - 1) would be 0 / 0.
    EXPECT_EQ(r.sim().X.ptr(r.sim().sip.SIPW)[0], 0.95f);
    ASSERT_TRUE(r.solve().converged);
    EXPECT_LT(max_abs_difference(r.heads(), dense_solve(g)), 50e-7);
    try {
        // The stop must come from the constructor, before any solve.
        SolverRun bad(g, Which::SIP, sip_input(300, 0, 1.0f, 1e-7f, 0, 0.05f, 1));
        ADD_FAILURE() << "no stop";
    } catch (const vld::StopRun& stop) {
        EXPECT_EQ(stop.message, " ");
    }
}

TEST(SIP5, ZeroPivotNamesTheCellAndLeavesTheHeads) {
    // Column 2 of row 1 has no conductance and no HEADCOEF.
    Grid g(3, 2, 1);
    g.cr[g.at(1, 2, 1)] = g.cr[g.at(2, 2, 1)] = 1.0f;
    g.cc[g.at(1, 1, 1)] = g.cc[g.at(3, 1, 1)] = 1.0f;
    g.fix(1, 2, 1, 4.0);
    g.h[g.at(2, 1, 1)] = 3.0;
    SolverRun r(g, Which::SIP, sip_input(10, 5, 1.0f, 1e-4f, 0, 0.01f, 1));
    // 7 is neither of the flag's usual values 0 and 1, so finding it afterwards shows that the
    // failing call did not write the flag.
    r.sim().CONVFLG = 7;
    r.sim().ITERNUM = 1;
    r.call(r.sim().HNEW(), r.sim().HCLOSE, r.sim().RCLOSE, vld::SolvePass::Flow);
    EXPECT_EQ(r.sim().IFAIL, 1);
    EXPECT_EQ(r.sim().CONVFLG, 7);
    // The whole array is compared: cells that could be solved must not keep a partial change
    // either.
    EXPECT_EQ(r.heads(), g.h);
    const std::string message =
        " \n"
        " DIVIDE BY 0 IN SIP AT LAYER  1,  ROW   1,  COLUMN   2\n"
        " THIS CAN OCCUR WHEN A CELL IS CONNECTED TO THE REST OF\n"
        " THE MODEL THROUGH A SINGLE CONDUCTANCE BRANCH.  CHECK\n"
        " FOR THIS SITUATION AT THE INDICATED CELL.\n";
    EXPECT_EQ(r.error_file(), message);
    EXPECT_NE(r.listing().find(message), std::string::npos);
}

TEST(SIP5, DefaultsFreeFormatAndSensitivityPrintMode) {
    const Grid g = one_cell_between_heads();
    SolverRun r(g, Which::SIP, "4 3\n0.0 1e-4 0 0.02 0\n", 1);
    EXPECT_EQ(r.sim().MXITER, 4);
    EXPECT_EQ(r.sim().sip.SIPNPARAM, 3);
    EXPECT_EQ(r.sim().sip.SIPACCEL, 1.0f);  // 0 becomes 1
    EXPECT_EQ(r.sim().sip.SIPPRINT, 999);   // 0 becomes 999
    // A converging sensitivity solution prints nothing; one that fails
    // prints the table alone.
    const std::string start = r.listing();
    std::vector<double> hs(3, 0.0);
    // The middle cell lies between 0 and 2 with equal conductances, so its sensitivity is 1.
    hs[2] = 2.0;
    ASSERT_TRUE(r.solve(vld::SolvePass::Sensitivity, hs.data()).converged);
    EXPECT_EQ(hs[1], 1.0);
    EXPECT_EQ(r.listing(), start);
    r.sim().ITERNUM = 4;  // the last iteration
    hs[2] = 4.0;
    // The absolute head change cannot be as small as a closure of -1, so this call cannot
    // converge, and ITERNUM = MXITER makes it the last one.
    r.call(hs.data(), -1.0f, 0.0f, vld::SolvePass::Sensitivity);
    const std::string added = r.listing().substr(start.size());
    EXPECT_EQ(added.find("ITERATIONS FOR TIME STEP"), std::string::npos);
    EXPECT_NE(added.find(" MAXIMUM HEAD CHANGE FOR EACH ITERATION:"), std::string::npos);
}
