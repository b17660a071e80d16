// End-to-end runs of a lake that a stream feeds and an outlet channel
// drains: the steady stage against the lake's water balance solved in the
// test, the transient stages approaching it with the lake's balance and the
// stream flows closing step by step; and the gage files of stream reaches
// and of the lake: their heading lines, the layout of their rows and their
// values against the tables of the same step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed_output.hpp"
#include "support/sandbox.hpp"
#include "surfacewater/printed_tables.hpp"

namespace {

// One lake cell of 100 x 100 m (layer 1, bed at 40) over an aquifer cell of
// layer 2 joined to the cell of layer 3, whose other connection is a general
// head h0 = 42 of conductance 1000; the cells hold no storage. The lake
// sees them through the series conductance C = 1 / (1/100 + 1/1000 +
// 1/1000): with block-centred flow the lakebed's 0.01 x A and the vertical
// conductance 0.1 x A; with layer-property flow (VK = 2.5 in both layers)
// the lakebed combined with the upper half of layer 2, 1 / (1/100 + 1/5000),
// and 1250 between the nodes, which sums to the same. Precipitation 0.002
// and evaporation 0.001 add P = 10. Segment 1 brings Qin = 60 into the lake;
// segment 2, a Manning channel (n 0.03, width 10, slope 0.0009, MANCONST 1:
// Kc = sqrt(slope) x width x MANCONST / n = 10) whose bed starts at z = 42,
// carries what the stage above z drives out. Neither streambed leaks.
constexpr double A = 1.0e4, H0 = 42.0, Z_OUTLET = 42.0, QIN = 60.0, P_NET = 10.0, KC = 10.0;
constexpr double C = 1.0 / (1.0 / 100.0 + 1.0 / 1000.0 + 1.0 / 1000.0);

double outlet_flow(double stage) { return stage > Z_OUTLET ? KC * std::pow(stage - Z_OUTLET, 5.0 / 3.0) : 0.0; }

// The steady stage: Qin + P = Kc (Z - z)^(5/3) + C (Z - h0), by bisection.
double steady_stage() {
    double lo = H0, hi = H0 + (QIN + P_NET) / C;
    for (int i = 0; i < 200; ++i) {
        const double z = 0.5 * (lo + hi);
        (QIN + P_NET - outlet_flow(z) - C * (z - H0) > 0.0 ? lo : hi) = z;
    }
    return 0.5 * (lo + hi);
}

struct Model {
    vtest::Sandbox box;
    bool lpf = false;
    bool steady = true;
    int steps = 1;
    double length = 1.0;
    double theta = 1.0;
    double S0 = 43.0;
    std::string outlet = "0.0";  // specified flow of the outlet segment
    // A third segment, two reaches of a leaking streambed, diverts a quarter
    // of segment 1's flow (IPRIOR -2) before it reaches the lake.
    bool diversion = false;
    std::string gages;            // the GAGE file, when there are gages
    std::vector<int> gage_units;  // each a text file g<unit>.txt
    std::string listing;
    vtest::RunResult result;

