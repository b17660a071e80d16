// An end-to-end run with multi-node wells: a two-layer well and a
// single-node well with sites, every file requested at every step; the
// printed budget closes, the MNW term is the sum of the BYNODE node rates,
// and the site files hold the records assembled from those files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "boundaries/stress_model.hpp"

namespace {

std::vector<std::string> split_tabs(const std::string& s) {
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Two steps of length 1 on two confined layers of 5 x 5 cells, heads 60,
// the outer columns fixed: a two-layer well "pair" (-800 at cell 13 and 38)
// and a single-node well "one" (-100 at cell 8), every file at every step.
void two_wells(btest::Model& m) {
    m.dis =
        "2 5 5 1 4 2\n0 0\nCONSTANT 10.0\nCONSTANT 10.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 0.0\n"
        "2.0 2 1.0 SS\n";
    m.bas =
        "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n"
        "INTERNAL 1 (FREE) 0\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n-1 1 1 1 -1\n"
        "-999.0\nCONSTANT 60.0\nCONSTANT 60.0\n";
    m.bcf = "40 -1E30 0 0 0 0\n0 0\nCONSTANT 1.0\nCONSTANT 100.0\nCONSTANT 1.0\nCONSTANT 300.0\n";
    m.oc = "HEAD SAVE UNIT 30\n";
    for (int s = 1; s <= 2; ++s) m.oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  PRINT BUDGET\n";
    m.packages = {{"MNW1",
                   "4 0 0 3\nLINEAR\nPREFIX: site\n"
                   "FILE:w.wel WEL1 31\nFILE:n.txt BYNODE 32 ALLTIME\nFILE:q.txt QSUM 33 ALLTIME\n"
                   "3\n1 3 3 -400 0 0.1 SITE:pair\n2 3 3 -400 0 0.1 MN\n1 2 3 -100 0 0.1 SITE:one\n"}};
}

TEST(Mnw1Runs, TwoWellsWithSiteFiles) {
    btest::Model m;
    two_wells(m);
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

// A field of a file line: its exact text, or (text empty) a number
// right-justified in WIDTH columns whose value the run decides.
struct Field {
    std::string text;
    std::size_t width = 0;
};

// Checks LINE field by field, from the start to its end; returns the
// numbers of the open fields in order.
std::vector<double> expect_fields(const std::string& line, const std::vector<Field>& fields) {
    std::vector<double> open;
    std::size_t at = 0;
    for (const Field& f : fields) {
        const std::size_t w = f.text.empty() ? f.width : f.text.size();
        const std::string got = line.substr(std::min(at, line.size()), w);
        if (f.text.empty()) {
            char* end = nullptr;
            const double v = std::strtod(got.c_str(), &end);
            const auto used = static_cast<std::size_t>(end - got.c_str());
            EXPECT_TRUE(got.size() == w && used > 0 && got.find_first_not_of(' ', used) == std::string::npos)
                << "column " << at + 1 << " of [" << line << "]";
            open.push_back(v);
        } else {
            EXPECT_EQ(got, f.text) << "column " << at + 1 << " of [" << line << "]";
        }
        at += w;
    }
    EXPECT_EQ(line.size(), at) << line;
    return open;
}

std::string first_starting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& l : lines)
        if (l.compare(0, start.size(), start) == 0) return l;
    ADD_FAILURE() << "no line starts with [" << start << "]";
    return {};
}

// The last step's lines of the single well in the WEL1 and BYNODE files and
// of the two-layer well in the QSUM file, column for column.
TEST(Mnw1Runs, FileLinesFollowTheirLayouts) {
    btest::Model m;
    two_wells(m);
    m.run();
    const std::string one = "one" + std::string(29, ' '), pair = "pair" + std::string(28, ' ');
    const std::string g14_time = " 2.0000000    ";  // TSIM 2 in G14.8
    const std::string g14_zero = "0.00000000E+00";  // zero in G14.8 takes the exponent form

    // WEL1: layer, row, column, Q, 0, Qdes, HW, HNEW, DD, Href, QWAVG.
    const auto wel = m.box.lines("w.wel");
    ASSERT_EQ(wel.size(), 5u);
    // clang-format off
    const std::vector<double> w = expect_fields(
        wel[4], {{"        1         2         3"}, {" -100.0    "}, {"         0"}, {"  "}, {" -100.0    "},
                 {" "}, {"", 10}, {" "}, {"", 10}, {" "}, {"", 10}, {"  60.00    "}, {" "}, {"", 10}});
    // clang-format on
    ASSERT_EQ(w.size(), 4u);
    EXPECT_LT(w[0], w[1]);                 // well head below the cell head
    EXPECT_NEAR(w[2], w[0] - 60.0, 1e-2);  // drawdown from the reference head 60
    EXPECT_EQ(w[3], 0.0);                  // water quality 0 throughout

    // BYNODE: site, entry, cell, TSIM, Q, HW, HNEW, QWAVG.
    const std::string byn = first_starting(m.box.lines("n.txt"), one + "        3       8  2.0");
    // clang-format off
    const std::vector<double> b = expect_fields(byn, {{one}, {" "}, {"       3       8"}, {" "}, {g14_time}, {" "},
                                                      {"-100.00000    "}, {" "}, {"", 14}, {" "}, {"", 14}, {" "},
                                                      {"", 14}});
    // clang-format on
    ASSERT_EQ(b.size(), 3u);
    EXPECT_NEAR(b[0], w[0], 1e-2);
    EXPECT_NEAR(b[1], w[1], 1e-2);
    EXPECT_EQ(b[2], 0.0);

    // QSUM: site, first-last entry, TSIM, QIN, QOUT, QTOT, HW, QWAVG.
    const std::string qs = first_starting(m.box.lines("q.txt"), pair + " 00001-00002  2.0");
    // clang-format off
    const std::vector<double> q = expect_fields(qs, {{pair}, {" 00001-00002"}, {" "}, {g14_time}, {" "}, {"", 14},
                                                     {" "}, {g14_zero}, {" "}, {"", 14}, {" "}, {"", 14}, {" "},
                                                     {"", 14}});
    // clang-format on
    ASSERT_EQ(q.size(), 4u);
    EXPECT_NEAR(q[0], -800.0, 0.01);  // all inflow to the well, none out
    EXPECT_EQ(q[1], q[0]);
    EXPECT_LT(q[2], 60.0);
    EXPECT_EQ(q[3], 0.0);
}

// A single-node well asked for far more than the aquifer gives above its
// limit of 55 (reference 60): it is held at the limit, and the well head
// written to the BYNODE file at every step is the limit, not the head of the
// rate of the iteration before. Within 1e-5: the head closure (1e-7) and the
// single-precision rounding of a head of 55.
TEST(Mnw1Runs, AWellHeldAtItsLimitIsWrittenWithTheLimitAsItsHead) {
    btest::Model m;
    two_wells(m);
    m.packages = {{"MNW1", "2 0 0\nLINEAR\nFILE:n.txt BYNODE 32 ALLTIME\n1\n1 2 3 -5000 0 0.1 0 55 60\n"}};
    m.run();
    int steps = 0;
    for (const std::string& l : m.box.lines("n.txt")) {
        if (l.size() < 108 || l.compare(0, 6, "SiteID") == 0 || l.compare(0, 9, "EndOfFile") == 0) continue;
        ++steps;
        const double Q = std::strtod(l.c_str() + 64, nullptr), HW = std::strtod(l.c_str() + 79, nullptr),
                     h = std::strtod(l.c_str() + 94, nullptr);
        EXPECT_NEAR(HW, 55.0, 1e-5) << l;
        EXPECT_GT(h, 55.0) << l;
        EXPECT_LT(Q, 0.0) << l;
        EXPECT_GT(Q, -5000.0) << l;  // less than the desired rate: the limit holds it
    }
    EXPECT_EQ(steps, 2);
}

// A two-node well whose first line has the rate 0 and no limiting head has
// no limit, as every well that gives none: with a skin of 300 its head falls
// far below 0, the base of the aquifer, which still gives the desired 800
// from heads near 60. The MNW term is 800 at every step, the budgets close,
// the heads are those of the same well whose first line carries the rate,
// and the listing names the limit taken.
TEST(Mnw1Runs, AWellWhoseFirstLineHasTheRateZeroAndNoLimitDeliversItsRate) {
    auto run_with = [](const std::string& entries) {
        auto m = std::make_unique<btest::Model>();
        two_wells(*m);
        m->oc = "HEAD SAVE UNIT 30\n";
        for (int s = 1; s <= 2; ++s) m->oc += "PERIOD 1 STEP " + std::to_string(s) + "\n  PRINT BUDGET\n  SAVE HEAD\n";
        m->packages = {{"MNW1", "2 0 0\nSKIN\n2\n" + entries}};
        m->run();
        return m;
    };
    const auto zero_first = run_with("1 3 3 0 0 0.1 300\n2 3 3 -800 0 0.1 300 MN\n");
    const auto rate_first = run_with("1 3 3 -800 0 0.1 300\n2 3 3 0 0 0.1 300 MN\n");
    const auto tables = btest::printed_budgets(zero_first->listing);
    btest::expect_budgets_close(tables, 2);
    for (const auto& t : tables) EXPECT_NEAR(t.out.at("MNW"), 800.0, 1e-3);
    EXPECT_NE(zero_first->listing.find(" THE FIRST LINE OF THE MULTI-NODE WELL OF NODES    1 TO    2 HAS THE RATE 0 "
                                       "AND NO LIMITING HEAD:\n THE WELL'S LIMIT TAKES THE SIGN OF ITS DESIRED RATE "
                                       "-8.0000E+02 AND IS -1.0000E+26\n"),
              std::string::npos);
    EXPECT_EQ(rate_first->listing.find("THE FIRST LINE OF THE MULTI-NODE WELL"), std::string::npos);
    const auto a = zero_first->heads(5, 5), b = rate_first->heads(5, 5);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t r = 0; r < a.size(); ++r)
        for (std::size_t n = 0; n < a[r].size(); ++n) EXPECT_NEAR(a[r][n], b[r][n], 1e-5) << r << " " << n;
}

