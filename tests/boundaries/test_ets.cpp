// Segmented evapotranspiration: one segment is the linear function of the
// evapotranspiration package, the rate along segments (a depth at an inner
// point takes the shallower segment), points whose depths do not increase,
// the input of item 1 and of the periods with their reuse, and the errors
// of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1ets1.hpp"
#include "boundaries/gwf1evt6.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int IN = 29;

void start(BoundaryWorld& w, const std::string& text) {
    w.input(slot::ETS, IN, text);
    GWF1ETS1ALP(w.sim);
    w.allocate_lists();
    GWF1ETS1RPPD(w.sim, 1);
    GWF1ETS1RPSS(w.sim);
}

// Four columns of cells 2 by 3 with heads above, at, between and below the
// ET function of the surface 20 and the extinction depth 3.
struct Strip : BoundaryWorld {
    Strip() : BoundaryWorld(4, 1, 1, 2.0f, 3.0f) {
        sim.FREEFLG = 1;
        const double h[4] = {21.0, 20.0, 18.7, 16.5};
        for (int J = 1; J <= 4; ++J) head(1, 1, J) = h[J - 1];
    }
};

TEST(SegmentedEvapotranspiration, OneSegmentIsTheLinearFunction) {
    const std::string arrays = "CONSTANT 20.0\nINTERNAL 1.0 (FREE) 0\n0.1 0.2 0.3 0.4\nCONSTANT 3.0\n";
    Strip e, s;
    e.input(slot::EVT, 26, "1 40\n0 0 0\n" + arrays);
    GWF1EVT6ALP(e.sim);
    e.allocate_lists();
    GWF1EVT6RPPD(e.sim, 1);
    GWF1EVT6RPSS(e.sim);
    start(s, "1 40 0 1\n0 0 0\n" + arrays);
    e.clear_equations();
    s.clear_equations();
    GWF1EVT6FM(e.sim);
    GWF1ETS1FM(s.sim);
    for (int J = 1; J <= 4; ++J) {
        // The two packages round the same terms in a different order.
        EXPECT_FLOAT_EQ(s.rightside(1, 1, J), e.rightside(1, 1, J)) << J;
        EXPECT_FLOAT_EQ(s.headcoef(1, 1, J), e.headcoef(1, 1, J)) << J;
    }
    e.sim.ICBCFL = s.sim.ICBCFL = 1;
    GWF1EVT6BD(e.sim);
    GWF1ETS1BD(s.sim);
    EXPECT_EQ(s.label(1), "     ET SEGMENTS");
    EXPECT_EQ(s.rate_in(1), 0.0f);
    EXPECT_FLOAT_EQ(s.rate_out(1), e.rate_out(1));
    for (int J = 1; J <= 4; ++J) EXPECT_FLOAT_EQ(s.buff(1, 1, J), e.buff(1, 1, J)) << J;
    // Full rate above and at the surface, none at or below the extinction depth.
    EXPECT_FLOAT_EQ(s.buff(1, 1, 1), -0.6f);
    EXPECT_FLOAT_EQ(s.buff(1, 1, 2), -1.2f);
    EXPECT_EQ(s.buff(1, 1, 4), 0.0f);
    EXPECT_EQ(s.records()[0].values[3], 0.0f);
}

// One column with the maximum rate C = 6 (1 x cell area 6), surface 20 and
// extinction depth 4, and the flow into its cell at the depth D below the
// surface, with its head coefficient.
struct SegmentCase {
    const char* what;
    int NSEG;
    std::vector<float> pxdp, petm;  // the inner points
    double D;
    double Q, headcoef;
};

