// The GMG solver package: input, reports, damping and closure, and the
// messages that end a run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/stop.hpp"
#include "solvers/mg/gmg_library.hpp"
#include "test_gmg_support.hpp"

using gmgtest::Grid;
using gmgtest::Settings;

namespace {

// A row of cells between specified heads 10 (first column) and 0 (last).
void row_between_heads(Grid& g) {
    for (int n = 0; n < g.cells(); ++n) g.CR()[n] = g.CC()[n] = 1.0f;
    for (int i = 0; i < g.nr(); ++i) {
        g.IB()[g.at(0, i, 0)] = g.IB()[g.at(g.nc() - 1, i, 0)] = -1;
        g.H()[g.at(0, i, 0)] = 10.0;
    }
}

std::string stop_message(const std::function<void()>& f) {
    try {
        f();
    } catch (const vld::StopRun& s) {
        return s.message.empty() ? "<stop>" : s.message;
    }
    return "";
}

}  // namespace

TEST(GmgInput, SettingsTableAndTheLinesThatFollowIt) {
    Grid g(5, 4, 2);
    g.configure("# GMG solver\n1.0E-4 50 1.0E-3 20\n0.5 1 2\n# smoother\n0 0\n");
    EXPECT_EQ(g.global(),
              " # GMG solver\n"
              " # smoother\n"
              " -------------------------------------------------\n"
              " GMG -- PCG GEOMETRIC MULTI-GRID SOLUTION PACKAGE:\n"
              " -------------------------------------------------\n"
              " RCLOSE  = 1.00E-04; INNER CONVERGENCE CRITERION\n"
              " IITER   =       50; MAX INNER ITERATIONS            \n"
              " HCLOSE  = 1.00E-03; OUTER CONVERGENCE CRITERION\n"
              " MXIITER =       20; MAX OUTER ITERATIONS            \n"
              " DAMP    = 5.00E-01; DAMPING PARAMETER          \n"
              " IADAMP  =        1; ADAPTIVE DAMPING FLAG           \n"
              " IOUTGMG =        2; OUTPUT CONTROL FLAG             \n"
              " ISM     =        0; SMOOTHER FLAG                   \n"
              " ISC     =        0; COARSENING FLAG                 \n"
              " RELAX   = 0.00E+00; RELAXATION PARAMETER       \n"
              " -------------------------------------------------\n"
              " COOLEY'S ADAPTIVE DAMPING METHOD IMPLEMENTED\n"
              " ILU SMOOTHING IMPLEMENTED\n"
              " FULL COARSENING\n"
              " -------------------------------------------------\n"
              "    0 MEGABYTES OF MEMORY ALLOCATED BY GMG\n"
              " -------------------------------------------------\n"
              "\n");
    EXPECT_EQ(g.sim().MXITER, 20);
    EXPECT_FLOAT_EQ(g.sim().RCLOSE, 1e-4f);
    EXPECT_FLOAT_EQ(g.sim().HCLOSE, 1e-3f);
    EXPECT_EQ(g.sim().gmg.IITER, 50);
}

TEST(GmgInput, DampingOutsideZeroToOneBecomesOne) {
    struct Case {
        const char* damp;
        float used;
    } cases[] = {{"0", 1.0f}, {"-0.5", 1.0f}, {"1.5", 1.0f}, {"1", 1.0f}, {"0.7", 0.7f}};
    for (const Case& c : cases) {
        Grid g(3, 3, 1);
        g.configure(std::string("1e-4 10 1e-4 5\n") + c.damp + ",0,0\n1,3\n");
        EXPECT_FLOAT_EQ(g.sim().gmg.DAMP, c.used) << c.damp;
        const std::string text = g.global();
        EXPECT_NE(text.find(c.used == 1.0f ? " DAMP    = 1.00E+00" : " DAMP    = 7.00E-01"), std::string::npos);
        EXPECT_NE(text.find(" SGS SMOOTHING IMPLEMENTED\n COARSENING ALONG COLUMNS AND LAYERS ONLY\n"),
                  std::string::npos);
    }
}

TEST(GmgInput, RelaxationIsReadOnlyWithoutCoarsening) {
    Grid g(3, 3, 1);
    g.configure("1e-4 10 1e-4 5\n1 0 0\n0 4\n0.97\n");
    EXPECT_DOUBLE_EQ(g.sim().gmg.RELAX, 0.97);
    EXPECT_NE(g.global().find(" RELAX   = 9.70E-01;"), std::string::npos);
    EXPECT_NE(g.global().find(" NO COARSENING\n"), std::string::npos);
    // The identity smoother is accepted with coarsening: no smoother line.
    Grid h(4, 4, 1);
    h.configure("1e-4 10 1e-4 5\n1 0 0\n2 0\n");
    EXPECT_EQ(h.global().find("SMOOTHING IMPLEMENTED"), std::string::npos);
}

