// Routing and leakage of streamflow routing against closed forms: one reach
// over a cell tied to a fixed head by a general-head conductance, where the
// leakage and the head follow from two conductances in series; the depth of
// a Manning channel solved together with its leakage; the diversion rules;
// and a network whose every reach, whose segments and whose aquifer budget
// must balance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "surfacewater/sfr_world.hpp"

using namespace vld;
using stest::item1;
using stest::SfrWorld;

namespace {

// One segment of one reach, 100 long, over cell (1,1,1): streambed
// conductivity 2, thickness 1, top 10, width 5, so the bed conductance is
// C = 2 * 5 * 100 / 1 = 1000; the depth 2 sets the stage at 12 (ICALC 0).
std::string one_reach_icalc0(double inflow) {
    return "# one reach\n" + item1(1, 1) + "1 1 1 1 1 100.0\n1 0 0\n1 0 0 0 " + std::to_string(inflow) +
           " 0 0 0\n2.0 1.0 10.0 5.0 2.0\n2.0 1.0 10.0 5.0 2.0\n";
}

struct Icalc0Case {
    const char* what;
    double inflow, h0, Cg;
    double head, leakage, stage;
    bool head_dependent;  // the leakage enters through HEADCOEF
};

}  // namespace

// ICALC 0: the leakage is C (stage - max(h, bottom)), limited to the flow
// the reach carries; the cell's head balances it against the tie to h0.
TEST(SfrRouting, SpecifiedDepthReachInClosedForm) {
    const double C = 1000.0, s = 12.0, bot = 9.0, top = 10.0;
    const Icalc0Case cases[] = {
        // Losing: h = (C s + Cg h0) / (C + Cg).
        {"losing", 1e4, 8.0, 500.0, (C * s + 500.0 * 8.0) / (C + 500.0), C * (s - (C * s + 4000.0) / 1500.0), s, true},
        {"gaining", 1e4, 20.0, 500.0, (C * s + 1e4) / 1500.0, C * (s - (C * s + 1e4) / 1500.0), s, true},
        // The head below the bed bottom: a fixed rate C (s - bottom).
        {"below the bed", 1e4, 0.0, 500.0, C * (s - bot) / 500.0, C * (s - bot), s, false},
        // The leakage the aquifer would take exceeds the inflow: all of it
        // leaks, at a fixed rate.
        {"limited", 200.0, 9.5, 1000.0, 9.5 + 200.0 / 1000.0, 200.0, s, false},
        // No flow: the stage drops to the bed top; the reach takes nothing
        // from a head below it and gains from a head above it.
        {"dry, head below", 0.0, 9.5, 1000.0, 9.5, 0.0, top, false},
        {"dry, head above", 0.0, 20.0, 500.0, (C * top + 500.0 * 20.0) / 1500.0, C * (top - (C * top + 1e4) / 1500.0),
         top, true},
    };
    for (const Icalc0Case& c : cases) {
        SCOPED_TRACE(c.what);
        SfrWorld w(1, 1);
        w.settle_one_cell(one_reach_icalc0(c.inflow), c.Cg, c.h0);
        EXPECT_NEAR(w.head(1, 1, 1), c.head, 1e-5 * std::fabs(c.head) + 1e-6);
        EXPECT_NEAR(w.rch(rchdata::LEAKAGE, 1), c.leakage, 1e-5 * std::fabs(c.leakage) + 1e-4);
        EXPECT_NEAR(w.rch(rchdata::STAGE, 1), c.stage, 1e-6);
        EXPECT_NEAR(w.rch(rchdata::FLOW_OUT, 1), std::max(c.inflow - c.leakage, 0.0), 1e-5 * c.inflow + 1e-4);
        // The package's own coefficient: -C when head-dependent, else none.
        w.clear_equations();
        GWF1SFR1FM(w.sim);
        EXPECT_EQ(w.headcoef(1, 1, 1), c.head_dependent ? -1000.0f : 0.0f);
        // The budget phase with the final head gives the same leakage, and
        // it is what the tie carries away.
        w.budget();
        EXPECT_NEAR(w.rch(rchdata::LEAKAGE, 1), c.leakage, 1e-5 * std::fabs(c.leakage) + 1e-4);
        EXPECT_NEAR(w.tie_outflow(), c.leakage, 1e-5 * std::fabs(c.leakage) + 1e-3);
    }
}

