// The D4 direct solver: orderings and numbering, elimination, the three
// iteration modes, reuse of the elimination and its failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solvers/solver_harness.hpp"

using namespace vtest;

namespace {

// Builds the text of a D4 input file: a comment line, then the iteration limit with three array
// sizes, then the elimination and print settings. SolverRun has the solver read it during
// construction, so the tests can check the derived sizes before a solve, then run solve() or
// single calls and compare heads with dense_solve and reports with the listing. A zero size lets
// the solver derive its own, while a positive one is a limit that a solve can exceed.
std::string de4_input(int itmax, int mxup, int mxlow, int mxbw, int ifreq, int prflg, float accel, float hclose,
                      int print) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "# D4 test\n%d %d %d %d\n%d %d %g %g %d\n", itmax, mxup, mxlow, mxbw, ifreq, prflg,
                  accel, hclose, print);
    return buf;
}

// A 3-D grid with heterogeneous conductances, storage, a specified-head
// face, an inactive cell and sources.
Grid block(int nc, int nr, int nl, std::uint32_t seed) {
    Grid g(nc, nr, nl);
    Lcg rnd(seed);
    for (std::size_t n = 0; n < g.cells(); ++n) {
        g.cr[n] = static_cast<float>(0.5 + 5.0 * rnd.uniform());
        g.cc[n] = static_cast<float>(0.5 + 5.0 * rnd.uniform());
        g.cv[n] = static_cast<float>(0.1 + 2.0 * rnd.uniform());
        g.hc[n] = -0.2f;
        // Without flow between cells, -0.2 h = -0.6 - u gives h = 3 + 5u, so storage holds a cell
        // at its starting head of 3 and the random part u in the right-hand side acts as a source
        // that raises it.
        g.rightside[n] = static_cast<float>(-0.2 * 3.0 - rnd.uniform());
        g.h[n] = 3.0;
    }
    for (int k = 1; k <= nl; ++k)
        for (int i = 1; i <= nr; ++i) g.fix(1, i, k, 5.0 + i);
    // This is column nc-1 of the last row and layer; with nc = 2 it falls on column 1 and replaces
    // a specified head set just above. Its conductances stay, so dense_solve treats its head as
    // known in the neighbours' equations, and heads compared with that reference must come from
    // the same treatment.
    if (g.cells() > 3) g.ib[g.cells() - 2] = 0;
    return g;
}

}  // namespace

// Construction alone sets the ordering and sizes, so these grids need no conductances and no
// solve. The default band size is the product of the two smaller grid counts plus 1: 5 x 4 x 2
// gives 4 * 2 + 1 = 9. The table also pins ties, such as 4 x 4 x 4 taking code 1.
TEST(DE45, OrderingFollowsTheGridCounts) {
    struct Case {
        int nc, nr, nl, code, mxbw, width;
    } cases[] = {
        {4, 4, 4, 1, 17, 7}, {5, 5, 2, 1, 11, 7}, {5, 2, 5, 3, 11, 7}, {5, 4, 2, 1, 9, 7}, {4, 5, 2, 2, 9, 7},
        {5, 2, 4, 3, 9, 7},  {3, 2, 4, 4, 7, 7},  {2, 5, 4, 5, 9, 7},  {2, 3, 4, 6, 7, 7}, {6, 3, 1, 1, 4, 5},
        {3, 6, 1, 2, 4, 5},  {6, 1, 3, 3, 4, 5},  {2, 1, 3, 4, 3, 5},
    };
    for (const Case& c : cases) {
        SolverRun r(Grid(c.nc, c.nr, c.nl), Which::DE4, de4_input(1, 0, 0, 0, 1, 0, 1.0f, 0.01f, 1));
        const vld::De45& d = r.sim().de4;
        EXPECT_EQ(d.D4ORDER, c.code) << c.nc << "x" << c.nr << "x" << c.nl;
        EXPECT_EQ(d.MXBW, c.mxbw) << c.nc << "x" << c.nr << "x" << c.nl;
        // A neighbour list holds its own length first and then the neighbours: 1 + 6 entries when
        // all three counts exceed 1, and 1 + 4 when one of them is 1.
        EXPECT_EQ(d.D4WIDTH, c.width) << c.nc << "x" << c.nr << "x" << c.nl;
        const int ncell = c.nc * c.nr * c.nl;
        // The upper part gets the larger half, because a grid with an odd number of cells has one
        // more cell on the odd planes: 3 cells give (3 - 1) / 2 + 1 = 2 upper and 1 lower.
        EXPECT_EQ(d.MXUP, (ncell - 1) / 2 + 1);
        EXPECT_EQ(d.MXLOW, ncell - d.MXUP);
    }
}

