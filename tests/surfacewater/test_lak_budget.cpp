// The lake budget phase: the seepage with the final heads as the budget term
// "   LAKE  SEEPAGE" and its cell-by-cell forms, the stages written into the
// lake cells, and the transient closure with dry, rewetting and connected
// lakes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "surfacewater/lake_world.hpp"

using namespace ltest;

namespace {

// Runs one time step of the lake phases on heads that the test holds fixed:
// advance, one formulate call, budget.
void one_step(LakeWorld& w) {
    GWF1LAK3AD(w.sim);
    w.clear_equations();
    GWF1LAK3FM(w.sim);
    w.sim.NBUDTERM = 1;
    GWF1LAK3BD(w.sim);
}

// A lake in column 1 of layer 1 (stage 25 over its bed at 20) beside the
// aquifer cell of column 2 (20 to 30) and over the cell of layer 2.
struct SeepingLake {
    LakeWorld w{2, 1, 2, {30.0f, 20.0f, 0.0f}};
    explicit SeepingLake(int cbunit) {
        w.sim.FREEFLG = 1;
        w.sim.SIMCLASS = 0;
        w.sim.SSFLAG[1] = 1;
        w.lake_file("1 " + std::to_string(cbunit) + "\n0.5 0 0\n25.0 0 100\n1 0 0\n" + int_layer({{1, 0}}) +
                    int_layer({{0, 0}}) + "CONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n");
        w.block_centred({0, 0});
        w.allocate();
        GWF1LAK3RPS(w.sim);
        GWF1LAK3BCF6RPS(w.sim);
        w.IBOUND(1, 1, 1) = 0;
        w.head(2, 1, 1) = 22.0;  // vertical: 50 (25 - 22) = 150 into the aquifer
        w.head(1, 1, 2) = 28.0;  // beside: 5 x 8 (25 - 28) = -120 into the lake
    }
};

}  // namespace

TEST(LakeBudget, SeepageIsConductanceTimesStageLessHeadInEveryRecordOfIt) {
    SeepingLake s(LakeWorld::CBC);
    LakeWorld& w = s.w;
    w.sim.ICBCFL = 2;
    w.sim.bas.oc.AUXSAVFLG = 1;
    GWF1LAK3AD(w.sim);
    // The steady solution would move the stage; hold it to test the budget alone.
    GWF1LAK3BD(w.sim);
    EXPECT_EQ(w.sim.BUDNAM[1].str(), "   LAKE  SEEPAGE");
    EXPECT_NEAR(w.sim.BUDVAL[1][2], 150.0f, 1e-3);
    EXPECT_NEAR(w.sim.BUDVAL[1][3], 120.0f, 1e-3);
    EXPECT_EQ(w.sim.NBUDTERM, 2);
    EXPECT_NEAR(w.lake_value(w.sim.lak.loc.LKGWOUT, 1), 150.0f, 1e-3);
    EXPECT_NEAR(w.lake_value(w.sim.lak.loc.LKGWIN, 1), 120.0f, 1e-3);

    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].method, 5);
    ASSERT_EQ(recs[0].auxnames.size(), 1u);
    EXPECT_EQ(recs[0].auxnames[0], "IFACE           ");
    ASSERT_EQ(recs[0].entries.size(), 2u);
    // The list in interface order: the cell under the lake (type 6), then
    // column 2 beside it (type 1).
    EXPECT_EQ(recs[0].entries[0].cell, 3);
    EXPECT_NEAR(recs[0].entries[0].q, 150.0f, 1e-3);
    EXPECT_EQ(recs[0].entries[0].aux, std::vector<float>{6.0f});
    EXPECT_EQ(recs[0].entries[1].cell, 2);
    EXPECT_NEAR(recs[0].entries[1].q, -120.0f, 1e-3);
    EXPECT_EQ(recs[0].entries[1].aux, std::vector<float>{1.0f});
    // The lake cell shows the stage.
    EXPECT_DOUBLE_EQ(w.head(1, 1, 1), 25.0);
}

