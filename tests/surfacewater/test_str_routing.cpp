// Stream package routing, leakage and budget, in-process: inflows from
// tributaries and diversions, the streambed terms of the cell equations, the
// Manning stages and the budget output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/budget_file.hpp"
#include "surfacewater/stream_world.hpp"

namespace {

using namespace stest;

// A reach over an inactive cell passes its inflow on unchanged.
Reach through(int J, int seg, int reach, float flow) { return {1, 1, J, seg, reach, flow, 9.0f, 1.0f, 8.0f, 8.5f}; }

// A segment whose first reach asks for the sum of its tributaries starts
// with the outflows of the segments named (3 and 4 give 7), or with 0 when
// it names none.
TEST(StreamRouting, TributariesFeedTheFirstReachOfTheirSegment) {
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "tributaries 1 and 2" : "no tributaries");
        StreamWorld w(3);
        for (int J = 1; J <= 3; ++J) w.IBOUND(1, 1, J) = 0;
        w.stream_file(item2(3, 3, 2) + period(3) +
                      lines({through(1, 1, 1, 3.0f), through(2, 2, 1, 4.0f), through(3, 3, 1, -1.0f)}) +
                      ints({0, 0}, 5) + ints({0, 0}, 5) +
                      ints(named ? std::vector<int>{1, 2} : std::vector<int>{0, -1}, 5));
        w.period_start(1);
        w.formulate();
        EXPECT_EQ(w.segment_outflow(1), 3.0f);
        EXPECT_EQ(w.segment_outflow(2), 4.0f);
        EXPECT_EQ(w.field(3, 10), named ? 7.0f : 0.0f);
        EXPECT_EQ(w.field(3, 9), named ? 7.0f : 0.0f);
        EXPECT_EQ(w.field(3, 11), 0.0f);
    }
}

// Two diversions draw 5 and 8 from the outflow 10 of segment 2: the first
// (lower segment number) leaves 5, the second does not fit, so segment 2 is
// short and both diversions start with 0; segment 2 passes on 5, also as
// the recorded outflow of its last reach. The budget pass clears the
// shortfall only when it saves the leakage: otherwise the flag of the last
// formulate pass holds even when the draws now fit.
TEST(StreamRouting, DiversionsThatExceedTheFlowLeftGetNothing) {
    StreamWorld w(4);
    for (int J = 1; J <= 4; ++J) w.IBOUND(1, 1, J) = 0;
    w.stream_file(
        item2(4, 4, 0, 1, 0, 1.0f, btest::BoundaryWorld::CBC) + period(4) +
        lines({through(1, 1, 1, 1.0f), through(2, 2, 1, 10.0f), through(3, 3, 1, 5.0f), through(4, 4, 1, 8.0f)}) +
        ints({0}, 10) + ints({0}, 10) + ints({2}, 10) + ints({2}, 10));
    w.period_start(1);
    w.formulate();
    EXPECT_EQ(w.shortfall(2), 1);
    EXPECT_EQ(w.segment_outflow(2), 5.0f);
    EXPECT_EQ(w.field(2, 9), 5.0f);
    EXPECT_EQ(w.field(3, 10), 0.0f);
    EXPECT_EQ(w.field(4, 10), 0.0f);

    w.field(3, 1) = 1.0f;  // now 1 and 8 fit into 10
    w.budget(0);
    EXPECT_EQ(w.shortfall(2), 1);
    EXPECT_EQ(w.field(3, 10), 0.0f);
    w.budget(1);
    EXPECT_EQ(w.shortfall(2), 0);
    EXPECT_EQ(w.field(3, 10), 1.0f);
    EXPECT_EQ(w.field(4, 10), 8.0f);
    EXPECT_EQ(w.segment_outflow(2), 1.0f);
}