TEST(DE45, EveryOrderingNumbersOddPlanesFirstWithAscendingNeighbourLists) {
    // One grid per ordering code; each solved in one direct step, equal to
    // the dense solve to single-precision rounding.
    const int grids[6][3] = {{5, 4, 2}, {4, 5, 2}, {5, 2, 4}, {3, 2, 4}, {2, 5, 4}, {2, 3, 4}};
    for (int code = 1; code <= 6; ++code) {
        const int nc = grids[code - 1][0], nr = grids[code - 1][1], nl = grids[code - 1][2];
        const Grid g = block(nc, nr, nl, 100u + code);
        SolverRun r(g, Which::DE4, de4_input(1, 0, 0, 0, 1, 2, 1.0f, 0.01f, 1));
        vld::Simulation& sim = r.sim();
        // The later checks describe the ordering named by code, so a grid that picked another one
        // must end the test here.
        ASSERT_EQ(sim.de4.D4ORDER, code);
        const SolveResult s = r.solve();
        ASSERT_TRUE(s.converged);
        const std::vector<double> exact = dense_solve(g);
        double largest_change = 0.0;
        for (std::size_t n = 0; n < g.cells(); ++n)
            largest_change = std::max(largest_change, std::fabs(exact[n] - g.h[n]));
        // The bound scales with the largest change from the starting heads, so that one factor
        // serves all six grids whatever the size of their solutions.
        EXPECT_LT(max_abs_difference(r.heads(), exact), 4e-6 * largest_change) << "code " << code;

        const vld::De45& d = sim.de4;
        // D4EQN is indexed by cell in the grid's own order, column fastest, and holds 1-based
        // equation numbers. UPPERNBR is indexed by equation, with D4WIDTH entries for each one.
        const std::int32_t* eqn = sim.IX.ptr(d.D4EQN);
        const std::int32_t* nbr = sim.IX.ptr(d.UPPERNBR);
        int odd = 0, even = 0;
        for (int k = 1; k <= nl; ++k)
            for (int i = 1; i <= nr; ++i)
                for (int j = 1; j <= nc; ++j) {
                    const std::size_t c = g.at(j, i, k);
                    // Specified heads (-1) and inactive cells (0) alike have no equation, which
                    // the number 0 marks.
                    if (g.ib[c] <= 0) {
                        EXPECT_EQ(eqn[c], 0);
                        continue;
                    }
                    ((i + j + k) % 2 == 1 ? odd : even)++;
                    // Upper-part equations are numbered 1 to NUP and the lower part follows. A
                    // grid neighbour differs by 1 in exactly one index, so its plane sum i + j + k
                    // has the other parity and it belongs to the other part.
                    EXPECT_EQ(eqn[c] <= d.NUP, (i + j + k) % 2 == 1) << "code " << code;
                }
        EXPECT_EQ(d.NUP, odd);
        EXPECT_EQ(d.NLOW, even);
        for (int e = 1; e <= d.NUP; ++e) {
            const std::int32_t* list = nbr + static_cast<std::size_t>(e - 1) * d.D4WIDTH;
            // list[0] counts itself, so the neighbours are entries 1 to list[0] - 1, and an
            // equation without active neighbours has a count of 1 and skips the loop.
            for (int q = 1; q < list[0]; ++q) {
                EXPECT_GT(list[q], d.NUP) << "code " << code;  // couples only with the lower part
                if (q > 1) {
                    EXPECT_GT(list[q], list[q - 1]) << "code " << code << " equation " << e;
                }
            }
        }
    }
}

