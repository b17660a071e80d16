// The routing link in a small in-process simulation: the routing input and
// the link file with their listing and messages, the routing steps of a
// time step, the seepage terms of a node over an aquifer cell against their
// closed forms, and the budget term with its cell-by-cell records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "routing/gwf1kav1.hpp"
#include "support/text_unit.hpp"

namespace {

using namespace vld;

constexpr int KAV = 20, KAVG = 22, FLOW = 23;

std::string header_line(const std::string& label, const std::string& value) {
    std::string l = label;
    l.resize(20, ' ');
    return l + std::string(value.size() < 10 ? 10 - value.size() : 0, ' ') + value + "\n";
}
std::string right(const std::string& v, std::size_t w) { return std::string(v.size() < w ? w - v.size() : 0, ' ') + v; }

// One inflow block: count line (18X,I3) and lines (10X,I3,5X,I3,3X,G14.5).
std::string block(const std::vector<std::tuple<int, int, std::string>>& inflows) {
    std::string s = std::string(18, ' ') + right(std::to_string(inflows.size()), 3) + "\n";
    for (const auto& [b, i, q] : inflows)
        s += std::string(10, ' ') + right(std::to_string(b), 3) + std::string(5, ' ') + right(std::to_string(i), 3) +
             "   " + right(q, 14) + "\n";
    return s;
}

// A one-branch network of four nodes a mile apart (English units) carrying
// Q0 cfs, the channel area 10 Q^0.6 and width 20 Q^0.3.
struct KavText {
    std::string dt = "1.0", tol = "1000.", outevery = "1", startstep = "1", unitcode = "1";
    std::string numbranch = "1", numjunc = "0";
    std::string q0 = "100.";
    std::vector<std::string> nodes = {"1 0.0 1 Q 10. 0.6 0.0 0.001 20. 0.3", "2 1.0 1 Q 10. 0.6 0.0 0.001 20. 0.3",
                                      "3 2.0 0 Q 10. 0.6 0.0 0.001 20. 0.3", "4 3.0 1"};
    std::string branch = "             " + right("4", 3) + std::string(16, ' ') + right("1.00", 5) +
                         std::string(16, ' ') + right("2", 3) + std::string(8, ' ') + right("3", 3) + "\n";
    std::string blocks;

