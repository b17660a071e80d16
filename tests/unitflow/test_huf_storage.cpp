// Storage by unit: the specific-yield storage of the units a head crosses in
// a convertible cell (formulation, rate and specific yield), and budgets that
// close in confined and convertible transient runs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "unitflow/huf_model.hpp"

using namespace huftest;

namespace {

// One cell of a convertible layer from 10 down to 0 holding units U1
// (10..6, specific yield 0.1 from two parameters, 0.06 and 0.04), U2 (6..2,
// 0.2) and U3 (2..0 and on below the layer, 0.3).
struct Column {
    HufModel m{1, 1, {10, 0}, {Period{1.0f, 1, 1.0f, 0}}};
    Column() {
        m.read(
            "0 -1E30 3 6 0 0\n1\n0\nU1\nCONSTANT 10\nCONSTANT 4\nU2\nCONSTANT 6\nCONSTANT 4\nU3\nCONSTANT 2\n"
            "CONSTANT 5\nALL 0 0\nK HK 1.0 3\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\nS SS 1E-5 3\nU1 NONE ALL\n"
            "U2 NONE ALL\nU3 NONE ALL\nYA SY 0.06 1\nU1 NONE ALL\nYB SY 0.04 1\nU1 NONE ALL\n"
            "Y2 SY 0.2 1\nU2 NONE ALL\nY3 SY 0.3 1\nU3 NONE ALL\n");
    }
    const HufTables tables() { return huf_tables(m.sim); }
    void sc2(int mode, double HN, float HO, float& coef, float& rightside) {
        const HufTables T = tables();
        SGWF1HUF2SC2(m.sim.io, mode, 1, 1, 1, 10.0f, 0.0f, HN, HO, 1.0f, coef, rightside,
                     m.sim.X.ptr(m.sim.huf.UNITGEOM), 1, 1, 3, m.sim.ZONEARR(), 1, m.sim.MULTARR(), 1, 1.0f,
                     HufModel::out_unit, T.params);
    }
};

// The released volume of a head change from HO to HN (positive when the
// head falls): each unit's specific yield times the part of the change
// inside it, the layer top capping both heads.
double released(double HO, double HN) {
    auto clamp = [](double h, double lo, double hi) { return h < lo ? lo : h > hi ? hi : h; };
    const double units[3][3] = {{6, 10, 0.1}, {2, 6, 0.2}, {0, 2, 0.3}};
    double v = 0.0;
    for (const auto& u : units) v += u[2] * (clamp(HO, u[0], u[1]) - clamp(HN, u[0], u[1]));
    return v;
}

}  // namespace

TEST(HufStorage, EachUnitStoresItsSpecificYieldTimesThePartOfTheHeadChangeInsideIt) {
    struct Case {
        std::string name;
        float HO;
        double HN;
        float coefficient;  // the specific yield of the unit that holds the new head strictly inside it
    };
    const std::vector<Case> cases = {
        {"from above the top into U1", 12.0f, 8.0, 0.1f},      {"from above the top into U2", 12.0f, 4.0, 0.2f},
        {"rising from U2 above the top", 4.0f, 11.0, 0.0f},    {"falling inside U1", 9.0f, 7.0, 0.1f},
        {"falling across U1 and U2 into U3", 9.0f, 1.0, 0.3f}, {"rising inside U2", 3.0f, 5.0, 0.2f},
        {"rising across U2 into U1", 3.0f, 8.0, 0.1f},         {"starting at the layer top", 10.0f, 1.0, 0.3f},
        {"starting on a unit boundary", 6.0f, 4.0, 0.2f},      {"ending on a unit boundary", 8.0f, 6.0, 0.0f},
        {"rising to a unit boundary", 4.0f, 6.0, 0.0f},        {"unchanged", 5.0f, 5.0, 0.2f},
    };
    for (const Case& c : cases) {
        Column col;
        float coef = 0.0f, rightside = 0.0f, unused = 0.0f, rate = 0.0f;
        col.sc2(0, c.HN, c.HO, coef, rightside);
        col.sc2(1, c.HN, c.HO, unused, rate);
        const double expected = released(std::min(c.HO, 10.0f), std::min(c.HN, 10.0));
        EXPECT_NEAR(rate, expected, 1e-6) << c.name;
        // The formulated term at the new head is the rate into storage.
        EXPECT_NEAR(coef * c.HN - rightside, -expected, 1e-5) << c.name;
        // Both SY parameters of U1 count in the coefficient.
        EXPECT_NEAR(coef, c.coefficient, 1e-7) << c.name;
    }
}

TEST(HufStorage, TheSpecificYieldOfTheUnitHoldingTheOldHead) {
    struct Case {
        float HO, expected;
    };
    // Mode 2: the first unit in slot order whose clipped range holds the
    // head, its top included.
    for (const Case& c : {Case{9.0f, 0.06f}, Case{4.0f, 0.2f}, Case{6.0f, 0.2f}, Case{10.0f, 0.06f}}) {
        Column col;
        float coef = 0.0f, rightside = 0.0f;
        col.sc2(2, 1.0, c.HO, coef, rightside);
        EXPECT_FLOAT_EQ(rightside, c.expected) << c.HO;
    }
}