TEST(DE45, EmptyLowerOrUpperPartsAreSolvedWithinTheirArrays) {
    // A 1 x 1 x 1 grid: one upper-part equation, no lower part, no coupling.
    {
        Grid g(1, 1, 1);
        // With no neighbours the equation is HC * h = RIGHTSIDE, so h = -8 / -2 = 4, which is
        // exact in floating point.
        g.hc[0] = -2.0f;
        g.rightside[0] = -8.0f;
        SolverRun r(g, Which::DE4, de4_input(1, 0, 0, 0, 1, 0, 1.0f, 0.01f, 1));
        EXPECT_EQ(r.sim().de4.MXLOW, 0);
        ASSERT_TRUE(r.solve().converged);
        EXPECT_EQ(r.heads()[0], 4.0);
        EXPECT_NE(r.listing().find("\n       1 UPPER PART EQS.         0 LOWER PART EQS.    BAND WIDTH + 1 =    1\n"),
                  std::string::npos);
    }
    // Checkerboards of active cells between specified heads: on the odd
    // planes only (no lower part), on the even planes only (no upper part).
    for (int parity : {0, 1}) {
        Grid g(3, 3, 1);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const std::size_t n = g.at(j, i, 1);
                if (j < 3) g.cr[n] = 1.0f + j;
                if (i < 3) g.cc[n] = 2.0f + i;
                // The layer is 1, so i + j + 1 is the plane sum. Cells of the other parity become
                // specified heads, which leaves each active cell with known neighbours only and
                // its equation independent of the rest.
                if ((i + j + 1) % 2 != parity) g.fix(j, i, 1, 1.0 * i + 2.0 * j);
                g.rightside[n] = -1.0f;
            }
        SolverRun r(g, Which::DE4, de4_input(1, 0, 0, 0, 1, 0, 1.0f, 0.01f, 1));
        ASSERT_TRUE(r.solve().converged);
        EXPECT_LT(max_abs_difference(r.heads(), dense_solve(g)), 1e-5);
        // A 3 x 3 layer has 5 cells with an odd plane sum and 4 with an even one. No two active
        // cells touch, so the band is the diagonal alone and its width plus 1 is 1.
        const char* line = parity == 1 ? "       5 UPPER PART EQS.         0 LOWER PART EQS.    BAND WIDTH + 1 =    1"
                                       : "       0 UPPER PART EQS.         4 LOWER PART EQS.    BAND WIDTH + 1 =    1";
        EXPECT_NE(r.listing().find(line), std::string::npos) << parity;
    }
}

