// Simulated equivalents of flow observations. Through the driver: drains,
// rivers, general heads and constant heads against the model's own budget
// terms and cell-by-cell records, at times inside and at the ends of
// steps; constant-head groups in every layer type of block-centred and
// layer-property flow. On lists the test fills: drain returns, stream
// reaches, the search, the warnings, omission and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include "observations/flow_deck.hpp"
#include "observations/flow_world.hpp"

using namespace otest;

namespace {

// --- head-dependent boundaries and constant heads through the driver -----------------

constexpr int NUMCOL = 7, NUMROW = 3;
const std::vector<std::tuple<double, int, double>> kPeriods = {{1.0, 1, 1.0}, {10.0, 4, 1.5}, {5.0, 2, 1.0}};
const double kPeriodStart[] = {0.0, 0.0, 1.0, 11.0};

std::string boundary_oc() {
    std::string oc;
    const int steps[] = {1, 4, 2};
    for (int p = 1; p <= 3; ++p)
        for (int s = 1; s <= steps[p - 1]; ++s)
            oc += "PERIOD " + std::to_string(p) + " STEP " + std::to_string(s) + "\n  SAVE BUDGET\n";
    return oc;
}

// One confined layer between specified heads of 30 in column 1 and a
// general-head boundary of 10 in column 7, with drains and rivers between;
// a steady period, then two transient periods with a well.
void run_boundary_deck(FlowDeck& d) {
    const std::string nam =
        "LIST 10 d.lst\nBAS6 11 d.bas\nDIS 12 d.dis\nBCF6 13 d.bcf\nOC 14 d.oc\nGMG 15 d.gmg\nWEL 16 d.wel\n"
        "DRN 17 d.drn\nRIV 18 d.riv\nGHB 19 d.ghb\nOBS 20 d.obs\nDROB 21 d.drob\nRVOB 22 d.rvob\nGBOB 23 d.gbob\n"
        "CHOB 24 d.chob\nDATA(BINARY) 40 d.cbc REPLACE\n";
    d.run_files(nam,
                {{"d.dis",
                  "1 3 7 3 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 0.0\n"
                  "1.0 1 1.0 SS\n10.0 4 1.5 TR\n5.0 2 1.0 TR\n"},
                 {"d.bas",
                  "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1 1 1\n-1 1 1 1 1 1 1\n-1 1 1 1 1 1 1\n-999.0\nCONSTANT 30.0\n"},
                 {"d.bcf", "40 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 1.0E-3\nCONSTANT 500.0\n"},
                 {"d.oc", boundary_oc()},
                 {"d.gmg", "1.0E-6 50 1.0E-9 200\n1.0 0 0\n0 0\n"},
                 {"d.wel", "1 0\n0\n1\n1 2 5 -800.0\n-1\n"},
                 {"d.drn", "3 40\n3\n1 2 4 20.0 5.0\n1 1 6 22.0 3.0\n1 3 6 40.0 4.0\n-1\n-1\n"},
                 {"d.riv", "2 40\n2\n1 1 3 28.0 6.0 26.0\n1 3 3 29.0 6.0 28.5\n-1\n-1\n"},
                 {"d.ghb", "1 40\n1\n1 2 7 10.0 8.0\n-1\n-1\n"},
                 {"d.obs", "d 0\n"},
                 {"d.drob",
                  "2 4 6\n1.0 1.0 0\n5 3\n"
                  "DALL_SS  1 0.5  -10.0 1.0 0 1\n"
                  "DALL_T1  2 0.7  -10.0 1.0 0 1\n"
                  "DALL_MID 2 4.0  -10.0 1.0 0 1\n"
                  "DALL_END 2 10.0 -10.0 1.0 0 1\n"
                  "DALL_P3  3 3.7  -10.0 1.0 0 1\n"
                  "1 2 4 1.0\n1 1 6 1.0\n1 3 6 1.0\n"
                  "1 1\nDONE 3 5.0 -10.0 1.0 0 2\n1 2.9 4 1.0\n"},
                 {"d.rvob",
                  "2 3 4\n1.0 1.0 0\n3 2\n"
                  "RALL_SS 1 1.0 5.0 1.0 0 1\nRALL_T  2 5.5 5.0 1.0 0 1\nRALL_P3 3 1.0 5.0 1.0 0 1\n"
                  "1 1 3 1.0\n1 3 3 1.0\n"
                  "1 1\nRONE 2 2.0 5.0 1.0 0 2\n1 1 3 1.0\n"},
                 {"d.gbob", "1 1 2\n1.0 1.0 0\n2 1\nG_SS 1 0.0 -100.0 1.0 0 1\nG_T 2 8.0 -100.0 1.0 0 1\n1 2 7 0.5\n"},
                 {"d.chob",
                  "2 4 3\n1.0 1.0 0\n2 3\nCALL_SS 1 0.0 100.0 1.0 0 1\nCALL_T 3 2.0 100.0 1.0 0 1\n"
                  "1 1 1 1.0\n1 2 1 1.0\n1 3 1 1.0\n"
                  "1 1\nCONE 2 6.0 30.0 1.0 0 2\n1 2 1 1.0\n"}});
}

// The value at time T (from the start) of a quantity known at the ends of
// the steps: in the steady first period the end of its step, in a
// transient period between the ends of the steps around T.
double in_time(const std::vector<double>& tend, double T, const std::function<double(int)>& value) {
    if (T <= tend[1]) return value(1);
    int s = 1;
    while (tend[static_cast<std::size_t>(s)] < T - 1e-9) ++s;
    const double f = (T - tend[static_cast<std::size_t>(s - 1)]) /
                     (tend[static_cast<std::size_t>(s)] - tend[static_cast<std::size_t>(s - 1)]);
    return (1.0 - f) * value(s - 1) + f * value(s);
}

}  // namespace

