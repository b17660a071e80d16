// Drains with return flow: item 1 and its options, the package's own list
// reader (the recipient fields, their checks and tables) and parameter
// activation, the formulation and budget of the returns (with the inactive
// recipient that takes nothing), and a two-dimensional aquifer whose drain
// returns part of its water upstream, against a dense solve of the same
// equations with the return as an implicit source.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "boundaries/boundary_world.hpp"
#include "boundaries/gwf1drn6.hpp"
#include "boundaries/gwf1drt1.hpp"
#include "boundaries/list_engine.hpp"
#include "boundaries/list_phases.hpp"
#include "flow/flow_model.hpp"
#include "support/dense_system.hpp"

using namespace vld;
using btest::BoundaryWorld;

namespace {

constexpr int IN = 27;

void start(BoundaryWorld& w, const std::string& text) {
    w.input(slot::DRT, IN, text);
    GWF1DRT1ALP(w.sim);
    w.allocate_lists();
    GWF1DRT1RPPD(w.sim, 1);
    GWF1DRT1RPSS(w.sim);
}

std::vector<float> record(Simulation& sim, int L) {
    const ListPackage& p = sim.drt.list;
    const float* r = package_record(sim, p, L);
    return std::vector<float>(r, r + p.RECLEN);
}

struct ItemCase {
    bool free;
    std::string item1;
    std::vector<std::string> lines;  // consecutive lines of the listing
    int reclen, records, cballoc, nextra;
};

// Item 1 holds the maximum, the unit, the parameter count and the entries
// reserved for parameters; options follow from column 41 in fixed form.
TEST(DrainReturn, ItemOneAndItsOptionsLayTheListOut) {
    // clang-format off
    const std::vector<ItemCase> cases = {
        {false, "         3        40         0         0 returnflow CBC AUX iface",
         {" ", " DRT1 -- DRAIN RETURN PACKAGE, VERSION 1, 5/2/2000", " INPUT READ FROM UNIT   27", " # drains",
          " MAXIMUM OF      3 ACTIVE DRAINS WITH RETURN FLOW AT ONE TIME",
          " CELL-BY-CELL FLOWS WILL BE SAVED ON UNIT   40", " No named parameters", " RETURN FLOW OPTION IS SELECTED",
          " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS",
          " AUXILIARY DRAIN-RETURN FLOW VARIABLE: IFACE           ",
          "         36 ELEMENTS IN RX ARRAY ARE USED BY DRT"},
         12, 3, 2, 4},
        {true, "3 -1 2 4 CBC NOPRINT",
         {" MAXIMUM OF      3 ACTIVE DRAINS WITH RETURN FLOW AT ONE TIME",
          " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0", "     2 Named Parameters         4 List entries",
          " MEMORY IS ALLOCATED FOR CELL-BY-CELL BUDGET TERMS", " LISTS OF DRAIN-RETURN CELLS WILL NOT BE PRINTED",
          "         42 ELEMENTS IN RX ARRAY ARE USED BY DRT"},
         6, 7, 1, 0},
        // clang-format on
        // Without RETURNFLOW the fields after the conductance are auxiliary values.
        {true, "2 0 0 0 AUX a RETURNFLOW", {"         20 ELEMENTS IN RX ARRAY ARE USED BY DRT"}, 10, 2, 0, 4},
        {true, "2 0 -1 -5", {" No named parameters", "         10 ELEMENTS IN RX ARRAY ARE USED BY DRT"}, 5, 2, 0, 0},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.item1);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = c.free ? 1 : 0;
        w.input(slot::DRT, IN, "# drains\n" + c.item1 + "\n");
        GWF1DRT1ALP(w.sim);
        std::string expected;
        for (const std::string& l : c.lines) expected += l + "\n";
        EXPECT_NE(w.listing().find(expected), std::string::npos) << w.listing();
        const ListPackage& p = w.sim.drt.list;
        EXPECT_EQ(p.RECLEN, c.reclen);
        EXPECT_EQ(p.LISTMAX, c.records);
        EXPECT_EQ(p.CBALLOC, c.cballoc);
        EXPECT_EQ(p.NEXTRA, c.nextra);
        EXPECT_EQ(w.sim.RX.used(), static_cast<std::int64_t>(c.reclen) * c.records);
    }
}

