// Sensitivities of whole simulations against central finite differences of
// the forward model: for every parameter B, the heads of two forward runs
// with B(1 + 1e-3) and B(1 - 1e-3), differenced, against the sensitivity the
// process solved at every time step; and the budget of every sensitivity
// solve closes. One table of parameters covers wells, drains, general heads,
// rivers, recharge and specified heads; a stream parameter has a model of
// its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sensitivity/difference_check.hpp"
#include "sensitivity/sensitivity_run.hpp"

using namespace stest;

namespace {

// --- the models ---------------------------------------------------------------------

// The boundary packages of the models, each entry a parameter: a well, two
// drains, two general heads, three river reaches, areal recharge, a
// specified-head column (column 1 of layer 1), a drain with return flow and
// evapotranspiration in both forms. LAYER holds the well and the
// general heads; PERIOD2, when given, is the second stress period's line of
// each list package (the well is switched off there).
struct Boundaries {
    int layer = 1;
    std::string period2;         // the well's line of a second period
    bool drain_returns = false;  // a drain with return flow too
    float rate = -200.0f;        // the well rate
    float recharge = 0.001f;     // the recharge rate
    float drain_elevation = -0.5f;
    float conductance = 1.0f;  // multiplies the conductance factors
};
void add_boundaries(Model& m, int numrow, int numcol, const Boundaries& b) {
    const std::string L = std::to_string(b.layer), C = std::to_string(numcol), R = std::to_string(numrow);
    const bool two = !b.period2.empty();
    auto factor = [&](double f) { return number(f * b.conductance); };
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -200.0 1\n" + L + " 5 " + std::to_string(numcol / 2 + 1) +
                     " 1.0\n0 1\nQ_W\n" + b.period2);
    const std::string dc = std::to_string(numcol - 2), de = number(b.drain_elevation);
    m.set("DRN", "PARAMETER 1 2\n2 0\nD_1 DRN 1.0 2\n1 3 " + dc + " " + de + " " + factor(50.0) + "\n1 4 " + dc + " " +
                     de + " " + factor(50.0) + "\n0 1\nD_1\n" + (two ? "0 1\nD_1\n" : ""));
    m.set("GHB", "PARAMETER 1 2\n2 0\nG_E GHB 2.0 2\n" + L + " " + std::to_string(numrow - 1) + " " + C + " -3.0 " +
                     factor(10.0) + "\n" + L + " " + R + " " + C + " -3.0 " + factor(10.0) + "\n0 1\nG_E\n" +
                     (two ? "0 1\nG_E\n" : ""));
    // The third reach lies where the head stays below its bottom.
    m.set("RIV", "PARAMETER 1 3\n3 0\nR_1 RIV 1.0 3\n1 2 5 0.0 " + factor(30.0) + " -2.0\n1 3 5 0.0 " + factor(30.0) +
                     " -2.0\n1 " + std::to_string(numrow - 2) + " 3 1.5 " + factor(30.0) + " 1.4\n0 1\nR_1\n" +
                     (two ? "0 1\nR_1\n" : ""));
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_A RCH 0.001 1\nNONE ALL\n1\nRCH_A\n" + std::string(two ? "1\nRCH_A\n" : ""));
    std::string chd = "PARAMETER 1 " + R + "\n" + R + "\nCH_W CHD 1.0 " + R + "\n";
    for (int i = 1; i <= numrow; ++i) chd += "1 " + std::to_string(i) + " 1 1.0 1.0\n";
    m.set("CHD", chd + "0 1\nCH_W\n" + (two ? "0 1\nCH_W\n" : ""));
    // A drain with return flow: 40 % of what it takes goes to a cell near the
    // other corner (the return follows the drain's head for every parameter).
    if (b.drain_returns)
        m.set("DRT", "2 0 1 1 RETURNFLOW\nD_R DRT 1.0 1\n1 " + std::to_string(numrow - 1) + " " +
                         std::to_string(numcol - 3) + " -0.5 " + factor(50.0) + " 1 2 3 0.4\n0 1\nD_R\n" +
                         (two ? "0 1\nD_R\n" : ""));
    // Evapotranspiration from the top layer: surface 2, extinction depth 3,
    // so that the heads lie on the linear part; the segmented form with a
    // break at 0.3 of the depth and 0.6 of the rate.
    m.set("EVT", "PARAMETER 1\n1 0\nE_T EVT 0.0005 1\nNONE ALL\n1 1 1\nCONSTANT 2.0\nE_T\nCONSTANT 3.0\n" +
                     std::string(two ? "-1 1 -1\nE_T\n" : ""));
    m.set("ETS",
          "1 0 1 2\nE_S ETS 0.0004 1\nNONE ALL\n1 1 1 0 1\nCONSTANT 2.0\nE_S\nCONSTANT 3.0\n"
          "CONSTANT 0.3\nCONSTANT 0.6\n" +
              std::string(two ? "-1 1 -1 0 -1\nE_S\n" : ""));
    m.params = {{"Q_W", b.rate},       {"D_1", 1.0f},  {"G_E", 2.0f},    {"R_1", 1.0f},
                {"RCH_A", b.recharge}, {"CH_W", 1.0f}, {"E_T", 0.0005f}, {"E_S", 0.0004f}};
    if (b.drain_returns) m.params.push_back({"D_R", 1.0f});
}

