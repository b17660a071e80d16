// End-to-end runs of the executable with the stress packages, block-centred
// flow and the geometric multigrid solver: heads read back from the binary
// head file against closed forms, the volumetric budget printed in the
// listing file (which must close), and the terms of every package against
// the sums of the records it wrote to the cell-by-cell budget file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "boundaries/stress_model.hpp"
#include "support/budget_file.hpp"
#include "support/sandbox.hpp"

namespace {

using btest::expect_budgets_close;
using btest::Model;
using btest::printed_budgets;
using btest::PrintedBudget;

// A budget term: the label of its records, the label the listing prints and
// whether it is a list package's (whose compact records are lists).
struct Term {
    const char* label;
    const char* printed;
    bool list;
};
const std::vector<Term> STRESS_TERMS = {{"           WELLS", "WELLS", true},
                                        {"          DRAINS", "DRAINS", true},
                                        {"   RIVER LEAKAGE", "RIVER LEAKAGE", true},
                                        {" HEAD DEP BOUNDS", "HEAD DEP BOUNDS", true},
                                        {"        RECHARGE", "RECHARGE", false}};

// Each term's printed rates, period by period, equal the sums of the
// inflows and of the outflows in the record it wrote at that step; list
// records are of the given method (0 for full records).
void expect_terms_equal_records(const std::vector<PrintedBudget>& tables, const std::vector<vtest::BudgetRecord>& recs,
                                int list_method, const std::vector<Term>& terms = STRESS_TERMS) {
    for (const Term& term : terms) {
        SCOPED_TRACE(term.printed);
        std::size_t step = 0;
        for (const auto& r : recs) {
            if (r.label != term.label) continue;
            ASSERT_LT(step, tables.size());
            double in = 0.0, out = 0.0;
            auto add = [&](float q) { (q > 0 ? in : out) += std::fabs(q); };
            for (float q : r.values) add(q);
            for (const auto& e : r.entries) add(e.q);
            const PrintedBudget& t = tables[step];
            ASSERT_EQ(t.in.count(term.printed), 1u);
            EXPECT_NEAR(in, t.in.at(term.printed), 1e-4 * std::max(1.0, in)) << "step " << step + 1;
            EXPECT_NEAR(out, t.out.at(term.printed), 1e-4 * std::max(1.0, out)) << "step " << step + 1;
            if (term.list) {
                EXPECT_EQ(r.method, list_method);
            }
            ++step;
        }
        EXPECT_EQ(step, tables.size());
    }
}

// --- the runs -------------------------------------------------------------------------

// A strip of 11 cells 10 long and 1 wide, T = 100: between the centres of
// cells 1 and 11 the aquifer has resistance 1. A river in cell 1 (stage 10,
// conductance 5) feeds a fixed head 0 in cell 11. Period 1 has the bed bottom
// at 0: the leakage is C (s - h1) with h1 = C s / (C + 1) = 8.33. Period 2
// lowers the bed bottom to 9, above the head the aquifer would take: the
// river leaks at the limited rate C (s - b) = 5 and h1 = 5.
TEST(StressRuns, RiverLeakageToAFixedHead) {
    Model m;
    m.dis =
        "1 1 11 2 4 2\n0\nCONSTANT 10.0\nCONSTANT 1.0\nCONSTANT 0.0\nCONSTANT -50.0\n"
        "1.0 1 1.0 SS\n1.0 1 1.0 SS\n";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n1 1 1 1 1 1 1 1 1 1 -1\n-999.0\nCONSTANT 0.0\n";
    m.bcf = "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 100.0\n";
    m.oc =
        "HEAD SAVE UNIT 30\nCOMPACT BUDGET AUXILIARY\n"
        "PERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n"
        "PERIOD 2 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
    m.packages = {{"RIV", "1 40 AUX reach\n1\n1 1 1 10.0 5.0 0.0 7\n1\n1 1 1 10.0 5.0 9.0 7\n"}};
    m.run();

    const double h1[2] = {50.0 / 6.0, 5.0};
    const double Q[2] = {5.0 * (10.0 - 50.0 / 6.0), 5.0};
    const auto heads = m.heads(11, 1);
    ASSERT_EQ(heads.size(), 2u);
    for (int p = 0; p < 2; ++p)
        for (int J = 1; J <= 11; ++J)
            EXPECT_NEAR(heads[p][J - 1], h1[p] * (11 - J) / 10.0, 1e-4) << "period " << p + 1 << " column " << J;

    const auto tables = printed_budgets(m.listing);
    expect_budgets_close(tables, 2);
    const auto recs = m.records();
    std::vector<const vtest::BudgetRecord*> river;
    for (const auto& r : recs)
        if (r.label == "   RIVER LEAKAGE") river.push_back(&r);
    ASSERT_EQ(river.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        EXPECT_NEAR(tables[p].in.at("RIVER LEAKAGE"), Q[p], 1e-4 * Q[p]);
        EXPECT_NEAR(tables[p].out.at("CONSTANT HEAD"), Q[p], 1e-4 * Q[p]);
        const vtest::BudgetRecord& r = *river[static_cast<std::size_t>(p)];
        EXPECT_EQ(r.method, 5);
        ASSERT_EQ(r.auxnames.size(), 1u);
        EXPECT_EQ(r.auxnames[0], "REACH           ");
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].cell, 1);
        EXPECT_EQ(r.entries[0].aux, std::vector<float>{7.0f});
        EXPECT_NEAR(r.entries[0].q, tables[p].in.at("RIVER LEAKAGE"), 1e-4);
    }
}