TEST(DE45, InputDefaultsAndReports) {
    // Item 1 with only the iteration limit; item 2 with a print flag out of
    // range, a negative acceleration and a zero print interval.
    SolverRun r(Grid(3, 1, 1), Which::DE4, "1\n2 7 -0.5 0.01 0\n");
    const vld::De45& d = r.sim().de4;
    // The input gives 7, -0.5 and 0 for the print flag, acceleration and print interval; each is
    // replaced by a default instead of stopping the run.
    EXPECT_EQ(d.D4PRFLG, 0);
    EXPECT_EQ(d.D4ACCEL, 1.0f);
    EXPECT_EQ(d.D4PRINT, 999);
    EXPECT_EQ(r.sim().MXITER, 1);
    const std::string expected =
        " \n"
        " DE45 -- D4 DIRECT SOLUTION PACKAGE, VERSION 5, 1/10/95  INPUT READ FROM UNIT   30\n"
        " MAXIMUM ITERATIONS (EXTERNAL OR INTERNAL) =  1\n"
        " MAXIMUM EQUATIONS IN UPPER PART OF [A]:      2\n"
        " MAXIMUM EQUATIONS IN LOWER PART OF [A]:      1\n"
        " MAXIMUM BAND WIDTH OF [AL] PLUS 1:    2\n"
        "         16 ELEMENTS IN X ARRAY ARE USED BY DE4\n"
        "         16 ELEMENTS IN IX ARRAY ARE USED BY DE4\n"
        " \n"
        "                     SOLUTION BY D4 DIRECT SOLVER WITH NO ITERATION\n"
        "                     ----------------------------------------------\n"
        "\n"
        " LINEAR PROBLEM -- [A] MATRIX ELIMINATED ONLY WHEN IT CHANGES -- IFREQ=2\n";
    // The whole listing is compared, so an extra or reordered line written during allocation or
    // reading also fails here. The sizes follow from 3 cells in a row: 2 upper, 1 lower and a band
    // of 1 * 1 + 1 = 2.
    EXPECT_EQ(r.listing(), expected);

    // With IFREQ 3 the iteration limit of 6 goes to the outer loop as MXITER and the solver makes
    // one inner pass per call, since the matrix is eliminated again each time the equations are
    // formed.
    SolverRun x(Grid(3, 1, 1), Which::DE4, "6 0 0 0\n3 1 0.9 0.001 5\n");
    EXPECT_EQ(x.sim().MXITER, 6);
    EXPECT_EQ(x.sim().de4.D4INNER, 1);
    EXPECT_NE(x.listing().find("                     SOLUTION BY D4 DIRECT SOLVER WITH EXTERNAL ITERATION\n"
                               "                     ----------------------------------------------------\n"
                               "\n"
                               " MAXIMUM ITERATIONS =  6\n"
                               " RELAXATION-ACCELERATION PARAMETER =  0.900000\n"
                               " HEAD CHANGE CRITERION FOR CLOSURE =    0.10000E-02\n"
                               " D4 PRINTOUT INTERVAL =   5\n"
                               " CONVERGENCE PRINTOUT WILL SHOW ONLY THE NUMBER OF ITERATIONS\n"
                               " NON-LINEAR PROBLEM -- [A] MATRIX ELIMINATED EVERY TIME EQUATIONS ARE REFORMULATED\n"),
              std::string::npos)
        << x.listing();
    try {
        // The input is read inside the constructor, so the stop leaves from there and the next
        // line is reached only if the value 4 was accepted.
        SolverRun bad(Grid(3, 1, 1), Which::DE4, "1\n4 0 1.0 0.01 1\n");
        ADD_FAILURE() << "IFREQ 4 accepted";
    } catch (const vld::StopRun& stop) {
        EXPECT_EQ(stop.message, " ");
    }
}

TEST(DE45, OneDirectSolvePerStepAlwaysConvergesAndReportsItsChange) {
    Grid g(3, 1, 1);
    // cr[0] joins columns 1 and 2, and cr[1] joins 2 and 3. The middle cell then satisfies (10 -
    // h) + (20 - h) = 0, so h = 15, a change of 15 from its starting head of 0.
    g.cr[0] = g.cr[1] = 1.0f;
    g.fix(1, 1, 1, 10.0);
    g.fix(3, 1, 1, 20.0);
    SolverRun r(g, Which::DE4, de4_input(1, 0, 0, 0, 1, 0, 1.0f, 0.01f, 1));
    // Reading the input already wrote its report to the listing; remembering that text lets the
    // check below look only at what the solve adds.
    const std::string before = r.listing();
    const SolveResult s = r.solve();
    EXPECT_TRUE(s.converged);  // a change of 15 against HCLOSE 0.01
    EXPECT_EQ(r.heads()[1], 15.0);
    // The only active cell is (1, 1, 2) with plane sum 4, an even plane, hence no upper equation
    // and one lower.
    EXPECT_EQ(
        r.listing().substr(before.size()),
        " \n       0 UPPER PART EQS.         1 LOWER PART EQS.    BAND WIDTH + 1 =    1\n"
        " \n MAXIMUM HEAD CHANGE IN TIME STEP   1 OF STRESS PERIOD    1 =     15.000     AT LAYER =  1, ROW =    1, "
        "COL=    2\n");
}

