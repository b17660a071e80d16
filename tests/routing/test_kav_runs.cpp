// End-to-end runs of the routing link: stream depletion by a well against
// its closed form, and the shipped channel example, a flood wave routed down
// a channel that leaks into a strip aquifer drained by a general head.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/printed_output.hpp"
#include "support/sandbox.hpp"
#include "surfacewater/stream_depletion.hpp"

namespace {

// Stream depletion (surfacewater/stream_depletion.hpp) through one straight
// branch of 83 nodes 50 m apart down column 1: node n + 1 lies over row n,
// the first and last nodes over no cell. Q0 = 1 m3/s enters at node 1; the
// well pumps Qw = 4320 m3/d (0.05 m3/s). The channel has A2 = W2, so its depth
// A1 / W1 = 0.5 m does not depend on the discharge and the stage stays at
// the bed elevation + 0.5 = 0, the heads' start; its bed conductance
// 50 m * 4 m * 1.2e-3 /s * 86400 s/d = 20736 m2/d, 41 times the aquifer's
// between cells. Backward differencing; routing steps of 3 hours, 2 in each
// time step of 6 hours up to 10 days, 4 in each of 12 hours up to 20 days,
// 12 in each of 1.5 days up to 50 days. A front crosses the branch in about
// 70 minutes, so at the end of a time step the discharge of the last node
// has lost all the seepage of the step: Q0 - Q(last) = Qw erfc(sqrt(S d^2 /
// (4 T t))). It must agree within 0.01 Qw from 2 days (erfc 0.05) to 50 days
// (erfc 0.75), the tolerance of the same problem's SFR test: the 50 m cells
// bring the depletion about 0.007 Qw early at 2 days, and the implicit time
// steps hold the lag of the middle of the run to about that. The flow
// tolerance is 1e-6 m3/s, so that the seepage changes of a node (down to
// 1e-5 m3/s late in the run) are routed. The drop also equals the printed
// KAVREN inflow to the aquifer to 3e-4 Qw (the records' five digits hold it
// to 2e-4 Qw): the routed seepage is the seepage the aquifer takes.
TEST(KavRuns, StreamDepletionByAWellUnderABranchFollowsGlover) {
    using D = stest::StreamDepletion;
    const D problem({{10.0f, 40, 1.0f, 0}, {10.0f, 20, 1.0f, 0}, {30.0f, 20, 1.0f, 0}});
    const double Q0 = 1.0, Qw = 4320.0, DT = 3.0;
    const int NN = D::NUMROW + 2;
    btest::Model m;
    problem.aquifer(m, 0.0);

    std::vector<int> steps_of;  // routing steps of every time step
    for (const vtest::Period& p : problem.periods)
        steps_of.insert(steps_of.end(), p.ntstep, static_cast<int>(std::lround(p.perlen / p.ntstep * 24.0 / DT)));
    int routing_steps = 0;
    for (int r : steps_of) routing_steps += r;
    char line[160];
    std::string kav = "Straight branch over the western column\n";
    const std::pair<const char*, int> header[] = {{"NUMBRANCH", 1}, {"NUMJUNC", 0},     {"RUNSTEPS", routing_steps},
                                                  {"STARTSTEP", 1}, {"OUTEVERY", 1000}, {"UNITCODE", 0}};
    for (const auto& [name, v] : header) {
        std::snprintf(line, sizeof line, "%-20s%10d\n", name, v);
        kav += line;
    }
    std::snprintf(line, sizeof line, "%-20s%10.3f\n%-20s%10.3f\n", "DT (HOURS)", DT, "FLOW TOL x 1E5", 0.1);
    kav += line;
    std::snprintf(line, sizeof line, "%13s%3d%16s%5.2f%16s%3d%8s%3d\n", "", NN, "", 1.0, "", 2, "", 3);
    kav += line;
    kav += "node km out Q A1 A2 AO slope W1 W2\n";
    for (int n = 1; n <= NN; ++n) {
        std::snprintf(line, sizeof line, "%d %.4f 0", n, 0.05 * (n - 1));
        kav += line;
        kav += n < NN ? " 1.0 2.0 0.5 0.0 0.001 4.0 0.5\n" : "\n";
    }
    // The inflow of the first routing step holds through the run.
    kav += "                    1\n            1       1          1.0\n";
    for (int k = 2; k <= routing_steps; ++k) kav += "                    0\n";

    std::string kavg = "Link of the branch to column 1\nbranch node bed thickness K layer row column\n\n";
    for (int n = 2; n <= NN - 1; ++n)
        kavg += "1 " + std::to_string(n) + " -0.5 1.0 1.2E-3 1 " + std::to_string(n - 1) + " 1\n";
    kavg += "KAVCBUNIT DEBUGFLG BACKDIFF\n0 0 1\n";
    // Units 20 to 22; the output flow file follows the link file.
    m.packages = {{"WEL", problem.well(Qw)}, {"KAV", kav}, {"KAVG", kavg}};
    m.more_files = "DATA 23 m.flow REPLACE\n";
    m.run();

    // The last node's discharge at the end of every routing step.
    std::vector<double> last;
    std::istringstream flow(m.box.read("m.flow"));
    for (std::string rec; std::getline(flow, rec);) {
        int s = 0, b = 0, i = 0;
        double q = 0.0;
        if (std::sscanf(rec.c_str(), "%5d%5d%5d%lf", &s, &b, &i, &q) == 4 && s > 0 && i == NN) last.push_back(q);
    }
    ASSERT_EQ(last.size(), static_cast<std::size_t>(routing_steps));

    const auto tables = vtest::printed_budgets(m.listing);
    const std::vector<double> ends = problem.step_ends();
    ASSERT_EQ(tables.size(), ends.size());
    std::size_t k = 0;
    int checked = 0;
    for (std::size_t n = 0; n < ends.size(); ++n) {
        const double t = ends[n];
        k += static_cast<std::size_t>(steps_of[n]);
        const double drop = (Q0 - last[k - 1]) * 86400.0;
        if (t >= 2.0) {
            EXPECT_NEAR(drop / Qw, D::fraction(t), 0.01) << "t = " << t;
            ++checked;
        }
        EXPECT_NEAR(drop, tables[n].in.at("KAVREN") - tables[n].out.at("KAVREN"), 3e-4 * Qw) << "t = " << t;
        EXPECT_LT(std::fabs(tables[n].discrepancy), 0.02) << "t = " << t;
    }
    EXPECT_EQ(checked, 73);
}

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
