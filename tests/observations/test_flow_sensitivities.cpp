// Sensitivities of the flow observations at drains, drain returns, rivers,
// streams, general-head boundaries and constant heads (also under rotated
// anisotropy) against central finite differences of the simulated
// equivalents (two forward runs at B(1 +- 1e-3), 1e-2 under rotated
// anisotropy); the identities of the head terms, the matching of a parameter's entries to
// the observed cells, and the two run-time errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "observations/flow_world.hpp"
#include "observations/observation_differences.hpp"
#include "sensitivity/sen1huf2_vd.hpp"
#include "sensitivity/sensitivity_run.hpp"

using namespace stest;

namespace {

std::string pcg() { return "200 60 1\n1.0E-9 1.0E-6 1.0 2 0 0 1.0\n"; }

// Two confined layers of 5 x 7 cells of 100 m in two transient periods of
// two steps each. The specified heads of column 1 (a CHD parameter) drain
// toward general heads in column 7; a well in the lower layer, recharge,
// drains, a drain with return flow and two river reaches, one of them above
// the heads (its head stays below the bottom of its bed), and a stream. The
// drain
// parameter has an instance per period and covers two of the three cells of
// its group; the third is a drain at a specified-head cell.
Model boundary_model() {
    Model m;
    m.set("DIS",
          "2 5 7 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT -10.0\n10.0 2 1.0 TR\n10.0 2 1.0 TR\n");
    m.set("BAS6", "FREE\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 1.0\nCONSTANT 1.0\n");
    m.set("LPF",
          "0 -1.0E30 0\n0 0\n0 0\n1.0 1.0\n0 0\n0 0\n"
          "CONSTANT 5.0\nCONSTANT 1.0\nCONSTANT 1.0E-4\n"
          "CONSTANT 5.0\nCONSTANT 1.0\nCONSTANT 1.0E-4\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg());
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -200.0 1\n2 3 5 1.0\n0 1\nQ_W\n0 1\nQ_W\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_A RCH 0.001 1\nNONE ALL\n1\nRCH_A\n1\nRCH_A\n");
    m.set("DRN",
          "PARAMETER 1 4\n3 0\nD_1 DRN 1.0 2 INSTANCES 2\nA\n1 2 5 -1.0 50.0\n1 4 5 -1.0 50.0\n"
          "B\n1 2 5 -1.0 20.0\n1 4 5 -1.0 80.0\n1 1\n1 3 1 -0.5 40.0\nD_1 A\n1 1\n1 3 1 -0.5 40.0\nD_1 B\n");
    m.set("RIV", "PARAMETER 1 2\n2 0\nR_1 RIV 1.0 2\n1 2 3 0.0 30.0 -2.0\n1 4 3 4.0 30.0 3.0\n0 1\nR_1\n0 1\nR_1\n");
    m.set("GHB", "PARAMETER 1 2\n2 0\nG_E GHB 2.0 2\n1 1 7 -3.0 10.0\n1 5 7 -3.0 10.0\n0 1\nG_E\n0 1\nG_E\n");
    m.set("DRT", "2 0 1 1 RETURNFLOW\nD_R DRT 1.0 1\n1 3 6 -1.5 50.0 1 1 2 0.4\n0 1\nD_R\n0 1\nD_R\n");
    std::string chd = "PARAMETER 1 5\n5\nCH_W CHD 1.0 5\n";
    for (int i = 1; i <= 5; ++i) chd += "1 " + std::to_string(i) + " 1 1.0 1.0\n";
    m.set("CHD", chd + "0 1\nCH_W\n0 1\nCH_W\n");
    // A stream of one segment along row 5, columns 2 to 4, whose reaches are
    // parameter S_1 (conductance factors 10, 10 and 5): 500 enter reach 1,
    // so that no reach runs dry, and the heads stay above the bottoms of the
    // beds, so no reach's leakage is limited.
    auto reach = [](int j, int r, float flow, float factor) {
        char b[96];
        std::snprintf(b, sizeof b, "%5d%5d%5d%5d%5d%15.4f%10.4f%10.4f%10.4f%10.4f\n", 1, 5, j, 1, r,
                      static_cast<double>(flow), 2.0, static_cast<double>(factor), -6.0, -5.0);
        return std::string(b);
    };
    m.set("STR",
          "PARAMETER 1 3\n         3         1         0         0         0    1.0000         0         0\n"
          "S_1 STR 1.0 3\n" +
              reach(2, 1, 500.0f, 10.0f) + reach(3, 2, 0.0f, 10.0f) + reach(4, 3, 0.0f, 5.0f) +
              "         1         0         0\nS_1\n         1         0         0\nS_1\n");
    m.set("OBS", "NONE 0\n");
    // Observation times inside steps (2.5 and 17.5) and at the end of one.
    auto observations = [](const std::string& prefix) {
        return prefix + "_1 1 2.5 -10.0 1.0 0 1\n" + prefix + "_2 2 7.5 -10.0 1.0 0 1\n" + prefix +
               "_3 2 5.0 -10.0 1.0 0 1\n";
    };
    m.set("DROB", "1 3 3\n1.0 1.0 0\n3 3\n" + observations("DR") + "1 2 5 1.0\n1 4 5 0.5\n1 3 1 1.0\n");
    // The reach below its bed has a group of its own.
    m.set("RVOB",
          "2 2 6\n1.0 1.0 0\n3 1\n" + observations("RV") + "1 2 3 1.0\n3 1\n" + observations("RB") + "1 4 3 1.0\n");
    m.set("GBOB", "1 2 3\n1.0 1.0 0\n3 2\n" + observations("GB") + "1 1 7 1.0\n1 5 7 1.0\n");
    m.set("DTOB", "1 1 3\n1.0 1.0 0\n3 1\n" + observations("DT") + "1 3 6 1.0\n");
    // The stream group: segment and reach of each cell, the last at half.
    m.set("STOB", "1 3 3\n1.0 1.0 0\n3 3\n" + observations("ST") + "1 1 1.0\n1 2 1.0\n1 3 0.5\n");
    m.set("CHOB", "1 5 3\n1.0 1.0 0\n3 5\n" + observations("CH") +
                      "1 1 1 1.0\n1 2 1 1.0\n1 3 1 1.0\n"
                      "1 4 1 1.0\n1 5 1 1.0\n");
    m.params = {{"D_1", 1.0f},    {"R_1", 1.0f},     {"G_E", 2.0f, 1, 1}, {"D_R", 1.0f},
                {"Q_W", -200.0f}, {"RCH_A", 0.001f}, {"CH_W", 1.0f},      {"S_1", 1.0f}};
    return m;
}

}  // namespace

// Every boundary parameter, the well, the recharge and the specified heads
// against the differences of the equivalents, 1e-4 relative: conductance
// parameters through the matched entries of their active instance, the
// others through the head terms, and the drain at a specified-head cell
// through the specified head's own derivative. The general-head parameter
// is log-transformed: its stored value is b times the derivative.
TEST(FlowSensitivities, BoundaryParametersMatchDifferences) {
    const RunOutput r = expect_observation_sensitivities_match(boundary_model(), 1e-4);
    // The heads are in the ranges the model is built for: the drains and the
    // lower river reach above their bottoms, the upper reach below its bed.
    ASSERT_FALSE(r.heads.empty());
    const std::vector<double>& h = r.heads.back();
    auto head = [&](int K, int I, int J) { return h[static_cast<std::size_t>(((K - 1) * 5 + (I - 1)) * 7 + (J - 1))]; };
    EXPECT_GT(head(1, 2, 5), -1.0);
    EXPECT_GT(head(1, 3, 6), -1.5);
    EXPECT_GT(head(1, 2, 3), -2.0);
    EXPECT_LT(head(1, 4, 3), 3.0);
    for (int J = 2; J <= 4; ++J) EXPECT_GT(head(1, 5, J), -6.0) << "stream reach in column " << J;
}

namespace {

// Constant-head observations at the times of a period of 30 days in two
// steps: inside each step and at its end.
std::string constant_head_observations(const std::string& prefix) {
    return prefix + "_1 1 7.5 -10.0 1.0 0 1\n" + prefix + "_2 1 22.5 -10.0 1.0 0 1\n" + prefix +
           "_3 1 30.0 -10.0 1.0 0 1\n";
}

// Output control, the solver and the observation file of the constant-head
// models.
void output_solver_and_observations(Model& m) {
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg());
    m.set("OBS", "NONE 0\n");
}

// The general heads in column 6 of layer 1 of the 4 x 6 unit-flow models,
// and their two constant-head groups: column 1 of layer 1, and (2, 2, 3).
void unit_model_boundaries_and_observations(Model& m) {
    m.set("GHB", "4 0\n4 0\n1 1 6 5.0 20.0\n1 2 6 5.0 20.0\n1 3 6 5.0 20.0\n1 4 6 5.0 20.0\n");
    output_solver_and_observations(m);
    m.set("CHOB", "2 5 6\n1.0 1.0 0\n3 4\n" + constant_head_observations("CL") +
                      "1 1 1 1.0\n1 2 1 1.0\n1 3 1 1.0\n1 4 1 1.0\n3 1\n" + constant_head_observations("CM") +
                      "2 2 3 1.0\n");
}

// An integer or real array of 5 rows of 7 values given row by row.
std::string rows5(const std::string& head, const std::vector<std::string>& rows) {
    std::string t = head + "\n";
    for (const std::string& r : rows) t += r + "\n";
    return t;
}

// Three confined layers of 5 x 7 cells of 100 m with a confining bed below
// layer 1, in one transient period of two steps. Specified heads fill column
// 1 of layer 1 (one group) and stand at one cell of layer 2, (2, 3, 4), with
// a higher head (the other group); a well in layer 3 draws against them and
// general heads in column 7. Layer 1's HK is one parameter of two clusters
// whose zones split rows 1-3 of column 1 from their neighbours in column 2;
// layer 2's vertical conductivity follows its HK (VKA its anisotropy).
// Barriers stand on the face of the constant-head cell (1, 1, 1) toward
// column 2 and of (2, 3, 4) toward column 5; those of the barrier parameter
// on the faces of (1, 2, 1) and (1, 3, 1) toward column 2.
Model constant_head_lpf_model() {
    Model m;
    m.set("DIS",
          "3 5 7 1 4 2\n1 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT -2.0\nCONSTANT -12.0\nCONSTANT -22.0\n30.0 2 1.0 TR\n");
    const std::vector<std::string> chd_column(5, "-1 1 1 1 1 1 1");
    m.set("BAS6", "FREE\n" + rows5("INTERNAL 1 (FREE) 0", chd_column) +
                      rows5("INTERNAL 1 (FREE) 0",
                            {"1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 -1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1"}) +
                      "CONSTANT 1\n-999.0\nCONSTANT 1.0\n" +
                      rows5("INTERNAL 1.0 (FREE) 0",
                            {"1 1 1 1 1 1 1", "1 1 1 1 1 1 1", "1 1 1 3 1 1 1", "1 1 1 1 1 1 1", "1 1 1 1 1 1 1"}) +
                      "CONSTANT 1.0\n");
    m.set("ZONE", "1\n" + rows5("Z1\nINTERNAL 1 (FREE) 0",
                                {"1 2 2 2 2 2 2", "1 2 2 2 2 2 2", "1 2 2 2 2 2 2", "1 1 2 2 2 2 2", "1 1 2 2 2 2 2"}));
    m.set("MULT", "2\n" +
                      rows5("M1\nINTERNAL 1.0 (FREE) 0", {"1.0 1.2 1.4 0.8 0.9 1.1 1.3", "0.7 1.0 1.5 1.2 0.8 1.0 1.1",
                                                          "1.1 0.9 1.0 1.3 1.2 0.6 1.0", "1.0 1.4 0.8 1.0 1.1 1.2 0.9",
                                                          "1.2 1.0 1.1 0.9 1.0 1.3 1.4"}) +
                      rows5("MH\nINTERNAL 1.0 (FREE) 0", {"1.0 1.5 2.0 1.5 1.0 0.8 0.6", "0.9 1.2 1.8 1.6 1.1 0.9 0.7",
                                                          "1.0 1.3 1.7 1.9 1.2 1.0 0.8", "1.1 1.4 1.6 1.5 1.3 1.1 0.9",
                                                          "1.0 1.2 1.4 1.3 1.2 1.0 1.0"}));
    m.set("LPF",
          "0 -1.0E30 8\n0 0 0\n0 0 0\n-1 -1 -1\n0 1 0\n0 0 0\n"
          "HK_Z HK 5.0 2\n1 NONE Z1 1\n1 M1 Z1 2\n"
          "HK_R HK 3.0 1\n2 M1 ALL\n"
          "HK_3 HK 8.0 1\n3 NONE ALL\n"
          "HANI_A HANI 0.6 3\n1 MH ALL\n2 NONE ALL\n3 NONE ALL\n"
          "VK_13 VK 0.5 2\n1 NONE ALL\n3 M1 ALL\n"
          "VANI_2 VANI 4.0 1\n2 NONE ALL\n"
          "VKCB_1 VKCB 0.01 1\n1 NONE ALL\n"
          "SS_A SS 1.0E-5 3\n1 NONE ALL\n2 M1 ALL\n3 NONE ALL\n"
          "0\n0\n0\n0\n0\n"  // layer 1: HK, HANI, VKA, SS, VKCB
          "0\n0\n0\n0\n"     // layer 2
          "0\n0\n0\n0\n");   // layer 3
    m.set("HFB6",
          "1 2 2\nHFB_C HFB 0.02 2\n1 2 1 2 2 1.0\n1 3 1 3 2 0.5\n1 1 1 1 2 0.01\n2 3 4 3 5 0.02\n"
          "1\nHFB_C\n");
    m.set("WEL", "1 0\n1\n3 3 5 -3000.0\n");
    m.set("GHB", "5 0\n5 0\n1 1 7 -1.0 20.0\n1 2 7 -1.0 20.0\n1 3 7 -1.0 20.0\n1 4 7 -1.0 20.0\n1 5 7 -1.0 20.0\n");
    output_solver_and_observations(m);
    m.set("CHOB", "2 6 6\n1.0 1.0 0\n3 5\n" + constant_head_observations("CL") +
                      "1 1 1 1.0\n1 2 1 1.0\n1 3 1 1.0\n1 4 1 1.0\n1 5 1 1.0\n3 1\n" +
                      constant_head_observations("CM") + "2 3 4 1.0\n");
    m.params = {{"HK_Z", 5.0f},   {"HK_R", 3.0f},    {"HK_3", 8.0f},    {"HANI_A", 0.6f}, {"VK_13", 0.5f, 1, 1},
                {"VANI_2", 4.0f}, {"VKCB_1", 0.01f}, {"SS_A", 1.0e-5f}, {"HFB_C", 0.02f}};
    return m;
}

// Two confined layers of 4 x 6 cells of 100 m under hydrogeologic-unit flow
// in one transient period of two steps, with three units across the layer
// boundary at -2: U1 (10 to 2, its vertical anisotropy 2), U2 (2 to -8, its
// HANI and VANI parameters, both decaying with depth) and U3 (-8 to -20, its
// VK a parameter). Specified heads fill column 1 of layer 1 and stand at
// (2, 2, 3) with a higher head; a well in layer 2 draws against them and
// general heads in column 6.
Model constant_head_huf_model() {
    Model m;
    m.set("DIS",
          "2 4 6 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT -2.0\n"
          "CONSTANT -20.0\n30.0 2 1.0 TR\n");
    m.set("BAS6",
          "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n"
          "INTERNAL 1 (FREE) 0\n1 1 1 1 1 1\n1 1 -1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n-999.0\n"
          "CONSTANT 7.0\nINTERNAL 1.0 (FREE) 0\n7 7 7 7 7 7\n7 7 9 7 7 7\n7 7 7 7 7 7\n7 7 7 7 7 7\n");
    m.set("HUF2",
          "0 -1.0E30 3 6 0 0\n0 0\n0 0\n"
          "U1\nCONSTANT 10.0\nCONSTANT 8.0\nU2\nCONSTANT 2.0\nCONSTANT 10.0\n"
          "U3\nCONSTANT -8.0\nCONSTANT 12.0\n"
          "U1 1.0 2.0\nU2 1.0 1.0\nU3 1.0 0\n"
          "HK_A HK 5.0 2\nU1 NONE ALL\nU2 NONE ALL\n"
          "HK_B HK 2.0 1\nU3 NONE ALL\n"
          "HANI_2 HANI 0.7 1\nU2 NONE ALL\n"
          "VK_B VK 0.5 1\nU3 NONE ALL\n"
          "VANI_2 VANI 3.0 1\nU2 NONE ALL\n"
          "SS_A SS 1.0E-4 3\nU1 NONE ALL\nU2 NONE ALL\nU3 NONE ALL\n");
    m.set("KDEP", "1 0\nKDEP_A KDEP 0.02 1\nU2 NONE ALL\n");
    m.set("WEL", "1 0\n1\n2 3 5 -600.0\n");
    unit_model_boundaries_and_observations(m);
    m.params = {{"HK_A", 5.0f},   {"HK_B", 2.0f},    {"HANI_2", 0.7f},       {"VK_B", 0.5f},
                {"VANI_2", 3.0f}, {"SS_A", 1.0e-4f}, {"KDEP_A", 0.02f, 1, 1}};
    return m;
}

// Two confined layers of 4 x 6 cells (DELR 100, DELC 80) under
// hydrogeologic-unit flow with rotated anisotropy, in one transient period
// of two steps. Each layer is one unit (U1 above -2, U2 below), so that an
// "HK  " parameter scales every tensor of its layer by one factor and the
// corner solutions do not change: its derivatives are exact. Both units
// have a horizontal anisotropy of 0.4, turned by angles from 23 to 82
// degrees across the grid (an "LVDA" parameter over a multiplier array).
// U1 takes its vertical conductivity from a "VK  " parameter, U2 from HK
// over a "VANI" parameter; U2's anisotropy is an "HANI" parameter.
// Specified heads fill column 1 of layer 1 and stand at (2, 2, 3) with a
// higher head; a well parameter in layer 2 draws against them and general
// heads in column 6. Specific storage is listed but not solved (the rotated
// scheme has no storage derivatives). The well changes no tensor: its
// constant-head flow derivatives are the nine-point flows of its head
// sensitivities, which solve the nine-point system like the heads.
Model constant_head_lvda_model() {
    Model m;
    m.set("DIS",
          "2 4 6 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 80.0\nCONSTANT 10.0\nCONSTANT -2.0\n"
          "CONSTANT -20.0\n30.0 2 1.0 TR\n");
    m.set("BAS6",
          "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n-1 1 1 1 1 1\n"
          "INTERNAL 1 (FREE) 0\n1 1 1 1 1 1\n1 1 -1 1 1 1\n1 1 1 1 1 1\n1 1 1 1 1 1\n-999.0\n"
          "CONSTANT 7.0\nINTERNAL 1.0 (FREE) 0\n7 7 7 7 7 7\n7 7 9 7 7 7\n7 7 7 7 7 7\n7 7 7 7 7 7\n");
    m.set("HUF2",
          "0 -1.0E30 2 6 0 0\n0 0\n0 0\n"
          "U1\nCONSTANT 10.0\nCONSTANT 12.0\nU2\nCONSTANT -2.0\nCONSTANT 18.0\n"
          "U1 0.4 0\nU2 0.4 1.0\n"
          "HK_1 HK 5.0 1\nU1 NONE ALL\nHK_2 HK 2.0 1\nU2 NONE ALL\n"
          "VK_1 VK 0.5 1\nU1 NONE ALL\nVANI_2 VANI 3.0 1\nU2 NONE ALL\n"
          "HANI_2 HANI 0.4 1\nU2 NONE ALL\n"
          "SS_A SS 1.0E-4 2\nU1 NONE ALL\nU2 NONE ALL\n");
    std::vector<double> angles;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 6; ++j) angles.push_back(10.0 + 10.0 * j + 3.0 * i);
    m.set("MULT", "1\nMA\n" + array_text(angles, 6));
    m.set("LVDA", "1\nANG LVDA 1.0 2\n1 MA ALL\n2 MA ALL\n");
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -600.0 1\n2 3 5 1.0\n0 1\nQ_W\n");
    unit_model_boundaries_and_observations(m);
    // The parameters that do not change the corner solutions are solved.
    m.params = {{"HK_1", 5.0f},   {"HK_2", 2.0f},      {"VK_1", 0.5f},       {"VANI_2", 3.0f},
                {"Q_W", -600.0f}, {"HANI_2", 0.4f, 0}, {"SS_A", 1.0e-4f, 0}, {"ANG", 1.0f, 0}};
    // The iterations of the nine-point correction in the sensitivity solves
    // stop changing at the single-precision resolution of the right-hand
    // side, a few 1e-6.
    m.sensitivity_solver = {"PCG", "200 60 1\n1.0E-6 1.0E-6 1.0 2 0 0 1.0\n"};
    return m;
}

}  // namespace