TEST(DE45, InternalAndExternalIterationReports) {
    const Grid g = block(6, 5, 2, 9);
    {
        // Internal: one call iterates on one elimination; acceleration 0.8
        // takes a few passes.
        SolverRun r(g, Which::DE4, de4_input(30, 0, 0, 0, 1, 0, 0.8f, 1e-5f, 1));
        const std::string before = r.listing();
        const SolveResult s = r.solve();
        ASSERT_TRUE(s.converged);
        // The outer loop called the solver once; the passes are counted inside that call and
        // appear only in the listing.
        EXPECT_EQ(s.iterations, 1);
        // Closure is tested on the head change of a pass, not on the remaining error, so the bound
        // is looser than the 1e-5 of the input.
        EXPECT_LT(max_abs_difference(r.heads(), dense_solve(g)), 5e-5);
        const std::vector<std::string> lines = r.listing_lines();
        std::size_t at = 0;
        while (at < lines.size() && lines[at].find("INTERNAL ITERATIONS FOR TIME STEP") == std::string::npos) ++at;
        ASSERT_LT(at, lines.size()) << r.listing().substr(before.size());
        EXPECT_GT(std::stoi(lines[at].substr(0, 6)), 3);
        EXPECT_EQ(lines[at].substr(6), " INTERNAL ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1");
        EXPECT_EQ(lines[at + 2], " MAXIMUM HEAD CHANGE FOR EACH ITERATION:");
        EXPECT_EQ(lines[at + 4], "   HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL  HEAD CHANGE  LAY,ROW,COL");
    }
    {
        // External: the driver's loop; MXITER is the iteration limit.
        SolverRun r(g, Which::DE4, de4_input(30, 0, 0, 0, 3, 1, 0.8f, 1e-5f, 1));
        EXPECT_EQ(r.sim().MXITER, 30);
        const SolveResult s = r.solve();
        ASSERT_TRUE(s.converged);
        EXPECT_GT(s.iterations, 3);
        EXPECT_NE(r.listing().find(" EXTERNAL ITERATIONS FOR TIME STEP   1 IN STRESS PERIOD    1"), std::string::npos);
        EXPECT_EQ(r.listing().find("MAXIMUM HEAD CHANGE FOR EACH ITERATION"), std::string::npos);  // flag 1
    }
}

TEST(DE45, EliminationIsReusedAsIFREQAndTheCallerAsk) {
    // Each call follows a change of HEADCOEF (the matrix changes, IBOUND
    // does not). A call that eliminates anew lands on the exact heads of the
    // current equations; a call that reuses the old elimination does not.
    struct Call {
        int per, step;
        float delt;
        bool sensitivity;
        bool eliminates;
    };
    struct Case {
        // The cases fix when the old elimination is dropped: 1 at the first step of the run and
        // when DELT changes, 2 also at step 1 of later periods, 3 at each flow call.
        int ifreq;
        std::vector<Call> calls;
    } cases[] = {
        {1,
         {{1, 1, 0.0f, false, true},  // step 1 of period 1 always eliminates
          {1, 2, 0.0f, false, false},
          {1, 3, 2.0f, false, true},  // a new step length
          {1, 4, 2.0f, true, false},  // a sensitivity solve never eliminates
          {2, 1, 2.0f, false, false}}},
        {2,
         {{1, 1, 1.0f, false, true},
          {1, 2, 1.0f, false, false},
          {2, 1, 1.0f, false, true},  // step 1 of every period
          {2, 2, 1.0f, false, false},
          {2, 3, 3.0f, false, true}}},
        {3, {{1, 1, 1.0f, false, true}, {1, 2, 1.0f, false, true}, {2, 1, 1.0f, false, true}}},
    };
    for (const Case& c : cases) {
        Grid g = block(5, 4, 2, 21);
        // An iteration limit of 1 keeps each call to a single pass, so the error left in the heads
        // shows which elimination was used.
        SolverRun r(g, Which::DE4, de4_input(1, 0, 0, 0, c.ifreq, 2, 1.0f, 0.01f, 1));
        vld::Simulation& sim = r.sim();
        int version = 0;
        for (const Call& call : c.calls) {
            ++version;
            // The coefficient becomes -0.8, -1.4, -2.0 and so on, different at each call, so an
            // elimination kept from an earlier call cannot match the current matrix.
            for (std::size_t n = 0; n < g.cells(); ++n) g.hc[n] = -0.2f * static_cast<float>(1 + 3 * version);
            std::copy(g.hc.begin(), g.hc.end(), sim.HEADCOEF());
            // The previous call left its solution in HNEW. Starting again from g.h gives a reused
            // elimination a real change to get wrong; from nearly solved heads its error could
            // fall below the bound.
            std::copy(g.h.begin(), g.h.end(), sim.HNEW());
            sim.PERNUM = call.per;
            sim.STEPNUM = call.step;
            sim.DELT = call.delt;
            sim.ITERNUM = 1;
            r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE,
                   call.sensitivity ? vld::SolvePass::Sensitivity : vld::SolvePass::Flow);
            const double error = max_abs_difference(r.heads(), dense_solve(g));
            if (call.eliminates)
                EXPECT_LT(error, 1e-5) << "IFREQ " << c.ifreq << " call " << version;
            else
                EXPECT_GT(error, 1e-2) << "IFREQ " << c.ifreq << " call " << version;
        }
    }
}

