// Sensitivities of particle positions: whole simulations whose sensitivity
// trackings are checked against closed forms of uniform flow and against
// central differences of the forward tracking, B(1 +- 1e-2), with the
// heads solved to a closure of 1e-9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sensitivity/sensitivity_run.hpp"

using namespace stest;

namespace {

constexpr double kStep = 1e-2;

std::string pcg_input() { return "200 60 1\n1.0E-9 1.0E-6 1.0 2 0 0 1.0\n"; }

// A plane of NUMCOL x NUMROW values from VALUE(J, I), row by row.
template <class F>
std::string plane(int numcol, int numrow, F value, bool integer = false) {
    std::vector<double> v;
    for (int I = 1; I <= numrow; ++I)
        for (int J = 1; J <= numcol; ++J) v.push_back(value(J, I));
    return array_text(v, numcol, integer);
}

// The observation point line of NAME at time T (statistics 1, type 0).
std::string point(const std::string& name, double t) { return name + " 1 1 1 0 0 0 1 0 1 0 1 0 " + number(t) + " 1\n"; }

// The text of the model's file of TYPE.
std::string file_of(const Model& m, const std::string& type) {
    for (const auto& f : m.files)
        if (f.first == type) return f.second;
    return "";
}

// The name of point WHICH of path P: "P1A", "P1B", ...
std::string point_name(int p, char which) {
    std::string name(1, 'P');
    name += std::to_string(p);
    name += which;
    return name;
}

// TEXT with its first FROM replaced by TO.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text = text.substr(0, at) + to + text.substr(at + from.size());
    return text;
}

// Every advective-transport entry against the central differences of the
// forward positions of each parameter: within TOL of the difference plus
// the single-precision rounding of the positions (ROUNDING times the
// position). Returns the solved run.
RunOutput expect_position_sensitivities(const Model& m, double tol, double rounding = 2e-6) {
    vtest::Sandbox box;
    const RunOutput solved = m.sensitivities(box);
    EXPECT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
    if (solved.status != 0) return solved;
    const std::size_t ND = solved.obssim.size();
    std::size_t NPE = 0;
    for (const SenParameter& p : m.params) NPE += p.isens > 0 ? 1 : 0;
    EXPECT_EQ(solved.obssens.size(), NPE * ND);
    std::size_t position = 0;
    for (std::size_t p = 0; p < m.params.size(); ++p) {
        if (m.params[p].isens <= 0) continue;
        const CentralRuns runs = central_runs(m, box, p, kStep);
        const RunOutput& plus = runs.plus;
        const RunOutput& minus = runs.minus;
        const double dB = runs.dB;
        EXPECT_EQ(plus.status, 0) << plus.stop_message;
        EXPECT_EQ(minus.status, 0) << minus.stop_message;
        if (plus.obssim.size() != ND || minus.obssim.size() != ND) {
            ADD_FAILURE() << "the forward runs have other observations";
            return solved;
        }
        for (std::size_t n = 0; n < ND; ++n) {
            const double s = solved.obssens[n * NPE + position];
            const double d = (static_cast<double>(plus.obssim[n]) - minus.obssim[n]) / dB;
            const double allowance = rounding * std::fabs(solved.obssim[n]) / std::fabs(dB);
            EXPECT_NEAR(s, d, tol * std::fabs(d) + allowance)
                << m.params[p].name << " entry " << n + 1 << " at " << solved.obssim[n];
        }
        ++position;
    }
    return solved;
}

// Two confined layers (10..0, 0..-10) of 12 x 3 cells of 100 m, heads held
// in columns 1 and 12 at 5 and -5 and linear between them: uniform flow along
// x with the gradient i = 10 / 1100 in both layers, whatever the
// conductivities. HK of both layers is the parameter HK_A (10); porosity
// 0.25. Particles start in layer 1 at x = 250 and in layer 2 at x = 350,
// z = -2.5, and are observed at two times each.
Model uniform_slab() {
    Model m;
    m.set("DIS",
          "2 3 12 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT -10.0\n3000.0 1 1.0 SS\n");
    const std::string ib = plane(
        12, 3, [](int J, int) { return J == 1 || J == 12 ? -1.0 : 1.0; }, true);
    const std::string h = plane(12, 3, [](int J, int) { return 5.0 - (J - 1) * 10.0 / 11.0; });
    m.set("BAS6", "FREE\n" + ib + ib + "-999.0\n" + h + h);
    m.set("LPF",
          "0 -1.0E30 1\n0 0\n0 0\n1.0 1.0\n0 0\n0 0\nHK_A HK 10.0 2\n1 NONE ALL\n2 NONE ALL\n"
          "0\nCONSTANT 10.0\n0\nCONSTANT 10.0\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg_input());
    m.set("OBS", "m 0\n");
    m.set("ADV2",
          "2 4 0 1 1 0.0 0.0\nCONSTANT 0.25\nCONSTANT 0.25\n"
          "2 1 2 3 0.0 0.0 0.0\n" +
              point("A1", 1000.0) + point("A2", 2000.0) + "2 2 2 4 0.25 0.0 0.0\n" + point("B1", 500.0) +
              point("B2", 1500.0) + "0\n");
    m.params = {{"HK_A", 10.0f}};
    return m;
}

}  // namespace

// x = x0 + K i t / n, so dx/dK = i t / n, and y and z do not move: the
// solved sensitivities to 1e-5 relative, and the central differences of
// the forward positions to 1e-3.
TEST(AdvectiveSensitivity, HydraulicConductivityOfAUniformSlabMovesParticlesByTheClosedForm) {
    const RunOutput r = expect_position_sensitivities(uniform_slab(), 1e-3);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.obssens.size(), 12u);
    const double i = 10.0 / 1100.0, n = 0.25;
    const double t[4] = {1000.0, 2000.0, 500.0, 1500.0};
    for (int p = 0; p < 4; ++p) {
        const double dx = i * t[p] / n;
        EXPECT_NEAR(r.obssens[3 * p], dx, 1e-5 * dx) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[3 * p + 1], 0.0, 1e-6 * dx) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[3 * p + 2], 0.0, 1e-6 * dx) << "point " << p + 1;
    }
    EXPECT_NE(r.listing.find(" ADVECTIVE-TRANSPORT OBSERVATION NUMBER   1     PARAMETER #:   1 TYPE: HK  \n"),
              std::string::npos)
        << r.listing;
}