    void run() {
        std::string nam =
            "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nOC 14 m.oc\nPCG 15 m.pcg\nLAK 16 m.lak\n"
            "GHB 17 m.ghb\nSFR 18 m.sfr\nDATA(BINARY) 30 m.hds REPLACE\n";
        nam += lpf ? "LPF 13 m.lpf\n" : "BCF6 13 m.bcf\n";
        if (!gages.empty()) nam += "GAGE 19 m.gag\n";
        for (int u : gage_units) nam += "DATA " + std::to_string(u) + " g" + std::to_string(u) + ".txt\n";
        box.write("m.nam", nam);
        const std::string s0 = std::to_string(S0);
        box.write("m.dis",
                  "3 1 1 1 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 40.0\n"
                  "CONSTANT 30.0\nCONSTANT 0.0\n" +
                      std::to_string(length) + " " + std::to_string(steps) + " 1.0 " + (steady ? "SS" : "TR") + "\n");
        box.write("m.bas", "FREE\nCONSTANT 0\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT " + s0 +
                               "\nCONSTANT 42.0\nCONSTANT 42.0\n");
        const std::string storage = steady ? "" : "CONSTANT 0.0\n";
        if (lpf) {
            std::string t = "0 -1.0E30 0\n0 0 0\n0 0 0\n1.0 1.0 1.0\n0 0 0\n0 0 0\n";
            for (int k = 0; k < 3; ++k) t += "CONSTANT 1.0\nCONSTANT 2.5\n" + storage;
            box.write("m.lpf", t);
        } else {
            box.write("m.bcf", "0 -1.0E30 0 1.0 1 0\n0 0 0\nCONSTANT 1.0\n" + storage +
                                   "CONSTANT 100.0\nCONSTANT 0.001\n" + storage + "CONSTANT 100.0\nCONSTANT 0.1\n" +
                                   storage + "CONSTANT 100.0\n");
        }
        std::string oc = "HEAD SAVE UNIT 30\n";
        for (int s = 1; s <= steps; ++s)
            oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
        box.write("m.oc", oc);
        box.write("m.pcg", "200 30 1\n1.0E-6 1.0E-3 1.0 2 0 0 1.0\n");
        box.write("m.lak", "1 0\n" + std::to_string(theta) + (steady ? " 100 0.00001\n" : "\n") + s0 +
                               (steady ? " 41 60" : "") +
                               "\n1 0 0\nCONSTANT 1\nCONSTANT 0\nCONSTANT 0\nCONSTANT 0.01\nCONSTANT 0.01\n"
                               "CONSTANT 0.01\n0\n0.002 0.001 0 0\n");
        box.write("m.ghb", "1 0\n1\n3 1 1 42.0 1000.0\n");
        const int nss = diversion ? 3 : 2;
        std::string sfr = std::to_string(diversion ? 4 : 2) + " " + std::to_string(nss) +
                          " 0 0 1.0 0.00001 -1 0\n2 1 1 1 1 100.0\n2 1 1 2 1 100.0\n";
        if (diversion) sfr += "2 1 1 3 1 50.0\n2 1 1 3 2 50.0\n";
        sfr += std::to_string(nss) + " 0 0\n";
        sfr += "1 0 -1 0 60.0 0 0 0\n0.0 1.0 45.0 5.0 0.5\n0.0 1.0 44.0 5.0 0.5\n";
        sfr += "2 1 0 -1 " + outlet + " 0 0 0 0.03\n0.0 1.0 42.0 10.0\n0.0 1.0 41.91 10.0\n";
        if (diversion) sfr += "3 0 0 1 -2 0.25 0 0 0\n0.05 1.0 43.0 2.0 0.3\n0.05 1.0 42.5 2.0 0.3\n";
        box.write("m.sfr", sfr);
        if (!gages.empty()) box.write("m.gag", gages);
        result = box.run({"m.nam"});
        listing = box.read("m.lst");
    }
    // The lake stage at the end of every step: the head of the lake cell.
    std::vector<double> stages() const { return stest::lake_cell_stages(box.path("m.hds"), 3); }
};

// The lake's net inflow of a step from its table: precipitation, runoff,
// ground water and streams in, less evaporation, use, ground water and
// streams out; and the sum of those volumes.
double net_inflow(const stest::LakeRow& r) {
    return r.precip - r.evap + r.runoff + r.gw_in - r.gw_out + r.sw_in - r.sw_out - r.use + r.connected;
}
double gross(const stest::LakeRow& r) {
    return r.precip + r.evap + std::fabs(r.runoff) + r.gw_in + r.gw_out + r.sw_in + r.sw_out + r.use +
           std::fabs(r.connected);
}

}  // namespace

