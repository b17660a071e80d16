// Streamflow routing between the reach and its cell, and after the step:
// the cell a reach leaks into, the budget phase's limits on evaporation and
// leakage, its tables and records under the output switches, the warnings
// of the routing, and the flows exchanged with lakes.
#include <gtest/gtest.h>

#include <string>

#include "surfacewater/sfr_world.hpp"

using namespace vld;
using stest::item1;
using stest::SfrWorld;

namespace {

// A specified-depth reach (stage 12, conductance 1000) with inflow Q over
// column (1,1) of a grid of numlay layers.
std::string reach_over(double Q, int cb = 0, int qout = 0, double et = 0.0, double rain = 0.0) {
    return item1(1, 1, 1.0, 1e-6, cb, qout) + "1 1 1 1 1 100.0\n1 0 0\n1 0 0 0 " + std::to_string(Q) + " 0 " +
           std::to_string(et) + " " + std::to_string(rain) + "\n2.0 1.0 10.0 5.0 2.0\n2.0 1.0 10.0 5.0 2.0\n";
}

struct CellCase {
    const char* what;
    int ibound[3];
    int leaks_into;  // layer whose equation takes the leakage, 0 none
};

}  // namespace

// The reach leaks into the first cell of its column, from its own layer
// down, that is not inactive; an inactive column or a specified-head cell
// found first takes nothing, and the reach passes its flow on.
TEST(SfrCells, ReachLeaksIntoFirstCellThatIsNotInactive) {
    const CellCase cases[] = {
        {"own layer", {1, 1, 1}, 1},
        {"own layer inactive", {0, 1, 1}, 2},
        {"column inactive", {0, 0, 0}, 0},
        {"specified head above an active cell", {0, -1, 1}, 0},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        SfrWorld w(1, 1, 3);
        for (int K = 1; K <= 3; ++K) w.IBOUND(K, 1, 1) = c.ibound[K - 1];
        w.load(reach_over(5000.0, SfrWorld::CBC));
        w.period();
        w.set_heads(11.0);
        w.formulate();
        for (int K = 1; K <= 3; ++K) {
            EXPECT_EQ(w.rightside(K, 1, 1), K == c.leaks_into ? -12000.0f : 0.0f) << "layer " << K;
            EXPECT_EQ(w.headcoef(K, 1, 1), K == c.leaks_into ? -1000.0f : 0.0f) << "layer " << K;
        }
        const float leakage = c.leaks_into > 0 ? 1000.0f : 0.0f;
        EXPECT_EQ(w.rch(rchdata::LEAKAGE, 1), leakage);
        EXPECT_EQ(w.rch(rchdata::FLOW_OUT, 1), 5000.0f - leakage);
        // The compact record names the cell that took the leakage (the
        // reach's own when none did).
        w.budget(2);
        const auto records = w.records();
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(records[0].entries.size(), 1u);
        const int layer = c.leaks_into > 0 ? c.leaks_into : c.ibound[1] < 0 ? 2 : 1;
        EXPECT_EQ(records[0].entries[0].cell, static_cast<int>(w.cell(layer, 1, 1)) + 1);
        EXPECT_EQ(records[0].entries[0].q, leakage);
    }
}

// What the budget phase lets evaporation and leakage take: a reach without
// inflow above a head below its bed, with rain only, loses all the rain to
// evaporation and nothing to the aquifer; a gaining reach without inflow
// loses to evaporation no more than the aquifer gives, and passes the rest.
TEST(SfrBudget, EvaporationAndLeakageTakeNoMoreThanTheReachHas) {
    {
        // Rain 0.002 and evaporation 0.01 on 500 of surface: 1 and 5.
        SfrWorld w(1, 1);
        w.load(reach_over(0.0, 0, 0, 0.01, 0.002));
        w.period();
        w.set_heads(5.0);
        w.budget();
        EXPECT_EQ(w.rch(rchdata::LEAKAGE, 1), 0.0f);
        EXPECT_EQ(w.rch(rchdata::FLOW_OUT, 1), 0.0f);
        EXPECT_EQ(w.rate_in(1), 0.0f);
    }
    {
        // Head 13 above the stage 12: the aquifer gives 1000; evaporation 5
        // takes 5 of it.
        SfrWorld w(1, 1);
        w.load(reach_over(0.0, 0, 0, 0.01, 0.0));
        w.period();
        w.set_heads(13.0);
        w.budget();
        EXPECT_FLOAT_EQ(w.rch(rchdata::LEAKAGE, 1), -1000.0f);
        EXPECT_FLOAT_EQ(w.rch(rchdata::FLOW_OUT, 1), 995.0f);
        EXPECT_FLOAT_EQ(w.rate_out(1), 1000.0f);
    }
}

