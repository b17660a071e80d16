// End-to-end runs of the executable with lakes: stages against closed forms
// for a lake over a storage-free aquifer cell tied to a general head, a
// steady stage balancing the lake's budget, the volume of a lake in an
// aquifer closing its water balance step by step, the aquifer budget
// closing with the lake seepage, and the shipped example.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/budget_file.hpp"
#include "support/printed_output.hpp"
#include "support/sandbox.hpp"
#include "surfacewater/printed_tables.hpp"

namespace {

// A model of block-centred flow with the PCG solver, a lake file and the
// packages given; heads saved to unit 30 and budgets to unit 40 as the
// output control asks.
struct Model {
    vtest::Sandbox box;
    std::string dis, bas, bcf, oc, lak;
    std::string pcg = "200 30 1\n1.0E-6 1.0E-3 1.0 2 0 0 1.0\n";
    std::vector<std::pair<std::string, std::string>> packages;
    std::string listing;
    vtest::RunResult result;

    void run(bool with_flow = true) {
        std::string nam =
            "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nOC 14 m.oc\nPCG 15 m.pcg\nLAK 16 m.lak\n"
            "DATA(BINARY) 30 m.hds REPLACE\nDATA(BINARY) 40 m.cbc REPLACE\n";
        if (with_flow) nam += "BCF6 13 m.bcf\n";
        int unit = 20;
        for (const auto& [type, text] : packages) {
            nam += type + " " + std::to_string(unit++) + " m." + type + "\n";
            box.write("m." + type, text);
        }
        box.write("m.nam", nam);
        box.write("m.dis", dis);
        box.write("m.bas", bas);
        box.write("m.bcf", bcf);
        box.write("m.oc", oc);
        box.write("m.pcg", pcg);
        box.write("m.lak", lak);
        result = box.run({"m.nam"});
        listing = box.read("m.lst");
    }
    std::vector<std::vector<float>> heads(int numcol, int numrow) const {
        return vtest::head_records(box.path("m.hds"), numcol, numrow);
    }
};

// Output control that saves the heads (and with BUDGET prints and saves the
// budget) at every step of the periods.
std::string every_step(const std::vector<int>& steps, bool budget) {
    std::string oc = "HEAD SAVE UNIT 30\nCOMPACT BUDGET AUXILIARY\n";
    for (std::size_t p = 0; p < steps.size(); ++p)
        for (int s = 1; s <= steps[p]; ++s) {
            oc += "PERIOD " + std::to_string(p + 1) + " STEP " + std::to_string(s) + "\n  SAVE HEAD\n";
            if (budget) oc += "  PRINT BUDGET\n  SAVE BUDGET\n";
        }
    return oc;
}

// --- a lake over one storage-free aquifer cell tied to a general head ----------------

// The lake cell (100 x 100 m) lies in layer 1 over the aquifer cell of
// layer 2, joined by a vertical conductance Cv = 1000 to the cell of layer 3,
// whose only other connection is a general head h0 = 42 of conductance
// Cg = 1000; both cells are free of storage, and their heads stay above the
// lakebed at 40. The lakebed leakance 0.01 gives
// Cl = 100, so the lake sees the series conductance C of the three.
// Precipitation 0.002, evaporation 0.001, runoff 50 and withdrawal 20 give
// the net inflow I = (P - E) A + R - W = 40.
constexpr double A = 1.0e4, H0 = 42.0, I_NET = 40.0, S0 = 45.0;
constexpr double C = 1.0 / (1.0 / 100.0 + 1.0 / 1000.0 + 1.0 / 1000.0);

void single_cell_lake(Model& m, double theta, double length, int steps, bool steady,
                      const std::vector<std::pair<std::string, std::string>>& more_packages = {}) {
    m.dis =
        "3 1 1 1 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 40.0\nCONSTANT 30.0\n"
        "CONSTANT 0.0\n" +
        std::to_string(length) + " " + std::to_string(steps) + " 1.0 " + (steady ? "SS" : "TR") + "\n";
    m.bas = "FREE\nCONSTANT 0\nCONSTANT 1\nCONSTANT 1\n-999.0\nCONSTANT 45.0\nCONSTANT 42.0\nCONSTANT 42.0\n";
    const std::string storage = steady ? "" : "CONSTANT 0.0\n";
    m.bcf = "0 -1.0E30 0 1.0 1 0\n0 0 0\nCONSTANT 1.0\n" + storage + "CONSTANT 100.0\nCONSTANT 0.001\n" + storage +
            "CONSTANT 100.0\nCONSTANT 0.1\n" + storage + "CONSTANT 100.0\n";
    m.oc = every_step({steps}, false);
    m.lak = "1 0\n" + std::to_string(theta) + (steady ? " 50 0.0001\n" : "\n") + std::to_string(S0) +
            (steady ? " 41 60" : "") +
            "\n1 0 0\nCONSTANT 1\nCONSTANT 0\nCONSTANT 0\nCONSTANT 0.01\nCONSTANT 0.01\n"
            "CONSTANT 0.01\n0\n0.002 0.001 50 20\n";
    m.packages = {{"GHB", "1 0\n1\n3 1 1 42.0 1000.0\n"}};
    m.packages.insert(m.packages.end(), more_packages.begin(), more_packages.end());
    m.run();
}

// The stages of the lake cell, step by step, from the head file.
std::vector<double> lake_stages(const Model& m) {
    std::vector<double> s;
    const auto h = m.heads(1, 1);
    for (std::size_t r = 0; r < h.size(); r += 3) s.push_back(h[r][0]);
    return s;
}

double weighted_recurrence(double S, double theta, double dt) {
    const double k = dt * C / A;
    return (S * (1.0 - (1.0 - theta) * k) + dt * (I_NET + C * H0) / A) / (1.0 + theta * k);
}

double exact_stage(double t) {
    const double s_inf = H0 + I_NET / C;
    return s_inf + (S0 - s_inf) * std::exp(-C * t / A);
}

}  // namespace