TEST(LakeBudget, FullRecordsAndTheListingCarryTheSameSeepage) {
    {
        SeepingLake s(LakeWorld::CBC);
        s.w.sim.ICBCFL = 1;
        GWF1LAK3AD(s.w.sim);
        GWF1LAK3BD(s.w.sim);
        const auto recs = s.w.records();
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].method, 0);
        const std::vector<float> expected = {0.0f, -120.0f, 150.0f, 0.0f};
        ASSERT_EQ(recs[0].values.size(), expected.size());
        for (std::size_t c = 0; c < expected.size(); ++c) EXPECT_NEAR(recs[0].values[c], expected[c], 1e-3) << c;
    }
    {
        SeepingLake s(-1);
        s.w.sim.ICBCFL = 1;
        GWF1LAK3AD(s.w.sim);
        GWF1LAK3BD(s.w.sim);
        const std::string lst = s.w.listing();
        EXPECT_NE(lst.find("\n    LAKE  SEEPAGE   PERIOD  1   STEP  1   NODE   1   LAYER  2   ROW   1   COL   1   RATE"
                           "   150.0000    \n"),
                  std::string::npos)
            << lst;
        EXPECT_NE(lst.find("   NODE   2   LAYER  1   ROW   1   COL   2   RATE  -120.0000    \n"), std::string::npos);
        EXPECT_TRUE(s.w.records().empty());
    }
}

TEST(LakeBudget, WithoutAnActiveConfigurationTheTermIsZeroAndNothingElseChanges) {
    LakeWorld w(1, 1, 2, {30.0f, 20.0f, 0.0f});
    w.sim.FREEFLG = 1;
    w.lake_file("1 40\n0.5\n26.0\n0 0 0\n");
    w.allocate();
    GWF1LAK3RPS(w.sim);
    w.set_heads(3.0);
    w.sim.ICBCFL = 2;
    one_step(w);
    EXPECT_EQ(w.sim.BUDNAM[1].str(), "   LAKE  SEEPAGE");
    EXPECT_EQ(w.sim.BUDVAL[1][2], 0.0f);
    EXPECT_EQ(w.sim.BUDVAL[1][3], 0.0f);
    EXPECT_DOUBLE_EQ(w.head(1, 1, 1), 3.0);
    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_TRUE(recs[0].entries.empty());
    EXPECT_EQ(w.listing().find("HYDROLOGIC BUDGET SUMMARIES"), std::string::npos);
}

// An inactive aquifer cell (not a lake cell) under the lake passes the
// seepage to the active cell below; the seepage is recorded at the
// interface's own cell, the lake stage goes into the lake cell above it and
// not into the inactive cell, and the dry listing uses the lake cell's bed.
TEST(LakeBudget, AnInactiveAquiferCellUnderTheLakeKeepsItsHead) {
    LakeWorld w(1, 1, 3, {30.0f, 20.0f, 10.0f, 0.0f});
    w.sim.FREEFLG = 1;
    // THETA 0: the seepage is driven by the start-of-step stage alone.
    w.lake_file("1 40\n0.0\n25.0\n1 0 0\n" + int_layer({{1}}) + int_layer({{0}}) + int_layer({{0}}) +
                "CONSTANT 0.5\nCONSTANT 0.5\nCONSTANT 0.5\n0\n0 0 0 0\n");
    w.block_centred({0, 0, 0});
    w.allocate();
    GWF1LAK3RPS(w.sim);
    GWF1LAK3BCF6RPS(w.sim);
    w.IBOUND(1, 1, 1) = 0;
    w.IBOUND(2, 1, 1) = 0;
    w.set_heads(5.0);
    w.head(2, 1, 1) = -999.0;
    w.sim.ICBCFL = 1;
    one_step(w);
    // 50 (S - 20) with the stage after the closure.
    const double S = w.stage(1);
    EXPECT_NEAR(w.rightside(3, 1, 1), -50.0 * (25.0 - 20.0), 1e-3);
    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_NEAR(recs[0].values[1], w.sim.BUDVAL[1][2], 1e-3);
    EXPECT_EQ(recs[0].values[2], 0.0f);
    EXPECT_DOUBLE_EQ(w.head(1, 1, 1), S);
    EXPECT_DOUBLE_EQ(w.head(2, 1, 1), -999.0);
    EXPECT_NE(w.listing().find("\n\n\n     0  LAKE CELLS ARE DRY.\n"), std::string::npos);
}

