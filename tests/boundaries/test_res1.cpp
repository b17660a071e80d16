// Reservoirs on a few columns: the stage-volume-area table of a 3 x 3
// reservoir worked by hand, the leakage C (HR - h) of flooded columns and
// C (HR - BOT) at or below the bed bottom in the equations and in the
// budget, the receiving cell of each option, the stage interpolated through
// a period of growing steps, and the stops on input the package cannot use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1res1.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int RES = 22;

// Periods of one step of length 1 unless a test says otherwise.
struct ReservoirWorld : BoundaryWorld {
    ReservoirWorld(int numcol, int numrow, int numlay, float delr = 1.0f, float delc = 1.0f)
        : BoundaryWorld(numcol, numrow, numlay, delr, delc) {
        for (int k = 1; k <= 2; ++k) {
            sim.NTSTEP[k] = 1;
            sim.TSMULT[k] = 1.0f;
        }
    }
    void start(const std::string& text) {
        input(slot::RES, RES, text);
        GWF1RES1ALP(sim);
        allocate_lists();
    }
    // The stress-period phase at the start of period p, DELT its first step.
    void period(int p) {
        sim.PERNUM = p;
        GWF1RES1RPS(sim);
    }
    float stage(int n) { return sim.RX.ptr(sim.res.loc.RESSTAGE)[n - 1]; }
};

// A fixed-field line of integers.
std::string fields(std::initializer_list<int> v) {
    std::string s;
    for (int x : v) {
        std::string f = std::to_string(x);
        s += std::string(10 - f.size(), ' ') + f;
    }
    return s + "\n";
}
// A fixed-field line of reals.
std::string real_fields(std::initializer_list<double> v) {
    std::string s;
    char f[32];
    for (double x : v) {
        std::snprintf(f, sizeof f, "%10.4f", x);
        s += f;
    }
    return s + "\n";
}

// Land at 1 to 9 (row by row) on cells of 10 by 20: the stages of four
// increments of 2 flood the columns below them, each adding its depth times
// 200 to the volume. With no increments only the table's first line is left.
TEST(Reservoir, StageVolumeAreaTableAndListing) {
    for (const int points : {4, 0}) {
        SCOPED_TRACE(points);
        ReservoirWorld w(3, 3, 1, 10.0f, 20.0f);
        w.start(fields({1, 40, 1, 0, points}));
        const std::string alp = w.listing();
        EXPECT_NE(alp.find("\nRES1 -- RESERVOIR PACKAGE, VERSION 1, 1/15/95 INPUT READ FROM UNIT 22\n"
                           " TOTAL NUMBER OF RESERVOIRS:   1\n"
                           " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 40\n"
                           " OPTION 1 -- RESERVOIR CONNECTED TO TOP LAYER\n"),
                  std::string::npos)
            << alp;
        EXPECT_NE(
            alp.find(points > 0 ? "    4 points will be used in constructing table of reservoir areas and volumes.\n"
                                : "  Table of reservoir areas and volumes will not be calculated.\n"),
            std::string::npos);
        EXPECT_NE(alp.find("       30 ELEMENTS IN RX ARRAY ARE USED FOR RESERVOIRS\n"
                           "       18 ELEMENTS IN IR ARRAY ARE USED FOR RESERVOIRS\n"),
                  std::string::npos);
    }
    ReservoirWorld w(3, 3, 1, 10.0f, 20.0f);
    w.input(slot::RES, RES,
            fields({1, 0, 1, 0, 4}) +
                "CONSTANT 1\nINTERNAL 1.0 (FREE) 0\n1 2 3\n4 5 6\n7 8 9\nCONSTANT 1.0\n"
                "CONSTANT 1.0\n       1.0       2.0\n");
    GWF1RES1ALP(w.sim);
    w.allocate_lists();
    w.period(1);
    EXPECT_NE(w.listing().find(" NUMBER OF CELLS IN RESERVOIR  1:     9\n"), std::string::npos);
    EXPECT_NE(w.listing().find(" STAGE-VOLUME TABLE FOR RESERVOIR 1\n"
                               "      STAGE       VOLUME         AREA\n"
                               "   ------------------------------------\n"
                               " 1.0000               0.0           0.0\n"
                               " 3.0000        600.00        400.00    \n"
                               " 5.0000        2000.0        800.00    \n"
                               " 7.0000        4200.0        1200.0    \n"
                               " 9.0000        7200.0        1600.0    \n"
                               "  \n"),
              std::string::npos)
        << w.listing();

    ReservoirWorld none(3, 3, 1, 10.0f, 20.0f);
    none.input(
        slot::RES, RES,
        fields({1, 0, 1, 0, 0}) + "CONSTANT 1\nCONSTANT 5.0\nCONSTANT 1.0\nCONSTANT 1.0\n       1.0       2.0\n");
    GWF1RES1ALP(none.sim);
    none.allocate_lists();
    none.period(1);
    const std::string list = none.listing();
    EXPECT_NE(list.find("   ------------------------------------\n 5.0000               0.0           0.0\n"),
              std::string::npos);
    EXPECT_EQ(list.find("0.0           0.0\n  \n"), std::string::npos);
}