TEST(LakeRuns, TransientStagesFollowTheWeightedUpdateOfTheLakeBalance) {
    for (const double theta : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(theta);
        Model m;
        single_cell_lake(m, theta, 200.0, 10, false);
        ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
        const auto stages = lake_stages(m);
        ASSERT_EQ(stages.size(), 10u);
        double S = S0;
        for (std::size_t n = 0; n < stages.size(); ++n) {
            S = weighted_recurrence(S, theta, 20.0);
            // Stages are single precision; the solver closes heads to 1e-6.
            EXPECT_NEAR(stages[n], S, 2e-4) << "step " << n + 1;
        }
    }
}

TEST(LakeRuns, AdaptiveStepsCarryTheStageFromStepToStepInTheFirstPeriod) {
    // Ten nominal steps of 20 days; adaptive steps take the nominal first
    // step, then steps of 5 days. The steps that end at days 25, 30 and 35
    // carry the step number 1 as the first did, and each starts from the
    // stage the step before left, as every later step does.
    Model m;
    single_cell_lake(m, 0.5, 200.0, 10, false, {{"ATS", "0 100\n5.0 5.0 1.0 2.0\n"}});
    m.oc = "HEAD SAVE UNIT 30\nPERIOD 1 STEP 10\n  SAVE HEAD\n";
    m.run();
    ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
    const auto stages = lake_stages(m);
    ASSERT_FALSE(stages.empty());
    double S = weighted_recurrence(S0, 0.5, 20.0);
    for (int n = 0; n < 36; ++n) S = weighted_recurrence(S, 0.5, 5.0);
    // Stages are single precision; the solver closes heads to 1e-6.
    EXPECT_NEAR(stages.back(), S, 2e-4);
}

TEST(LakeRuns, TransientStagesApproachTheExponentialToTheOrderOfTheirWeighting) {
    struct Case {
        double theta;
        double order;
    };
    for (const Case c : {Case{1.0, 1.0}, Case{0.5, 2.0}}) {
        SCOPED_TRACE(c.theta);
        std::vector<double> errors;
        for (const int steps : {5, 10, 20}) {
            Model m;
            single_cell_lake(m, c.theta, 200.0, steps, false);
            ASSERT_EQ(m.result.status, 0) << m.result.screen;
            errors.push_back(std::fabs(lake_stages(m).back() - exact_stage(200.0)));
        }
        // Halving the step divides the error by 2 to the order, within 15 %.
        for (std::size_t k = 0; k + 1 < errors.size(); ++k) {
            const double observed = std::log2(errors[k] / errors[k + 1]);
            EXPECT_NEAR(observed, c.order, 0.15 * c.order) << errors[k] << " " << errors[k + 1];
        }
    }
}

