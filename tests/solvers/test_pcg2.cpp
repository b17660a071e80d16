// The conjugate-gradient solver: its reports, the cut of unconnected cells,
// damping, the outer-iteration closure rule and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solvers/solver_harness.hpp"

using namespace vtest;

namespace {

std::string pcg_input(int mxiter, int iter1, int prec, float hclose, float rclose, int polyb = 0, int print = 1,
                      int mute = 0, float damp = 1.0f) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "# PCG test\n%10d%10d%10d\n%10.3e%10.3e%10.3f%10d%10d%10d%10.3f\n", mxiter, iter1,
                  prec, hclose, rclose, 1.0, polyb, print, mute, damp);
    return buf;
}

// One active cell between specified heads 10 and 20, conductance 1 on both
// sides, starting head 0: the first inner iteration lands exactly on 15.
Grid one_cell_between_heads() {
    Grid g(3, 1, 1);
    g.cr[0] = g.cr[1] = 1.0f;
    g.fix(1, 1, 1, 10.0);
    g.fix(3, 1, 1, 20.0);
    return g;
}

}  // namespace

TEST(PCG2, AllocateAndReadReportsOnTheGlobalFile) {
    SolverRun r(one_cell_between_heads(), Which::PCG, pcg_input(5, 10, 1, 1e-4f, 1e-3f));
    const std::string expected =
        " \n"
        " PCG2 -- CONJUGATE GRADIENT SOLUTION PACKAGE, VERSION 2.4, 12/29/98\n"
        " # PCG test\n"
        " MAXIMUM OF      5 CALLS OF SOLUTION ROUTINE\n"
        " MAXIMUM OF     10 INTERNAL ITERATIONS PER CALL TO SOLUTION ROUTINE\n"
        " MATRIX PRECONDITIONING TYPE :    1\n"
        "        106 ELEMENTS IN X ARRAY ARE USED BY PCG\n"
        "        350 ELEMENTS IN IX ARRAY ARE USED BY PCG\n"
        "         12 ELEMENTS IN Z ARRAY ARE USED BY PCG\n"
        " \n\n\n"
        "                                    SOLUTION BY THE CONJUGATE-GRADIENT METHOD\n"
        "                                   -------------------------------------------\n"
        "                    MAXIMUM NUMBER OF CALLS TO PCG ROUTINE =        5\n"
        "                        MAXIMUM ITERATIONS PER CALL TO PCG =       10\n"
        "                               MATRIX PRECONDITIONING TYPE =        1\n"
        "        RELAXATION FACTOR (ONLY USED WITH PRECOND. TYPE 1) =    0.10000E+01\n"
        " PARAMETER OF POLYNOMIAL PRECOND. = 2 (2) OR IS CALCULATED :        0\n"
        "                         HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-03\n"
        "                     RESIDUAL CHANGE CRITERION FOR CLOSURE =    0.10000E-02\n"
        "            PCG HEAD AND RESIDUAL CHANGE PRINTOUT INTERVAL =        1\n"
        "     PRINTING FROM SOLVER IS LIMITED(1) OR SUPPRESSED (>1) =        0\n"
        "                                         DAMPING PARAMETER =    0.10000E+01\n";
    EXPECT_EQ(r.listing(), expected);
    EXPECT_EQ(r.sim().TYPEREW[vld::slot::PCG], 0);
    EXPECT_EQ(r.sim().MXITER, 5);
    EXPECT_FLOAT_EQ(r.sim().HCLOSE, 1e-4f);
    EXPECT_FLOAT_EQ(r.sim().RCLOSE, 1e-3f);
}

