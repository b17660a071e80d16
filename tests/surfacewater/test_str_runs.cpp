// End-to-end runs of the executable with streams: a reach over a cell tied
// to a fixed head through a general-head boundary against the closed forms
// of each streambed regime, and the depletion of a stream by a well in a
// confined aquifer against its closed form; every printed budget closes and
// the stream term equals its cell-by-cell record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/stress_model.hpp"
#include "surfacewater/stream_world.hpp"

namespace {

using btest::expect_budgets_close;
using btest::Model;
using btest::printed_budgets;
using stest::item2;
using stest::line;
using stest::period;
using stest::Reach;

const vtest::BudgetRecord* record(const std::vector<vtest::BudgetRecord>& records, const std::string& label) {
    for (const auto& r : records)
        if (r.label == label) return &r;
    return nullptr;
}

// One cell with a reach (conductance C = 5, bottom 8, top 8.5, stage 9) and
// a general-head boundary (conductance 20 to the head hg); steady state.
//   Head above the bottom: the two conductances in series, h = (C HS + Cg
//   hg) / (C + Cg), leakage C (HS - h).
//   Head below the bottom: the leakage C (HS - bottom) whatever the head,
//   h = hg + C (HS - bottom) / Cg.
//   Inflow below that: the stream loses all of it and passes nothing on.
//   No inflow: the stream head is the top; with hg above it the stream
//   gains C (top - h) < 0 from the cell, in series again.
TEST(StreamRuns, AReachAndAGeneralHeadBoundaryInSeries) {
    const double C = 5.0, Cg = 20.0, HS = 9.0, bottom = 8.0, top = 8.5;
    struct Case {
        const char* name;
        double inflow, hg, head, leak;
    };
    const double series = (C * HS + Cg * 8.2) / (C + Cg);
    const double gaining = (C * top + Cg * 9.5) / (C + Cg);
    for (const Case& k : {Case{"InSeries", 100.0, 8.2, series, C * (HS - series)},
                          Case{"BelowTheBottom", 100.0, 6.0, 6.0 + C * (HS - bottom) / Cg, C * (HS - bottom)},
                          Case{"AllTheInflowLost", 2.0, 6.0, 6.0 + 2.0 / Cg, 2.0},
                          Case{"NoInflowGains", 0.0, 9.5, gaining, C * (top - gaining)}}) {
        SCOPED_TRACE(k.name);
        Model m;
        // Two equal cells side by side, each with its reach (a segment of
        // its own) and boundary: no flow between them, and a solver that
        // keeps them (a lone cell would be cut off as isolated).
        m.dis = "1 1 2 1 4 2\n0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 20.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n";
        m.bas = "FREE\nCONSTANT 1\n-999.0\nCONSTANT 7.0\n";
        m.bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 100.0\n";
        m.oc = "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
        m.more_files = "DATA(BINARY) 41 m.qout REPLACE\n";
        const std::string hg = std::to_string(k.hg);
        const float inflow = static_cast<float>(k.inflow);
        m.packages = {{"GHB", "2 40\n2\n1 1 1 " + hg + " 20.0\n1 1 2 " + hg + " 20.0\n"},
                      {"STR", item2(2, 2, 0, 0, 0, 1.0f, 40, 41) + period(2) +
                                  line({1, 1, 1, 1, 1, inflow, 9.0f, 5.0f, 8.0f, 8.5f}) +
                                  line({1, 1, 2, 2, 1, inflow, 9.0f, 5.0f, 8.0f, 8.5f})}};
        m.run();
        const auto heads = m.heads(2, 1);
        ASSERT_EQ(heads.size(), 1u);
        const auto records = m.records();
        const vtest::BudgetRecord* leakage = record(records, "  STREAM LEAKAGE");
        ASSERT_NE(leakage, nullptr);
        // The flow passed on, from the file of the flows out of the reaches.
        const auto flows = vtest::read_budget_file(m.box.path("m.qout"));
        ASSERT_EQ(flows.size(), 1u);
        EXPECT_EQ(flows[0].label, "STREAM FLOW OUT ");
        for (int J = 0; J < 2; ++J) {
            // Tolerance: the solver's closure and single-precision terms.
            EXPECT_NEAR(heads[0][J], k.head, 1e-4);
            EXPECT_NEAR(leakage->values[J], k.leak, 1e-3);
            EXPECT_NEAR(flows[0].values[J], k.inflow - k.leak, 1e-3);
        }
        const auto tables = printed_budgets(m.listing);
        expect_budgets_close(tables, 1);
        const double in = k.leak > 0.0 ? k.leak : 0.0, out = k.leak < 0.0 ? -k.leak : 0.0;
        EXPECT_NEAR(tables[0].in.at("STREAM LEAKAGE"), 2.0 * in, 2e-3);
        EXPECT_NEAR(tables[0].out.at("STREAM LEAKAGE"), 2.0 * out, 2e-3);
    }
}

// Depletion of a stream by a well: a confined aquifer (T = 100, S = 0.001)
// crossed by a straight stream of large streambed conductance along column
// 41 of an 81 by 81 grid of 10 m cells, a well pumping Q = 100 at d = 50
// from it. The stream holds its cells near its stage, so the aquifer sees a
// line of constant head, and the flow that the stream loses to the aquifer
// is Q erfc(sqrt(S d^2 / (4 T t))). Checked while the cone of depression
// stays far from the edges of the grid; the tolerance (0.02 of Q) covers
// the cell size near the well, the streambed's resistance and the implicit
// steps, which all make the computed depletion a little smaller.
TEST(StreamRuns, DepletionByAWellFollowsTheClosedForm) {
    const int N = 81, stream = 41, well = 46;
    const double T = 100.0, S = 0.001, Q = 100.0, d = 10.0 * (well - stream);
    const double perlen = 0.2, mult = 1.15;
    const int steps = 30;
    Model m;
    const std::string n = std::to_string(N);
    m.dis = "1 " + n + " " + n + " 1 4 2\n0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT -50.0\n" +
            std::to_string(perlen) + " " + std::to_string(steps) + " " + std::to_string(mult) + " TR\n";
    // Heads and stage near 0, where single precision resolves the small
    // head differences that the large conductance turns into flows.
    m.bas = "FREE\nCONSTANT 1\n-999.0\nCONSTANT 0.0\n";
    m.bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 0.001\nCONSTANT 100.0\n";
    m.oc.clear();
    const std::vector<int> checked = {10, 15, 20, 25, 30};
    for (int s : checked) m.oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  PRINT BUDGET\n";
    std::string reaches;
    for (int I = 1; I <= N; ++I)
        reaches += line({1, I, stream, 1, I, I == 1 ? 1.0e6f : 0.0f, 0.0f, 1.0e4f, -20.0f, -19.0f});
    m.packages = {{"WEL", "1 0\n1\n1 41 " + std::to_string(well) + " -100.0\n"},
                  {"STR", item2(N, 1) + period(N, 1) + reaches}};
    m.run();

    const auto tables = printed_budgets(m.listing);
    expect_budgets_close(tables, checked.size());
    double dt = perlen * (mult - 1.0) / (std::pow(mult, steps) - 1.0), t = 0.0;
    std::size_t table = 0;
    for (int s = 1; s <= steps; ++s, dt *= mult) {
        t += dt;
        if (table >= checked.size() || s != checked[table]) continue;
        const double expected = std::erfc(std::sqrt(S * d * d / (4.0 * T * t)));
        const double depletion = tables[table].in.at("STREAM LEAKAGE") / Q;
        EXPECT_NEAR(depletion, expected, 0.02) << "step " << s;
        ++table;
    }
}

}  // namespace