namespace {

// A Manning channel of one reach 100 long, width 5, roughness 0.03, slope
// 0.01 (bed top 10.5 to 9.5, 10 at the midpoint), bed conductivity K and
// thickness 1; Manning's constant 1.486.
std::string one_reach_icalc1(double inflow, double K) {
    return item1(1, 1, 1.486, 1e-7) + "1 1 1 1 1 100.0\n1 0 0\n1 1 0 0 " + std::to_string(inflow) + " 0 0 0 0.03\n" +
           std::to_string(K) + " 1.0 10.5 5.0\n" + std::to_string(K) + " 1.0 9.5 5.0\n";
}

// Bisection for the root of f on [a, b], f(a) and f(b) of opposite signs.
template <class F>
double bisect(F f, double a, double b) {
    double fa = f(a);
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b), fm = f(m);
        if ((fm < 0.0) == (fa < 0.0))
            a = m, fa = fm;
        else
            b = m;
    }
    return 0.5 * (a + b);
}

// Manning's depth of the reach of one_reach_icalc1 carrying Q less half of
// leakage(d), solved for d by bisection.
template <class F>
double manning_depth(double Q, F leakage) {
    return bisect(
        [&](double x) { return x - std::pow((Q - leakage(x) / 2.0) * 0.03 / (5.0 * std::sqrt(0.01) * 1.486), 0.6); },
        0.0, 5.0);
}

}  // namespace

// ICALC 1: the depth is Manning's depth of a wide channel for the flow at
// the reach's midpoint, d = ((Q - QL/2) n / (w sqrt(S) M))^0.6, and the
// leakage QL = C Cg / (C + Cg) (top + d - h0) goes through the bed
// (C = K w L / m) and the tie in series. The pair is solved here by
// bisection on the depth; the package's reach solution must agree to its
// closure (1e-7) within 1e-5.
TEST(SfrRouting, ManningReachSolvesDepthAndLeakageTogether) {
    const double Q = 20.0, K = 0.02, Cg = 5.0, h0 = 8.0, top = 10.0;
    const double C = K * 5.0 * 100.0 / 1.0;
    const auto leakage = [&](double d) { return C * Cg / (C + Cg) * (top + d - h0); };
    const double d = manning_depth(Q, leakage);

    SfrWorld world(1, 1);
    world.settle_one_cell(one_reach_icalc1(Q, K), Cg, h0);
    EXPECT_NEAR(world.rch(7, 1), d, 1e-5);
    EXPECT_NEAR(world.rch(15, 1), top + d, 1e-5);
    EXPECT_NEAR(world.rch(11, 1), leakage(d), 1e-5 * leakage(d));
    EXPECT_NEAR(world.head(1, 1, 1), h0 + leakage(d) / Cg, 1e-5);
    EXPECT_NEAR(world.rch(9, 1), Q - leakage(d), 1e-5 * Q);
}

// ICALC 1 with more leakage than flow: all of it leaks, as a fixed rate
// (no HEADCOEF term); with the head below the bed bottom the leakage
// C (top + d - bottom) is fixed too.
TEST(SfrRouting, ManningReachLeakageLimits) {
    {
        SfrWorld w(1, 1);
        w.settle_one_cell(one_reach_icalc1(2.0, 0.02), 5.0, 8.0);
        EXPECT_NEAR(w.rch(rchdata::LEAKAGE, 1), 2.0, 1e-6);
        EXPECT_EQ(w.rch(rchdata::FLOW_OUT, 1), 0.0f);
        EXPECT_NEAR(w.head(1, 1, 1), 8.0 + 2.0 / 5.0, 1e-6);
        EXPECT_EQ(w.headcoef(1, 1, 1), -5.0f);  // the tie alone
    }
    {
        const double Q = 20.0, K = 0.02, Cg = 5.0, h0 = -50.0, top = 10.0, bot = 9.0, C = K * 5.0 * 100.0;
        const auto leakage = [&](double d) { return C * (top + d - bot); };
        const double d = manning_depth(Q, leakage);
        SfrWorld w(1, 1);
        w.settle_one_cell(one_reach_icalc1(Q, K), Cg, h0);
        EXPECT_NEAR(w.rch(rchdata::DEPTH, 1), d, 1e-5);
        EXPECT_NEAR(w.rch(rchdata::LEAKAGE, 1), leakage(d), 1e-5 * leakage(d));
        EXPECT_NEAR(w.head(1, 1, 1), h0 + leakage(d) / Cg, 1e-5);
        EXPECT_EQ(w.headcoef(1, 1, 1), -5.0f);
    }
}

