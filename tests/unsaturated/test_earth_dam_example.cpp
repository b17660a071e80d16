// The shipped example of seepage through an earth dam under a flood, run
// as a user runs it: every budget closes; the downstream face seeps above
// the tailwater once the flood has raised the water table, and the flow of
// the seepage cell in the ".SFO" file is its constant-head flow in the
// cell-by-cell budget; the adaptive steps start at the nominal length, end
// at the output days and reach the maximum, and the flood ends at its
// length.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/budget_file.hpp"
#include "support/byte_reader.hpp"
#include "support/sandbox.hpp"

TEST(EarthDamExample, FloodMakesTheDownstreamFaceSeepAboveTheTailwater) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/earth_dam", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"dam.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string list = box.read("dam.lst");
    int tables = 0;
    for (std::size_t at = 0; (at = list.find("\n PERCENT DISCREPANCY =", at)) != std::string::npos; ++at, ++tables) {
        const std::string line = list.substr(at + 1, list.find('\n', at + 1) - at - 1);
        EXPECT_LE(std::fabs(std::stod(line.substr(22, 15))), 0.01) << line;
        EXPECT_LE(std::fabs(std::stod(line.substr(line.rfind('=') + 1))), 0.01) << line;
    }
    EXPECT_EQ(tables, 4);

    // The seepage face: none at rest and after one day, one cell just above
    // the tailwater from day 5 on.
    const std::vector<std::string> sfo = box.lines("dam.SFO");
    ASSERT_EQ(sfo.size(), 8u);
    EXPECT_EQ(sfo[0].substr(sfo[0].size() - 4), "   0");
    EXPECT_EQ(sfo[1].substr(sfo[1].size() - 4), "   0");
    EXPECT_EQ(sfo[6].substr(0, 40), "SEEPAGE FACE     PERIOD   2   STEP  30  ");
    EXPECT_EQ(sfo[6].substr(sfo[6].size() - 4), "   1");
    EXPECT_EQ(sfo[7].substr(0, 37), " LAYER   8   ROW   1   COL  10   FLOW");
    const double seepage = std::stod(sfo[7].substr(37));
    EXPECT_LT(seepage, -1.0);
    std::vector<float> chd;
    for (const vtest::BudgetRecord& rec : vtest::read_budget_file(box.path("dam.cbc")))
        if (rec.label == "   CONSTANT HEAD") chd = rec.values;
    ASSERT_EQ(chd.size(), 100u);
    EXPECT_NEAR(chd[7 * 10 + 9], seepage, 1e-5 * std::fabs(seepage));

    // The step lengths: the steady step whole; the flood's first step the
    // nominal day, its fifth and tenth nominal steps ended by output
    // control, the maximum of 5 days reached.
    vtest::ByteReader tim = vtest::ByteReader::from_file(box.path("dam.tim"));
    EXPECT_EQ(tim.i32(), 1);
    EXPECT_EQ(tim.f32(), 1000.0f);
    ASSERT_EQ(tim.i32(), 1);
    EXPECT_EQ(tim.f32(), 1000.0f);
    EXPECT_EQ(tim.i32(), 2);
    EXPECT_EQ(tim.f32(), 30.0f);
    ASSERT_EQ(tim.i32(), 30);
    std::vector<float> steps;
    for (int i = 0; i < 30; ++i) steps.push_back(tim.f32());
    EXPECT_TRUE(tim.at_end());
    EXPECT_EQ(steps[0], 1.0f);
    EXPECT_GT(steps[4], 0.0f);
    EXPECT_GT(steps[9], 0.0f);
    float longest = 0.0f;
    for (float s : steps) longest = std::max(longest, s);
    EXPECT_EQ(longest, 5.0f);

    // The flood ends at its length: the saturations after it are written at
    // a total time of 1030 days.
    const std::vector<std::string> sat = box.lines("dam.sat");
    ASSERT_EQ(sat.size(), 22u);
    EXPECT_EQ(std::stod(sat[11].substr(26, 15)), 1030.0);
}