TEST(HufStorage, ACellThatNoSpecificYieldCoversStops) {
    HufModel m(1, 1, {10, 0}, {Period{1.0f, 1, 1.0f, 0}});
    m.read(
        "0 -1E30 1 2 0 0\n1\n0\nU1\nCONSTANT 20\nCONSTANT 5\nALL 0 0\nS SS 1E-5 1\nU1 NONE ALL\n"
        "Y SY 0.2 1\nU1 NONE ALL\n");
    // U1 lies from 20 to 15, above the layer.
    const HufTables T = huf_tables(m.sim);
    float coef = 0.0f, rightside = 0.0f;
    expect_stop([&] {
        SGWF1HUF2SC2(m.sim.io, 1, 1, 1, 1, 10.0f, 0.0f, 5.0, 6.0f, 1.0f, coef, rightside,
                     m.sim.X.ptr(m.sim.huf.UNITGEOM), 1, 1, 1, m.sim.ZONEARR(), 1, m.sim.MULTARR(), 1, 1.0f,
                     HufModel::out_unit, T.params);
    });
    EXPECT_TRUE(contains(m.listing(), "\nSy not defined for cell at (layer,row,column):   1,   1,   1,\n"));
}

TEST(HufStorage, PumpingAClosedConvertibleCellLowersTheWaterTableThroughTheUnits) {
    // A closed cell of 10 x 10 with its head at 9, pumped at 5 for ten
    // days: the 50 pumped come from U1 down to 6 (0.1 x 3 x 100 = 30), then
    // from U2 at 0.2 x 100 per metre, so the water table ends at
    // 6 - (50 - 30) / 20 = 5.
    Column col;
    HufModel& m = col.m;
    m.sim.DELR()[0] = m.sim.DELC()[0] = 10.0f;
    m.sim.PERLEN[1] = 10.0f;
    m.all_heads(9.0);
    m.property_pass();
    m.stresses = [&] { m.sim.RIGHTSIDE()[0] += 5.0f; };
    m.run_periods();
    EXPECT_NEAR(m.head(1, 1, 1), 5.0, 1e-5);
    // All of it came from storage.
    EXPECT_EQ(m.sim.BUDNAM[1], "         STORAGE");
    EXPECT_NEAR(m.sim.BUDVAL[1][2], 5.0f, 1e-5);
    EXPECT_NEAR(m.sim.BUDVAL[1][0], 50.0f, 1e-4);
}

TEST(HufStorage, BudgetsCloseInConfinedAndConvertibleTransientRuns) {
    // A 6 x 3 strip of two layers, each of two units that split it unevenly;
    // specified heads in column 1; a well pumping 60 from the lower
    // layer of column 6 over five steps. Confined: everything from primary
    // storage; convertible upper layer: the water table falls through its
    // units.
    for (int convertible : {0, 1}) {
        HufModel m(6, 3, {20, 10, 0}, {Period{5.0f, 5, 1.0f, 0}});
        m.allocate_grid();
        for (int J = 0; J < 6; ++J) m.sim.DELR()[J] = 10.0f;
        for (int I = 0; I < 3; ++I) m.sim.DELC()[I] = 10.0f;
        for (int I = 1; I <= 3; ++I) m.IBOUND(1, I, 1) = m.IBOUND(1, I, 2) = -1;
        m.all_heads(convertible ? 13.5 : 25.0);
        m.read("0 -1E30 3 6 0 0\n" + std::to_string(convertible) +
               " 0\n0 0\n"
               "A\nCONSTANT 20\nCONSTANT 7\nB\nCONSTANT 13\nCONSTANT 8\nC\nCONSTANT 5\nCONSTANT 5\nALL 0.7 0\n"
               "K HK 2.0 3\nA NONE ALL\nB NONE ALL\nC NONE ALL\nKB HK 3.0 1\nB NONE ALL\n"
               "V VK 0.5 3\nA NONE ALL\nB NONE ALL\nC NONE ALL\n"
               "S SS 2E-4 3\nA NONE ALL\nB NONE ALL\nC NONE ALL\n"
               "Y SY 0.15 2\nA NONE ALL\nB NONE ALL\nY2 SY 0.25 1\nC NONE ALL\n");
        m.property_pass();
        m.stresses = [&] { m.sim.RIGHTSIDE()[m.at(6, 2, 2)] += 60.0f; };
        double lowest = 1e30;
        m.on_step = [&] {
            // The well is the one outflow besides the budget terms.
            EXPECT_LT(std::fabs(m.discrepancy(0.0, 60.0)), convertible ? 0.1 : 0.01) << "step " << m.sim.STEPNUM;
            EXPECT_GT(m.sim.BUDVAL[1][2], 0.0f);  // released from storage
            lowest = std::min(lowest, m.head(6, 2, 1));
        };
        m.run_periods();
        if (convertible) {
            EXPECT_LT(lowest, 13.0);  // the water table left unit A
        }
    }
}