TEST(LakeRuns, SteadyStageBalancesTheNetInflowAgainstTheSeriesConductance) {
    Model m;
    single_cell_lake(m, 0.5, 1.0, 1, true);
    ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
    const auto stages = lake_stages(m);
    ASSERT_EQ(stages.size(), 1u);
    EXPECT_NEAR(stages[0], H0 + I_NET / C, 1e-4);
    EXPECT_NE(m.listing.find("ALL LAKES CONVERGED TO STEADY-STATE AFTER"), std::string::npos);
}

TEST(LakeRuns, ALakeWithoutAnInternalFlowPackageStopsTheRun) {
    Model m;
    single_cell_lake(m, 0.5, 1.0, 1, true);
    m.run(false);
    EXPECT_NE(m.result.status, 0);
    // The name file's check comes before the lake's own ("LAK Package
    // requires BCF, LPF, or HUF", left to a name file without a solver).
    EXPECT_NE(m.listing.find("\" LISTS A SOLVER BUT NO FLOW PACKAGE: A SIMULATION USES EXACTLY ONE OF THE TYPES BCF6, "
                             "LPF AND HUF2 -- STOP EXECUTION (GLO1BAS6CK)\n"),
              std::string::npos)
        << m.listing;
}

TEST(LakeRuns, AnUnreadableLakeRecordEndsTheRunWithItsMessageInTheListing) {
    Model m;
    single_cell_lake(m, 0.5, 1.0, 1, true);
    m.lak.replace(m.lak.find("1 0 0\n"), 6, "1 x 0\n");
    m.run();
    EXPECT_NE(m.result.status, 0);
    EXPECT_NE(m.listing.find(" ERROR READING RECORD 4 FOR STRESS PERIOD 1 OF THE LAK FILE ON UNIT  16"),
              std::string::npos)
        << m.listing;
    EXPECT_NE(m.listing.find(" LINE: 1 x 0\n"), std::string::npos);
}

// --- a lake in an aquifer: water balances of the lake and of the aquifer -------------

namespace {

// A 5 x 5 grid of 100 m cells, two layers: the lake fills the 3 x 3 centre
// of layer 1 (bed at 40, stage 44), the upper layer is convertible, the
// lower confined. General heads at 42 along the western and eastern edges of
// layer 2; recharge 0.001 to the highest active cell of each column; the
// packages of `more` (type and text) besides.
void lake_in_aquifer(Model& m, const std::vector<std::pair<std::string, std::string>>& more = {}) {
    m.dis =
        "2 5 5 2 4 2\n0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 40.0\nCONSTANT 0.0\n"
        "1.0 1 1.0 SS\n50.0 5 1.2 TR\n";
    m.bas =
        "FREE\nINTERNAL 1 (FREE) 0\n1 1 1 1 1\n1 0 0 0 1\n1 0 0 0 1\n1 0 0 0 1\n1 1 1 1 1\nCONSTANT 1\n-999.0\n"
        "CONSTANT 43.0\nCONSTANT 43.0\n";
    m.bcf =
        "40 -1.0E30 0 1.0 1 0\n1 0\nCONSTANT 1.0\nCONSTANT 0.1\nCONSTANT 5.0\nCONSTANT 0.002\n"
        "CONSTANT 1.0E-4\nCONSTANT 200.0\n";
    // The upper layer's conductances follow its heads in single precision.
    m.pcg = "200 30 1\n1.0E-5 1.0E-3 1.0 2 0 0 1.0\n";
    m.oc = every_step({1, 5}, true);
    std::string ghb = "10 40\n10\n";
    for (int i = 1; i <= 5; ++i)
        ghb += "2 " + std::to_string(i) + " 1 42.0 50.0\n2 " + std::to_string(i) + " 5 42.0 50.0\n";
    ghb += "-1\n";
    m.packages = {{"GHB", ghb}, {"RCH", "3 40\n1\nCONSTANT 0.001\n-1\n"}};
    m.packages.insert(m.packages.end(), more.begin(), more.end());
    m.lak =
        "1 40\n0.5 50 0.0001\n44.0 41 48\n1 0 0\n"
        "INTERNAL 1 (FREE) 0\n0 0 0 0 0\n0 1 1 1 0\n0 1 1 1 0\n0 1 1 1 0\n0 0 0 0 0\nCONSTANT 0\n"
        "CONSTANT 0.002\nCONSTANT 0.002\n0\n0.002 0.003 -0.5 30\n"
        // A dry season: no precipitation, more evaporation.
        "-1 0 0\n0.0 0.006 0 30\n";
    m.run();
}

}  // namespace