TEST(LakeBudget, AClosedLakeRisesByItsNetInflowOverItsAreaEveryStep) {
    // Precipitation 0.03, evaporation 0.01 and withdrawal 10 over two cells
    // of 100 m2; runoff 40, or half the precipitation on the lake's area;
    // steps of 2 days. In one layer the lake cells are the interface cells
    // (conductance 0, bottom 0); in two layers a lakebed of leakance 0 over
    // the bottom layer keeps the lake's bottom at its own cells (20).
    struct Case {
        int layers;
        const char* runoff;
        double R, bottom;
    };
    const Case cases[] = {{1, "40", 40.0, 0.0}, {1, "-0.5", 0.5 * 0.03 * 200.0, 0.0}, {2, "40", 40.0, 20.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layers << " layers, runoff " << c.runoff);
        const bool two = c.layers == 2;
        LakeWorld w(2, 1, c.layers, two ? std::vector<float>{30.0f, 20.0f, 0.0f} : std::vector<float>{10.0f, 0.0f});
        w.sim.FREEFLG = 1;
        w.lake_file("1 0\n0.5\n" + std::string(two ? "24.0" : "4.0") + "\n1 0 0\n" + int_layer({{1, 1}}) +
                    (two ? int_layer({{0, 0}}) + "CONSTANT 0.0\nCONSTANT 0.0\n" : std::string("CONSTANT 0.7\n")) +
                    "0\n0.03 0.01 " + c.runoff + " 10\n");
        w.block_centred(std::vector<int>(static_cast<std::size_t>(c.layers), 0));
        w.allocate();
        GWF1LAK3RPS(w.sim);
        GWF1LAK3BCF6RPS(w.sim);
        w.set_heads(5.0);
        w.sim.DELT = 2.0f;
        const double S0 = c.bottom + 4.0;
        const double rise = ((0.03 - 0.01) * 200.0 + c.R - 10.0) * 2.0 / 200.0;
        for (int step = 1; step <= 3; ++step) {
            w.sim.STEPNUM = step;
            one_step(w);
            EXPECT_NEAR(w.stage(1), S0 + step * rise, 1e-5) << "step " << step;
            EXPECT_NEAR(w.lake_value(w.sim.lak.loc.LKVOLUME, 1), (w.stage(1) - c.bottom) * 200.0, 1e-3)
                << "step " << step;
            EXPECT_EQ(w.sim.BUDVAL[1][2], 0.0f);
            EXPECT_EQ(w.sim.BUDVAL[1][3], 0.0f);
        }
    }
}

TEST(LakeBudget, ADryLakeRewetsAtTheMeanHeadUnderItOrFromItsInflow) {
    struct Case {
        double head1, head2;  // heads under the two lake columns (areas 100 and 300)
        const char* rates;
        float stage;  // after the step
        const char* message;
    };
    const Case cases[] = {
        {22.0, 26.0, "0 0 0 0", 25.0f, " AQUIFER HEAD UNDERNEATH BOTTOM OF LAKE IS HIGHER THANLAKE BOTTOM ELEVATION"},
        {15.0, 17.0, "0 0 0 -50", 20.125f, " THERE ARE NON-ZERO SURFACE-WATER INFLUXES INTO THE DRY LAKE"},
        {15.0, 17.0, "0 0 0 0", 19.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rates);
        LakeWorld w(2, 1, 2, {30.0f, 20.0f, 0.0f});
        w.sim.FREEFLG = 1;
        w.sim.DELR()[1] = 30.0f;
        w.lake_file(std::string("1 0\n0.5\n19.0\n1 0 0\n") + int_layer({{1, 1}}) + int_layer({{0, 0}}) +
                    "CONSTANT 0.5\nCONSTANT 0.5\n0\n" + c.rates + "\n");
        w.block_centred({0, 1});
        w.allocate();
        GWF1LAK3RPS(w.sim);
        GWF1LAK3BCF6RPS(w.sim);
        w.head(2, 1, 1) = c.head1;
        w.head(2, 1, 2) = c.head2;
        one_step(w);
        EXPECT_NEAR(w.stage(1), c.stage, 1e-4);
        const std::string lst = w.listing();
        EXPECT_NE(lst.find(" ..........LAKE  1 IS DRY..........\n"), std::string::npos);
        if (c.message == nullptr) {
            EXPECT_EQ(lst.find("HAS REWET"), std::string::npos);
            continue;
        }
        EXPECT_NE(lst.find(c.message), std::string::npos);
        EXPECT_NE(lst.find(" LAKE  1 HAS REWET.  SET STAGE OF LAKE TO" + fmt::sprint("(F10.2)", c.stage) + "  FT\n"),
                  std::string::npos);
        EXPECT_FLOAT_EQ(w.lake_value(w.sim.lak.loc.LKSURFAREA, 1), 400.0f);
        EXPECT_NEAR(w.lake_value(w.sim.lak.loc.LKVOLUME, 1), (c.stage - 20.0f) * 400.0f, 1e-2);
    }
}