// Recharge W on an unconfined strip between two fixed heads h0 (layer type
// 1 with the arithmetic mean of the transmissivities, so that the discrete
// flux is exact): the Dupuit mound h^2 = h0^2 + W x (L - x) / K at every
// node. 21 cells 50 long and 10 wide, K = 5, h0 = 10, W = 0.001, L = 1000:
// the crest stands at sqrt(150). The fixed-head cells receive nothing.
TEST(StressRuns, DupuitRechargeMoundBetweenTwoFixedHeads) {
    const int N = 21;
    Model m;
    m.dis = "1 1 21 1 4 2\n0\nCONSTANT 50.0\nCONSTANT 10.0\nCONSTANT 20.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n";
    std::vector<double> ib(N, 1.0);
    ib.front() = ib.back() = -1.0;
    std::string ibound;
    for (double v : ib) ibound += std::to_string(static_cast<int>(v)) + " ";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n" + ibound + "\n-999.0\nCONSTANT 10.0\n";
    m.bcf = "0 -1E30 0 0 0 0\n11\nCONSTANT 1.0\nCONSTANT 5.0\n";
    m.oc = "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n";
    m.packages = {{"RCH", "3 0\n1\nCONSTANT 0.001\n"}};
    m.run();
    const auto heads = m.heads(N, 1);
    ASSERT_EQ(heads.size(), 1u);
    for (int J = 1; J <= N; ++J) {
        const double x = 50.0 * (J - 1);
        EXPECT_NEAR(heads[0][J - 1], std::sqrt(100.0 + 0.001 * x * (1000.0 - x) / 5.0), 1e-4) << "column " << J;
    }
    const auto tables = printed_budgets(m.listing);
    expect_budgets_close(tables, 1);
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), 19 * 50.0 * 10.0 * 0.001, 1e-4);
}