// The steady stage balances the stream inflow and the precipitation against
// the outlet and the seepage, with block-centred and with layer-property
// flow (under both the outlet's slope by the stage enters the lake's Newton
// steps): both give the stage of the balance solved here. A positive
// specified outflow is taken exactly whatever the stage; a negative one is
// refused with a warning and the outlet's channel decides the flow.
TEST(LakeStreamRuns, SteadyStageBalancesStreamsPrecipitationAndSeepage) {
    struct Outlet {
        const char* flow;
        double Q;  // the outflow, 0 where the channel decides it
    };
    for (const bool lpf : {false, true})
        for (const Outlet o : {Outlet{"0.0", 0.0}, Outlet{"20.0", 20.0}, Outlet{"-5.0", 0.0}}) {
            SCOPED_TRACE(testing::Message() << (lpf ? "LPF" : "BCF") << ", outlet flow " << o.flow);
            Model m;
            m.lpf = lpf;
            m.outlet = o.flow;
            m.run();
            ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
            const double Z = o.Q > 0.0 ? H0 + (QIN + P_NET - o.Q) / C : steady_stage();
            const auto stages = m.stages();
            ASSERT_EQ(stages.size(), 1u);
            // Stages are single precision; the lake's steady iteration closes
            // to 1e-5 and the heads to 1e-6.
            EXPECT_NEAR(stages[0], Z, 1e-4);
            const auto rows = stest::lake_rows(m.listing);
            ASSERT_EQ(rows.size(), 1u);
            // The tables print five digits; the step is 1 long.
            EXPECT_NEAR(rows[0].sw_in, QIN, 1e-4 * QIN);
            const double out = o.Q > 0.0 ? o.Q : outlet_flow(stages[0]);
            EXPECT_NEAR(rows[0].sw_out, out, 1e-4 * out);
            EXPECT_NEAR(net_inflow(rows[0]), 0.0, 1e-4 * gross(rows[0]));
            EXPECT_EQ(m.listing.find("NEGATIVE LAKE OUTFLOW NOT ALLOWED; SEG =      2") != std::string::npos,
                      std::string(o.flow) == "-5.0");
        }
}

// From a stage 0.74 above the balance the transient stages (THETA 0.5, 20
// steps of 50 days, the lake's time constant about 100 days) come within
// 1e-3 of the steady stage. In every step the lake's volume, from its
// stages (vertical walls), changes by the volumes of its table; the inflow
// segment delivers Qin over the step; the outlet carries Manning's flow at
// the stage weighted by THETA, and the reach table shows the flows passing
// from segment 1 through the lake into segment 2.
TEST(LakeStreamRuns, TransientStagesApproachTheBalanceWithTheLakeAndStreamsClosing) {
    Model m;
    m.steady = false;
    m.steps = 20;
    m.length = 1000.0;
    m.theta = 0.5;
    m.S0 = 43.5;
    m.run();
    ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
    const auto stages = m.stages();
    const auto rows = stest::lake_rows(m.listing);
    const auto reaches = stest::reach_tables(m.listing, "  STREAM LEAKAGE");
    ASSERT_EQ(stages.size(), 20u);
    ASSERT_EQ(rows.size(), 20u);
    ASSERT_EQ(reaches.size(), 20u);
    const double dt = 50.0;
    double previous = m.S0;
    for (std::size_t n = 0; n < stages.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n + 1);
        const stest::LakeRow& r = rows[n];
        // Stages in single precision (2e-6 of 43 m over 1e4 m2) and table
        // volumes of five digits.
        EXPECT_NEAR((stages[n] - previous) * A, net_inflow(r), 1e-4 * gross(r) + 0.05);
        EXPECT_NEAR(r.sw_in, QIN * dt, 1e-4 * QIN * dt);
        const double weighted = 0.5 * (stages[n] + previous);
        EXPECT_NEAR(r.sw_out, outlet_flow(weighted) * dt, 1e-3 * r.sw_out);
        ASSERT_EQ(reaches[n].size(), 2u);
        EXPECT_NEAR(reaches[n][0].outflow, QIN, 1e-3 * QIN);
        EXPECT_NEAR(reaches[n][1].inflow * dt, r.sw_out, 1e-3 * r.sw_out);
        previous = stages[n];
    }
    EXPECT_NEAR(stages.back(), steady_stage(), 1e-3);
    EXPECT_GT(stages.front(), steady_stage() + 0.1);
}

// --- gage files ------------------------------------------------------------------------