    std::string text() const {
        std::string s = "A test channel\n" + header_line("NUMBRANCH", numbranch) + header_line("NUMJUNC", numjunc) +
                        header_line("RUNSTEPS", "10") + header_line("STARTSTEP", startstep) +
                        header_line("OUTEVERY", outevery) + header_line("UNITCODE", unitcode) + header_line("DT", dt) +
                        header_line("TOL", tol) + branch + "node mi out q a1 a2 ao s w1 w2\n";
        for (std::string n : nodes) {
            const auto p = n.find('Q');
            if (p != std::string::npos) n.replace(p, 1, q0);
            s += n + "\n";
        }
        return s + blocks;
    }
};

// The link file: node 2 over cell (1,1,1), node 3 unconnected.
struct LinkText {
    std::string node2 = "1 2 40.0 1.0 1.0E-5 1 1 1";
    std::string node3 = "1 3 39.0 1.0 1.0E-5 0 0 0";
    std::string last = "0 0 0";
    std::string text() const { return "t1\nt2\nt3\n" + node2 + "\n" + node3 + "\nheading\n" + last + "\n"; }
};

struct KavWorld : btest::BoundaryWorld {
    KavWorld() : BoundaryWorld(2, 1, 1, 100.0f, 100.0f) {
        sim.TIMECODE = 3;
        EXPECT_TRUE(io.open(FLOW, box.path("flow.out"), FileStatus::Replace, FileForm::Formatted).ok);
        sim.ENTRYTYPE[FLOW] = "DATA";  // as the name file opens it
    }
    void files(const KavText& k, const LinkText& l) {
        input(slot::KAV, KAV, k.text());
        input(slot::KAVG, KAVG, l.text());
    }
    // Reads the files, starts a time step of DELT hours and formulates once
    // with the heads HPREV and HNEW of cell (1,1,1); BEDK > 0 replaces the
    // bed conductivity of node 2.
    void formulate(const KavText& k, const LinkText& l, float delt, double hprev, double hnew, float bedk = 0.0f) {
        files(k, l);
        GWF1KAV1ALP(sim);
        sim.DELT = delt;
        GWF1KAV1AD(sim);
        sim.HPREV()[0] = static_cast<float>(hprev);
        sim.HNEW()[0] = hnew;
        if (bedk > 0.0f) ln().BEDHYDK[1][2] = bedk;
        clear_equations();
        sim.ITERNUM = 1;
        GWF1KAV1FM(sim);
    }
    KavState& st() { return sim.kav.area->st; }
    KavLink& ln() { return sim.kav.area->ln; }
    std::vector<std::string> flow_lines() {
        io.flush_all();
        return box.lines("flow.out");
    }
};

TEST(KavInput, TheNetworkIsListedAndItsInitialRecordsWritten) {
    KavWorld w;
    KavText k;
    k.startstep = "6";
    k.dt = "0.5";
    k.tol = "2500";  // no decimal point: the last three digits are decimals
    k.unitcode = "7";
    w.files(k, LinkText{});
    GWF1KAV1ALP(w.sim);
    EXPECT_FLOAT_EQ(w.st().RCLOCK, 2.75f);
    EXPECT_FLOAT_EQ(w.st().FLOWTOL, 2.5f / 100000.0f);
    EXPECT_FLOAT_EQ(w.st().LENFACT, 5280.0f);
    EXPECT_FLOAT_EQ(w.st().NODEPOS[1][4], 3.0f * 5280.0f);
    const float area = 10.0f * std::pow(100.0f, 0.6f);
    EXPECT_FLOAT_EQ(w.st().REACHVOL[1][2], area * 5280.0f);
    const std::string l = w.listing();
    for (const char* text :
         {" A test channel",
          " The  1 Branch Model with  0 Internal Junctions is run   10 Time Steps each 0.50 hours long.",
          "The Model starts at  3.00 hours past midnight.",
          "The node output is given in \"ruvo.out\" every   1 time steps.",
          "Input units are English (feet and river miles)",
          "Branch   1 Extends from JNCT  2 to JNCT  3 and receives 1.00 of flow at JNCT  2", " t1",
          "     1     2     40.00      1.00      0.100E-04     1     1     1", " KAV debugging is turned off",
          " KAVREN is using central differencing for ground-water head", "* * *  OUTPUT  * * *"})
        EXPECT_NE(l.find(text), std::string::npos) << text << "\n" << l;
    const auto f = w.flow_lines();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], "    0    1    1       0.10000E+03       0.15849E+03       0.79621E+02       0.00000E+00");
    EXPECT_EQ(f[3], "    0    1    4       0.10000E+03");
}

TEST(KavInput, TheRoutingClockNamesDayAndHourOfEachRoutingStep) {
    vtest::TextUnit out(10);
    ASSERT_TRUE(out.io.open(11, out.box.path("flow.txt"), FileStatus::Replace, FileForm::Formatted).ok);
    KavState st;
    st.DT = 1.0f;
    st.STARTSTEP = 23;
    st.OUTEVERY = 1;
    st.RCLOCK = 22.5f;
    st.NUMBRANCH = 1;
    st.NODECOUNT[1] = 2;
    st.NODEPOS[1][2] = 100.0f;
    st.A1[1][1] = st.A2[1][1] = st.W1[1][1] = 1.0f;
    st.NODEOUT[1][2] = 1;
    st.NODEFLOW[1][2] = 3.0f;
    PRTFLW(out.io, st, 11, 10);
    PRTFLW(out.io, st, 11, 10);
    out.io.close(11);
    const auto l = out.lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], " Day   1  Hour 23.50 Branch  node  Discharge");
    EXPECT_EQ(l[1], "                          1     2     3.000    ");
    EXPECT_EQ(l[2], " Day   2  Hour  0.50 Branch  node  Discharge");
}