namespace {

// Three confined layers (10..0, 0..-10, -10..-20) of 8 x 6 cells of 100 m,
// heads held at 2 in column 1; every property from parameters (HK of layer
// 1 and of layers 2 and 3, one horizontal anisotropy and one vertical
// conductivity), recharge on layer 1, two general-head parameters (one in
// layer 1, on the top face, one in layer 3, on the bottom face), a river
// and a drain in layer 1 and a well in layer 3. Particles start in the
// cells of each boundary term and in the interior, and are observed before
// they leave their cells, where the velocity field is smooth.
Model boundaries_and_properties() {
    Model m;
    m.set("DIS",
          "3 6 8 1 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT -10.0\nCONSTANT -20.0\n200.0 1 1.0 SS\n");
    const std::string ib = plane(
        8, 6, [](int J, int) { return J == 1 ? -1.0 : 1.0; }, true);
    m.set("BAS6", "FREE\n" + ib + ib + ib + "-999.0\nCONSTANT 2.0\nCONSTANT 2.0\nCONSTANT 2.0\n");
    m.set("LPF",
          "0 -1.0E30 4\n0 0 0\n0 0 0\n-1 -1 -1\n0 0 0\n0 0 0\n"
          "HK_1 HK 5.0 1\n1 NONE ALL\n"
          "HK_23 HK 10.0 2\n2 NONE ALL\n3 NONE ALL\n"
          "HANI_A HANI 0.8 3\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n"
          "VK_A VK 0.5 3\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n"
          "0\n0\n0\n0\n0\n0\n0\n0\n0\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_A RCH 0.002 1\nNONE ALL\n1\nRCH_A\n");
    m.set("GHB",
          "PARAMETER 2 4\n4 0\nG_B GHB 2.0 3\n3 2 8 -3.0 10.0\n3 3 8 -3.0 10.0\n3 4 8 -3.0 10.0\n"
          "G_T GHB 1.0 1\n1 5 6 -1.0 5.0\n0 2\nG_B\nG_T\n");
    m.set("RIV", "PARAMETER 1 2\n2 0\nR_1 RIV 1.0 2\n1 3 4 1.0 20.0 -1.0\n1 3 5 1.0 20.0 -1.0\n0 1\nR_1\n");
    m.set("DRN", "PARAMETER 1 1\n1 0\nD_1 DRN 1.0 1\n1 5 3 -1.0 30.0\n0 1\nD_1\n");
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -500.0 1\n3 4 6 1.0\n0 1\nQ_W\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg_input());
    m.set("OBS", "m 0\n");
    // Each path: the start cell and offsets; two points.
    const char* starts[] = {"1 3 4 0.0 0.0 0.0",  "1 5 3 0.2 -0.1 0.1", "3 3 8 -0.2 0.1 -0.2",
                            "2 3 5 0.0 0.2 -0.2", "1 5 6 0.3 0.0 0.0",  "3 4 5 -0.1 -0.2 0.2"};
    std::string adv = "6 12 0 1 1 0.0 0.0\nCONSTANT 0.25\nCONSTANT 0.2\nCONSTANT 0.3\n";
    for (int p = 0; p < 6; ++p) {
        adv += std::string("2 ") + starts[p] + "\n";
        adv += point(point_name(p + 1, 'A'), 20.0) + point(point_name(p + 1, 'B'), 60.0);
    }
    m.set("ADV2", adv + "0\n");
    m.params = {{"HK_1", 5.0f}, {"HK_23", 10.0f}, {"HANI_A", 0.8f}, {"VK_A", 0.5f}, {"RCH_A", 0.002f},
                {"G_B", 2.0f},  {"G_T", 1.0f},    {"R_1", 1.0f},    {"D_1", 1.0f},  {"Q_W", -500.0f}};
    return m;
}

}  // namespace

// The transverse velocities in layer 2 come from head differences of a few
// 1e-3 m, whose single-precision rounding the forward velocities and so
// the central differences carry: the allowance is 5e-6 of the position
// over the step of the parameter.
TEST(AdvectiveSensitivity, PropertyAndBoundaryParametersMatchCentralDifferences) {
    expect_position_sensitivities(boundaries_and_properties(), 1e-3, 5e-6);
}

namespace {

// The uniform slab with its porosity from the parameter POR_Z of two
// clusters in layer 1, zones 1 (columns 1-6) and 2 (columns 7-12), and
// one in layer 2; the particle of layer 1 runs from zone 1 into zone 2.
Model slab_with_porosity_parameter() {
    Model m = uniform_slab();
    m.set("ZONE", "1\nZ1\n" + plane(
                                  12, 3, [](int J, int) { return J <= 6 ? 1.0 : 2.0; }, true));
    m.set("ADV2", replaced(file_of(m, "ADV2"), "CONSTANT 0.25\nCONSTANT 0.25\n",
                           "PARAMETER 1 0\nPOR_Z PRST 0.25 3\n1 NONE Z1 1\n1 NONE Z1 2\n2 NONE ALL\n"));
    m.params.push_back({"POR_Z", 0.25f});
    return m;
}

}  // namespace

// x = x0 + K i t / n: dx/dn = -(x - x0) / n in both layers, also across
// the zones of the two clusters; to 1e-5 relative, and the central
// differences to 1e-3.
TEST(AdvectiveSensitivity, PorosityOfTwoClustersSlowsParticlesByTheClosedForm) {
    const RunOutput r = expect_position_sensitivities(slab_with_porosity_parameter(), 1e-3);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.obssens.size(), 24u);
    const double x0[4] = {250.0, 250.0, 350.0, 350.0};
    for (int p = 0; p < 4; ++p) {
        const double dx = -(r.obssim[3 * p] - x0[p]) / 0.25;
        EXPECT_NEAR(r.obssens[2 * (3 * p) + 1], dx, 1e-5 * std::fabs(dx)) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[2 * (3 * p + 2) + 1], 0.0, 1e-6 * std::fabs(dx)) << "point " << p + 1;
    }
    // The particle of layer 1 is in zone 2 (x > 600) at its second point.
    EXPECT_GT(r.obssim[3], 600.0f);
}

namespace {

// The ends of a column of four cells: heads held at 10 in the top and -10
// in the bottom cell, with the output control, solver and observation
// files of every model here.
void hold_column_ends(Model& m) {
    m.set("BAS6",
          "FREE\nCONSTANT -1\nCONSTANT 1\nCONSTANT 1\nCONSTANT -1\n-999.0\nCONSTANT 10.0\nCONSTANT 0.0\n"
          "CONSTANT 0.0\nCONSTANT -10.0\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg_input());
    m.set("OBS", "m 0\n");
}

// A column of four 1 x 1 cells (40..30, 30..20, a confining bed 20..15,
// 15..5, 5..-5), heads held at 10 in the top and -10 in the bottom cell:
// VK 1 in every layer and VKCB 0.1 give the flux q = 20 / 80 = 0.25
// downward. Porosity n = 0.25 in the layers (POR_L) and nB = 0.1 in the bed
// (POR_B). The particle starts in layer 2 at z = 27.5 and runs at q / n = 1
// to the bed (7.5), crosses it at q / nB = 2.5 (2 more), and goes on at 1
// in layer 3: observed at 12 (z = 12.5) and 14 (z = 10.5).
Model column_with_bed() {
    Model m;
    m.set("DIS",
          "4 1 1 1 4 2\n0 1 0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 40.0\nCONSTANT 30.0\nCONSTANT 20.0\n"
          "CONSTANT 15.0\nCONSTANT 5.0\nCONSTANT -5.0\n20.0 1 1.0 SS\n");
    hold_column_ends(m);
    m.set("LPF",
          "0 -1.0E30 2\n0 0 0 0\n0 0 0 0\n1.0 1.0 1.0 1.0\n0 0 0 0\n0 0 0 0\n"
          "VK_A VK 1.0 4\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n4 NONE ALL\nVKCB_2 VKCB 0.1 1\n2 NONE ALL\n"
          "CONSTANT 1.0\n0\nCONSTANT 1.0\n0\n0\nCONSTANT 1.0\n0\nCONSTANT 1.0\n0\n");
    m.set("ADV2",
          "1 2 0 1 1 0.0 0.0\nPARAMETER 2 0\nPOR_L PRST 0.25 4\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n"
          "4 NONE ALL\nPOR_B PRCB 0.1 1\n2 NONE ALL\n"
          "2 2 1 1 0.25 0.0 0.0\n" +
              point("C1", 12.0) + point("C2", 14.0) + "0\n");
    m.params = {{"VK_A", 1.0f}, {"VKCB_2", 0.1f}, {"POR_L", 0.25f}, {"POR_B", 0.1f}};
    return m;
}

}  // namespace

// Beyond the bed z = 27.5 - (q / n)(t - b nB / q) - b: dz/dn = -(z - 27.5 +
// b) / n, the displacement in the layers over n, and dz/dnB = b / n, the
// delay of the crossing; the flux parameters act through the crossing time
// too. Closed forms to 1e-4 relative, central differences to 1e-3.
TEST(AdvectiveSensitivity, BedAndLayerPorositiesAcrossAConfiningBed) {
    const RunOutput r = expect_position_sensitivities(column_with_bed(), 1e-3);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.obssim.size(), 6u);
    const double t[2] = {12.0, 14.0};
    for (int p = 0; p < 2; ++p) {
        const double z = 27.5 - (t[p] - 2.0) - 5.0;
        EXPECT_NEAR(r.obssim[3 * p + 2], z, 1e-4) << "point " << p + 1;
        const double dz_dn = -(z - 27.5 + 5.0) / 0.25, dz_dnb = 5.0 / 0.25;
        EXPECT_NEAR(r.obssens[4 * (3 * p + 2) + 2], dz_dn, 1e-4 * std::fabs(dz_dn)) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[4 * (3 * p + 2) + 3], dz_dnb, 1e-4 * dz_dnb) << "point " << p + 1;
    }
}