namespace {

// The model with the diversion, three transient steps from a stage of 43.5
// and a gage of every kind: stream gages of output types 0 to 5 and 7, one
// on a reach that does not exist, two of type 5 that are not at the first
// reach of a diversion; lake gages of types 0 to 4 and one on a lake the
// package does not have; gages 1 and 17 share unit 31.
void gaged_model(Model& m) {
    m.steady = false;
    m.steps = 3;
    m.length = 150.0;
    m.theta = 0.5;
    m.S0 = 43.5;
    m.diversion = true;
    m.gages =
        "17\n1 1 31 0\n2 1 32 1\n3 2 33 2\n1 1 34 3\n3 2 35 4\n3 1 36 5\n3 2 37 5\n2 1 38 5\n4 1 39 0\n"
        "1 1 40 7\n-1 41\n-1 -42 1\n-1 -43 2\n-1 -44 3\n-1 -45 4\n-2 46\n-1 31\n";
    for (int u = 31; u <= 46; ++u) m.gage_units.push_back(u);
    m.run();
}

std::vector<double> numbers(const std::string& row) {
    std::vector<double> v;
    std::istringstream in(row);
    double x = 0.0;
    while (in >> x) v.push_back(x);
    return v;
}

}  // namespace

// Heading lines, the notes and warnings between them, the initial lake rows
// and the layout of every row: 4 blanks, then 11-character fields (the
// stage of a lake row with three decimals); lake rows of 37, 147, 81, 191
// characters, stream rows of 39, 75, 111, 66 by type. Rows of gages that
// share a unit follow gage order, the stream row before the lake row.
TEST(GageRuns, GageFilesHoldTheirHeadingsAndRowsOfTheirType) {
    Model m;
    gaged_model(m);
    ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
    const std::string S0_ROW = "      0.000E+00     43.500  3.500E+04";
    const std::string ZERO = "  0.000E+00";
    const auto zeros = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += ZERO;
        return s;
    };
    const std::string stream2_0 = " \"DATA:  Time       Stage        Flow\"";
    ASSERT_EQ(stream2_0.size(), 38u);
    const auto stream1 = [](int gage, int seg, int reach) {
        char b[120];
        std::snprintf(b, sizeof b,
                      " \"GAGE No.%3d:  K,I,J Coord. =   2,  1,  1;  STREAM SEGMENT = %3d;  REACH = %3d \"", gage, seg,
                      reach);
        return std::string(b);
    };
    const auto lake1 = [](int gage) {
        char b[60];
        std::snprintf(b, sizeof b, " \"GAGE No.%3d:  Lake No. =   1 \"", gage);
        return std::string(b);
    };
    const std::string budget_labels =
        "     Precip.     Evap.     Runoff    GW-Inflw   GW-Outflw  SW-Inflw   SW-Outflw "
        "Withdrawal Lake-Inflx Total-Cond";
    const std::string changes = "Del-H-TS   Del-V-TS  Del-H-Cum  Del-V-Cum \"";
    struct File {
        int unit;
        std::vector<std::string> head;  // lines before the rows of the steps
        std::size_t length;             // of each row (0: no rows)
    };
    const std::vector<File> files = {
        {32, {stream1(2, 2, 1), " \"DATA:  Time       Stage        Flow       Depth       Width      M-P Flow\""}, 75},
        {33, {stream1(3, 3, 2), " \"DATA:  Time       Stage        Flow       Cond.     HeadDiff    Hyd.Grad.\""}, 75},
        {34, {stream1(4, 1, 1), stream2_0}, 39},
        {35,
         {stream1(5, 3, 2),
          " \"DATA:  Time       Stage        Flow        Depth       Width      M-P Flow     "
          "Cond.     HeadDiff    Hyd.Grad.\""},
         111},
        {36,
         {stream1(6, 3, 1), "", "  STREAM SEGMENT   3 IS DIVERTED FROM SEGMENT   1 DIVERSION TYPE IS IPRIOR OF  -2",
          " \"DATA:  Time       Stage    Max. Rate    Rate Diverted  Upstream Flow\""},
         66},
        {37,
         {stream1(7, 3, 2), "",
          "  *** WARNING ***  GAGE   7 ON STREAM SEGMENT   3 REACH NO.   2 IS NOT LOCATED ON FIRST REACH OF A "
          "DIVERSION",
          "           RESETTING OUTTYPE FROM 5 TO 0", stream2_0},
         39},
        {38,
         {stream1(8, 2, 1), "",
          "  *** WARNING ***  GAGE   8 ON STREAM SEGMENT   2 NOT A DIVERSION AS THERE IS NO UPSTREAM SEGMENT OR  "
          "DIVERSION TYPE (IPRIOR)",
          "           RESETTING OUTTYPE FROM 5 TO 0", stream2_0},
         39},
        {39, {}, 0},
        {40, {stream1(10, 1, 1)}, 0},
        {41, {lake1(11), " \"DATA:  Time      Stage(H)    Volume \"", S0_ROW}, 37},
        {42, {lake1(12), " \"DATA:  Time      Stage(H)  Volume" + budget_labels + " \"", S0_ROW + zeros(10)}, 147},
        {43, {lake1(13), " \"DATA:  Time      Stage(H)  Volume     " + changes, S0_ROW + zeros(4)}, 81},
        {44,
         {lake1(14), " \"DATA:  Time      Stage(H)  Volume" + budget_labels + "   " + changes, S0_ROW + zeros(14)},
         191},
        {45, {lake1(15)}, 0},
        {46, {}, 0},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.unit);
        const auto lines = m.box.lines("g" + std::to_string(f.unit) + ".txt");
        ASSERT_EQ(lines.size(), f.head.size() + (f.length > 0 ? 3u : 0u));
        for (std::size_t i = 0; i < f.head.size(); ++i) EXPECT_EQ(lines[i], f.head[i]);
        for (std::size_t i = f.head.size(); i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].size(), f.length) << lines[i];
            EXPECT_EQ(lines[i].substr(0, 4), "    ");
        }
    }
    // The shared unit: both heading pairs and the initial lake row, then per
    // step the stream row and the lake row.
    const auto shared = m.box.lines("g31.txt");
    ASSERT_EQ(shared.size(), 5u + 2u * 3u);
    EXPECT_EQ(shared[0], stream1(1, 1, 1));
    EXPECT_EQ(shared[1], stream2_0);
    EXPECT_EQ(shared[2], lake1(17));
    EXPECT_EQ(shared[3], " \"DATA:  Time      Stage(H)    Volume \"");
    EXPECT_EQ(shared[4], S0_ROW);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(shared[5 + 2 * n].size(), 39u);
        EXPECT_EQ(shared[6 + 2 * n], m.box.lines("g41.txt")[static_cast<std::size_t>(3 + n)]);
    }
    // The gages that could not be placed are reported in the listing.
    EXPECT_NE(m.listing.find("\n  *** WARNING ***   GAGE   9 NOT LOCATED ON ACTIVE STREAM REACH\n"
                             "          NO DATA WILL BE WRITTEN TO UNIT  39\n\n"),
              std::string::npos);
    EXPECT_NE(m.listing.find("\n  *** WARNING ***   GAGE  16 NOT LOCATED ON ACTIVE LAKE\n"
                             "          NO DATA WILL BE WRITTEN TO UNIT  46\n\n"),
              std::string::npos);
}