// Every input error stops the run with a message naming the item, then the
// routine.
//
// g++ 12 warns (-Wrestrict) inside std::string's assignment of the short
// literals below, a false positive of its inliner that moves from one
// assignment to the next as they are rewritten (GCC bug 105329); nothing here
// copies a string onto itself.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST(KavInput, BadInputStopsWithAMessageNamingTheItem) {
    struct Case {
        const char* what;
        void (*edit)(KavText&, LinkText&);
        const char* message;
    };
    const Case cases[] = {
        {"branches", [](KavText& k, LinkText&) { k.numbranch = "6"; }, "NUMBRANCH 6 IS OUTSIDE 1 TO 5"},
        {"dt", [](KavText& k, LinkText&) { k.dt = "0.0"; }, "DT IS NOT ABOVE 0"},
        {"outevery", [](KavText& k, LinkText&) { k.outevery = "0"; }, "OUTEVERY 0 IS BELOW 1"},
        {"unreadable", [](KavText& k, LinkText&) { k.outevery = "x"; }, "CANNOT READ OUTEVERY"},
        {"node count", [](KavText& k, LinkText&) { k.branch.replace(13, 3, "  1"); }, "NODECOUNT 1 OF BRANCH 1"},
        {"junction", [](KavText& k, LinkText&) { k.branch.replace(53, 3, "  7"); }, "JUNCTION NUMBERS 7 AND 3"},
        {"cycle",
         [](KavText& k, LinkText&) {
             k.numjunc = "1";
             k.branch.replace(53, 3, "  1");
             k.branch.replace(64, 3, "  1");
         },
         "NO ORDER OF ROUTING"},
        {"node number", [](KavText& k, LinkText&) { k.nodes[1].replace(0, 1, "301"); }, "NODE NUMBER 301"},
        {"positions", [](KavText& k, LinkText&) { k.nodes[2].replace(2, 3, "0.5"); }, "POSITION OF BRANCH 1 NODE 3"},
        {"A1", [](KavText& k, LinkText&) { k.nodes[1] = "2 1.0 1 Q 0. 0.6 0.0 0.001 20. 0.3"; },
         "A1 OF BRANCH 1 NODE 2"},
        {"end of file", [](KavText& k, LinkText&) { k.nodes.pop_back(); }, "END OF FILE IN NODE RECORD 4 OF BRANCH 1"},
        {"link cell", [](KavText&, LinkText& l) { l.node2 = "1 2 40.0 1.0 1.0E-5 1 1 3"; }, "IS OUTSIDE THE GRID"},
        {"link bed", [](KavText&, LinkText& l) { l.node2 = "1 2 40.0 0.0 1.0E-5 1 1 1"; },
         "BEDTHICK OF BRANCH 1 NODE 2"},
        {"link node", [](KavText&, LinkText& l) { l.node3 = "1 0 39.0 1.0 1.0E-5 0 0 0"; }, "NAMES BRANCH 1 NODE 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KavWorld w;
        KavText k;
        LinkText l;
        c.edit(k, l);
        w.files(k, l);
        const std::string listing = w.stops([&] { GWF1KAV1ALP(w.sim); });
        EXPECT_NE(listing.find(c.message), std::string::npos) << listing;
        EXPECT_NE(listing.find(" Something wrong in subroutine GWF1KAV1AL"), std::string::npos);
        EXPECT_FALSE(w.io.is_open(KAVG));
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(KavInput, WithoutTheOutputFlowFileTheRunStopsNamingIt) {
    KavWorld w;
    w.files(KavText{}, LinkText{});
    w.io.close(FLOW);
    const std::string l = w.stops([&] { GWF1KAV1ALP(w.sim); });
    EXPECT_NE(l.find(" The KAVREN output flow file was not included in\n the name file."), std::string::npos);
}

TEST(KavInput, AnAbsentLastRecordLeavesTheFlagsAtZero) {
    KavWorld w;
    LinkText l;
    l.last = "";
    w.files(KavText{}, l);
    GWF1KAV1ALP(w.sim);
    EXPECT_EQ(w.sim.kav.KAVCBUNIT, 0);
    EXPECT_EQ(w.sim.kav.BACKDIFF, 0);
    EXPECT_EQ(w.st().DEBUGFLG, 0);
}

// The routing steps of a time step: the whole number nearest the ratio,
// refused when it is not within 0.01 of it or outside 1 to 20.
TEST(KavAdvance, RoutingStepsAreTheNearestWholeNumberOfTheRatio) {
    struct Case {
        int timecode;
        float delt, dt;
        int steps;  // 0: the run stops
        const char* message;
    };
    const Case cases[] = {
        {3, 0.9f, 0.3f, 3, nullptr},   // 2.9999998 in single precision
        {3, 5.0f, 0.5f, 10, nullptr},  //
        {4, 1.0f / 24.0f, 0.25f, 4, nullptr},
        {3, 3.05f, 1.0f, 0, "not an even multiple"},  // 3.05
        {3, 2.95f, 1.0f, 0, "not an even multiple"},
        {1, 100.0f, 0.1f, 0, "A TIME STEP MUST HOLD 1 TO 20 ROUTING STEPS"},
        {4, 1.0f, 0.5f, 0, "A TIME STEP MUST HOLD 1 TO 20 ROUTING STEPS"},  // 48
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delt) + " / " + std::to_string(c.dt));
        KavWorld w;
        KavText k;
        k.dt = std::to_string(c.dt);
        for (int n = 0; n < 50; ++n) k.blocks += block({});
        w.files(k, LinkText{});
        GWF1KAV1ALP(w.sim);
        w.sim.TIMECODE = c.timecode;
        w.sim.DELT = c.delt;
        if (c.steps > 0) {
            GWF1KAV1AD(w.sim);
            EXPECT_EQ(w.st().RSTEPS, c.steps);
        } else {
            const std::string l = w.stops([&] { GWF1KAV1AD(w.sim); });
            EXPECT_NE(l.find(c.message), std::string::npos) << l;
            EXPECT_NE(l.find(" Something wrong in subroutine GWF1KAV1AD for time    1"), std::string::npos) << l;
        }
    }
}