namespace {

// One reach with a channel of each kind that relates depth, width and
// wetted perimeter to the flow: an eight-point section, power functions,
// a rating table.
struct ChannelCase {
    const char* what;
    std::string entry;  // items 6a to 6e of segment 1
};

}  // namespace

// ICALC 2 to 4: the reach settles on the depth that its channel gives for
// the flow at its midpoint after half the leakage, the conductance follows
// from the wetted perimeter of that flow, and the leakage is the
// conductance times the head difference across the bed.
TEST(SfrRouting, ChannelReachSettlesOnItsMidpointFlow) {
    const ChannelCase cases[] = {
        {"eight-point section",
         "1 2 0 0 20.0 0 0 0 0.03 0.05\n0.01 1.0 10.5\n0.01 1.0 9.5\n"
         "0 4 8 9 13 14 18 22\n3 2 1 0 0 1 2 3\n"},
        {"power functions", "1 3 0 0 20.0 0 0 0 0.4 0.4 4.0 0.25\n0.01 1.0 10.5\n0.01 1.0 9.5\n"},
        {"rating table",
         "1 4 0 0 4 20.0 0 0 0\n0.01 1.0 10.5\n0.01 1.0 9.5\n1 5 20 60\n0.3 0.7 1.3 2.2\n"
         "3 5 7 9\n"},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.what);
        SfrWorld w(1, 1);
        w.settle_one_cell(item1(1, 1, 1.486, 1e-7) + "1 1 1 1 1 100.0\n1 0 0\n" + c.entry, 5.0, 8.0);
        const SfrTables t = w.tables();
        const double Qm = w.flow(rchflow::MIDPOINT_FLOW, 1), QL = w.rch(rchdata::LEAKAGE, 1),
                     d = w.rch(rchdata::DEPTH, 1), width = w.rch(rchdata::WIDTH, 1);
        ASSERT_GT(QL, 0.5);
        ASSERT_GT(w.rch(rchdata::FLOW_OUT, 1), 0.5);
        // The midpoint flow is the inflow less half the leakage.
        EXPECT_NEAR(Qm, 20.0 - QL / 2.0, 1e-5 * 20.0);
        double dd = 0.0, ww = 0.0, PP = 0.0;
        switch (t.code(segcode::ICALC, 1)) {
            case 2: {
                int passes = 0;
                GWF1SFR1DPTH(Qm, t.section(1), 0.01, 1.486f, 1, 1, 0.03f, 0.05f, PP, dd, passes, ww, w.io, w.LST);
                break;
            }
            case 3:
                dd = 0.4 * std::pow(Qm, 0.4);
                ww = PP = 4.0 * std::pow(Qm, 0.25);
                break;
            default:
                GWF1SFR1TBD(Qm, t.table(1), dd, ww, 4);
                PP = ww;
                break;
        }
        EXPECT_NEAR(d, dd, 1e-5);
        EXPECT_NEAR(width, ww, 1e-4 * ww);
        EXPECT_NEAR(w.rch(rchdata::CONDUCTANCE, 1), PP * 0.01 * 100.0 / 1.0, 1e-4 * w.rch(rchdata::CONDUCTANCE, 1));
        EXPECT_NEAR(QL, w.rch(rchdata::CONDUCTANCE, 1) * (10.0 + d - w.head(1, 1, 1)), 1e-5 * QL);
        EXPECT_NEAR(w.tie_outflow(), QL, 1e-4 * QL);
    }
}