TEST(DE45, ChangedActiveCellsAreNumberedAndEliminatedAnew) {
    // IFREQ 1 and equal step lengths would keep the elimination; a cell that
    // dries (IBOUND 0, its links cut) and later rewets, and a cell that
    // becomes a specified head, each force a new numbering. (The band width
    // follows the numbering, so MXBW is given room.)
    Grid g = block(6, 5, 2, 33);
    // The default band size here would be 5 * 2 + 1 = 11; 20 leaves room for the renumberings
    // below.
    SolverRun r(g, Which::DE4, de4_input(1, 0, 0, 20, 1, 2, 1.0f, 0.01f, 1));
    vld::Simulation& sim = r.sim();
    // Loads the changed grid and makes one flow call. Period and step length stay the same, so
    // after step 1 only the change in IBOUND can force a new elimination.
    auto step = [&](int stepnum) {
        r.load(g);
        sim.STEPNUM = stepnum;
        sim.ITERNUM = 1;
        r.call(sim.HNEW(), sim.HCLOSE, sim.RCLOSE, vld::SolvePass::Flow);
        EXPECT_EQ(sim.IFAIL, 0);
        return r.heads();
    };
    step(1);
    const std::size_t dry = g.at(4, 3, 1);
    const Grid wet = g;
    g.ib[dry] = 0;
    g.h[dry] = -999.0;
    // These are the links to the right, left, next row, previous row (6 cells back) and the layer
    // below; layer 1 has none above. They must be cut in g too, or dense_solve would take -999 as
    // a known head beside the neighbours.
    g.cr[dry] = g.cr[dry - 1] = g.cc[dry] = g.cc[dry - 6] = g.cv[dry] = 0.0f;
    std::vector<double> h = step(2);
    EXPECT_EQ(h[dry], -999.0);
    EXPECT_LT(max_abs_difference(h, dense_solve(g)), 1e-5);
    // Of 60 cells, 10 are specified heads, split 5 and 5, which leaves 25 and 25. The inactive
    // cell (plane sum 12) and the dried one (4 + 3 + 1 = 8) both lie on even planes, so the lower
    // part drops to 23.
    EXPECT_NE(r.listing().find("\n      25 UPPER PART EQS.        23 LOWER PART EQS."), std::string::npos)
        << r.listing();
    g = wet;
    h = step(3);
    EXPECT_LT(max_abs_difference(h, dense_solve(g)), 1e-5);
    g.fix(6, 5, 2, 1.0);
    h = step(4);
    EXPECT_EQ(h[g.at(6, 5, 2)], 1.0);
    EXPECT_LT(max_abs_difference(h, dense_solve(g)), 1e-5);
}

