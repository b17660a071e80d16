// Formulation and budgets of the wells, rivers, drains and general-head
// boundaries: the terms each entry adds to the equations, its flow, the
// budget row, and the cell-by-cell records (full, compact with auxiliary
// values, printed) read back and summed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/list_engine.hpp"
#include "boundaries/list_phases.hpp"

using namespace vld;
using btest::BoundaryWorld;
using btest::phases;
using btest::start_package;

namespace {

constexpr int IN = 21;

// One package on a row of 5 cells (cell 5 inactive, so that its entry shows
// what an inactive cell gets): the heads of the cells, the file, and what
// every entry must add to HEADCOEF and RIGHTSIDE of its cell and carry as
// its flow. Entry n lies in column n.
struct FlowCase {
    const char* what;
    int type_slot;
    std::vector<double> heads;
    std::string entries;  // the list of the first period, one entry per line
    std::vector<float> headcoef, rightside, q;
    float in, out;
};

std::vector<FlowCase> flow_cases() {
    // clang-format off
    return {
        {"wells: withdrawal, injection, zero rate, inactive cell", slot::WEL, {0, 0, 0, 0, 0},
         "1 1 1 -5.0 11\n1 1 2 4.0 12\n1 1 3 0.0 13\n1 1 4 -2.5 14\n1 1 5 -7.0 15\n",
         {0, 0, 0, 0, 0}, {5, -4, 0, 2.5f, 0}, {-5, 4, 0, -2.5f, 0}, 4, 7.5f},
        // clang-format on
        // stage, conductance, bottom
        // clang-format off
        {"river: above the bottom, at it, below it, stage below the bottom", slot::RIV, {5, 2, 1, 0, 9},
         "1 1 1 6.0 10.0 2.0 11\n1 1 2 6.0 10.0 2.0 12\n1 1 3 6.0 10.0 2.0 13\n1 1 4 1.0 10.0 2.0 14\n"
         "1 1 5 6.0 10.0 2.0 15\n",
         {-10, 0, 0, 0, 0}, {-60, -40, -40, 10, 0}, {10, 40, 40, -10, 0}, 90, 10},
        // clang-format on
        // elevation, conductance
        // clang-format off
        {"drains: head above, at and below the elevation", slot::DRN, {5, 3, 2, 7, 9},
         "1 1 1 3.0 2.0 11\n1 1 2 3.0 2.0 12\n1 1 3 3.0 2.0 13\n1 1 4 4.5 0.5 14\n1 1 5 3.0 2.0 15\n",
         {-2, 0, 0, -0.5f, 0}, {-6, 0, 0, -2.25f, 0}, {-4, 0, 0, -1.25f, 0}, 0, 5.25f},
        // clang-format on
        // boundary head, conductance
        // clang-format off
        {"general heads: inflow, outflow, none", slot::GHB, {5, 10, 8, 0, 9},
         "1 1 1 8.0 3.0 11\n1 1 2 8.0 3.0 12\n1 1 3 8.0 3.0 13\n1 1 4 1.0 0.25 14\n1 1 5 8.0 3.0 15\n",
         {-3, -3, -3, -0.25f, 0}, {-24, -24, -24, -0.25f, 0}, {9, -6, 0, 0.25f, 0}, 9.25f, 6},
        // clang-format on
    };
}

struct FlowWorld : BoundaryWorld {
    explicit FlowWorld(const FlowCase& c) : BoundaryWorld(5, 1, 1) {
        sim.FREEFLG = 1;
        for (int J = 1; J <= 5; ++J) head(1, 1, J) = c.heads[static_cast<std::size_t>(J - 1)];
        IBOUND(1, 1, 5) = 0;
        start_package(*this, c.type_slot, IN, "5 40 AUX iface CBC\n5\n" + c.entries);
    }
};

TEST(ListPackages, EquationTermsFlowsAndBudgetOfEachEntry) {
    for (const FlowCase& c : flow_cases()) {
        SCOPED_TRACE(c.what);
        FlowWorld w(c);
        Simulation& sim = w.sim;
        const auto& ph = phases(c.type_slot);
        const ListPackage& p = ph.state(sim);

        ph.FM(sim);
        for (int J = 1; J <= 5; ++J) {
            EXPECT_FLOAT_EQ(w.headcoef(1, 1, J), c.headcoef[static_cast<std::size_t>(J - 1)]) << "column " << J;
            EXPECT_FLOAT_EQ(w.rightside(1, 1, J), c.rightside[static_cast<std::size_t>(J - 1)]) << "column " << J;
        }

        // Compact list with the auxiliary values: every entry, the inactive
        // one with flow 0; the allocation column holds the same flows.
        sim.ICBCFL = 2;
        sim.NBUDTERM = 1;
        sim.bas.oc.AUXSAVFLG = 1;
        ph.BD(sim);
        EXPECT_EQ(sim.NBUDTERM, 2);
        EXPECT_FLOAT_EQ(w.rate_in(1), c.in);
        EXPECT_FLOAT_EQ(w.rate_out(1), c.out);
        const auto recs = w.records();
        ASSERT_EQ(recs.size(), 1u);
        const auto& r = recs[0];
        EXPECT_EQ(r.method, 5);
        EXPECT_EQ(r.label, w.label(1));
        ASSERT_EQ(r.auxnames.size(), 1u);
        EXPECT_EQ(r.auxnames[0], "IFACE           ");
        ASSERT_EQ(r.entries.size(), 5u);
        for (int L = 1; L <= 5; ++L) {
            const auto& e = r.entries[static_cast<std::size_t>(L - 1)];
            EXPECT_EQ(e.cell, L);
            EXPECT_FLOAT_EQ(e.q, c.q[static_cast<std::size_t>(L - 1)]) << "entry " << L;
            ASSERT_EQ(e.aux.size(), 1u);
            EXPECT_EQ(e.aux[0], 10.0f + L);
            EXPECT_EQ(package_record(sim, p, L)[p.RECLEN - 1], e.q);
        }
        const btest::Sides s = btest::sides_of(r);
        EXPECT_FLOAT_EQ(static_cast<float>(s.in), w.rate_in(1));
        EXPECT_FLOAT_EQ(static_cast<float>(s.out), w.rate_out(1));

        // The full array of the next step, without auxiliary values in the
        // budget of a compact record: same rates, cumulative volumes doubled.
        sim.ICBCFL = 1;
        sim.NBUDTERM = 1;
        sim.bas.oc.AUXSAVFLG = 0;
        ph.BD(sim);
        const auto full = w.records();
        ASSERT_EQ(full.size(), 2u);
        EXPECT_EQ(full[1].method, 0);
        EXPECT_EQ(full[1].values, (std::vector<float>(c.q.begin(), c.q.end())));
        EXPECT_FLOAT_EQ(sim.BUDVAL[1][0], 2 * c.in);
        EXPECT_FLOAT_EQ(sim.BUDVAL[1][1], 2 * c.out);

        sim.ICBCFL = 2;
        ph.BD(sim);
        const auto no_aux = w.records();
        ASSERT_EQ(no_aux.size(), 3u);
        EXPECT_TRUE(no_aux[2].auxnames.empty());
        EXPECT_TRUE(no_aux[2].entries[0].aux.empty());
    }
}

TEST(ListPackages, TwoEntriesInOneCellBothAct) {
    BoundaryWorld w(2, 1, 1);
    w.sim.FREEFLG = 1;
    start_package(w, slot::WEL, IN, "2 40\n2\n1 1 2 -5.0\n1 1 2 -3.0\n");
    GWF1WEL6FM(w.sim);
    EXPECT_FLOAT_EQ(w.rightside(1, 1, 2), 8.0f);
    w.sim.ICBCFL = 1;
    GWF1WEL6BD(w.sim);
    EXPECT_EQ(w.records()[0].values, (std::vector<float>{0, -8}));
    EXPECT_FLOAT_EQ(w.rate_out(1), 8.0f);
}

// With a negative cell-by-cell unit the flows of the active entries are
// printed in the listing file under the budget label.
struct PrintCase {
    int type_slot;
    std::string entry;
    std::string lines;
};

TEST(ListPackages, PrintedFlows) {
    const std::vector<PrintCase> cases = {
        {slot::WEL, "1 1 2 -250.5",
         "            WELLS   PERIOD    2   STEP   3\n"
         " WELL      1   LAYER   1   ROW     1   COL     2   RATE    -250.500    \n"},
        {slot::RIV, "1 1 2 6.0 10.0 2.0",
         "    RIVER LEAKAGE   PERIOD    2   STEP   3\n"
         " REACH      1   LAYER   1   ROW     1   COL     2   RATE    40.0000    \n"},
        {slot::DRN, "1 1 2 1.0 1.0E5",
         "           DRAINS   PERIOD    2   STEP   3\n"
         " DRAIN      1   LAYER   1   ROW     1   COL     2   RATE    -100000.    \n"},
        {slot::GHB, "1 1 2 2.5 1.0E-7",
         "  HEAD DEP BOUNDS   PERIOD    2   STEP   3\n"
         " BOUNDARY      1   LAYER   1   ROW     1   COL     2   RATE    5.000000E-08\n"},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.lines);
        BoundaryWorld w(2, 1, 1);
        w.sim.FREEFLG = 1;
        w.head(1, 1, 2) = 2.0;
        start_package(w, c.type_slot, IN, "3 -1\n2\n" + c.entry + "\n1 1 1 0.0 1.0 0.0\n");
        w.IBOUND(1, 1, 1) = 0;  // the second entry's cell: not printed
        w.sim.PERNUM = 2;
        w.sim.STEPNUM = 3;
        w.sim.ICBCFL = 1;
        const std::size_t before = w.listing().size();
        phases(c.type_slot).BD(w.sim);
        EXPECT_EQ(w.listing().substr(before), " \n" + c.lines);
        EXPECT_TRUE(w.records().empty());
    }
}