// Column 2 of a row of two, of two layers, cells 10 by 10, bed conductivity
// 0.5 and thickness 2 under land at 10: C = 0.5 x 100 / 2 = 25, bed bottom
// 8. Column 1 holds reservoir 1 under land at 30, which no stage floods.
// Each case gives the option, the IBOUND of both cells of column 2 after the
// period's input is read, its reservoir number (NRESERV is 1), the stage,
// the heads and the cell that leaks with Q.
TEST(Reservoir, LeakageOfFloodedColumnsIntoTheirReceivingCell) {
    const double C = 25.0;
    struct Case {
        const char* name;
        int option;
        int ibound_top, ibound_bottom;
        int reservoir;
        double stage;
        double h_top, h_bottom;
        int layer;  // of the leaking cell, 0 none
        double Q;   // leakage into the aquifer
        bool head_dependent;
        int reslayer = 2;  // RESLAYER of column 2 under option 2
    };
    const std::vector<Case> cases = {
        {"AboveTheBedBottom", 1, 1, 1, 1, 12.0, 9.0, 3.0, 1, C * (12.0 - 9.0), true},
        {"AtTheBedBottom", 1, 1, 1, 1, 12.0, 8.0, 3.0, 1, C * (12.0 - 8.0), false},
        {"BelowTheBedBottom", 1, 1, 1, 1, 12.0, 5.0, 3.0, 1, C * (12.0 - 8.0), false},
        {"AquiferAboveTheStage", 1, 1, 1, 1, 12.0, 14.0, 3.0, 1, C * (12.0 - 14.0), true},
        {"StageAtTheLand", 1, 1, 1, 1, 10.0, 9.0, 3.0, 0, 0.0, false},
        {"StageBelowTheLand", 1, 1, 1, 1, 9.5, 9.0, 3.0, 0, 0.0, false},
        {"ReservoirNumberAboveTheCount", 1, 1, 1, 2, 12.0, 9.0, 3.0, 0, 0.0, false},
        {"LayerGivenPerColumn", 2, 1, 1, 1, 12.0, 9.0, 9.5, 2, C * (12.0 - 9.5), true},
        {"NoLayerWhereNoReservoir", 2, 1, 1, 2, 12.0, 9.0, 9.5, 0, 0.0, false, 0},
        {"TopCellDriedUpHighestActive", 3, 0, 1, 1, 12.0, 9.0, 9.5, 2, C * (12.0 - 9.5), true},
        {"SpecifiedHeadAboveTheActiveCell", 3, -1, 1, 1, 12.0, 9.0, 9.5, 0, 0.0, false},
        {"TopCellInactiveUnderOption1", 1, 0, 1, 1, 12.0, 9.0, 9.5, 0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReservoirWorld w(2, 1, 2, 10.0f, 10.0f);
        std::string text =
            fields({1, 40, c.option, 0, 0}) + "INTERNAL 1 (FREE) 0\n1 " + std::to_string(c.reservoir) + "\n";
        if (c.option == 2) text += "INTERNAL 1 (FREE) 0\n2 " + std::to_string(c.reslayer) + "\n";
        text += "INTERNAL 1.0 (FREE) 0\n30.0 10.0\nCONSTANT 0.5\nCONSTANT 2.0\n" + real_fields({0.0, c.stage});
        w.start(text);
        w.period(1);
        // Columns of no reservoir keep the values as read.
        EXPECT_EQ(w.sim.RX.ptr(w.sim.res.loc.RESBEDCOND)[1], c.reservoir == 1 ? 25.0f : 0.5f);
        EXPECT_EQ(w.sim.RX.ptr(w.sim.res.loc.RESBEDBOT)[1], c.reservoir == 1 ? 8.0f : 2.0f);
        w.IBOUND(1, 1, 2) = c.ibound_top;
        w.IBOUND(2, 1, 2) = c.ibound_bottom;
        w.head(1, 1, 2) = c.h_top;
        w.head(2, 1, 2) = c.h_bottom;
        for (int K = 1; K <= 2; ++K) w.head(K, 1, 1) = 5.0;
        // The end of the period: the stage is the end stage.
        w.sim.TPER = w.sim.PERLEN[1];
        GWF1RES1AD(w.sim);
        EXPECT_EQ(w.stage(1), static_cast<float>(c.stage));

        w.clear_equations();
        GWF1RES1FM(w.sim);
        for (int K = 1; K <= 2; ++K) {
            SCOPED_TRACE(K);
            const bool leaks = K == c.layer;
            const double h = K == 1 ? c.h_top : c.h_bottom;
            EXPECT_EQ(w.headcoef(K, 1, 2), leaks && c.head_dependent ? -25.0f : 0.0f);
            // The cell's equation gains Q: HEADCOEF h - RIGHTSIDE.
            EXPECT_NEAR(w.headcoef(K, 1, 2) * h - w.rightside(K, 1, 2), leaks ? c.Q : 0.0, 1e-4);
            EXPECT_EQ(w.headcoef(K, 1, 1), 0.0f);
            EXPECT_EQ(w.rightside(K, 1, 1), 0.0f);
        }

        w.sim.NBUDTERM = 1;
        w.sim.ICBCFL = 2;  // compact budget asked for: still a full record
        GWF1RES1BD(w.sim);
        EXPECT_EQ(w.label(1), " RESERV. LEAKAGE");
        EXPECT_NEAR(w.rate_in(1), c.Q > 0 ? c.Q : 0.0, 1e-4);
        EXPECT_NEAR(w.rate_out(1), c.Q < 0 ? -c.Q : 0.0, 1e-4);
        const auto records = w.records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].label, " RESERV. LEAKAGE");
        EXPECT_EQ(records[0].method, 0);
        ASSERT_EQ(records[0].values.size(), 4u);
        for (int K = 1; K <= 2; ++K) {
            EXPECT_EQ(records[0].values[2 * (K - 1)], 0.0f);
            EXPECT_NEAR(records[0].values[2 * (K - 1) + 1], K == c.layer ? c.Q : 0.0, 1e-4) << "layer " << K;
        }
    }
}