namespace {

struct SwitchCase {
    const char* what;
    int cb;         // IUSFRCB
    bool qout;      // IUSFRQOUT on the formatted data unit
    int icbcfl;     // output control
    int print_off;  // SFRPRTFLG
    bool listing_table, records, flow_table;
};

}  // namespace

// The reach tables appear only in steps that ask for cell-by-cell output:
// in the listing file when IUSFRCB is negative, on the streamflow-out unit
// when it is given, neither when the period's print switch is above 0;
// records go to the budget file when IUSFRCB is positive, whatever the
// print switch; the budget term is always there.
TEST(SfrBudget, TablesAndRecordsFollowTheOutputSwitches) {
    const SwitchCase cases[] = {
        {"no cell-by-cell output", -1, true, 0, 0, false, false, false},
        {"printed", -1, false, 1, 0, true, false, false},
        {"saved", SfrWorld::CBC, false, 1, 0, false, true, false},
        {"streamflow out", SfrWorld::CBC, true, 2, 0, false, true, true},
        {"print switch off", -1, true, 1, 1, false, false, false},
        {"print switch off, saved", SfrWorld::CBC, false, 1, 1, false, true, false},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        SfrWorld w(1, 1);
        w.load(reach_over(5000.0, c.cb, c.qout ? SfrWorld::TXT : 0));
        w.period();
        w.sim.SFRPRTFLG = c.print_off;
        w.set_heads(11.0);
        w.formulate();
        const std::size_t before = w.listing().size();
        w.budget(c.icbcfl);
        const std::string printed = w.listing().substr(before);
        EXPECT_EQ(printed.find("  STREAM LEAKAGE   PERIOD    1   STEP   1") != std::string::npos, c.listing_table);
        EXPECT_EQ(w.records().size(), c.records ? 1u : 0u);
        w.io.flush_all();
        const std::string table = w.box.read("data.txt");
        EXPECT_EQ(table.find("STREAMFLOW OUT     PERIOD    1   STEP   1") != std::string::npos, c.flow_table);
        EXPECT_EQ(w.label(1), "  STREAM LEAKAGE");
        EXPECT_FLOAT_EQ(w.rate_in(1), 1000.0f);
    }
}

// The reach table as it is printed: the heading and one row per reach,
// with the leakage, the limited evaporation and the streambed gradient.
TEST(SfrBudget, ReachTableLayout) {
    SfrWorld w(1, 1);
    w.load(reach_over(5000.0, -1, 0, 0.01, 0.002));
    w.period();
    w.set_heads(11.0);
    w.formulate();
    const std::size_t before = w.listing().size();
    w.budget(1);
    EXPECT_EQ(w.listing().substr(before),
              " \n"
              "\n"
              "\n"
              "   STREAM LEAKAGE   PERIOD    1   STEP   1\n"
              "\n"
              " LAYER ROW COL. STREAM  RCH.  FLOW INTO    FLOW TO  FLOW OUT OF  OVRLND.   DIRECT    STREAM    "
              "STREAM    STREAM    STREAM  STREAMBED  STREAMBED\n"
              "                SEG.NO.  NO.  STRM. RCH.   AQUIFER   STRM. RCH.  RUNOFF    PRECIP      ET       "
              "HEAD      DEPTH     WIDTH  CONDCTNC.   GRADIENT\n"
              "\n"
              "   1    1    1     1     1    5.000E+03   1.000E+03  3.996E+03  0.00E+00  1.00E+00  5.00E+00  "
              "1.20E+01  2.00E+00  5.00E+00  1.00E+03  1.00E+00\n"
              "\n"
              "\n");
}