// The constant-head flows under layer-property parameters: horizontal and
// vertical conductance derivatives per cluster, across barriers, of the
// cell's layer and of the layers above and below; storage through the head
// terms alone; VK_13 log-transformed. The barrier parameter changes the
// conductance of the constant-head faces its barriers lie on, beside the
// head terms.
TEST(FlowSensitivities, ConstantHeadFlowsMatchDifferencesOfLayerPropertyParameters) {
    expect_observation_sensitivities_match(constant_head_lpf_model(), 1e-4);
}

// The same under hydrogeologic-unit parameters, depth decay among them
// (log-transformed).
TEST(FlowSensitivities, ConstantHeadFlowsMatchDifferencesOfUnitParameters) {
    expect_observation_sensitivities_match(constant_head_huf_model(), 1e-4);
}

// Under rotated anisotropy the horizontal flows of the equivalents are the
// nine-point flows, so their derivatives are those of the nine-point flows:
// through the tensors for "HK  ", through the head sensitivities alone for
// "VK  " and "VANI", whose vertical conductance derivatives enter at the
// faces to the other layer, and for the well. The well's head
// sensitivities solved with the five-point operator alone missed its rows
// by 8 to 14 percent. The forward heads carry about 1e-6 m of
// rounding from the nine-point correction of the single-precision
// right-hand side, so the differences take steps of 1e-2 relative
// (truncation near 2e-5 relative) and the comparison allows 1e-4 relative
// plus 2e-3 of flow. The five-point faces in place of the nine-point flows
// miss every row by 1 to 150 percent.
TEST(FlowSensitivities, ConstantHeadFlowsUnderRotatedAnisotropyMatchDifferences) {
    expect_observation_sensitivities_match(constant_head_lvda_model(), 1e-4, 2e-3, 1e-2);
}

