// The budget terms of the stress, compaction and variably saturated packages
// as docs/output/stress-packages.md lists them: the 16-character labels of
// each package's cell-by-cell records, read from the page's table, the kind
// of record with full and with compact budgets, and the sum of the record's
// flows, which is the term's net rate in the listing's budget table (with
// the sign the page gives). Three models on the small model of the pages
// carry the packages between them, every package saving on unit 50; every
// package the table gives a label is in one of them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "docs/docs_pages.hpp"
#include "docs/stress_model.hpp"
#include "support/budget_file.hpp"
#include "support/printed_output.hpp"

namespace {

using vtest::BudgetRecord;

// The package of a row of the page's table, its compact record (budget
// method code, 0 for a full record also under compact budgets) and the sign
// that turns the sum of its records into their net rate (in minus out).
struct Term {
    std::string package;
    int compact;
    int sign = 1;
};

// The labels of each package of the page's table ("Budget table and record
// label"): the words in backquotes of the row's second cell, none for a row
// that says "none".
std::map<std::string, std::vector<std::string>> page_labels() {
    std::map<std::string, std::vector<std::string>> labels;
    const std::string text = dtest::read_text(dtest::docs_dir() / "output" / "stress-packages.md");
    for (const std::vector<std::string>& cells : dtest::section_table_rows(text, "Terms and records")) {
        if (cells.size() < 3) continue;
        const std::string label_cell = dtest::trimmed(cells[2]);
        if (label_cell.rfind("none", 0) == 0) continue;
        labels[dtest::trimmed(cells[1])] = dtest::backquoted_words(label_cell);
    }
    return labels;
}

// The label of the one record the page gives PACKAGE.
std::string label_of(const std::string& package) {
    const std::vector<std::string> labels = page_labels()[package];
    EXPECT_EQ(labels.size(), 1u) << package;
    return labels.empty() ? std::string() : labels.front();
}

struct Model {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // file name, text
    std::string nam;                                         // name-file lines
    std::string lpf_first_line = "0 -1.0E30 0";
    std::vector<Term> terms;
};

std::string res_file() {
    return "         1        50         1         0         0\nINTERNAL 1 (FREE) 0\n0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"
           "0 1 1 1 0\n0 1 1 1 0\nINTERNAL 1.0 (FREE) 0\n20 20 20 20 20\n20 20 20 20 20\n20 20 20 20 20\n"
           "20 13.8 13.5 13.2 20\n20 13.6 13.3 13.0 20\nCONSTANT 0.01\nCONSTANT 1.0\n      13.7      13.7\n"
           "      13.7      14.5\n";
}

std::vector<Model> models() {
    Model lists{"list, areal and compaction packages",
                {{"model.wel", "2 50\n1\n2 2 2 -100.0\n-1\n"},
                 {"model.drn", "3 50\n3\n1 3 2 13.0 200.0\n1 3 3 13.0 200.0\n1 3 4 13.0 200.0\n-1\n"},
                 {"model.riv",
                  "5 50\n5\n1 1 3 14.0 100.0 12.5\n1 2 3 14.0 100.0 12.5\n1 3 3 14.0 100.0 12.5\n"
                  "1 4 3 14.0 100.0 12.5\n1 5 3 14.0 100.0 12.5\n-1\n"},
                 {"model.ghb", "2 50\n2\n2 1 3 16.0 20.0\n2 5 3 16.0 20.0\n-1\n"},
                 {"model.rch", "3 50\n1\nCONSTANT 0.001\n-1\n"},
                 {"model.evt", "1 50\n0 0 0\nCONSTANT 15.0\nCONSTANT 0.0005\nCONSTANT 3.0\n-1 -1 -1\n"},
                 {"model.drt", "2 50 0 0 RETURNFLOW\n2\n1 2 2 13.0 200.0 1 1 2 0.4\n1 4 4 13.0 200.0 0\n-1\n"},
                 {"model.fhb", "2 1 0 0 50 0 0\n27 1.0 0\n0.0 11.0\n27 1.0 0\n2 5 4 0 -50.0 -150.0\n"},
                 {"model.res", res_file()},
                 {"model.mnw", "2 50 0\nSKIN\n2\n1 4 2 -100.0 -1 0.1 0.0 10.0\n2 4 2 0.0 -1 0.1 0.0 MN\n-1\n"},
                 {"model.ibs",
                  "        50         0\n 0 1\nCONSTANT 13.5\nCONSTANT 1.0E-4\nCONSTANT 5.0E-3\n"
                  "CONSTANT 0.0\n"}},
                "WEL 20 model.wel\nDRN 21 model.drn\nRIV 22 model.riv\nGHB 23 model.ghb\nRCH 24 model.rch\n"
                "EVT 25 model.evt\nDRT 26 model.drt\nFHB 27 model.fhb\nRES 28 model.res\nMNW1 29 model.mnw\n"
                "IBS 30 model.ibs\nDATA(BINARY) 50 model.cbc\n",
                "0 -1.0E30 0",
                {{"WEL", 5},
                 {"DRN", 5},
                 {"RIV", 5},
                 {"GHB", 5},
                 {"RCH", 3},
                 {"EVT", 4},
                 {"DRT", 5},
                 {"FHB", 2},
                 {"RES", 0},
                 {"MNW1", 5},
                 {"IBS", 0}}};
    Model segments{"segmented ET and subsidence",
                   {{"model.ets",
                     "2 50 0 2\n0 0 0 0 0\nCONSTANT 15.0\nCONSTANT 0.0005\nCONSTANT 3.0\nCONSTANT 1\n"
                     "CONSTANT 0.3\nCONSTANT 0.2\n-1 -1 -1 -1 -1\n"},
                    {"model.sub",
                     "50 0 1 1 1 10 0.0 1.0 0 0 0\n2\n2\nCONSTANT 2.0\nCONSTANT 13.5\nCONSTANT 1.0E-4\n"
                     "CONSTANT 5.0E-3\nCONSTANT 0.0\n1.0E-5 2.0E-5 2.0E-3\nCONSTANT 14.0\nCONSTANT 13.5\n"
                     "CONSTANT 0.0\nCONSTANT 2.0\nCONSTANT 1\n"},
                    {"model.wel", "1 50\n0\n1\n2 3 3 -500.0\n"}},
                   "ETS 20 model.ets\nSUB 21 model.sub\nWEL 22 model.wel\nDATA(BINARY) 50 model.cbc\n",
                   "0 -1.0E30 0",
                   {{"ETS", 3}, {"SUB", 0}, {"WEL", 5}}};
    // The soil packages save on the flow package's unit (LPFCBUNIT 50).
    Model soil{"soil packages",
               {{"model.ref", "0\n1 200\n2 0 1\n-0.001 -100.0\n1\n2.0 2.0\n0.1 0.35\nCONSTANT 1\nCONSTANT 0\n"},
                {"model.sev", "0\n1 1 1 1\nCONSTANT 0.003\n-50.0\nCONSTANT 1.0\nCONSTANT 1\n-1 -1 -1 -1\n"},
                {"model.rze",
                 "0\n1 1 1 1 1 1\nCONSTANT 0.004\nCONSTANT 8.0\nCONSTANT 0.05\nCONSTANT 0.2\n"
                 "CONSTANT -150.0\nCONSTANT 1\n-1 -1 -1 -1 -1 -1\n"}},
               "REF 20 model.ref\nSEV 21 model.sev\nRZE 22 model.rze\nDATA(BINARY) 50 model.cbc\n",
               "50 -1.0E30 0",
               {{"REF", 1}, {"SEV", 1}, {"RZE", 1, -1}}};
    return {lists, segments, soil};
}

double record_sum(const BudgetRecord& r) {
    double sum = 0.0;
    for (float v : r.values) sum += v;
    for (const BudgetRecord::Entry& e : r.entries) sum += e.q;
    return sum;
}

TEST(OutputStressPackages, EveryTermSavesTheRecordThePageGivesAndItsRate) {
    const std::map<std::string, std::vector<std::string>> labels = page_labels();
    std::set<std::string> covered;
    for (const Model& m : models())
        for (const Term& t : m.terms) covered.insert(t.package);
    for (const auto& [package, its_labels] : labels) {
        EXPECT_TRUE(covered.count(package) > 0) << "no model saves the records of " << package;
        EXPECT_FALSE(its_labels.empty()) << "the page gives " << package << " no label";
    }
    for (const Model& m : models()) {
        for (const bool compact : {false, true}) {
            SCOPED_TRACE(std::string(m.name) + (compact ? ", compact budgets" : ", full budgets"));
            vtest::Sandbox s;
            vdocs::write_small_model(s, vdocs::oc_every_step(compact), m.lpf_first_line);
            for (const auto& [name, text] : m.files) s.write(name, text);
            ASSERT_EQ(vdocs::run_small_model(s, m.nam), 0) << s.read("model.lst");

            // The records of the last step (period 2, step 5), by label.
            std::map<std::string, BudgetRecord> last;
            for (const BudgetRecord& r : vtest::read_budget_file(s.path("model.cbc")))
                if (r.pernum == 2 && r.stepnum == 5) last[r.label] = r;
            const vtest::PrintedBudget budget = vtest::printed_budgets(s.read("model.lst")).back();

            for (const Term& t : m.terms) {
                ASSERT_TRUE(labels.count(t.package) > 0) << "the page's table has no labels of " << t.package;
                for (const std::string& label : labels.at(t.package)) {
                    SCOPED_TRACE(t.package + " \"" + label + "\"");
                    ASSERT_EQ(last.count(label), 1u);
                    const BudgetRecord& r = last.at(label);
                    if (!compact || t.compact == 0) {
                        EXPECT_EQ(r.numlay, 2);  // a full record
                    } else {
                        EXPECT_EQ(r.numlay, -2);
                        EXPECT_EQ(r.method, t.compact);
                    }
                    std::string name = label;
                    while (name.front() == ' ') name.erase(0, 1);
                    const double in = budget.in.count(name) ? budget.in.at(name) : 0.0;
                    const double out = budget.out.count(name) ? budget.out.at(name) : 0.0;
                    EXPECT_GT(in + out, 0.0) << "the term acts in the model";
                    EXPECT_NEAR(t.sign * record_sum(r), in - out, 1e-3 * (in + out) + 1e-3);
                }
            }
            if (m.name == models()[0].name && compact) {
                // The drain-return list: one entry per drain and one for the
                // recipient of the first; the multi-node well's whole rate at
                // its last node's cell (layer 2, row 4, column 2: cell 42).
                EXPECT_EQ(last.at(label_of("DRT")).entries.size(), 3u);
                const auto& mnw = last.at(label_of("MNW1")).entries;
                ASSERT_EQ(mnw.size(), 2u);
                EXPECT_EQ(mnw[0].q, 0.0f);
                EXPECT_EQ(mnw[1].cell, 42);
                EXPECT_LT(mnw[1].q, 0.0f);
            }
        }
    }
}

}  // namespace