TEST(KavAdvance, InflowsHoldUntilChangedAndALastNodeInflowIsReportedAndDropped) {
    KavWorld w;
    KavText k;
    k.blocks = block({{1, 1, "120."}, {1, 3, "5.0"}}) + block({}) +
               block({{1, 4, "7.0"}, {1, 3, "-2.0"}, {1, 3, "3.0"}}) +
               block({{1, 1, "9000000"}});  // no decimal point: five decimals
    w.files(k, LinkText{});
    GWF1KAV1ALP(w.sim);
    w.sim.DELT = 4.0f;
    GWF1KAV1AD(w.sim);
    ASSERT_EQ(w.st().RSTEPS, 4);
    const KavLink& ln = w.ln();
    EXPECT_FLOAT_EQ(ln.TRBSTEP[1][1][1], 120.0f);
    EXPECT_FLOAT_EQ(ln.TRBSTEP[2][1][1], 120.0f);
    EXPECT_FLOAT_EQ(ln.TRBSTEP[2][1][3], 5.0f);
    EXPECT_FLOAT_EQ(ln.TRBSTEP[3][1][3], 3.0f);  // the last value of the block
    EXPECT_FLOAT_EQ(ln.TRBSTEP[3][1][4], 0.0f);
    EXPECT_FLOAT_EQ(ln.TRBSTEP[4][1][1], 90.0f);
    EXPECT_NE(w.listing().find("GIVEN FOR THE LAST NODE   4 OF BRANCH 1 AT ROUTING STEP     3"), std::string::npos);
}

TEST(KavAdvance, AnUnreadableInflowLineIsReportedAndTheStepStops) {
    KavWorld w;
    KavText k;
    k.blocks = block({{1, 1, "1x0."}}) + block({});
    w.files(k, LinkText{});
    GWF1KAV1ALP(w.sim);
    w.sim.DELT = 2.0f;
    const std::string l = w.stops([&] { GWF1KAV1AD(w.sim); });
    EXPECT_NE(l.find("Format error on boundary condition    1 Time step    1"), std::string::npos) << l;
    EXPECT_NE(l.find("IN THE KAV FILE ON UNIT  20"), std::string::npos) << l;
}

// --- seepage ------------------------------------------------------------------------