// The rows hold what the reach and lake tables of the same step print: the
// stream values of the reach (stage, flow out, depth, which for the
// specified-depth diversion is the stage above the streambed top, width,
// conductance, gradient over a streambed 1 thick), the diversion's rates (a
// quarter of the 60 that reaches it), the lake's stage, volume and step
// volumes, its seepage rates, the conductance of its bed and the changes of
// its stage and volume in the step and since the start.
TEST(GageRuns, GageRowsHoldTheValuesOfTheTablesOfTheirStep) {
    Model m;
    gaged_model(m);
    ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
    const auto reaches = stest::reach_tables(m.listing, "  STREAM LEAKAGE");
    const auto lakes = stest::lake_rows(m.listing);
    const auto stages = m.stages();
    ASSERT_EQ(reaches.size(), 3u);
    ASSERT_EQ(lakes.size(), 3u);
    ASSERT_EQ(stages.size(), 3u);
    const auto rows = [&](int unit, std::size_t head) {
        std::vector<std::vector<double>> r;
        const auto lines = m.box.lines("g" + std::to_string(unit) + ".txt");
        for (std::size_t i = head; i < lines.size(); ++i) r.push_back(numbers(lines[i]));
        return r;
    };
    const auto g32 = rows(32, 2), g33 = rows(33, 2), g35 = rows(35, 2), g36 = rows(36, 4), g44 = rows(44, 3);
    const auto g31 = rows(31, 5), g34 = rows(34, 2), g37 = rows(37, 5);
    // The tables print four digits (E10.3) or three (E9.2); the gages four.
    const auto same = [](double gage, double table, int digits) {
        const double tol = (0.6 * std::pow(10.0, 1 - digits) + 6e-4) * std::fabs(table) + 1e-9;
        EXPECT_NEAR(gage, table, tol);
    };
    const double dt = 50.0;
    double previous_stage = 43.5, previous_volume = 3.5e4;
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n + 1);
        const double time = dt * static_cast<double>(n + 1);
        ASSERT_EQ(reaches[n].size(), 4u);
        const stest::ReachRow &inlet = reaches[n][0], &outlet = reaches[n][1], &dv1 = reaches[n][2],
                              &dv2 = reaches[n][3];
        // Types 0 and 3, and 5 turned to 0, at segment 1 and reach 2 of the diversion.
        for (const auto* g : {&g31[2 * n], &g34[n]}) {
            ASSERT_EQ(g->size(), 3u);
            EXPECT_EQ((*g)[0], time);
            same((*g)[1], inlet.stage, 3);
            same((*g)[2], inlet.outflow, 4);
        }
        EXPECT_EQ(g34[n], g31[2 * n]);
        same(g37[n][2], dv2.outflow, 4);
        // Type 1 at the outlet: no leakage, so the midpoint flow is the flow.
        ASSERT_EQ(g32[n].size(), 6u);
        same(g32[n][1], outlet.stage, 3);
        same(g32[n][2], outlet.outflow, 4);
        same(g32[n][3], outlet.depth, 3);
        same(g32[n][4], outlet.width, 3);
        same(g32[n][5], outlet.inflow, 4);
        // Types 2 and 4 at the leaking second reach of the diversion.
        ASSERT_EQ(g33[n].size(), 6u);
        ASSERT_EQ(g35[n].size(), 9u);
        EXPECT_GT(dv2.leakage, 0.0);
        for (const auto* g : {&g33[n], &g35[n]}) {
            same((*g)[1], dv2.stage, 3);
            same((*g)[2], dv2.outflow, 4);
        }
        same(g33[n][3], dv2.conductance, 3);
        same(g33[n][4], dv2.gradient, 3);
        same(g33[n][5], dv2.gradient, 3);
        same(g35[n][3], dv2.depth, 3);
        // The streambed top of the reach's midpoint, 75 m down a bed from 43 to 42.5.
        EXPECT_NEAR(g35[n][3] + 42.625, g35[n][1], 6e-3);
        same(g35[n][4], dv2.width, 3);
        EXPECT_LE(g35[n][5], dv2.inflow * (1.0 + 1e-3));
        EXPECT_GE(g35[n][5], dv2.outflow);
        for (int k = 6; k <= 8; ++k)
            EXPECT_EQ(g35[n][static_cast<std::size_t>(k)], g33[n][static_cast<std::size_t>(k - 3)]);
        // Type 5 at the first reach of the diversion.
        ASSERT_EQ(g36[n].size(), 5u);
        same(g36[n][1], dv1.stage, 3);
        EXPECT_NEAR(g36[n][2], 15.0, 1e-6);
        EXPECT_NEAR(g36[n][3], 15.0, 1e-6);
        EXPECT_NEAR(g36[n][4], 60.0, 1e-6);
        // The flow that reaches the diversion point: what the diversion takes
        // and what segment 1 passes on to the lake.
        same(g36[n][3], dv1.inflow, 4);
        same(g36[n][4], dv1.inflow + lakes[n].sw_in / dt, 4);

        // Type 3 of the lake.
        const stest::LakeRow& r = lakes[n];
        const auto& g = g44[n];
        ASSERT_EQ(g.size(), 17u);
        EXPECT_EQ(g[0], time);
        EXPECT_NEAR(g[1], stages[n], 6e-4);
        same(g[2], r.volume, 5);
        same(g[3], r.precip, 5);
        same(g[4], r.evap, 5);
        EXPECT_EQ(g[5], 0.0);  // runoff
        same(g[6] * dt, r.gw_in, 5);
        same(g[7] * dt, r.gw_out, 5);
        same(g[8], r.sw_in, 5);
        same(g[9], r.sw_out, 5);
        same(g[8], 45.0 * dt, 5);
        EXPECT_EQ(g[10], 0.0);    // withdrawal
        EXPECT_EQ(g[11], 0.0);    // connected lakes
        EXPECT_EQ(g[12], 100.0);  // the lakebed's conductance
        same(g[13], r.step_change, 5);
        same(g[13], stages[n] - previous_stage, 3);
        EXPECT_NEAR(g[14], r.volume - previous_volume, 1e-3 * std::fabs(g[14]) + 5e-5 * r.volume);
        same(g[15], r.total_change, 5);
        same(g[15], stages[n] - 43.5, 4);
        EXPECT_NEAR(g[16], r.volume - 3.5e4, 1e-3 * std::fabs(g[16]) + 5e-5 * r.volume);
        previous_stage = stages[n];
        previous_volume = r.volume;
    }
}