// The streambed terms of one reach (conductance 5, bottom 8, top 8.5, stage
// 9) in each regime, and the flows it records.
TEST(StreamRouting, StreambedTermsFollowTheHeadAndNeverExceedTheInflow) {
    struct Case {
        const char* name;
        float inflow;
        double head;
        float leak, rightside, headcoef;
    };
    const float C = 5.0f;
    for (const Case& c : {
             // head above the bottom: C (stage - h), head-dependent
             Case{"AboveTheBottom", 100.0f, 8.8, C * (9.0f - 8.8f), -C * 9.0f, -C},
             // head below the bottom: C (stage - bottom), a fixed term
             Case{"BelowTheBottom", 100.0f, 7.0, 5.0f, -5.0f, 0.0f},
             // losing more than enters: the inflow, a fixed term
             Case{"LimitedByTheInflow", 2.0f, 7.0, 2.0f, -2.0f, 0.0f},
             // no inflow, head above the top: gains C (top - h) through the top
             Case{"DryStreamGaining", 0.0f, 9.0, C * (8.5f - 9.0f), -C * 8.5f, -C},
             // no inflow, head below the top: nothing
             Case{"DryStreamAboveTheHead", 0.0f, 8.2, 0.0f, 0.0f, 0.0f},
         }) {
        SCOPED_TRACE(c.name);
        StreamWorld w(1);
        w.stream_file(item2(1, 1) + period(1) + line({1, 1, 1, 1, 1, c.inflow, 9.0f, C, 8.0f, 8.5f}));
        w.period_start(1);
        w.head(1, 1, 1) = c.head;
        w.formulate();
        EXPECT_FLOAT_EQ(w.field(1, 11), c.leak);
        EXPECT_FLOAT_EQ(w.field(1, 10), c.inflow);
        EXPECT_FLOAT_EQ(w.field(1, 9), c.inflow - c.leak);
        EXPECT_FLOAT_EQ(w.rightside(1, 1, 1), c.rightside);
        EXPECT_FLOAT_EQ(w.headcoef(1, 1, 1), c.headcoef);
    }
}

// With computed stages the stage is the streambed top plus the Manning
// depth ((QIN + QOUT) / 2 n / (constant w sqrt(slope)))^0.6, QOUT the
// outflow of the pass before (0 after new input). Over an inactive cell
// QOUT = QIN, so the second pass gives the depth of QIN exactly; over an
// active cell the depth follows the previous outflow; no flow gives the top.
TEST(StreamRouting, ComputedStagesAreTheManningDepthOverTheTop) {
    const float w5 = 5.0f, slope = 0.0004f, n = 0.03f, constant = 1.486f, top = 8.5f;
    auto stage = [&](float qin, float qout) {
        return top + std::pow(((qin + qout) / 2.0f) * n / (constant * w5 * std::sqrt(slope)), 0.6f);
    };
    StreamWorld w(3);
    w.IBOUND(1, 1, 1) = 0;
    w.stream_file(item2(3, 3, 0, 0, 1, constant) + period(3) +
                  lines({{1, 1, 1, 1, 1, 20.0f, 0.0f, 5.0f, 8.0f, top},
                         {1, 1, 2, 2, 1, 20.0f, 0.0f, 5.0f, 8.0f, top},
                         {1, 1, 3, 3, 1, 0.0f, 0.0f, 5.0f, 8.0f, top}}) +
                  "       5.0    0.0004      0.03\n       5.0    0.0004      0.03\n       5.0    0.0004      0.03\n");
    w.period_start(1);
    w.head(1, 1, 2) = 8.4;
    w.head(1, 1, 3) = 8.4;
    w.formulate();
    EXPECT_FLOAT_EQ(w.field(1, 2), stage(20.0f, 0.0f));
    EXPECT_FLOAT_EQ(w.field(2, 2), stage(20.0f, 0.0f));
    EXPECT_EQ(w.field(3, 2), top);
    const float out2 = w.field(2, 9);
    EXPECT_LT(out2, 20.0f);  // the active cell takes water
    w.formulate();
    EXPECT_FLOAT_EQ(w.field(1, 2), stage(20.0f, 20.0f));
    EXPECT_FLOAT_EQ(w.field(2, 2), stage(20.0f, out2));
    EXPECT_EQ(w.field(3, 2), top);
}