// The fixed form: drain cell, elevation and conductance, recipient cell and
// proportion in 10-column fields, the auxiliary values from column 91; SFAC
// scales the conductance only. A proportion of 0 and a recipient layer of 0
// clear the recipient fields (a layer of 0 with a row outside the grid is
// accepted); the drain table and the return table are printed.
TEST(DrainReturn, FixedFormListWithRecipientsAndItsTables) {
    BoundaryWorld w(4, 3, 2);
    start(w,
          "         4         0         0         0 RETURNFLOW AUX iface\n"
          "         4\n"
          "SFAC 2.0\n"
          "         1         2         3      10.0       1.5         2         1         4      0.25 7\n"
          "         2         3         4      11.0       2.0         0         9         9      0.50 8\n"
          "         1         1         1      12.0       3.0         1         3         2       0.0 9\n"
          "         1         1         2      13.0       4.0         1         3         3       1.0 6\n");
    Simulation& sim = w.sim;
    EXPECT_EQ(record(sim, 1), (std::vector<float>{1, 2, 3, 10, 3, 2, 1, 4, 0.25f, 7}));
    EXPECT_EQ(record(sim, 2), (std::vector<float>{2, 3, 4, 11, 4, 0, 0, 0, 0, 8}));
    EXPECT_EQ(record(sim, 3), (std::vector<float>{1, 1, 1, 12, 6, 0, 0, 0, 0, 9}));
    EXPECT_EQ(record(sim, 4), (std::vector<float>{1, 1, 2, 13, 8, 1, 3, 3, 1, 6}));
    EXPECT_EQ(sim.drt.NDRTRET, 2);
    const std::string text = w.listing();
    EXPECT_NE(text.find(" LIST SCALING FACTOR=   2.0000    \n"
                        " (THE SCALE FACTOR WAS APPLIED TO FIELD  5)\n"
                        " \n"
                        " DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  STRESS FACTOR         IFACE           \n"
                        " ----------------------------------------------------------------------------------\n"
                        "      1      1      2      3       10.00           3.000           7.000    \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(" \n"
                        "           ----DRAIN CELL----  --RECIPIENT CELL--   RETURN\n"
                        " DRAIN NO.  LAYER   ROW   COL   LAYER   ROW   COL    PROP.\n"
                        "      1      1      2      3      2      1      4  0.250000\n"
                        "      2      2      3      4      0      9      9  0.500000\n"
                        "      3      1      1      1      1      3      2  0.000000\n"
                        "      4      1      1      2      1      3      3  1.000000\n"
                        " \n"
                        "      4 DRAIN-RETURN CELLS\n"),
              std::string::npos)
        << text;
}

// In free form, without auxiliary variables, a line that ends after a
// recipient layer of 0 is complete; with an auxiliary variable it must go on
// to the recipient row, column and proportion before the auxiliary value.
TEST(DrainReturn, FreeFormLineMayEndAfterARecipientLayerOfZero) {
    {
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        start(w, "2 0 0 0 RETURNFLOW\n2\n1 2 3 10.0 1.5 0\n1 1 1 12.0 3.0 2 3 4 0.5\n");
        EXPECT_EQ(record(w.sim, 1), (std::vector<float>{1, 2, 3, 10, 1.5f, 0, 0, 0, 0}));
        EXPECT_EQ(record(w.sim, 2), (std::vector<float>{1, 1, 1, 12, 3, 2, 3, 4, 0.5f}));
        EXPECT_EQ(w.sim.drt.NDRTRET, 1);
    }
    {
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        start(w, "1 0 0 0 RETURNFLOW AUX a\n1\n1 2 3 10.0 1.5 0 0 0 0 7\n");
        EXPECT_EQ(record(w.sim, 1), (std::vector<float>{1, 2, 3, 10, 1.5f, 0, 0, 0, 0, 7}));
    }
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    const std::string text = w.stops([&] { start(w, "1 0 0 0 RETURNFLOW AUX a\n1\n1 2 3 10.0 1.5 0\n"); });
    EXPECT_NE(text.find(" ERROR: THE LINE OF ENTRY      1 OF A DRAIN-RETURN LIST ENDS BEFORE ITS RECIPIENT ROW:\n"
                        " 1 2 3 10.0 1.5 0\n"
                        " -- STOP EXECUTION (SGWF1DRT1LR)\n"
                        " -- IN ENTRY 1 OF STRESS PERIOD 1 OF THE DRT FILE ON UNIT  27 ("),
              std::string::npos)
        << text;
}