namespace {

// Two level segments of one reach each, cells (1,1,1) and (1,1,2), whose
// bed leaks nothing; each entry's first values up to its inflow are given.
std::string two_level_segments(const std::string& first, const std::string& second) {
    const std::string ends = " 0 0 0\n0.0 1.0 10.0 5.0 1.0\n0.0 1.0 10.0 5.0 1.0\n";
    return item1(2, 2) + "1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n2 0 0\n" + first + ends + second + ends;
}

}  // namespace

// A tributary whose specified flow takes more than its tributaries bring
// starts with no flow, with a warning in each phase's words.
TEST(SfrRouting, NegativeTributaryInflowWarns) {
    SfrWorld w(2, 1);
    w.load(two_level_segments("1 0 2 0 10.0", "2 0 0 0 -50.0"));
    w.period();
    std::size_t before = w.listing().size();
    w.formulate();
    EXPECT_EQ(w.listing().substr(before),
              "\n\n  *** WARNING *** FLOW INTO TRIBUTARY STREAM SEGMENT No.      2 "
              "WAS NEGATIVE; FLOWIN RE-SET = 0.0\n\n");
    EXPECT_EQ(w.rch(rchdata::FLOW_IN, 2), 0.0f);
    before = w.listing().size();
    w.budget();
    EXPECT_NE(w.listing().find("FLOW INTO DIVERSIONARY STREAM SEGMENT No.      2 WAS NEGATIVE", before),
              std::string::npos);
}

// A depth tolerance so small that the two depths of the Newton slope round
// to one number leaves the slope undefined; the reach solution bisects
// there instead, and settles on the same depth as under a usual tolerance.
TEST(SfrRouting, ToleranceBelowWhatDepthsResolveStillSettles) {
    float depth[2] = {0.0f, 0.0f};
    const double tolerance[2] = {1e-7, 1e-30};
    for (int k = 0; k < 2; ++k) {
        SfrWorld w(1, 1);
        w.load(item1(1, 1, 1.486, tolerance[k]) +
               "1 1 1 1 1 100.0\n1 0 0\n1 1 0 0 20.0 0 0 0 0.03\n"
               "0.02 1.0 10.5 5.0\n0.02 1.0 9.5 5.0\n");
        w.period();
        w.set_heads(8.0);
        const std::size_t before = w.listing().size();
        w.formulate();
        EXPECT_EQ(w.listing().substr(before), "");
        depth[k] = w.rch(rchdata::DEPTH, 1);
    }
    EXPECT_GT(depth[0], 0.5f);
    EXPECT_NEAR(depth[1], depth[0], 1e-6);
}

namespace {

// A world with the lake package's slot on and two lakes, whose count,
// weighting and stage and volume arrays the test lays out in the lake
// package's state; the period input takes them from there.
struct LakeWorld : SfrWorld {
    LakeWorld() : SfrWorld(3, 1) {}  // segments 3 and 4 share the third cell
    void load_with_lakes(const std::string& text, float theta) {
        input(slot::SFR, IN, text);
        sim.TYPEUNIT[slot::LAK] = 90;
        GWF1SFR1DF(sim);
        Gwf1Lak3& k = sim.lak;
        k.NLAKES = 2;
        k.NLAKEDIM = 2;
        k.THETA = theta;
        k.loc.LKVOLUME = sim.RX.reserve(2);
        k.loc.LKSTAGE0 = sim.RX.reserve(2);
        k.loc.LKSTGPREV = sim.RX.reserve(2);
        k.loc.LKSTAGE = sim.RX.reserve(2);
        GWF1SFR1ALP(sim);
        allocate_lists();
        GWF1SFR1RPP(sim, 1);
        period();
    }
    float* lake(std::int32_t loc) { return sim.RX.ptr(loc); }
};

// Segment 1 takes a specified 7 out of lake 1 into a Manning channel that
// ends in lake 2, less the 2 that segment 4 diverts from it; segment 2 (the
// outlet of lake 2, bed top at 10) carries Manning's flow of the head over
// its outlet; segment 3 asks a negative flow of lake 1. The reaches leak
// nothing.
std::string lake_network() {
    return item1(4, 4, 1.486) +
           "1 1 1 1 1 100.0\n1 1 2 2 1 100.0\n1 1 3 3 1 100.0\n1 1 3 4 1 100.0\n4 0 0\n"
           "1 1 -2 -1 7.0 0 0 0 0.03\n0.0 1.0 11.0 4.0\n0.0 1.0 10.0 4.0\n"
           "2 1 0 -2 0.0 0 0 0 0.03\n0.0 1.0 10.0 4.0\n0.0 1.0 9.0 4.0\n"
           "3 0 0 -1 -2.0 0 0 0\n0.0 1.0 10.0 4.0 1.0\n0.0 1.0 9.0 4.0 1.0\n"
           "4 0 0 1 0 2.0 0 0 0\n0.0 1.0 10.0 4.0 1.0\n0.0 1.0 9.0 4.0 1.0\n";
}

}  // namespace