TEST(ListPackages, EmptyListWritesNoFullRecordButAnEmptyCompactOne) {
    BoundaryWorld w(2, 1, 1);
    w.sim.FREEFLG = 1;
    start_package(w, slot::RIV, IN, "3 40\n0\n");
    w.sim.ICBCFL = 1;
    GWF1RIV6BD(w.sim);
    EXPECT_TRUE(w.records().empty());
    EXPECT_EQ(w.label(1), "   RIVER LEAKAGE");
    EXPECT_EQ(w.rate_in(1), 0.0f);
    w.sim.ICBCFL = 2;
    w.sim.NBUDTERM = 1;
    w.sim.bas.oc.AUXSAVFLG = 1;
    GWF1RIV6BD(w.sim);
    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].method, 5);
    EXPECT_TRUE(recs[0].entries.empty());
    // Without an ICBCFL request nothing is written or printed.
    w.sim.ICBCFL = 0;
    w.sim.NBUDTERM = 1;
    GWF1RIV6BD(w.sim);
    EXPECT_EQ(w.records().size(), 1u);
}

// The river's double-precision leakage: the budget sums the exact
// COND*STAGE - COND*h, while the records carry the single-precision rate.
TEST(ListPackages, RiverBudgetSumsInDoublePrecision) {
    BoundaryWorld w(1000, 1, 1);
    w.sim.FREEFLG = 1;
    std::string list;
    for (int J = 1; J <= 1000; ++J) {
        w.head(1, 1, J) = 100.0 + 1.0e-4 * J;
        list += "1 1 " + std::to_string(J) + " 100.1 3.0 50.0\n";
    }
    start_package(w, slot::RIV, IN, "1000 40\n1000\n" + list);
    w.sim.ICBCFL = 1;
    GWF1RIV6BD(w.sim);
    double exact = 0.0;
    for (int J = 1; J <= 1000; ++J) exact += 3.0 * static_cast<double>(100.1f) - 3.0 * (100.0 + 1.0e-4 * J);
    EXPECT_EQ(w.rate_in(1), static_cast<float>(exact));
    const btest::Sides s = btest::sides_of(w.records()[0]);
    EXPECT_NEAR(s.in, exact, 1e-3);
}