// An observation over all cells of a package with factor 1 equals the
// package's budget term (in - out, the sum of its cell-by-cell record) at
// its time; a one-cell group equals the
// cell's cell-by-cell flow; a factor scales the flow. 1e-6 relative.
TEST(FlowEquivalents, BoundaryObservationsEqualTheBudget) {
    FlowDeck d;
    run_boundary_deck(d);
    ASSERT_FALSE(d.stopped) << d.listing();
    ASSERT_EQ(d.records("          DRAINS").size(), 7u);
    const std::vector<double> tend = step_ends(kPeriods);

    auto term = [&](const std::string& label, double factor) { return d.term(label, factor); };
    auto cell_flow = [&](const std::string& label, int I, int J) { return d.cell_flow(label, 1, I, J); };
    struct Obs {
        int N;
        int period;
        double offset;
        std::function<double(int)> value;
    };
    const std::vector<Obs> list = {
        {1, 1, 0.5, term("          DRAINS", 1.0)},        {2, 2, 0.7, term("          DRAINS", 1.0)},
        {3, 2, 4.0, term("          DRAINS", 1.0)},        {4, 2, 10.0, term("          DRAINS", 1.0)},
        {5, 3, 3.7, term("          DRAINS", 1.0)},        {6, 3, 5.0, cell_flow("          DRAINS", 2, 4)},
        {7, 1, 1.0, term("   RIVER LEAKAGE", 1.0)},        {8, 2, 5.5, term("   RIVER LEAKAGE", 1.0)},
        {9, 3, 1.0, term("   RIVER LEAKAGE", 1.0)},        {10, 2, 2.0, cell_flow("   RIVER LEAKAGE", 1, 3)},
        {11, 1, 0.0, term(" HEAD DEP BOUNDS", 0.5)},       {12, 2, 8.0, term(" HEAD DEP BOUNDS", 0.5)},
        {13, 1, 0.0, term("   CONSTANT HEAD", 1.0)},       {14, 3, 2.0, term("   CONSTANT HEAD", 1.0)},
        {15, 2, 6.0, cell_flow("   CONSTANT HEAD", 2, 1)},
    };
    for (const Obs& o : list) {
        const double T = kPeriodStart[o.period] + o.offset;
        const double expected = in_time(tend, T, o.value);
        double scale = 0.0;
        for (int s = 1; s <= 7; ++s) scale = std::max(scale, std::fabs(o.value(s)));
        EXPECT_NEAR(d.obssim(o.N), expected, 1e-6 * scale) << "observation " << o.N << " at " << T;
        EXPECT_NE(expected, 0.0) << "observation " << o.N;
    }
    // The drain above its head and the river cell below its bed are listed.
    const std::string lst = d.listing();
    EXPECT_NE(lst.find("\n HEADS AT DRAIN CELLS ARE BELOW THE BOTTOM OF THE DRAIN AT THE CELLS LISTED\n"),
              std::string::npos);
    EXPECT_NE(
        lst.find("\n OBS#      1, ID DALL_SS     , TIME STEP     1\n    LAYER   ROW  COLUMN\n      1      3      6\n"),
        std::string::npos)
        << lst;
}