// Two confined layers of 3 x 3 cells 10 by 10 whose top layer has three
// inactive cells, and a fixed head in a corner of the lower layer that takes
// all the water. A recharge flux of 0.001 (0.1 per column):
//   option 1 loses the columns whose top cell is inactive (6 receive),
//   option 2 into layer 2 loses the fixed-head column (8 receive),
//   option 3 finds the lower cell under an inactive top cell (9 receive).
TEST(StressRuns, ThreeRechargeOptionsWithInactiveTopCells) {
    struct Case {
        int option;
        std::string period;
        double rate;
        std::vector<int> layers;  // the compact record's layer indicators (options 2 and 3)
    };
    const std::vector<Case> cases = {
        {1, "1\nCONSTANT 0.001\n", 0.6, {}},
        {2, "1 1\nCONSTANT 0.001\nCONSTANT 2\n", 0.8, {2, 2, 2, 2, 2, 2, 2, 2, 2}},
        {3, "1\nCONSTANT 0.001\n", 0.9, {2, 2, 1, 2, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        Model m;
        m.dis =
            "2 3 3 1 4 2\n0 0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 0.0\nCONSTANT -10.0\nCONSTANT -20.0\n"
            "1.0 1 1.0 SS\n";
        m.bas =
            "FREE\nINTERNAL 1 (FREE) 0\n0 0 1\n0 1 1\n1 1 1\nINTERNAL 1 (FREE) 0\n1 1 1\n1 1 1\n1 1 -1\n"
            "-999.0\nCONSTANT 5.0\nCONSTANT 5.0\n";
        m.bcf = "40 -1E30 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 0.1\nCONSTANT 100.0\n";
        m.oc = "COMPACT BUDGET\nPERIOD 1 STEP 1\n  PRINT BUDGET\n  SAVE BUDGET\n";
        m.packages = {{"RCH", std::to_string(c.option) + " 40\n" + c.period}};
        m.run();
        const auto tables = printed_budgets(m.listing);
        expect_budgets_close(tables, 1);
        EXPECT_NEAR(tables[0].in.at("RECHARGE"), c.rate, 1e-5);
        EXPECT_NEAR(tables[0].out.at("CONSTANT HEAD"), c.rate, 1e-5);
        for (const auto& r : m.records()) {
            if (r.label != "        RECHARGE") continue;
            EXPECT_EQ(r.method, c.option == 1 ? 4 : 3);
            if (c.option != 1) {
                EXPECT_EQ(r.indicators, c.layers);
            }
            double sum = 0.0;
            for (float q : r.values) sum += q;
            EXPECT_NEAR(sum, c.rate, 1e-6);
        }
    }
}

// A small regional model with every stress package of this set, over two
// steady periods (the second reuses or changes the lists): wells, drains,
// rivers, general heads and recharge on two layers, with specified heads
// along one edge that change between the periods. For every saved step and
// both forms of the budget file, each package's printed term equals the
// sums of its records, and every budget closes.
TEST(StressRuns, EveryPackageTermEqualsItsRecords) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact records with auxiliary values" : "full records");
        Model m;
        m.dis =
            "2 5 6 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 0.0\nCONSTANT -40.0\n"
            "1.0 1 1.0 SS\n1.0 1 1.0 SS\n";
        m.bas = "FREE\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 20.0\nCONSTANT 20.0\n";
        m.bcf = "40 -1E30 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 500.0\nCONSTANT 0.001\nCONSTANT 800.0\n";
        m.oc = std::string(compact ? "COMPACT BUDGET AUXILIARY\n" : "") +
               "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n"
               "PERIOD 2 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
        m.packages = {
            {"WEL",
             "PARAMETER 1 1\n3 40 AUX id\nPUMP Q -300.0 1\n2 3 3 1.0 9\n"
             "2 0\n1 2 5 -150.0 1\n2 4 2 50.0 2\n"
             "-1 1\nPUMP\n"},
            {"DRN", "2 40 AUX id CBC\n2\n1 1 1 19.0 40.0 3\n1 5 1 21.0 40.0 4\n-1\n"},
            {"RIV",
             "3 40\n3\n1 1 6 22.0 60.0 18.0\n1 2 6 21.0 60.0 18.0\n1 3 6 20.0 60.0 18.0\n"
             "2\n1 1 6 25.0 60.0 24.0\n1 2 6 24.0 60.0 23.5\n"},
            {"GHB", "1 40\n1\n2 5 4 15.0 30.0\n-1\n"},
            {"RCH", "1 40\n1\nCONSTANT 0.002\n-1\n"},
            {"CHD",
             "5\n5\n1 1 3 20.0 20.0\n1 2 3 20.0 20.0\n1 3 3 20.0 20.0\n1 4 3 20.0 20.0\n"
             "1 5 3 20.0 20.0\n5\n1 1 3 18.0 18.0\n1 2 3 18.0 18.0\n1 3 3 18.0 18.0\n1 4 3 18.0 18.0\n"
             "1 5 3 18.0 18.0\n"},
        };
        m.run();
        const auto tables = printed_budgets(m.listing);
        expect_budgets_close(tables, 2);

        // The specified heads of each period.
        const auto heads = m.heads(6, 5);
        ASSERT_EQ(heads.size(), 4u);  // two layers in each period
        for (int I = 1; I <= 5; ++I) {
            EXPECT_NEAR(heads[0][(I - 1) * 6 + 2], 20.0, 1e-6);
            EXPECT_NEAR(heads[2][(I - 1) * 6 + 2], 18.0, 1e-6);
        }

        expect_terms_equal_records(tables, m.records(), compact ? 5 : 0);
        // Period 2 pumps through the parameter as well: three wells.
        EXPECT_NEAR(tables[1].out.at("WELLS"), 150.0 + 300.0, 1e-3);
        EXPECT_NEAR(tables[0].out.at("WELLS"), 150.0, 1e-3);
        EXPECT_NEAR(tables[0].in.at("WELLS"), 50.0, 1e-3);
    }
}