namespace {

// The listing's record of observation point NAME in the sensitivity
// tracking: the line after "OBS # ... OBS NAME: NAME" in the part after
// the sensitivity header, its three sensitivities.
std::vector<double> printed_sensitivities(const std::string& listing, const std::string& name) {
    const std::size_t from = listing.find("PARTICLE TRACKING LOCATIONS, TIMES, AND SENSITIVITIES:");
    const std::size_t at = listing.find("OBS NAME: " + name, from);
    if (from == std::string::npos || at == std::string::npos) return {};
    const std::size_t line = listing.find('\n', at) + 1;
    // 3I5, 1X, then G12.5 fields each followed by a blank.
    std::vector<double> v;
    for (int k = 0; k < 3; ++k) v.push_back(std::stod(listing.substr(line + 16 + 13 * k, 12)));
    return v;
}

}  // namespace

// A log-transformed parameter stores b times the sensitivities and prints
// ln b times them; with scaled tables, B times the root of the weight of
// the point's X entry, B the alternate scaling factor where the value is
// below it.
TEST(AdvectiveSensitivity, StoredAndPrintedScalesOfTheSensitivities) {
    struct Case {
        const char* what;
        float value;
        int ln;
        float bscal;
        int iscalopt;
        const char* statistic;   // of X, type 0: the variance
        double stored, printed;  // of dx/dK
        const char* header;
    };
    const double i = 10.0 / 1100.0, n = 0.25, t = 1000.0;
    const double plain = i * t / n;
    const std::vector<Case> cases = {
        {"log-transformed, value 2", 2.0f, 1, 1.0f, 0, "1", 2.0 * plain, std::log(2.0) * plain, nullptr},
        {"below the alternate scaling factor, weight 4", 0.5f, 0, 1.0f, 1, "0.25", plain, 2.0 * plain,
         " SENSITIVITIES ARE SCALED USING ALTERNATE SCALING FACTOR\n"},
        {"scaled by B and the weight 4", 2.0f, 0, 1.0f, 1, "0.25", plain, 2.0 * 2.0 * plain,
         "     SENSITIVITIES ARE SCALED BY B*(WT**.5)\n"},
    };
    for (const Case& c : cases) {
        Model m = uniform_slab();
        m.set("OBS", "m " + std::to_string(c.iscalopt) + "\n");
        m.set("ADV2", replaced(file_of(m, "ADV2"), point("A1", 1000.0),
                               "A1 1 1 1 0 0 0 " + std::string(c.statistic) + " 0 1 0 1 0 1000.0 1\n"));
        m.params = {{"HK_A", c.value, 1, c.ln, c.bscal}};
        vtest::Sandbox box;
        const RunOutput r = m.sensitivities(box);
        ASSERT_EQ(r.status, 0) << c.what << r.stop_message << r.listing;
        EXPECT_NEAR(r.obssens[0], c.stored, 1e-5 * c.stored) << c.what;
        const std::vector<double> printed = printed_sensitivities(r.listing, "A1");
        ASSERT_EQ(printed.size(), 3u) << c.what << r.listing;
        EXPECT_NEAR(printed[0], c.printed, 1e-4 * c.printed) << c.what;
        if (c.header != nullptr) {
            EXPECT_NE(r.listing.find(c.header), std::string::npos) << c.what << r.listing;
        }
    }
}

// A particle that stops (here stagnant in the last column, whose outer
// face carries no flow) is projected along its last velocity, and its
// sensitivity along the derivative of that velocity: in column 12 the
// particle enters at x = 1100 with dx/dK = i te / n; there VXP = v and
// DVXP = AX dx/dK + v / K with AX = -v / 100, so at t the projected
// sensitivity is i te / n + DVXP (t - te).
TEST(AdvectiveSensitivity, AProjectedPointMovesAlongTheDerivativeOfItsLastVelocity) {
    Model m = uniform_slab();
    m.set("ADV2", replaced(file_of(m, "ADV2"), point("A2", 2000.0), point("A2", 2800.0)));
    vtest::Sandbox box;
    const RunOutput r = m.sensitivities(box);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    const double K = 10.0, i = 10.0 / 1100.0, n = 0.25, v = K * i / n;
    const double te = 850.0 / v, t = 2800.0;
    const double se = i * te / n;
    const double dvxp = -v / 100.0 * se + v / K;
    EXPECT_NEAR(r.obssim[3], 1100.0 + v * (t - te), 1e-3);
    EXPECT_NEAR(r.obssens[3], se + dvxp * (t - te), 1e-4 * std::fabs(se + dvxp * (t - te)));
    EXPECT_NE(r.listing.find(" PARTICLE STEPPED OUT OF GRID PREMATURELY"), std::string::npos);
}

namespace {

// One convertible layer (top 0, bottom -20) of 12 x 3 cells, heads held at
// 4 in column 1 and -6 in column 12: the heads lie above the top in the
// first columns and below it in the others, so the saturated thicknesses
// of the cells past the crossing follow the heads. HK and recharge from
// parameters, a well beside the path; particles in both parts, observed
// before they leave their cells.
Model convertible_layer() {
    Model m;
    m.set("DIS", "1 3 12 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 0.0\nCONSTANT -20.0\n200.0 1 1.0 SS\n");
    const std::string ib = plane(
        12, 3, [](int J, int) { return J == 1 || J == 12 ? -1.0 : 1.0; }, true);
    m.set("BAS6", "FREE\n" + ib + "-999.0\n" + plane(12, 3, [](int J, int) { return 4.0 - (J - 1) * 10.0 / 11.0; }));
    m.set("LPF", "0 -1.0E30 1\n1\n0\n1.0\n0\n0\nHK_A HK 10.0 1\n1 NONE ALL\n0\nCONSTANT 1.0\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_A RCH 0.001 1\nNONE ALL\n1\nRCH_A\n");
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_W Q -300.0 1\n1 1 7 1.0\n0 1\nQ_W\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg_input());
    m.set("OBS", "m 0\n");
    const char* starts[] = {"1 2 2 0.0 0.1 -0.2", "1 2 4 0.0 -0.2 0.1", "1 2 8 0.0 0.2 0.0", "1 3 10 0.0 0.0 -0.2"};
    std::string adv = "4 8 0 1 1 0.0 0.0\nCONSTANT 0.25\n";
    for (int p = 0; p < 4; ++p) {
        adv += std::string("2 ") + starts[p] + "\n";
        adv += point(point_name(p + 1, 'A'), 40.0) + point(point_name(p + 1, 'B'), 100.0);
    }
    m.set("ADV2", adv + "0\n");
    m.params = {{"HK_A", 10.0f}, {"RCH_A", 0.001f}, {"Q_W", -300.0f}};
    // The sensitivity iterations of convertible layers stop changing only
    // to the single-precision resolution of their right-hand side.
    m.sensitivity_solver = {"PCG", "200 60 1\n1.0E-4 0.01 1.0 2 0 0 1.0\n"};
    return m;
}

