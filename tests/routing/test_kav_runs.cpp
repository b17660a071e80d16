// End-to-end run of the shipped channel example: a flood wave routed down a
// channel that leaks into a strip aquifer drained by a general head.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/printed_output.hpp"
#include "support/sandbox.hpp"

namespace {

TEST(KavRuns, TheChannelExampleRunsAndEveryBudgetClosesWithTheSeepage) {
    vtest::Sandbox box;
    std::filesystem::copy(std::string(VELDRAN_SOURCE_DIR) + "/examples/channel_seepage", box.dir(),
                          std::filesystem::copy_options::recursive);
    const vtest::RunResult r = box.run({"channel.nam"});
    const std::string listing = box.read("channel.lst");
    ASSERT_EQ(r.status, 0) << r.screen << listing;
    const auto budgets = vtest::printed_budgets(listing);
    ASSERT_EQ(budgets.size(), 6u);
    for (const auto& b : budgets) {
        ASSERT_TRUE(b.in.count("KAVREN"));
        EXPECT_GT(b.in.at("KAVREN"), 0.0);  // the channel loses water to the aquifer
        // With heads closed to 1e-5 ft the seepage of the last iteration
        // and the aquifer's equations agree: the budget closes to 0.01 %.
        EXPECT_LE(std::fabs(b.discrepancy), 0.01);
    }
    // Six records of step 0, then six per routing step (two per time step);
    // the listing shows every second routing step, from 9.5 hours on.
    EXPECT_EQ(box.lines("channel.flow").size(), 6u + 6u * 12u);
    EXPECT_NE(listing.find(" Day   1  Hour  9.50 Branch  node  Discharge"), std::string::npos);
    EXPECT_NE(listing.find(" Day   1  Hour 19.50 Branch  node  Discharge"), std::string::npos);
}

}  // namespace
