// End-to-end runs of the executable on small models with block-centred
// flow, the geometric multigrid solver and stress packages, and reading
// their output back: the printed volumetric budgets, the binary head file
// and the cell-by-cell budget file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/budget_file.hpp"
#include "support/byte_reader.hpp"
#include "support/printed_output.hpp"
#include "support/sandbox.hpp"

namespace btest {

// --- reading the output back ------------------------------------------------------

using vtest::head_records;
using vtest::printed_budgets;
using vtest::PrintedBudget;

// --- one model ---------------------------------------------------------------------

inline constexpr const char* GMG = "1.0E-6 50 1.0E-7 200\n1.0 0 0\n0 0\n";

// The name file lists the listing, the basic package, the discretization,
// block-centred flow, output control, the solver, a head file (unit 30), a
// budget file (unit 40) and every package of `packages` (type and text).
struct Model {
    vtest::Sandbox box;
    std::string dis, bas, bcf, oc;
    std::vector<std::pair<std::string, std::string>> packages;
    std::string more_files;     // further name-file lines (data files, for example)
    std::string gmg = GMG;      // the solver's input
    std::string flow = "BCF6";  // the name-file type of the flow package, whose input is bcf
    std::string listing;

    // Writes the files and runs the executable on them; the listing is read back.
    vtest::RunResult start() {
        std::string nam = "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\n" + flow +
                          " 13 m.bcf\nOC 14 m.oc\nGMG 15 m.gmg\n"
                          "DATA(BINARY) 30 m.hds REPLACE\nDATA(BINARY) 40 m.cbc REPLACE\n" +
                          more_files;
        int unit = 20;
        for (const auto& [type, text] : packages) {
            const std::string name = "m." + type;
            nam += type + " " + std::to_string(unit++) + " " + name + "\n";
            box.write(name, text);
        }
        box.write("m.nam", nam);
        box.write("m.dis", dis);
        box.write("m.bas", bas);
        box.write("m.bcf", bcf);
        box.write("m.oc", oc);
        box.write("m.gmg", gmg);
        const vtest::RunResult r = box.run({"m.nam"});
        listing = box.read("m.lst");
        return r;
    }
    // A run that must end normally.
    void run() {
        const vtest::RunResult r = start();
        ASSERT_EQ(r.status, 0) << r.screen << listing;
    }
    std::vector<std::vector<float>> heads(int numcol, int numrow) const {
        return head_records(box.path("m.hds"), numcol, numrow);
    }
    std::vector<vtest::BudgetRecord> records() const { return vtest::read_budget_file(box.path("m.cbc")); }
};

// Every printed budget closes: the rates agree within what single-precision
// terms allow, and the listing's rounded discrepancy is 0.00.
inline void expect_budgets_close(const std::vector<PrintedBudget>& tables, std::size_t expected) {
    ASSERT_EQ(tables.size(), expected);
    for (const PrintedBudget& t : tables) {
        EXPECT_EQ(std::fabs(t.discrepancy), 0.0);
        double in = 0.0, out = 0.0;
        for (const auto& [label, v] : t.in) in += v;
        for (const auto& [label, v] : t.out) out += v;
        EXPECT_NEAR(in, out, 1e-4 * std::max(in, 1.0));
    }
}

}  // namespace btest