TEST(SegmentedEvapotranspiration, RateAlongTheSegments) {
    const double C = 6.0, X = 4.0;
    const std::vector<SegmentCase> cases = {
        // Two segments through (0.5, 0.2).
        {"a quarter of the depth", 2, {0.5f}, {0.2f}, 1.0, -0.6 * C, -(0.8 * C) / (0.5 * X)},
        {"three quarters", 2, {0.5f}, {0.2f}, 3.0, -0.1 * C, -(0.2 * C) / (0.5 * X)},
        // At the inner point: the rate of both segments, the coefficient of the upper one.
        {"at the inner point", 2, {0.5f}, {0.2f}, 2.0, -0.2 * C, -(0.8 * C) / (0.5 * X)},
        // Depths that do not increase: the zero-length and backward segments
        // are passed over, and nothing divides by zero.
        // clang-format off
        {"before points that go back", 4, {0.6f, 0.4f, 0.4f}, {0.5f, 0.3f, 0.2f}, 2.0, -(1.0 - 0.5 * (0.5 / 0.6)) * C,
         -(0.5 * C) / (0.6 * X)},
        {"after them", 4, {0.6f, 0.4f, 0.4f}, {0.5f, 0.3f, 0.2f}, 2.8, -(0.2 - 0.2 * (0.3 / 0.6)) * C,
         -(0.2 * C) / (0.6 * X)},
        // clang-format on
        {"at points of equal depth", 3, {0.5f, 0.5f}, {0.4f, 0.1f}, 2.0, -0.4 * C, -(0.6 * C) / (0.5 * X)},
        {"below points of equal depth", 3, {0.5f, 0.5f}, {0.4f, 0.1f}, 3.0, -0.05 * C, -(0.1 * C) / (0.5 * X)},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoundaryWorld w(1, 1, 1, 2.0f, 3.0f);
        w.sim.FREEFLG = 1;
        const double h = 20.0 - c.D;
        w.head(1, 1, 1) = h;
        std::string file = "1 40 0 " + std::to_string(c.NSEG) +
                           "\n0 0 0 0 0\nCONSTANT 20.0\nCONSTANT 1.0\n"
                           "CONSTANT 4.0\n";
        for (std::size_t k = 0; k < c.pxdp.size(); ++k)
            file += "CONSTANT " + std::to_string(c.pxdp[k]) + "\nCONSTANT " + std::to_string(c.petm[k]) + "\n";
        start(w, file);
        w.clear_equations();
        GWF1ETS1FM(w.sim);
        // Tolerance: single-precision terms of a head near 20.
        EXPECT_NEAR(w.headcoef(1, 1, 1), c.headcoef, 1e-6 * C);
        EXPECT_NEAR(w.headcoef(1, 1, 1) * h - w.rightside(1, 1, 1), c.Q, 1e-5 * C);
        w.sim.ICBCFL = 1;
        GWF1ETS1BD(w.sim);
        EXPECT_NEAR(w.buff(1, 1, 1), c.Q, 1e-5 * C);
        EXPECT_NEAR(w.rate_out(1), -c.Q, 1e-5 * C);
    }
}

