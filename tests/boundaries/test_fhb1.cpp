// Specified flows and heads from time series, on a small grid: the mean flow
// of a step against hand-worked averages of piecewise-linear series, the
// heads at the end of a step, auxiliary values at their weighted times, the
// constant mode, the budget and its records, and the input checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1fhb1.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int FHB = 21;

// Three cells in a row.
struct FhbWorld : BoundaryWorld {
    FhbWorld() : BoundaryWorld(3, 1, 1) { sim.SIMCLASS = 1; }
    void start(const std::string& text) {
        input(slot::FHB, FHB, text);
        GWF1FHB1ALP(sim);
        if (sim.TYPEUNIT[slot::FHB] == 0) return;
        allocate_lists();
        GWF1FHB1RPP(sim);
    }
    // The time step from TB to TE, advanced.
    void step(float TB, float TE) {
        sim.TSIM = TE;
        sim.DELT = TE - TB;
        GWF1FHB1AD(sim);
    }
    // Row r (1-based) of FHBFCUR of flow cell L.
    float current(int L, int r) {
        const Gwf1Fhb1& f = sim.fhb;
        return sim.RX.ptr(f.FHBFCUR)[(L - 1) * f.current_flow_len + (r - 1)];
    }
};

std::string words(const std::vector<float>& v) {
    std::string s;
    for (float x : v) {
        s += ' ';
        s += std::to_string(x);
    }
    return s;
}

// One flow cell (column 2) whose series has the values v at the times t.
std::string one_flow(const std::vector<float>& t, const std::vector<float>& v) {
    return std::to_string(t.size()) + " 1 0 0 0 0 0\n21 1.0 0\n" + words(t) + "\n21 1.0 0\n1 1 2 0" + words(v) + "\n";
}