struct ErrorCase {
    const char* what;
    std::string file;
    std::vector<std::string> messages;  // in this order
};

// Bad input stops with the reader's own messages (every test of the faulty
// entry first), then the line that names the file, the period and the entry.
TEST(DrainReturn, BadEntriesStopNamingTheFileThePeriodAndTheEntry) {
    const std::string period = " -- IN ENTRY 2 OF STRESS PERIOD 1 OF THE DRT FILE ON UNIT  27 (";
    const std::vector<ErrorCase> cases = {
        {"drain cell outside the grid in every direction",
         "2 0 0 0\n2\n1 1 1 5.0 1.0\n3 4 5 5.0 1.0\n",
         {"  ERROR: Layer number is outside of the grid\n  ERROR: Row number is outside of the grid\n"
          "  ERROR: Column number is outside of the grid\n",
          period}},
        {"recipient layer below 0",
         "2 0 0 0 RETURNFLOW\n2\n1 1 1 5.0 1.0 1 1 2 0.5\n1 1 2 5.0 1.0 -1 1 1 0.5\n",
         {"  ERROR: Layer number is outside of the grid\n", period}},
        {"recipient row and column outside the grid",
         "2 0 0 0 RETURNFLOW\n2\n1 1 1 5.0 1.0 1 1 2 0.5\n1 1 2 5.0 1.0 2 0 5 0.5\n",
         {"  ERROR: Row number is outside of the grid\n  ERROR: Column number is outside of the grid\n", period}},
        {"proportion above 1",
         "2 0 0 0 RETURNFLOW\n2\n1 1 1 5.0 1.0 1 1 2 0.5\n1 1 2 5.0 1.0 1 1 1 1.01\n",
         {"  ERROR: Proportion must be between 0.0 and 1.0\n", period}},
        {"proportion below 0",
         "2 0 0 0 RETURNFLOW\n2\n1 1 1 5.0 1.0 1 1 2 0.5\n1 1 2 5.0 1.0 1 1 1 -0.5\n",
         {"  ERROR: Proportion must be between 0.0 and 1.0\n", period}},
        {"more drains than the maximum",
         "1 0 0 0\n2\n1 1 1 5.0 1.0\n1 1 2 5.0 1.0\n",
         {" THE NUMBER OF ACTIVE DRT DRAINS (     2) IS GREATER THAN MXADRT(     1)\n",
          " -- IN STRESS PERIOD 1 OF THE DRT FILE ON UNIT  27 ("}},
        {"parameter activated twice",
         "1 0 1 1\nP DRT 1.0 1\n1 1 1 5.0 1.0\n0 2\nP\np\n",
         {" *** ERROR: PARAMETER \"P         \" HAS ALREADY BEEN ACTIVATED THIS STRESS PERIOD\n"
          " -- STOP EXECUTION (SGWF1DRT1LS)\n",
          " -- IN STRESS PERIOD 1 OF THE DRT FILE ON UNIT  27 ("}},
        {"parameter entries beyond the maximum",
         "1 0 1 2\nP DRT 1.0 2\n1 1 1 5.0 1.0\n1 1 2 5.0 1.0\n0 1\nP\n",
         {" THE NUMBER OF ACTIVE LIST ENTRIES (     2)\n IS GREATER THAN THE MAXIMUM ALLOWED (     1)\n"}},
        {"parameter of another type",
         "1 0 1 1\nP DRN 1.0 1\n1 1 1 5.0 1.0\n",
         {" Parameter type must be:DRT in the DRT Package\n",
          " -- IN THE PARAMETER DEFINITIONS OF THE DRT FILE ON UNIT  27 ("}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoundaryWorld w(4, 3, 2);
        w.sim.FREEFLG = 1;
        const std::string text = w.stops([&] { start(w, c.file); });
        std::size_t at = 0;
        for (const std::string& m : c.messages) {
            at = text.find(m, at);
            EXPECT_NE(at, std::string::npos) << m << "\n" << text;
        }
    }
}

// Parameters carry their recipients: activation copies every field read,
// multiplies only the conductance by the value, and names parameters and
// instances whatever their case. NOPRINT keeps the tables out of the
// listing but not the names.
TEST(DrainReturn, ParametersActivateWithTheirRecipients) {
    const std::string file =
        "2 0 1 2 RETURNFLOW AUX a\n"
        "Dp DRT 2.0 1 INSTANCES 2\n"
        "Wet\n1 1 1 5.0 1.5 1 2 2 0.5 7\n"
        "dry\n1 1 2 6.0 2.5 0 0 0 0.0 8\n"
        "0 1\ndp WET\n"
        "0 1\nDP DRY\n";
    BoundaryWorld w(4, 3, 2);
    w.sim.FREEFLG = 1;
    start(w, file);
    Simulation& sim = w.sim;
    EXPECT_EQ(sim.drt.list.NACT, 1);
    EXPECT_EQ(record(sim, 1), (std::vector<float>{1, 1, 1, 5, 3, 1, 2, 2, 0.5f, 7}));
    EXPECT_EQ(sim.drt.NDRTRET, 1);
    EXPECT_NE(w.listing().find("\n Parameter:  dp        \n"
                               "   Instance:  WET       \n"
                               " DRAIN NO.  LAYER   ROW   COL     DRAIN EL.  CONDUCTANCE           A               \n"
                               " ----------------------------------------------------------------------------------\n"
                               "      1      1      1      1       5.000           3.000           7.000    \n"
                               " \n"
                               "           ----DRAIN CELL----  --RECIPIENT CELL--   RETURN\n"
                               " DRAIN NO.  LAYER   ROW   COL   LAYER   ROW   COL    PROP.\n"
                               "      1      1      1      1      1      2      2  0.500000\n"),
              std::string::npos)
        << w.listing();
    sim.PERNUM = 2;
    GWF1DRT1RPSS(sim);
    EXPECT_EQ(record(sim, 1), (std::vector<float>{1, 1, 2, 6, 5, 0, 0, 0, 0, 8}));
    EXPECT_EQ(sim.drt.NDRTRET, 0);

    BoundaryWorld q(4, 3, 2);
    q.sim.FREEFLG = 1;
    std::string quiet = file;
    quiet.replace(quiet.find(" AUX a"), 0, " NOPRINT");
    q.input(slot::DRT, IN, quiet);
    GWF1DRT1ALP(q.sim);
    q.allocate_lists();
    GWF1DRT1RPPD(q.sim, 1);
    const std::size_t before = q.listing().size();
    GWF1DRT1RPSS(q.sim);
    EXPECT_EQ(q.listing().substr(before),
              "\n Parameter:  dp        \n   Instance:  WET       \n \n      1 DRAIN-RETURN CELLS\n");
}

// Three by three cells in one layer, with the head 10 everywhere:
//   1  drain at 8 (C 2) in (1,1) returning 0.5 to (3,3): 4 out, 2 in;
//   2  drain at 10 in (1,2), the head at its elevation: nothing;
//   3  drain in the inactive cell (2,2) returning to (3,3): nothing, but two
//      compact entries;
//   4  drain at 9 (C 1) in (1,3) returning 0.25 to the specified-head cell
//      (3,1), which takes nothing: 1 out, no return;
//   5  drain at 6 (C 1) in (2,1) without a recipient: 4 out;
//   6  drain at 7 (C 1) in (3,2) returning everything to the inactive cell
//      (2,2), which takes nothing: 3 out, no return.
const char* const SIX_DRAINS =
    "6 40 0 0 RETURNFLOW CBC AUX id\n6\n"
    "1 1 1 8.0 2.0 1 3 3 0.5 1\n"
    "1 1 2 10.0 2.0 1 3 2 0.5 2\n"
    "1 2 2 8.0 2.0 1 3 3 0.5 3\n"
    "1 1 3 9.0 1.0 1 3 1 0.25 4\n"
    "1 2 1 6.0 1.0 0 0 0 0.0 5\n"
    "1 3 2 7.0 1.0 1 2 2 1.0 6\n";

struct SixDrains : BoundaryWorld {
    SixDrains() : BoundaryWorld(3, 3, 1) {
        sim.FREEFLG = 1;
        for (int c = 0; c < 9; ++c) sim.HNEW()[c] = 10.0;
        IBOUND(1, 2, 2) = 0;
        IBOUND(1, 3, 1) = -1;
        start(*this, SIX_DRAINS);
    }
};

TEST(DrainReturn, ReturnsGoOnTheRightSideOfVariableHeadRecipientsOnly) {
    SixDrains w;
    EXPECT_EQ(w.sim.drt.NDRTRET, 5);
    w.clear_equations();
    GWF1DRT1FM(w.sim);
    EXPECT_EQ(w.headcoef(1, 1, 1), -2.0f);
    EXPECT_EQ(w.rightside(1, 1, 1), -16.0f);
    EXPECT_EQ(w.headcoef(1, 1, 2), 0.0f);  // head at the elevation
    EXPECT_EQ(w.rightside(1, 1, 2), 0.0f);
    EXPECT_EQ(w.rightside(1, 3, 3), -2.0f);  // the return, without a head coefficient
    EXPECT_EQ(w.headcoef(1, 3, 3), 0.0f);
    EXPECT_EQ(w.rightside(1, 3, 1), 0.0f);  // the specified-head recipient takes nothing
    EXPECT_EQ(w.rightside(1, 2, 2), 0.0f);  // nor does the inactive one
    EXPECT_EQ(w.rightside(1, 2, 1), -6.0f);
    EXPECT_EQ(w.headcoef(1, 2, 1), -1.0f);

    // The return uses the drain head of the previous iterate, converted to
    // single precision.
    w.head(1, 1, 1) = 10.000000001;
    w.clear_equations();
    GWF1DRT1FM(w.sim);
    EXPECT_EQ(w.rightside(1, 3, 3), -2.0f);
}

TEST(DrainReturn, BudgetCountsWhatTheEquationsTook) {
    SixDrains w;
    Simulation& sim = w.sim;
    sim.bas.oc.AUXSAVFLG = 1;
    sim.ICBCFL = 2;
    GWF1DRT1BD(sim);
    EXPECT_EQ(w.label(1), "    DRAINS (DRT)");
    EXPECT_FLOAT_EQ(w.rate_out(1), 4.0f + 1.0f + 4.0f + 3.0f);
    EXPECT_FLOAT_EQ(w.rate_in(1), 2.0f);
    // Allocation columns: return flow, then drain flow.
    const int R = sim.drt.list.RECLEN;
    EXPECT_EQ(record(sim, 1)[R - 2], 2.0f);
    EXPECT_EQ(record(sim, 1)[R - 1], -4.0f);
    EXPECT_EQ(record(sim, 3)[R - 2], 0.0f);
    EXPECT_EQ(record(sim, 4)[R - 2], 0.0f);
    EXPECT_EQ(record(sim, 4)[R - 1], -1.0f);

    sim.ICBCFL = 1;
    sim.NBUDTERM = 1;
    GWF1DRT1BD(sim);
    const auto recs = w.records();
    ASSERT_EQ(recs.size(), 2u);
    // The compact list: every drain, each followed by its recipient.
    const vtest::BudgetRecord& list = recs[0];
    EXPECT_EQ(list.method, 5);
    ASSERT_EQ(list.auxnames, std::vector<std::string>{"ID              "});
    struct Entry {
        int cell;
        float q, id;
    };
    const std::vector<Entry> expected = {{1, -4, 1}, {9, 2, 1}, {2, 0, 2},  {8, 0, 2},  {5, 0, 3}, {9, 0, 3},
                                         {3, -1, 4}, {7, 0, 4}, {4, -4, 5}, {8, -3, 6}, {5, 0, 6}};
    ASSERT_EQ(list.entries.size(), expected.size());
    for (std::size_t e = 0; e < expected.size(); ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(list.entries[e].cell, expected[e].cell);
        EXPECT_EQ(list.entries[e].q, expected[e].q);
        EXPECT_EQ(list.entries[e].aux, std::vector<float>{expected[e].id});
    }
    // The full record, and each record's flows equal the budget term.
    const std::vector<float> full = {-4, 0, -1, -4, 0, 0, 0, -3, 2};
    EXPECT_EQ(recs[1].values, full);
    for (const auto& r : recs) {
        const btest::Sides s = btest::sides_of(r);
        EXPECT_FLOAT_EQ(static_cast<float>(s.in), w.rate_in(1));
        EXPECT_FLOAT_EQ(static_cast<float>(s.out), w.rate_out(1));
    }
}

TEST(DrainReturn, PrintedRatesNameTheRecipients) {
    SixDrains w;
    w.sim.drt.list.CBUNIT = -1;
    w.sim.ICBCFL = 1;
    GWF1DRT1BD(w.sim);
    // The returns that no cell took are not printed.
    const std::string text = w.listing();
    EXPECT_EQ(text.substr(text.rfind(" \n     DRAINS (DRT)")),
              std::string(" \n"
                          "     DRAINS (DRT)   PERIOD    1   STEP   1\n"
                          " DRAIN      1   LAYER   1   ROW     1   COL     1   RATE    -4.00000    \n"
                          " DRAIN      1 RETURN:  LAYER   1   ROW     3   COL     3   RATE     2.00000    \n"
                          " DRAIN      2   LAYER   1   ROW     1   COL     2   RATE    0.000000E+00\n"
                          " DRAIN      4   LAYER   1   ROW     1   COL     3   RATE    -1.00000    \n"
                          " DRAIN      5   LAYER   1   ROW     2   COL     1   RATE    -4.00000    \n"
                          " DRAIN      6   LAYER   1   ROW     3   COL     2   RATE    -3.00000    \n"));
}

// Without RETURNFLOW the package is a drain package under its own label:
// the same terms and flows as DRN for the same list.
TEST(DrainReturn, WithoutReturnFlowItIsADrain) {
    const std::string list = "3\n1 1 1 8.3 2.1 7\n1 2 3 13.0 0.7 8\n1 3 3 11.1 1.9 9\n";
    BoundaryWorld t(3, 3, 1), d(3, 3, 1);
    for (BoundaryWorld* w : {&t, &d}) {
        w->sim.FREEFLG = 1;
        for (int c = 0; c < 9; ++c) w->sim.HNEW()[c] = 10.0 + 0.37 * c;
    }
    start(t, "3 0 0 0 AUX id\n" + list);
    btest::start_package(d, slot::DRN, IN, "3 0 AUX id\n" + list);
    t.clear_equations();
    d.clear_equations();
    GWF1DRT1FM(t.sim);
    GWF1DRN6FM(d.sim);
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(t.sim.RIGHTSIDE()[c], d.sim.RIGHTSIDE()[c]);
        EXPECT_EQ(t.sim.HEADCOEF()[c], d.sim.HEADCOEF()[c]);
    }
    GWF1DRT1BD(t.sim);
    GWF1DRN6BD(d.sim);
    EXPECT_EQ(t.label(1), "    DRAINS (DRT)");
    EXPECT_GT(t.rate_out(1), 0.0f);
    EXPECT_EQ(t.rate_out(1), d.rate_out(1));
    EXPECT_EQ(t.rate_in(1), 0.0f);
}