// The shipped example runs as a user runs it and shows what its description
// says: closed budgets, the stage over the outlet's sill at the end of the
// spring and the autumn and below it (the outlet dry) at the end of the
// summer, the canal taking its 500 m3/d, the creek delivering the rest to
// the lake, and the lake's volume changing by the volumes of its gage rows.
TEST(GageRuns, TheLakeWithStreamsExampleRunsAsDescribed) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/lake_with_streams", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"lake.nam"});
    const std::string listing = box.read("lake.lst");
    ASSERT_EQ(r.status, 0) << r.screen << listing;
    // The lake lies in layer 1 alone: the note on vertical interfaces, as the
    // package prints it.
    EXPECT_NE(listing.find(stest::LAKE_WETTING_NOTE), std::string::npos);
    const auto budgets = vtest::printed_budgets(listing);
    ASSERT_EQ(budgets.size(), 3u);
    for (const auto& b : budgets) EXPECT_LE(std::fabs(b.discrepancy), 0.01);
    const auto rows = [&](const std::string& file, std::size_t head) {
        std::vector<std::vector<double>> v;
        const auto lines = box.lines(file);
        for (std::size_t i = head; i < lines.size(); ++i) v.push_back(numbers(lines[i]));
        return v;
    };
    const auto lake = rows("lake.ggl", 3), creek = rows("creek.ggs", 2), canal = rows("canal.ggs", 4);
    ASSERT_EQ(lake.size(), 36u);
    ASSERT_EQ(creek.size(), 36u);
    ASSERT_EQ(canal.size(), 36u);
    const double dt = 10.0;
    for (std::size_t n = 0; n < 36; ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n + 1);
        const auto& g = lake[n];
        ASSERT_EQ(g.size(), 17u);
        EXPECT_EQ(canal[n][3], 500.0);
        EXPECT_NEAR(g[8], (creek[n][2] - 500.0) * dt, 1e-3 * g[8]);
        // Runoff is 0.3 of the precipitation on the lake's area (all of it
        // stays wet); the rates of seepage and withdrawal act over the step.
        const double net = 1.3 * g[3] - g[4] + (g[6] - g[7] - g[10]) * dt + g[8] - g[9];
        const double gross = 1.3 * g[3] + g[4] + (g[6] + g[7] + g[10]) * dt + g[8] + g[9];
        EXPECT_NEAR(g[14], net, 1e-3 * gross);
    }
    // The ends of the three seasons: stage, and what the outlet takes.
    EXPECT_NEAR(lake[11][1], 45.35, 0.005);
    EXPECT_NEAR(lake[23][1], 44.78, 0.01);
    EXPECT_NEAR(lake[35][1], 45.44, 0.005);
    EXPECT_NEAR(lake[11][9] / dt, 2390.0, 10.0);
    EXPECT_EQ(lake[23][9], 0.0);
    EXPECT_NEAR(lake[35][9] / dt, 5100.0, 10.0);
}