TEST(SpecifiedFlows, StepMeanOfThePiecewiseLinearSeries) {
    struct Case {
        const char* name;
        std::vector<float> t, v;
        float TB, TE, mean;
    };
    const std::vector<Case> cases = {
        // Within one interval: the mean of the values at the two ends.
        {"FirstHalfOfARamp", {0, 10, 20}, {0, 10, 0}, 0, 5, 2.5f},
        {"WholeRamp", {0, 10, 20}, {0, 10, 0}, 0, 10, 5.0f},
        // Across a listed time: the trapezoids on each side.
        {"AcrossThePeak", {0, 10, 20}, {0, 10, 0}, 5, 15, 7.5f},
        // A jump at 10: 7.5 for five days before it, 2.5 for five after.
        {"AcrossAJump", {0, 10, 10, 20}, {0, 10, 0, 10}, 5, 15, 5.0f},
        {"EndingAtAJump", {0, 10, 10, 20}, {0, 10, 0, 10}, 5, 10, 7.5f},
        {"StartingAtAJump", {0, 10, 10, 20}, {0, 10, 0, 10}, 10, 15, 2.5f},
        // After the last time: the last interval extended.
        {"PastTheLastTime", {0, 10}, {0, 10}, 10, 20, 15.0f},
        {"FarPastTheLastTime", {0, 10}, {0, 10}, 20, 30, 25.0f},
        // A jump at time 0: the step starts after it.
        {"JumpAtTimeZero", {0, 0, 10}, {5, 10, 20}, 0, 5, 12.5f},
        // A jump at the last time: past it the last value holds.
        {"PastAJumpAtTheLastTime", {0, 10, 10}, {0, 5, 8}, 10, 20, 8.0f},
        {"FarPastAJumpAtTheLastTime", {0, 10, 10}, {0, 5, 8}, 20, 30, 8.0f},
        {"BeforeAJumpAtTheLastTime", {0, 10, 10}, {0, 5, 8}, 5, 10, 3.75f},
        // One time: the value holds throughout.
        {"OneTime", {0}, {7}, 3, 9, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FhbWorld w;
        w.start(one_flow(c.t, c.v));
        w.step(c.TB, c.TE);
        EXPECT_NEAR(w.current(1, 1), c.mean, 1e-6 * 30.0);
    }
}

// Heads at the end of each step, written into HNEW and HPREV of the head
// cells, and auxiliary values at their weighted times (weight 0.25: a
// quarter of the way through the step; weight 1: its end).
TEST(SpecifiedFlows, HeadsAtTheEndOfTheStepAndAuxiliaryValuesAtTheirWeightedTimes) {
    FhbWorld w;
    w.IBOUND(1, 1, 3) = 0;
    w.start(
        "3 1 2 0 0 1 1\nCONC 0.25\nLEVEL 1.0\n"
        "21 1.0 0\n0 10 20\n"
        "21 1.0 0\n1 1 2 0 4 8 16\n"
        "21 1.0 0\n0 100 200\n"
        "21 1.0 0\n1 1 1 0 1.0 2.0 3.0\n1 1 3 0 5.0 6.0 7.0\n"
        "21 1.0 0\n10 20 30\n40 50 60\n");
    // The head cell in an active cell becomes a specified-head cell; the one
    // in an inactive cell is reported and stays inactive.
    EXPECT_EQ(w.IBOUND(1, 1, 1), -1);
    EXPECT_EQ(w.IBOUND(1, 1, 3), 0);
    EXPECT_NE(w.listing().find(" SPECIFIED-HEAD VALUE IGNORED AT ROW    1, COLUMN    3, AND LAYER    1.\n"),
              std::string::npos);
    w.step(0.0f, 10.0f);
    // A step that ends at a listed time takes that time's head.
    EXPECT_EQ(w.head(1, 1, 1), 2.0);
    EXPECT_EQ(w.sim.HPREV()[0], 2.0f);
    EXPECT_EQ(w.head(1, 1, 3), 6.0);  // written although the cell is inactive
    EXPECT_FLOAT_EQ(w.current(1, 1), 6.0f);
    EXPECT_FLOAT_EQ(w.current(1, 3), 25.0f);  // at 2.5
    const float* head_aux = w.sim.RX.ptr(w.sim.fhb.FHBHCUR);
    EXPECT_FLOAT_EQ(head_aux[0], 20.0f);  // weight 1: the end of the step
    EXPECT_FLOAT_EQ(head_aux[1], 50.0f);
    w.step(10.0f, 15.0f);
    EXPECT_EQ(w.head(1, 1, 1), 2.5);
    EXPECT_FLOAT_EQ(w.current(1, 3), 112.5f);  // at 11.25
    const std::string list = w.listing();
    // Each name in 16 columns, its weight with 2 decimals in 11.
    EXPECT_NE(list.find(" CONC" + std::string(19, ' ') + "0.25\n"), std::string::npos) << list;
    EXPECT_NE(list.find(" LEVEL" + std::string(18, ' ') + "1.00\n"), std::string::npos) << list;
}

// In an all-steady simulation the values at time 0 hold unless FHBSSFLG
// asks for the series; one transient period makes the series count.
TEST(SpecifiedFlows, ConstantModeOfSteadySimulations) {
    struct Case {
        int SIMCLASS, FHBSSFLG;
        float flow, head;
        const char* notice;
    };
    for (const Case& c :
         {Case{0, 0, 4.0f, 1.0f,
               " FLOW, HEAD, AND AUX VARIABLES AT TIME=0 WILL BE \n USED IN STEADY-STATE SIMULATIONS.\n"},
          Case{0, 1, 6.0f, 2.0f, " FLOW, HEAD, AND AUX VARIABLES WILL BE INTERPOLATED\n IN SIMULATIONS.\n"},
          Case{-1, 0, 6.0f, 2.0f,
               " FHB STEADY-STATE OPTION FLAG WILL BE IGNORED,\n AT LEAST ONE STRESS PERIOD IS TRANSIENT.\n"}}) {
        SCOPED_TRACE(c.notice);
        FhbWorld w;
        w.sim.SIMCLASS = c.SIMCLASS;
        w.start("3 1 1 " + std::to_string(c.FHBSSFLG) +
                " 0 0 0\n21 1.0 0\n0 10 20\n21 1.0 0\n1 1 2 0 4 8 16\n21 1.0 0\n1 1 1 0 1.0 2.0 3.0\n");
        w.step(0.0f, 10.0f);
        EXPECT_FLOAT_EQ(w.current(1, 1), c.flow);
        EXPECT_EQ(w.head(1, 1, 1), c.head);
        EXPECT_NE(w.listing().find(c.notice), std::string::npos) << w.listing();
    }
}

// Flows at an active, an inactive and a specified-head cell: only the
// first enters the equations and the budget; every listed cell has its
// entry in the compact list, the others with 0, and row 2 of FHBFCUR
// holds what the budget took.
TEST(SpecifiedFlows, OnlyFlowsAtActiveCellsEnterTheEquationsAndTheBudget) {
    for (const int ICBCFL : {1, 2, -1}) {
        SCOPED_TRACE(ICBCFL);
        FhbWorld w;
        w.IBOUND(1, 1, 2) = 0;
        w.IBOUND(1, 1, 3) = -1;
        const int unit = ICBCFL == -1 ? -1 : BoundaryWorld::CBC;
        w.start("1 4 0 0 " + std::to_string(unit) +
                " 0 0\n21 1.0 0\n0\n21 2.0 0\n1 1 1 0 1.5\n1 1 2 0 7.0\n1 1 3 0 9.0\n1 1 1 0 -4.0\n");
        w.step(0.0f, 1.0f);
        w.clear_equations();
        GWF1FHB1FM(w.sim);
        EXPECT_FLOAT_EQ(w.rightside(1, 1, 1), -(3.0f - 8.0f));
        EXPECT_EQ(w.rightside(1, 1, 2), 0.0f);
        EXPECT_EQ(w.rightside(1, 1, 3), 0.0f);
        w.sim.ICBCFL = ICBCFL == -1 ? 1 : ICBCFL;
        GWF1FHB1BD(w.sim);
        EXPECT_EQ(w.label(1), " SPECIFIED FLOWS");
        EXPECT_FLOAT_EQ(w.rate_in(1), 3.0f);
        EXPECT_FLOAT_EQ(w.rate_out(1), 8.0f);
        EXPECT_FLOAT_EQ(w.current(1, 2), 3.0f);
        EXPECT_EQ(w.current(2, 2), 0.0f);
        EXPECT_EQ(w.current(3, 2), 0.0f);
        EXPECT_FLOAT_EQ(w.current(4, 2), -8.0f);
        const std::vector<vtest::BudgetRecord> recs = w.records();
        if (ICBCFL == -1) {
            EXPECT_TRUE(recs.empty());
            const std::string list = w.listing();
            EXPECT_NE(list.find("0 SPECIFIED FLOWS   PERIOD  1   STEP  1 SEQ NO   1   LAYER  1   ROW    1   COL   1"
                                "   RATE   3.000000    \n"),
                      std::string::npos)
                << list;
            EXPECT_EQ(list.find("SEQ NO   2"), std::string::npos);
            EXPECT_NE(list.find("SEQ NO   4"), std::string::npos);
            continue;
        }
        ASSERT_EQ(recs.size(), 1u);
        const vtest::BudgetRecord& r = recs[0];
        EXPECT_EQ(r.label, " SPECIFIED FLOWS");
        if (ICBCFL == 1) {
            // The full record holds the net flow of each cell.
            EXPECT_EQ(r.values, (std::vector<float>{-5.0f, 0.0f, 0.0f}));
        } else {
            EXPECT_EQ(r.method, 2);
            ASSERT_EQ(r.entries.size(), 4u);
            const float q[] = {3.0f, 0.0f, 0.0f, -8.0f};
            for (int e = 0; e < 4; ++e) EXPECT_EQ(r.entries[e].q, q[e]) << e;
            EXPECT_EQ(r.entries[1].cell, 2);
            // The list's entries sum to the budget's two sides.
            EXPECT_FLOAT_EQ(static_cast<float>(btest::sides_of(r).in), w.rate_in(1));
            EXPECT_FLOAT_EQ(static_cast<float>(btest::sides_of(r).out), w.rate_out(1));
        }
    }
}

// With head cells only no flow group is read and no flow row reserved; the
// budget still takes its row, and a compact list its header of no entries.
TEST(SpecifiedFlows, HeadCellsOnly) {
    FhbWorld w;
    w.start("2 0 1 0 40 0 0\n21 1.0 0\n0 10\n21 1.0 0\n1 1 1 0 5 15\n");
    const Gwf1Fhb1& f = w.sim.fhb;
    EXPECT_EQ(f.FHBFCUR, f.FHBFSER);  // no flow rows
    EXPECT_EQ(w.sim.IR.used(), 4);
    w.step(0.0f, 5.0f);
    EXPECT_EQ(w.head(1, 1, 1), 10.0);
    w.sim.ICBCFL = 2;
    GWF1FHB1BD(w.sim);
    EXPECT_EQ(w.sim.NBUDTERM, 2);
    EXPECT_EQ(w.rate_in(1), 0.0f);
    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].method, 2);
    EXPECT_TRUE(recs[0].entries.empty());
}