namespace {

// The program's services with the relative step of the perturbed tensor of
// the sensitivity solves under rotated anisotropy set by the test.
class TensorStepServices : public WatchingServices {
public:
    using WatchingServices::WatchingServices;
    static inline float step = 0.1f;
    void SEN1HUF2VDFM(Simulation& s) override { vld::SEN1HUF2VDFM(s, step); }
};

}  // namespace

// The angle and a horizontal anisotropy change the corner solutions, whose
// derivatives the sensitivity process takes from a perturbed tensor of step
// 0.1 B (for the angle of this model, up to 8 degrees): the derivatives of
// the constant-head flows miss the central differences (steps 1e-2
// relative) by a few percent, root mean square over the observations, and
// with smaller steps the miss shrinks in proportion to the step. The
// five-point conductances in place of the nine-point flows miss the angle's
// by some 25 percent at any step.
TEST(FlowSensitivities, ConstantHeadFlowsUnderRotatedAnisotropyFollowTheTensorStep) {
    Model m = constant_head_lvda_model();
    for (SenParameter& p : m.params) p.isens = p.name == "ANG" || p.name == "HANI_2" ? 1 : 0;
    const float steps[3] = {0.1f, 0.02f, 0.01f};
    double miss[3][2] = {};
    vtest::Sandbox box;
    ObservationDifferences d;
    for (int run = 0; run < 3; ++run) {
        TensorStepServices::step = steps[run];
        const RunOutput solved = m.sensitivities<TensorStepServices>(box);
        ASSERT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
        const std::size_t ND = solved.obssim.size();
        if (run == 0) d = observation_differences(m, box, ND, 0.0, 1e-2);
        ASSERT_EQ(d.NPE, 2u);
        ASSERT_EQ(solved.obssens.size(), 2 * ND);
        for (std::size_t position = 0; position < 2; ++position) {
            double misses = 0.0, values = 0.0;
            for (std::size_t n = 0; n < ND; ++n) {
                const double e = solved.obssens[n * 2 + position] - d.at(position, n);
                misses += e * e;
                values += d.at(position, n) * d.at(position, n);
            }
            ASSERT_GT(values, 0.0);
            miss[run][position] = std::sqrt(misses / values);
        }
    }
    TensorStepServices::step = 0.1f;
    for (std::size_t position = 0; position < 2; ++position) {
        SCOPED_TRACE(m.params[d.parameter[position]].name);
        EXPECT_LT(miss[0][position], 0.05);
        EXPECT_GT(miss[2][position] / miss[1][position], 0.4) << miss[1][position] << " " << miss[2][position];
        EXPECT_LT(miss[2][position] / miss[1][position], 0.6) << miss[1][position] << " " << miss[2][position];
    }
}

