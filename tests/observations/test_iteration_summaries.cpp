// The summaries over the estimation iterations on a small simulation with
// head observations: the sum-of-squares convergence test and the R-matrix
// notice over histories of totals, the sums block, and the "._ss" file after
// an estimation that stops at its iteration limit and after one that
// converges, with "NONE" and a file that cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "observations/obs1bas6_summary.hpp"
#include "observations/obs_arrays.hpp"
#include "observations/obs_world.hpp"

using namespace vld;
using otest::ObsWorld;

namespace {

const char* const HEADS = "2 0 0\n1.0 1.0\nH1 1 1 1 1 1.0 0 0 50.0 1.0 0 1\nH2 1 1 2 1 1.0 0 0 40.0 1.0 0 1\n";

struct Estimation : ObsWorld {
    explicit Estimation(int pesmaxit, const std::string& base = "run") : ObsWorld(2, 1, 1) {
        sim.PESFLG = 1;
        sim.PROCMODE = 1;
        sim.PESMAXIT = pesmaxit;
        setup(base == "NONE" ? "NONE 0\n" : obs_file(base), HEADS);
        // No parameter is estimated unless a test names one (the sensitivity
        // defaults leave one placeholder without a table entry).
        sim.drv.NPE = 0;
    }
};

const std::string CONVERGED =
    "\n PARAMETER ESTIMATION CONVERGED BECAUSE SUM OF SQUARED, WEIGHTED RESIDUALS\n"
    "    HAS NOT CHANGED";
const std::string R_MATRIX = " ADD R MATRIX OF EQUATION (51) TO EQUATION";
const std::string SUMS = " SUMS OF SQUARED, WEIGHTED RESIDUALS:";
const std::string TABLE = " DATA AT HEAD LOCATIONS";

// The iteration at which each pass's total ends the regression, the
// iterations that printed the R-matrix notice, and the passes with a sums
// block, over a history of totals.
struct Outcome {
    int converged_at = 0;
    std::vector<int> r_matrix, sums, tables;
};
Outcome run_history(Estimation& e, const std::vector<float>& totals, float SOSC, float SOSR) {
    Outcome out;
    e.sim.drv.SOSC = SOSC;
    e.sim.drv.SOSR = SOSR;
    for (std::size_t k = 0; k < totals.size() && e.sim.drv.PESCONV == 0; ++k) {
        e.sim.drv.PESITER = static_cast<int>(k + 1);
        e.sim.obs.SSWRTOT = totals[k];
        const std::size_t from = e.listing().size();
        OBS1BAS6OT(e.sim);
        const std::string text = e.listing_from(from);
        if (e.sim.drv.PESCONV == 2) {
            out.converged_at = e.sim.drv.PESITER;
            EXPECT_EQ(otest::occurrences(text, CONVERGED), 1);
        }
        if (otest::occurrences(text, R_MATRIX) > 0) out.r_matrix.push_back(e.sim.drv.PESITER);
        if (otest::occurrences(text, SUMS) > 0) out.sums.push_back(e.sim.drv.PESITER);
        if (otest::occurrences(text, TABLE) > 0) out.tables.push_back(e.sim.drv.PESITER);
    }
    return out;
}

}  // namespace

TEST(IterationSummary, ConvergenceBySumOfSquaresAndTheRMatrixNotice) {
    {
        // Converges at iteration 4 (relative changes 0 + 0.1/49.9); the
        // R-matrix criterion met in the same pass gives no notice.
        Estimation e(6);
        const Outcome o = run_history(e, {100.0f, 50.0f, 49.9f, 49.9f, 49.9f}, 0.01f, 0.05f);
        EXPECT_EQ(o.converged_at, 4);
        EXPECT_EQ(o.r_matrix, std::vector<int>{});
        EXPECT_EQ(o.sums, (std::vector<int>{1, 2, 3}));  // none for the converged pass
        EXPECT_EQ(o.tables, std::vector<int>{4});        // its residual output with graph files
        EXPECT_TRUE(e.box.exists("run._os"));
        EXPECT_GT(e.sim.drv.SOSR, 0.0f);
    }
    {
        // The notice at iteration 4 only, then convergence at 6.
        Estimation e(8);
        const Outcome o = run_history(e, {100.0f, 50.0f, 49.9f, 49.8f, 49.8f, 49.8f, 49.8f}, 0.001f, 0.05f);
        EXPECT_EQ(o.r_matrix, std::vector<int>{4});
        EXPECT_EQ(e.sim.drv.SOSR, -0.05f);
        EXPECT_EQ(o.converged_at, 6);
    }
}

TEST(IterationSummary, NoTestBeforeTheThirdIterationNorOnZeroSumsNorWithoutCriteria) {
    struct Case {
        std::vector<float> totals;
        float SOSC, SOSR;
    };
    const Case cases[] = {
        {{10.0f, 10.0f}, 0.5f, 0.5f},              // identical sums, but only two iterations
        {{10.0f, 10.0f, 0.0f, 0.0f}, 0.5f, 0.5f},  // a zero total or previous total
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.5f, 0.5f},
        {{10.0f, 10.0f, 10.0f, 10.0f}, 0.0f, -0.5f},  // no criterion: no test
    };
    for (const Case& c : cases) {
        Estimation e(6);
        const Outcome o = run_history(e, c.totals, c.SOSC, c.SOSR);
        EXPECT_EQ(o.converged_at, 0);
        EXPECT_EQ(o.r_matrix, std::vector<int>{});
        EXPECT_EQ(o.sums.size(), c.totals.size());
    }
    // Without a criterion the previous totals are not kept.
    Estimation e(6);
    run_history(e, {10.0f, 20.0f, 30.0f}, 0.0f, 0.0f);
    EXPECT_EQ(e.sim.obs.SSWRTOT1, 0.0f);
    EXPECT_EQ(e.sim.obs.SSWRTOT2, 0.0f);
}