// A column of three 1 x 1 cells, the top one convertible (10..0) with a
// drain at 3, then 0..-10 and a held head of 8 in -10..-20: water rises
// into the top cell, whose head lies below its top, and leaves through the
// drain (weak sinks let the particle pass). The saturated thickness of the
// top cell, its vertical gradient and the conductance below it follow the
// head.
Model convertible_column_with_drain() {
    Model m;
    m.set("DIS",
          "3 1 1 1 4 2\n0 0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 10.0\nCONSTANT 0.0\nCONSTANT -10.0\n"
          "CONSTANT -20.0\n100.0 1 1.0 SS\n");
    m.set("BAS6", "FREE\nCONSTANT 1\nCONSTANT 1\nCONSTANT -1\n-999.0\nCONSTANT 5.0\nCONSTANT 5.0\nCONSTANT 8.0\n");
    m.set("LPF",
          "0 -1.0E30 1\n1 0 0\n0 0 0\n1.0 1.0 1.0\n0 0 0\n0 0 0\nVK_A VK 0.1 3\n1 NONE ALL\n2 NONE ALL\n"
          "3 NONE ALL\nCONSTANT 1.0\n0\nCONSTANT 1.0\n0\nCONSTANT 1.0\n0\n");
    m.set("DRN", "PARAMETER 1 1\n1 0\nD_1 DRN 0.05 1\n1 1 1 3.0 1.0\n0 1\nD_1\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg_input());
    m.set("OBS", "m 0\n");
    m.set("ADV2",
          "1 2 0 1 1 0.0 0.0\nCONSTANT 0.25\nCONSTANT 0.25\nCONSTANT 0.25\n"
          "2 1 1 1 -0.4 0.0 0.0\n" +
              point("W1", 5.0) + point("W2", 20.0) + "0\n");
    m.params = {{"VK_A", 0.1f}, {"D_1", 0.05f}};
    m.sensitivity_solver = {"PCG", "200 60 1\n1.0E-6 1.0E-4 1.0 2 0 0 1.0\n"};
    return m;
}

}  // namespace

TEST(AdvectiveSensitivity, ConvertibleLayersWithHeadsAboveAndBelowTheirTops) {
    expect_position_sensitivities(convertible_layer(), 1e-3);
    const RunOutput r = expect_position_sensitivities(convertible_column_with_drain(), 1e-3);
    ASSERT_EQ(r.status, 0);
    // The particle rises in the top cell, below its head.
    EXPECT_GT(r.obssim[5], r.obssim[2]);
}

// The convertible layer under the logarithmic mean of the transmissivities
// (LAYAVG 1) and under the arithmetic mean of the saturated thicknesses
// times the logarithmic mean of the conductivities (LAYAVG 2): the face
// conductances, and so the face flows and the head sensitivities, follow
// the cell heads by those means. Conductivity parameters take no
// sensitivities under these means, so the recharge and the well are the
// parameters; central differences as above, 1e-3 relative plus 2e-6 of the
// position over dB.
TEST(AdvectiveSensitivity, ConvertibleLayerUnderTheLogarithmicMeans) {
    for (const char* layavg : {"1", "2"}) {
        SCOPED_TRACE(std::string("LAYAVG ") + layavg);
        Model m = convertible_layer();
        m.set("LPF",
              replaced(file_of(m, "LPF"), "0 -1.0E30 1\n1\n0\n", std::string("0 -1.0E30 1\n1\n") + layavg + "\n"));
        m.params[0].isens = 0;
        // The single-precision logarithmic means leave the heads cycling
        // within a few 1e-7 m: closure at 1e-6.
        m.set("PCG", "200 60 1\n1.0E-6 1.0E-3 1.0 2 0 0 1.0\n");
        expect_position_sensitivities(m, 1e-3);

        // With HK 10 and 25 in alternate columns the means differ from the
        // harmonic one at every face: the head sensitivities of the
        // recharge against their central differences, 1e-3 relative plus
        // the closure of the two runs (2e-6 m) over dB.
        m.set("LPF", std::string("0 -1.0E30 0\n1\n") + layavg + "\n1.0\n0\n0\n" +
                         plane(12, 3, [](int J, int) { return J % 2 == 1 ? 10.0 : 25.0; }) + "CONSTANT 1.0\n");
        m.params.erase(m.params.begin());
        vtest::Sandbox box;
        const RunOutput solved = m.sensitivities(box);
        ASSERT_EQ(solved.status, 0) << solved.stop_message;
        const CentralRuns runs = central_runs(m, box, 0, kStep);
        ASSERT_EQ(runs.plus.status, 0);
        ASSERT_EQ(runs.minus.status, 0);
        const std::vector<double>& hs = solved.sens.at(0).at(0);
        for (std::size_t n = 0; n < hs.size(); ++n) {
            const double d = (runs.plus.heads.at(0)[n] - runs.minus.heads.at(0)[n]) / runs.dB;
            EXPECT_NEAR(hs[n], d, 1e-3 * std::fabs(d) + 2e-6 / runs.dB) << "cell " << n + 1;
        }
    }
}

namespace {

// The uniform slab under hydrogeologic-unit flow: unit U1 (10..5, K1 20)
// and U2 (5..-10, K2 5) in the two layers (10..0, 0..-10), heads held in
// columns 1 and 12 as before, so the gradient is i in both layers and
// there is no vertical flow. Layer 1 holds 5 m of each unit, layer 2 only
// U2.
Model unit_slab(int IADVHUF) {
    Model m = uniform_slab();
    m.files.erase(std::remove_if(m.files.begin(), m.files.end(), [](const auto& f) { return f.first == "LPF"; }),
                  m.files.end());
    m.set("HUF2",
          "0 -1E30 2 2 0 0\n0 0\n0 0\nU1\nCONSTANT 10\nCONSTANT 5\nU2\nCONSTANT 5\nCONSTANT 15\n"
          "ALL 1.0 1.0\nK1 HK 20.0 1\nU1 NONE ALL\nK2 HK 5.0 1\nU2 NONE ALL\n");
    // The faster particle of layer 1 is observed before it reaches the
    // last column.
    const std::string adv =
        replaced(file_of(m, "ADV2"), "2 4 0 1 1 0.0 0.0\n", "2 4 0 1 1 0.0 0.0 " + std::to_string(IADVHUF) + "\n");
    m.set("ADV2", replaced(adv, point("A2", 2000.0), point("A2", 1500.0)));
    m.params = {{"K1", 20.0f}, {"K2", 5.0f}};
    return m;
}

}  // namespace