// Flows between segments and lakes: a lake with water gives a specified
// outflow exactly; an outlet carries Manning's flow of the head over its
// bed at the stage weighted by THETA, with its derivative for the lake's
// steady solution in a steady period only, whatever the flow package (the
// block-centred package's flag of a wholly steady run stays 0 here); a
// negative specified outflow becomes 0 with a warning; what a segment ends
// with, after its diversions, goes to its lake.
TEST(SfrLakes, FlowsIntoAndOutOfLakes) {
    for (int steady : {0, 1}) {
        SCOPED_TRACE(steady ? "steady period" : "transient period");
        LakeWorld w;
        w.load_with_lakes(lake_network(), 0.5f);
        w.sim.SSFLAG[w.sim.PERNUM] = steady;
        w.sim.bcf.BCFSTEADY = 0;
        const Gwf1Lak3::Locations& k = w.sim.lak.loc;
        w.lake(k.LKVOLUME)[0] = 100.0f;
        w.lake(k.LKSTGPREV)[1] = 10.2f;
        w.lake(k.LKSTAGE)[1] = 10.6f;
        // The lake package reads the stream flows where this package keeps them.
        EXPECT_EQ(w.sim.lak.sfr.LAKQIN, w.sim.sfr.loc.LAKQIN);
        EXPECT_EQ(w.sim.lak.sfr.NSS, 4);
        const std::size_t before = w.listing().size();
        w.formulate();
        const SfrTables t = w.tables();
        EXPECT_FLOAT_EQ(t.LAKQOUT[0], 7.0f);
        EXPECT_FLOAT_EQ(t.rch(rchdata::FLOW_IN, 1), 7.0f);
        EXPECT_FLOAT_EQ(t.SEGQDIV[3], 2.0f);
        EXPECT_FLOAT_EQ(t.LAKQIN[0], 5.0f);
        // Head over the outlet 10.4 - 10; slope 0.01; Kc = 1.486 / 0.03 * 4.
        const double H = static_cast<double>(static_cast<float>(0.5 * 10.6f + 0.5 * 10.2f)) - 10.0;
        const double Q = static_cast<double>(1.486f / 0.03f * 4.0f) * std::pow(H, 5.0 / 3.0) * 0.1;
        EXPECT_NEAR(t.LAKQOUT[1], Q, 1e-5 * Q);
        EXPECT_NEAR(t.rch(rchdata::FLOW_IN, 2), Q, 1e-5 * Q);
        EXPECT_NEAR(t.LAKQDRV[1], steady ? Q * 5.0 / 3.0 / H : 0.0, 1e-4 * Q);
        EXPECT_EQ(t.LAKQOUT[2], 0.0f);
        EXPECT_EQ(t.seg(segdata::INFLOW, 3), 0.0f);
        EXPECT_NE(w.listing().find("*** WARNING *** NEGATIVE LAKE OUTFLOW NOT ALLOWED; SEG =      3", before),
                  std::string::npos);
    }
}

// Segment 1 fed by segment 2, which is routed after it, takes in each call
// what segment 2 gave in the call before, like every link to a segment
// routed later.
TEST(SfrRouting, FirstSegmentFedByALaterOne) {
    SfrWorld w(2, 1);
    w.load(two_level_segments("1 0 0 0 1.0", "2 0 1 0 5.0"));
    w.period();
    EXPECT_EQ(w.tables().code(3, 1), 7);
    w.formulate();
    EXPECT_FLOAT_EQ(w.rch(rchdata::FLOW_IN, 1), 1.0f);
    w.formulate();
    EXPECT_FLOAT_EQ(w.rch(rchdata::FLOW_IN, 1), 6.0f);
    EXPECT_FLOAT_EQ(w.segqout(2), 5.0f);
}
