// The budgets of the areal packages, recharge and evapotranspiration: for
// each option of the cell that takes a column's flow, the flow each cell
// gets in its equation, the budget row, the layers the package records, and
// the two cell-by-cell records of a step (the array of every cell and the
// compact record of one layer per column), whose sides are the budget's.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1evt6.hpp"
#include "boundaries/gwf1rch6.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

// The phases of an areal package, its budget label and the location in IR
// of the layers it records for the columns (IRCH, IEVT).
struct ArealPackage {
    int slot, unit;
    const char* label;
    void (*ALP)(Simulation&);
    void (*RPPD)(Simulation&, int);
    void (*RPSS)(Simulation&);
    void (*FM)(Simulation&);
    void (*BD)(Simulation&);
    std::int32_t (*layers)(const Simulation&);
};

const ArealPackage RCH{slot::RCH,   25,           "        RECHARGE",
                       GWF1RCH6ALP, GWF1RCH6RPPD, GWF1RCH6RPSS,
                       GWF1RCH6FM,  GWF1RCH6BD,   [](const Simulation& s) { return s.rch.loc.IRCH; }};
const ArealPackage EVT{slot::EVT,   26,           "              ET",
                       GWF1EVT6ALP, GWF1EVT6RPPD, GWF1EVT6RPSS,
                       GWF1EVT6FM,  GWF1EVT6BD,   [](const Simulation& s) { return s.evt.loc.IEVT; }};

// Three columns, two rows, two layers of cells 2 by 3 (area 6); every head
// at 20. IBOUND of the recharge cases, by layer, row after row:
//   layer 1:   0  1 -1       layer 2:   1  1  1
//              0  0  1                  0  1  1
// so column (row 2, column 1) has no cell that is not inactive, and column
// (row 1, column 3) has a specified-head cell on top of an active one.
const std::vector<int> SPECIFIED_ON_TOP = {0, 1, -1, 0, 0, 1, 1, 1, 1, 0, 1, 1};
// IBOUND of the evapotranspiration cases:
//   layer 1:   0  1  0       layer 2:   1  1 -1
//              0  0  1                  0  1  1
// so column (row 1, column 3) has a specified-head cell under an inactive
// one, and column (row 2, column 1) no cell that is not inactive.
const std::vector<int> SPECIFIED_BELOW = {0, 1, 0, 0, 0, 1, 1, 1, -1, 0, 1, 1};

// Recharge fluxes of the six columns; times the cell area 6 they are the
// rates 0.6 1.2 1.8 / 2.4 -3.0 3.6.
const std::string FLUX = "INTERNAL 1.0 (FREE) -1\n0.1 0.2 0.3\n0.4 -0.5 0.6\n";
// The ET surface 15, the rate 0.1 and the depth 1: every head stands above
// the surface, so a column's ET cell takes the full rate 0.1 x 6 = 0.6 when
// it is active.
const std::string ET = "CONSTANT 15.0\nCONSTANT 0.1\nCONSTANT 1.0\n";

struct OptionCase {
    const ArealPackage* package;
    int option;
    std::string file;
    std::vector<int> IBOUND;
    std::vector<float> buff;                 // flow into each cell
    std::optional<std::vector<int>> layers;  // recorded layers after the budget, where the option writes them
    float in, out;                           // the budget row
    int method;                              // of the compact record
};