// By layer, layer 1 carries T = 5 K1 + 5 K2 over its 10 m: dx/dK1 = dx/dK2
// = 0.5 i t / n there, and in layer 2 dx/dK1 = 0, dx/dK2 = i t / n; to
// 1e-5 relative, and the central differences to 1e-3. By unit the face
// flows of conductance parameters are not differentiated: each such
// parameter is named once in a warning.
TEST(AdvectiveSensitivity, UnitConductivitiesByLayerAndTheWarningByUnit) {
    const RunOutput r = expect_position_sensitivities(unit_slab(0), 1e-3);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.obssens.size(), 24u);
    const double i = 10.0 / 1100.0, n = 0.25;
    const double t[4] = {1000.0, 1500.0, 500.0, 1500.0};
    for (int p = 0; p < 4; ++p) {
        const double full = i * t[p] / n;
        const double d1 = p < 2 ? 0.5 * full : 0.0, d2 = p < 2 ? 0.5 * full : full;
        EXPECT_NEAR(r.obssens[2 * (3 * p)], d1, 1e-5 * full) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[2 * (3 * p) + 1], d2, 1e-5 * full) << "point " << p + 1;
    }

    vtest::Sandbox box;
    const RunOutput u = unit_slab(1).sensitivities(box);
    ASSERT_EQ(u.status, 0) << u.stop_message << u.listing;
    for (const char* name : {"K1", "K2"}) {
        const std::string warning = std::string("TO PARAMETER \"") + name +
                                    std::string(10 - std::string(name).size(), ' ') +
                                    "\" OF TYPE \"HK  \" LEAVE OUT ITS CONDUCTANCE DERIVATIVES AND ARE NOT RESULTS";
        const std::size_t first = u.listing.find(warning);
        EXPECT_NE(first, std::string::npos) << u.listing;
        EXPECT_EQ(u.listing.find(warning, first + 1), std::string::npos) << name;
    }
}

// Tracking by unit in the unit slab with the porosities of the units from
// parameters of type PRST that name them, N1 (0.5) for U1 and N2 (0.25) for
// U2: the particle of layer 1 starts in U1 at z = 7.5, the one of layer 2
// in U2. In its unit a particle moves by x = x0 + K i t / n, so dx/dn =
// -(x - x0) / n for the porosity of its own unit and 0 for the other; to
// 1e-5 relative, and the central differences of the forward positions to
// 1e-3.
TEST(AdvectiveSensitivity, PorosityParametersByUnitSlowTheParticlesOfTheirUnitByTheClosedForm) {
    Model m = unit_slab(1);
    std::string adv = replaced(file_of(m, "ADV2"), "CONSTANT 0.25\nCONSTANT 0.25\n",
                               "PARAMETER 2 0\nN1 PRST 0.5 1\nU1 NONE ALL\nN2 PRST 0.25 1\nU2 NONE ALL\n");
    m.set("ADV2", replaced(adv, "2 1 2 3 0.0 0.0 0.0\n", "2 1 2 3 0.25 0.0 0.0\n"));
    m.params = {{"N1", 0.5f}, {"N2", 0.25f}};
    const RunOutput r = expect_position_sensitivities(m, 1e-3);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.obssens.size(), 24u);
    const double i = 10.0 / 1100.0;
    const double x0[4] = {250.0, 250.0, 350.0, 350.0}, K[4] = {20.0, 20.0, 5.0, 5.0}, n[4] = {0.5, 0.5, 0.25, 0.25};
    const double t[4] = {1000.0, 1500.0, 500.0, 1500.0};
    for (int p = 0; p < 4; ++p) {
        const double x = x0[p] + K[p] * i * t[p] / n[p];
        EXPECT_NEAR(r.obssim[3 * p], x, 1e-5 * x) << "point " << p + 1;
        EXPECT_NEAR(r.obssim[3 * p + 2], p < 2 ? 7.5 : -2.5, 1e-4) << "point " << p + 1;
        const double dx = -(x - x0[p]) / n[p];
        const int own = p < 2 ? 0 : 1;
        EXPECT_NEAR(r.obssens[2 * (3 * p) + own], dx, 1e-5 * std::fabs(dx)) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[2 * (3 * p) + 1 - own], 0.0, 1e-6 * std::fabs(dx)) << "point " << p + 1;
    }
}

namespace {

// One confined layer of 12 x 12 cells of 100 m under hydrogeologic-unit
// flow with rotated anisotropy: K 10 along the principal axis, 2.5 across
// it, the axis turned by 30 degrees (parameter ANG); heads held on the
// border at 100 - x / 100, so the field is linear with gradient i = 0.01
// along x whatever K and the angle, and the pore velocity is (Kxx, Kxy) i
// / n, Kxx = K (c^2 + a s^2), Kxy = K (1 - a) s c.
Model rotated_anisotropy() {
    Model m;
    m.set("DIS", "1 12 12 1 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 10.0\nCONSTANT 0.0\n1000.0 1 1.0 SS\n");
    const std::string ib = plane(
        12, 12, [](int J, int I) { return (J == 1 || J == 12 || I == 1 || I == 12) ? -1.0 : 1.0; }, true);
    m.set("BAS6", "FREE\n" + ib + "-999.0\n" + plane(12, 12, [](int J, int) { return 5.5 - (J - 0.5); }));
    m.set("HUF2", "0 -1E30 1 1 0 0\n0\n0\nAQ\nCONSTANT 10\nCONSTANT 10\nALL 0.25 1.0\nK HK 10.0 1\nAQ NONE ALL\n");
    m.set("LVDA", "1\nANG LVDA 30.0 1\n1 NONE ALL\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", pcg_input());
    m.set("OBS", "m 0\n");
    m.set("ADV2",
          "1 2 0 1 1 0.0 0.0\nCONSTANT 0.2\n2 1 4 3 0.0 0.0 0.0\n" + point("A", 500.0) + point("B", 1000.0) + "0\n");
    m.params = {{"K", 10.0f}, {"ANG", 30.0f}};
    return m;
}

}  // namespace

// The tensor's derivatives are differences over the absolute step of the
// perturbed tensor (one tenth of the value): exact for K, in which the
// tensor is linear, so dx/dK = t (c^2 + a s^2) i / n and dy/dK = t (1 - a)
// s c i / n to 1e-5 relative; for the angle the one-sided difference of
// the tensor over 3 degrees, to 1e-4.
TEST(AdvectiveSensitivity, RotatedAnisotropyDividesByTheStepOfThePerturbedTensor) {
    vtest::Sandbox box;
    const RunOutput r = rotated_anisotropy().sensitivities(box);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    ASSERT_EQ(r.obssens.size(), 8u);
    const double pi = std::acos(-1.0), a = 0.25, i = 0.01, n = 0.2, K = 10.0;
    auto kxx = [&](double deg) {
        const double c = std::cos(deg * pi / 180.0), s = std::sin(deg * pi / 180.0);
        return c * c + a * s * s;
    };
    auto kxy = [&](double deg) { return (1.0 - a) * std::sin(deg * pi / 180.0) * std::cos(deg * pi / 180.0); };
    const double t[2] = {500.0, 1000.0};
    for (int p = 0; p < 2; ++p) {
        const double dxk = t[p] * kxx(30.0) * i / n, dyk = t[p] * kxy(30.0) * i / n;
        EXPECT_NEAR(r.obssens[2 * (2 * p)], dxk, 1e-5 * dxk) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[2 * (2 * p + 1)], dyk, 1e-5 * dyk) << "point " << p + 1;
        const double dxa = t[p] * K * (kxx(33.0) - kxx(30.0)) / 3.0 * i / n;
        const double dya = t[p] * K * (kxy(33.0) - kxy(30.0)) / 3.0 * i / n;
        EXPECT_NEAR(r.obssens[2 * (2 * p) + 1], dxa, 1e-4 * std::fabs(dxa)) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[2 * (2 * p + 1) + 1], dya, 1e-4 * std::fabs(dya)) << "point " << p + 1;
    }
}