namespace {

// Three layers (bottoms 60, 30 and 0 under a top of 100), 2 rows, 5
// columns; constant heads of 90 and 85 side by side in column 1 and of 75
// in column 4 of layer 1, of 40 and 42 in column 5 of layer 2 and of 20 in
// column 3 of layer 3, so that heads lie below the tops of layers 2 and 3
// next to constant-head cells; a well in layer 3 draws on them.
struct ConstantHeadCase {
    const char* what;
    const char* package;  // "BCF6", "LPF" or "HUF2"
    const char* codes;    // block-centred layer types, LAYTYP or LTHUF
    bool chtoch;
    bool rotated = false;  // hydrogeologic units with a principal direction at 30 degrees (LVDA)
};

const int kCh[6][3] = {{1, 1, 1}, {1, 2, 1}, {1, 1, 4}, {2, 1, 5}, {2, 2, 5}, {3, 1, 3}};

void run_constant_head_deck(FlowDeck& d, const ConstantHeadCase& c) {
    std::string nam =
        "LIST 10 d.lst\nBAS6 11 d.bas\nDIS 12 d.dis\nOC 14 d.oc\nGMG 15 d.gmg\nWEL 16 d.wel\nOBS 20 d.obs\n"
        "CHOB 24 d.chob\nDATA(BINARY) 40 d.cbc REPLACE\n";
    nam += std::string(c.package) + " 13 d.flow\n";
    if (c.rotated) nam += "LVDA 17 d.lvda\n";
    const std::string ibound =
        "INTERNAL 1 (FREE) 0\n-1 1 1 -1 1\n-1 1 1 1 1\n"
        "INTERNAL 1 (FREE) 0\n1 1 1 1 -1\n1 1 1 1 -1\n"
        "INTERNAL 1 (FREE) 0\n1 1 -1 1 1\n1 1 1 1 1\n";
    const std::string strt =
        "INTERNAL 1.0 (FREE) 0\n90 70 70 75 70\n85 70 70 70 70\n"
        "INTERNAL 1.0 (FREE) 0\n50 50 50 50 40\n50 50 50 50 42\n"
        "INTERNAL 1.0 (FREE) 0\n30 30 20 30 30\n30 30 30 30 30\n";
    // Transmissivity in layers of types 0 and 2, conductivity in 1 and 3.
    std::string bcf = "40 -1E30 0 0 0 0\n" + std::string(c.codes) + "\nCONSTANT 1.0\n";
    for (int K = 1; K <= 3; ++K) {
        const char type = c.codes[2 * (K - 1)];
        bcf += type == '1' || type == '3' ? "CONSTANT 10.0\n" : "CONSTANT 400.0\n";
        if (K < 3) bcf += "CONSTANT 2.0E-3\n";
    }
    const std::string lpf =
        "40 -1E30 0\n" + std::string(c.codes) + "\n0 0 0\n1.0 1.0 1.0\n0 0 0\n0 0 0\n" +
        "CONSTANT 100.0\nCONSTANT 0.005\nCONSTANT 10.0\nCONSTANT 0.005\nCONSTANT 10.0\nCONSTANT 0.005\n";
    // One hydrogeologic unit per layer with the layer-property deck's conductivities.
    const std::string huf = "40 -1E30 3 3 0 0\n" + std::string(c.codes) + "\n0 0 0\n" +
                            "U1\nCONSTANT 100.0\nCONSTANT 40.0\nU2\nCONSTANT 60.0\nCONSTANT 30.0\n"
                            "U3\nCONSTANT 30.0\nCONSTANT 30.0\n" +
                            (c.rotated ? "U1 0.25 0\nU2 0.25 0\nU3 0.25 0\n" : "U1 1.0 0\nU2 1.0 0\nU3 1.0 0\n") +
                            "HK_TOP HK 100.0 1\nU1 NONE ALL\nHK_LOW HK 10.0 2\nU2 NONE ALL\nU3 NONE ALL\n"
                            "VK_ALL VK 0.005 3\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\n";
    const std::string package = c.package;
    const std::string& flow = package == "BCF6" ? bcf : package == "LPF" ? lpf : huf;
    // One group of all constant-head cells, then one group per cell.
    std::string chob = "7 12 7\n1.0 1.0 0\n1 6\nCALL 1 0.0 100.0 1.0 0 1\n";
    for (const auto& ch : kCh)
        chob += std::to_string(ch[0]) + " " + std::to_string(ch[1]) + " " + std::to_string(ch[2]) + " 1.0\n";
    for (int k = 0; k < 6; ++k)
        chob += "1 1\nC" + std::to_string(k + 1) + " 1 0.0 10.0 1.0 0 1\n" + std::to_string(kCh[k][0]) + " " +
                std::to_string(kCh[k][1]) + " " + std::to_string(kCh[k][2]) + " 1.0\n";
    d.run_files(nam, {{"d.dis",
                       "3 2 5 1 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 100.0\n"
                       "CONSTANT 60.0\nCONSTANT 30.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n"},
                      {"d.bas", std::string(c.chtoch ? "FREE CHTOCH\n" : "FREE\n") + ibound + "-999.0\n" + strt},
                      {"d.flow", flow},
                      {"d.oc", "PERIOD 1 STEP 1\n  SAVE BUDGET\n"},
                      {"d.wel", "1 0\n1\n3 2 2 -2000.0\n"},
                      {"d.gmg", "1.0E-4 50 1.0E-5 200\n1.0 0 0\n0 0\n"},
                      {"d.obs", "d 0\n"},
                      {"d.chob", chob},
                      {"d.lvda", "1\nANGLE LVDA 30.0 3\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n"}});
}

}  // namespace