// --- a two-dimensional aquifer -----------------------------------------------------------

// Seven columns by five rows of cells 10 by 10 in one confined layer of
// transmissivity T = 50 (the conductance between neighbours is T), between
// specified heads of 20 in column 1 and 10 in column 7. A drain in row 3,
// column 5 (elevation E, conductance C = 40) returns the proportion p of its
// water to row 3, column 2, upstream.
struct Aquifer : BoundaryWorld {
    static constexpr int NC = 7, NR = 5;
    static constexpr double T = 50.0, C = 40.0;
    Aquifer() : BoundaryWorld(NC, NR, 1, 10.0f, 10.0f) {
        sim.FREEFLG = 1;
        for (int I = 1; I <= NR; ++I)
            for (int J = 1; J <= NC; ++J) {
                const std::int64_t n = cell(1, I, J);
                sim.CR()[n] = J < NC ? static_cast<float>(T) : 0.0f;
                sim.CC()[n] = I < NR ? static_cast<float>(T) : 0.0f;
                sim.HNEW()[n] = J == 1 ? 20.0 : J == NC ? 10.0 : 15.0;
                if (J == 1 || J == NC) IBOUND(1, I, J) = -1;
            }
    }
    // Outer iterations of the package's equations, each solved directly,
    // until the heads settle.
    void iterate() {
        for (int it = 0; it < 200; ++it) {
            clear_equations();
            GWF1DRT1FM(sim);
            if (ftest::solve_direct(sim) < 1e-9) return;
        }
        ADD_FAILURE() << "the heads did not settle";
    }
    // The water that leaves through the specified-head cells.
    double specified_head_outflow() {
        double q = 0.0;
        for (int I = 1; I <= NR; ++I)
            q += T * (head(1, I, 2) - head(1, I, 1)) + T * (head(1, I, NC - 1) - head(1, I, NC));
        return q;
    }
};