TEST(GmgInput, BadInputStopsWithAMessageNamingTheFileAndLine) {
    struct Case {
        const char* input;
        const char* message;
    } cases[] = {
        {"1e-4 10 1e-4 5\n1 0\n0 0\n", "ERROR READING DATA LINE 2 OF THE GMG FILE ON UNIT   11"},
        {"1e-4 ten 1e-4 5\n1 0 0\n0 0\n", "ERROR READING DATA LINE 1 OF THE GMG FILE ON UNIT   11"},
        {"1e-4 10 1e-4 5\n1 0 0\n0 4\n", "END OF FILE ON UNIT   11"},
        {"1e-4 10 1e-4 5\n1 0 0\n", "END OF FILE ON UNIT   11"},
    };
    for (const Case& c : cases) {
        Grid g(3, 3, 1);
        EXPECT_EQ(stop_message([&] { g.configure(c.input); }), " ") << c.input;
        EXPECT_NE(g.global().find(c.message), std::string::npos) << g.global();
    }
    Grid g(3, 3, 1);
    EXPECT_EQ(stop_message([&] { g.configure("1e-4 10 1e-4 5\n1 0 0\n0 4\nx\n"); }), " ");
    EXPECT_NE(g.global().find("EXPECTED: RELAX"), std::string::npos);
}

TEST(GmgInput, LibraryThatCannotBeCreatedStopsTheRun) {
    for (const char* flags : {"0 5\n", "2 4\n0\n", "0 -1\n"}) {
        Grid g(4, 4, 2);
        EXPECT_EQ(stop_message([&] { g.configure(std::string("1e-4 10 1e-4 5\n1 0 0\n") + flags); }),
                  "ALLOCATION ERROR IN SUBROUTINE GMG1ALG")
            << flags;
        EXPECT_FALSE(g.sim().gmg.library);
    }
}