TEST(LakeRuns, LakeVolumeAndAquiferBudgetCloseStepByStep) {
    Model m;
    lake_in_aquifer(m);
    ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
    const auto tables = vtest::printed_budgets(m.listing);
    ASSERT_EQ(tables.size(), 6u);
    const auto rows = stest::lake_rows(m.listing);
    ASSERT_EQ(rows.size(), 6u);
    const auto recs = vtest::read_budget_file(m.box.path("m.cbc"));
    std::vector<const vtest::BudgetRecord*> seepage;
    for (const auto& r : recs)
        if (r.label == "   LAKE  SEEPAGE") seepage.push_back(&r);
    ASSERT_EQ(seepage.size(), 6u);
    // Lake stages from the head file: the lake cell (row 3, column 3) of
    // layer 1 at every step.
    const auto heads = m.heads(5, 5);
    ASSERT_EQ(heads.size(), 12u);

    const double lake_area = 9.0e4;
    double previous = 0.0;
    for (std::size_t n = 0; n < tables.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n + 1);
        const vtest::PrintedBudget& t = tables[n];
        // The aquifer budget closes.
        double in = 0, out = 0;
        for (const auto& [label, v] : t.in) in += v;
        for (const auto& [label, v] : t.out) out += v;
        EXPECT_NEAR(in, out, 1e-4 * in);
        // The term equals the cell-by-cell entries, each carrying its
        // interface type.
        double rin = 0, rout = 0;
        for (const auto& e : seepage[n]->entries) {
            (e.q > 0 ? rin : rout) += std::fabs(e.q);
            ASSERT_EQ(e.aux.size(), 1u);
        }
        EXPECT_NEAR(t.in.at("LAKE  SEEPAGE"), rin, 1e-4 * std::max(1.0, rin));
        EXPECT_NEAR(t.out.at("LAKE  SEEPAGE"), rout, 1e-4 * std::max(1.0, rout));
        // Recharge reaches only the 16 columns outside the lake: the lake
        // stands above the cells under it.
        EXPECT_NEAR(t.in.at("RECHARGE"), 16 * 1.0e4 * 0.001, 1e-3);
        // The lake's ground-water volumes are the seepage rates over the step.
        const double step =
            n == 0 ? 1.0 : 50.0 * 0.2 / (std::pow(1.2, 5) - 1.0) * std::pow(1.2, static_cast<double>(n - 1));
        const stest::LakeRow& r = rows[n];
        EXPECT_NEAR(r.gw_out, t.in.at("LAKE  SEEPAGE") * step, 1e-3 * std::max(1.0, r.gw_out));
        EXPECT_NEAR(r.gw_in, t.out.at("LAKE  SEEPAGE") * step, 1e-3 * std::max(1.0, r.gw_in));
        // The lake's volume changes by the volumes of the step (vertical
        // walls: every lake column is wet).
        const double stage = heads[2 * n][2 * 5 + 2];
        if (n > 0) {
            const double change = (stage - previous) * lake_area;
            const double net =
                r.precip - r.evap + r.runoff + r.gw_in - r.gw_out + r.sw_in - r.sw_out - r.use + r.connected;
            const double scale = r.precip + r.evap + std::fabs(r.runoff) + r.gw_in + r.gw_out + r.use;
            EXPECT_NEAR(change, net, 2e-4 * scale + 2e-3 * lake_area * 1e-3) << "stage " << stage;
        }
        EXPECT_NEAR(r.volume, (stage - 40.0) * lake_area, 1e-4 * r.volume);
        previous = stage;
    }
}