TEST(SpecifiedFlows, NoCellsCancelThePackage) {
    FhbWorld w;
    w.start("3 0 0 0 0 0 0\n");
    EXPECT_EQ(w.sim.TYPEUNIT[slot::FHB], 0);
    EXPECT_EQ(w.sim.RX.used(), 0);
    EXPECT_EQ(w.sim.IR.used(), 0);
    EXPECT_NE(
        w.listing().find(" SPECIFIED FLOW AND HEAD BOUNDARY OPTION CANCELLED.\n NO BOUNDARY CELLS WERE SPECIFIED.\n"),
        std::string::npos);
}

// The times group may come from another file of the name file; the flows
// from IN. Each group's factor scales its own values only.
TEST(SpecifiedFlows, GroupsOnOtherUnitsWithTheirOwnFactors) {
    FhbWorld w;
    w.input(slot::DRN, 31, "0 5 10\n");  // any text file the name file opened
    w.start("3 1 0 0 0 0 0\n31 2.0 1\n21 10.0 1\n1 1 2 7 1 2 3\n");
    const float* t = w.sim.RX.ptr(w.sim.fhb.FHBTIME);
    EXPECT_EQ(t[2], 20.0f);
    EXPECT_EQ(w.sim.IR.ptr(w.sim.fhb.FHBFLST)[3], 7);  // IAUX, not scaled
    w.step(0.0f, 10.0f);
    EXPECT_FLOAT_EQ(w.current(1, 1), 15.0f);
    const std::string list = w.listing();
    EXPECT_NE(
        list.find(
            " TIMES FOR SPECIFIED-FLOW AND HEAD VALUES WILL BE READ ON UNIT  31 AND\n MULTIPLIED BY   2.000    .\n"),
        std::string::npos)
        << list;
    // The time table: the indices, a dash line of 12 per time, the times.
    EXPECT_NE(
        list.find("    3 TIMES FOR SPECIFYING FLOWS AND HEADS:\n" + std::string(23, ' ') + "1" + std::string(11, ' ') +
                  "2" + std::string(11, ' ') + "3\n" + std::string(17, ' ') + std::string(36, '-') + "\n"),
        std::string::npos)
        << list;
    EXPECT_NE(list.find("   10.00       20.00    \n"), std::string::npos) << list;
    EXPECT_NE(list.find("    1    1    2    7   10.00       20.00       30.00    \n"), std::string::npos) << list;
}