namespace {

struct DiversionCase {
    const char* what;
    std::vector<std::string> diversions;  // "IPRIOR amount" of segments 2, 3, ...
    std::vector<float> diverted;          // SEGQDIV of each
    float left;                           // what stays in segment 1
};

}  // namespace

// Diversions out of one segment of flow 10, served in increasing segment
// number from what the earlier ones left: IPRIOR 0 takes its amount or all
// there is, -1 its amount or nothing, -2 a fraction, -3 what exceeds the
// flow that must stay. The reaches leak nothing (bed conductivity 0).
TEST(SfrRouting, DiversionRulesServeInSegmentOrder) {
    const DiversionCase cases[] = {
        {"all four rules", {"0 3.0", "-1 8.0", "-2 0.5", "-3 1.0"}, {3.0f, 0.0f, 3.5f, 2.5f}, 1.0f},
        {"IPRIOR 0 short of its amount", {"0 20.0"}, {10.0f}, 0.0f},
        {"IPRIOR -1 with enough", {"-1 6.0"}, {6.0f}, 4.0f},
        {"IPRIOR -3 with too little", {"-3 12.0"}, {0.0f}, 10.0f},
    };
    for (const DiversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int nss = 1 + static_cast<int>(c.diversions.size());
        std::string text = item1(nss, nss);
        for (int s = 1; s <= nss; ++s) text += "1 1 " + std::to_string(s) + " " + std::to_string(s) + " 1 10.0\n";
        text += std::to_string(nss) + " 0 0\n";
        const std::string ends = "0.0 1.0 10.0 1.0 1.0\n0.0 1.0 9.0 1.0 1.0\n";
        text += "1 0 0 0 10.0 0 0 0\n" + ends;
        for (int s = 2; s <= nss; ++s) {
            const std::string& d = c.diversions[static_cast<std::size_t>(s - 2)];
            const std::string iprior = d.substr(0, d.find(' ')), amount = d.substr(d.find(' ') + 1);
            text += std::to_string(s) + " 0 0 1 " + iprior + " " + amount + " 0 0 0\n" + ends;
        }
        SfrWorld w(nss, 1);
        w.load(text);
        w.period();
        w.formulate();
        for (int s = 2; s <= nss; ++s) {
            EXPECT_FLOAT_EQ(w.segqdiv(s), c.diverted[static_cast<std::size_t>(s - 2)]) << "segment " << s;
            EXPECT_FLOAT_EQ(w.rch(rchdata::FLOW_IN, s), c.diverted[static_cast<std::size_t>(s - 2)]) << "segment " << s;
        }
        EXPECT_FLOAT_EQ(w.segqout(1), c.left);
    }
}

// The last segment's outflow and diversions are set as every other
// segment's: segment 1 diverts 3 (IPRIOR 0) from segment 2, the last, which
// carries 10. Segment 1 is routed before its source, so it starts with
// nothing and takes its 3 from the second call on, while segment 2 passes
// on the 7 left; without leakage every call balances the 10.
TEST(SfrRouting, TheLastSegmentServesItsDiversionFromTheNextCall) {
    const std::string ends = "0.0 1.0 10.0 1.0 1.0\n0.0 1.0 9.0 1.0 1.0\n";
    SfrWorld w(2, 1);
    w.load(item1(2, 2) + "1 1 1 1 1 10.0\n1 1 2 2 1 10.0\n2 0 0\n1 0 0 2 0 3.0 0 0 0\n" + ends +
           "2 0 0 0 10.0 0 0 0\n" + ends);
    w.period();
    const float diverted[] = {0.0f, 3.0f, 3.0f};
    for (int call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        w.formulate();
        EXPECT_FLOAT_EQ(w.rch(rchdata::FLOW_IN, 1), diverted[call - 1]);
        EXPECT_FLOAT_EQ(w.segqout(1), diverted[call - 1]);
        EXPECT_FLOAT_EQ(w.segqdiv(1), 3.0f);
        EXPECT_FLOAT_EQ(w.segqout(2), 7.0f);
    }
    w.budget();
    EXPECT_FLOAT_EQ(w.rch(rchdata::FLOW_IN, 1), 3.0f);
    EXPECT_FLOAT_EQ(w.segqout(2), 7.0f);
}

