// An end-to-end run with multi-node wells: a two-layer well and a
// single-node well with sites, every file requested at every step; the
// printed budget closes, the MNW term is the sum of the BYNODE node rates,
// and the site files hold the records assembled from those files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "boundaries/stress_model.hpp"

namespace {

std::vector<std::string> split_tabs(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\t') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

TEST(Mnw1Runs, TwoWellsWithSiteFiles) {
    btest::Model m;
    m.dis = "2 5 5 1 4 2\n0 0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 0.0\n"
            "2.0 2 1.0 SS\n";
    m.bas = "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n"
            "INTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n"
            "-999.0\nCONSTANT 60.0\nCONSTANT 60.0\n";
    m.bcf = "40 -1E30 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 1.0\nCONSTANT 300.0\n";
    m.oc = "HEAD SAVE UNIT 30\n";
    for (int s = 1; s <= 2; ++s) m.oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  PRINT BUDGET\n";
    m.packages = {{"MNW1", "4 0 0 3\nLINEAR\nPREFIX: site\n"
                           "FILE:w.wel WEL1 31\nFILE:n.txt BYNODE 32 ALLTIME\nFILE:q.txt QSUM 33 ALLTIME\n"
                           "3\n1 3 3 -400 0 0.1 SITE:pair\n2 3 3 -400 0 0.1 MN\n1 2 3 -100 0 0.1 SITE:one\n"}};
    m.run();
    const auto tables = btest::printed_budgets(m.listing);
    btest::expect_budgets_close(tables, 2);
    // The MNW term against the node rates of the last step in the BYNODE file.
    const std::vector<std::string> lines = m.box.lines("n.txt");
    double sum = 0.0;
    int at_last_time = 0;
    for (const std::string& l : lines) {
        if (l.size() < 60 || l.compare(0, 6, "SiteID") == 0 || l.compare(0, 9, "EndOfFile") == 0) continue;
        const double t = std::strtod(l.c_str() + 49, nullptr);
        if (std::fabs(t - 2.0) < 1e-6) {
            sum += std::strtod(l.c_str() + 64, nullptr);
            ++at_last_time;
        }
    }
    EXPECT_EQ(at_last_time, 3);
    ASSERT_FALSE(tables.empty());
    EXPECT_NEAR(tables.back().out.at("MNW"), -sum, 1e-3 * std::fabs(sum));
    EXPECT_NEAR(sum, -900.0, 0.01);

    // Site files: the two-node well with its sums, the single well alone;
    // a row at time 0 from the index lines, then one per step.
    const auto pair = m.box.lines("site.pair.txt");
    ASSERT_EQ(pair.size(), 4u);
    EXPECT_EQ(pair[0], "TIME\tDischarge\tH-Well\tConcentration\tNet-Inflow\tNet-Outflow\tNode0000013\tNode0000038");
    const auto row = split_tabs(pair[3]);
    ASSERT_EQ(row.size(), 9u);  // eight values, each followed by a tab
    EXPECT_NEAR(std::stod(row[0]), 2.0, 1e-6);
    EXPECT_NEAR(std::stod(row[1]), -800.0, 0.01);
    EXPECT_NEAR(std::stod(row[6]) + std::stod(row[7]), -800.0, 0.01);
    const auto one = m.box.lines("site.one.txt");
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0], "TIME\tDischarge\tH-Well\tConcentration");
    EXPECT_NEAR(std::stod(split_tabs(one[2])[1]), -100.0, 0.01);
    // The WEL1 file: its header, then at the period's last step the count and a line per node.
    const auto wel = m.box.lines("w.wel");
    ASSERT_EQ(wel.size(), 5u);
    EXPECT_EQ(wel[0], "         4         0         0");
    EXPECT_EQ(wel[1], "         3");
}

}  // namespace