// The observation of all constant-head cells equals the constant-head
// budget term (the sum of its cell-by-cell record), and each cell its own
// record, with and without flows between constant-head cells, in every
// layer type: the lower cell of a vertical pair takes its top where the
// package's budget does (block-centred layers of types 2 and 3, convertible
// layer-property and hydrogeologic-unit layers). 1e-6 relative.
TEST(FlowEquivalents, ConstantHeadObservationsEqualTheConstantHeadBudget) {
    const std::vector<ConstantHeadCase> cases = {
        {"block-centred, confined layers", "BCF6", "0 0 0", false},
        {"block-centred, types 1 2 3", "BCF6", "1 2 3", false},
        {"block-centred, types 1 2 3, CHTOCH", "BCF6", "1 2 3", true},
        {"block-centred, types 3 3 2", "BCF6", "3 3 2", false},
        {"block-centred, types 2 0 3, CHTOCH", "BCF6", "2 0 3", true},
        {"layer-property, convertible layers", "LPF", "1 1 1", false},
        {"layer-property, convertible layers, CHTOCH", "LPF", "1 1 1", true},
        {"layer-property, a convertible middle layer", "LPF", "0 1 0", false},
        {"hydrogeologic units, convertible layers", "HUF2", "1 1 1", false},
        {"hydrogeologic units, a convertible middle layer, CHTOCH", "HUF2", "0 1 0", true},
        // The horizontal flows of a constant-head cell are the nine-point
        // flows of the rotated tensors, in the observation as in the budget.
        {"hydrogeologic units, rotated anisotropy", "HUF2", "0 0 0", false, true},
        {"hydrogeologic units, rotated anisotropy, CHTOCH", "HUF2", "0 1 0", true, true},
    };
    for (const ConstantHeadCase& c : cases) {
        SCOPED_TRACE(c.what);
        FlowDeck d;
        run_constant_head_deck(d, c);
        ASSERT_FALSE(d.stopped) << d.listing();
        const auto total = d.term("   CONSTANT HEAD");
        EXPECT_NEAR(total(1), 2000.0, 0.02);  // the well, within the closure of the solve
        double magnitude = 0.0;
        for (int k = 0; k < 6; ++k) {
            const auto cell = d.cell_flow("   CONSTANT HEAD", kCh[k][0], kCh[k][1], kCh[k][2]);
            EXPECT_NEAR(d.obssim(2 + k), cell(1), 1e-6 * std::max(std::fabs(cell(1)), 2000.0)) << "cell " << k + 1;
            magnitude += std::fabs(cell(1));
        }
        // The observation's sum is kept in single precision cell by cell:
        // under CHTOCH the flows between constant-head cells enter it and
        // cancel, so its rounding is bounded by the cells' rates, not by
        // their net sum.
        EXPECT_NEAR(d.obssim(1), total(1), 1e-6 * std::max(std::fabs(total(1)), magnitude)) << magnitude;
        // Heads below the tops of layers 2 and 3 under and next to the
        // constant-head cells, so that the top rule takes part.
        Simulation& sim = *d.sim;
        EXPECT_LT(sim.HNEW()[sim.cell(4, 1, 2)], 60.0);
        EXPECT_LT(sim.HNEW()[sim.cell(5, 1, 2)], 60.0);
    }
}

// --- the walks on lists the test fills ------------------------------------------------