namespace {

// A network over a plan of 6 columns and 3 rows, every cell tied to a head
// of 8 and joined to its neighbours:
//   1  headwater, 50, Manning channel, row 1 columns 1-3, into 3
//   2  headwater, 10, specified depth, row 3 columns 1-2, into 3
//   3  receives 1, 2 and 6, eight-point section, row 2 columns 2-5; its
//      first reach shares cell (2,2) with nothing, its second reach shares
//      column 3 of row 2 with reach 2 of segment 2's ... (see the reach lines)
//   4  diverts 5 from 3 (IPRIOR 0), power functions, row 3 columns 4-5
//   5  diverts a fifth of what 3 has left (IPRIOR -2), rating table, row 1
//      column 6
//   6  headwater, 4, specified depth, row 3 column 6, into 3: a segment
//      routed after the one it feeds
// with runoff, rain and evaporation on the channels.
std::string network(int cb) {
    return item1(14, 6, 1.486, 1e-6, cb) +
           "1 1 1 1 1 100.0\n1 1 2 1 2 100.0\n1 1 3 1 3 100.0\n"
           "1 3 1 2 1 80.0\n1 2 2 2 2 80.0\n"
           "1 2 2 3 1 90.0\n1 2 3 3 2 90.0\n1 2 4 3 3 90.0\n1 2 5 3 4 90.0\n"
           "1 3 4 4 1 70.0\n1 3 5 4 2 70.0\n"
           "1 1 6 5 1 60.0\n"
           "1 3 6 6 1 50.0\n1 2 6 6 2 50.0\n"
           "6 0 0\n"
           "1 1 3 0 50.0 3.0 0.001 0.002 0.03\n0.005 1.0 12.0 4.0\n0.005 1.0 11.0 4.0\n"
           "2 0 3 0 10.0 1.0 0.001 0.0\n0.002 1.0 11.5 3.0 0.5\n0.002 1.0 11.0 3.0 0.5\n"
           "3 2 0 0 0.5 2.0 0.0005 0.001 0.03 0.05\n0.005 1.0 10.8 \n0.005 1.0 9.0\n"
           "0 4 8 9 13 14 18 22\n3 2 1 0 0 1 2 3\n"
           "4 3 0 3 0 5.0 0.0 0.001 0.001 0.4 0.4 4.0 0.25\n0.005 1.0 9.5\n0.005 1.0 9.0\n"
           "5 4 0 3 -2 4 0.2 0.0 0.0 0.0\n0.005 1.0 9.5\n0.005 1.0 9.4\n1 5 20 60\n0.3 0.7 1.3 2.2\n3 5 7 9\n"
           "6 0 3 0 4.0 0.0 0.0 0.0\n0.005 1.0 10.0 2.0 0.4\n0.005 1.0 9.9 2.0 0.4\n";
}

}  // namespace