// The channel above node 2 carries a steady 100 cfs: area A = 10 Q^0.6,
// width W = 20 Q^0.3 and depth D = A / W over the mile above node 2; the bed
// at 40 ft, 1 ft thick, K = 1e-5 ft/s. The conductance is C = 5280 W K and
// the stage 40 + D.
struct SeepCase {
    int backdiff;
    int rsteps;
    double hprev, hnew;
};

TEST(KavSeepage, TheTermsOfEachRoutingStepWeightTheHeadsOfTheStep) {
    const double Q = 100.0, A = 10.0 * std::pow(Q, 0.6), W = 20.0 * std::pow(Q, 0.3), D = A / W;
    const double C = 5280.0 * W * 1.0e-5, stage = 40.0 + D;
    const double f = 3600.0;  // seconds per hour
    for (const SeepCase c : {SeepCase{0, 4, 40.0, 41.5}, SeepCase{0, 1, 40.0, 41.5}, SeepCase{1, 4, 40.0, 41.5},
                             SeepCase{0, 4, 41.0, 43.0}, SeepCase{1, 2, 45.0, 45.5}, SeepCase{0, 4, 44.0, 42.0}}) {
        SCOPED_TRACE(std::to_string(c.backdiff) + " " + std::to_string(c.rsteps));
        KavWorld w;
        KavText k;
        k.blocks = block({{1, 1, "100."}});
        for (int n = 1; n < c.rsteps; ++n) k.blocks += block({});
        LinkText l;
        l.last = "0 0 " + std::to_string(c.backdiff);
        w.formulate(k, l, static_cast<float>(c.rsteps), c.hprev, c.hnew);
        double headcoef = 0.0, rightside = 0.0, sum = 0.0, last = 0.0;
        for (int s = 1; s <= c.rsteps; ++s) {
            // F = (k - 1/2) / RSTEPS: 1/8, 3/8, 5/8, 7/8 for four steps.
            const double F = c.backdiff == 0 ? (s - 0.5) / c.rsteps : 1.0;
            const double hp = c.backdiff == 0 ? c.hprev : c.hnew;
            const double H = hp + (s - 0.5) * (c.hnew - hp) / c.rsteps;
            // Above the water surface the wetted width is taken at the
            // head: 2 DH + W (A2 = 2 W2 here).
            const double DH = H - stage;
            const double Ck = C * (DH > 0.0 ? (2.0 * DH + W) / W : 1.0);
            headcoef += F * Ck;
            rightside += (1.0 - F) * Ck * c.hprev - Ck * stage;
            last = Ck * DH;
            sum += last;
        }
        // Single-precision terms: relative 1e-4.
        EXPECT_NEAR(w.headcoef(1, 1, 1), -f * headcoef / c.rsteps, 1e-4 * f * C);
        EXPECT_NEAR(w.rightside(1, 1, 1), f * rightside / c.rsteps, 1e-4 * f * C * stage);
        EXPECT_NEAR(w.ln().SEEPFLOW[1][2], last, 1e-4 * C * 5.0);
        EXPECT_NEAR(w.ln().SEEPSUM[1][2], sum, 1e-4 * C * 5.0 * c.rsteps);
        EXPECT_EQ(w.headcoef(1, 1, 2), 0.0f);  // the unconnected node adds nothing
        // The equation gives the seepage at the new head: -(HEADCOEF h - RIGHTSIDE)
        // per model time unit is the mean flow into the cell.
        const double into = w.headcoef(1, 1, 1) * c.hnew - w.rightside(1, 1, 1);
        EXPECT_NEAR(into, -f * sum / c.rsteps, 1e-3 * f * C * 5.0);
    }
}