namespace {

// One observation at the end of the single steady step over the cells given
// (layer, row, column or segment, reach), in the file layout of TYPE.
std::string one_observation(const std::vector<std::vector<int>>& cells, bool reaches = false) {
    std::string f = "1 " + std::to_string(cells.size()) + " 1\n1.0 1.0 0\n1 " + std::to_string(cells.size()) +
                    "\nQ 1 0.0 -1.0 1.0 0 1\n";
    for (const auto& c : cells) {
        f += std::to_string(c[0]) + " " + std::to_string(c[1]) + (reaches ? "" : " " + std::to_string(c[2])) + " 1.0\n";
    }
    return f;
}

}  // namespace

// A drain-return observation counts the outflow of its own drains only: the
// return to a recipient is no part of it, also when the recipient is itself
// an observed drain. A drain above its head gives 0 and is listed.
TEST(FlowEquivalents, DrainReturnCountsTheDrainOutflowAlone) {
    FlowWorld w(4, 3, 1);
    w.setup_flows(w.obs_file(), "", {{slot::DTOB, one_observation({{1, 1, 2}, {1, 2, 2}, {1, 3, 3}})}}, {slot::DRT});
    // Drain cell, elevation, conductance, recipient layer, row, column and
    // proportion, and the cell-by-cell value.
    TestList drt{10};
    drt.add({1, 1, 2, 10.0f, 2.0f, 1, 1, 3, 0.5f});
    drt.add({1, 2, 2, 12.0f, 1.0f, 1, 1, 2, 0.4f});
    drt.add({1, 3, 3, 20.0f, 4.0f, 0, 0, 0, 0.0f});
    w.head(1, 1, 2) = 15.0;
    w.head(1, 2, 2) = 13.0;
    w.head(1, 3, 3) = 18.0;
    const std::size_t before = w.listing().size();
    w.flow_step(1, [&] { OBS1DRT1FM(w.sim, drt.view()); });
    EXPECT_FLOAT_EQ(w.obssim(1), (10.0f - 15.0f) * 2.0f + (12.0f - 13.0f) * 1.0f);
    EXPECT_EQ(w.listing_from(before),
              "\n"
              " HEADS AT DRAIN-RETURN CELLS ARE BELOW THE BOTTOM OF THE DRAIN AT THE CELLS LISTED\n"
              " BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES\n"
              " OF ALL PARAMETERS.\n"
              "\n"
              " OBS#      1, ID Q           , TIME STEP     1\n"
              "    LAYER   ROW  COLUMN\n"
              "      1      3      3\n"
              "      1 OF THE      3 REACHES OR CELLS USED TO SIMULATE THE GAIN OR LOSS ARE\n"
              "                      AFFECTED.\n");
}

// Stream reaches: the stage as stream head while a reach has inflow, else
// the top of its bed; a reach whose leakage takes its inflow gives the
// inflow and is marked; below the bottom of the bed the head is taken there.
TEST(FlowEquivalents, StreamReachesWithAndWithoutInflow) {
    FlowWorld w(3, 2, 1);
    w.setup_flows(w.obs_file(), "", {{slot::STOB, one_observation({{1, 1}, {1, 2}, {2, 1}, {2, 2}}, true)}},
                  {slot::STR});
    // Per reach: specified flow, stage, conductance, bed bottom, bed top,
    // width, slope, roughness, outflow, inflow, leakage.
    const std::vector<float> values = {
        0, 12, 2, 8, 9, 0, 0, 0, 95, 100, 5,   // inflow: (stage - h) x C
        0, 12, 2, 8, 9, 0, 0, 0, 3,  0,   -3,  // no inflow, gaining: (top - h) x C
        0, 12, 2, 8, 9, 0, 0, 0, 0,  5,   5,   // limited: the inflow
        0, 12, 2, 8, 9, 0, 0, 0, 40, 50,  10,  // head below the bed: (stage - bottom) x C
    };
    const std::vector<std::int32_t> ids = {1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 2, 2, 2};
    const StreamList reaches{values.data(), ids.data(), 4, 4};
    w.head(1, 1, 1) = 10.0;
    w.head(1, 1, 2) = 11.0;
    w.head(1, 2, 1) = 10.0;
    w.head(1, 2, 2) = 7.0;
    const std::size_t before = w.listing().size();
    w.flow_step(1, [&] { OBS1STR6FM(w.sim, reaches); });
    EXPECT_FLOAT_EQ(w.obssim(1), 4.0f - 4.0f + 5.0f + 8.0f);
    EXPECT_EQ(w.listing_from(before),
              "\n"
              " HEADS AT STREAM CELLS ARE BELOW THE BOTTOM OF THE STREAM BED AT THE CELLS LISTED\n"
              " BELOW.  THESE CONDITIONS DIMINISH THE IMPACT OF THE OBSERVATION ON ESTIMATES OF\n"
              " ALL PARAMETERS EXCEPT THOSE THAT CONTROL THE HYDRAULIC CONDUCTIVITY OF THE\n"
              " STREAM BED.  (SEE TEXT FOR MORE INFORMATION).\n"
              "\n"
              " OBS#      1, ID Q           , TIME STEP     1\n"
              "   SEGMENT REACH\n"
              " *    2      1\n"
              "      2      2\n"
              "      2 OF THE      4 REACHES OR CELLS USED TO SIMULATE THE GAIN OR LOSS ARE\n"
              "                      AFFECTED.\n");
}