// Under block-centred flow the derivatives of constant-head flows cannot be
// formed: the first step with a constant-head observation writes the message
// to the global and the error file (once per cell), and the run ends through
// the error stop, which keeps the error file.
TEST(FlowSensitivities, ConstantHeadsUnderBlockCentredFlowStop) {
    Model m;
    m.set("DIS", "1 3 4 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n");
    m.set("BAS6", "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1\n-1 1 1 1\n1 1 1 1\n-999.0\nCONSTANT 1.0\n");
    m.set("BCF6", "0 -1E30 0 0 0 0\n0\nCONSTANT 1.0\nCONSTANT 500.0\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg());
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -100.0 1\n1 3 4 1.0\n0 1\nQ_W\n");
    m.set("OBS", "NONE 0\n");
    m.set("CHOB", "1 2 1\n1.0 1.0 0\n1 2\nCH_1 1 0.0 50.0 1.0 0 1\n1 1 1 1.0\n1 2 1 1.0\n");
    m.params = {{"Q_W", -100.0f}};
    vtest::Sandbox box;
    const RunOutput r = m.sensitivities(box);
    EXPECT_NE(r.status, 0);
    const std::vector<std::string> message = {
        "", " SENSITIVITIES FOR FLOW OBSERVATIONS AT BOUNDARIES REPRESENTED AS CONSTANT-HEAD",
        " ARE NOT SUPPORTED FOR SELECTED FLOW PACKAGE -- STOP EXECUTION (SOBS1BAS6FFLWDR)"};
    EXPECT_TRUE(has_lines(r.listing, message)) << r.listing;
    ASSERT_TRUE(box.exists("vldnerr.p00"));
    const std::string errors = box.read("vldnerr.p00");
    EXPECT_TRUE(has_lines(errors, message)) << errors;
    // Once per cell of the observation.
    std::vector<std::string> twice = message;
    twice.insert(twice.end(), message.begin(), message.end());
    EXPECT_TRUE(has_lines(errors, twice)) << errors;
    EXPECT_EQ(r.obssens.size(), 1u);
    if (!r.obssens.empty()) {
        EXPECT_EQ(r.obssens[0], 0.0f);
    }
}

namespace {

// A world with one sensitivity parameter at position 1 (table index 1, of
// type TYPE and value 2.5), HSENS and LN reserved before the observation
// files are read (the caller sets LN after allocation).
void sensitivity_world(otest::FlowWorld& w, const char* type) {
    w.sim.drv.HSENS = w.sim.Z.reserve(w.sim.NUMCELL);
    w.sim.drv.LN = w.sim.IX.reserve(1);
    w.sim.drv.NPE = 1;
    w.sim.drv.NPLIST = 1;
    w.sim.drv.ISENPOS = 1;
    w.sim.par.SENORDER[1] = 1;
    w.sim.par.PARVALUE[1] = 2.5f;
    w.sim.par.PARTYP[1] = type;
}

}  // namespace

// A parameter of another package gives a stream observation exactly the
// head terms -C x s of its reaches (times factor), none for a reach without
// inflow that loses to the aquifer, and the conductance term alone below the
// bed (0 here: the parameter scales no conductance); with LN 1, b times that.
TEST(FlowSensitivities, StreamHeadTermsOfAnotherParameter) {
    for (const int ln : {0, 1}) {
        SCOPED_TRACE(ln);
        otest::FlowWorld w(4, 3, 1);
        sensitivity_world(w, "Q   ");
        w.setup_flows(w.obs_file(), "",
                      {{slot::STOB, "1 3 1\n1.0 1.0 0\n1 3\nS1 1 0.0 -5.0 1.0 0 1\n1 1 1.0\n1 2 0.5\n2 1 1.0\n"}},
                      {slot::STR});
        w.sim.IX.at(w.sim.drv.LN) = ln;
        OBS1BAS6DR(w.sim);
        // Reaches: stage, conductance, bottom, top, inflow, leakage; the
        // third has no inflow and loses to the aquifer.
        std::vector<float> values(33, 0.0f);
        auto reach = [&](int L, float stage, float C, float bottom, float top, float in, float leak) {
            float* v = values.data() + 11 * (L - 1);
            v[1] = stage, v[2] = C, v[3] = bottom, v[4] = top, v[9] = in, v[10] = leak;
        };
        reach(1, 12.0f, 3.0f, 8.0f, 9.0f, 10.0f, 2.0f);
        reach(2, 11.0f, 2.0f, 8.0f, 9.0f, 10.0f, 1.0f);
        reach(3, 10.0f, 4.0f, 9.0f, 9.5f, 0.0f, 1.0f);
        const std::vector<std::int32_t> ids = {1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 1, 2, 1, 2, 1};
        w.head(1, 1, 1) = 11.0;
        w.head(1, 1, 2) = 7.0;  // below the bottom of the bed of reach 2
        w.head(1, 1, 3) = 9.0;
        w.sim.HSENS()[w.cell(1, 1, 1)] = 0.3;
        w.sim.HSENS()[w.cell(1, 1, 2)] = 0.7;
        w.sim.HSENS()[w.cell(1, 1, 3)] = 0.9;
        w.flow_step(1, [&] { OBS1STR6DR(w.sim, StreamList{values.data(), ids.data(), 3, 3}); });
        const float expected = static_cast<float>(-3.0 * 0.3) * (ln > 0 ? 2.5f : 1.0f);
        EXPECT_FLOAT_EQ(w.sim.X.at(w.sim.obs.loc.OBSSENS), expected);
    }
}

// A drain parameter's active instance covers the first cell of the group:
// that cell gets its factor and the head and conductance terms, the other
// the head term alone; a cell the drains do not hold then sets IFAIL and
// writes its two lines, and the walk ends there.
TEST(FlowSensitivities, DrainMatchingAndACellNotFound) {
    otest::FlowWorld w(4, 3, 1);
    sensitivity_world(w, "DRN ");
    const std::string drob =
        "2 3 2\n1.0 1.0 0\n1 2\nD1 1 0.0 -5.0 1.0 0 1\n1 1 1 1.0\n1 1 2 2.0\n"
        "1 1\nD2 1 0.0 -5.0 1.0 0 1\n1 3 3 1.0\n";
    w.setup_flows(w.obs_file(), "", {{slot::DROB, drob}}, {slot::DRN});
    OBS1BAS6DR(w.sim);
    // Two active entries (conductance 5 and 3), then the parameter's
    // definition of cell (1, 1, 1) with factor 2.
    otest::TestList drn{5};
    drn.add({1, 1, 1, 10.0f, 5.0f});
    drn.add({1, 1, 2, 10.0f, 3.0f});
    drn.add({1, 1, 1, 10.0f, 2.0f});
    w.sim.par.PARSPAN[1][1] = 3;
    w.sim.par.PARSPAN[1][2] = 3;
    w.sim.par.PARSPAN[1][3] = 1;
    w.sim.par.PARSTATE[1] = 1;
    w.head(1, 1, 1) = 12.0;
    w.head(1, 1, 2) = 11.0;
    w.sim.HSENS()[w.cell(1, 1, 1)] = 0.5;
    w.sim.HSENS()[w.cell(1, 1, 2)] = 0.25;
    const std::size_t before = w.listing().size();
    ASSERT_TRUE(
        w.sim.io
            .open(w.sim.run.IUERRF, w.box.path("errors"), FileStatus::Replace, FileForm::Formatted, FileAction::Write)
            .ok);
    w.flow_step(1, [&] {
        OBS1BAS6IQ(w.sim);
        OBS1DRN6DR(w.sim, drn.view(2));
    });
    w.sim.io.close(w.sim.run.IUERRF);
    EXPECT_EQ(w.qcell(5, 1), 2.0f);
    EXPECT_EQ(w.qcell(5, 2), 0.0f);
    EXPECT_EQ(w.iqgrp(2, 1), 1);
    const float first = static_cast<float>(-5.0 * 0.5) + 2.0f * (10.0f - 12.0f);
    const float second = static_cast<float>(-3.0 * 0.25);
    EXPECT_FLOAT_EQ(w.sim.X.at(w.sim.obs.loc.OBSSENS), first + 2.0f * second);
    EXPECT_EQ(w.sim.IFAIL, 1);
    EXPECT_NE(
        w.listing_from(before).find(" CELL #    3 OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS#    2 ID=D2          "
                                    " NOT FOUND IN CELLS LISTED FOR\nDRAIN PACKAGE -- STOP EXECUTION (OBS1DRN6DR)\n"),
        std::string::npos)
        << w.listing_from(before);
    EXPECT_EQ(
        w.box.read("errors"),
        " CELL #    3 OF HEAD-DEP. BOUNDARY GAIN OR LOSS OBS#    2 ID=D2           NOT FOUND IN CELLS LISTED FOR\n"
        "DRAIN PACKAGE -- STOP EXECUTION (OBS1DRN6DR)\n");
}
