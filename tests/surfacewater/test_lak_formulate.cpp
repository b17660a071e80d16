// The lake phases inside a time step: the start-of-step stages, the marks
// around the recharge and evapotranspiration calls, the seepage terms of the
// formulate phase (head-dependent, fixed, passed to an active cell below,
// scaled by saturated thickness) and the steady Newton solution with its
// bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surfacewater/lake_world.hpp"

using namespace ltest;

namespace {

// One column of NUMLAY layers of 10 m (top 30 for three layers) under a lake
// cell in layer 1 of area 100, or, with SIDE, a lake cell in column 1 beside
// the aquifer cell of column 2. Leakance 0.5 (lakebed conductance 50
// vertically, 5 per unit thickness beside), block-centred flow without
// wetting, stage S0, the given rates; steady with the bounds when STEADY.
// THETA 0 keeps the weighted stage at the start-of-step stage, so the terms
// of a transient step do not depend on the stage update.
struct LakeColumn {
    LakeWorld w;
    LakeColumn(int numlay, bool side, float S0, const std::string& rates = "0 0 0 0", bool steady = false,
               const std::string& bounds = " 0 100", int iterations = 50, const std::string& theta = "0.0")
        : w(side ? 2 : 1, 1, numlay, slices(numlay)) {
        w.sim.FREEFLG = 1;
        w.sim.SIMCLASS = steady ? 0 : 1;
        w.sim.SSFLAG[1] = steady ? 1 : 0;
        std::string ids = int_layer({side ? std::vector<int>{1, 0} : std::vector<int>{1}});
        for (int k = 2; k <= numlay; ++k) ids += int_layer({side ? std::vector<int>{0, 0} : std::vector<int>{0}});
        std::string leak;
        for (int k = 1; k <= numlay; ++k) leak += "CONSTANT 0.5\n";
        const std::string record2 = theta + (steady ? " " + std::to_string(iterations) + " 0.001\n" : "\n");
        w.lake_file("1 0\n" + record2 + std::to_string(S0) + (steady ? bounds : "") + "\n1 0 0\n" + ids + leak + "0\n" +
                    rates + "\n");
        w.block_centred(std::vector<int>(static_cast<std::size_t>(numlay), 0));
        w.allocate();
        GWF1LAK3RPS(w.sim);
        GWF1LAK3BCF6RPS(w.sim);
        GWF1LAK3AD(w.sim);
    }
    static std::vector<float> slices(int numlay) {
        std::vector<float> s;
        for (int k = 0; k <= numlay; ++k) s.push_back(10.0f * static_cast<float>(numlay - k));
        return s;
    }
};

}  // namespace

TEST(LakeFormulate, VerticalSeepageIsHeadDependentAboveTheLakebedAndFixedAtOrBelowIt) {
    struct Case {
        double head;        // head of the aquifer cell under the lake (layer 2, top 20)
        int ibound2;        // IBOUND of that cell
        float hcof2, rhs2;  // its terms
        float rhs3;         // the term of the cell below
    };
    // Stage 25 over the lakebed at 20 (the bottom of layer 1), conductance 50.
    const Case cases[] = {
        {22.0, 1, -50.0f, -1250.0f, 0.0f},  // head-dependent: C (S - h)
        {18.0, 1, 0.0f, -250.0f, 0.0f},     // fixed: C (S - Bl)
        {20.0, 1, 0.0f, -250.0f, 0.0f},     // at the lakebed the fixed form applies
        {22.0, 0, 0.0f, 0.0f, -250.0f},     // inactive: fixed, into the active cell below
        {22.0, -1, 0.0f, 0.0f, -250.0f},    // specified head likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "head " << c.head << " ibound " << c.ibound2);
        LakeColumn l(3, false, 25.0f);
        l.w.set_heads(c.head);
        l.w.IBOUND(2, 1, 1) = c.ibound2;
        l.w.clear_equations();
        GWF1LAK3FM(l.w.sim);
        EXPECT_FLOAT_EQ(l.w.headcoef(2, 1, 1), c.hcof2);
        EXPECT_FLOAT_EQ(l.w.rightside(2, 1, 1), c.rhs2);
        EXPECT_FLOAT_EQ(l.w.rightside(3, 1, 1), c.rhs3);
        EXPECT_FLOAT_EQ(l.w.lake_value(l.w.sim.lak.loc.LKSURFAREA, 1), 100.0f);
    }
}