// The search goes on from the last match, so one cell given twice matches
// both entries of a cell the list holds twice; an observation inside a
// step takes 1 - f of the flow at its end and f of the flow at the end of
// the next step.
TEST(FlowEquivalents, SearchFromTheLastMatchAndTimeWeights) {
    FlowWorld w(3, 2, 1, {Period{10.0f, 2, 1.0f, 0}});
    const std::string drob =
        "2 3 2\n1.0 1.0 0\n"
        "1 2\nTWICE 1 7.5 -1.0 1.0 0 1\n1 1 1 1.0\n1 1 1 1.0\n"
        "1 1\nEND 1 10.0 -1.0 1.0 0 1\n1.9 2 2 1.0\n";
    w.setup_flows(w.obs_file(), "", {{slot::DROB, drob}}, {slot::DRN});
    ASSERT_EQ(w.iqstep(1), 1);
    ASSERT_FLOAT_EQ(w.frac(1), 0.5f);
    ASSERT_FLOAT_EQ(w.frac(2), 1.0f);
    TestList drn{5};
    drn.add({1, 1, 1, 10.0f, 2.0f});
    drn.add({1, 2, 2, 10.0f, 1.0f});
    drn.add({1, 1, 1, 10.0f, 3.0f});
    w.head(1, 1, 1) = 14.0;
    w.head(1, 2, 2) = 12.0;
    w.flow_step(1, [&] { OBS1DRN6FM(w.sim, drn.view()); });
    EXPECT_FLOAT_EQ(w.obssim(1), 0.5f * -4.0f * 5.0f);
    EXPECT_FLOAT_EQ(w.obssim(2), 0.0f);  // weight 0 at the end of the step before its time
    w.head(1, 1, 1) = 12.0;
    w.head(1, 2, 2) = 11.0;
    w.flow_step(2, [&] { OBS1DRN6FM(w.sim, drn.view()); });
    EXPECT_FLOAT_EQ(w.obssim(1), 0.5f * -4.0f * 5.0f + 0.5f * -2.0f * 5.0f);
    EXPECT_FLOAT_EQ(w.obssim(2), -1.0f);
    // Not taken at a later step.
    w.flow_step(3, [&] { OBS1DRN6FM(w.sim, drn.view()); });
    EXPECT_FLOAT_EQ(w.obssim(2), -1.0f);
}

// Inactive cells add nothing; an observation whose cells are all inactive
// is omitted for the pass (its weight negative), at each step it is taken.
TEST(FlowEquivalents, InactiveCellsAndOmission) {
    FlowWorld w(3, 2, 1, {Period{10.0f, 2, 1.0f, 0}});
    const std::string gbob =
        "2 3 2\n1.0 1.0 0\n"
        "1 2\nPART 1 10.0 -1.0 4.0 0 1\n1 1 1 1.0\n1 1 2 1.0\n"
        "1 1\nNONE 1 7.5 -1.0 4.0 0 1\n1 2 3 1.0\n";
    w.setup_flows(w.obs_file(), "", {{slot::GBOB, gbob}}, {slot::GHB});
    TestList ghb{5};
    ghb.add({1, 1, 1, 20.0f, 2.0f});
    ghb.add({1, 1, 2, 20.0f, 2.0f});
    ghb.add({1, 2, 3, 20.0f, 2.0f});
    for (int J = 1; J <= 3; ++J) w.head(1, 1, J) = w.head(1, 2, J) = 30.0;
    w.IBOUND(1, 1, 2) = 0;
    w.IBOUND(1, 2, 3) = 0;
    const std::size_t before = w.listing().size();
    w.flow_step(1, [&] { OBS1GHB6FM(w.sim, ghb.view()); });
    w.flow_step(2, [&] { OBS1GHB6FM(w.sim, ghb.view()); });
    EXPECT_FLOAT_EQ(w.obssim(1), -20.0f);
    EXPECT_FLOAT_EQ(w.obssim(2), 0.0f);
    EXPECT_FLOAT_EQ(w.flowwt(1, 1), 0.25f);
    EXPECT_FLOAT_EQ(w.flowwt(2, 2), -0.25f);
    const std::string omitted =
        " ALL CELLS INCLUDED IN THIS OBSERVATION ARE INACTIVE.  THE OBSERVATION WILL\n"
        " BE OMITTED FROM THIS PARAMETER-ESTIMATION ITERATION\n";
    EXPECT_EQ(w.listing_from(before), omitted + omitted);
    // The next pass takes it again.
    OBS1BAS6FM(w.sim);
    EXPECT_FLOAT_EQ(w.flowwt(2, 2), 0.25f);
}

