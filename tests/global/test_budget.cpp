// Rows of the volumetric budget table.
#include <gtest/gtest.h>

#include <string>

#include "context/simulation.hpp"
#include "global/budget.hpp"
#include "platform/stop.hpp"
#include "support/sandbox.hpp"

using namespace vld;

// NBUDTERM is the row that the next term takes, counted from 1, and add_budget_term moves it on.
// The terms must come in the same order in each step to meet their rows again.
TEST(BudgetTable, TermsKeepTheirRowsAndAccumulateVolumesOverSteps) {
    vld::Run run;
    Simulation sim(run);
    // Two steps of different lengths with the same two terms.
    const struct {
        float delt, in1, out1, in2, out2;
    } steps[] = {{2.0f, 3.0f, 0.5f, 0.0f, 4.0f}, {0.5f, 1.0f, 0.25f, 2.0f, 0.0f}};
    for (const auto& s : steps) {
        // Back to the first row for the new step; without this the second step would fill rows 3
        // and 4.
        sim.NBUDTERM = 1;
        sim.DELT = s.delt;
        add_budget_term(sim, "         STORAGE", s.in1, s.out1);
        add_budget_term(sim, "           WELLS", s.in2, s.out2);
    }
    EXPECT_EQ(sim.NBUDTERM, 3);
    EXPECT_EQ(sim.BUDNAM[1], "         STORAGE");
    EXPECT_EQ(sim.BUDNAM[2], "           WELLS");
    // Volume in, volume out, rate in, rate out. Volumes add up: 3 * 2 + 1 * 0.5 = 6.5. Rates are
    // those of the last step.
    EXPECT_EQ(sim.BUDVAL[1], (std::array<float, 4>{6.5f, 1.125f, 1.0f, 0.25f}));
    EXPECT_EQ(sim.BUDVAL[2], (std::array<float, 4>{1.0f, 8.0f, 2.0f, 0.0f}));
}

// Rows 1 to 100 fill up, and the next call must stop and leave NBUDTERM at 101.
TEST(BudgetTable, ATermBeyondTheHundredRowsStopsWithAMessage) {
    vtest::Sandbox box;
    vld::Run run;
    Simulation sim(run);
    sim.IULIST = 6;
    run.io.open(6, box.path("run.lst"), FileStatus::Replace, FileForm::Formatted);
    sim.DELT = 1.0f;
    for (int n = 1; n <= MXBUD; ++n) add_budget_term(sim, "TERM " + std::to_string(n), 1.0f, 0.0f);
    EXPECT_EQ(sim.NBUDTERM, MXBUD + 1);
    EXPECT_EQ(sim.BUDNAM[MXBUD], "TERM 100");
    try {
        add_budget_term(sim, "     ET SEGMENTS", 1.0f, 0.0f);
        FAIL() << "no stop";
    } catch (const StopRun& s) {
        EXPECT_NE(s.message.find("\"     ET SEGMENTS\" AS TERM 101"), std::string::npos) << s.message;
    }
    EXPECT_EQ(sim.NBUDTERM, MXBUD + 1);
    run.io.close(6);
    const auto lines = box.lines("run.lst");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("HOLDS 100 TERMS"), std::string::npos) << lines[0];
    // A routine that fills its row itself asks for it the same way.
    EXPECT_EQ(next_budget_row(run.io, 100, "LAST", 0), 100);
    // Rows start at 1, so 0 is refused, while 100 above is still accepted.
    EXPECT_THROW(next_budget_row(run.io, 0, "NONE", 0), StopRun);
}