TEST(ArealBudgets, TheCellOfAColumnByOptionInTheEquationsTheBudgetAndTheRecords) {
    const float q = -0.6f;
    // clang-format off
    const std::vector<OptionCase> cases = {
        // The top layer only: the inactive and specified-head top cells lose their recharge.
        {&RCH, 1, "1 40\n1\n" + FLUX, SPECIFIED_ON_TOP,
         {0, 1.2f, 0, 0, 0, 3.6f, 0, 0, 0, 0, 0, 0}, std::nullopt, 4.8f, 0, 4},
        // The layer of each column from IRCH; the inactive cell of layer 2 loses its recharge.
        {&RCH, 2, "2 40\n1 1\n" + FLUX + "INTERNAL 1 (FREE) -1\n2 2 2\n2 2 1\n", SPECIFIED_ON_TOP,
         {0, 0, 0, 0, 0, 3.6f, 0.6f, 1.2f, 1.8f, 0, -3.0f, 0}, std::vector<int>{2, 2, 2, 2, 2, 1}, 7.2f, 3.0f, 3},
        // The highest cell that is not inactive: a specified-head cell blocks
        // its column, a column without such a cell gets nothing (IRCH 1).
        {&RCH, 3, "3 40\n1\n" + FLUX, SPECIFIED_ON_TOP,
         {0, 1.2f, 0, 0, 0, 3.6f, 0.6f, 0, 0, 0, -3.0f, 0}, std::vector<int>{2, 1, 1, 1, 2, 1}, 5.4f, 3.0f, 3},
        // The top layer: inactive top cells take nothing; IEVT is not written.
        {&EVT, 1, "1 40\n0 0 0\n" + ET, SPECIFIED_BELOW,
         {0, q, 0, 0, 0, q, 0, 0, 0, 0, 0, 0}, std::vector<int>{0, 0, 0, 0, 0, 0}, 0, 2 * 0.6f, 4},
        // The layer of IEVT: the inactive and specified-head cells take nothing.
        {&EVT, 2, "2 40\n0 0 0 0\n" + ET + "INTERNAL 1 (FREE) -1\n2 1 2\n2 2 1\n", SPECIFIED_BELOW,
         {0, q, 0, 0, 0, q, q, 0, 0, 0, q, 0}, std::vector<int>{2, 1, 2, 2, 2, 1}, 0, 4 * 0.6f, 3},
        // The highest cell that is not inactive: the specified-head cell
        // takes no ET and passes none on, but its layer is recorded; the
        // column without such a cell records layer 1.
        {&EVT, 3, "3 40\n0 0 0\n" + ET, SPECIFIED_BELOW,
         {0, q, 0, 0, 0, q, q, 0, 0, 0, q, 0}, std::vector<int>{2, 1, 2, 1, 2, 1}, 0, 4 * 0.6f, 3},
    };
    // clang-format on
    for (const OptionCase& c : cases) {
        const ArealPackage& p = *c.package;
        SCOPED_TRACE(std::string(p.label) + " option " + std::to_string(c.option));
        BoundaryWorld w(3, 2, 2, 2.0f, 3.0f);
        Simulation& sim = w.sim;
        sim.FREEFLG = 1;
        for (int n = 0; n < 12; ++n) {
            sim.IBOUND()[n] = c.IBOUND[static_cast<std::size_t>(n)];
            sim.HNEW()[n] = 20.0;
        }
        w.input(p.slot, p.unit, c.file);
        p.ALP(sim);
        w.allocate_lists();
        p.RPPD(sim, 1);
        p.RPSS(sim);
        const auto recorded_layers = [&] {
            const std::int32_t* r = sim.IR.ptr(p.layers(sim));
            return std::vector<int>(r, r + 6);
        };

        w.clear_equations();
        p.FM(sim);
        for (int n = 0; n < 12; ++n) {
            EXPECT_FLOAT_EQ(-sim.RIGHTSIDE()[n], c.buff[static_cast<std::size_t>(n)]) << "cell " << n + 1;
            EXPECT_EQ(sim.HEADCOEF()[n], 0.0f) << "cell " << n + 1;
        }

        sim.ICBCFL = 1;
        p.BD(sim);
        if (c.layers) {
            EXPECT_EQ(recorded_layers(), *c.layers);
        }
        EXPECT_EQ(w.label(1), p.label);
        EXPECT_FLOAT_EQ(w.rate_in(1), c.in);
        EXPECT_FLOAT_EQ(w.rate_out(1), c.out);

        sim.ICBCFL = 2;
        sim.NBUDTERM = 1;
        p.BD(sim);
        const auto recs = w.records();
        ASSERT_EQ(recs.size(), 2u);
        ASSERT_EQ(recs[0].values.size(), 12u);
        for (std::size_t n = 0; n < 12; ++n) EXPECT_FLOAT_EQ(recs[0].values[n], c.buff[n]);
        EXPECT_EQ(recs[1].method, c.method);
        if (c.method == 3) {
            ASSERT_TRUE(c.layers);
            EXPECT_EQ(recs[1].indicators, *c.layers);
        }
        ASSERT_EQ(recs[1].values.size(), 6u);
        for (std::size_t ic = 0; ic < 6; ++ic) {
            const int layer = c.method == 4 ? 1 : (*c.layers)[ic];
            EXPECT_FLOAT_EQ(recs[1].values[ic], c.buff[static_cast<std::size_t>(layer - 1) * 6 + ic]);
        }
        for (const auto& r : recs) {
            const btest::Sides s = btest::sides_of(r);
            EXPECT_FLOAT_EQ(static_cast<float>(s.in), c.in);
            EXPECT_FLOAT_EQ(static_cast<float>(s.out), c.out);
        }
    }
}

}  // namespace