// Evapotranspiration from the highest active cell stops at the lake's marks
// as recharge does: with its surface (30) below every head, each column
// gives up the full rate 0.0005, but only the 16 columns outside the lake;
// under the lake the search would otherwise reach the aquifer cells of
// layer 2 and take ET from all 25.
TEST(LakeRuns, EvapotranspirationFromTheHighestActiveCellSkipsTheColumnsUnderTheLake) {
    Model m;
    lake_in_aquifer(m, {{"EVT", "3 0\n0 0 0\nCONSTANT 30.0\nCONSTANT 0.0005\nCONSTANT 5.0\n-1 -1 -1\n"}});
    ASSERT_EQ(m.result.status, 0) << m.result.screen << m.listing;
    const auto tables = vtest::printed_budgets(m.listing);
    ASSERT_EQ(tables.size(), 6u);
    for (std::size_t n = 0; n < tables.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "step " << n + 1);
        const vtest::PrintedBudget& t = tables[n];
        EXPECT_NEAR(t.out.at("ET"), 16 * 1.0e4 * 0.0005, 1e-3);
        EXPECT_NEAR(t.in.at("RECHARGE"), 16 * 1.0e4 * 0.001, 1e-3);
        EXPECT_LE(std::fabs(t.discrepancy), 0.01);
    }
}

// The shipped example runs as a user runs it and shows what its description
// says: budgets that close, the stage of the steady period falling in the
// dry year and rising in the wet one, no recharge under the lake.
TEST(LakeRuns, TheLakeExampleRunsAsDescribed) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/lake_in_aquifer", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"lake.nam"});
    const std::string listing = box.read("lake.lst");
    ASSERT_EQ(r.status, 0) << r.screen << listing;
    // The lake lies in layer 1 alone: the note on vertical interfaces, as the
    // package prints it.
    EXPECT_NE(listing.find(stest::LAKE_WETTING_NOTE), std::string::npos);
    const auto tables = vtest::printed_budgets(listing);
    ASSERT_EQ(tables.size(), 3u);
    for (const auto& t : tables) {
        EXPECT_LE(std::fabs(t.discrepancy), 0.01);
        EXPECT_NEAR(t.in.at("RECHARGE"), 200 * 1.0e4 * 0.0008, 1e-2);
        EXPECT_GT(t.out.at("LAKE  SEEPAGE"), 0.0);  // ground water feeds the lake
    }
    // Stages at the end of the three periods: the lake cell (row 8,
    // column 8) of layer 1 in the head records of each period's last step.
    const auto heads = vtest::head_records(box.path("lake.hds"), 15, 15);
    ASSERT_EQ(heads.size(), 2u * 25u);
    const auto stage = [&](std::size_t step) { return heads[2 * step][7 * 15 + 7]; };
    EXPECT_NEAR(stage(0), 45.38, 0.005);
    EXPECT_NEAR(stage(12), 43.76, 0.005);
    EXPECT_NEAR(stage(24), 45.14, 0.005);
}

// --- a lake over the units of hydrogeologic-unit flow ---------------------------------

