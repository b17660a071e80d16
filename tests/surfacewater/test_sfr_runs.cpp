// End-to-end runs of the executable with streamflow routing: stream
// depletion by a well against its closed form, the shipped stream-network
// example with its budgets, reach tables and records, and a bad SFR file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/stress_model.hpp"
#include "support/budget_file.hpp"
#include "support/printed_output.hpp"
#include "support/sandbox.hpp"
#include "surfacewater/printed_tables.hpp"
#include "surfacewater/stream_depletion.hpp"

// Stream depletion (surfacewater/stream_depletion.hpp) through one SFR
// segment of one reach per row, in 60 time steps growing by 1.06 over 50
// days. The fraction of the pumping the stream supplies must agree with
// Glover's within 0.01 from t = 4 days (erfc 0.16) to 50 days (erfc 0.75),
// which the 50 m cells and the implicit time steps allow. (The stage is near
// 0, so that the single-precision right-hand side C * stage of each reach
// keeps the small head differences of the first steps.)
TEST(SfrRuns, StreamDepletionByAWellFollowsGlover) {
    using D = stest::StreamDepletion;
    const D problem({{50.0f, 60, 1.06f, 0}});
    const double Q = 1000.0;
    btest::Model m;
    problem.aquifer(m, 1.0);
    // Bed conductance 20 * 20 * 50 / 1 = 20000, 40 times the aquifer's
    // between cells; stage 1.
    std::string sfr = "81 1 0 0 86400.0 0.0001 0 0\n";
    for (int I = 1; I <= D::NUMROW; ++I) sfr += "1 " + std::to_string(I) + " 1 1 " + std::to_string(I) + " 50.0\n";
    sfr += "1 0 0\n1 0 0 0 1.0E7 0 0 0\n20.0 1.0 0.0 20.0 1.0\n20.0 1.0 0.0 20.0 1.0\n";
    m.packages = {{"WEL", problem.well(Q)}, {"SFR", sfr}};
    m.run();

    const auto tables = vtest::printed_budgets(m.listing);
    const std::vector<double> ends = problem.step_ends();
    ASSERT_EQ(tables.size(), ends.size());
    int checked = 0;
    for (std::size_t n = 0; n < ends.size(); ++n) {
        const double t = ends[n];
        const vtest::PrintedBudget& b = tables[n];
        const double fraction = (b.in.at("STREAM LEAKAGE") - b.out.at("STREAM LEAKAGE")) / Q;
        if (t >= 4.0) {
            EXPECT_NEAR(fraction, D::fraction(t), 0.01) << "t = " << t;
            ++checked;
        }
        EXPECT_LT(std::fabs(b.discrepancy), 0.02) << "t = " << t;
    }
    EXPECT_GE(checked, 20);
}

