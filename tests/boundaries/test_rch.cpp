// Recharge: reuse between periods, recharge built from parameters over
// zones and multipliers, and the errors of bad input (the three options for
// the receiving cell, with the budget and its records, are in
// test_areal_budgets.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1rch6.hpp"
#include "global/parutl1.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int IN = 25;

// Three columns, two rows, two layers of cells 2 by 3 (area 6). IBOUND, by
// layer, row after row:
//   layer 1:   0  1 -1       layer 2:   1  1  1
//              0  0  1                  0  1  1
// so column (row 2, column 1) has no cell that is not inactive, and column
// (row 1, column 3) has a specified-head cell on top of an active one.
struct RechargeWorld : BoundaryWorld {
    RechargeWorld() : BoundaryWorld(3, 2, 2, 2.0f, 3.0f) {
        sim.FREEFLG = 1;
        const int ib[12] = {0, 1, -1, 0, 0, 1, 1, 1, 1, 0, 1, 1};
        for (int c = 0; c < 12; ++c) sim.IBOUND()[c] = ib[c];
    }
    void start(const std::string& text) {
        input(slot::RCH, IN, text);
        GWF1RCH6ALP(sim);
        allocate_lists();
        GWF1RCH6RPPD(sim, 1);
        GWF1RCH6RPSS(sim);
    }
    std::vector<float> rech() {
        const float* r = sim.RX.ptr(sim.rch.loc.RECH);
        return std::vector<float>(r, r + 6);
    }
    std::vector<int> irch() {
        const std::int32_t* r = sim.IR.ptr(sim.rch.loc.IRCH);
        return std::vector<int>(r, r + 6);
    }
};

// Fluxes of the six columns; times the cell area 6 they are the rates
// 0.6 1.2 1.8 / 2.4 -3.0 3.6.
const std::string FLUX = "INTERNAL 1.0 (FREE) -1\n0.1 0.2 0.3\n0.4 -0.5 0.6\n";

TEST(Recharge, ReusedArraysKeepTheirRates) {
    RechargeWorld w;
    w.start("2 0\n1 1\n" + FLUX + "CONSTANT 2\n" + "-1 -1\n");
    const std::vector<float> first = w.rech();
    EXPECT_FLOAT_EQ(first[4], -3.0f);
    w.sim.PERNUM = 2;
    GWF1RCH6RPSS(w.sim);
    EXPECT_EQ(w.rech(), first);  // the cell area is not applied again
    EXPECT_EQ(w.irch(), std::vector<int>(6, 2));
    const std::string text = w.listing();
    EXPECT_NE(text.find(" REUSING RECH FROM LAST STRESS PERIOD\n \n REUSING IRCH FROM LAST STRESS PERIOD\n"),
              std::string::npos)
        << text;
}

TEST(Recharge, ArrayBuiltFromParametersOverZonesAndMultipliers) {
    RechargeWorld w;
    Simulation& sim = w.sim;
    sim.MULTCOUNT = sim.ZONECOUNT = 1;
    sim.MULTNAME[1] = "M1";
    sim.ZONENAME[1] = "Z1";
    const float mult[6] = {1, 2, 3, 4, 5, 6};
    const int zone[6] = {1, 2, 0, 1, 0, 2};
    for (int c = 0; c < 6; ++c) {
        sim.MULTARR()[c] = mult[c];
        sim.ZONEARR()[c] = zone[c];
    }
    w.start(
        "PARAMETER 2\n3 0\n"
        "R1 RCH 1.0E-3 1\nM1 Z1 1 2\n"
        "R2 rch 2.0E-3 1\nNONE Z1 2\n"
        "2\nR1\nR2\n"
        "0\n");
    // Zone 0 is in neither parameter: no recharge there.
    const float expected[6] = {1e-3f, 4e-3f, 0, 4e-3f, 0, 8e-3f};
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(w.rech()[static_cast<std::size_t>(c)], 6.0f * expected[c], 1e-7f);
    EXPECT_NE(w.listing().find("\n\n\n RECH array defined by the following parameters:\n"), std::string::npos);
    EXPECT_NE(w.listing().find("\n\n     2 Recharge parameters\n"), std::string::npos);

    // With parameters, a period must name at least one.
    sim.PERNUM = 2;
    const std::string text = w.stops([&] { GWF1RCH6RPSS(sim); });
    EXPECT_NE(text.find(" ERROR: When parameters are defined for the RCH Package, at least one parameter\n"
                        " must be specified each stress period -- STOP EXECUTION (GWF1RCH6RPLL)\n"),
              std::string::npos)
        << text;
}

struct RechargeError {
    const char* what;
    std::string file;
    std::string message;
};

TEST(Recharge, BadInputStops) {
    const std::vector<RechargeError> cases = {
        {"option outside 1 to 3", "4 0\n", " ILLEGAL RECHARGE OPTION CODE (NRCHOP =     4) -- SIMULATION ABORTING\n"},
        {"parameter of another type", "PARAMETER 1\n1 0\nQ1 Q 1.0 1\nNONE ALL\n", " Parameter type must be RCH\n"},
        {"reuse before any recharge was read", "1 0\n-1\n",
         " THE RECHARGE FLAG OF STRESS PERIOD   1 OF THE RCH FILE ON UNIT  25 IS NEGATIVE, BUT NO RECHARGE ARRAY"
         " HAS BEEN READ TO REUSE\n"},
        {"reuse of a layer index that was never read", "2 0\n1 -1\nCONSTANT 1.0\n",
         " THE LAYER FLAG OF STRESS PERIOD   1 OF THE RCH FILE ON UNIT  25 IS NEGATIVE, BUT NO RECHARGE LAYER"
         " INDEX HAS BEEN READ TO REUSE\n"},
        {"layer index below the grid", "2 0\n1 1\nCONSTANT 1.0\nINTERNAL 1 (FREE) -1\n1 1 1\n1 3 1\n",
         " RECHARGE LAYER INDEX          3 AT ROW     2, COLUMN     2 IS NOT A LAYER OF THE GRID (1 TO   2)\n"},
        {"layer index 0", "2 0\n1 1\nCONSTANT 1.0\nCONSTANT 0\n",
         " RECHARGE LAYER INDEX          0 AT ROW     1, COLUMN     1 IS NOT A LAYER OF THE GRID (1 TO   2)\n"},
        {"budget unit of a formatted file", "1 41\n", "CELL-BY-CELL BUDGET UNIT 41 GIVEN IN THE FILE ON UNIT 25"},
        {"more instances than an integer holds", "PARAMETER 1\n1 0\nR RCH 1.0 0 INSTANCES 2147483647\n",
         " EXCEEDED THE MAXIMUM NUMBER OF INSTANCES:\n"},
    };
    for (const RechargeError& c : cases) {
        SCOPED_TRACE(c.what);
        RechargeWorld w;
        const std::string text = w.stops([&] { w.start(c.file); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

}  // namespace