// The same regional model with evapotranspiration from the highest active
// cell, segmented evapotranspiration from the top layer and drains that
// return part of their water to the lower layer, over two steady periods:
// each term equals the sums of its records, in both forms of the budget
// file, every budget closes, and the terms come in the driver's order.
TEST(StressRuns, EvapotranspirationAndDrainReturnTermsEqualTheirRecords) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact records with auxiliary values" : "full records");
        Model m;
        m.dis =
            "2 5 6 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 0.0\nCONSTANT -40.0\n"
            "1.0 1 1.0 SS\n1.0 1 1.0 SS\n";
        m.bas =
            "FREE\nINTERNAL 1 (FREE) 0\n0 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n"
            "CONSTANT 1\n-999.0\nCONSTANT 20.0\nCONSTANT 20.0\n";
        m.bcf = "40 -1E30 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 500.0\nCONSTANT 0.001\nCONSTANT 800.0\n";
        m.oc = std::string(compact ? "COMPACT BUDGET AUXILIARY\n" : "") +
               "HEAD SAVE UNIT 30\nPERIOD 1 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n"
               "PERIOD 2 STEP 1\n  SAVE HEAD\n  PRINT BUDGET\n  SAVE BUDGET\n";
        m.packages = {
            {"RIV", "3 40\n3\n1 1 6 18.0 60.0 15.0\n1 2 6 17.5 60.0 15.0\n1 3 6 17.0 60.0 15.0\n-1\n"},
            {"EVT", "3 40\n0 0 0\nCONSTANT 21.0\nCONSTANT 0.001\nCONSTANT 3.0\n-1 -1 -1\n"},
            {"GHB", "1 40\n1\n2 5 4 15.0 30.0\n-1\n"},
            {"RCH", "3 40\n1\nCONSTANT 0.002\n1\nCONSTANT 0.003\n"},
            {"ETS",
             "1 40 0 2\n0 0 0 0 0\nCONSTANT 20.5\nCONSTANT 0.0005\nCONSTANT 2.0\nCONSTANT 0.5\n"
             "CONSTANT 0.3\n-1 -1 -1 -1 -1\n"},
            {"DRT",
             "3 40 1 1 RETURNFLOW CBC AUX id\nR DRT 2.0 1\n1 4 1 18.0 20.0 2 4 6 1.0 5\n"
             "2 0\n1 2 1 18.5 40.0 2 3 3 0.5 3\n1 5 1 18.8 40.0 0 0 0 0.0 4\n-1 1\nR\n"},
        };
        m.run();
        const auto tables = printed_budgets(m.listing);
        expect_budgets_close(tables, 2);
        const std::vector<Term> terms = {
            {"   RIVER LEAKAGE", "RIVER LEAKAGE", true},   {"              ET", "ET", false},
            {" HEAD DEP BOUNDS", "HEAD DEP BOUNDS", true}, {"        RECHARGE", "RECHARGE", false},
            {"     ET SEGMENTS", "ET SEGMENTS", false},    {"    DRAINS (DRT)", "DRAINS (DRT)", true}};
        expect_terms_equal_records(tables, m.records(), compact ? 5 : 0, terms);
        for (const PrintedBudget& t : tables) {
            for (const char* term : {"ET", "ET SEGMENTS", "DRAINS (DRT)"}) EXPECT_GT(t.out.at(term), 0.0) << term;
            EXPECT_GT(t.in.at("DRAINS (DRT)"), 0.0);
            EXPECT_LT(t.in.at("DRAINS (DRT)"), t.out.at("DRAINS (DRT)"));
            EXPECT_EQ(t.in.at("ET"), 0.0);
        }
        // The rows of a table in the order of the budget phases.
        const std::size_t table = m.listing.find("VOLUMETRIC BUDGET FOR ENTIRE MODEL");
        std::size_t at = table;
        for (const char* row : {"   CONSTANT HEAD =", "   RIVER LEAKAGE =", "              ET =", " HEAD DEP BOUNDS =",
                                "        RECHARGE =", "     ET SEGMENTS =", "    DRAINS (DRT) ="}) {
            const std::size_t next = m.listing.find(row, table);
            ASSERT_NE(next, std::string::npos) << row;
            EXPECT_GT(next, at) << row;
            at = next;
        }
    }
}