TEST(KavSeepage, BelowTheStreambedTheLossIsFixedAndADryChannelTakesGroundWater) {
    const double f = 3600.0;
    {
        SCOPED_TRACE("head below the bed");
        KavWorld w;
        KavText k;
        k.blocks = block({{1, 1, "100."}});
        w.formulate(k, LinkText{}, 1.0f, 30.0, 30.0);
        const double A = 10.0 * std::pow(100.0, 0.6), W = 20.0 * std::pow(100.0, 0.3), D = A / W;
        const double loss = -(D + 1.0) * 1.0e-5 * 5280.0 * W / 1.0;
        EXPECT_NEAR(w.ln().SEEPFIXED[1][2], loss, 1e-4 * std::fabs(loss));
        EXPECT_EQ(w.headcoef(1, 1, 1), 0.0f);
        EXPECT_NEAR(w.rightside(1, 1, 1), f * loss, 1e-4 * f * std::fabs(loss));
    }
    {
        SCOPED_TRACE("dry channel");
        KavWorld w;
        KavText k;
        k.q0 = "0.";
        k.blocks = block({{1, 1, "0."}});
        LinkText l;
        l.last = "0 0 1";
        w.formulate(k, l, 1.0f, 40.5, 40.5);
        // A2 = 2 W2: the wetted area is 2 DH L with DH = 0.5.
        const double C = 2.0 * 0.5 * 5280.0 * 1.0e-5;
        EXPECT_NEAR(w.ln().SEEPFLOW[1][2], 0.5 * C, 1e-5);
        EXPECT_NEAR(w.headcoef(1, 1, 1), -f * C, 1e-4 * f * C);
        // The gain enters the channel: the node delivered it over the step.
        EXPECT_NEAR(w.st().TRB[1][2], w.ln().SEEPFLOW[1][2], 1e-5);
    }
}

// A withdrawal at node 2 beyond what reaches it turns the node's seepage
// gain into a fixed, smaller one: the channel cannot deliver more than it
// carries. Here the aquifer gain is limited by the shortfall.
TEST(KavSeepage, AChannelThatWouldGoDryLimitsTheSeepageOfItsNode) {
    KavWorld w;
    KavText k;
    k.q0 = "1.";
    k.blocks = block({{1, 1, "1."}});
    LinkText l;
    l.last = "0 0 1";
    // The head far below the bed: a fixed loss larger than the 1 cfs.
    w.formulate(k, l, 1.0f, 0.0, 0.0, 1.0e-3f);
    const KavLink& ln = w.ln();
    EXPECT_LT(ln.SEEPFLOW[1][2], 0.0f);
    EXPECT_GE(ln.SEEPFLOW[1][2], -1.01f);  // at most what arrives
    EXPECT_FLOAT_EQ(ln.SEEPFIXED[1][2], ln.SEEPFLOW[1][2]);
    EXPECT_EQ(ln.SEEPCOND[1][2], 0.0f);
}

// The budget term is minus the mean seepage per model time unit, and the
// compact records hold one entry per interior node.
TEST(KavBudget, TheTermIsTheMeanSeepageIntoTheAquiferAndEveryInteriorNodeHasAnEntry) {
    KavWorld w;
    KavText k;
    k.blocks = block({{1, 1, "100."}}) + block({});
    LinkText l;
    l.last = "40 0 0";
    w.formulate(k, l, 2.0f, 41.0, 42.0);
    w.sim.ICBCFL = 2;
    w.sim.NBUDTERM = 1;
    GWF1KAV1BD(w.sim);
    const float rate = -(3600.0f * w.ln().SEEPSUM[1][2]) / 2.0f;
    ASSERT_GT(rate, 0.0f);  // the channel loses water to the aquifer
    EXPECT_EQ(w.label(1), "          KAVREN");
    EXPECT_FLOAT_EQ(w.rate_in(1), rate);
    EXPECT_EQ(w.rate_out(1), 0.0f);
    EXPECT_FLOAT_EQ(w.buff(1, 1, 1), rate);
    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 1u);
    ASSERT_EQ(recs[0].entries.size(), 2u);
    EXPECT_EQ(recs[0].entries[0].cell, 1);
    EXPECT_FLOAT_EQ(recs[0].entries[0].q, rate);
    EXPECT_EQ(recs[0].entries[1].cell, 1);  // the unconnected node names cell 1 with rate 0
    EXPECT_EQ(recs[0].entries[1].q, 0.0f);
    // Two routing steps of records after the four of step 0.
    EXPECT_EQ(w.flow_lines().size(), 12u);
    EXPECT_FLOAT_EQ(w.st().RCLOCK, 0.5f + 2.0f);
}

}  // namespace