// How each head-dependent package forms its flow C*F - C*h: the river forms
// COND*STAGE exactly (in double precision), the drain and the general-head
// boundary form C*E from the two single-precision values, in single
// precision. With C = 3, F = 100.1 and a head near F the two forms differ in
// the single-precision flow itself.
TEST(ListPackages, ProductOfConductanceAndFieldInTheFlow) {
    struct Case {
        const char* what;
        int type_slot;
        std::string entry;
        double h;
        bool exact_product;
    };
    const float C = 3.0f, F = 100.1f;
    for (const Case& c : {Case{"river", slot::RIV, "1 1 1 100.1 3.0 50.0", 100.0, true},
                          Case{"drain", slot::DRN, "1 1 1 100.1 3.0", 100.5, false},
                          Case{"general head", slot::GHB, "1 1 1 100.1 3.0", 100.0, false}}) {
        SCOPED_TRACE(c.what);
        BoundaryWorld w(1, 1, 1);
        w.sim.FREEFLG = 1;
        w.head(1, 1, 1) = c.h;
        start_package(w, c.type_slot, IN, "1 40\n1\n" + c.entry + "\n");
        const double CF =
            c.exact_product ? static_cast<double>(C) * static_cast<double>(F) : static_cast<double>(C * F);
        const double D = CF - static_cast<double>(C) * c.h;
        const double other =
            (c.exact_product ? static_cast<double>(C * F) : static_cast<double>(C) * static_cast<double>(F)) -
            static_cast<double>(C) * c.h;
        ASSERT_NE(static_cast<float>(D), static_cast<float>(other));  // the case tells the two forms apart
        w.sim.ICBCFL = 1;
        phases(c.type_slot).BD(w.sim);
        EXPECT_EQ(w.records()[0].values[0], static_cast<float>(D));
        EXPECT_EQ(D > 0.0 ? w.rate_in(1) : w.rate_out(1), static_cast<float>(std::fabs(D)));
    }
}

}  // namespace