// Four steps growing by 1.5 in a period of 10: the period's length becomes
// the sum of the steps, and the stage of each step is the start stage plus
// the rise in proportion to the time at the end of the step, reaching the
// end stage with the last. The next period starts from its own start stage.
TEST(Reservoir, StageThroughAPeriodOfGrowingSteps) {
    ReservoirWorld w(2, 1, 1, 10.0f, 10.0f);
    w.start(fields({1, 0, 1, 1, 0}) +
            "CONSTANT 1\nINTERNAL 1.0 (FREE) 0\n4.0 6.0\nCONSTANT 1.0\nCONSTANT 1.0\n"
            "       2.0       8.0\n      10.0      10.0\n");
    const float tsmult = 1.5f;
    w.sim.NTSTEP[1] = 4;
    w.sim.TSMULT[1] = tsmult;
    w.sim.PERLEN[1] = 10.0f;
    w.sim.DELT = static_cast<float>(static_cast<double>((1.0f - tsmult) * 10.0f) / (1.0 - std::pow(1.5, 4)));
    w.period(1);
    const double first = w.sim.DELT;
    EXPECT_NEAR(w.sim.PERLEN[1], first * (1.0 + 1.5 + 2.25 + 3.375), 1e-5);
    w.sim.TPER = 0.0f;
    w.sim.TSIM = 0.0f;
    for (int step = 1; step <= 4; ++step) {
        if (step > 1) w.sim.DELT *= tsmult;
        w.sim.TPER += w.sim.DELT;
        w.sim.TSIM += w.sim.DELT;
        w.sim.STEPNUM = step;
        GWF1RES1AD(w.sim);
        EXPECT_NEAR(w.stage(1), 2.0 + 6.0 * w.sim.TPER / w.sim.PERLEN[1], 1e-5) << "step " << step;
    }
    EXPECT_NEAR(w.stage(1), 8.0f, 2e-6);
    const std::string list = w.listing();
    // Stage 8 floods both columns, 4 and 2 deep.
    EXPECT_NE(list.find(" RESERVOIR CONDITIONS FOR STRESS PERIOD   1, STEP   4 TIME   10.000    \n"
                        "  RESERVOIR   HEAD         AREA        VOLUME\n"
                        "  ----------------------------------------------\n"
                        "       1     8.0000      200.00      600.00    \n"),
              std::string::npos)
        << list;
    // Step 1: the stage below both land surfaces floods nothing.
    EXPECT_NE(list.find("STEP   1 TIME   1.2308    \n  RESERVOIR   HEAD         AREA        VOLUME\n"
                        "  ----------------------------------------------\n"
                        "       1     2.7385     0.00000E+00 0.00000E+00\n"),
              std::string::npos)
        << list;

    w.sim.NTSTEP[2] = 2;
    w.sim.TSMULT[2] = 1.0f;
    w.sim.DELT = 3.0f;
    w.period(2);
    EXPECT_EQ(w.sim.PERLEN[2], 6.0f);
    w.sim.TPER = 3.0f;
    GWF1RES1AD(w.sim);
    EXPECT_EQ(w.stage(1), 10.0f);

    // A period of steps of length 0 stands at its end stage (not 0 / 0).
    w.input(slot::RES, RES, "       3.0       5.0\n");
    w.sim.NTSTEP[3] = 1;
    w.sim.TSMULT[3] = 1.0f;
    w.sim.DELT = 0.0f;
    w.period(3);
    EXPECT_EQ(w.sim.PERLEN[3], 0.0f);
    w.sim.TPER = 0.0f;
    GWF1RES1AD(w.sim);
    EXPECT_EQ(w.stage(1), 5.0f);
}

