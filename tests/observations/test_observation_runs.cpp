// Runs of the executable with head and flow observations: the shipped
// example, and a flow solution that does not converge, whose report carries
// the residual tables of the moment before the run stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "observations/obs_arrays.hpp"
#include "support/budget_file.hpp"
#include "support/sandbox.hpp"

namespace {

vtest::RunResult run_example(vtest::Sandbox& box, const std::string& edit_gmg = {}) {
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/observed_drainage", box.dir(),
                          std::filesystem::copy_options::recursive);
    if (!edit_gmg.empty()) box.write("drain.gmg", edit_gmg);
    return box.run({"drain.nam"});
}

}  // namespace

TEST(ObservationRuns, ExampleComparesSimulatedWithObservedHeadsAndFlows) {
    vtest::Sandbox box;
    const vtest::RunResult r = run_example(box);
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("   TOTAL SUM OF SQUARED, WEIGHTED RESIDUALS:"), std::string::npos);
    const std::string lst = box.read("drain.lst");
    EXPECT_NE(lst.find(" HEAD OBS#    6, ID RIDGE        IS DRY -- OMIT (OBS1BAS6HFM)"), std::string::npos);
    EXPECT_NE(lst.find(" HEAD OBS#    7, ID NEAR-RIDGE   OMITTED BECAUSE IBOUND=0 FOR CELL(S)"), std::string::npos);
    EXPECT_NE(lst.find("      6 RIDGE           45.1         OMITTED\n"), std::string::npos);
    EXPECT_NE(lst.find(" NUMBER OF RESIDUALS INCLUDED:         9\n"), std::string::npos);
    EXPECT_EQ(otest::occurrences(lst, " COMMENTS ON THE INTERPRETATION OF THE CORRELATION"), 1);
    EXPECT_NE(lst.find(" DATA FOR FLOW OBSERVATIONS AT BOUNDARIES REPRESENTED AS CONSTANT-HEAD"), std::string::npos);
    EXPECT_NE(lst.find("      WEIGHT MATRIX FOR HEAD DEP. FLOWS"), std::string::npos);
    for (const char* suffix : {"._os", "._ww", "._ws", "._r", "._w", "._nm"})
        EXPECT_EQ(box.lines(std::string("drainobs") + suffix).size(), 9u) << suffix;
    // The ditch's gain at the end of the first and of the last period is
    // the constant-head term of the budget file there (1e-6 relative; the
    // graph file holds 7 digits).
    const std::vector<std::string> os = box.lines("drainobs._os");
    const std::vector<vtest::BudgetRecord> records = vtest::read_budget_file(box.path("drain.cbc"));
    auto constant_head_term = [&](int pernum, int stepnum) {
        for (const vtest::BudgetRecord& b : records) {
            if (b.label != "   CONSTANT HEAD" || b.pernum != pernum || b.stepnum != stepnum) continue;
            double sum = 0.0;
            for (float v : b.values) sum += v;
            return sum;
        }
        ADD_FAILURE() << "no constant-head record of period " << pernum << " step " << stepnum;
        return 0.0;
    };
    for (const auto& [line, pernum, stepnum] : {std::tuple{6u, 1, 10}, std::tuple{8u, 3, 12}}) {
        const double simulated = std::stod(os.at(line).substr(0, 15));
        const double term = constant_head_term(pernum, stepnum);
        EXPECT_NEAR(simulated, term, 1e-6 * std::fabs(term)) << os.at(line);
    }
    EXPECT_TRUE(box.exists("drainobs._b"));
    EXPECT_FALSE(box.exists("vldnerr.p00"));
}

TEST(ObservationRuns, NonConvergenceReportsTheObservationsAndStops) {
    vtest::Sandbox box;
    // One outer iteration with a closure no solve reaches.
    const vtest::RunResult r = run_example(box, "0.001 1 1.0E-12 1\n1.0 0 0\n0 0\n");
    EXPECT_NE(r.status, 0);
    const std::string lst = box.read("drain.lst");
    const std::size_t warning = lst.find(" *****WARNINGS ABOUT FOLLOWING TABLE : ");
    ASSERT_NE(warning, std::string::npos) << lst;
    const std::size_t table = lst.find(" DATA AT HEAD LOCATIONS", warning);
    EXPECT_NE(table, std::string::npos);
    EXPECT_NE(lst.find(" *****   SOLUTION DID NOT CONVERGE FOR HEADS   *****", table), std::string::npos);
    // Graph files of the state at the failure.
    EXPECT_TRUE(box.exists("drainobs._os"));
}
