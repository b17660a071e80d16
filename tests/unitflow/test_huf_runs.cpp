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

TEST(HufRuns, TheExampleWithTurnedAxesOfAnisotropyRunsWithClosedBudgets) {
    // The sand turned by 35 degrees, the gravel by -20, the clay not at all.
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/unit_aquifers", box.dir(),
                          std::filesystem::copy_options::recursive);
    box.write("uaq.lvda",
              "# angles of the principal axes\n2\nSAND LVDA 35.0 1\n1 NONE ALL\n"
              "GRAVEL LVDA -20.0 1\n3 NONE ALL\n");
    box.write("uaq.nam", box.read("uaq.nam") + "LVDA 18 uaq.lvda\n");
    const vtest::RunResult r = box.run({"uaq.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string list = box.read("uaq.lst");
    EXPECT_TRUE(contains(list, "\n LVDA1 -- MODEL-LAYER VARIABLE-DIRECTION HORIZONTAL ANISOTROPY CAPABILITY"));
    const std::string key = "PERCENT DISCREPANCY =";
    std::size_t n = 0;
    for (std::size_t p = list.find(key); p != std::string::npos; p = list.find(key, p + 1)) {
        EXPECT_LT(std::fabs(std::stod(list.substr(p + key.size(), 15))), 0.01);
        ++n;
    }
    EXPECT_EQ(n, 4u);
}

TEST(HufRuns, InputsThatCannotRunStopWithAFailureStatus) {
    struct Case {
        std::string name, nam_extra, message;
    };
    for (const Case& c : {Case{"decay without units", "KDEP 14 uaq.kdep\n",
                               "NEEDS THE HYDROGEOLOGIC-UNIT FLOW FILE (HUF2) IN THE NAME FILE"},
                          Case{"anisotropy directions beside barriers",
                               "HUF2 13 uaq.huf\nLVDA 15 uaq.lvda\nHFB6 18 uaq.hfb\nDATA(BINARY) 52 uaq.cbc\n"
                               "DATA(BINARY) 53 uaq.uhd\nDATA(BINARY) 54 uaq.ufl\n",
                               "CANNOT BE USED WITH THE HORIZONTAL-FLOW BARRIER FILE (HFB6) ON UNIT 18 (uaq.hfb)"}}) {
        vtest::Sandbox box;
        std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/unit_aquifers", box.dir(),
                              std::filesystem::copy_options::recursive);
        box.write("uaq.lvda", "0\n");
        box.write("uaq.hfb", "0 0 0\n0\n");
        box.write("test.nam",
                  "LIST 10 uaq.lst\nBAS6 11 uaq.bas\nDIS 12 uaq.dis\nOC 16 uaq.oc\nPCG 17 uaq.pcg\n" + c.nam_extra);
        const vtest::RunResult r = box.run({"test.nam"});
        EXPECT_NE(r.status, 0) << c.name;
        EXPECT_FALSE(contains(r.screen, "Normal termination")) << c.name;
        EXPECT_TRUE(contains(r.screen + box.read("uaq.lst"), c.message)) << c.name << "\n" << r.screen;
    }
}

TEST(HufRuns, ALakeOverUnitsTakesTheResistanceOfTheUnitsAboveTheNodeBelowIt) {
    // A lake cell in the middle of the top layer (50..40) of a 3 x 3 x 3
    // grid of 100 m cells, specified heads of 46 and 44 in the first and
    // last columns. The layer below (40..20) holds two units: 40..35 with
    // vertical conductivity 1 and 35..20 with 0.5; between its top and its
    // node (30) their resistance is 5/1 + 5/0.5 = 15, so the aquifer term of
    // the lake's vertical interface is 10000/15, in series with the
    // lakebed's 0.002 x 10000.
    vtest::Sandbox box;
    box.write("m.nam",
              "LIST 10 m.lst\nBAS6 11 m.bas\nDIS 12 m.dis\nHUF2 13 m.huf\nLAK 14 m.lak\nOC 15 m.oc\n"
              "PCG 16 m.pcg\n");
    box.write("m.dis",
              "3 3 3 1 4 2\n0 0 0\nCONSTANT 100.0\nCONSTANT 100.0\nCONSTANT 50.0\nCONSTANT 40.0\n"
              "CONSTANT 20.0\nCONSTANT 0.0\n1.0 1 1.0 SS\n");
    const std::string edges = "INTERNAL 1 (FREE) 0\n-1 1 -1\n-1 1 -1\n-1 1 -1\n";
    box.write("m.bas",
              "FREE\nINTERNAL 1 (FREE) 0\n-1 1 -1\n-1 0 -1\n-1 1 -1\n" + edges + edges +
                  "-999.0\nINTERNAL 1.0 (FREE) 0\n46 45 44\n46 45 44\n46 45 44\nCONSTANT 45.0\nCONSTANT 45.0\n");
    box.write("m.huf",
              "0 -1E30 4 4 0 0\n0 0 0\n0 0 0\n"
              "U1\nCONSTANT 50\nCONSTANT 10\nU2A\nCONSTANT 40\nCONSTANT 5\nU2B\nCONSTANT 35\nCONSTANT 15\n"
              "U3\nCONSTANT 20\nCONSTANT 20\nALL 1.0 0\n"
              "K HK 5.0 3\nU2A NONE ALL\nU2B NONE ALL\nU3 NONE ALL\nK1 HK 10.0 1\nU1 NONE ALL\n"
              "V1 VK 1.0 3\nU1 NONE ALL\nU2A NONE ALL\nU3 NONE ALL\nV2 VK 0.5 1\nU2B NONE ALL\n");
    box.write("m.lak",
              "1 0\n0.50 50 0.01\n45.0 41.0 50.0\n1 1 0\nINTERNAL 1 (FREE) 0\n0 0 0\n0 1 0\n0 0 0\n"
              "CONSTANT 0\nCONSTANT 0\nCONSTANT 0.002\nCONSTANT 0.002\nCONSTANT 0.002\n0\n"
              "0.0 0.0 0.0 0.0\n");
    box.write("m.oc", "PERIOD 1 STEP 1\n  PRINT BUDGET\n");
    box.write("m.pcg", "50 30 1\n0.00001 0.001 1.0 2 1 0 1.0\n");
    const vtest::RunResult r = box.run({"m.nam"});
    ASSERT_EQ(r.status, 0) << r.screen << box.read("m.lst");
    const std::string list = box.read("m.lst");
    // The vertical interface: layer 2, row 2, column 2, lake 1, type 6.
    EXPECT_TRUE(contains(list, "\n   2  2  2  1  6    1.00E+02  1.00E+02  2.00E-03  2.00E+01  6.67E+02  1.94E+01\n"))
        << list;
}