// Item 1 and the periods: with segments the flags line always holds five
// values (the layer flag read and unused under option 1); a negative segment
// flag keeps every inner point.
TEST(SegmentedEvapotranspiration, ItemOneAndPeriodsWithSegments) {
    BoundaryWorld w(2, 1, 2, 1.0f, 1.0f);
    w.sim.FREEFLG = 1;
    start(w,
          "# segments\n1 40 0 3\n"
          "0 0 0 7 0\nCONSTANT 20.0\nCONSTANT 1.0\nCONSTANT 4.0\n"
          "CONSTANT 0.25\nCONSTANT 0.6\nINTERNAL 1.0 (FREE) 0\n0.5 0.75\nCONSTANT 0.1\n"
          "-1 -1 -1 -1 -1\n");
    Simulation& sim = w.sim;
    const Gwf1Ets1& e = sim.ets;
    EXPECT_EQ(e.NETSSEG, 3);
    EXPECT_EQ(e.NETSPNT, 2);
    EXPECT_EQ(sim.RX.used(), (3 + 2 * 2) * 2);
    const float* pxdp = sim.RX.ptr(e.loc.PXDP);
    EXPECT_EQ(std::vector<float>(pxdp, pxdp + 4), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(e.loc.PETM, e.loc.PXDP + 4);
    sim.PERNUM = 2;
    GWF1ETS1RPSS(sim);
    EXPECT_EQ(std::vector<float>(pxdp, pxdp + 4), (std::vector<float>{0.25f, 0.25f, 0.5f, 0.75f}));
    const std::string text = w.listing();
    EXPECT_NE(text.find(" \n"
                        " ETS1 -- EVAPOTRANSPIRATION SEGMENTS PACKAGE, VERSION 1, 5/2/2000\n"
                        "         INPUT READ FROM UNIT   29\n"
                        " # segments\n"
                        " OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER\n"
                        " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT   40\n"
                        " No named parameters\n"
                        "     3 SEGMENTS DEFINE EVAPOTRANSPIRATION RATE FUNCTION\n"
                        "         14 ELEMENTS IN RX ARRAY ARE USED BY ETS\n"
                        "          2 ELEMENTS IN IR ARRAY ARE USED BY ETS\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" \n PXDP AND PETM ARRAYS FOR INTERSECTION    2 OF HEAD/ET RELATION:\n"), std::string::npos);
    EXPECT_NE(
        text.find(" \n REUSING ETSX FROM LAST STRESS PERIOD\n \n REUSING PXDP AND PETM FROM LAST STRESS PERIOD\n"),
        std::string::npos)
        << text;

    // One segment under option 2: four flags, the layers, no proportions.
    BoundaryWorld o(2, 1, 2, 1.0f, 1.0f);
    o.sim.FREEFLG = 1;
    start(o, "2 0 0 1\n0 0 0 0\nCONSTANT 20.0\nCONSTANT 1.0\nCONSTANT 4.0\nINTERNAL 1 (FREE) 0\n2 1\n");
    EXPECT_EQ(o.sim.RX.used(), 3 * 2);
    EXPECT_EQ(o.sim.ets.loc.PXDP, 1);
    EXPECT_NE(o.listing().find(" EVAPOTRANSPIRATION RATE FUNCTION IS LINEAR\n"), std::string::npos);
    const std::int32_t* iets = o.sim.IR.ptr(o.sim.ets.loc.IETS);
    EXPECT_EQ(std::vector<int>(iets, iets + 2), (std::vector<int>{2, 1}));
}

struct ErrorCase {
    const char* what;
    std::string file;
    std::string message;
};

TEST(SegmentedEvapotranspiration, BadInputStops) {
    const std::vector<ErrorCase> cases = {
        {"option 3", "3 0 0 1\n", " ILLEGAL ET OPTION CODE. SIMULATION ABORTING\n"},
        {"no segment", "1 0 0 0\n",
         " ERROR: EVAPOTRANSPIRATION RATE FUNCTION MUST CONTAIN AT\n"
         " LEAST ONE SEGMENT -- STOP EXECUTION (GWF1ETS1ALP)\n -- IN ITEM 1 OF THE ETS FILE ON UNIT  29 ("},
        {"segments beyond the work array", "1 0 0 2000000000\n",
         "WOULD TAKE THE RX ARRAY BEYOND 2147483647 ELEMENTS\n -- IN ITEM 1 OF THE ETS FILE ON UNIT  29 ("},
        {"parameter of another type", "1 0 1 1\nE1 EVT 1.0 1\nNONE ALL\n", " Parameter type must be ETS\n"},
        {"parameters and a rate flag of 0", "1 0 1 1\nE1 ETS 1.0 1\nNONE ALL\n0 0 0\nCONSTANT 1.0\n",
         " ETSR array defined by the following parameters:\n"
         " ERROR: When parameters are defined for the ETS Package, at least one parameter\n"
         " must be specified each stress period -- STOP EXECUTION (GWF1ETS1RPSS)\n"},
        {"reuse of inner points never read", "1 0 0 2\n0 0 0 0 -1\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n",
         " THE SEGMENT FLAG OF STRESS PERIOD   1 OF THE ETS FILE ON UNIT  29 IS NEGATIVE, BUT NO PXDP AND PETM"
         " ARRAYS HAS BEEN READ TO REUSE\n"},
        {"layer outside the grid", "2 0 0 1\n0 0 0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT -1\n",
         " ET LAYER INDEX (IETS)         -1 AT ROW     1, COLUMN     1 IS NOT A LAYER OF THE GRID (1 TO   2)\n"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoundaryWorld w(2, 1, 2);
        w.sim.FREEFLG = 1;
        const std::string text = w.stops([&] { start(w, c.file); });
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

}  // namespace