// Every reach balances its flows (inflow + runoff + rain - evaporation -
// leakage - outflow = 0), the network balances what enters it against what
// leaves it (the headwater and tributary inflows, runoff and rain against
// evaporation, leakage and the outflows of the segments that leave the
// network), and the aquifer returns through its ties exactly what the
// streams give it; "  STREAM LEAKAGE" is the sum of the reaches' leakage,
// which the full record sums per cell (reaches 5 and 6 share a cell) and
// the compact record lists per reach.
TEST(SfrRouting, NetworkBalancesPerReachPerSegmentAndWithTheAquifer) {
    for (int icbcfl : {1, 2}) {
        SCOPED_TRACE(icbcfl == 1 ? "full record" : "compact record");
        SfrWorld w(6, 3, 1, 100.0f, 100.0f);
        w.load(network(SfrWorld::CBC));
        w.period();
        w.conductances(20.0f, 20.0f);
        for (int I = 1; I <= 3; ++I)
            for (int J = 1; J <= 6; ++J) w.tie(1, I, J, 2.0, 8.0);
        w.set_heads(8.0);
        w.solve();
        w.budget(icbcfl);
        const SfrTables t = w.tables();
        const int NSTRM = 14, NSS = 6;

        double into = 0.0, out = 0.0, leak_in = 0.0, leak_out = 0.0;
        for (int l = 1; l <= NSTRM; ++l) {
            const int ICALC = t.code(segcode::ICALC, t.rloc(rchloc::SEGMENT, l));
            const double width = ICALC >= 2 ? t.rch(rchdata::WIDTH, l) : 1.0;
            const double FLOWIN = t.rch(rchdata::FLOW_IN, l), R = t.rch(rchdata::RUNOFF, l),
                         pp = t.rch(rchdata::PRECIPITATION, l) * width, et = t.rch(rchdata::ET, l) * width,
                         QL = t.rch(rchdata::LEAKAGE, l), Qout = t.rch(rchdata::FLOW_OUT, l);
            const double scale = std::max({FLOWIN, std::fabs(QL), Qout, 1.0});
            EXPECT_NEAR(FLOWIN + R + pp - et - QL - Qout, 0.0, 1e-5 * scale) << "reach " << l;
            into += R + pp;
            out += et + QL;
            (QL > 0.0 ? leak_in : leak_out) += std::fabs(QL);
            if (t.rloc(rchloc::REACH, l) == 1) {
                const int s = t.rloc(rchloc::SEGMENT, l);
                if (t.code(segcode::CLASS, s) == 5) into += t.seg(segdata::INFLOW, s);  // headwater
                if (t.code(segcode::CLASS, s) == 7)
                    into += t.seg(segdata::INFLOW, s);  // specified flow added to the tributaries
            }
        }
        for (int s = 1; s <= NSS; ++s)
            if (t.SEGDEST[s - 1] == 0) out += t.SEGQOUT[s - 1];
        EXPECT_NEAR(into, out, 1e-5 * into);
        // The routing used what segment 6 gave: segment 3's first inflow is
        // the sum of its three tributaries.
        EXPECT_NEAR(t.rch(rchdata::FLOW_IN, 6), t.SEGQOUT[0] + t.SEGQOUT[1] + t.SEGQOUT[5] + t.seg(segdata::INFLOW, 3),
                    1e-5 * t.rch(rchdata::FLOW_IN, 6));
        EXPECT_GT(t.SEGQOUT[5], 1.0f);
        EXPECT_FLOAT_EQ(t.SEGQDIV[3], 5.0f);

        // The aquifer balances through its ties, and the budget term is the
        // sum of the reaches' leakage.
        EXPECT_NEAR(w.tie_outflow(), leak_in - leak_out, 1e-4 * (leak_in + leak_out));
        EXPECT_EQ(w.label(1), "  STREAM LEAKAGE");
        EXPECT_NEAR(w.rate_in(1), leak_in, 1e-5 * leak_in);
        EXPECT_NEAR(w.rate_out(1), leak_out, 1e-5 * leak_in);
        const auto records = w.records();
        ASSERT_EQ(records.size(), 1u);
        const btest::Sides sides = btest::sides_of(records[0]);
        EXPECT_NEAR(sides.in - sides.out, leak_in - leak_out, 1e-4 * leak_in);
        if (icbcfl == 1) {
            EXPECT_EQ(records[0].numlay, 1);
            EXPECT_NEAR(records[0].values[static_cast<std::size_t>(w.cell(1, 2, 2))],
                        t.rch(rchdata::LEAKAGE, 5) + t.rch(rchdata::LEAKAGE, 6), 1e-5);
        } else {
            EXPECT_EQ(records[0].method, 2);
            ASSERT_EQ(records[0].entries.size(), static_cast<std::size_t>(NSTRM));
            EXPECT_EQ(records[0].entries[4].cell, records[0].entries[5].cell);
        }
    }
}