// Lake 1 of three cells and lake 2 of one cell (100 m2 each), closed lakebeds
// and no rates, joined over a sill at 22 as centre and sublake.
TEST(LakeBudget, ConnectedLakesShareTheirAreaWeightedStageUnlessTheSillHoldsOne) {
    struct Case {
        float centre, member;  // stages before levelling
        float centre_after, member_after;
        bool connected;
        bool held;
    };
    const Case cases[] = {
        {21.0f, 21.5f, 21.0f, 21.5f, false, false},              // both below the sill
        {23.0f, 21.0f, 22.5f, 22.5f, true, false},               // the member below its sill takes the common stage
        {19.0f, 23.0f, 19.0f + 1.0f / 3.0f, 22.0f, true, true},  // held at the sill, the centre gets its volume
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre << " " << c.member);
        LakeWorld w(4, 1, 1, {10.0f, 0.0f});
        w.sim.FREEFLG = 1;
        w.sim.ICBCFL = 1;
        w.lake_file("2 0\n0.5\n" + std::to_string(c.centre) + "\n" + std::to_string(c.member) + "\n1 0 0\n" +
                    int_layer({{1, 1, 1, 2}}) + "CONSTANT 0.0\n1\n2 1 2\n22.0\n0 0 0 0\n0 0 0 0\n");
        w.block_centred({0});
        w.allocate();
        GWF1LAK3RPS(w.sim);
        GWF1LAK3BCF6RPS(w.sim);
        one_step(w);
        EXPECT_NEAR(w.stage(1), c.centre_after, 1e-5);
        EXPECT_NEAR(w.stage(2), c.member_after, 1e-5);
        EXPECT_EQ(w.sim.lak.NLKSETS, c.connected ? 1 : 0);
        const float q1 = w.lake_value(w.sim.lak.loc.LKCONNQ, 1), q2 = w.lake_value(w.sim.lak.loc.LKCONNQ, 2);
        EXPECT_NEAR(q1 + q2, 0.0f, 1e-3);
        EXPECT_NEAR(q1, (c.centre_after - c.centre) * 300.0f, 1e-2);
        EXPECT_NEAR(w.lake_value(w.sim.lak.loc.LKVOLUME, 2), (c.member_after - 0.0f) * 100.0f, 1e-2);
        const std::string lst = w.listing();
        EXPECT_EQ(
            lst.find("READJUST STAGE OF LAKE   2 TO LAKE   2 SILL ELEVATION BY -1.00 TO   22.00") != std::string::npos,
            c.held);
        if (c.connected) {
            EXPECT_NE(lst.find("\n   1 CONNECTED LAKE SET\n\n   2 LAKES:    1  2\n"), std::string::npos) << lst;
            EXPECT_NE(lst.find(" TIME STEP   1     NUMBER OF CONNECTED LAKES IS  2     TOTAL AREA = "),
                      std::string::npos);
        }
    }
}