TEST(SpecifiedFlows, BadInputStopsTheRun) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
    };
    const std::string cell = "21 1.0 0\n1 1 2 0 1 2 3\n";
    const std::vector<Case> cases = {
        {"NegativeCount", "2 -1 1 0 0 0 0\n", {"NEGATIVE COUNT IN ITEM 1 OF THE FHB FILE ON UNIT 21"}},
        {"NoTime", "0 1 0 0 0 0 0\n", {" SIMULATION ABORTING.  NOT ENOUGH TIMES SPECIFIED FOR FHB1 PACKAGE.\n"}},
        {"SixAuxiliaryVariables",
         "2 1 0 0 0 6 0\nA 0.5\n",
         {"  ABORTING. A MAXIMUM OF 5 AUXILIARY VARIABLES CAN BE DEFINED BY FHB.\n"}},
        {"WeightAboveOne",
         "2 1 0 0 0 1 0\nA 1.5\n",
         {"  Aborting. Weights for Auxiliary variables cannot\n  be less than 0.0 or greater than 1.0.\n"}},
        {"DecreasingTimes",
         "3 1 0 0 0 0 0\n21 1.0 0\n0 10 5\n" + cell,
         {" TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.\n"}},
        {"NonzeroStartAndDecreasing",
         "3 1 0 0 0 0 0\n21 1.0 0\n1 10 5\n" + cell,
         {" STARTING TIME FOR SPECIFIED FLOWS AND HEADS MUST BE ZERO. ABORTING.\n"
          " TIMES FOR SPECIFIED FLOWS MUST INCREASE.  ABORTING.\n"}},
        {"GroupOnAUnitThatIsNotOpen",
         "3 1 0 0 0 0 0\n77 1.0 0\n",
         {"UNIT 77 OF THE TIMES IN THE FHB FILE ON UNIT 21", "IS NOT A TEXT FILE THAT THE NAME FILE OPENED FOR INPUT"}},
        {"CellOutsideTheGrid",
         "3 1 0 0 0 0 0\n21 1.0 0\n0 10 20\n21 1.0 0\n1 2 1 0 1 2 3\n",
         {"SPECIFIED-FLOW CELL 1 (LAYER 1, ROW 2, COLUMN 1) READ ON UNIT 21", "LIES OUTSIDE THE GRID"}},
        {"MissingValue",
         "3 1 0 0 0 0 0\n21 1.0 0\n0 10 20\n21 1.0 0\n1 1 2 0 1 2\n",
         {"ERROR READING SPECIFIED-FLOW CELL 1 (FHB FILE) FROM UNIT 21", "END OF FILE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FhbWorld w;
        const std::string list = w.stops([&] { w.start(c.text); });
        for (const std::string& m : c.messages) EXPECT_NE(list.find(m), std::string::npos) << list;
    }
}

}  // namespace