TEST(PCG2, ReportOfAStepListsEveryInnerIterationExactly) {
    // Call 1: the first inner iteration moves the head by 15 and leaves no
    // residual; the second changes nothing and closes the inner loop, but a
    // call converges only in its first inner iteration. Call 2 converges at
    // once.
    SolverRun r(one_cell_between_heads(), Which::PCG, pcg_input(5, 10, 1, 1e-4f, 1e-3f));
    const SolveResult s = r.solve();
    ASSERT_TRUE(s.converged);
    EXPECT_EQ(s.iterations, 2);
    EXPECT_EQ(r.heads()[1], 15.0);
    const std::string dashes(75, '-');
    const std::string expected =
        " \n \n"
        "     2 CALLS TO PCG ROUTINE FOR TIME STEP   1 IN STRESS PERIOD    1\n"
        "     3 TOTAL ITERATIONS\n"
        " \n"
        " MAXIMUM HEAD CHANGE FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):\n"
        "\n"
        "    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE    HEAD CHANGE \n"
        "   LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL\n"
        " " +
        dashes +
        "\n"
        "  1   15.00      0  0.0000E+00  1  0.0000E+00\n"
        "   (  1,  1,  2)  (  0,  0,  0)  (  0,  0,  0)\n"
        " \n"
        " MAXIMUM RESIDUAL FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):\n"
        "\n"
        "    RESIDUAL       RESIDUAL       RESIDUAL       RESIDUAL       RESIDUAL    \n"
        "   LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL  LAYER,ROW,COL\n"
        " " +
        dashes +
        "\n"
        "  1  0.0000E+00  0  0.0000E+00  1  0.0000E+00\n"
        "   (  0,  0,  0)  (  0,  0,  0)  (  0,  0,  0)\n"
        " \n"
        " \n";
    const std::string listing = r.listing();
    const std::size_t at = listing.find("                                         DAMPING PARAMETER");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(listing.substr(listing.find('\n', at) + 1), expected);
    EXPECT_EQ(r.sim().pcg.PCGITOT, 0);  // reset after the report
}