// A river head at the bottom of the bed takes the bottom and is listed.
TEST(FlowEquivalents, RiverHeadAtTheBottomOfTheBed) {
    FlowWorld w(2, 1, 1);
    w.setup_flows(w.obs_file(), "", {{slot::RVOB, one_observation({{1, 1, 2}})}}, {slot::RIV});
    TestList riv{6};
    riv.add({1, 1, 2, 15.0f, 3.0f, 11.0f});
    w.head(1, 1, 2) = 11.0;
    const std::size_t before = w.listing().size();
    w.flow_step(1, [&] { OBS1RIV6FM(w.sim, riv.view()); });
    EXPECT_FLOAT_EQ(w.obssim(1), 12.0f);
    EXPECT_NE(w.listing_from(before).find("    LAYER   ROW  COLUMN\n      1      1      2\n"
                                          "      1 OF THE      1 CELLS USED TO SIMULATE THE GAIN OR LOSS ARE\n"
                                          "                      AFFECTED.\n"),
              std::string::npos)
        << w.listing_from(before);
}

// A cell that the package's active entries do not hold stops the run, also
// when the package has no active entry at all.
TEST(FlowEquivalents, CellNotInThePackageListStops) {
    {
        FlowWorld w(3, 2, 1);
        w.setup_flows(w.obs_file(), "", {{slot::DROB, one_observation({{1, 1, 1}, {1, 2, 3}})}}, {slot::DRN});
        TestList drn{5};
        drn.add({1, 1, 1, 10.0f, 2.0f});
        w.head(1, 1, 1) = 15.0;
        const std::size_t before = w.listing().size();
        const std::string lst = w.stops([&] { w.flow_step(1, [&] { OBS1DRN6FM(w.sim, drn.view()); }); });
        EXPECT_EQ(lst.substr(before),
                  " CELL #      2 OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS#      1 ID=Q           \n"
                  " NOT FOUND IN CELLS LISTED FOR DRAIN PACKAGE\n"
                  " -- STOP EXECUTION (OBS1DRN6FM)\n");
    }
    {
        FlowWorld w(3, 2, 1);
        w.setup_flows(w.obs_file(), "", {{slot::RVOB, one_observation({{1, 1, 1}})}}, {slot::RIV});
        TestList riv{6};
        riv.add({1, 1, 1, 10.0f, 2.0f, 5.0f});
        const std::size_t before = w.listing().size();
        const std::string lst = w.stops([&] { w.flow_step(1, [&] { OBS1RIV6FM(w.sim, riv.view(0)); }); });
        EXPECT_EQ(lst.substr(before),
                  " CELL OR REACH #      1 OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS#    1 ID=Q           \n"
                  " NOT FOUND IN CELLS LISTED FOR RIVER PACKAGE\n"
                  " -- STOP EXECUTION (OBS1RIV6FM)\n");
    }
}

// A constant-head cell whose neighbours are all inactive gives 0; a listed
// cell that is not constant-head stops the run naming the period.
TEST(FlowEquivalents, ConstantHeadCellsThatGiveNothingOrAreNotConstantHead) {
    FlowWorld w(3, 1, 1);
    w.setup_flows(w.obs_file(), "", {{slot::CHOB, one_observation({{1, 1, 1}, {1, 1, 3}})}});
    w.IBOUND(1, 1, 1) = -1;
    w.IBOUND(1, 1, 2) = 0;
    w.IBOUND(1, 1, 3) = -1;
    w.head(1, 1, 1) = 20.0;
    w.head(1, 1, 3) = 10.0;
    w.sim.PERNUM = 1;
    w.flow_step(1, [&] { OBS1BAS6FFM(w.sim); });
    EXPECT_EQ(w.obssim(1), 0.0f);
    w.IBOUND(1, 1, 3) = 1;
    w.sim.PERNUM = 3;
    const std::size_t before = w.listing().size();
    const std::string lst = w.stops([&] { w.flow_step(1, [&] { OBS1BAS6FFM(w.sim); }); });
    EXPECT_EQ(lst.substr(before),
              "\n *** ERROR: CONSTANT-HEAD FLOW OBSERVATION SPECIFIED FOR CELL (  1,    1,    3),\n"
              "            BUT THIS CELL IS NOT CONSTANT-HEAD IN STRESS PERIOD    3\n"
              "            -- STOP EXECUTION (OBS1BAS6FFM)\n");
}