// Where IOUTGMG sends the settings, the iteration and step blocks and the
// history lines.
TEST(GmgOutput, OutputControlFlagSelectsUnitsAndReports) {
    struct Case {
        int ioutgmg;
        bool settings_on_screen, blocks_in_listing, blocks_on_screen, history;
    } cases[] = {{0, false, false, false, false}, {1, false, true, false, false}, {-1, false, true, false, false},
                 {2, false, true, false, true},   {3, true, false, true, false},  {4, true, false, true, true},
                 {5, true, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("IOUTGMG " + std::to_string(c.ioutgmg));
        Grid g(9, 4, 1);
        row_between_heads(g);
        Settings s;
        s.ioutgmg = c.ioutgmg;
        g.configure(s.text());
        g.solve();
        ASSERT_EQ(g.sim().CONVFLG, 1);
        const std::string lst = g.listing(), scr = g.screen(), glo = g.global();
        EXPECT_EQ(scr.find("GMG -- PCG GEOMETRIC") != std::string::npos, c.settings_on_screen);
        EXPECT_EQ(glo.find("GMG -- PCG GEOMETRIC") != std::string::npos, !c.settings_on_screen);
        EXPECT_EQ(lst.find(" PCG ITERATIONS                    :") != std::string::npos, c.blocks_in_listing);
        EXPECT_EQ(scr.find(" PCG ITERATIONS                    :") != std::string::npos, c.blocks_on_screen);
        EXPECT_EQ(lst.find(" TOTAL PCG ITERATIONS :") != std::string::npos, c.blocks_in_listing);
        EXPECT_EQ((lst + scr).find(" ITER:   0  RES: ") != std::string::npos, c.history);
    }
}

// Unit 6, when the name file connects it, receives what goes to standard output.
TEST(GmgOutput, StandardOutputIsUnitSixWhenConnected) {
    Grid g(9, 4, 1);
    row_between_heads(g);
    g.sim().io.open(6, g.dir().path("unit6.txt"), vld::FileStatus::Replace, vld::FileForm::Formatted);
    Settings s;
    s.ioutgmg = 4;
    g.configure(s.text());
    g.solve();
    g.sim().io.flush_all();
    const std::string six = g.dir().read("unit6.txt");
    EXPECT_NE(six.find("GMG -- PCG GEOMETRIC"), std::string::npos);
    EXPECT_NE(six.find(" ITER:   1  RES: "), std::string::npos);
    EXPECT_NE(six.find(" MAX HEAD CHANGE AT (COL,ROW,LAY)  : ("), std::string::npos);
    EXPECT_EQ(g.screen(), "");
}

// The step block counts the inner iterations of the step and keeps a total
// over the run; the history precedes the iteration block.
TEST(GmgOutput, StepBlockCountsIterationsOfTheStepAndTheRun) {
    Grid g(9, 4, 1);
    row_between_heads(g);
    Settings s;
    s.ioutgmg = 2;
    g.configure(s.text());
    const int calls = g.solve(1, 1);
    const int first = g.sim().gmg.total_iterations;
    EXPECT_GT(first, 0);
    EXPECT_EQ(g.sim().gmg.step_iterations, 0);
    g.H()[g.at(0, 0, 0)] = 12.0;  // a new stress: the next step has work to do
    g.solve(2, 1);
    const std::string lst = g.listing();
    EXPECT_GT(g.sim().gmg.total_iterations, first);
    char line[64];
    std::snprintf(line, sizeof line, " GMG CALLS            : %6d\n", calls);
    EXPECT_NE(lst.find(line), std::string::npos);
    std::snprintf(line, sizeof line, " TOTAL PCG ITERATIONS : %6d\n", g.sim().gmg.total_iterations);
    EXPECT_NE(lst.find(line), std::string::npos);
    EXPECT_NE(lst.find(" TIME STEP            :      2\n"), std::string::npos);
    EXPECT_LT(lst.find(" ITER:   0  RES: "), lst.find(" PCG ITERATIONS                    :"));
}

// --- damping and closure -----------------------------------------------------------

// With MXITER = 1 the single outer iteration closes on the residual alone,
// whatever the head change, and applies the change undamped.
TEST(GmgClosure, SingleOuterIterationClosesOnTheResidualAlone) {
    Grid g(9, 4, 1);
    row_between_heads(g);
    Settings s;
    s.mxiter = 1;
    s.hclose = 1e-30;
    s.rclose = 1e-8;
    g.configure(s.text());
    EXPECT_EQ(g.solve(), 1);
    EXPECT_EQ(g.sim().CONVFLG, 1);
    EXPECT_NEAR(g.H()[g.at(4, 2, 0)], 5.0, 1e-6);
    EXPECT_NE(g.listing().find(" DAMPING                           : 1.000\n"), std::string::npos);

    // One active cell: its solve is exact at once, so even with DAMP 0.5 the
    // single iteration closes and takes the whole change.
    Grid one(2, 1, 1);
    one.CR()[0] = 1.0f;
    one.IB()[0] = -1;
    one.RIGHTSIDE()[1] = -4.0f;
    s.damp = 0.5;
    one.configure(s.text());
    EXPECT_EQ(one.solve(), 1);
    EXPECT_EQ(one.sim().CONVFLG, 1);
    EXPECT_DOUBLE_EQ(one.H()[1], 4.0);
}

// Fixed damping scales every outer iteration's change but the last, which
// closes and is applied in full.
TEST(GmgClosure, FixedDampingAppliesTheClosingChangeInFull) {
    Grid g(9, 4, 1);
    row_between_heads(g);
    Settings s;
    s.damp = 0.5;
    s.rclose = 1e-9;
    s.hclose = 1e-6;
    g.configure(s.text());
    g.sim().ITERNUM = 1;
    vld::GMG1AP(g.sim(), g.sim().gmg, g.H(), g.sim().HCLOSE, g.sim().RCLOSE, vld::SolvePass::Flow);
    EXPECT_EQ(g.sim().CONVFLG, 0);
    // Half of the change found (from heads 0).
    const auto n = g.at(4, 2, 0);
    EXPECT_EQ(g.H()[n], 0.5 * g.sim().gmg.library->DH[n]);
    g.solve();
    EXPECT_EQ(g.sim().CONVFLG, 1);
    EXPECT_NEAR(g.H()[g.at(4, 2, 0)], 5.0, 1e-6);
    const std::string lst = g.listing();
    EXPECT_NE(lst.find(" DAMPING                           : 0.500\n"), std::string::npos);
    const std::size_t last = lst.rfind(" DAMPING                           : ");
    EXPECT_EQ(lst.substr(last + 37, 5), "1.000");
}

namespace {

// Two cells: a specified head 0 and an active cell linked to it by C = 1, so
// the active cell's equation gives h = -RIGHTSIDE and its head change is
// -RIGHTSIDE - h. Each call of step() runs one outer iteration with the given RIGHTSIDE.
struct TwoCells {
    Grid g{2, 1, 1};
    explicit TwoCells(const Settings& s) {
        g.CR()[0] = 1.0f;
        g.IB()[0] = -1;
        g.configure(s.text());
    }
    double step(int iteration, float rightside) {
        g.RIGHTSIDE()[1] = rightside;
        g.sim().ITERNUM = iteration;
        vld::GMG1AP(g.sim(), g.sim().gmg, g.H(), g.sim().HCLOSE, g.sim().RCLOSE, vld::SolvePass::Flow);
        return g.sim().gmg.damping;
    }
};

Settings adaptive(double damp) {
    Settings s;
    s.damp = damp;
    s.iadamp = 1;
    s.rclose = -1.0;  // never closes: every iteration is damped
    return s;
}

}  // namespace

// Cooley's damping: s = change / previous change, z = s / previous damping;
// z < -1 gives 0.5/|z|, otherwise (3 + z)/(3 + |z|), never below DAMP; never
// adapted in the first outer iteration.
TEST(GmgClosure, CooleyDampingFollowsTheRatioOfLargestChanges) {
    struct Case {
        const char* what;
        double damp;
        float rhs2;      // second iteration's RIGHTSIDE (the first makes a change of +1)
        double damping;  // adapted damping of the second iteration
    } cases[] = {
        {"same sign", 0.2, -1.0f, 1.0},
        // h = 0.2 after the first; change -0.4: s = -0.4, z = -2 -> 0.25
        {"strong oscillation", 0.2, 0.2f, 0.25},
        // change -0.1: s = -0.1, z = -0.5 -> 2.5/3.5
        {"mild oscillation", 0.2, -0.1f, 2.5 / 3.5},
        // change -1.2: z = -6 -> 0.0833, raised to DAMP
        {"below DAMP", 0.2, 1.0f, 0.2},
    };
    for (const Case& c : cases) {
        TwoCells t(adaptive(c.damp));
        EXPECT_EQ(t.step(1, -1.0f), static_cast<double>(static_cast<float>(c.damp))) << c.what;
        EXPECT_NEAR(t.step(2, c.rhs2), c.damping, 1e-7) << c.what;
    }
}

// Mend: a previous largest change of exactly 0 gives no ratio; the damping
// is then 1 (the full change), never a division by zero.
TEST(GmgClosure, AdaptiveDampingAfterAZeroChangeIsOne) {
    TwoCells t(adaptive(0.2));
    EXPECT_EQ(t.step(1, 0.0f), static_cast<double>(0.2f));  // no change at all
    EXPECT_EQ(t.g.sim().gmg.previous_largest_change, 0.0);
    EXPECT_DOUBLE_EQ(t.step(2, -1.0f), 1.0);
    EXPECT_DOUBLE_EQ(t.g.H()[1], 1.0);
}

// Mend: a head change or residual that is not finite never passes closure;
// the run stops through the error stop with the message in the listing file
// and the error file, and the heads are left as they were.
TEST(GmgClosure, NonFiniteChangeStopsTheRunWithAMessage) {
    for (const char* what : {"rhs", "head"}) {
        SCOPED_TRACE(what);
        Grid g(9, 4, 1);
        row_between_heads(g);
        if (std::string(what) == "rhs")
            g.RIGHTSIDE()[g.at(3, 1, 0)] = std::nanf("");
        else
            g.H()[g.at(0, 2, 0)] = HUGE_VAL;  // a specified head that is not finite
        const int err = g.run().IUERRF;
        g.sim().io.open(err, g.dir().path("error.p00"), vld::FileStatus::Replace, vld::FileForm::Formatted);
        Settings s;
        s.ioutgmg = 0;
        g.configure(s.text());
        const double before = g.H()[g.at(5, 2, 0)];
        EXPECT_EQ(stop_message([&] { g.solve(3, 2); }), "<stop>");
        EXPECT_EQ(g.sim().IFAIL, 1);
        EXPECT_EQ(g.sim().CONVFLG, 0);
        EXPECT_EQ(g.H()[g.at(5, 2, 0)], before);
        const std::string msg = "GMG SOLVER: THE HEAD CHANGE OR THE RESIDUAL IS NOT A FINITE NUMBER";
        EXPECT_NE(g.dir().read("listing.lst").find(msg), std::string::npos);
        const std::string errtext = g.dir().read("error.p00");
        EXPECT_NE(errtext.find(msg), std::string::npos);
        EXPECT_NE(errtext.find("IN OUTER ITERATION    1 OF TIME STEP    3 IN STRESS PERIOD    2"), std::string::npos);
        EXPECT_NE(g.screen().find("contains a description of the error"), std::string::npos);
    }
}

// When the driver will solve the step again (adaptive time stepping), the
// same finding ends the solution as one that does not converge: the listing
// says so, IFAIL stays 0, the error file holds nothing and the heads are left
// as they were.
TEST(GmgClosure, NonFiniteChangeEndsAnUnconvergedSolutionThatIsSolvedAgain) {
    Grid g(9, 4, 1);
    row_between_heads(g);
    g.RIGHTSIDE()[g.at(3, 1, 0)] = std::nanf("");
    const int err = g.run().IUERRF;
    g.sim().io.open(err, g.dir().path("error.p00"), vld::FileStatus::Replace, vld::FileForm::Formatted);
    Settings s;
    s.ioutgmg = 0;
    g.configure(s.text());
    g.sim().unconverged_when_not_finite = true;
    const double before = g.H()[g.at(5, 2, 0)];
    EXPECT_EQ(g.solve(3, 2), 1);
    EXPECT_EQ(g.sim().IFAIL, 0);
    EXPECT_EQ(g.sim().CONVFLG, 0);
    EXPECT_TRUE(g.sim().found_not_finite);
    EXPECT_EQ(g.H()[g.at(5, 2, 0)], before);
    const std::string listing = g.listing();
    EXPECT_NE(listing.find("GMG SOLVER: THE HEAD CHANGE OR THE RESIDUAL IS NOT A FINITE NUMBER"), std::string::npos);
    EXPECT_NE(listing.find(" THE FLOW SOLUTION OF THE TIME STEP DOES NOT CONVERGE: ADAPTIVE TIME STEPPING SOLVES THE "
                           "STEP AGAIN, SHORTER, FROM THE HEADS AT ITS START\n"),
              std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("STOP EXECUTION"), std::string::npos);
    EXPECT_EQ(g.dir().read("error.p00").find("NOT A FINITE NUMBER"), std::string::npos);
}

TEST(GmgClosure, PivotThatIsNotPositiveStopsTheRun) {
    Grid g(9, 4, 1);
    row_between_heads(g);
    g.HEADCOEF()[g.at(4, 2, 0)] = 100.0f;  // D = 4 - 100
    g.configure(Settings{}.text());
    EXPECT_EQ(stop_message([&] { g.solve(); }), "GMG ASSEMBLY ERROR IN SUBROUTINE GMG1AP");
}

// The identity smoother (ISM 2) with coarsening adds the residual in each
// smoothing step; on a matrix whose norm is below 2 that converges.
TEST(GmgClosure, IdentitySmoothingConvergesWhereItContracts) {
    Grid g(16, 8, 1);
    for (int n = 0; n < g.cells(); ++n) g.CR()[n] = g.CC()[n] = 0.1f;
    for (int i = 0; i < g.nr(); ++i) g.IB()[g.at(0, i, 0)] = -1, g.H()[g.at(0, i, 0)] = 3.0;
    g.RIGHTSIDE()[g.at(10, 4, 0)] = 0.05f;
    Settings s;
    s.ism = 2;
    g.configure(s.text());
    const std::vector<double> exact = gmgtest::dense_solution(g);
    g.solve();
    ASSERT_EQ(g.sim().CONVFLG, 1);
    for (int n = 0; n < g.cells(); ++n) EXPECT_NEAR(g.H()[n], exact[n], 1e-5);
}

// Batch mode: GMGFREE releases the instance; the next simulation's
// allocate phase creates it anew and solves.
TEST(GmgClosure, FreedSolverIsCreatedAnewByTheNextAllocation) {
    Grid g(9, 4, 1);
    row_between_heads(g);
    g.configure(Settings{}.text());
    g.solve();
    vld::GMGFREE(g.sim().gmg);
    EXPECT_FALSE(g.sim().gmg.library);
    EXPECT_EQ(stop_message([&] { vld::GMG1AP(g.sim(), g.sim().gmg, g.H(), 1e-3f, 1e-3f, vld::SolvePass::Flow); }),
              "GMG1AP CALLED BEFORE THE GMG SOLVER WAS ALLOCATED");
    g.sim().io.rewind(gmgtest::GMG_UNIT);
    vld::GMG1ALG(g.sim(), g.sim().gmg);
    ASSERT_TRUE(g.sim().gmg.library);
    for (int n = 0; n < g.cells(); ++n)
        if (g.IB()[n] > 0) g.H()[n] = 0.0;
    g.solve();
    EXPECT_EQ(g.sim().CONVFLG, 1);
    EXPECT_NEAR(g.H()[g.at(2, 1, 0)], 7.5, 1e-6);
}
