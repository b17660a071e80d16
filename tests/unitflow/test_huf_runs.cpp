// End-to-end runs of the executable with hydrogeologic-unit flow: the shipped
// example, and runs that must stop.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/sandbox.hpp"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(HufRuns, UnitAquifersExampleRunsWithClosedBudgetsAndWritesHeadsAndFlowsByUnit) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/unit_aquifers", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"uaq.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(contains(r.screen, "Normal termination of VELDRAN"));
    const std::string list = box.read("uaq.lst");
    EXPECT_TRUE(contains(list, " HUF2 -- HYDROGEOLOGIC-UNIT FLOW PACKAGE, VERSION 2.0, 07/02/2003\n"));
    EXPECT_TRUE(contains(list, " KDEP1 -- HYDRAULIC CONDUCTIVITY DEPTH-DECAY VERSION 2.0, 07/02/2003\n"));
    // Both budgets printed close, in rates and cumulative volumes.
    const std::string key = "PERCENT DISCREPANCY =";
    std::size_t n = 0;
    for (std::size_t p = list.find(key); p != std::string::npos; p = list.find(key, p + 1)) {
        EXPECT_LT(std::fabs(std::stod(list.substr(p + key.size(), 15))), 0.005);
        ++n;
    }
    EXPECT_EQ(n, 4u);
    // Heads in the three units at every one of the 11 steps (8 x 12 cells);
    // flows in the units (three compact records) at the two steps that save
    // cell-by-cell flows.
    EXPECT_EQ(box.read("uaq.uhd").size(), 11u * 3u * (44u + 4u * 96u));
    EXPECT_EQ(box.read("uaq.ufl").size(), 2u * 3u * (52u + 4u * 96u * 3u));
    // The clay pinches out at column 10: it has no head there.
    EXPECT_TRUE(contains(list, "  IN HYDROGEOLOGIC UNIT  2 WITH NAME CLAY      \n"));
}

TEST(HufRuns, InputsThatCannotRunStopWithAFailureStatus) {
    struct Case {
        std::string name, nam_extra, message;
    };
    for (const Case& c : {Case{"decay without units", "KDEP 14 uaq.kdep\n",
                               "NEEDS THE HYDROGEOLOGIC-UNIT FLOW FILE (HUF2) IN THE NAME FILE"},
                          Case{"anisotropy directions", "HUF2 13 uaq.huf\nLVDA 15 uaq.lvda\n", "LVDA"}}) {
        vtest::Sandbox box;
        std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/unit_aquifers", box.dir(),
                              std::filesystem::copy_options::recursive);
        box.write("uaq.lvda", "0\n");
        box.write("test.nam", "LIST 10 uaq.lst\nBAS6 11 uaq.bas\nDIS 12 uaq.dis\nOC 16 uaq.oc\nPCG 17 uaq.pcg\n" +
                                  c.nam_extra);
        const vtest::RunResult r = box.run({"test.nam"});
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_FALSE(contains(r.screen, "Normal termination")) << c.name;
        EXPECT_TRUE(contains(r.screen + box.read("uaq.lst"), c.message)) << c.name << "\n" << r.screen;
    }
}