TEST(DE45, TooLittleWorkSpaceNamesTheSizesNeeded) {
    const Grid g = block(5, 4, 2, 4);  // 40 cells, 8 specified heads, 1 inactive: 16 + 15 equations
    {
        // Room for 10 upper equations is less than the 16 needed. This failure is reported through
        // IFAIL and both output files rather than by a thrown stop, and the message gives the
        // needed size of both parts.
        SolverRun r(g, Which::DE4, de4_input(1, 10, 0, 0, 1, 0, 1.0f, 0.01f, 1));
        EXPECT_TRUE(r.solve().failed);
        const std::string message =
            " INSUFFICIENT MEMORY FOR DE4 SOLVER:\n MXUP MUST BE AT LEAST      16\n"
            " MXLOW MUST BE AT LEAST      15\n";
        EXPECT_EQ(r.error_file(), message);
        EXPECT_NE(r.listing().find(message), std::string::npos);
        EXPECT_EQ(r.sim().CONVFLG, 0);
    }
    {
        // A band of 3 is too small for this numbering, which needs 4 * 2 + 1 = 9; the part sizes
        // keep their defaults, so only MXBW is named.
        SolverRun r(g, Which::DE4, de4_input(1, 0, 0, 3, 1, 0, 1.0f, 0.01f, 1));
        EXPECT_TRUE(r.solve().failed);
        EXPECT_EQ(r.error_file(), " INSUFFICIENT MEMORY FOR DE4 SOLVER:\n MXBW MUST BE AT LEAST    9\n");
    }
}

TEST(DE45, ZeroPivotsStopTheRunWithTheCell) {
    // Two cells joined only to each other: the reduced lower-part pivot is 0.
    Grid pair(2, 1, 1);
    // Both diagonals are -3 and both couplings 3, with no storage. Eliminating column 1 leaves -3
    // - 3 * 3 / -3 = 0 for column 2, since such a pair fixes its heads only up to a constant.
    pair.cr[0] = 3.0f;
    SolverRun r(pair, Which::DE4, de4_input(1, 0, 0, 0, 1, 0, 1.0f, 0.01f, 1));
    try {
        r.solve();
        ADD_FAILURE() << "no stop";
    } catch (const vld::StopRun& stop) {
        EXPECT_NE(stop.message.find("DE45AP"), std::string::npos);
    }
    // The exception discards the SolveResult, so the failure flag has to be read from the
    // simulation itself.
    EXPECT_EQ(r.sim().IFAIL, 1);
    EXPECT_NE(r.listing().find(" DIVIDE BY 0 IN DE4 AT LAYER   1,  ROW     1,  COLUMN     2\n"), std::string::npos);
    EXPECT_NE(r.error_file().find("-- STOP EXECUTION (DE45AP)"), std::string::npos);
    // The zero pivot must be caught before it is divided by, so no infinity or NaN reaches the
    // heads.
    EXPECT_TRUE(std::isfinite(r.heads()[0]) && std::isfinite(r.heads()[1]));
}

TEST(DE45, HeadChangeTableWidensForLargeGrids) {
    vld::Units io;
    vtest::Sandbox box;
    ASSERT_TRUE(io.open(9, box.path("t"), vld::FileStatus::Replace, vld::FileForm::Formatted).ok);
    const float hmax[4] = {1.5f, -2.0e-3f, 0.0f, 12.25f};
    // One layer, row, column triple for each head change. Row 1500 is there to overflow a
    // three-digit field.
    const std::int32_t loc[12] = {1, 2, 3, 2, 1500, 7, 0, 0, 0, 1, 1, 1};
    // With counts of 10 the table puts three changes on a line and prints row 1500 as asterisks;
    // the count of 1200 in the next call selects five-digit fields, two changes to a line.
    vld::SDE45P(io, hmax, loc, 4, 9, 10, 10);
    vld::SDE45P(io, hmax, loc, 3, 9, 1200, 10);
    io.flush_all();
    const std::vector<std::string> l = box.lines("t");
    // Each table has two data lines, the first for 3 + 1 changes and the second for 2 + 1, and
    // takes nine lines in all. A line of the second table is thus nine after its counterpart, as
    // 14 is to 5.
    ASSERT_EQ(l.size(), 18u);
    EXPECT_EQ(l[5], "      1.50     (  1,  2,  3)  -2.000E-03 (  2,***,  7)   0.000E+00 (  0,  0,  0)");
    EXPECT_EQ(l[6], "      12.2     (  1,  1,  1)");
    EXPECT_EQ(l[12], "     HEAD CHANGE  LAY,ROW,COL      HEAD CHANGE  LAY,ROW,COL  ");
    EXPECT_EQ(l[14], "      1.50     (  1,    2,    3)  -2.000E-03 (  2, 1500,    7)");
    EXPECT_EQ(l[15], "     0.000E+00 (  0,    0,    0)");
}
