// The shipped example creek_hydrographs as a user runs it: the executable on
// its name file in a scratch copy of its folder. Every budget closes, and
// the hydrograph file shows what the example describes: the well draws
// down the heads, the interbeds compact, the stream loses more to the
// aquifer and the reach next to the well turns from gaining to losing,
// while the canal always receives its full diversion.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boundaries/stress_model.hpp"
#include "surfacewater/hydrograph_file.hpp"

namespace {

TEST(CreekHydrographsExample, RunsAndItsHydrographsTellTheStory) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/creek_hydrographs", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"creek.nam"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string list = box.read("creek.lst");
    btest::expect_budgets_close(vtest::printed_budgets(list), 2);

    const htest::HydrographFile f = htest::read_hydrograph_file(box.path("creek.hyo"));
    ASSERT_EQ(f.points, 11);
    ASSERT_EQ(f.times.size(), 14u);  // time 0, the steady period, 12 steps
    EXPECT_EQ(f.labels[0], "HDC002well-head     ");
    EXPECT_EQ(f.labels[7], "SO003008outlet      ");
    const std::vector<float>& steady = f.values[1];
    const std::vector<float>& last = f.values.back();
    EXPECT_NEAR(f.times.back(), 366.0f, 1e-3);
    EXPECT_GT(last[1], 3.0f);              // drawdown at the well
    EXPECT_GT(last[3], 0.005f);            // compaction
    EXPECT_EQ(last[4], last[3]);           // one interbed layer: subsidence is its compaction
    EXPECT_EQ(last[5], last[0]);           // the critical head follows the falling head
    EXPECT_LT(last[7], 0.5f * steady[7]);  // less leaves the main stem
    EXPECT_LT(steady[8], 0.0f);            // the reach by the well gained ...
    EXPECT_GT(last[8], 0.0f);              // ... and loses after a year of pumping
    for (std::size_t t = 1; t < f.values.size(); ++t) EXPECT_EQ(f.values[t][9], 1500.0f);  // the canal's draw
}

}  // namespace