// A stream of four reaches along row 2 of layer 1 of the model of boundary
// terms, its conductance the parameter S_1; a particle in a reach's cell
// rises against the leakage through its top face. Only the stream's
// parameter is differenced.
TEST(AdvectiveSensitivity, StreamConductanceMatchesCentralDifferences) {
    Model m = boundaries_and_properties();
    auto reach = [](int j, int r, float flow) {
        char b[96];
        std::snprintf(b, sizeof b, "%5d%5d%5d%5d%5d%15.4f%10.4f%10.4f%10.4f%10.4f\n", 1, 2, j, 1, r,
                      static_cast<double>(flow), 2.5, 10.0, -2.0, 1.0);
        return std::string(b);
    };
    std::string str =
        "PARAMETER 1 4\n         4         1         0         0         0    1.0000         0         0\n"
        "S_1 STR 1.0 4\n";
    for (int r = 1; r <= 4; ++r) str += reach(2 + r, r, r == 1 ? 500.0f : 0.0f);
    m.set("STR", str + "         1         0         0\nS_1\n");
    for (SenParameter& p : m.params) p.isens = 0;
    m.params.push_back({"S_1", 1.0f});
    m.set("ADV2", replaced(file_of(m, "ADV2"), "6 12 0 1 1 0.0 0.0\n", "7 14 0 1 1 0.0 0.0\n"));
    std::string adv = file_of(m, "ADV2");
    adv.insert(adv.rfind("0\n"), "2 1 2 5 0.0 0.1 0.0\n" + point("S7A", 20.0) + point("S7B", 60.0));
    m.set("ADV2", adv);
    const RunOutput r = expect_position_sensitivities(m, 1e-3, 5e-6);
    ASSERT_EQ(r.obssens.size(), 42u);
    // The leakage moves the particle in the reach's cell: its z at the
    // second point changes by about -0.12 per unit of the parameter.
    EXPECT_LT(r.obssens[41], -0.05f);
}

// The path records of a sensitivity tracking: the parameter's number and
// type before each path, then records with the position, the speed, the
// time and the three printed sensitivities.
TEST(AdvectiveSensitivity, PathRecordsOfASensitivityTrackingCarryTheSensitivities) {
    Model m = uniform_slab();
    m.set("ADV2", replaced(file_of(m, "ADV2"), "2 4 0 1 1 0.0 0.0\n", "2 4 60 1 1 0.0 0.0\n"));
    m.extra_entries = {"DATA 60 m.pth REPLACE"};
    vtest::Sandbox box;
    const RunOutput r = m.sensitivities(box);
    ASSERT_EQ(r.status, 0) << r.stop_message << r.listing;
    const std::vector<std::string> pth = lines_of(box.read("m.pth"));
    // The forward tracking's records, then the sensitivity tracking's.
    std::size_t header = 0;
    while (header < pth.size() && pth[header].find("HK") == std::string::npos) ++header;
    ASSERT_LT(header, pth.size()) << box.read("m.pth");
    EXPECT_EQ(pth[header].find_first_not_of(' '), pth[header].find('1'));
    bool found = false;
    const double dx = 10.0 / 1100.0 * 1000.0 / 0.25;
    for (std::size_t l = header; l < pth.size(); ++l) {
        if (pth[l].compare(12, 12, "A1          ") != 0) continue;
        // (I5,'-',I5,1X,A12,3I5,1X, then 8 values E16.8 each and a blank.
        const auto value = [&](int k) { return std::stod(pth[l].substr(40 + 17 * k, 16)); };
        EXPECT_NEAR(value(0), 250.0 + dx * 10.0, 1e-3);  // x
        EXPECT_NEAR(value(4), 1000.0, 1e-3);             // time
        EXPECT_NEAR(value(5), dx, 1e-5 * dx);            // dx/dK
        EXPECT_NEAR(value(6), 0.0, 1e-6 * dx);
        found = true;
    }
    EXPECT_TRUE(found) << box.read("m.pth");
}

// A porosity parameter of all three layers of the model of boundary terms:
// every velocity is a flow over the porosity, so the recharge on the top
// face of layer 1 and the general heads on the top face of layer 1 and the
// bottom face of layer 3, all on the grid's boundary, slow down with the
// rest. Only the porosity parameter is differenced.
TEST(AdvectiveSensitivity, LayerPorosityActsOnTheBoundaryFacesToo) {
    Model m = boundaries_and_properties();
    m.set("ADV2", replaced(file_of(m, "ADV2"), "CONSTANT 0.25\nCONSTANT 0.2\nCONSTANT 0.3\n",
                           "PARAMETER 1 0\nPOR_A PRST 0.25 3\n1 NONE ALL\n2 NONE ALL\n3 NONE ALL\n"));
    for (SenParameter& p : m.params) p.isens = 0;
    m.params.push_back({"POR_A", 0.25f});
    expect_position_sensitivities(m, 1e-3, 5e-6);
}

namespace {

// A column of four 1 x 1 cells (40..30, 30..20, 20..10, 10..0) in one
// hydrogeologic unit whose vertical conductivity is the parameter V (0.5):
// heads held at 10 in the top and -10 in the bottom cell, 30 apart, the
// flux q = 20 V / 30 downward; the particle starts in layer 2 at 27.5 and
// crosses into layer 3.
Model unit_column() {
    Model m;
    m.set("DIS",
          "4 1 1 1 4 2\n0 0 0 0\nCONSTANT 1.0\nCONSTANT 1.0\nCONSTANT 40.0\nCONSTANT 30.0\nCONSTANT 20.0\n"
          "CONSTANT 10.0\nCONSTANT 0.0\n200.0 1 1.0 SS\n");
    hold_column_ends(m);
    m.set("HUF2",
          "0 -1E30 1 2 0 0\n0 0 0 0\n0 0 0 0\nAQ\nCONSTANT 40\nCONSTANT 40\nALL 1.0 0.0\nK HK 1.0 1\n"
          "AQ NONE ALL\nV VK 0.5 1\nAQ NONE ALL\n");
    m.set("ADV2",
          "1 2 0 1 1 0.0 0.0\nCONSTANT 0.25\nCONSTANT 0.25\nCONSTANT 0.25\nCONSTANT 0.25\n"
          "2 2 1 1 0.25 0.0 0.0\n" +
              point("U1", 5.0) + point("U2", 10.0) + "0\n");
    m.params = {{"V", 0.5f}};
    return m;
}

}  // namespace

// z = 27.5 - q t / n with q = 20 V / 30: dz/dV = -(20 / 30) t / n, to 1e-5
// relative through the unit's vertical conductance derivatives, and the
// central differences to 1e-3.
TEST(AdvectiveSensitivity, UnitVerticalConductivityMovesAParticleAcrossLayers) {
    const RunOutput r = expect_position_sensitivities(unit_column(), 1e-3);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.obssens.size(), 6u);
    const double t[2] = {5.0, 10.0};
    for (int p = 0; p < 2; ++p) {
        const double q = 20.0 * 0.5 / 30.0, z = 27.5 - q * t[p] / 0.25, dz = -(20.0 / 30.0) * t[p] / 0.25;
        EXPECT_NEAR(r.obssim[3 * p + 2], z, 1e-4) << "point " << p + 1;
        EXPECT_NEAR(r.obssens[3 * p + 2], dz, 1e-5 * std::fabs(dz)) << "point " << p + 1;
    }
    EXPECT_LT(r.obssim[5], 20.0f);  // in layer 3
}

// --- saved sensitivities against central differences, case by case --------------------------