TEST(IterationSummary, StartingValuesAndSumsOfTheFirstIteration) {
    Estimation e(3);
    e.sim.drv.NPE = 2;
    e.sim.par.PARNAM[1] = "HK_1";
    e.sim.par.PARNAM[2] = "RCH";
    e.sim.par.PARVALUE[1] = 12.5f;
    e.sim.par.PARVALUE[2] = 3.0e-4f;
    e.sim.par.SENORDER[1] = 2;
    e.sim.par.SENORDER[2] = 1;
    e.sim.drv.PESITER = 1;
    e.sim.obs.SSWROBS = 4.0f;
    e.sim.obs.SSWRTOT = 4.5f;
    const std::size_t from = e.listing().size();
    OBS1BAS6OT(e.sim);
    EXPECT_EQ(e.listing_from(from),
              "\n STARTING VALUES OF REGRESSION PARAMETERS :\n\n"
              "   RCH          HK_1      \n"
              " \n"
              "   3.0000E-04    12.50    \n"
              "\n SUMS OF SQUARED, WEIGHTED RESIDUALS:\n"
              "   ALL DEPENDENT VARIABLES:   4.0000    \n"
              "   DEP. VARIABLES PLUS PARAMETERS:   4.5000    \n");
}

namespace {

// The "._ss" file at the end of an estimation: every block in order.
std::vector<std::string> sum_file(Estimation& e, int IPASS, std::vector<std::int32_t> ITERPNUM) {
    DriverState& d = e.sim.drv;
    d.IPASS = IPASS;
    d.ITERPNUM = std::move(ITERPNUM);
    ObservationArrays a = observation_arrays(e.sim);
    for (std::size_t k = 0; k < a.SSWRHD.size(); ++k) {
        a.SSWRHD[k] = 10.0f * static_cast<float>(k + 1);
        a.SSWRIT[k] = 11.0f * static_cast<float>(k + 1);
    }
    OBS1BAS6PR1(e.sim);
    observation_sum_of_squares_block(e.sim, slot::HOB);
    OBS1BAS6PR2(e.sim);
    if (e.sim.obs.IUSS > 0) e.io.close(e.sim.obs.IUSS);
    return e.box.lines("run._ss");
}

}  // namespace

TEST(SumOfSquaresFile, BlocksAfterTheIterationLimitAndAfterConvergence) {
    {
        // Three iterations made, none converged: three lines per block.
        Estimation e(3);
        const auto lines = sum_file(e, 3, {1, 2, 1, 0});
        EXPECT_EQ(e.sim.obs.NITSS, 3);
        const std::vector<std::string> want = {" ITERATION  SSWR-(HEAD OBSERVATIONS ONLY)",
                                               "     1        10.00000    ",
                                               "     2        20.00000    ",
                                               "     3        30.00000    ",
                                               " ITERATION  SSWR-(TOTAL FOR ALL OBSERVATIONS)",
                                               "     1        11.00000    ",
                                               "     2        22.00000    ",
                                               "     3        33.00000    "};
        EXPECT_EQ(lines, want);
    }
    {
        // Converged after two updates: one more line for the final pass;
        // the prior information changes the total's label.
        Estimation e(5);
        e.sim.drv.PESCONV = 1;
        e.sim.drv.n_prior_equations = 1;
        const auto lines = sum_file(e, 3, {4, 2, 0, 0, 0, 0});
        EXPECT_EQ(e.sim.obs.NITSS, 3);
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[4], " ITERATION  SSWR-(TOTAL FOR ALL OBSERVATIONS AND PRIOR INFORMATION)");
        EXPECT_EQ(lines[7], "     3        33.00000    ");
    }
}

TEST(SumOfSquaresFile, NoneWritesNothingAndAFailedOpenWarns) {
    {
        Estimation e(2, "NONE");
        const std::size_t from = e.listing().size();
        OBS1BAS6PR1(e.sim);
        EXPECT_EQ(e.sim.obs.IUSS, 0);
        EXPECT_EQ(e.listing_from(from), "");
    }
    {
        Estimation e(2, "missing/run");
        const std::size_t from = e.listing().size();
        e.sim.drv.ITERPNUM = {1, 0, 0};
        OBS1BAS6PR1(e.sim);
        observation_sum_of_squares_block(e.sim, slot::HOB);
        OBS1BAS6PR2(e.sim);
        EXPECT_EQ(e.sim.obs.IUSS, 0);
        const std::string text = e.listing_from(from);
        EXPECT_NE(text.find("\n WARNING: ERROR IN OPENING FILE: " + e.box.path("missing/run") + "._ss"),
                  std::string::npos);
        EXPECT_NE(text.find(" (OBS1BAS6PR1)\n"), std::string::npos);
    }
}