TEST(PCG2, HistoryLayoutsByLimitationAndGridWidth) {
    // Seven entries: two groups of five; the short history shows the last
    // ITER1 = 3 of them; grids of 1000 or more columns widen only the
    // head-change table of the full history.
    vld::Units io;
    vtest::Sandbox box;
    ASSERT_TRUE(io.open(9, box.path("h.txt"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
    const float hmax[7] = {1.5f, -0.25f, 0.125f, 2.0e-3f, -1.0e-4f, 5.0e-5f, 0.0f};
    const float rmax[7] = {10.0f, 2.0f, -1.0f, 0.5f, 0.25f, 0.125f, 0.0625f};
    std::int32_t loc[21], first[7] = {1, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 7; ++i) {
        loc[3 * i] = 1;
        loc[3 * i + 1] = i + 1;
        loc[3 * i + 2] = 1000 + i;
    }
    vld::SPCG2P(io, hmax, loc, rmax, loc, 3, 7, 3, 9, 2, 2.0f, first, 0, 1500, 10);
    vld::SPCG2P(io, hmax, loc, rmax, loc, 3, 7, 3, 9, 1, 2.0f, first, -1, 10, 10);
    io.flush_all();
    const std::vector<std::string> l = box.lines("h.txt");
    ASSERT_EQ(l.size(), 44u);
    EXPECT_EQ(l[0], " ");
    EXPECT_EQ(l[1], " B OF THE POLYNOMIAL PRECONDITIONING METHOD:   0.2000E+01");
    EXPECT_EQ(l[3], " MAXIMUM HEAD CHANGE FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):");
    // Wide grid: (5(4X,I1,G12.4,2X)), the trailing 2X of a record writes nothing.
    EXPECT_EQ(l[8], "    1   1.500          0 -0.2500          0  0.1250          1  0.2000E-02      0 -0.1000E-03");
    EXPECT_EQ(l[9], "   (  1,    1, 1000)  (  1,    2, 1001)  (  1,    3, 1002)  (  1,    4, 1003)  (  1,    5, 1004)");
    EXPECT_EQ(l[10], "    0  0.5000E-04      1  0.0000E+00");
    EXPECT_EQ(l[11], "   (  1,    6, 1005)  (  1,    7, 1006)");
    // The residual table keeps three-digit fields (which overflow here).
    EXPECT_EQ(l[13], " MAXIMUM RESIDUAL FOR EACH ITERATION (1 INDICATES THE FIRST INNER ITERATION):");
    EXPECT_EQ(l[18], "  1   10.00      0   2.000      0  -1.000      1  0.5000      0  0.2500    ");
    EXPECT_EQ(l[19], "   (  1,  1,***)  (  1,  2,***)  (  1,  3,***)  (  1,  4,***)  (  1,  5,***)");
    EXPECT_EQ(l[21], "   (  1,  6,***)  (  1,  7,***)");
    EXPECT_EQ(l[22], " ");
    EXPECT_EQ(l[23], " ");
    // Short history: entries 5 to 7 (the last ITER1 = 3), no B line (type 1).
    EXPECT_EQ(l[25], " MAXIMUM HEAD CHANGE FOR LAST ITER1 ITERATIONS");
    EXPECT_EQ(l[26], " (1 INDICATES THE FIRST INNER ITERATION):");
    EXPECT_EQ(l[31], "  0 -0.1000E-03  0  0.5000E-04  1  0.0000E+00");
    EXPECT_EQ(l[32], "   (  1,  5,***)  (  1,  6,***)  (  1,  7,***)");
    EXPECT_EQ(l[34], " MAXIMUM RESIDUAL FOR LAST ITER1 ITERATIONS");
    EXPECT_EQ(l[40], "  0  0.2500      0  0.1250      1  0.6250E-01");
}

TEST(PCG2, StartingHeadsThatSatisfyEveryEquationConvergeWithOneCall) {
    // Zero residual everywhere gives zero curvature in the first inner
    // iteration: with MXITER = 1 that is a solution, not a failure.
    for (int prec : {1, 2}) {
        Grid g(6, 2, 1);
        for (std::size_t n = 0; n < g.cells(); ++n) {
            g.cr[n] = 2.0f;
            g.cc[n] = 3.0f;
            g.h[n] = 5.0;
        }
        g.fix(1, 1, 1, 5.0);
        g.fix(6, 2, 1, 5.0);
        SolverRun r(g, Which::PCG, pcg_input(1, 20, prec, 1e-6f, 1e-6f));
        const SolveResult s = r.solve();
        EXPECT_TRUE(s.converged) << "preconditioner " << prec;
        EXPECT_FALSE(s.failed);
        EXPECT_EQ(r.heads(), g.h);
        EXPECT_EQ(r.listing().find("CONJUGATE-GRADIENT METHOD FAILED"), std::string::npos);
    }
}

TEST(PCG2, ZeroCurvatureWithAResidualLeftFailsWithOneCall) {
    // Two cells joined only to each other, both fed: the scaled matrix has
    // the null vector (1, 1) and the residual lies along it, so the search
    // direction has zero curvature while the residual is not zero. (A
    // conductance of 4 makes the scaling exact: d = 2.)
    Grid g(2, 1, 1);
    g.cr[0] = 4.0f;
    g.rightside[0] = g.rightside[1] = 1.0f;
    SolverRun r(g, Which::PCG, pcg_input(1, 20, 2, 1e-6f, 1e-6f));
    const SolveResult s = r.solve();
    EXPECT_TRUE(s.failed);
    EXPECT_EQ(r.sim().IFAIL, 1);
    EXPECT_EQ(r.sim().CONVFLG, 0);
    const std::string message =
        "\n CONJUGATE-GRADIENT METHOD FAILED.\n SET MXITER GREATER THAN ONE AND TRY AGAIN.  STOP EXECUTION\n";
    EXPECT_EQ(r.error_file(), message);
    EXPECT_NE(r.listing().find(message), std::string::npos);
}

TEST(PCG2, ADiagonalThatIsNotNegativeStopsTheScaledSolveCleanly) {
    // HEADCOEF larger than the sum of the conductances: no square root for
    // the scaling. The solver reports its non-dominance failure and leaves
    // every number finite.
    Grid g = one_cell_between_heads();
    g.hc[1] = 5.0f;
    g.h[1] = 1.0;
    SolverRun r(g, Which::PCG, pcg_input(3, 20, 2, 1e-6f, 1e-6f));
    const SolveResult s = r.solve();
    EXPECT_TRUE(s.failed);
    const std::string message =
        "\n MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT.  CHECK INPUT FILES.\n -- STOP EXECUTION (PCG2AP)\n";
    EXPECT_EQ(r.error_file(), message);
    EXPECT_NE(r.listing().find(message), std::string::npos);
    vld::Simulation& sim = r.sim();
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(std::isfinite(sim.HNEW()[n]));
        EXPECT_TRUE(std::isfinite(sim.BUFF()[n]));
    }
    EXPECT_EQ(sim.HEADCOEF()[1], 5.0f);  // restored
    EXPECT_EQ(sim.HNEW()[1], 1.0);       // not scaled
}

TEST(PCG2, PivotsOfBothSignsStopTheIncompleteCholeskySolve) {
    // The second cell's full diagonal is positive: every pivot it gets has
    // the wrong sign however far the diagonal increment grows.
    Grid g(4, 1, 1);
    g.cr[0] = g.cr[1] = g.cr[2] = 1.0f;
    g.hc[2] = 5.0f;
    g.fix(1, 1, 1, 10.0);
    g.fix(4, 1, 1, 20.0);
    SolverRun r(g, Which::PCG, pcg_input(3, 20, 1, 1e-6f, 1e-6f));
    const SolveResult s = r.solve();
    EXPECT_TRUE(s.failed);
    EXPECT_NE(r.error_file().find("MATRIX IS SEVERELY NON-DIAGONALLY DOMINANT"), std::string::npos);
}

// The pivots of the modified incomplete Cholesky factor, formed as
//   D(n) = a(n) - sum C^2/D(m) - PCGRELAX * sum (C/D(m)) * F(m)
// over the lower neighbours m (left, back, above) that have a pivot, each
// term in double precision and the pivot stored in single precision; F(m)
// is the sum of m's two other forward conductances.
std::vector<float> mic_pivots(const Grid& g, double relax) {
    std::vector<float> d(g.cells(), 0.0f);
    const std::size_t nc = static_cast<std::size_t>(g.nc), nrc = nc * static_cast<std::size_t>(g.nr);
    for (int k = 1; k <= g.nl; ++k)
        for (int i = 1; i <= g.nr; ++i)
            for (int j = 1; j <= g.nc; ++j) {
                const std::size_t n = g.at(j, i, k);
                if (g.ib[n] <= 0) continue;
                const bool below = k < g.nl;
                double a = g.hc[n];
                if (i > 1) a -= g.cc[n - nc];
                if (i < g.nr) a -= g.cc[n];
                if (j > 1) a -= g.cr[n - 1];
                if (j < g.nc) a -= g.cr[n];
                if (k > 1) a -= g.cv[n - nrc];
                if (below) a -= g.cv[n];
                double squares = 0.0, fill = 0.0;
                auto lower = [&](bool exists, std::size_t m, double c, double other) {
                    if (!exists || d[m] == 0.0f) return;
                    squares += c * c / d[m];
                    fill += (c / d[m]) * other;
                };
                if (j > 1) lower(true, n - 1, g.cr[n - 1], double{g.cc[n - 1]} + (below ? g.cv[n - 1] : 0.0f));
                if (i > 1) lower(true, n - nc, g.cc[n - nc], double{g.cr[n - nc]} + (below ? g.cv[n - nc] : 0.0f));
                if (k > 1) lower(true, n - nrc, g.cv[n - nrc], double{g.cr[n - nrc]} + g.cc[n - nrc]);
                d[n] = static_cast<float>(a - squares - relax * fill);
            }
    return d;
}

TEST(PCG2, IncompleteCholeskyPivotsFollowTheirFormulaToTheLastBit) {
    // A steady model with conductances of two decimals, as they are
    // entered, and specified heads on one edge. With the relaxation factor 1
    // the pivots keep the row sums, which puts some of them on the midpoint
    // of two single-precision values: there the stored pivot depends on every
    // operation of the formula (in this field C*(C/D(m)) in place of
    // C^2/D(m) changes 19 of them).
    Grid g(7, 5, 3);
    Lcg rnd(740);
    auto two_decimals = [&] { return static_cast<float>(std::round((0.5 + 3.0 * rnd.uniform()) * 100.0) / 100.0); };
    for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 7; ++j) {
                const std::size_t n = g.at(j, i, k);
                if (j < 7) g.cr[n] = two_decimals();
                if (i < 5) g.cc[n] = two_decimals();
                if (k < 3) g.cv[n] = two_decimals();
                g.rightside[n] = -0.3f;
            }
    for (int i = 1; i <= 5; ++i) g.fix(7, i, 1, 5.0);
    SolverRun r(g, Which::PCG, pcg_input(2, 1, 1, 1e-6f, 1e-6f, 0, 1, 2));
    vld::Simulation& sim = r.sim();
    sim.ITERNUM = 1;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    ASSERT_EQ(sim.IFAIL, 0);
    const std::vector<float> expected = mic_pivots(g, 1.0);
    const float* pivots = sim.X.ptr(sim.pcg.PCGDIAG);
    for (std::size_t n = 0; n < g.cells(); ++n) EXPECT_EQ(pivots[n], expected[n]) << "cell " << n;
}

TEST(PCG2, PolynomialCoefficientsScaleThePowersOfTheBound) {
    // C2 = 1.6875 B^2 and C3 = 0.46875 B^3 with the powers formed first: for
    // these bounds scaling B before squaring (or cubing) rounds differently.
    for (const float B : {1.1113f, 1.4823f, 1.7791f}) {
        const vld::PolynomialCoefficients c = vld::polynomial_coefficients(B);
        EXPECT_EQ(c.C1, 2.25f * B) << B;
        EXPECT_EQ(c.C2, 1.6875f * (B * B)) << B;
        EXPECT_EQ(c.C3, 0.46875f * ((B * B) * B)) << B;
    }
    EXPECT_EQ(vld::polynomial_coefficients(2.0f).C3, 3.75f);
}

TEST(PCG2, UnconnectedCellsAreCutOutOfTheEquations) {
    // Column 3 (active) and column 4 (specified head) have no conductance
    // and no head coefficient: both become inactive, keep their heads, lose
    // HEADCOEF and RIGHTSIDE and are named once in the listing. Column 5 has
    // no conductance either but a head coefficient of -2: it keeps its own
    // equation, -2 h = -6, with either preconditioner.
    for (int prec : {1, 2}) {
        SCOPED_TRACE(prec);
        Grid g(5, 1, 1);
        g.cr[0] = 1.0f;
        g.cc[0] = g.cc[1] = g.cc[2] = g.cc[3] = g.cc[4] = 7.0f;  // last row: no connection
        g.fix(1, 1, 1, 10.0);
        g.fix(4, 1, 1, 3.0);
        g.h[2] = 1.5;
        g.hc[2] = 0.0f;
        g.rightside[2] = 2.0f;
        g.hc[4] = -2.0f;
        g.rightside[4] = -6.0f;
        SolverRun r(g, Which::PCG, pcg_input(50, 30, prec, 1e-6f, 1e-6f));
        ASSERT_TRUE(r.solve().converged);
        ASSERT_TRUE(r.solve().converged);  // a later step finds the cells already cut
        vld::Simulation& sim = r.sim();
        EXPECT_EQ(sim.IBOUND()[2], 0);
        EXPECT_EQ(sim.IBOUND()[3], 0);
        EXPECT_EQ(sim.HNEW()[2], 1.5);
        EXPECT_EQ(sim.HNEW()[3], 3.0);
        EXPECT_EQ(sim.RIGHTSIDE()[2], 0.0f);
        EXPECT_NEAR(sim.HNEW()[1], 10.0, 1e-5);
        EXPECT_EQ(sim.IBOUND()[4], 1);
        EXPECT_NEAR(sim.HNEW()[4], 3.0, 1e-6);
        for (int n = 0; n < 5; ++n) EXPECT_EQ(sim.CC()[n], 0.0f);
        std::vector<std::string> named;
        for (const std::string& l : r.listing_lines())
            if (l.find("MADE INACTIVE BY PCG") != std::string::npos) named.push_back(l);
        const std::string why = " MADE INACTIVE BY PCG BECAUSE ALL CONDUCTANCES TO NODE AND ITS HEAD COEFFICIENT ARE 0";
        EXPECT_EQ(named, (std::vector<std::string>{" NODE (LAYER,ROW,COL)   1   1   3" + why,
                                                   " NODE (LAYER,ROW,COL)   1   1   4" + why}));
    }
}

TEST(PCG2, DampingMovesHeadsPartWayFromTheStartOfTheCall) {
    // Three inner iterations that cannot close: the same iterates with and
    // without damping, so the damped heads lie half way.
    Grid g(8, 6, 1);
    Lcg rnd(3);
    for (std::size_t n = 0; n < g.cells(); ++n) {
        g.cr[n] = static_cast<float>(1.0 + 4.0 * rnd.uniform());
        g.cc[n] = static_cast<float>(1.0 + 4.0 * rnd.uniform());
        g.rightside[n] = -0.1f;
    }
    for (int i = 1; i <= 6; ++i) g.fix(1, i, 1, 10.0);
    auto one_call = [&](float damp) {
        SolverRun r(g, Which::PCG, pcg_input(5, 3, 1, 1e-12f, 1e-12f, 0, 1, 2, damp));
        r.sim().ITERNUM = 1;
        r.call(r.sim().HNEW(), r.sim().HCLOSE, r.sim().RCLOSE, vld::SolvePass::Flow);
        EXPECT_EQ(r.sim().CONVFLG, 0);
        return r.heads();
    };
    const std::vector<double> full = one_call(1.0f), half = one_call(0.5f);
    for (std::size_t n = 0; n < g.cells(); ++n) EXPECT_NEAR(half[n], 0.5 * (full[n] + g.h[n]), 1e-12) << n;
}

TEST(PCG2, ACallConvergesOnlyWhenItsFirstInnerIterationCloses) {
    Grid g(10, 10, 1);
    for (std::size_t n = 0; n < g.cells(); ++n) {
        g.cr[n] = g.cc[n] = 1.0f;
        g.rightside[n] = -0.01f;
    }
    g.fix(1, 1, 1, 0.0);
    SolverRun r(g, Which::PCG, pcg_input(10, 50, 1, 1e-4f, 1e-4f, 0, 1, 2));
    vld::Simulation& sim = r.sim();
    sim.ITERNUM = 1;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    EXPECT_EQ(sim.CONVFLG, 0);
    const int first_call = sim.pcg.PCGITOT;
    EXPECT_GT(first_call, 2);
    sim.ITERNUM = 2;
    r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
    EXPECT_EQ(sim.CONVFLG, 1);
    const std::int32_t* first = sim.IX.ptr(sim.pcg.PCGFIRST);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(first[first_call], 1);  // the first inner iteration of call 2
}

TEST(PCG2, PolynomialPreconditionerWithGivenAndComputedBoundSolvesTheSystem) {
    Grid g(12, 9, 2);
    Lcg rnd(11);
    for (std::size_t n = 0; n < g.cells(); ++n) {
        g.cr[n] = static_cast<float>(std::exp(3.0 * rnd.uniform()));
        g.cc[n] = static_cast<float>(std::exp(3.0 * rnd.uniform()));
        g.cv[n] = 0.3f;
        g.rightside[n] = -0.2f;
    }
    for (int i = 1; i <= 9; ++i) g.fix(12, i, 2, 4.0);
    const std::vector<double> exact = dense_solve(g);
    for (int polyb : {2, 0}) {
        SolverRun r(g, Which::PCG, pcg_input(30, 100, 2, 1e-6f, 1e-6f, polyb, 1, 2));
        ASSERT_TRUE(r.solve().converged) << polyb;
        EXPECT_LT(max_abs_difference(r.heads(), exact), 5e-6) << polyb;
        if (polyb == 2)
            EXPECT_EQ(r.sim().pcg.B, 2.0f);
        else
            EXPECT_GT(r.sim().pcg.B, 1.0f);
        // The scaling is undone: HEADCOEF and the conductances are as given.
        for (std::size_t n = 0; n < g.cells(); ++n) EXPECT_EQ(r.sim().HEADCOEF()[n], 0.0f);
        EXPECT_NEAR(r.sim().CR()[5], g.cr[5], 1e-6 * g.cr[5]);
    }
}

TEST(PCG2, SensitivitySolvesAreSilentUnlessTheyFail) {
    const Grid g = one_cell_between_heads();
    SolverRun r(g, Which::PCG, pcg_input(5, 10, 1, 1e-4f, 1e-3f));
    const std::string before = r.listing();
    std::vector<double> hsens(3, 0.0);
    hsens[0] = 1.0;
    const SolveResult s = r.solve(vld::SolvePass::Sensitivity, hsens.data());
    ASSERT_TRUE(s.converged);
    EXPECT_EQ(hsens[1], 0.5);
    EXPECT_EQ(r.sim().HNEW()[1], 0.0);  // the flow heads are not touched
    EXPECT_EQ(r.listing(), before);
    // A sensitivity solution that fails prints the full history alone.
    SolverRun f(g, Which::PCG, pcg_input(1, 1, 1, 1e-4f, -1.0f));
    const std::string start = f.listing();
    std::vector<double> h2(3, 0.0);
    h2[0] = 1.0;
    EXPECT_FALSE(f.solve(vld::SolvePass::Sensitivity, h2.data()).converged);
    const std::string added = f.listing().substr(start.size());
    EXPECT_EQ(added.find("CALLS TO PCG ROUTINE"), std::string::npos);
    EXPECT_NE(added.find("MAXIMUM HEAD CHANGE FOR EACH ITERATION"), std::string::npos);
}

TEST(PCG2, FreeFormatInputAndInputErrors) {
    const Grid g = one_cell_between_heads();
    {
        SolverRun r(g, Which::PCG, "7 12 2\n1e-3, 2e-3, 0.97, 2, 0, 1, -3\n", 1);
        const vld::Simulation& s = r.sim();
        EXPECT_EQ(s.MXITER, 7);
        EXPECT_EQ(s.pcg.ITER1, 12);
        EXPECT_EQ(s.pcg.PCGPREC, 2);
        EXPECT_FLOAT_EQ(s.HCLOSE, 1e-3f);
        EXPECT_FLOAT_EQ(s.RCLOSE, 2e-3f);
        EXPECT_EQ(s.pcg.PCGPOLYB, 2);
        EXPECT_EQ(s.pcg.PCGPRINT, 999);  // 0 becomes 999
        EXPECT_EQ(s.pcg.PCGDAMP, 1.0f);  // not above 0 becomes 1
        EXPECT_EQ(s.pcg.PCGMUTE, 1);
        EXPECT_NE(r.listing().find("                                                     THE MATRIX WILL BE SCALED"),
                  std::string::npos);
    }
    struct Case {
        const char* input;
        const char* message;
    } cases[] = {
        {"         0        10         1\n", "MXITER MUST BE AT LEAST 1"},
        {"         5         0         1\n", "ITER1 MUST BE AT LEAST 1"},
        {"         5        10         3\n", "THE PRECONDITIONING TYPE (PCGPREC) MUST BE 1 OR 2"},
        {"         5        10         1\n    0.0001     0.001       1.0         x         2         0       1.0\n",
         "ERROR READING ITEM 2 OF THE PCG FILE ON UNIT   30"},
        {"         5        10         1\n", "ERROR READING ITEM 2 OF THE PCG FILE ON UNIT   30"},
    };
    // Each stops the run after a message that names the unit, the file and
    // what is wrong, with nothing more on the screen.
    for (const Case& c : cases) {
        vtest::Sandbox box;
        vld::Run run;
        vld::Simulation sim(run);
        sim.NUMCOL = 3;
        sim.NUMROW = sim.NUMLAY = 1;
        sim.NUMCELL = 3;
        sim.IUGLOB = sim.IULIST = 7;
        ASSERT_TRUE(sim.io.open(7, box.path("l"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
        box.write("in", c.input);
        ASSERT_TRUE(sim.io.open(30, box.path("in"), vld::FileStatus::Old, vld::FileForm::Formatted).ok);
        sim.TYPEUNIT[vld::slot::PCG] = 30;
        try {
            vld::PCG2ALG(sim, sim.pcg);
            sim.X.allocate(sim.X.used());
            sim.Z.allocate(sim.Z.used());
            sim.IX.allocate(sim.IX.used());
            vld::PCG2RPG(sim, sim.pcg);
            ADD_FAILURE() << "no stop for " << c.input;
        } catch (const vld::StopRun& stop) {
            EXPECT_EQ(stop.message, " ");
        }
        sim.io.flush_all();
        const std::string text = box.read("l");
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(text.find(box.path("in")), std::string::npos) << text;
    }
}