TEST(Reservoir, InputThePackageCannotUseStops) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;
        int inactive_column = 0;  // a column whose top cell is inactive
    };
    const std::string item1 = fields({1, 0, 2, 0, 0});
    const std::string beds = "CONSTANT 10.0\nCONSTANT 0.5\nCONSTANT 2.0\n";
    const std::vector<Case> cases = {
        {"NoReservoir", fields({0, 0, 1, 0, 0}), " ABORTING, NUMBER OF RESERVOIRS LESS THAN 1...\n"},
        {"Option4", fields({1, 0, 4, 0, 0}), " ILLEGAL OPTION CODE. SIMULATION ABORTING\n"},
        {"UnreadableItem1", "         1       abc\n", "ERROR READING ITEM 1 OF THE RES FILE FROM UNIT 22"},
        {"BudgetUnitThatIsNotBinary", fields({1, 41, 1, 0, 0}),
         "CELL-BY-CELL BUDGET UNIT 41 GIVEN IN THE FILE ON UNIT 22"},
        {"NoActiveColumn", item1 + "INTERNAL 1 (FREE) 0\n0 1\n",
         " NO ACTIVE CELLS FOUND FOR RESERVOIR  1.  ABORTING...\n", 2},
        {"NoActiveColumnOfTheSecond", fields({2, 0, 1, 0, 0}) + "INTERNAL 1 (FREE) 0\n1 2\n",
         " NUMBER OF CELLS IN RESERVOIR  1:     1\n NO ACTIVE CELLS FOUND FOR RESERVOIR  2.  ABORTING...\n", 2},
        {"LayerOutsideTheGrid", item1 + "CONSTANT 1\nINTERNAL 1 (FREE) 0\n1 3\n",
         " RESERVOIR   1 AT ROW    1, COLUMN    2: RESERVOIR LAYER INDEX 3 IS NOT A LAYER OF THE GRID (1 TO 2)\n"
         " -- IN ITEM 3 OF THE RES FILE ON UNIT  22"},
        {"BedWithoutThickness",
         item1 + "CONSTANT 1\nCONSTANT 1\nCONSTANT 10.0\nCONSTANT 0.5\nINTERNAL 1.0 (FREE) 0\n2.0 0.0\n",
         " RESERVOIR   1 AT ROW    1, COLUMN    2: THE BED THICKNESS IS NOT GREATER THAN 0\n"},
        {"NegativeBedConductivity", item1 + "CONSTANT 1\nCONSTANT 1\nCONSTANT 10.0\nCONSTANT -0.5\nCONSTANT 2.0\n",
         " RESERVOIR   1 AT ROW    1, COLUMN    1: THE BED'S VERTICAL HYDRAULIC CONDUCTIVITY IS NEGATIVE\n"},
        {"ArrayEndsEarly", item1 + "CONSTANT 1\nCONSTANT 1\nCONSTANT 10.0\n",
         " -- IN ITEMS 4 TO 6 OF THE RES FILE ON UNIT  22"},
        {"StagesMissing", item1 + "CONSTANT 1\nCONSTANT 1\n" + beds,
         "ERROR READING ITEM 7 (STAGES OF RESERVOIR 1 IN STRESS PERIOD 1) OF THE RES FILE FROM UNIT 22"},
        {"StageThatDoesNotRead", item1 + "CONSTANT 1\nCONSTANT 1\n" + beds + "       1.0      x2.0\n",
         "ERROR READING ITEM 7 (STAGES OF RESERVOIR 1 IN STRESS PERIOD 1) OF THE RES FILE FROM UNIT 22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReservoirWorld w(2, 1, 2);
        if (c.inactive_column > 0) w.IBOUND(1, 1, c.inactive_column) = 0;
        const std::string list = w.stops([&] {
            w.start(c.text);
            w.period(1);
        });
        EXPECT_NE(list.find(c.message), std::string::npos) << list;
    }
}

}  // namespace