// The shipped example: both periods end with closed budgets; its reach
// tables give each reach's continuity to their printed digits and sum to
// the printed stream leakage, which equals the sum of the compact records;
// the supply well of the second period takes more water from the streams.
TEST(SfrRuns, StreamNetworkExample) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/stream_network", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"stream.nam"});
    const std::string listing = box.read("stream.lst");
    ASSERT_EQ(r.status, 0) << r.screen << listing;
    EXPECT_NE(r.screen.find("Normal termination of VELDRAN"), std::string::npos);

    const auto budgets = vtest::printed_budgets(listing);
    btest::expect_budgets_close(budgets, 2);
    const auto tables = stest::reach_tables(box.read("stream.sfq"), "STREAMFLOW OUT  ");
    ASSERT_EQ(tables.size(), 2u);
    std::vector<const vtest::BudgetRecord*> records;
    const auto all = vtest::read_budget_file(box.path("stream.cbc"));
    for (const auto& rec : all)
        if (rec.label == "  STREAM LEAKAGE") records.push_back(&rec);
    ASSERT_EQ(records.size(), 2u);

    double leakage[2] = {0.0, 0.0};
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE("period " + std::to_string(p + 1));
        const auto& rows = tables[static_cast<std::size_t>(p)];
        ASSERT_EQ(rows.size(), 26u);
        double in = 0.0, out = 0.0;
        for (const stest::ReachRow& row : rows) {
            // Four printed digits of the largest flow.
            const double tol = 1e-3 * std::max({row.inflow, row.outflow, 1.0});
            EXPECT_NEAR(row.inflow + row.runoff + row.rain - row.et - row.leakage - row.outflow, 0.0, tol)
                << "segment " << row.seg << " reach " << row.reach;
            (row.leakage > 0.0 ? in : out) += std::fabs(row.leakage);
        }
        const vtest::PrintedBudget& b = budgets[static_cast<std::size_t>(p)];
        EXPECT_NEAR(b.in.at("STREAM LEAKAGE"), in, 2e-3 * in);
        EXPECT_NEAR(b.out.at("STREAM LEAKAGE"), out, 2e-3 * in);
        const vtest::BudgetRecord& rec = *records[static_cast<std::size_t>(p)];
        EXPECT_EQ(rec.method, 2);
        ASSERT_EQ(rec.entries.size(), 26u);
        double rin = 0.0, rout = 0.0;
        for (const auto& e : rec.entries) (e.q > 0.0f ? rin : rout) += std::fabs(e.q);
        EXPECT_NEAR(rin, b.in.at("STREAM LEAKAGE"), 1e-4 * rin);
        EXPECT_NEAR(rout, b.out.at("STREAM LEAKAGE"), 1e-4 * rin);
        leakage[p] = b.in.at("STREAM LEAKAGE") - b.out.at("STREAM LEAKAGE");
        // The canal takes its 10000 whole: the main stem has more than that.
        EXPECT_NEAR(rows[16].inflow, 10000.0, 1.0);
    }
    EXPECT_GT(leakage[1], leakage[0] + 1000.0);
    EXPECT_LT(leakage[1], leakage[0] + 8000.0);
}

// A bad SFR file ends the run with a nonzero status, and the listing names
// the file, the item and the line.
TEST(SfrRuns, BadInputStopsTheRun) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/stream_network", box.dir(),
                          std::filesystem::copy_options::recursive);
    std::string sfr = box.read("stream.sfr");
    sfr.replace(sfr.find("0.5 1.0 56.0 10.0"), 17, "0.5 one 56.0 10.0");
    box.write("stream.sfr", sfr);
    const vtest::RunResult r = box.run({"stream.nam"});
    EXPECT_NE(r.status, 0);
    const std::string listing = box.read("stream.lst");
    EXPECT_NE(listing.find("ERROR READING ITEM 6B (SEGMENT 1) OF THE SFR FILE ON UNIT  15 (stream.sfr): "),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find(" LINE: 0.5 one 56.0 10.0\n"), std::string::npos);
}

// A stream and a lake in one simulation: the lake example with a stream
// across its northern edge that touches no lake. Both packages run through
// the steady period and the two transient years with closed budgets.
TEST(SfrRuns, StreamBesideALake) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/lake_in_aquifer", box.dir(),
                          std::filesystem::copy_options::recursive);
    box.write("lake.nam", box.read("lake.nam") + "SFR 18 lake.sfr\n");
    box.write("lake.sfr",
              "3 1 0 0 86400.0 0.0001 0 0\n1 2 1 1 1 100.0\n1 2 2 1 2 100.0\n1 2 3 1 3 100.0\n"
              "1 0 0\n1 1 0 0 5000.0 0 0 0 0.035\n0.5 1.0 48.0 5.0\n0.5 1.0 47.5 5.0\n-1 0 0\n-1 0 0\n");
    const vtest::RunResult r = box.run({"lake.nam"});
    const std::string listing = box.read("lake.lst");
    ASSERT_EQ(r.status, 0) << r.screen << listing;
    const auto budgets = vtest::printed_budgets(listing);
    ASSERT_FALSE(budgets.empty());
    for (const vtest::PrintedBudget& b : budgets) {
        EXPECT_LT(std::fabs(b.discrepancy), 0.05);
        EXPECT_EQ(b.in.count("STREAM LEAKAGE"), 1u);
        EXPECT_EQ(b.in.count("LAKE  SEEPAGE"), 1u);
    }
    EXPECT_GT(budgets.front().in.at("STREAM LEAKAGE"), 100.0);
}