std::string pcg(const char* hclose, const char* rclose = "1.0E-6") {
    return std::string("200 60 1\n") + hclose + " " + rclose + " 1.0 2 0 0 1.0\n";
}

// A steady confined layer of 10 x 10 cells of 100 m under layer-property
// flow: the heads are linear in the well rate, the recharge and the
// specified head; the conductance parameters enter through their head
// differences, and the drains and the third river reach switch.
Model steady_lpf() {
    Model m;
    m.set("DIS", "1 10 10 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 9.0\nCONSTANT -11.0\n1.0 1 1.0 SS\n");
    m.set("BAS6", "FREE\nCONSTANT 1\n-999.0\nCONSTANT 1.0\n");
    m.set("LPF", "0 -1.0E30 0\n0\n0\n1.0\n0\n0\nCONSTANT 5.0\nCONSTANT 1.0\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg("1.0E-9"));
    add_boundaries(m, 10, 10, Boundaries{});
    return m;
}

// Two convertible layers of 6 x 8 cells under layer-property flow in two
// transient stress periods (2 steps, then 1). The upper layer stays partly
// saturated; the well in the lower layer draws the head of its cell below
// the layer top in period 1, and once the well stops the head rises above
// the top again, so that storage and the vertical flow switch both ways.
Model transient_lpf() {
    Model m;
    m.set("DIS",
          "2 6 8 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 2.0\nCONSTANT -4.0\n"
          "CONSTANT -14.0\n10.0 2 1.0 TR\n10.0 1 1.0 TR\n");
    m.set("BAS6", "FREE\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    m.set("LPF",
          "0 -1.0E30 0\n1 1\n0 0\n1.0 1.0\n0 0\n0 0\n"
          "CONSTANT 5.0\nCONSTANT 0.005\nCONSTANT 1.0E-4\nCONSTANT 0.1\n"
          "CONSTANT 5.0\nCONSTANT 0.005\nCONSTANT 1.0E-4\nCONSTANT 0.05\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    // The forward runs converge far below the resolution the differences
    // need. Under convertible layers a sensitivity solve iterates on terms
    // of its own previous iterate and settles only to the single-precision
    // resolution of its right-hand side, so its run takes looser criteria
    // (a sensitivity criterion is the flow criterion over 100 |B|).
    m.set("PCG", pcg("1.0E-7"));
    m.sensitivity_solver = {"PCG", pcg("1.0E-4", "0.01")};
    Boundaries b;
    b.layer = 2;
    b.period2 = "0 0\n";
    b.rate = -800.0f;
    b.recharge = 0.004f;
    b.drain_elevation = -2.0f;
    b.conductance = 5.0f;
    b.drain_returns = true;
    add_boundaries(m, 6, 8, b);
    return m;
}

// The same grid and stresses under block-centred flow: a confined upper
// layer (type 0) over a lower layer of type 2, whose storage switches at its
// top and into which the flow from above runs to its top while its head is
// below it. The sensitivities of every step after the first depend on the
// storage of the previous step's sensitivities.
Model transient_bcf() {
    Model m = transient_lpf();
    m.files.erase(std::find_if(m.files.begin(), m.files.end(), [](const auto& f) { return f.first == "LPF"; }));
    m.set("BCF6",
          "0 -1.0E30 0 1.0 1 0\n0 2\nCONSTANT 1.0\n"
          "CONSTANT 1.0E-3\nCONSTANT 30.0\nCONSTANT 0.001\n"
          "CONSTANT 1.0E-3\nCONSTANT 50.0\nCONSTANT 0.05\n");
    return m;
}

// The steady model with a stream of one segment along row 6, columns 3 to
// 7, whose reaches are parameter S_1 (conductance factor 10 each): 500 enter
// reach 1, so that no reach runs dry; reaches 1 to 4 (stage 2, bottom -5)
// exchange with heads above their bottom, reach 5 (stage 8.9, bottom 8.5)
// loses to a head below its bottom at the fixed rate C (stage - bottom).
Model steady_lpf_with_stream() {
    Model m = steady_lpf();
    auto reach = [](int j, int r, float flow, float stage, float bottom, float top) {
        char b[96];
        std::snprintf(b, sizeof b, "%5d%5d%5d%5d%5d%15.4f%10.4f%10.4f%10.4f%10.4f\n", 1, 6, j, 1, r,
                      static_cast<double>(flow), static_cast<double>(stage), 10.0, static_cast<double>(bottom),
                      static_cast<double>(top));
        return std::string(b);
    };
    std::string str =
        "PARAMETER 1 5\n         5         1         0         0         0    1.0000         0         0\n"
        "S_1 STR 1.0 5\n";
    for (int r = 1; r <= 4; ++r) str += reach(2 + r, r, r == 1 ? 500.0f : 0.0f, 2.0f, -5.0f, 1.5f);
    str += reach(7, 5, 0.0f, 8.9f, 8.5f, 8.8f);
    m.set("STR", str + "         1         0         0\nS_1\n");
    m.params = {{"S_1", 1.0f}};
    return m;
}

// Three layers of 6 x 4 cells of 100 m under hydrogeologic-unit flow in two
// transient periods (2 steps, then 1), with four units that cross the layer
// boundaries: U1 (12 to 5) holds the water table of the convertible top
// layer and takes its vertical conductivity from HK over its anisotropy
// setting; U2 (5 to -5) holds the middle of the top layer's saturated part,
// its vertical anisotropy a parameter; both decay with depth. U3 (-5 to -8)
// is thinner than a layer, U4 (-8 to -20) fills the rest. Specified heads
// stand in the last column of the top layer, next to convertible cells; a
// well in the bottom layer and recharge drive the flow. A barrier parameter
// lies across rows in the top layer and beside the well's cell.
Model transient_huf() {
    Model m;
    m.set("DIS",
          "3 4 6 2 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT -10.0\nCONSTANT -20.0\n10.0 2 1.0 TR\n10.0 1 1.0 TR\n");
    m.set("BAS6", "FREE\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 7.0\nCONSTANT 7.0\nCONSTANT 7.0\n");
    m.set("HUF2",
          "0 -1.0E30 4 7 0 0\n1 0 0\n0 0 0\n"
          "U1\nCONSTANT 12.0\nCONSTANT 7.0\nU2\nCONSTANT 5.0\nCONSTANT 10.0\n"
          "U3\nCONSTANT -5.0\nCONSTANT 3.0\nU4\nCONSTANT -8.0\nCONSTANT 12.0\n"
          "U1 1.0 2.0\nU2 1.0 1.0\nU3 1.0 0\nU4 1.0 0\n"
          "HK_A HK 5.0 2\nU1 NONE ALL\nU2 NONE ALL\n"
          "HK_B HK 2.0 2\nU3 NONE ALL\nU4 NONE ALL\n"
          "HANI_2 HANI 0.7 1\nU2 NONE ALL\n"
          "VK_B VK 0.5 2\nU3 NONE ALL\nU4 NONE ALL\n"
          "VANI_2 VANI 3.0 1\nU2 NONE ALL\n"
          "SS_A SS 1.0E-4 4\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\nU4 NONE ALL\n"
          "SY_A SY 0.1 2\nU1 NONE ALL\nU2 NONE ALL\n");
    m.set("KDEP", "1 0\nKDEP_A KDEP 0.02 2\nU1 NONE ALL\nU2 NONE ALL\n");
    std::string chd = "4\n4\n";
    for (int i = 1; i <= 4; ++i) chd += "1 " + std::to_string(i) + " 6 7.0 7.0\n";
    m.set("CHD", chd + "-1\n");
    m.set("WEL", "1 0\n1\n3 2 2 -600.0\n1\n3 2 2 -200.0\n");
    m.set("RCH", "1 0\n1\nCONSTANT 0.002\n-1\n");
    m.set("HFB6", "1 2 0\nHFB_U HFB 0.05 2\n1 2 3 3 3 1.0\n3 2 2 2 3 1.0\n1\nHFB_U\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg("1.0E-7"));
    m.sensitivity_solver = {"PCG", pcg("1.0E-4", "0.01")};
    m.params = {{"HK_A", 5.0f},  {"HK_B", 2.0f}, {"HANI_2", 0.7f},  {"VK_B", 0.5f},  {"VANI_2", 3.0f},
                {"SS_A", 1e-4f}, {"SY_A", 0.1f}, {"KDEP_A", 0.02f}, {"HFB_U", 0.05f}};
    return m;
}

// The same units with the top layer's water table starting above its top
// of 10: it falls through the top in period 1 and, under ten times the
// recharge, rises through it again in period 2.
Model huf_crossing_tops() {
    Model m = transient_huf();
    m.set("BAS6", "FREE\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 11.0\nCONSTANT 11.0\nCONSTANT 11.0\n");
    m.set("RCH", "1 0\n1\nCONSTANT 0.002\n1\nCONSTANT 0.02\n");
    return m;
}

// The units with every layer confined and the storage of the uppermost
// active cells from an SYTP parameter in place of their specific storage.
Model huf_confined_top_storage() {
    Model m = transient_huf();
    std::string huf = m.files[2].second;
    EXPECT_EQ(m.files[2].first, "HUF2");
    huf.replace(huf.find("\n1 0 0\n"), 7, "\n0 0 0\n");
    huf.replace(huf.find("SY_A SY 0.1 2\nU1 NONE ALL\nU2 NONE ALL\n"), 36, "ST SYTP 0.05 1\n1 NONE ALL\n");
    m.set("HUF2", huf);
    m.params = {{"HK_A", 5.0f}, {"SS_A", 1e-4f}, {"ST", 0.05f}, {"KDEP_A", 0.02f}};
    return m;
}

}  // namespace

TEST(SensitivityDifferences, TransientHydrogeologicUnitsWithDepthDecayAndAConvertibleTopLayer) {
    const RunOutput r = expect_sensitivities_match(transient_huf(), 1e-3, 2e-6);
    ASSERT_EQ(r.heads.size(), 3u);
    // The top layer's water table below its top of 10 in U1 (above 5).
    for (const auto& h : r.heads)
        for (std::size_t c = 0; c < 24; ++c) {
            EXPECT_LT(h[c], 10.0);
            EXPECT_GT(h[c], 5.0);
        }
}

// Heads crossing the top of the convertible layer switch its storage
// between specific storage and yield; the forward heads there settle to
// a few 1e-6 m.
TEST(SensitivityDifferences, HydrogeologicUnitsWithHeadsCrossingTheTopBothWays) {
    const RunOutput r = expect_sensitivities_match(huf_crossing_tops(), 1e-3, 2e-6);
    ASSERT_EQ(r.heads.size(), 3u);
    bool fell = false, rose = false;
    for (std::size_t c = 0; c < 24; ++c) {
        fell = fell || r.heads[0][c] < 10.0;
        rose = rose || (r.heads[1][c] < 10.0 && r.heads[2][c] > 10.0);
    }
    EXPECT_TRUE(fell);
    EXPECT_TRUE(rose);
}

TEST(SensitivityDifferences, HydrogeologicUnitsWithTopStorageInConfinedLayers) {
    expect_sensitivities_match(huf_confined_top_storage(), 1e-3, 2e-6);
}

// Relative 1e-4, without allowance: the problem is linear in the heads and
// solved to 1e-9.
TEST(SensitivityDifferences, SteadyConfinedLayerPropertyModel) { expect_sensitivities_match(steady_lpf(), 1e-4, 0.0); }

// A stream's conductance parameter, on both sides of its streambed bottom.
TEST(SensitivityDifferences, SteadyStreamConductanceAboveAndBelowTheStreambed) {
    const RunOutput r = expect_sensitivities_match(steady_lpf_with_stream(), 1e-4, 0.0);
    ASSERT_EQ(r.heads.size(), 1u);
    for (int j = 3; j <= 6; ++j) EXPECT_GT(r.heads[0][50 + j - 1], -5.0);
    EXPECT_LT(r.heads[0][50 + 6], 8.5);
}

namespace {

// The well's cell of the transient two-layer model (layer 2, row 5, column
// 5) below the layer top of -4 in both steps of period 1, above it after the
// well stops; the upper layer partly saturated (below its top of 2)
// throughout.
void expect_the_well_cell_crosses_its_top(const RunOutput& r) {
    ASSERT_EQ(r.heads.size(), 3u);
    const std::size_t well = 48 + 4 * 8 + 4;
    EXPECT_LT(r.heads[0][well], -4.0);
    EXPECT_LT(r.heads[1][well], -4.0);
    EXPECT_GT(r.heads[2][well], -4.0);
    for (const auto& h : r.heads)
        for (std::size_t c = 0; c < 48; ++c) EXPECT_LT(h[c], 2.0);
}

}  // namespace

TEST(SensitivityDifferences, TransientConvertibleLayersCrossingTheirTops) {
    expect_the_well_cell_crosses_its_top(expect_sensitivities_match(transient_lpf(), 1e-3, 2e-6));
}

TEST(SensitivityDifferences, TransientBlockCentredFlowWithStorageBetweenSteps) {
    const RunOutput r = expect_sensitivities_match(transient_bcf(), 1e-3, 2e-6);
    ASSERT_EQ(r.heads.size(), 3u);
    const std::size_t well = 48 + 4 * 8 + 4;
    EXPECT_LT(r.heads[0][well], -4.0);
    EXPECT_GT(r.heads[2][well], -4.0);
}

// --- layer-property flow parameters ---------------------------------------------------

namespace {

// An integer array of 5 rows of 7 values, each row ROW.
std::string rows_of(const std::string& row) {
    std::string t = "INTERNAL 1 (FREE) 0\n";
    for (int i = 0; i < 5; ++i) t += row + "\n";
    return t;
}
const std::string kZone =
    "1\nZ1\nINTERNAL 1 (FREE) 0\n1 1 1 2 2 2 2\n1 1 1 2 2 2 2\n1 1 2 2 2 2 2\n"
    "1 1 2 2 2 2 2\n1 1 2 2 2 2 2\n";
const std::string kMult =
    "2\nM1\nINTERNAL 1.0 (FREE) 0\n1.0 1.2 1.4 0.8 0.9 1.1 1.3\n0.7 1.0 1.5 1.2 0.8 1.0 1.1\n"
    "1.1 0.9 1.0 1.3 1.2 0.6 1.0\n1.0 1.4 0.8 1.0 1.1 1.2 0.9\n1.2 1.0 1.1 0.9 1.0 1.3 1.4\n"
    "MH\nINTERNAL 1.0 (FREE) 0\n1.0 1.5 2.0 1.5 1.0 0.8 0.6\n0.9 1.2 1.8 1.6 1.1 0.9 0.7\n"
    "1.0 1.3 1.7 1.9 1.2 1.0 0.8\n1.1 1.4 1.6 1.5 1.3 1.1 0.9\n1.0 1.2 1.4 1.3 1.2 1.0 1.0\n";

// Three confined layers of 5 x 7 cells of 100 m in one transient period of
// three steps, with a confining bed below layer 1: VKA of layers 1 and 3 the
// vertical conductivity, of layer 2 the anisotropy ratio; the horizontal
// anisotropy an array from a multiplier in layer 1. A well in layer 3 draws
// against specified heads in column 1 and general heads in column 7 of
// layer 1; a barrier parameter runs across rows 1-3 between columns 3 and 4
// of layer 2. Every LPF and the barrier parameter are compared.
Model confined_lpf_parameters() {
    Model m;
    m.set("DIS",
          "3 5 7 1 4 2\n1 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT -2.0\nCONSTANT -12.0\nCONSTANT -22.0\n30.0 3 1.2 TR\n");
    m.set("BAS6", "FREE\n" + rows_of("-1 1 1 1 1 1 1") +
                      "CONSTANT 1\nCONSTANT 1\n-999.0\n"
                      "CONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    m.set("ZONE", kZone);
    m.set("MULT", kMult);
    m.set("LPF",
          "0 -1.0E30 9\n0 0 0\n0 0 0\n-1 -1 -1\n0 1 0\n0 0 0\n"
          "HK_Z HK 5.0 1\n1 NONE Z1 1\n"
          "HK_R HK 3.0 2\n1 M1 Z1 2\n2 M1 ALL\n"
          "HK_3 HK 8.0 1\n3 NONE ALL\n"
          "HANI_A HANI 0.6 3\n1 MH ALL\n2 NONE ALL\n3 NONE ALL\n"
          "VK_13 VK 0.5 2\n1 NONE ALL\n3 M1 ALL\n"
          "VANI_2 VANI 4.0 1\n2 NONE ALL\n"
          "VKCB_1 VKCB 0.01 1\n1 NONE ALL\n"
          "SS_Z SS 2.0E-5 1\n1 NONE Z1 1\n"
          "SS_R SS 1.0E-5 3\n1 NONE Z1 2\n2 M1 ALL\n3 NONE ALL\n"
          "0\n0\n0\n0\n0\n"  // layer 1: HK, HANI, VKA, SS, VKCB
          "0\n0\n0\n0\n"     // layer 2
          "0\n0\n0\n0\n");   // layer 3
    m.set("HFB6", "1 3 0\nHFB_C HFB 0.02 3\n2 1 3 1 4 1.0\n2 2 3 2 4 1.0\n2 3 3 3 4 1.0\n1\nHFB_C\n");
    m.set("WEL", "1 0\n1\n3 3 5 -3000.0\n");
    m.set("GHB", "5 0\n5 0\n1 1 7 -1.0 20.0\n1 2 7 -1.0 20.0\n1 3 7 -1.0 20.0\n1 4 7 -1.0 20.0\n1 5 7 -1.0 20.0\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg("1.0E-9"));
    m.params = {{"HK_Z", 5.0f},   {"HK_R", 3.0f},    {"HK_3", 8.0f},    {"HANI_A", 0.6f},  {"VK_13", 0.5f},
                {"VANI_2", 4.0f}, {"VKCB_1", 0.01f}, {"SS_Z", 2.0e-5f}, {"SS_R", 1.0e-5f}, {"HFB_C", 0.02f}};
    return m;
}

}  // namespace

// Relative 1e-3 and 2e-6 m: the differences of the single-precision forward
// heads carry rounding of a few 1e-7 m, which the perturbation of 1e-3 turns
// into a relative error near 1e-3 where the sensitivities are small.
TEST(SensitivityDifferences, LayerPropertyParametersOfConfinedLayers) {
    expect_sensitivities_match(confined_lpf_parameters(), 1e-3, 2e-6);
}

namespace {

// The two convertible layers of the transient model above with every
// property from parameters: layer 1 takes its vertical conductivity from VK,
// layer 2 from HK over its anisotropy ratio (VANI), both their horizontal
// anisotropy from an array; specific storage in both layers, specific yield
// per layer. A barrier parameter lies across rows in the partly saturated
// layer 1 and beside the well in layer 2, whose head falls through its top
// in period 1 and rises above it again in period 2.
Model convertible_lpf_parameters() {
    Model m = transient_lpf();
    m.set("LPF",
          "0 -1.0E30 8\n1 1\n0 0\n-1 -1\n0 1\n0 0\n"
          "HK_1 HK 5.0 1\n1 NONE ALL\n"
          "HK_2 HK 5.0 1\n2 NONE ALL\n"
          "HANI_A HANI 1.0 2\n1 NONE ALL\n2 NONE ALL\n"
          "VK_1 VK 0.005 1\n1 NONE ALL\n"
          "VANI_2 VANI 1000.0 1\n2 NONE ALL\n"
          "SS_A SS 1.0E-4 2\n1 NONE ALL\n2 NONE ALL\n"
          "SY_1 SY 0.1 1\n1 NONE ALL\n"
          "SY_2 SY 0.05 1\n2 NONE ALL\n"
          "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
    m.set("HFB6",
          "1 4 0\nHFB_V HFB 0.2 4\n1 3 4 4 4 1.0\n2 4 5 4 6 1.0\n2 5 5 5 6 1.0\n2 6 5 6 6 1.0\n"
          "1\nHFB_V\n");
    // The stress parameters keep their values (and are compared again).
    m.params.insert(m.params.end(), {{"HK_1", 5.0f},
                                     {"HK_2", 5.0f},
                                     {"HANI_A", 1.0f},
                                     {"VK_1", 0.005f},
                                     {"VANI_2", 1000.0f},
                                     {"SS_A", 1.0e-4f},
                                     {"SY_1", 0.1f},
                                     {"SY_2", 0.05f},
                                     {"HFB_V", 0.2f}});
    return m;
}

}  // namespace

// Relative 1e-3 and 2e-6 m, as for the stress parameters of the same model:
// the forward heads settle to a few 1e-7 m where the convertible layers make
// the single-precision equations iterate (PCG at 1e-7; at 1e-9 the forward
// model does not converge), which the differences over 2e-3 B turn into
// about 1e-3 of a small sensitivity.
TEST(SensitivityDifferences, LayerPropertyParametersOfConvertibleLayersCrossingTheirTops) {
    expect_the_well_cell_crosses_its_top(expect_sensitivities_match(convertible_lpf_parameters(), 1e-3, 2e-6));
}

namespace {

// One convertible layer of 4 x 4 cells of 100 m (top 10, bottom -10) in one
// hydrogeologic unit whose conductivity is parameter HK_1, under recharge
// that drains to specified heads of 0 in the last column (LAST_ROW false)
// or the last row: every face toward them has a specified-head cell on its
// higher-index side, and the water table of the cells beside them lies in
// the unit, below the top, so that their conductance follows their heads.
Model unit_layer_beside_specified_heads(bool last_row) {
    Model m;
    m.set("DIS", "1 4 4 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT -10.0\n1.0 1 1.0 SS\n");
    std::vector<double> ibound(16, 1.0);
    for (int k = 0; k < 4; ++k) ibound[static_cast<std::size_t>(last_row ? 12 + k : 4 * k + 3)] = -1.0;
    m.set("BAS6", "FREE\n" + array_text(ibound, 4, true) + "-999.0\nCONSTANT 0.0\n");
    m.set("HUF2",
          "0 -1.0E30 1 1 0 0\n1\n0\nU1\nCONSTANT 10.0\nCONSTANT 20.0\nU1 1.0 1.0\n"
          "HK_1 HK 2.0 1\nU1 NONE ALL\n");
    m.set("RCH", "1 0\n1\nCONSTANT 0.002\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg("1.0E-7"));
    m.sensitivity_solver = {"PCG", pcg("1.0E-4", "0.01")};
    m.params = {{"HK_1", 2.0f}};
    return m;
}

}  // namespace

// The head-dependence term of a face between a convertible cell and a
// specified-head cell in the next column or row: the conductance follows the
// convertible cell's head, so the flow to the fixed head depends on it, and
// the sensitivities equal the central differences (to 1.2e-5 here) only
// with that term: left out, they come out 4.7, 5.7 and 9.3 percent too large
// in the three columns or rows from the far side to the specified heads.
TEST(SensitivityDifferences, UnitConductivityOfAConvertibleLayerBesideSpecifiedHeadsInTheNextColumnOrRow) {
    for (const bool last_row : {false, true}) {
        SCOPED_TRACE(last_row ? "specified heads in the last row" : "specified heads in the last column");
        const RunOutput r = expect_sensitivities_match(unit_layer_beside_specified_heads(last_row), 1e-4, 2e-6);
        ASSERT_EQ(r.heads.size(), 1u);
        for (std::size_t c = 0; c < 16; ++c) {
            if (r.ibound[c] < 0) continue;
            EXPECT_GT(r.heads[0][c], 0.0);
            EXPECT_LT(r.heads[0][c], 10.0);
        }
    }
}