// The tile drains of the irrigation example, observed: an observation of
// all of them equals the outflow of the drain-return term (its OUT; the
// water returned to the fields is no part of it) and one drain its own
// cell-by-cell flow, in both periods. The budget forms conductance x
// elevation in single precision (500 x 28.8 rounds by 3.8E-4), the
// observation (elevation - head) x conductance in double precision: they
// agree within half a unit in the last place of that product per drain,
// and 1e-6 relative.
TEST(FlowEquivalents, DrainReturnObservationsEqualTheDrainOutflow) {
    const std::string example = std::string(VELDRAN_SOURCE_DIR) + "/examples/irrigation_return/";
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"return.bas", "return.bcf", "return.dis", "return.drt", "return.evt", "return.oc",
                             "return.pcg", "return.rch", "return.riv"}) {
        std::ifstream in(example + name);
        std::stringstream text;
        text << in.rdbuf();
        files.emplace_back(name, text.str());
    }
    std::ifstream in(example + "return.nam");
    std::stringstream nam;
    nam << in.rdbuf();
    files.emplace_back("return.obs", "NONE 0\n");
    std::string dtob = "2 9 4\n1.0 1.0 0\n2 -8\nALL_P1 1 0.0 -100.0 1.0 0 1\nALL_P2 2 0.0 -100.0 1.0 0 1\n";
    for (int I = 3; I <= 6; ++I)
        for (int J = 7; J <= 8; ++J) dtob += "1 " + std::to_string(I) + " " + std::to_string(J) + " 0.0\n";
    dtob += "2 1\nONE_P1 1 0.0 -10.0 1.0 0 2\nONE_P2 2 0.0 -10.0 1.0 0 2\n1 5 7 1.0\n";
    files.emplace_back("return.dtob", dtob);
    FlowDeck d;
    d.run_files(nam.str() + "OBS 40 return.obs\nDTOB 41 return.dtob\n", files);
    ASSERT_FALSE(d.stopped) << d.box.read("return.lst");

    const int NUMCOL = 12;
    auto is_drain = [&](int cell) {
        const int I = (cell - 1) / NUMCOL + 1, J = (cell - 1) % NUMCOL + 1;
        return cell <= 8 * NUMCOL && I >= 3 && I <= 6 && J >= 7 && J <= 8;
    };
    std::vector<double> outflow, one;
    for (const vtest::BudgetRecord& r : vtest::read_budget_file(d.box.path("return.cbc"))) {
        if (r.label != "    DRAINS (DRT)") continue;
        double sum = 0.0, own = 0.0;
        for (const auto& e : r.entries) {
            if (is_drain(e.cell)) sum += e.q;
            if (e.cell == 4 * NUMCOL + 7) own += e.q;
        }
        outflow.push_back(sum);
        one.push_back(own);
    }
    ASSERT_EQ(outflow.size(), 2u);
    const double product_rounding = 0.5 * (std::nextafter(14400.0f, 1.0e9f) - 14400.0f);
    for (int p = 0; p < 2; ++p) {
        const double all = outflow[static_cast<std::size_t>(p)];
        EXPECT_NEAR(d.obssim(1 + p), all, 1e-6 * std::fabs(all) + 8 * product_rounding);
        EXPECT_NEAR(d.obssim(3 + p), one[static_cast<std::size_t>(p)], 1e-6 * std::fabs(all) + product_rounding);
        EXPECT_LT(all, 0.0);
    }
    // The last step's budget row: the observation is its OUT alone.
    Simulation& sim = *d.sim;
    for (int t = 1; t < sim.NBUDTERM; ++t) {
        if (!(sim.BUDNAM[t] == "    DRAINS (DRT)")) continue;
        EXPECT_GT(sim.BUDVAL[t][2], 0.0f);  // the returns
        EXPECT_NEAR(d.obssim(2), -sim.BUDVAL[t][3], 1e-6 * sim.BUDVAL[t][3] + 8 * product_rounding);
    }
}
