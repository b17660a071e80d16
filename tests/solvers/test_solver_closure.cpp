// The end of a solve call that SIP and SOR share, in the sensitivity loop:
// silent while the solution converges, the head-change table alone when it
// fails to converge by the last iteration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solvers/solver_harness.hpp"

using namespace vtest;

namespace {

class SensitivityClosure : public ::testing::TestWithParam<Which> {};

std::string solver_name(const ::testing::TestParamInfo<Which>& info) { return name_of(info.param); }

TEST_P(SensitivityClosure, IsSilentWhenItConvergesAndWritesTheTableAloneWhenItDoesNot) {
    // One active cell between specified heads of 10 and 20.
    Grid g(3, 1, 1);
    g.cr[0] = g.cr[1] = 1.0f;
    g.fix(1, 1, 1, 10.0);
    g.fix(3, 1, 1, 20.0);
    const std::string input = GetParam() == Which::SIP ? "4 1\n1.0 1e-4 0 0.02 0\n" : "4\n1.0 1e-4 0\n";
    SolverRun r(g, GetParam(), input, 1);
    const std::string start = r.listing();
    std::vector<double> hs(3, 0.0);
    hs[2] = 2.0;
    ASSERT_TRUE(r.solve(vld::SolvePass::Sensitivity, hs.data()).converged);
    EXPECT_EQ(hs[1], 1.0);
    EXPECT_EQ(r.listing(), start);

    r.sim().ITERNUM = 4;  // the last iteration
    hs[2] = 4.0;
    r.call(hs.data(), -1.0f, 0.0f, vld::SolvePass::Sensitivity);
    EXPECT_EQ(r.sim().CONVFLG, 0);
    const std::string added = r.listing().substr(start.size());
    EXPECT_EQ(added.find("ITERATIONS FOR TIME STEP"), std::string::npos);
    EXPECT_EQ(added.rfind(HEAD_CHANGE_TABLE_HEADING, 0), 0u) << added;
}

INSTANTIATE_TEST_SUITE_P(SipAndSor, SensitivityClosure, ::testing::Values(Which::SIP, Which::SOR), solver_name);

}  // namespace