// The gages run with only one of streamflow routing and lakes: with the
// stream example alone its stream gage records the first reach as the
// reach table does and the lake gage is not located; with the lake example
// alone its lake gage records every step from the initial row on and the
// stream gage is not located. Neither run leaves rows in an unplaced
// gage's file.
TEST(GageRuns, GagesRunWithStreamsOrLakesAlone) {
    struct Case {
        const char* example;
        const char* name;
        const char* gages;
        const char* missing;  // the listing's warning of the gage that finds no place
    };
    for (const Case c : {Case{"stream_network", "stream", "2\n1 1 60 1\n-1 61\n",
                              "\n  *** WARNING ***   GAGE   2 NOT LOCATED ON ACTIVE LAKE\n"
                              "          NO DATA WILL BE WRITTEN TO UNIT  61\n\n"},
                         Case{"lake_in_aquifer", "lake", "2\n1 1 60 0\n-1 -61 2\n",
                              "\n  *** WARNING ***   GAGE   1 NOT LOCATED ON ACTIVE STREAM REACH\n"
                              "          NO DATA WILL BE WRITTEN TO UNIT  60\n\n"}}) {
        SCOPED_TRACE(c.example);
        vtest::Sandbox box;
        std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/" + c.example, box.dir(),
                              std::filesystem::copy_options::recursive);
        const std::string nam = std::string(c.name) + ".nam";
        box.write(nam, box.read(nam) + "GAGE 70 g.gag\nDATA 60 g60.txt\nDATA 61 g61.txt\n");
        box.write("g.gag", c.gages);
        const vtest::RunResult r = box.run({nam});
        const std::string listing = box.read(std::string(c.name) + ".lst");
        ASSERT_EQ(r.status, 0) << r.screen << listing;
        EXPECT_NE(listing.find(c.missing), std::string::npos) << listing;
        const bool streams = std::string(c.example) == "stream_network";
        EXPECT_TRUE(box.lines(streams ? "g61.txt" : "g60.txt").empty());
        const auto lines = box.lines(streams ? "g60.txt" : "g61.txt");
        if (streams) {
            // Two steady periods of one step each; the reach table of each.
            const auto tables = stest::reach_tables(box.read("stream.sfq"), "STREAMFLOW OUT  ");
            ASSERT_EQ(tables.size(), 2u);
            ASSERT_EQ(lines.size(), 4u);
            EXPECT_EQ(lines[1], " \"DATA:  Time       Stage        Flow       Depth       Width      M-P Flow\"");
            for (std::size_t p = 0; p < 2; ++p) {
                const auto g = numbers(lines[2 + p]);
                const stest::ReachRow& reach = tables[p][0];
                ASSERT_EQ(g.size(), 6u);
                EXPECT_EQ(g[0], static_cast<double>(p + 1));
                EXPECT_NEAR(g[1], reach.stage, 1e-3 * std::fabs(reach.stage));
                EXPECT_NEAR(g[2], reach.outflow, 1.2e-3 * reach.outflow);
                EXPECT_NEAR(g[3], reach.depth, 1e-2 * reach.depth);
                EXPECT_NEAR(g[4], reach.width, 1e-2 * reach.width);
                EXPECT_LE(g[5], reach.inflow * (1.0 + 1e-3));
                EXPECT_GE(g[5], reach.outflow * (1.0 - 1e-3));
            }
        } else {
            // The headings, the initial row, then the 25 steps of the three
            // periods; the printed lake tables are those of the first step
            // and the last step of each transient period.
            ASSERT_EQ(lines.size(), 3u + 25u);
            const auto initial = numbers(lines[2]);
            ASSERT_EQ(initial.size(), 7u);
            const auto tables = stest::lake_rows(listing);
            ASSERT_FALSE(tables.empty());
            const auto first = numbers(lines[3]), last = numbers(lines.back());
            ASSERT_EQ(last.size(), 7u);
            EXPECT_EQ(first[0], 1.0);
            EXPECT_EQ(last[0], 1.0 + 2 * 365.0);
            // The lake table prints the stage to two decimals.
            EXPECT_NEAR(first[1], tables.front().stage, 5.1e-3);
            EXPECT_NEAR(last[1], tables.back().stage, 5.1e-3);
            EXPECT_NEAR(last[2], tables.back().volume, 1e-3 * tables.back().volume);
            // Del-H-Cum and Del-V-Cum from the initial stage and volume.
            EXPECT_NEAR(last[5], last[1] - initial[1], 2e-3);
            EXPECT_NEAR(last[6], last[2] - initial[2], 1e-3 * std::fabs(last[6]) + 1e-3 * last[2]);
        }
    }
}