// The same equations solved at once in double precision, the drain active
// and its return p C (h_d - E) an implicit source of the recipient:
//   sum over neighbours T (h_n - h) - C (h - E) [drain cell] + p C (h_d - E) [recipient] = 0.
std::vector<double> dense_solution(double E, double p) {
    constexpr int NC = Aquifer::NC, NR = Aquifer::NR;
    const double T = Aquifer::T, C = Aquifer::C;
    auto id = [](int I, int J) { return (I - 1) * NC + (J - 1); };
    const int n = NC * NR;
    std::vector<std::vector<double>> A(n, std::vector<double>(n + 1, 0.0));  // the last column is b
    for (int I = 1; I <= NR; ++I)
        for (int J = 1; J <= NC; ++J) {
            std::vector<double>& row = A[id(I, J)];
            if (J == 1 || J == NC) {
                row[id(I, J)] = 1.0;
                row[n] = J == 1 ? 20.0 : 10.0;
                continue;
            }
            const int nb[4][2] = {{I, J - 1}, {I, J + 1}, {I - 1, J}, {I + 1, J}};
            for (const auto& m : nb) {
                if (m[0] < 1 || m[0] > NR) continue;
                row[id(m[0], m[1])] += T;
                row[id(I, J)] -= T;
            }
        }
    A[id(3, 5)][id(3, 5)] -= C;
    A[id(3, 5)][n] -= C * E;
    A[id(3, 2)][id(3, 5)] += p * C;
    A[id(3, 2)][n] += p * C * E;
    return vtest::solve_augmented(std::move(A));
}