// The lake cell (100 x 100 m, layer 1 of column 1, inactive; the rest of
// layer 1 is inactive too) lies over confined aquifer cells that reach, in
// the lowest layer, column 2, tied to a general head of 42 (conductance
// 1000). The units of the unit-flow file are the model layers, with the
// properties that the layer-property file gives the layers. The two packages
// describe the same aquifer, so the lake must seep through its bed alike: in
// the two-layer model the aquifer cell below the lake is in the bottom
// layer, whose interval to the layer below holds no resistance.
namespace {

struct UnitLakeCase {
    const char* label;
    std::vector<float> elevations;  // top of the model, then the bottom of each layer
};

void lake_over_column(Model& m, const UnitLakeCase& c, bool units) {
    const int numlay = static_cast<int>(c.elevations.size()) - 1;
    auto repeat = [&](const std::string& word) {
        std::string s;
        for (int k = 0; k < numlay; ++k) s += word + (k + 1 < numlay ? " " : "\n");
        return s;
    };
    auto constant = [](float v) { return "CONSTANT " + std::to_string(v) + "\n"; };
    const std::vector<float> vk = {1.0f, 0.5f, 0.25f};
    m.dis = std::to_string(numlay) + " 1 2 1 4 2\n" + repeat("0") + "CONSTANT 100.0\nCONSTANT 100.0\n";
    for (float e : c.elevations) m.dis += constant(e);
    m.dis += "1.0 1 1.0 SS\n";
    m.bas = "FREE\nCONSTANT 0\n";
    for (int k = 1; k < numlay; ++k) m.bas += "CONSTANT 1\n";
    m.bas += "-999.0\nCONSTANT 45.0\n";
    for (int k = 1; k < numlay; ++k) m.bas += "CONSTANT 42.0\n";
    m.oc = every_step({1}, true);
    m.lak = "1 0\n0.5 50 0.0001\n45.0 41 60\n1 0 0\nINTERNAL 1 (FREE) 0\n1 0\n";
    for (int k = 1; k < numlay; ++k) m.lak += "CONSTANT 0\n";
    for (int k = 0; k < numlay; ++k) m.lak += "CONSTANT 0.01\n";
    m.lak += "0\n0.002 0.001 50 20\n";
    std::string flow;
    if (units) {
        flow = "0 -1.0E30 " + std::to_string(numlay) + " " + std::to_string(2 * numlay) + " 0 0\n" + repeat("0") +
               repeat("0");
        for (int k = 0; k < numlay; ++k)
            flow += "U" + std::to_string(k + 1) + "\n" + constant(c.elevations[k]) +
                    constant(c.elevations[k] - c.elevations[k + 1]);
        for (int k = 0; k < numlay; ++k) flow += "U" + std::to_string(k + 1) + " 1.0 0\n";
        for (int k = 0; k < numlay; ++k)
            flow += "HK" + std::to_string(k + 1) + " HK 10.0 1\nU" + std::to_string(k + 1) + " NONE ALL\n";
        for (int k = 0; k < numlay; ++k)
            flow += "VK" + std::to_string(k + 1) + " VK " + std::to_string(vk[k]) + " 1\nU" + std::to_string(k + 1) +
                    " NONE ALL\n";
    } else {
        flow = "0 -1.0E30 0\n" + repeat("0") + repeat("0") + repeat("1.0") + repeat("0") + repeat("0");
        for (int k = 0; k < numlay; ++k) flow += "CONSTANT 10.0\n" + constant(vk[k]);
    }
    m.packages = {{units ? "HUF2" : "LPF", flow}, {"GHB", "1 0\n1\n" + std::to_string(numlay) + " 1 2 42.0 1000.0\n"}};
    m.run(false);
}

}  // namespace

// In the two-layer model the stage has a closed form: it balances the net
// inflow I = 40 against the lakebed (0.01 x 1e4), the upper half of the
// aquifer cell (0.5 x 1e4 / 10), the conductance between the two cells of
// layer 2 (10 x 20 m x 100 / 100) and the general head in series.
TEST(LakeRuns, ALakeSeepsThroughItsBedUnderUnitFlowAsUnderLayerPropertyFlow) {
    const UnitLakeCase cases[] = {{"two layers", {50.0f, 40.0f, 20.0f}}, {"three layers", {50.0f, 40.0f, 20.0f, 0.0f}}};
    for (const UnitLakeCase& c : cases) {
        SCOPED_TRACE(c.label);
        Model units, layers;
        lake_over_column(units, c, true);
        lake_over_column(layers, c, false);
        ASSERT_EQ(units.result.status, 0) << units.result.screen << units.listing;
        ASSERT_EQ(layers.result.status, 0) << layers.result.screen << layers.listing;
        // The stage is the head of the lake cell (layer 1, column 1); the
        // seepage the lake term of the aquifer's budget.
        const double su = units.heads(2, 1).at(0).at(0), sl = layers.heads(2, 1).at(0).at(0);
        const auto bu = vtest::printed_budgets(units.listing), bl = vtest::printed_budgets(layers.listing);
        ASSERT_EQ(bu.size(), 1u);
        ASSERT_EQ(bl.size(), 1u);
        const double qu = bu[0].in.at("LAKE  SEEPAGE") - bu[0].out.at("LAKE  SEEPAGE");
        const double ql = bl[0].in.at("LAKE  SEEPAGE") - bl[0].out.at("LAKE  SEEPAGE");
        EXPECT_NEAR(su, sl, 1e-4);
        EXPECT_NEAR(qu, ql, 1e-4 * ql);
        EXPECT_NEAR(qu, I_NET, 1e-3);  // the steady lake gives up its net inflow
        if (c.elevations.size() == 3) {
            const double conductance = 1.0 / (1.0 / 100.0 + 1.0 / 500.0 + 1.0 / 200.0 + 1.0 / 1000.0);
            EXPECT_NEAR(su, H0 + I_NET / conductance, 1e-3);
        }
        // The table lists the vertical interface below the lake.
        EXPECT_NE(units.listing.find("\n   2  1  1  1  6 "), std::string::npos) << units.listing;
    }
}