// The budget term is the sum of the streambed flows (field 11) by sign and
// equals the leakage record, which is a full array also when output control
// asks for compact records; the flow out of every reach in an active cell
// is saved as "STREAM FLOW OUT ". Without active reaches the term is 0 and
// the flow record all zeros.
TEST(StreamBudget, TheTermIsTheSumOfTheStreambedFlowsAndOfTheRecords) {
    StreamWorld w(4, 2);
    w.stream_file(item2(5, 1, 0, 0, 0, 1.0f, btest::BoundaryWorld::CBC, btest::BoundaryWorld::CBC) + period(5) +
                  lines({{1, 1, 1, 1, 1, 50.0f, 9.0f, 4.0f, 8.0f, 8.5f},
                         {1, 1, 2, 1, 2, 0.0f, 9.0f, 4.0f, 8.0f, 8.5f},
                         {1, 2, 2, 1, 3, 0.0f, 9.0f, 4.0f, 8.0f, 8.5f},
                         {1, 2, 2, 1, 4, 0.0f, 9.0f, 4.0f, 8.0f, 8.5f},
                         {1, 1, 4, 1, 5, 0.0f, 9.0f, 4.0f, 8.0f, 8.5f}}) +
                  period(0));
    w.period_start(1);
    const double heads[] = {7.0, 9.6, 8.9, 9.4};
    for (int J = 1; J <= 4; ++J) w.head(1, 1, J) = heads[J - 1];
    w.head(1, 2, 2) = 8.7;
    w.IBOUND(1, 1, 4) = 0;
    w.formulate();
    w.budget(2);
    double in = 0.0, out = 0.0;
    for (int L = 1; L <= 5; ++L) (w.field(L, 11) > 0.0f ? in : out) += std::fabs(w.field(L, 11));
    EXPECT_EQ(w.label(1), "  STREAM LEAKAGE");
    EXPECT_NEAR(w.rate_in(1), in, 1e-5);
    EXPECT_NEAR(w.rate_out(1), out, 1e-5);
    EXPECT_GT(w.rate_out(1), 0.0f);
    EXPECT_EQ(w.sim.NBUDTERM, 2);

    const auto records = w.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].label, "  STREAM LEAKAGE");
    EXPECT_EQ(records[0].numlay, 1);  // a full record
    const btest::Sides sides = btest::sides_of(records[0]);
    EXPECT_NEAR(sides.in, in, 1e-5);
    EXPECT_NEAR(sides.out, out, 1e-5);
    EXPECT_FLOAT_EQ(records[0].values[w.cell(1, 2, 2)], w.field(3, 11) + w.field(4, 11));  // two reaches, one cell
    EXPECT_EQ(records[1].label, "STREAM FLOW OUT ");
    EXPECT_FLOAT_EQ(records[1].values[w.cell(1, 2, 2)], w.field(3, 9) + w.field(4, 9));
    EXPECT_EQ(records[1].values[w.cell(1, 1, 4)], 0.0f);  // an inactive cell keeps none

    w.period_start(2);
    w.budget(1);
    EXPECT_EQ(w.rate_in(1), 0.0f);
    EXPECT_EQ(w.rate_out(1), 0.0f);
    const auto later = w.records();
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(later[2].label, "STREAM FLOW OUT ");
    for (float v : later[2].values) EXPECT_EQ(v, 0.0f);
}

// With a negative cell-by-cell unit the budget phase prints the reach table
// when output control asks for budgets, in the layout with the stage when
// stages are computed; a period print flag above 0 suppresses it.
TEST(StreamBudget, TheReachTableIsPrintedUnlessThePeriodSuppressesIt) {
    for (const int icalc : {0, 1}) {
        SCOPED_TRACE(icalc);
        StreamWorld w(1);
        const std::string channel = icalc > 0 ? "       5.0    0.0004      0.03\n" : "";
        w.stream_file(item2(1, 1, 0, 0, icalc, 1.486f, -1) + period(1) +
                      line({1, 1, 1, 1, 1, 10.0f, 9.0f, 5.0f, 8.0f, 8.5f}) + channel + period(-1, 0, 1));
        w.period_start(1);
        w.head(1, 1, 1) = 8.8;
        w.formulate();
        const std::size_t before = w.listing().size();
        w.budget(1);
        const std::string table = w.listing().substr(before);
        EXPECT_NE(table.find("            LAYER      ROW     COLUMN     STREAM    REACH      FLOW INTO    FLOW INTO"
                             "      FLOW OUT OF"),
                  std::string::npos)
            << table;
        EXPECT_EQ(table.find("HEAD IN") != std::string::npos, icalc > 0);
        EXPECT_NE(table.find("\n" + std::string(15, ' ') + "1         1         1         1         1        "),
                  std::string::npos)
            << table;
        w.period_start(2);
        const std::size_t quiet = w.listing().size();
        w.budget(1);
        EXPECT_EQ(w.listing().find("FLOW INTO", quiet), std::string::npos);
    }
}

}  // namespace