TEST(LakeFormulate, AVerticalInterfaceWithNoActiveCellBelowStops) {
    LakeColumn l(3, false, 25.0f);
    l.w.IBOUND(2, 1, 1) = 0;
    l.w.IBOUND(3, 1, 1) = -1;
    const std::string lst = l.w.stops([&] { GWF1LAK3FM(l.w.sim); });
    EXPECT_NE(lst.find(" ERROR - NO AQUIFER UNDER LAKE CELL     1    1    1    2\n"), std::string::npos) << lst;
}

TEST(LakeFormulate, HorizontalSeepageScalesWithTheSaturatedThickness) {
    struct Case {
        double head;
        float headcoef;
    };
    // Stage 5 beside a cell from 0 to 10; conductance 5 per unit thickness.
    const Case cases[] = {{4.0, -20.0f}, {15.0, -50.0f}, {-1.0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        LakeColumn l(1, true, 5.0f);
        l.w.set_heads(c.head);
        l.w.clear_equations();
        GWF1LAK3FM(l.w.sim);
        EXPECT_FLOAT_EQ(l.w.headcoef(1, 1, 2), c.headcoef);
        EXPECT_FLOAT_EQ(l.w.rightside(1, 1, 2), 5.0f * c.headcoef);
    }
    // A cell that is not active gets nothing.
    LakeColumn l(1, true, 5.0f);
    l.w.set_heads(4.0);
    l.w.IBOUND(1, 1, 2) = 0;
    l.w.clear_equations();
    GWF1LAK3FM(l.w.sim);
    EXPECT_EQ(l.w.headcoef(1, 1, 2), 0.0f);
    EXPECT_EQ(l.w.rightside(1, 1, 2), 0.0f);
}

TEST(LakeFormulate, TransientStageBalancesTheLakeBudgetWithTheCurrentHeads) {
    // Precipitation 0.01, evaporation 0.002, runoff 3, withdrawal 1 on 100 m2;
    // head 22 over the lakebed at 10: one implicit update over 2 days.
    LakeColumn l(2, false, 25.0f, "0.01 0.002 3 1", false, "", 50, "0.5");
    l.w.sim.DELT = 2.0f;
    l.w.set_heads(22.0);
    GWF1LAK3FM(l.w.sim);
    const double theta = 0.5, C = 50.0, A = 100.0, dt = 2.0, S = 25.0, h = 22.0;
    const double I = (0.01 - 0.002) * A + 3.0 - 1.0;
    const double expected = (S + dt / A * (I - (1 - theta) * S * C + C * h)) / (1 + dt / A * theta * C);
    EXPECT_NEAR(l.w.stage(1), expected, 1e-5);
}

TEST(LakeFormulate, MarksStandOnTheLakeCellAboveEachVerticalInterfaceOnlyWhileTheLakeIsAboveTheCellTop) {
    // The aquifer cell under the lake has its top at 10.
    for (const float stage : {10.0f, 10.5f}) {
        SCOPED_TRACE(stage);
        LakeColumn l(2, false, stage);
        l.w.IBOUND(1, 1, 1) = 0;
        GWF1LAK3ST(l.w.sim, 0);
        EXPECT_EQ(l.w.IBOUND(1, 1, 1), stage > 10.0f ? -7 : 0);
        EXPECT_EQ(l.w.IBOUND(2, 1, 1), 1);
        GWF1LAK3ST(l.w.sim, 1);
        EXPECT_EQ(l.w.IBOUND(1, 1, 1), 0);
    }
    // A grid of one layer has no cell above its interfaces.
    LakeColumn one(1, false, 25.0f);
    GWF1LAK3ST(one.w.sim, 0);
    EXPECT_EQ(one.w.IBOUND(1, 1, 1), 1);
}

TEST(LakeFormulate, SteadyNewtonFindsTheBalancingStageThenFormulatesIt) {
    // Inflow 0.02 x 100 = 2 against conductance 50 over head 22: S = 22.04.
    LakeColumn l(2, false, 25.0f, "0.02 0 0 0", true);
    l.w.set_heads(22.0);
    l.w.clear_equations();
    GWF1LAK3FM(l.w.sim);
    EXPECT_NEAR(l.w.stage(1), 22.04, 1e-4);
    EXPECT_FLOAT_EQ(l.w.lake_value(l.w.sim.lak.loc.LKSTGPREV, 1), l.w.stage(1));
    EXPECT_FLOAT_EQ(l.w.headcoef(2, 1, 1), -50.0f);
    EXPECT_NEAR(l.w.rightside(2, 1, 1), -50.0 * 22.04, 1e-2);
    const std::string lst = l.w.listing();
    EXPECT_NE(lst.find(" ALL LAKES CONVERGED TO STEADY-STATE AFTER   2  ITERATIONS\n LAKE STAGES =      22.040\n"),
              std::string::npos)
        << lst;
}

TEST(LakeFormulate, SteadyStagesOutsideTheirBoundsAreResetAndTheTenthTimeStops) {
    // Evaporation drives the stage below the lowest stage allowed in every
    // Newton pass: a stage reset to the middle of the bounds is no
    // solution, and the tenth reset stops the run.
    LakeColumn l(2, false, 25.0f, "0 1 0 0", true, " 21 30");
    l.w.set_heads(22.0);
    const std::string lst = l.w.stops([&] { GWF1LAK3FM(l.w.sim); });
    int resets = 0;
    for (std::size_t p = lst.find("ERROR -- COMPUTED STEADY-STATE STAGE EXCEEDS"); p != std::string::npos;
         p = lst.find("ERROR -- COMPUTED STEADY-STATE STAGE EXCEEDS", p + 1))
        ++resets;
    EXPECT_EQ(resets, 10);
    EXPECT_NE(lst.find(" LAKE  1   STAGE REPEATEDLY EXCEEDS ITS BOUNDS -- STOPPING EXECUTION\n"), std::string::npos);
}

TEST(LakeFormulate, ASteadyLakeThatNoSeepageDrivesKeepsItsStageAndStaysUnconverged) {
    // In a grid of one layer the interface names the lake cell itself and
    // has conductance 0: the lake's budget has no slope in the stage.
    LakeColumn l(1, false, 25.0f, "0.01 0 0 0", true, " 0 100", 3);
    GWF1LAK3FM(l.w.sim);
    EXPECT_FLOAT_EQ(l.w.stage(1), 25.0f);
    EXPECT_NE(l.w.listing().find(" ITERATION   1  LAKE   1  STAGE    25.0000  DID NOT CONVERGE TO STEADY-STATE\n"),
              std::string::npos);
}

TEST(LakeFormulate, WithoutAnActiveConfigurationOnlyTheStartOfStepStagesAreSet) {
    LakeWorld w(1, 1, 2, {30.0f, 20.0f, 0.0f});
    w.sim.FREEFLG = 1;
    w.lake_file("1 0\n0.5\n26.0\n0 0 0\n");
    w.allocate();
    GWF1LAK3RPS(w.sim);
    ASSERT_EQ(w.sim.lak.NLKIFACE, 0);
    GWF1LAK3AD(w.sim);
    EXPECT_FLOAT_EQ(w.stage(1), 26.0f);
    w.set_heads(1.0);
    w.clear_equations();
    GWF1LAK3ST(w.sim, 0);
    GWF1LAK3FM(w.sim);
    EXPECT_EQ(w.IBOUND(1, 1, 1), 1);
    EXPECT_EQ(w.headcoef(2, 1, 1), 0.0f);
    EXPECT_EQ(w.rightside(2, 1, 1), 0.0f);
}
