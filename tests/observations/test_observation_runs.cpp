// Runs of the executable with head observations: the shipped example, and a
// flow solution that does not converge, whose report carries the residual
// tables of the moment before the run stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/sandbox.hpp"

namespace {

vtest::RunResult run_example(vtest::Sandbox& box, const std::string& edit_gmg = {}) {
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/observed_drainage", box.dir(),
                          std::filesystem::copy_options::recursive);
    if (!edit_gmg.empty()) box.write("drain.gmg", edit_gmg);
    return box.run({"drain.nam"});
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(ObservationRuns, ExampleComparesSimulatedWithObservedHeads) {
    vtest::Sandbox box;
    const vtest::RunResult r = run_example(box);
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("   TOTAL SUM OF SQUARED, WEIGHTED RESIDUALS:"), std::string::npos);
    const std::string lst = box.read("drain.lst");
    EXPECT_NE(lst.find(" HEAD OBS#    6, ID RIDGE        IS DRY -- OMIT (OBS1BAS6HFM)"), std::string::npos);
    EXPECT_NE(lst.find(" HEAD OBS#    7, ID NEAR-RIDGE   OMITTED BECAUSE IBOUND=0 FOR CELL(S)"), std::string::npos);
    EXPECT_NE(lst.find("      6 RIDGE           45.1         OMITTED\n"), std::string::npos);
    EXPECT_NE(lst.find(" NUMBER OF RESIDUALS INCLUDED:         6\n"), std::string::npos);
    EXPECT_EQ(count(lst, " COMMENTS ON THE INTERPRETATION OF THE CORRELATION"), 1);
    for (const char* suffix : {"._os", "._ww", "._ws", "._r", "._w", "._nm"})
        EXPECT_EQ(box.lines(std::string("drainobs") + suffix).size(), 6u) << suffix;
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