TEST(DrainReturn, ReturnUpstreamMatchesADenseSolve) {
    const float E = 12.0f;
    for (const float p : {0.3f, 1.0f}) {
        SCOPED_TRACE(p);
        Aquifer a;
        start(a, "1 40 0 0 RETURNFLOW\n1\n1 3 5 12.0 40.0 1 3 2 " + std::to_string(p) + "\n");
        a.iterate();
        const std::vector<double> h = dense_solution(E, p);
        // Tolerance: the equations are assembled in single precision.
        for (int I = 1; I <= Aquifer::NR; ++I)
            for (int J = 1; J <= Aquifer::NC; ++J)
                EXPECT_NEAR(a.head(1, I, J), h[(I - 1) * Aquifer::NC + (J - 1)], 1e-4)
                    << "row " << I << " column " << J;
        const double hd = h[2 * Aquifer::NC + 4];
        ASSERT_GT(hd, E);
        const double drained = Aquifer::C * (hd - E);

        a.sim.ICBCFL = 1;
        GWF1DRT1BD(a.sim);
        EXPECT_NEAR(a.rate_out(1), drained, 1e-5 * drained + 1e-4);
        EXPECT_NEAR(a.rate_in(1), p * drained, 1e-5 * drained + 1e-4);
        // What the drain keeps leaves through the specified heads as well.
        EXPECT_NEAR(a.specified_head_outflow() + a.rate_out(1) - a.rate_in(1), 0.0, 1e-3);
        if (p == 1.0f) {
            EXPECT_FLOAT_EQ(a.rate_in(1), a.rate_out(1));
        }
        // The full record holds the drain and the return, and nothing else.
        const auto recs = a.records();
        ASSERT_EQ(recs.size(), 1u);
        const btest::Sides s = btest::sides_of(recs[0]);
        EXPECT_FLOAT_EQ(static_cast<float>(s.out), a.rate_out(1));
        EXPECT_FLOAT_EQ(static_cast<float>(s.in), a.rate_in(1));
    }
}

// A drain above the water table takes nothing and returns nothing: the head
// falls linearly between the specified heads.
TEST(DrainReturn, DrainAboveTheWaterTableTakesNothing) {
    Aquifer a;
    start(a, "1 0 0 0 RETURNFLOW\n1\n1 3 5 16.0 40.0 1 3 2 1.0\n");
    a.iterate();
    for (int I = 1; I <= Aquifer::NR; ++I)
        for (int J = 1; J <= Aquifer::NC; ++J)
            EXPECT_NEAR(a.head(1, I, J), 20.0 - 10.0 * (J - 1) / 6.0, 1e-4) << "row " << I << " column " << J;
    GWF1DRT1BD(a.sim);
    EXPECT_EQ(a.rate_out(1), 0.0f);
    EXPECT_EQ(a.rate_in(1), 0.0f);
}

}  // namespace