// A site file that would be another file of the run stops the run naming
// both, the file as it was: the BYNODE file the site files are made from
// (named as the site file of "pair"), and the flow package's input reached
// through a link named as the site file of "one".
TEST(Mnw1Runs, ASiteFileThatIsAnotherFileOfTheRunStops) {
    struct Case {
        const char* bynode;  // the name of the BYNODE file, else n.txt
        const char* link;    // a link the case makes to the flow package's input
        const char* message;
    };
    const Case cases[] = {
        {"site.pair.txt", "",
         "CANNOT OPEN THE SITE FILE site.pair.txt OF MULTI-NODE WELL SITE pair: THE FILE \"site.pair.txt\" IS "
         "ALREADY THE BYNODE FILE OF LINE 5 OF FILE m.MNW1: TWO OUTPUTS MAY NOT SHARE A FILE -- STOP EXECUTION "
         "(IOWELLOUT)"},
        {"", "site.one.txt",
         "CANNOT OPEN THE SITE FILE site.one.txt OF MULTI-NODE WELL SITE one: THE FILE \"site.one.txt\" IS "
         "\"m.bcf\", ALREADY THE INPUT FILE OF THE NAME-FILE ENTRY \"BCF6 13 m.bcf\": AN OUTPUT MAY NOT BE A FILE "
         "THAT AN INPUT READS -- STOP EXECUTION (IOWELLOUT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        btest::Model m;
        two_wells(m);
        std::string& mnw = m.packages.front().second;
        const std::string bynode = *c.bynode ? c.bynode : "n.txt";
        mnw.replace(mnw.find("FILE:n.txt") + 5, 5, bynode);
        if (*c.link) std::filesystem::create_symlink("m.bcf", m.box.dir() / c.link);
        const vtest::RunResult r = m.start();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(m.listing.find(c.message), std::string::npos) << m.listing.substr(m.listing.size() - 2000);
        EXPECT_EQ(m.box.read("m.bcf"), m.bcf);
        EXPECT_EQ(m.box.read(bynode).compare(0, 6, "SiteID"), 0);  // the BYNODE file as the run wrote it
    }
}

}  // namespace