namespace {

// One case of the table below: a model whose solved sensitivities are held
// against central differences of its forward runs, of the particle
// positions, of the heads of every time step, or both, and closed forms
// where the case has them (the solved run is passed to CLOSED).
struct DifferenceCase {
    const char* what;
    Model model;
    bool positions = true;
    bool heads = false;
    std::function<void(const RunOutput&)> closed = nullptr;
};

// The head closure of the forward runs of these cases.
constexpr double kClosure = 1e-7;

// The solved sensitivities of every parameter of C against the central
// differences D1 of its forward runs at B(1 +- 1e-2): each within 1e-3 of
// D1 plus the reference's own error bound: |D2 - D1|, D2 the difference
// at B(1 +- 2e-2), and the resolution of the forward values over the step
// (the rounding of the single-precision tracking, 1e-6 of a position; for
// heads the closure of the two runs, twice HCLOSE). Heads near 0 and PCG
// closing at 1e-7 let the single-precision heads and positions resolve a
// change of 1 %.
void expect_central_differences(const DifferenceCase& c) {
    SCOPED_TRACE(c.what);
    const Model& m = c.model;
    vtest::Sandbox box;
    const RunOutput solved = m.sensitivities(box);
    ASSERT_EQ(solved.status, 0) << solved.stop_message << solved.listing;
    std::size_t NPE = 0;
    for (const SenParameter& p : m.params) NPE += p.isens > 0 ? 1 : 0;
    std::size_t position = 0;
    for (std::size_t p = 0; p < m.params.size(); ++p) {
        if (m.params[p].isens <= 0) continue;
        const std::string name = m.params[p].name;
        const CentralRuns near = central_runs(m, box, p, kStep), far = central_runs(m, box, p, 2.0 * kStep);
        for (const RunOutput* r : {&near.plus, &near.minus, &far.plus, &far.minus})
            ASSERT_EQ(r->status, 0) << name << r->stop_message << r->listing;
        // RESOLUTION: what the forward values can show, over the step.
        auto expect = [&](double s, double a1, double b1, double a2, double b2, double resolution,
                          const std::string& where) {
            const double d1 = (a1 - b1) / near.dB, d2 = (a2 - b2) / far.dB;
            EXPECT_NEAR(s, d1, 1e-3 * std::fabs(d1) + std::fabs(d2 - d1) + resolution / std::fabs(near.dB))
                << name << " " << where << " (differences " << d1 << " and " << d2 << ")";
        };
        if (c.positions) {
            const std::size_t ND = solved.obssim.size();
            ASSERT_EQ(near.plus.obssim.size(), ND);
            for (std::size_t n = 0; n < ND; ++n)
                expect(solved.obssens[n * NPE + position], near.plus.obssim[n], near.minus.obssim[n],
                       far.plus.obssim[n], far.minus.obssim[n], 1e-6 * std::fabs(solved.obssim[n]),
                       "entry " + std::to_string(n + 1));
        }
        if (c.heads) {
            ASSERT_EQ(near.plus.heads.size(), solved.heads.size());
            for (std::size_t n = 0; n < solved.heads.size(); ++n)
                for (std::size_t cell = 0; cell < solved.ibound.size(); ++cell)
                    if (solved.ibound[cell] != 0)
                        expect(solved.sens[n][position][cell], near.plus.heads[n][cell], near.minus.heads[n][cell],
                               far.plus.heads[n][cell], far.minus.heads[n][cell], 2.0 * kClosure,
                               "step " + std::to_string(n + 1) + " cell " + std::to_string(cell + 1));
        }
        ++position;
    }
    if (c.closed) c.closed(solved);
}

// The solver of these cases: heads closed to HCLOSE (kClosure for the
// forward runs). Under convertible
// layers a sensitivity solve iterates on terms of its own previous iterate
// and settles only to the single-precision resolution of its right-hand
// side: there the sensitivity run takes HCLOSE 1e-4 and RCLOSE 0.01 (a
// sensitivity criterion is the flow criterion over 100 |B|).
std::string fine_pcg(const char* HCLOSE = "1.0E-7", const char* RCLOSE = "1.0E-6") {
    return std::string("200 60 1\n") + HCLOSE + " " + RCLOSE + " 1.0 2 0 0 1.0\n";
}
std::pair<std::string, std::string> sensitivity_pcg() { return {"PCG", fine_pcg("1.0E-4", "0.01")}; }

// The column with a confining bed, its points at t = 8.5, inside the bed
// (the particle reaches it at 7.5 and leaves it at 9.5), and at 12, beyond
// it.
Model column_observed_in_bed() {
    Model m = column_with_bed();
    m.set("PCG", fine_pcg());
    m.set("ADV2",
          replaced(file_of(m, "ADV2"), point("C1", 12.0) + point("C2", 14.0), point("C1", 8.5) + point("C2", 12.0)));
    return m;
}

// The column with a bed under recharge: the top cell takes recharge
// (parameter RCH_C, 0.1), the bottom one is held at 0, so the flux is R
// everywhere; layer porosity 0.3, bed porosity 0.1. The particle of layer
// 2 (z = 27.5) reaches the bed at 7.5 nL / R = 22.5 and crosses it in 5 nB
// / R = 5: observed at 25, inside the bed, and at 30, beyond it.
Model recharged_column_with_bed() {
    Model m = column_with_bed();
    m.set("BAS6",
          "FREE\nCONSTANT 1\nCONSTANT 1\nCONSTANT 1\nCONSTANT -1\n-999.0\nCONSTANT 0.0\nCONSTANT 0.0\n"
          "CONSTANT 0.0\nCONSTANT 0.0\n");
    m.set("PCG", fine_pcg());
    m.set("DIS", replaced(file_of(m, "DIS"), "20.0 1 1.0 SS", "40.0 1 1.0 SS"));
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_C RCH 0.1 1\nNONE ALL\n1\nRCH_C\n");
    m.set("ADV2",
          "1 2 0 1 1 0.0 0.0\nCONSTANT 0.3\nCONSTANT 0.3\nCONSTANT 0.1\nCONSTANT 0.3\nCONSTANT 0.3\n"
          "2 2 1 1 0.25 0.0 0.0\n" +
              point("R1", 25.0) + point("R2", 30.0) + "0\n");
    m.params = {{"VK_A", 1.0f, 0}, {"VKCB_2", 0.1f, 0}, {"RCH_C", 0.1f}};
    return m;
}

// Two layers of 12 x 3 cells of 100 m under hydrogeologic-unit flow: the
// top layer (4..-8) convertible, the one below (-8..-18) confined; unit U1
// (4 to -2, K 20) holds the water table, unit U2 (-2 to -18, K 5, vertical
// anisotropy 10) lies below it. Heads held at 0.5 and -0.5 in the first
// and last columns of both layers; recharge (RCH_U) raises the water table
// of the top layer into a mound and drives its vertical flow, little of
// which leaves downward, so that the vertical velocity falls from the top
// of the saturated part to near 0 at its bottom; a well (Q_U) in the top
// layer. Tracking by unit (IADVHUF 1) or by layer (0);
// particles of the top layer start in U1 below the water table and in U2,
// one starts in layer 2, and each is observed before it leaves its cell.
Model convertible_units(int IADVHUF) {
    Model m;
    m.set("DIS",
          "2 3 12 1 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 4.0\nCONSTANT -8.0\n"
          "CONSTANT -18.0\n1000.0 1 1.0 SS\n");
    const std::string ib = plane(
        12, 3, [](int J, int) { return J == 1 || J == 12 ? -1.0 : 1.0; }, true);
    const std::string h = plane(12, 3, [](int J, int) { return 0.5 - (J - 1) / 11.0; });
    m.set("BAS6", "FREE\n" + ib + ib + "-999.0\n" + h + h);
    m.set("HUF2",
          "0 -1E30 2 2 0 0\n1 0\n0 0\nU1\nCONSTANT 4\nCONSTANT 6\nU2\nCONSTANT -2\nCONSTANT 16\n"
          "U1 1.0 1.0\nU2 1.0 10.0\nK1 HK 20.0 1\nU1 NONE ALL\nK2 HK 5.0 1\nU2 NONE ALL\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_U RCH 1.0E-3 1\nNONE ALL\n1\nRCH_U\n");
    m.set("WEL", "PARAMETER 1 1\n1 0\nQ_U Q -4.0 1\n1 2 8 1.0\n0 1\nQ_U\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", fine_pcg());
    m.set("OBS", "m 0\n");
    const char* starts[] = {"1 2 3 0.3 0.1 0.4", "1 1 4 -0.2 0.0 0.4", "1 3 8 0.35 0.0 -0.4", "2 2 4 0.0 0.0 0.0"};
    std::string adv = "4 8 0 1 1 0.0 0.0 " + std::to_string(IADVHUF) + "\n";
    adv += "CONSTANT 0.25\nCONSTANT 0.2\n";  // by layer the two layers, by unit U1 and U2
    for (int p = 0; p < 4; ++p) {
        adv += std::string("2 ") + starts[p] + "\n";
        adv += point(point_name(p + 1, 'A'), 100.0) + point(point_name(p + 1, 'B'), 250.0);
    }
    m.set("ADV2", adv + "0\n");
    m.params = {{"RCH_U", 1.0e-3f}, {"Q_U", -4.0f}};
    m.sensitivity_solver = sensitivity_pcg();
    return m;
}

// One row of 12 cells of 100 m in a block-centred layer of type 1 (HY 10,
// bottom -20, specific yield 0.1; its top at 5 plays no part), heads held
// at 1 and -1 in the end columns; recharge (RCH_B) and a well (Q_B, column
// 7). A steady first period, in which particles from columns 3 and 10 run
// toward the well, then a transient period of four steps in which a second
// well (column 4) draws the heads down from step to step. As a layer of
// type 3 (storage coefficient 1e-4 above the top, specific yield 0.1 below
// it) its top lies at 0, so that the thickness follows the head only in
// the cells whose head is below it.
Model block_centred_row(int type = 1) {
    Model m;
    m.set("DIS", std::string("1 1 12 2 4 2\n0\nCONSTANT 100.0\nCONSTANT 100.0\n") +
                     (type == 1 ? "CONSTANT 5.0\n" : "CONSTANT 0.0\n") +
                     "CONSTANT -20.0\n"
                     "1000.0 1 1.0 SS\n40.0 4 1.5 TR\n");
    m.set("BAS6",
          "FREE\nINTERNAL 1 (FREE) 0\n-1 1 1 1 1 1 1 1 1 1 1 -1\n-999.0\n"
          "INTERNAL 1.0 (FREE) 0\n1 0.8 0.6 0.4 0.2 0 0 -0.2 -0.4 -0.6 -0.8 -1\n");
    m.set("BCF6", type == 1 ? "0 -1.0E30 0 1.0 1 0\n1\nCONSTANT 1.0\nCONSTANT 0.1\nCONSTANT 10.0\n"
                            : "0 -1.0E30 0 1.0 1 0\n3\nCONSTANT 1.0\nCONSTANT 1.0E-4\nCONSTANT 10.0\nCONSTANT 0.1\n");
    m.set("RCH", "PARAMETER 1\n1 0\nRCH_B RCH 5.0E-4 1\nNONE ALL\n1\nRCH_B\n-1\n");
    m.set("WEL", "PARAMETER 1 1\n2 0\nQ_B Q -100.0 1\n1 1 7 1.0\n0 1\nQ_B\n1 1\n1 1 4 -60.0\nQ_B\n");
    m.set("OC", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    m.set("PCG", fine_pcg());
    m.set("OBS", "m 0\n");
    // A head at the end keeps the sensitivity run from ending with the
    // tracking period.
    m.set("HOB", "1 0 0\n1.0 1.0\nEND 1 1 7 2 39.9 0.0 0.0 0.0 1.0 1 1\n");
    m.set("ADV2",
          "2 4 0 1 1 0.0 0.0\nCONSTANT 0.25\n"
          "2 1 1 3 0.0 0.0 0.0\n" +
              point("B1", 300.0) + point("B2", 700.0) + "2 1 1 10 0.0 0.0 0.2\n" + point("B3", 300.0) +
              point("B4", 700.0) + "0\n");
    m.params = {{"RCH_B", 5.0e-4f}, {"Q_B", -100.0f}};
    m.sensitivity_solver = sensitivity_pcg();
    return m;
}

// The convertible layer of layer-property flow (harmonic mean) with HK 10
// and 100 in alternating columns (parameters HK_10 and HK_100 by zone),
// recharge and a well; the heads held at 1 and -1, so that they lie near 0,
// above the top in the first columns and below it in the others.
Model contrasting_convertible_layer() {
    Model m = convertible_layer();
    const std::string ib = plane(
        12, 3, [](int J, int) { return J == 1 || J == 12 ? -1.0 : 1.0; }, true);
    m.set("BAS6", "FREE\n" + ib + "-999.0\n" + plane(12, 3, [](int J, int) { return 1.0 - (J - 1) * 2.0 / 11.0; }));
    m.set("PCG", fine_pcg());
    m.set("ZONE", "1\nZA\n" + plane(
                                  12, 3, [](int J, int) { return J % 2 == 1 ? 1.0 : 2.0; }, true));
    m.set("LPF",
          "0 -1.0E30 2\n1\n0\n1.0\n0\n0\nHK_10 HK 10.0 1\n1 NONE ZA 1\nHK_100 HK 100.0 1\n1 NONE ZA 2\n"
          "0\nCONSTANT 1.0\n");
    m.params = {{"HK_10", 10.0f}, {"HK_100", 100.0f}, {"RCH_A", 0.001f}, {"Q_W", -300.0f}};
    return m;
}

}  // namespace

// Saved sensitivities of positions and heads are the derivatives of what
// the program simulates: inside a confining bed, tracking by unit through
// a convertible layer, block-centred and unit-flow convertible layers, and
// a convertible layer of strongly contrasting conductivity.
TEST(AdvectiveSensitivity, SavedSensitivitiesEqualCentralDifferencesCaseByCase) {
    std::vector<DifferenceCase> cases;
    // Inside the bed z = 20 - (q / nB)(t - 7.5 nL / q): dz/dnL = 7.5 / nB =
    // 75 and dz/dnB = q (t - 7.5) / nB^2 = 25 at t = 8.5.
    cases.push_back(
        {"a particle observed inside a confining bed", column_observed_in_bed(), true, false, [](const RunOutput& r) {
             EXPECT_NEAR(r.obssens[4 * 2 + 2], 75.0, 75.0 * 1e-4);
             EXPECT_NEAR(r.obssens[4 * 2 + 3], 25.0, 25.0 * 1e-4);
         }});
    // Inside the bed under recharge z = 20 - R t / nB + 7.5 nL / nB:
    // dz/dR = -t / nB = -250 at t = 25.
    cases.push_back({"a particle observed inside a confining bed under recharge", recharged_column_with_bed(), true,
                     false, [](const RunOutput& r) { EXPECT_NEAR(r.obssens[2], -250.0, 250.0 * 1e-4); }});
    cases.push_back({"tracking by unit through a convertible layer", convertible_units(1)});
    cases.push_back({"a block-centred layer of type 1, steady then transient", block_centred_row(), true, true});
    cases.push_back({"a block-centred layer of type 3, its top among the heads", block_centred_row(3), true, true});
    cases.push_back({"tracking by layer under unit flow with a convertible layer", convertible_units(0)});
    cases.push_back(
        {"a convertible layer of HK 10 and 100 in alternating columns", contrasting_convertible_layer(), true, true});
    for (const DifferenceCase& c : cases) expect_central_differences(c);
}