// The shipped example of a regional aquifer with every stress package of
// this set, as a user runs it.
TEST(StressRuns, WellsAndRiverExample) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/wells_and_river", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"wells.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("Normal termination of VELDRAN"), std::string::npos);
    const auto tables = printed_budgets(box.read("wells.lst"));
    expect_budgets_close(tables, 2);
    expect_terms_equal_records(tables, vtest::read_budget_file(box.path("wells.cbc")), 5);
    for (const char* term : {"DRAINS", "RIVER LEAKAGE", "CONSTANT HEAD"}) EXPECT_GT(tables[0].out.at(term), 0.0);
    EXPECT_GT(tables[0].in.at("HEAD DEP BOUNDS"), 0.0);
    // 0.4 mm/d on the columns of 200 m by 200 m, but for the four under the
    // lake, whose specified-head top cells take none; the wells of period 2.
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), 0.0004 * 146 * 200.0 * 200.0, 1e-3);
    EXPECT_EQ(tables[0].out.at("WELLS"), 0.0);
    EXPECT_NEAR(tables[1].out.at("WELLS"), 3000.0, 1e-3);
    // The pumping draws the river down: less leaves through it.
    EXPECT_LT(tables[1].out.at("RIVER LEAKAGE"), tables[0].out.at("RIVER LEAKAGE"));
}

// The shipped example of drains that return part of their water up the
// valley, with evapotranspiration, as a user runs it.
TEST(StressRuns, IrrigationReturnExample) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/irrigation_return", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"return.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("Normal termination of VELDRAN"), std::string::npos);
    const auto tables = printed_budgets(box.read("return.lst"));
    expect_budgets_close(tables, 2);
    const std::vector<Term> terms = {{"   RIVER LEAKAGE", "RIVER LEAKAGE", true},
                                     {"              ET", "ET", false},
                                     {"        RECHARGE", "RECHARGE", false},
                                     {"    DRAINS (DRT)", "DRAINS (DRT)", true}};
    expect_terms_equal_records(tables, vtest::read_budget_file(box.path("return.cbc")), 5, terms);
    // 0.6 mm/d on 96 columns of 100 m by 100 m; the drains return 40 %, then
    // 80 %, of what they take.
    EXPECT_NEAR(tables[0].in.at("RECHARGE"), 0.0006 * 96 * 100.0 * 100.0, 1e-3);
    for (int p = 0; p < 2; ++p) {
        EXPECT_GT(tables[p].out.at("ET"), 0.0);
        EXPECT_GT(tables[p].out.at("DRAINS (DRT)"), 0.0);
        EXPECT_NEAR(tables[p].in.at("DRAINS (DRT)"), (p == 0 ? 0.4 : 0.8) * tables[p].out.at("DRAINS (DRT)"), 1e-3);
    }
}

}  // namespace
